// The cubic resamplers (Lagrange and B-spline) and the cubic of type 20.
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerDummy.h"
#include "resamplers/ResamplerLagrange.h"

#include <gtest/gtest.h>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// The value a resampler gives at one place, at unity gain.
int valueAt(ChannelMixer::ResamplerBase& r, const TestSample& s, zp_sint32 position, zp_sint32 fraction,
            zp_sint32 extraFlags = 0)
{
    // A step of 0 will do because a single frame is rendered, so the place that is read never
    // depends on how the resampler advances.
    Channel c = makeChannel(s, 0, extraFlags);
    c.position = position;
    c.positionFraction = fraction;
    // Blocks are added to what the buffer holds, so it starts from zero. One frame takes two
    // values, left and then right.
    zp_sint32 out[2] = {0, 0};
    r.addBlockNoCheck(out, &c, 1);
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which does not compile
    // in a function that returns int.
    EXPECT_EQ(out[0], out[1]);
    return out[0];
}

} // namespace

TEST(ResamplerLagrange, KnownValues)
{
    ResamplerLagrange<false, CubicLagrange> lagrange;
    ResamplerLagrange<false, CubicSpline> spline;
    // Position 3 of 8 leaves neighbours on both sides, so no end of the sample takes part in the
    // flat cases.
    TestSample flat(std::vector<int>(8, 1000), true), negative(std::vector<int>(8, -1000), true);
    // The spike tells the two curves apart. At position 1 the Lagrange cubic passes through the
    // sample's own 0, while the B-spline takes about a sixth of the neighbour, 32767 / 6, which
    // its arithmetic brings to 5460. On the line, place 1.25 is 1250 for Lagrange and 1248 for the
    // spline.
    TestSample spike({0, 0, 32767, 0, 0}, true), line({0, 1000, 2000, 3000, 4000}, true);
    struct Case {
        const TestSample* s;
        zp_sint32 position, fraction;
        int lagrange, spline;
    } cases[] = {
        {&flat, 3, 0, 1000, 999},        {&flat, 3, 12345, 1000, 999},   {&flat, 3, 65535, 1000, 999},
        {&negative, 3, 0, -1000, -1000}, {&spike, 1, 0, 0, 5460},        {&line, 1, 16384, 1250, 1248},
        {&line, 1, 32768, 1500, 1498},   {&line, 1, 49152, 1750, 1748},  {&line, 1, 0, 1000, 999},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(valueAt(lagrange, *k.s, k.position, k.fraction), k.lagrange) << k.position << "/" << k.fraction;
        EXPECT_EQ(valueAt(spline, *k.s, k.position, k.fraction), k.spline) << k.position << "/" << k.fraction;
    }
}

TEST(ResamplerLagrange, BackwardReadsTheSameNeighbours)
{
    ResamplerLagrange<false, CubicLagrange> r;
    TestSample line({0, 1000, 2000, 3000, 4000, 5000}, true);
    // The fraction counts upwards in both directions, so 1 and 32768 mean place 1.5 whichever way
    // the channel runs.
    EXPECT_EQ(valueAt(r, line, 1, 32768, ChannelMixer::Backward), 1500);
    // Walking down from 3.5 at step 1.0: 3.5, 2.5, 1.5.
    Channel c = makeChannel(line, 0x10000, ChannelMixer::Backward);
    c.position = 3;
    c.positionFraction = 32768;
    zp_sint32 out[6] = {0};
    r.addBlockNoCheck(out, &c, 3);
    EXPECT_EQ(leftOf(std::vector<zp_sint32>(out, out + 6)), (std::vector<int>{3500, 2500, 1500}));
    // The channel is left on the next frame to render, one step below 1.5, which is 0.5.
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(c.positionFraction, 32768);
}

TEST(ResamplerLagrange, RampingWithoutStepsEqualsPlain)
{
    std::vector<int> v;
    for (int i = 0; i < 64; i++)
        v.push_back((i * 7919) % 2001 - 1000);
    TestSample s(v, true);
    ResamplerLagrange<false, CubicSpline> plain;
    ResamplerLagrange<true, CubicSpline> ramped;
    // The copy is taken before anything is rendered, since both walks must start from the same
    // state. At about 1.21 samples a frame, 20 frames end near place 24, well inside the 64
    // values.
    Channel a = makeChannel(s, 0x13579), b = a;
    a.finalVolumeLeft = b.finalVolumeLeft = 1 << 29;
    std::vector<zp_sint32> outA(40, 0), outB(40, 0);
    plain.addBlockNoCheck(outA.data(), &a, 20);
    ramped.addBlockNoCheck(outB.data(), &b, 20);
    EXPECT_EQ(outA, outB);
    EXPECT_EQ(a.position, b.position);
    // A zero-length block changes nothing.
    Channel c = a;
    // With a ramp step set, a frame rendered by mistake would show in the volume as well as in the
    // position.
    c.rampStepLeft = 100;
    ramped.addBlockNoCheck(outB.data(), &c, 0);
    EXPECT_EQ(c.position, a.position);
    EXPECT_EQ(c.finalVolumeLeft, a.finalVolumeLeft);
}

TEST(ResamplerDummy, CubicThroughTheMiddlePoints)
{
    ResamplerDummy r;
    TestSample s({500, -3000, 7000, 1234, -99}, true);
    // At fraction 0 the curve gives the sample itself, even between steep neighbours such as -3000
    // and 1234.
    EXPECT_EQ(valueAt(r, s, 2, 0), 7000);
    EXPECT_EQ(valueAt(r, s, 1, 0), -3000);
    TestSample line({0, 1000, 2000, 3000, 4000}, true);
    EXPECT_EQ(valueAt(r, line, 1, 32768), 1500);
    // Silent: walked all the same, adding zeros.
    Channel c = makeChannel(s, 0x8000);
    c.finalVolumeLeft = c.finalVolumeRight = 0;
    zp_sint32 out[8] = {0};
    r.addBlockNoCheck(out, &c, 4);
    // Four frames at step 0.5 cover exactly two samples.
    EXPECT_EQ(c.position, 2);
    EXPECT_EQ(c.positionFraction, 0);
    for (zp_sint32 v : out)
        EXPECT_EQ(v, 0);
}
