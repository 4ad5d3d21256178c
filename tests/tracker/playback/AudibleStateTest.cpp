// What the views read of a controller: play time, main volume, channel and
// envelope state at the audible beat, and the scope points.
#include <gtest/gtest.h>

#include <vector>

#include "ControllerRig.h"
#include "module/XModule.h"

using namespace zt_test;

namespace {

// Keeps the values in the order the controller hands them over, so index k of values is scope
// point k.
class Points : public PlayerController::SampleDataFetcher
{
public:
    void fetchSampleData(kw_int32 value) override { values.push_back(value); }
    std::vector<kw_int32> values;
};

} // namespace

TEST(AudibleState, PlayTimeAndMainVolume)
{
    ControllerSong song(16, 4);
    song.m.header.mainvol = 200;
    ControllerRig rig(song.m);
    const kw_uint8 mute[32] = {};
    rig.controller.playSong(0, 0, mute);
    rig.controller.resetPlayTimeCounter();
    // 132300 / 1024 truncates to 129, so 130 blocks run: 133120 frames, or 3.02 s, just past the
    // third second and well inside the song's 7.68 s.
    rig.advance(44100 * 3 / 1024 + 1);
    EXPECT_EQ(rig.controller.getPlayTime(), 3);
    rig.controller.resetMainVolume();
    rig.advance(1);
    EXPECT_EQ(rig.controller.getSongMainVolume(), 200);

    SteppedDriver driver;
    MasterMixer mixer(44100, 1024, 1, &driver);
    // With no module attached there is no header volume to report, and the expected answer is 255.
    PlayerController none(&mixer, true);
    EXPECT_EQ(none.getSongMainVolume(), 255);
}

TEST(AudibleState, SamplePlayingWritesThePositionEvenWhenFalse)
{
    ControllerSong song;
    song.addSample(1, 4000, 1);
    ControllerRig rig(song.m);
    const int ch = rig.controller.getPreviewChannel();
    rig.controller.playSample(song.m.smp[1], 48, -1, -1);
    rig.advance(2);
    // No check below expects -7, so an output the call leaves unwritten shows up.
    kw_int32 position = -7, volume = -7, pan = -7;
    EXPECT_TRUE(rig.controller.isSamplePlaying(song.m.smp[1], ch, position, volume, pan));
    EXPECT_GT(position, 0);
    // Integer steps: 200 * 512 / 255 gives 401, and half of that is 200.
    EXPECT_EQ(volume, (200 * 512 / 255) / 2);
    EXPECT_EQ(pan, 128);
    kw_int32 other = -7;
    // Another sample on the same channel gives false, yet the position of what does play there is
    // still written.
    EXPECT_FALSE(rig.controller.isSamplePlaying(song.m.smp[0], ch, other, volume, pan));
    EXPECT_EQ(other, position);
    EXPECT_TRUE(rig.controller.hasSampleData((kw_uint32)ch));
    EXPECT_FALSE(rig.controller.hasSampleData(3));
}

TEST(AudibleState, EnvelopeAtAndPastItsLastPoint)
{
    ControllerSong song(64, 1);
    // Volume envelope, on, no loop: 0..10 ticks.
    TEnvelope& env = song.addVolumeEnvelope({{0, 64}, {10, 32}}, 1);
    ControllerRig rig(song.m);
    const kw_uint8 mute[32] = {};
    rig.controller.playSong(0, 0, mute);
    bool sawRunning = false, sawEnded = false;
    // 30 blocks are about 0.7 s, or 34 ticks of 20 ms: enough to pass the envelope's 10 ticks, too
    // short for the 64-row song to restart its note.
    for (int i = 0; i < 30; i++) {
        rig.advance(1);
        kw_int32 position = -9;
        if (rig.controller.isEnvelopePlaying(env, 0, 0, position)) {
            if (position >= 0 && position < 10)
                sawRunning = true;
            // Past the last point the call still returns true, and -1 in position marks the end.
            if (position == -1)
                sawEnded = true;
        }
    }
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(sawEnded);
    kw_int32 position = 0;
    // A copy holds the same points but is not the song's own envelope object, so equal content
    // must not be enough for a match.
    TEnvelope other = env;
    EXPECT_FALSE(rig.controller.isEnvelopePlaying(other, 0, 0, position));
    EXPECT_FALSE(rig.controller.isEnvelopePlaying(env, 1, 0, position));
}

TEST(AudibleState, ScopePoints)
{
    // 8-bit forward, ping-pong and 16-bit loops of a ramp, previewed at C-4.
    ControllerSong song;
    song.addSample(1, 100, 1);
    TXMSample& s = song.m.smp[1];
    // The ramp runs from -50 to 49, so neighbours differ by 1 except where the loop wraps from 49
    // to -50.
    for (int i = 0; i < 100; i++)
        s.sample[i] = (zp_ubyte)(zp_sbyte)(i - 50);
    s.postProcessSamples();
    ControllerRig rig(song.m);
    PlayerController& c = rig.controller;
    const int ch = c.getPreviewChannel();

    // Silence: zeros; no player: nothing.
    Points silent;
    c.grabSampleData((kw_uint32)ch, 40, 160, silent);
    EXPECT_EQ(silent.values, std::vector<kw_int32>(40, 0));

    c.playSample(s, 48, -1, -1);
    rig.advance(2);
    const ChannelMixer::TChannelTimeRecord& r = c.getPlayer()->getMixerChannel(ch)->history[0];
    ASSERT_EQ(r.sample, (const zp_sbyte*)s.sample);
    Points points;
    c.grabSampleData((kw_uint32)ch, 64, 160, points);
    ASSERT_EQ(points.values.size(), 64u);
    const int volume = r.volPan & 0xFFFF;
    // Point k lies k steps of (160 x step / 64) from the recorded position.
    const int64_t step = (int64_t)160 * r.step / 64;
    // 16.16 fixed point: the whole sample index above bit 16, the fraction in the low 16 bits.
    int64_t at = (int64_t)r.position * 65536 + r.positionFraction;
    for (int k = 0; k < 64; k++) {
        int pos = (int)(at >> 16);
        while (pos >= 100)
            pos -= 100, at -= (int64_t)100 * 65536;
        const int frac = (int)(at & 0xFFFF);
        const int s0 = pos - 50, s1 = (pos + 1 < 100 ? pos + 1 : 0) - 50;
        // Linear interpolation scaled by 256. Between 10 and 11 at frac 32768: 1 * 256 * 2048 + 10
        // * 1048576 = 11010048, and >> 12 gives 2688, which is 10.5 * 256. The product with 1 <<
        // 20 avoids shifting a negative s0.
        const int v = ((s1 - s0) * 256 * (frac >> 4) + s0 * (1 << 20)) >> 12;
        EXPECT_EQ(points.values[k], (v * volume) >> 9) << k;
        at += step;
    }
}
