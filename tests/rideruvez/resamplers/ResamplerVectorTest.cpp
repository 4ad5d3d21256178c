// The vector-unit walks give exactly what the plain walks give.
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerFactory.h"
#include "resamplers/ResamplerVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// The switch is shared by the whole process. The destructor turns it back on even when an ASSERT
// leaves the test early, so later tests don't run on the plain walks unnoticed.
struct VectorSwitch {
    ~VectorSwitch() { ResamplerVector::setEnabled(true); }
};

} // namespace

TEST(ResamplerVector, SameResultAsThePlainWalks)
{
    VectorSwitch restore;
    ResamplerVector::setEnabled(true);
    // Asking for the vector unit does not provide one, so the state is read back. Without it both
    // runs would take the plain walk and prove nothing.
    if (!ResamplerVector::enabled())
        GTEST_SKIP() << "no vector unit on this machine";
    std::mt19937 rng(77);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::unique_ptr<TestSample>> samples;
    for (int i = 0; i < 8; i++) {
        std::vector<int> v;
        const bool wide = i & 1;
        for (int j = 0; j < 3000; j++)
            v.push_back(wide ? pick(-32768, 32767) : pick(-128, 127));
        // Odd samples are 16-bit and each loop kind spans a pair, so each kind occurs in both
        // widths. The loop covers 1000 to 2500.
        samples.emplace_back(new TestSample(v, wide, (TestSample::Loop)(i / 2 % 3), 1000, 1500));
    }
    for (int type : {0, 1, 2, 3, 8, 9, 10, 11}) {
        std::unique_ptr<ChannelMixer::ResamplerBase> r(
            ResamplerFactory::createResampler((MixerSettings::ResamplerTypes)type));
        for (int round = 0; round < 200; round++) {
            const TestSample& s = *samples[(size_t)pick(0, 7)];
            Channel c = makeChannel(s, pick(0, 4) == 0 ? pick(0x10000, 0x50000) : pick(1, 0x10000),
                                    pick(0, 1) ? ChannelMixer::Backward : 0);
            // The blocks are unchecked, so the range leaves room. At most 100 frames at step 5.0
            // move 500 samples, from 2400 up to 2900 or from 1000 down to 500.
            c.position = pick(1000, 2400);
            c.positionFraction = pick(0, 65535);
            c.resamplerFraction = pick(0, 65535);
            c.finalVolumeLeft = pick(0, 1 << 30);
            c.finalVolumeRight = pick(0, 1 << 30);
            if (pick(0, 1)) {
                // Over 100 frames a ramp adds at most 500 million to 1 << 30, which still fits in
                // 32 bits.
                c.rampStepLeft = pick(-5000000, 5000000);
                c.rampStepRight = pick(-5000000, 5000000);
            }
            const zp_uint32 frames = (zp_uint32)pick(1, 100);
            Channel plain = c;
            // Starting from 3 and not 0 shows whether a walk adds to the buffer or overwrites it.
            std::vector<zp_sint32> a(2 * frames, 3), b(2 * frames, 3);
            ResamplerVector::setEnabled(true);
            r->addBlockNoCheck(a.data(), &c, frames);
            ResamplerVector::setEnabled(false);
            r->addBlockNoCheck(b.data(), &plain, frames);
            ASSERT_EQ(a, b) << "type " << type << " round " << round;
            // The state has to match too, or the next block would start from a different place or
            // volume.
            ASSERT_EQ(c.position, plain.position);
            ASSERT_EQ(c.positionFraction, plain.positionFraction);
            ASSERT_EQ(c.resamplerFraction, plain.resamplerFraction);
            ASSERT_EQ(c.finalVolumeLeft, plain.finalVolumeLeft);
            ASSERT_EQ(c.finalVolumeRight, plain.finalVolumeRight);
        }
    }
}
