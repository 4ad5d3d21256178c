/*
 * Checks the guard values kept around sample data so that interpolation can read past an edge or a
 * loop end. postProcessSamples writes them, partly over the sample's own frames, whose real values
 * are saved. The accessors and restoreOriginalState work with the saved values, while raw reads
 * memory as the mixer sees it. After a change to the loop or the data, postProcessSamples has to
 * run again before the guards match. Loop repair, blending at the loop seam and freeing of empty
 * samples are checked along the same path.
 */
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Values of a sample from position `from` (may be negative) on.
std::vector<int> raw(const TXMSample& s, int from, int count)
{
    // Indexes the data directly, past the accessors that would return saved values. Negative
    // positions rely on the room allocSampleMem leaves before the data.
    std::vector<int> v;
    for (int i = from; i < from + count; i++)
        v.push_back(s.is16Bit() ? reinterpret_cast<const zp_sword*>(s.sample)[i]
                                : reinterpret_cast<const zp_sbyte*>(s.sample)[i]);
    return v;
}

struct Fixture
{
    std::unique_ptr<XModule> m = std::make_unique<XModule>();

    TXMSample& make(const std::vector<int>& values, bool is16 = false, int loopType = 0, zp_uint32 loopStart = 0,
                    zp_uint32 loopLen = 0)
    {
        TXMSample& s = m->smp[0];
        // Bit 0x10 marks 16-bit data and the low bits hold the loop type. It must be set before
        // the values are stored, since setSampleValue takes the width from it.
        s.type = (zp_ubyte)((is16 ? 0x10 : 0) | loopType);
        s.samplen = (zp_uint32)values.size();
        s.loopstart = loopStart;
        s.looplen = loopLen;
        s.sample = m->allocSampleMem((unsigned)values.size() * (is16 ? 2 : 1));
        for (size_t i = 0; i < values.size(); i++)
            s.setSampleValue(s.sample, (unsigned)i, values[i]);
        m->header.smpnum = 1;
        return s;
    }
};

} // namespace

TEST(SampleGuards, WithoutLoopTheEdgesAreMirrored)
{
    for (bool is16 : {false, true}) {
        Fixture f;
        TXMSample& s = f.make({10, 20, 30, 40, 50}, is16);
        s.postProcessSamples();
        // The edge value itself is repeated: position -1 holds 10 like position 0, and position 5
        // holds 50 like position 4.
        EXPECT_EQ(raw(s, -4, 4), (std::vector<int>{40, 30, 20, 10})) << is16;
        EXPECT_EQ(raw(s, 5, 4), (std::vector<int>{50, 40, 30, 20})) << is16;
    }
}

TEST(SampleGuards, ForwardLoopContinuesAndKeepsTheReplacedValues)
{
    for (bool is16 : {false, true}) {
        Fixture f;
        TXMSample& s = f.make({10, 20, 30, 40, 50}, is16, 1, 1, 3);
        s.postProcessSamples();
        // The guard is a straight copy of four frames from the loop start at 1. The loop has just
        // three, so the fourth is 50, the sample's own value from position 4 that the guard
        // replaces, and not 20 again.
        EXPECT_EQ(raw(s, 4, 4), (std::vector<int>{20, 30, 40, 50})) << is16;
        EXPECT_EQ(raw(s, -4, 4), (std::vector<int>{10, 20, 30, 40})) << "the loop's end before position 0";
        EXPECT_EQ(s.getSampleValue(4), 50) << "the sample's own value";
        s.restoreOriginalState();
        EXPECT_EQ(raw(s, 4, 1), (std::vector<int>{50}));
    }
}

TEST(SampleGuards, PingPongLoopMirrorsTheLoopEnd)
{
    Fixture f;
    std::vector<int> v = {1, 2, 3, 4, 5, 6, 7, 8};
    TXMSample& s = f.make(v, true, 2, 2, 4);   // loop end 6
    s.postProcessSamples();
    // The frames before loop end 6 run backwards. This covers the sample's own 7 and 8, which the
    // accessor loop below still finds.
    EXPECT_EQ(raw(s, 6, 4), (std::vector<int>{6, 5, 4, 3}));
    EXPECT_EQ(raw(s, -4, 4), (std::vector<int>{4, 3, 2, 1}));
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(s.getSampleValue(i), v[i]);
}

