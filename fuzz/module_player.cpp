// links: rideruvez
// seeds: xm mod s3m it
// Whatever loads is played for a moment in two play modes through the mixer:
// the player must stay inside its tables on any module a reader accepts.
#include "PlayerSTD.h"
#include "XModule.h"

#include "../tests/support/MemoryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XModule* module = new XModule();
    static zp_sint32 buffer[2 * 1024];
    zt_test::MemoryFile f(data, size);
    if (module->loadModule(f) != 0)
        return 0;
    for (auto mode : {PlayModeSettings::PlayModeAuto, PlayModeSettings::PlayModeProTracker2}) {
        PlayerSTD player(8000);
        player.setBufferSize(1024);
        player.setResamplerType(MixerSettings::ResamplerLinearRamp);
        player.setPlayMode(mode);
        player.startPlaying(module);
        for (int i = 0; i < 16 && !player.hasSongHalted(); i++)
            player.mix(buffer, 1024);
    }
    return 0;
}
