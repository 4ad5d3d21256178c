// The sinc resamplers: the table, single taps, and taps that walk the
// sample the way playback does (ends, loops, ping-pong) instead of reading
// guard values.
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerSinc.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// The channel is passed by value, so the caller's copy does not move and several resamplers can be
// asked about the same state.
int frameValue(ChannelMixer::ResamplerBase& r, Channel c)
{
    zp_sint32 out[2] = {0, 0};
    r.addBlockNoCheck(out, &c, 1);
    return out[0];
}

// With one value that is not zero, the result is that value times the weight of its tap, which
// lets a test read single weights.
std::vector<int> impulse(int length, int at, int value = 1000)
{
    std::vector<int> v(length, 0);
    v[at] = value;
    return v;
}

// The same seed gives the same values on each run. The unsigned arithmetic wraps by definition,
// and the results lie between -20000 and 20000.
std::vector<int> noise(int length, unsigned seed)
{
    std::vector<int> v;
    for (int i = 0; i < length; i++) {
        seed = seed * 1103515245u + 12345u;
        v.push_back((int)((seed >> 16) % 40001) - 20000);
    }
    return v;
}

} // namespace

TEST(ResamplerSinc, TableValues)
{
    // The constructor fills the static table, so an object has to exist before the table is read.
    ResamplerSincTable<false, 16> r;
    const zp_sint32* t = ResamplerSincTableBase<16>::sinc_table;
    ASSERT_TRUE(ResamplerSincTableBase<16>::tableInit);
    // The table has 1024 entries for each sample of distance, with 65536 as 1.0, so the zeros of
    // the sinc fall on 1024 and 2048. Entry 512 is distance 0.5, where a bare sinc would give
    // about 41722. The 41320 here is lower because the kernel is also faded out with distance.
    const int cases[][2] = {{0, 65536},  {1, 65535},     {256, 58861}, {512, 41320}, {768, 19244},
                            {1024, 0},   {1536, -12735}, {2048, 0},    {2560, 6490}};
    for (const auto& k : cases)
        EXPECT_EQ(t[k[0]], k[1]) << k[0];
    int low = 0;
    for (int i = 0; i < 8192; i++)
        if (t[i] < t[low])
            low = i;
    // Entry 1451 is distance 1.417, inside the first negative lobe between 1.0 and 2.0.
    EXPECT_EQ(low, 1451);
    EXPECT_EQ(t[low], -13151);
}

TEST(ResamplerSinc, SingleTaps)
{
    ResamplerSincTable<false, 16> fast;
    ResamplerSinc<false, 128> precise;
    TestSample s(impulse(400, 200), true);
    // The impulse is 1000 at index 200, so the expected numbers are weights in thousandths. A
    // backward channel at phase 0 has its own position at distance 1.0, where the sinc is zero,
    // and the sample below at distance 0. That is why position 201 gives 1000 and position 200
    // gives 0.
    struct Case {
        const char* name;
        zp_sint32 step, position;
        zp_uint32 flags;
        int fast, precise;
    } cases[] = {
        {"at the position", 0x8000, 200, 0, 1000, 1000},
        {"backward: one below is at distance 0", 0x8000, 201, ChannelMixer::Backward, 1000, 1000},
        {"backward: the position is at 1.0", 0x8000, 200, ChannelMixer::Backward, 0, 0},
        {"step 1.0 is already stretched", 0x10000, 200, 0, 999, 1000},
    };
    for (const Case& k : cases) {
        Channel c = makeChannel(s, k.step, (zp_sint32)k.flags);
        c.position = k.position;
        EXPECT_EQ(frameValue(fast, c), k.fast) << k.name;
        EXPECT_EQ(frameValue(precise, c), k.precise) << k.name;
    }
    TestSample silence(std::vector<int>(400, 0), true);
    Channel c = makeChannel(silence, 0x9876);
    c.position = 100;
    c.resamplerFraction = 777;
    EXPECT_EQ(frameValue(fast, c), 0);
    EXPECT_EQ(frameValue(precise, c), 0);
    // A block of 0 frames changes nothing.
    Channel d = c;
    // The null buffer also checks that a block without frames writes no output.
    fast.addBlockNoCheck(nullptr, &d, 0);
    EXPECT_EQ(d.position, c.position);
    EXPECT_EQ(d.resamplerFraction, c.resamplerFraction);
}