TEST(SampleGuards, LoopRepair)
{
    // Frames from the start to the sample end bound the length: start 2 in 5 frames leaves 3. A
    // start at or past the end is set to 5 and the loop type cleared.
    struct Case
    {
        zp_uint32 start, len;
        zp_uint32 expectStart, expectLen;
        int expectLoop;
    } cases[] = {
        {2, 10, 2, 3, 1},   // past the end: shortened
        {9, 4, 5, 0, 0},    // starts past the end: switched off
        {5, 1, 5, 0, 0},    // starts at the end
        {1, 3, 1, 3, 1},    // inside: untouched
    };
    for (const Case& c : cases) {
        Fixture f;
        TXMSample& s = f.make({1, 2, 3, 4, 5}, false, 1, c.start, c.len);
        f.m->postProcessSamples();
        EXPECT_EQ(s.loopstart, c.expectStart) << c.start << "+" << c.len;
        EXPECT_EQ(s.looplen, c.expectLen) << c.start << "+" << c.len;
        EXPECT_EQ(s.loopType(), c.expectLoop) << c.start << "+" << c.len;
    }
}

TEST(SampleGuards, ChangedLoopRestoresBeforeMakingTheNewGuard)
{
    Fixture f;
    TXMSample& s = f.make({10, 20, 30, 40, 50, 60, 70, 80, 90}, false, 1, 0, 4);
    s.postProcessSamples();
    EXPECT_EQ(raw(s, 4, 4), (std::vector<int>{10, 20, 30, 40}));
    // The old guard covers positions 4 to 7, and 4 and 5 now lie inside the new loop. Unless they
    // are restored first, the new guard would copy 30, 40, 10, 20 instead of 30, 40, 50, 60.
    s.loopstart = 2;   // loop 2..6
    s.postProcessSamples();
    EXPECT_EQ(raw(s, 4, 2), (std::vector<int>{50, 60})) << "the old guard is gone";
    EXPECT_EQ(raw(s, 6, 4), (std::vector<int>{30, 40, 50, 60}));
    for (unsigned i = 0; i < 9; i++)
        EXPECT_EQ(s.getSampleValue(i), (int)(i + 1) * 10);
    s.type = 0;        // loop off: everything back, mirrored tail
    s.postProcessSamples();
    EXPECT_EQ(raw(s, 0, 9), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(raw(s, 9, 2), (std::vector<int>{90, 80}));
}

// The guards follow what they copy even where the loop end and type stay:
// a moved loop start (the "Repeat" buttons, the start marker, one shot)
// and the first frames of a ping-pong loop, which the guard before the data
// mirrors.
TEST(SampleGuards, ARebuildFollowsTheLoopStartAndTheFirstFrames)
{
    for (bool is16 : {false, true}) {
        Fixture f;
        TXMSample& s = f.make({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, is16, 1, 2, 6);   // loop 2..8
        s.postProcessSamples();
        EXPECT_EQ(raw(s, 8, 4), (std::vector<int>{30, 40, 50, 60}));
        s.loopstart = 4;
        s.looplen = 4;     // the same end
        s.postProcessSamples();
        EXPECT_EQ(raw(s, 8, 4), (std::vector<int>{50, 60, 70, 80})) << is16;
        EXPECT_EQ(s.getSampleValue(8), 90) << "the sample's own value is kept";

        // One shot: the MOD marker, the loop from 0 to the same end.
        s.type = (zp_ubyte)(s.type | 0x20);
        // The length has to grow before the start is cleared: 4 + 4 gives 8 and keeps the end at
        // 8.
        s.looplen += s.loopstart;
        s.loopstart = 0;
        s.postProcessSamples();
        EXPECT_EQ(raw(s, 8, 4), (std::vector<int>{10, 20, 30, 40})) << is16;

        Fixture g;
        TXMSample& p = g.make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, is16, 2, 5, 5);   // ping-pong 5..10
        p.postProcessSamples();
        EXPECT_EQ(raw(p, -4, 4), (std::vector<int>{4, 3, 2, 1}));
        // Positions 0 to 3 lie outside the loop and the guard at its end, so just the mirrored
        // frames before the data may change.
        for (unsigned i = 0; i < 4; i++)
            p.setSampleValue(i, -(int)(i + 1) * 7);
        p.postProcessSamples();
        EXPECT_EQ(raw(p, -4, 4), (std::vector<int>{-28, -21, -14, -7})) << is16;
        EXPECT_EQ(raw(p, 10, 4), (std::vector<int>{10, 9, 8, 7}));
    }
}

TEST(SampleGuards, EditsThroughTheAccessorsSeeTheSamplesOwnData)
{
    Fixture f;
    TXMSample& s = f.make({10, 20, 30, 40, 50}, false, 1, 1, 3);
    s.postProcessSamples();
    // Position 4 is under the guard, so the edit goes to the saved value and memory keeps 20.
    // restoreOriginalState later writes the edited -7 back.
    s.setSampleValue(4, -7);
    EXPECT_EQ(s.getSampleValue(4), -7);
    EXPECT_EQ(raw(s, 4, 1), (std::vector<int>{20})) << "the mixer still hears the guard";
    s.setSampleValue(1, 99);   // the loop start the guard copies
    s.postProcessSamples();
    EXPECT_EQ(raw(s, 4, 1), (std::vector<int>{99})) << "rebuilt from the edited data";
    s.restoreOriginalState();
    EXPECT_EQ(raw(s, 0, 5), (std::vector<int>{10, 99, 30, 40, -7}));
}

TEST(SampleGuards, LoopSeamBlendNeedsALongEnoughLoop)
{
    // 32 frames are still too short for blending and 33 are enough.
    for (zp_uint32 loopLen : {32u, 33u}) {
        Fixture f;
        std::vector<int> v(2048);
        for (size_t i = 0; i < v.size(); i++)
            v[i] = (int)(i % 100) - 50;
        TXMSample& s = f.make(v, false, 1, 1000, loopLen);
        f.m->postProcessSamples(true);
        // The loop start takes the mean of itself and the frame at the loop end: -50 and -17 give
        // -33.5, which the cast cuts to -33.
        const int e = (int)((v[1000] + v[1000 + loopLen]) * 0.5f);
        if (loopLen == 32)
            EXPECT_EQ(s.getSampleValue(1000), v[1000]);
        else
            EXPECT_EQ(s.getSampleValue(1000), e);
    }
}

TEST(SampleGuards, EmptySamplesLoseTheirMemory)
{
    Fixture f;
    TXMSample& s = f.make({1, 2, 3});
    // The block is still allocated here. Processing must release it through the module's pool and
    // clear the pointer, which both checks confirm.
    s.samplen = 0;
    f.m->postProcessSamples();
    EXPECT_EQ(s.sample, nullptr);
    EXPECT_EQ(f.m->samplePoolCount, 0);
}

TEST(SampleGuards, LengthBeyondTheBlockIsCut)
{
    Fixture f;
    TXMSample& s = f.make({1, 2, 3, 4});
    // The length is limited by the size of the allocated block, so a wrong value cannot lead
    // processing past it.
    s.samplen = 1000000;
    s.postProcessSamples();
    EXPECT_EQ(s.samplen, 4u);
}

TEST(SampleGuards, WidthChangeRestoresScaledValues)
{
    Fixture f;
    TXMSample& s = f.make({1, 2, 3, 4, 5, 6}, false, 1, 0, 2);
    s.postProcessSamples();
    // Convert in place to 16-bit the way an editor would (the block is large
    // enough for the first three words).
    s.type = 0x11;
    // The six bytes now hold three words. The values saved from positions 2 onwards were taken at
    // 8 bits, so the 3 from position 2 must be scaled by 256 to 768 before it goes back as a word.
    s.samplen = 3;
    s.looplen = 2;
    s.restoreLoopArea();
    EXPECT_EQ(raw(s, 2, 1), (std::vector<int>{3 * 256}));
}

TEST(SampleValues, BufferAccessorsAtTheSampleWidth)
{
    TXMSample s{};
    zp_ubyte bytes[4] = {0, 0, 0, 0};
    // The overload taking a buffer returns 8-bit data unsigned, so -2 comes back as 254, whereas
    // the one taking just an index returned -7 as stored. Data of 16 bits keeps its sign here too.
    s.setSampleValue(bytes, 1, -2);
    EXPECT_EQ(s.getSampleValue(bytes, 1), 254) << "8-bit data reads as unsigned";
    s.type = 0x10;
    s.setSampleValue(bytes, 1, -300);
    EXPECT_EQ(s.getSampleValue(bytes, 1), -300);
}
