// The no-interpolation and linear resamplers: values, walking, gains.
#include "resamplers/BasicResamplers.h"
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerFactory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// Takes a plain int so the tests can loop over resampler types by number. The caller owns the
// result.
std::unique_ptr<ChannelMixer::ResamplerBase> make(int type)
{
    return std::unique_ptr<ChannelMixer::ResamplerBase>(
        ResamplerFactory::createResampler((MixerSettings::ResamplerTypes)type));
}

// One sample pair and the output expected from it. fraction is in 1/65536 steps, so 32768 is
// halfway from s0 to s1.
struct ValueCase {
    int type;
    bool sixteen;
    int s0, s1;
    zp_sint32 fraction;
    int expected;
};

} // namespace

TEST(BasicResamplers, ValueAtUnityGain)
{
    // 8-bit values come out scaled by 256: -128 gives -32768, and halfway from 0 to 100 gives 50 *
    // 256 = 12800.
    const ValueCase cases[] = {
        {0, false, -128, 0, 0, -32768},
        {0, true, 32767, 0, 0, 32767},
        {1, false, -128, 0, 0, -32768},
        {2, false, 0, 100, 32768, 12800},
        {2, true, 0, 1000, 32768, 500},
        {3, true, 0, 1000, 32768, 500},
        {2, true, 1000, 0, 0, 1000},
    };
    for (const ValueCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " 16-bit " << k.sixteen);
        // s1 is repeated so the data stays flat after the second sample.
        TestSample s({k.s0, k.s1, k.s1, k.s1}, k.sixteen, TestSample::NoLoop);
        auto r = make(k.type);
        // Both block routines must give the same value, on the left and on the right.
        for (int full = 0; full < 2; full++) {
            Channel c = makeChannel(s, 0);
            c.positionFraction = k.fraction;
            zp_sint32 out[2] = {0, 0};
            if (full)
                r->addBlockFull(out, &c, 1);
            else
                r->addBlockNoCheck(out, &c, 1);
            EXPECT_EQ(out[0], k.expected);
            EXPECT_EQ(out[1], k.expected);
        }
    }
}

TEST(BasicResamplers, BackwardWalkReadsBelowThePosition)
{
    std::vector<int> values;
    for (int i = 0; i < 16; i++)
        values.push_back(i * 100);
    TestSample s(values, true);
    for (int type = 0; type <= 1; type++) {
        auto r = make(type);
        // 0x18000 is a step of 1.5 samples. From 10 the walk visits 10, 8.5, 7 and 5.5, and the
        // fraction is dropped on reading, giving indices 10, 8, 7 and 5. It ends at exactly 4.
        Channel c = makeChannel(s, 0x18000, ChannelMixer::Backward);
        c.position = 10;
        std::vector<zp_sint32> out(8, 0);
        r->addBlockNoCheck(out.data(), &c, 4);
        EXPECT_EQ(leftOf(out), (std::vector<int>{1000, 800, 700, 500}));
        EXPECT_EQ(c.position, 4);
        EXPECT_EQ(c.positionFraction, 0);
    }
}

TEST(BasicResamplers, SilentChannelStillAdvances)
{
    TestSample s(std::vector<int>(64, 1000), true);
    for (int type = 0; type <= 3; type++) {
        auto r = make(type);
        // Ten steps of 1.25 make 12.5, hence position 12 and fraction 0x8000. Skipping the walk at
        // zero volume would leave the channel in the wrong place once it became audible again.
        Channel c = makeChannel(s, 0x14000);
        c.finalVolumeLeft = c.finalVolumeRight = 0;
        std::vector<zp_sint32> out(20, 0);
        r->addBlockNoCheck(out.data(), &c, 10);
        EXPECT_EQ(out, std::vector<zp_sint32>(20, 0)) << "type " << type;
        EXPECT_EQ(c.position, 12);
        EXPECT_EQ(c.positionFraction, 0x8000);
    }
}

TEST(BasicResamplers, RampUsesTheVolumeBeforeEachStep)
{
    TestSample s(std::vector<int>(16, 32767), true);
    for (int full = 0; full < 2; full++) {
        ResamplerSimpleRamp r;
        Channel c = makeChannel(s, 0x10000);
        c.loopEnd = 16;
        // Half of full volume: 1 << 29 shifted down by 15 is 16384, against 32768 for unity. Each
        // frame then adds 1000 on that scale.
        const zp_sint32 start = 1 << 29;
        c.finalVolumeLeft = start;
        c.rampStepLeft = 1000 << 15;
        std::vector<zp_sint32> out(16, 0);
        if (full)
            r.addBlockFull(out.data(), &c, 8);
        else
            r.addBlockNoCheck(out.data(), &c, 8);
        EXPECT_EQ(c.finalVolumeLeft, start + 8 * (1000 << 15));
        // Frame 0 must still use the start volume, giving 16383, and frame 1 uses 17384, giving
        // 17383. Stepping before the multiply would shift every frame by one.
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(out[2 * i], (32767 * ((start + i * (1000 << 15)) >> 15)) >> 15) << "frame " << i;
    }
}

TEST(BasicResamplers, LinearInterpolationUsesTheNextSampleBackwards)
{
    // Halfway between 2 and 3 is read from index 2 upwards in both directions.
    TestSample s({0, 1000, 2000, 3000, 4000, 5000}, true);
    ResamplerLerp r;
    // Position 2.5 gives 2000 + 1000 / 2 = 2500, then 1.5 gives 1500. Blending towards the lower
    // neighbour would give 1500 first.
    Channel c = makeChannel(s, 0x10000, ChannelMixer::Backward);
    c.position = 2;
    c.positionFraction = 0x8000;
    std::vector<zp_sint32> out(4, 0);
    r.addBlockNoCheck(out.data(), &c, 2);
    EXPECT_EQ(leftOf(out), (std::vector<int>{2500, 1500}));
}
