// Plays a module built in a reader test through the registry, the standard
// player and the mixer: what a reader makes of a file must play without a
// sanitizer finding, and with sound where its patterns have notes. And how
// long a song plays.
#pragma once

#include "audio/AudioDriver_NULL.h"
#include "module/XModule.h"
#include "player/PlayerGeneric.h"
#include "player/PlayerSTD.h"
#include "support/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace zt_test {

// The largest sample value of `seconds` of the song at 48000 Hz.
inline int renderPeak(const std::vector<unsigned char>& bytes, int seconds = 2)
{
    auto m = std::make_unique<XModule>();
    MemoryFile f(bytes);
    EXPECT_EQ(m->loadModule(f), 0);
    if (!m->moduleLoaded)
        return -1;
    PlayerSTD player(48000);
    player.setBufferSize(1024);
    player.startPlaying(m.get(), false);
    std::vector<zp_sint32> buffer(2 * 1024);
    int peak = 0;
    for (int i = 0; i < seconds * 48000 / 1024; i++) {
        std::fill(buffer.begin(), buffer.end(), 0);
        player.mix(buffer.data(), 1024);
        for (zp_sint32 v : buffer)
            peak = std::max(peak, std::abs(v));
    }
    player.stopPlaying();
    return peak;
}

// How long the song plays, in seconds, as the song-length estimate measures
// (the tick engine alone at 48000 Hz).
inline double secondsPlayed(XModule& m)
{
    PlayerGeneric player(48000);
    player.setBufferSize(1024);
    player.setDisableMixing(true);
    AudioDriver_NULL driver;
    return player.exportToWAV(nullptr, &m, 0, -1, nullptr, 0, nullptr, &driver) / 48000.0;
}

} // namespace zt_test
