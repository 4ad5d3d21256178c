// modtool length FILE [--rate N]: the song-length estimate.
#include <cstdio>
#include <memory>

#include "Arguments.h"
#include "audio/AudioDriver_NULL.h"
#include "Commands.h"
#include "player/PlayerGeneric.h"
#include "module/XModule.h"

// Finds how long a song plays by running the player through it with mixing switched off and
// counting the frames. The rate is checked before the module is loaded, and the player is fully
// configured before the export call that does the run. The frame count is then printed as it is,
// in seconds and in whole seconds, followed by how the song ended if not by itself.
int runLength(int argc, char** argv)
{
    const Arguments args(argc, argv, {"rate"});
    if (!args.valid(1)) {
        std::fprintf(stderr, "usage: modtool length FILE [--rate N]\n");
        return 2;
    }
    const long rate = args.get("rate", 44100);
    if (rate < 250 || rate > 384000) {
        std::fprintf(stderr, "modtool: rate out of range\n");
        return 2;
    }

    const std::unique_ptr<XModule> module = loadOrReport(args[0]);
    if (!module)
        return 1;

    // As the tracker's estimator measures: the tick engine alone, 1024-frame buffers.
    PlayerGeneric player((int)rate);
    player.setBufferSize(1024);
    player.setResamplerType(MixerSettings::ResamplerNoInterpolation);
    player.setMasterVolume(256);
    player.setDisableMixing(true);
    AudioDriver_NULL driver;
    const zp_sint32 frames = player.exportToWAV(nullptr, module.get(), 0, -1, nullptr, 0, nullptr, &driver);

    std::printf("frames %d\n", (int)frames);
    std::printf("seconds %.3f\n", frames / (double)player.getMixFrequency());
    // The fraction is cut off, not rounded: 120000 frames at 44100 print 2.721 above and 2 here.
    std::printf("whole seconds %d\n", (int)(frames / player.getMixFrequency()));
    printRenderEnd(player);
    return 0;
}
