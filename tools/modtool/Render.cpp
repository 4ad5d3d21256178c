// modtool render FILE OUT.wav [--rate N] [--resampler N] [--mode N] [--start O] [--end O] [--channels MASK]
// --channels MASK renders only the channels whose bits are set (bit 0 channel 0).
#include <cstdio>
#include <memory>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "player/PlayerGeneric.h"
#include "module/XModule.h"

// Renders a module to a WAV file and reports its length and when each order was reached. Options
// are checked before the module is loaded, so a bad number costs no work and leaves the output
// alone. The player is configured next, then a mute list and a table of order times are built and
// handed to exportToWAV, which fills the table. The report is printed only after a successful
// export.
int runRender(int argc, char** argv)
{
    const Arguments args(argc, argv, {"rate", "resampler", "mode", "start", "end", "channels"});
    if (!args.valid(2)) {
        std::fprintf(stderr,
                     "usage: modtool render FILE OUT.wav [--rate N] [--resampler N] [--mode N] [--start O] [--end O] "
                     "[--channels MASK]\n");
        return 2;
    }
    const long rate = args.get("rate", 44100);
    const long resampler = args.get("resampler", MixerSettings::ResamplerLinearRamp);
    const long mode = args.get("mode", PlayModeSettings::PlayModeAuto);
    // Must come before the casts to the enum types below, which check nothing themselves.
    if (rate < 250 || rate > 384000 || resampler < 0 || resampler > 20 || mode < 0 || mode > 4) {
        std::fprintf(stderr, "modtool: rate, resampler or mode out of range\n");
        return 2;
    }

    const std::unique_ptr<XModule> module = loadOrReport(args[0]);
    if (!module)
        return 1;

    PlayerGeneric player((int)rate);
    player.setBufferSize(1024);
    player.setResamplerType((MixerSettings::ResamplerTypes)resampler);
    player.setPlayMode((PlayModeSettings::PlayModes)mode);
    player.setSampleShift(1);
    player.setMasterVolume(256);

    const long mask = args.get("channels", -1);
    std::vector<zp_ubyte> muted;
    // One mute flag per channel, 1 for silent: mask 5 on four channels gives 0, 1, 0, 1. The limit
    // of 62 keeps the shift within a 64-bit long, so channels from 62 up are muted whenever a mask
    // is given. With no mask the list stays empty and a null pointer is passed.
    if (mask != -1)
        for (int c = 0; c < module->header.channum; c++)
            muted.push_back(c < 62 && (mask >> c) & 1 ? 0 : 1);

    const int orders = module->header.ordnum;
    // Needs one entry per order in the song. The -1 stays where an order is never reached, and the
    // last loop skips those.
    std::vector<zp_sint32> times((size_t)orders, -1);
    const zp_sint32 frames = player.exportToWAV(args[1], module.get(), (zp_sint32)args.get("start", 0),
                                                (zp_sint32)args.get("end", -1), muted.empty() ? nullptr : muted.data(),
                                                (zp_uint32)muted.size(), nullptr, nullptr,
                                                times.data());
    if (frames < 0) {
        std::fprintf(stderr, "modtool: cannot write %s\n", args[1]);
        return 1;
    }
    std::printf("frames %d\n", (int)frames);
    std::printf("seconds %.3f\n", frames / (double)rate);
    printRenderEnd(player);
    // Times are frames from the render: 88200 at rate 44100 prints 2.000.
    for (int i = 0; i < orders; i++)
        if (times[(size_t)i] >= 0)
            std::printf("order %d frame %d seconds %.3f\n", i, (int)times[(size_t)i], times[(size_t)i] / (double)rate);
    return 0;
}
