/*
 * Sends the module through the player's export with a null driver, then turns the returned frame
 * count into seconds. The player is built on the first request and kept for later ones.
 */
#include "playback/SongLengthEstimator.h"

#include <new>

#include "audio/AudioDriver_NULL.h"
#include "module/XModule.h"
#include "player/PlayerGeneric.h"

SongLengthEstimator::SongLengthEstimator(XModule* m) : player(nullptr), module(m)
{
}

SongLengthEstimator::SongLengthEstimator(const SongLengthEstimator& other) : player(nullptr), module(other.module)
{
}

SongLengthEstimator& SongLengthEstimator::operator=(const SongLengthEstimator& other)
{
    // The existing player stays, as the module is handed over anew with each export.
    module = other.module;
    return *this;
}

SongLengthEstimator::~SongLengthEstimator()
{
    delete player;
}

zp_sint32 SongLengthEstimator::estimateSongLengthInSeconds()
{
    if (!player) {
        player = new (std::nothrow) PlayerGeneric(44100, nullptr);
        if (!player)
            return -1;
        player->setBufferSize(1024);
        player->setResamplerType(MixerSettings::ResamplerNoInterpolation);
        player->setMasterVolume(256);
        player->setDisableMixing(true);
    }
    AudioDriver_NULL driver;
    const zp_sint32 channels = module ? module->header.channum : 0;
    const zp_sint32 frames =
        player->exportToWAV(nullptr, module, 0, -1, nullptr, (zp_uint32)channels, nullptr, &driver, nullptr);
    // The integer division drops the part second: 100000 frames at 44100 Hz give 2.
    return frames / player->getMixFrequency();
}