// A walk through a loop must sound like the same data laid out straight.
TEST(ResamplerSinc, TapsFollowLoopsAndEnds)
{
    const std::vector<int> v = noise(200, 7);
    struct Case {
        const char* name;
        TestSample::Loop loop;
        int loopStart, loopEnd, position;
        zp_uint32 flags;
        std::vector<int> straight;
        int straightPosition;
    };
    const auto slice = [&](int from, int to) { return std::vector<int>(v.begin() + from, v.begin() + to); };
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The ping-pong turn plays the last loop value twice, so the straight copy runs up to 119,
    // then from 119 down to 100.
    std::vector<int> reflected = slice(0, 120);
    for (int i = 119; i >= 100; i--)
        reflected.push_back(v[i]);
    // The 128-tap kernel reaches at most 64 samples to a side, so 80 zeros cover each tap that
    // falls outside the sample.
    std::vector<int> zerosFirst(80, 0);
    // Ten copies of the 20 loop values make 200, and index 117 is value 17 of its copy, just as in
    // the looped sample. Taps behind the loop start find loop data there too, not the attack.
    std::vector<int> loopCopies;
    for (int i = 0; i < 10; i++)
        loopCopies = join(loopCopies, slice(100, 120));
    // In the backward case the straight position is 122, the third value of the second loop copy.
    // Walking down from there leads from 100 to 119, as the loop does. In the attack case the 16
    // taps end before 120, so the plain data serves as its own straight copy.
    const Case cases[] = {
        // Taps beyond the sample are dropped, as if the sample were embedded in silence.
        {"sample start", TestSample::NoLoop, 0, 0, 2, 0, join(zerosFirst, slice(0, 200)), 82},
        {"sample end", TestSample::NoLoop, 0, 0, 197, 0, join(slice(0, 200), zerosFirst), 197},
        {"forward loop end", TestSample::Forward, 100, 120, 117, 0, loopCopies, 117},
        {"ping-pong loop end", TestSample::PingPong, 100, 120, 117, 0, reflected, 117},
        {"attack before the loop", TestSample::Forward, 100, 120, 96, 0, slice(0, 200), 96},
        {"backward into the loop start", TestSample::Forward, 100, 120, 102, ChannelMixer::Backward,
         join(join(join(slice(0, 100), slice(100, 120)), slice(100, 120)), slice(100, 120)), 122},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestSample looped(v, true, k.loop, (zp_uint32)k.loopStart, (zp_uint32)(k.loopEnd - k.loopStart));
        TestSample straight(k.straight, true);
        // One step lies below 1.0, where the kernel keeps its width, and the other is 1.25, where
        // it is stretched.
        for (zp_sint32 step : {0x9000, 0x14000}) {
            for (zp_sint32 phase : {0, 20000}) {
                ResamplerSincTable<false, 16> fast;
                ResamplerSinc<false, 128> precise;
                Channel a = makeChannel(looped, step, (zp_sint32)k.flags);
                a.position = k.position;
                a.resamplerFraction = phase;
                Channel b = makeChannel(straight, step, (zp_sint32)k.flags);
                b.position = k.straightPosition;
                b.resamplerFraction = phase;
                // The same taps with the same weights go through the same integer arithmetic, so
                // no tolerance is needed.
                EXPECT_EQ(frameValue(fast, a), frameValue(fast, b)) << step << "/" << phase;
                // Only some straight copies are long enough for 128 taps;
                // before the loop, the taps that pass the loop end read the
                // guard that sample memory keeps there.
                if (k.loop == TestSample::NoLoop || k.straight == loopCopies) {
                    EXPECT_NEAR(frameValue(precise, a), frameValue(precise, b), 1) << step << "/" << phase;
                }
            }
        }
    }
}

// The precise sinc against the formula evaluated tap by tap with sin().
TEST(ResamplerSinc, PreciseMatchesTheFormula)
{
    const std::vector<int> v = noise(400, 99);
    TestSample s(v, true);
    ResamplerSinc<false, 128> precise;
    const double pi = 3.141592653589793;
    // 0xFFFF and 0x10000 lie on either side of the step where stretching begins.
    for (zp_sint32 step : {0x4000, 0xFFFF, 0x10000, 0x20000, 0x2C000}) {
        for (bool backward : {false, true}) {
            for (zp_sint32 phase : {0, 1, 12345, 32768, 65535}) {
                Channel c = makeChannel(s, step, backward ? ChannelMixer::Backward : 0);
                c.position = 200;
                c.resamplerFraction = phase;
                // A backward channel at phase 0 counts its own position as a full sample away, so
                // the formula has to start from 1.0 and not 0.
                const double x0 = (phase == 0 && backward) ? 1.0 : phase / 65536.0;
                // Above step 1.0 the kernel is widened and lowered by the same factor, which keeps
                // its sum near 1. Step 2.0 gives 0.5.
                const double g = step >= 65536 ? 65536.0 / step : 1.0;
                // Distance 0 is handled apart because the quotient would be 0 / 0, while its limit
                // is g.
                const auto w = [&](double d) { return d == 0 ? g : g * std::sin(pi * g * d) / (pi * g * d); };
                const int dir = backward ? -1 : 1;
                double sum = 0;
                // This side includes the position itself and the next loop starts at 1, so no tap
                // counts twice. The indices run from 137 to 263, inside the 400 values.
                for (int k = 0; k < 64; k++)
                    sum += v[200 - dir * k] * w(x0 + k);
                for (int k = 1; k < 64; k++)
                    sum += v[200 + dir * k] * w(x0 - k);
                EXPECT_NEAR(frameValue(precise, c), (int)sum, 1) << step << " " << backward << " " << phase;
            }
        }
    }
}

TEST(ResamplerSinc, PreciseAtDoubleStepHalvesTheKernel)
{
    // At step 2.0 the weight of a tap at distance d is sinc(d / 2) / 2, so an
    // impulse one sample away weighs sin(pi / 2) / pi.
    TestSample s(impulse(400, 201, 10000), true);
    ResamplerSinc<false, 128> precise;
    for (bool backward : {false, true}) {
        Channel c = makeChannel(s, 0x20000, backward ? ChannelMixer::Backward : 0);
        c.position = backward ? 202 : 200;
        c.resamplerFraction = 0;
        // Backward from 202 at phase 0, the impulse at 201 is at distance 0 and weighs 0.5, which
        // gives 5000. Forward from 200 it is at distance 1 and gives 3183.
        const int expected = backward ? 5000 : (int)(10000 / 3.141592653589793);
        EXPECT_EQ(frameValue(precise, c), expected) << backward;
    }
}
