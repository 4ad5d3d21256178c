// A player controller on a master mixer whose driver the test advances
// itself, block by block, as the audio thread would.
#pragma once

#include <memory>

#include "audio/AudioDriver_NULL.h"
#include "mixer/MasterMixer.h"
#include "playback/PlayerController.h"
#include "playback/PlayerCriticalSection.h"
#include "playback/PlayerStatusTracker.h"
#include "player/PlayerSTD.h"
#include "support/PlayerTestSupport.h"

namespace zt_test {

// The null driver without real sleeps: with no other thread to answer, a
// pause is forced at once instead of after the wait.
class SteppedDriver : public AudioDriver_NULL
{
public:
    void msleep(zp_uint32) override { sleeps++; }
    int sleeps = 0;
};

// A song of `orders` orders over two patterns of `rows` rows, speed 6 and
// BPM 125, a note on row 0 of every channel.
struct ControllerSong : TestModule
{
    explicit ControllerSong(int rows = 16, int orders = 4, int channels = 4) : TestModule(channels, 2, rows, orders)
    {
        for (int p = 0; p < 2; p++)
            for (int c = 0; c < channels; c++)
                set({{0, c, 49, 1, 0, 0, 0, 0}}, p);
    }
};

struct ControllerRig
{
    SteppedDriver driver;
    MasterMixer mixer;
    PlayerController controller;

    explicit ControllerRig(XModule& module, zp_uint32 rate = 44100, zp_uint32 frames = 1024)
        : mixer(rate, frames, 1, &driver), controller(&mixer, true)
    {
        controller.attachModule(nullptr, &module);
        mixer.start();
    }

    void advance(int blocks = 1)
    {
        for (int i = 0; i < blocks; i++)
            driver.advance();
    }
    PlayerSTD& player() { return *controller.getPlayer(); }
    const ChannelMixer::TMixerChannel& channel(int c) { return *player().getMixerChannel(c); }
};

} // namespace zt_test
