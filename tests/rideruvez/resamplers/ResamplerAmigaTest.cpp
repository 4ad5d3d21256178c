// The Amiga resamplers: the derived step table against measured reference values
// of the real machines, and the band-limited steps of the first frames.
#include "resamplers/AmigaStepTable.h"
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerAmiga.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zt_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
typedef ChannelMixer::TMixerChannel Channel;

TEST(AmigaStepTable, ReferenceValues)
{
    // The table is a model fitted to these; it holds them to within 0.6 %
    // of the step and a few ticks.
    const int tolerance = 800;
    const int ages[] = {64, 128, 256, 512, 1024, 1536};
    const int expected[4][6] = {
        {131011, 129107, 78098, 6094, 115, -8},
        {131069, 131045, 128569, 75259, 186, -770},
        {130936, 126633, 28023, -7929, -452, -44},
        {131070, 131021, 125769, 51839, -3098, -392},
    };
    const int firstBelowHalf[4] = {274, 549, 225, 465};
    const int smallest[4][2] = {{-442, 896}, {-2049, 1214}, {-24359, 330}, {-3124, 1047}};
    const zp_sint32(*rows)[AmigaStepTable::RowLength] = AmigaStepTable::rows();
    for (int row = 0; row < 4; row++) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const zp_sint32* t = rows[row];
        EXPECT_EQ(t[0], 131072);
        EXPECT_EQ(t[2047], 0);
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(t[ages[i]], expected[row][i], tolerance) << "age " << ages[i];
        int below = 0;
        while (t[below] >= 65536)
            below++;
        EXPECT_NEAR(below, firstBelowHalf[row], 4);
        int low = 0;
        for (int i = 0; i < 2048; i++)
            if (t[i] < t[low])
                low = i;
        EXPECT_NEAR(t[low], smallest[row][0], tolerance);
        if (row > 0) { // row 0's shallow dip is too flat to place
            EXPECT_NEAR(low, smallest[row][1], 20);
        }
    }
}

namespace {

struct Voice {
    Voice(const TestSample& s, zp_sint32 step, zp_sint32 index) : c(makeChannel(s, step)) { c.index = index; }
    std::vector<int> render(ChannelMixer::ResamplerBase& r, zp_uint32 frames)
    {
        std::vector<zp_sint32> out(2 * frames, 0);
        r.addBlockNoCheck(out.data(), &c, frames);
        return leftOf(out);
    }
    Channel c;
};

} // namespace

TEST(ResamplerAmiga, FirstFrameStillShowsThePreviousValue)
{
    TestSample wide(std::vector<int>(64, 1000), true), narrow(std::vector<int>(64, 100), false);
    for (const TestSample* s : {&wide, &narrow}) {
        ResamplerAmiga<0> r;
        r.setFrequency(44100);
        r.setNumChannels(2);
        Voice v(*s, 0x10000, 0);
        const std::vector<int> out = v.render(r, 40);
        EXPECT_EQ(out[0], 0);
        // The A500's filter takes about 3.5 frames to half way, and rings
        // only a little.
        const int held = s == &wide ? 1000 : 100 * 256;
        EXPECT_LT(out[2], held / 2);
        EXPECT_GT(out[5], held / 2);
        for (int i = 1; i < 26; i++)
            EXPECT_LT(out[i], held + held / 50) << i;
        // 80 ticks per frame: the step is gone after 2048 ticks.
        for (int i = 26; i < 40; i++)
            EXPECT_EQ(out[i], held) << i;
    }
}

TEST(ResamplerAmiga, SlotsKeepTheirStateAcrossNotes)
{
    TestSample a(std::vector<int>(64, 1000), true), b(std::vector<int>(64, 500), true);
    ResamplerAmiga<2> r;
    r.setFrequency(44100);
    r.setNumChannels(1);
    Voice first(a, 0x10000, 0);
    first.render(r, 40);
    // A new note on the slot steps from the old held value, even after silence.
    Voice second(b, 0x10000, 0);
    EXPECT_EQ(second.render(r, 1)[0], 1000);
    // The same value in another width is no new step.
    TestSample eight(std::vector<int>(64, 0), false);
    Voice quiet(eight, 0x10000, 0);
    quiet.render(r, 40);
    TestSample zero16(std::vector<int>(64, 0), true);
    Voice same(zero16, 0x10000, 0);
    EXPECT_EQ(same.render(r, 1)[0], 0);
}

TEST(ResamplerAmiga, ScopesUseASlotOfTheirOwn)
{
    std::vector<int> v;
    for (int i = 0; i < 256; i++)
        v.push_back((i * 37) % 200 - 100);
    TestSample s(v, true);
    TestSample other(std::vector<int>(256, 3000), true);
    ResamplerAmiga<1> alone, shared;
    for (ResamplerAmiga<1>* r : {&alone, &shared}) {
        r->setFrequency(48000);
        r->setNumChannels(4);
    }
    Voice a(s, 0x12345, 3), b(s, 0x12345, 3), scope(other, 0x30000, -1);
    for (int block = 0; block < 10; block++) {
        const std::vector<int> expected = a.render(alone, 20);
        scope.render(shared, 7);
        EXPECT_EQ(b.render(shared, 20), expected) << block;
    }
}

TEST(ResamplerAmiga, FullListIsReported)
{
    // At 96 kHz (36 ticks a frame) a value that changes every frame keeps
    // more than 31 steps in flight.
    std::vector<int> v;
    for (int i = 0; i < 128; i++)
        v.push_back(i & 1 ? 20000 : -20000);
    TestSample s(v, true);
    ResamplerAmiga<3> r;
    r.setFrequency(96000);
    r.setNumChannels(1);
    Voice voice(s, 0x10000, 0);
    CaptureStderr();
    voice.render(r, 100);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("AMIGA: Blep list truncated!\n"), std::string::npos);

    ResamplerAmiga<3> calm;
    calm.setFrequency(44100);
    calm.setNumChannels(1);
    Voice slow(s, 0x10000, 0);
    CaptureStderr();
    slow.render(calm, 100);
    EXPECT_EQ(GetCapturedStderr(), "");
}
