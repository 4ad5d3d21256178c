// The default resampler: the filter path, ramps, and the filter state
// across a crossfade.
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerLerpRampFilter.h"

#include <gtest/gtest.h>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// A fixed sequence that jumps about between -10000 and 10000, so neighbouring values differ widely
// and a misplaced read shows.
std::vector<int> wave(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back((i * 4099) % 20001 - 10000);
    return v;
}

} // namespace

TEST(ResamplerLerpRampFilter, FilterOffOrNeutral)
{
    TestSample s(wave(300), true);
    ResamplerLerpRampFilter r;
    // A step of about 1.47 takes 100 frames over some 147 of the 300 values, so the unchecked
    // block stays inside the sample.
    Channel plain = makeChannel(s, 0x17777);
    std::vector<zp_sint32> reference(200, 0);
    r.addBlockNoCheck(reference.data(), &plain, 100);

    // Cutoff INT_MAX: coefficients are ignored, whatever they hold.
    Channel off = makeChannel(s, 0x17777);
    off.resonance = 5;
    off.filterA = 0;
    off.filterB = 12345;
    std::vector<zp_sint32> out(200, 0);
    r.addBlockNoCheck(out.data(), &off, 100);
    EXPECT_EQ(out, reference);

    // a = 1, b = c = 0 passes the interpolated value through.
    for (int full = 0; full < 2; full++) {
        // Each pass needs a fresh channel, because rendering moves the position and fills the
        // filter history.
        Channel neutral = makeChannel(s, 0x17777);
        // A cutoff other than INT_MAX is what turns the filter on here. Coefficients have 24
        // fractional bits, so 1 << 24 is 1.0.
        neutral.cutoff = 1000;
        neutral.resonance = 0;
        neutral.filterA = 1 << 24;
        std::vector<zp_sint32> n(200, 0);
        if (full)
            r.addBlockFull(n.data(), &neutral, 100);
        else
            r.addBlockNoCheck(n.data(), &neutral, 100);
        EXPECT_EQ(n, reference);
        // Equal output alone could also come from the unfiltered path. A history that is no longer
        // zero shows that the filter ran.
        EXPECT_NE(neutral.filterHistory1, 0);
    }
}

TEST(ResamplerLerpRampFilter, SilentChannels)
{
    TestSample s(wave(300), true);
    ResamplerLerpRampFilter r;
    Channel filtered = makeChannel(s, 0x10000);
    filtered.finalVolumeLeft = filtered.finalVolumeRight = 0;
    filtered.cutoff = 1000;
    filtered.resonance = 10;
    // Both coefficients are 0.5, so the output depends on earlier output as well as on the input.
    filtered.filterA = 1 << 23;
    filtered.filterB = 1 << 23;
    std::vector<zp_sint32> out(100, 0);
    r.addBlockNoCheck(out.data(), &filtered, 50);
    EXPECT_NE(filtered.filterHistory1, 0) << "the filter keeps following the signal";
    EXPECT_NE(filtered.filterHistory2, 0);
    EXPECT_EQ(out, std::vector<zp_sint32>(100, 0));

    Channel plain = makeChannel(s, 0x10000);
    plain.finalVolumeLeft = plain.finalVolumeRight = 0;
    const Channel before = plain;
    r.addBlockNoCheck(out.data(), &plain, 50);
    // A silent channel still moves on, 50 frames at step 1.0, so it is in the right place when its
    // volume comes back.
    EXPECT_EQ(plain.position, 50);
    EXPECT_EQ(plain.filterHistory1, before.filterHistory1);
    EXPECT_EQ(plain.finalVolumeLeft, 0);
    EXPECT_EQ(out, std::vector<zp_sint32>(100, 0));
}

TEST(ResamplerLerpRampFilter, RampEndsJustAboveSilence)
{
    TestSample s(std::vector<int>(300, 1000), true);
    ResamplerLerpRampFilter r;
    for (zp_sint32 n : {7, 100, 176}) {
        Channel c = makeChannel(s, 0x10000);
        c.finalVolumeLeft = 1000000007;
        // The division rounds towards zero, so n steps can't take the volume below 0 and leave the
        // remainder of the division. For 1000000007 that is 6 after 7 frames, 7 after 100 and 39
        // after 176, each less than n.
        c.rampStepLeft = -(c.finalVolumeLeft / n);
        std::vector<zp_sint32> out(2 * n, 0);
        r.addBlockNoCheck(out.data(), &c, (zp_uint32)n);
        EXPECT_GE(c.finalVolumeLeft, 0);
        EXPECT_LT(c.finalVolumeLeft, n);
    }
}

// After a crossfade the new sound goes on from the filter state the old one
// had, not from zeros.
TEST(ResamplerLerpRampFilter, CrossfadeKeepsTheFilterState)
{
    TestSample a(wave(2000), true, TestSample::Forward, 0, 2000);
    // A constant sample gives the filter the same input at every place, so what differs in its
    // history can come from the starting state alone.
    TestSample b(std::vector<int>(2000, 5000), true, TestSample::Forward, 0, 2000);
    TestMixer m(1, 44100);
    m.setResamplerType(MixerSettings::ResamplerLinearRamp);
    m.setAllowFilters(true);
    m.setBufferSize(176);
    m.start();
    m.onTick = [&](TestMixer& mm, zp_sint32) {
        const size_t tick = mm.ticks.size();
        // The second start comes while the first sound still plays on the same channel, which is
        // what brings about the crossfade.
        if (tick == 1 || tick == 3) {
            const TestSample& s = tick == 1 ? a : b;
            mm.playSample(0, s.data(), s.length(), 0, 0, false, 0, s.length(), s.mixerFlags(), true);
            mm.setChannelFrequency(0, 30000);
            mm.setChannelVolume(0, 512);
            mm.setFilterAttributes(0, 4000, 30);
        }
    };
    std::vector<zp_sint32> buf(352);
    m.mix(buf.data(), 176);
    m.mix(buf.data(), 176);
    // This has to be a copy, as the next mix changes the channel in place.
    const Channel before = *m.getMixerChannel(0);
    m.mix(buf.data(), 176); // the crossfade packet
    const Channel after = *m.getMixerChannel(0);
    // Unless the channel has moved on to the new sample, the comparison below would say nothing
    // about it.
    ASSERT_EQ(after.sample, b.data());

    // The new sound alone, from the old state, over the same packet.
    Channel alone = makeChannel(b, after.step);
    alone.cutoff = 4000;
    alone.resonance = 30;
    alone.filterA = before.filterA;
    alone.filterB = before.filterB;
    alone.filterC = before.filterC;
    alone.filterHistory1 = before.filterHistory1;
    alone.filterHistory2 = before.filterHistory2;
    ResamplerLerpRampFilter r;
    std::vector<zp_sint32> scratch(352, 0);
    // The rendered sound is discarded. The call is made for the filter history that it leaves in
    // the channel.
    r.addChannel(&alone, scratch.data(), 176, 176);
    // Had the old history been zero, starting from zeros and carrying on from it would look the
    // same.
    EXPECT_NE(before.filterHistory1, 0);
    EXPECT_EQ(after.filterHistory1, alone.filterHistory1);
    EXPECT_EQ(after.filterHistory2, alone.filterHistory2);
}
