// links: rideruvez
// seeds: xm mod s3m it
// Whatever loads is played for a moment in two play modes through the mixer:
// the player must stay inside its tables on any module a reader accepts.
// The Impulse-style and the Farandole player play it too; no reader makes
// Farandole or 669 songs yet, so the Farandole player takes the song as one.
#include "player/PlayerFAR.h"
#include "player/PlayerIT.h"
#include "player/PlayerSTD.h"
#include "module/XModule.h"

#include "../tests/support/MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The mixer adds into the buffer, as the master mixer hands it over cleared.
static void mixCleared(PlayerBase& player, zp_sint32* buffer)
{
    std::memset(buffer, 0, 2 * 1024 * sizeof(zp_sint32));
    player.mix(buffer, 1024);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XModule* module = new XModule();
    static zp_sint32 buffer[2 * 1024];
    zt_test::MemoryFile f(data, size);
    if (module->loadModule(f) != 0)
        return 0;
    const uint8_t last = size ? data[size - 1] : 0;
    // The standard player goes through every resampler, input by input.
    const auto resampler = (MixerSettings::ResamplerTypes)(size % MixerSettings::NumResamplerTypes);
    for (auto mode : {PlayModeSettings::PlayModeAuto, PlayModeSettings::PlayModeProTracker2}) {
        PlayerSTD player(8000);
        player.setBufferSize(1024);
        player.setResamplerType(resampler);
        player.setPlayMode(mode);
        player.startPlaying(module);
        for (int i = 0; i < 16 && !player.hasSongHalted(); i++)
            mixCleared(player, buffer);
    }
    {
        PlayerIT player(8000);
        player.setBufferSize(1024);
        player.setResamplerType(MixerSettings::ResamplerLinearRamp);
        player.setAllowFilters(true);
        player.setPlayMode((PlayModeSettings::PlayModes)(last % 6));
        player.startPlaying(module, true);
        for (int i = 0; i < 16; i++)
            mixCleared(player, buffer);
    }
    const zp_sint32 type = module->type;
    const zp_uword channels = module->header.channum;
    module->type = (last & 0x80) ? XModule::ModuleType669 : XModule::ModuleTypeFAR;
    if (channels > PlayerFAR::MaxChannels)
        module->header.channum = PlayerFAR::MaxChannels;
    {
        PlayerFAR player(8000);
        player.setBufferSize(1024);
        player.startPlaying(module, true);
        for (int i = 0; i < 16; i++)
            mixCleared(player, buffer);
    }
    module->type = type;
    module->header.channum = channels;
    return 0;
}
