// The signal tools and generators on small samples whose results can be
// worked out by hand, the equaliser filter and the resampler.
#include "SampleTestSupport.h"

#include "sample/Equalizer.h"
#include "sample/SampleEditorResampler.h"

#include <cmath>
#include <functional>

using namespace sample_test;

namespace {

// Packs the list tool_resampleSample reads by position: the float rate in slot 0, then the
// interpolation and the adjust flag as ints in slots 1 and 2. Changing the order here changes what
// all the resampling tests ask for.
std::unique_ptr<FilterParameters> resampling(float rate, kw_int32 interpolation, kw_int32 adjust)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters(3));
    p->setFloat(0, rate);
    p->setInt(1, interpolation);
    p->setInt(2, adjust);
    return p;
}

// One row of the table below. A row is independent of the others because the loop builds a fresh
// rig for it.
struct ToolCase
{
    const char* name;
    Values input;
    bool sixteen;
    // Makes a single tool call and passes on its result. Parameter lists are temporaries that live
    // until the call returns, so a tool can't keep the pointer.
    std::function<bool(SampleEditor&)> run;
    Values expected;
};

// Expected values are exact, so a change in rounding or clamping inside a tool shows up here even
// when it would be inaudible.
TEST(SampleTools, ResultsWorkedOutByHand)
{
    // The less obvious sums: the fade over four frames uses factors 1, 0.75, 0.5 and 0.25, so the
    // last is 8191.75, rounded to 8192. Boost adds a quarter of the step from the previous value,
    // with 0 before the first: 1000 + 250 = 1250. Change sign flips all bits but the top one, so 0
    // becomes 127 or 32767. Triangular smoothing weighs five neighbours 1, 2, 3, 2, 1 over 9. At
    // an edge the end value stands in for the missing neighbour: (9000 + 9000 + 0) / 3 = 6000.
    const std::vector<ToolCase> cases = {
        {"normalize: the positive peak wins", {16384, -16384, 0}, true,
         [](SampleEditor& e) { return e.tool_normalizeSample(nullptr); }, {32767, -32767, 0}},
        {"normalize zeros", {0, 0, 0}, true, [](SampleEditor& e) { return e.tool_normalizeSample(nullptr); },
         {0, 0, 0}},
        {"normalize with an empty list silences", {1000, -500}, true,
         [](SampleEditor& e) { return e.tool_normalizeSample(floats({}).get()); }, {0, 0}},
        {"scale 1 to 0 never reaches 0", {32767, 32767, 32767, 32767}, true,
         [](SampleEditor& e) { return e.tool_scaleSample(floats({1.0f, 0.0f}).get()); },
         {32767, 24575, 16384, 8192}},
        {"volume 150 %", {100, -100, 20000}, true,
         [](SampleEditor& e) { return e.tool_scaleSample(floats({1.5f, 1.5f}).get()); }, {150, -150, 30000}},
        {"DC offset clamps", {24575, 0}, true,
         [](SampleEditor& e) { return e.tool_DCOffsetSample(floats({0.5f}).get()); }, {32767, 16384}},
        {"DC normalize", {100, 300, 500}, true, [](SampleEditor& e) { return e.tool_DCNormalizeSample(nullptr); },
         {-200, 0, 200}},
        {"boost of a constant range changes its first frame", {1000, 1000, 1000}, true,
         [](SampleEditor& e) { return e.tool_PTboostSample(nullptr); }, {1250, 1000, 1000}},
        {"boost clamps", {30000, 30000}, true, [](SampleEditor& e) { return e.tool_PTboostSample(nullptr); },
         {32767, 30000}},
        {"change sign 8-bit", {0, -1, 127, -128}, false,
         [](SampleEditor& e) { return e.tool_changeSignSample(nullptr); }, {127, -128, 0, -1}},
        {"change sign 16-bit", {0, -1, 32767}, true, [](SampleEditor& e) { return e.tool_changeSignSample(nullptr); },
         {32767, -32768, 0}},
        {"swap byte order", {1, 0x1234, -2}, true,
         [](SampleEditor& e) { return e.tool_swapByteOrderSample(nullptr); }, {256, 0x3412, -257}},
        {"rectangular smoothing of a spike", {0, 0, 30000, 0, 0}, true,
         [](SampleEditor& e) { return e.tool_rectangularSmoothSample(nullptr); }, {0, 10000, 10000, 10000, 0}},
        {"triangular smoothing of a spike", {0, 0, 0, 27000, 0, 0, 0}, true,
         [](SampleEditor& e) { return e.tool_triangularSmoothSample(nullptr); },
         {0, 3000, 6000, 9000, 6000, 3000, 0}},
        {"smoothing uses the range edges as neighbours", {9000, 0, 0}, true,
         [](SampleEditor& e) { return e.tool_rectangularSmoothSample(nullptr); }, {6000, 3000, 0}},
        {"reverse", {1, 2, 3, 4, 5}, true, [](SampleEditor& e) { return e.tool_reverseSample(nullptr); },
         {5, 4, 3, 2, 1}},
        {"sine, one period", {9, 9, 9, 9}, true,
         [](SampleEditor& e) { return e.tool_generateSine(floats({0.5f, 1.0f}).get()); }, {0, 16384, 0, -16384}},
        {"square, two periods", Values(8, 5), true,
         [](SampleEditor& e) { return e.tool_generateSquare(floats({1.0f, 2.0f}).get()); },
         {32767, 32767, -32768, -32768, 32767, 32767, -32768, -32768}},
        {"triangle", Values(8, 5), true,
         [](SampleEditor& e) { return e.tool_generateTriangle(floats({1.0f, 1.0f}).get()); },
         {0, 16384, 32767, 16384, 0, -16384, -32768, -16384}},
        {"sawtooth", Values(4, 5), true,
         [](SampleEditor& e) { return e.tool_generateSawtooth(floats({1.0f, 1.0f}).get()); },
         {0, 16384, -32768, -16384}},
    };
    for (const ToolCase& c : cases) {
        SampleRig rig;
        rig.load(c.input, c.sixteen);
        EXPECT_TRUE(c.run(rig.editor)) << c.name;
        // Comparing whole vectors also catches a tool that alters the sample length.
        EXPECT_EQ(rig.values(), c.expected) << c.name;
    }
}

TEST(SampleTools, ToolsKeepToTheSelection)
{
    SampleRig rig;
    rig.load({7, 7, 7, 7, 7, 7}, true);
    // The bounds are given in reverse on purpose. The result must still cover frames 2 and 3, with
    // the upper bound exclusive.
    rig.editor.setSelection(4, 2);
    ASSERT_TRUE(rig.editor.tool_scaleSample(floats({2.0f, 2.0f}).get()));
    EXPECT_EQ(rig.values(), (Values{7, 7, 14, 14, 7, 7}));
    // A selection beyond the end (left by an undo-less shortening) is nothing.
    rig.editor.setSelection(10, 20);
    EXPECT_FALSE(rig.editor.tool_scaleSample(floats({2.0f, 2.0f}).get()));
    EXPECT_EQ(rig.values(), (Values{7, 7, 14, 14, 7, 7}));
}

TEST(SampleTools, EmptySamplesAndEightBitSwapsRunNothing)
{
    SampleRig rig;
    // Slot 1 was never filled, so its data pointer is null; the load that follows attaches slot 2
    // instead.
    rig.editor.attachSample(&rig.smp(1), &rig.module);   // no data
    TXMSample& z = rig.load({5, 5}, true, 0, 0, 0, 2);
    // load returns a reference into the module, so this shortens the attached sample itself while
    // its memory block stays allocated.
    z.samplen = 0;                                        // data, but no length
    for (TXMSample* s : {&rig.smp(1), &z}) {
        rig.editor.attachSample(s, &rig.module);
        // Attaching may send notifications of its own; dropping them makes the check at the end of
        // the loop speak for the tools alone.
        rig.log.take();
        EXPECT_FALSE(rig.editor.tool_normalizeSample(nullptr));
        EXPECT_FALSE(rig.editor.tool_DCNormalizeSample(nullptr));
        EXPECT_FALSE(rig.editor.tool_reverseSample(nullptr));
        EXPECT_FALSE(rig.editor.tool_rectangularSmoothSample(nullptr));
        EXPECT_FALSE(rig.editor.tool_generateNoise(ints({0}).get()));
        EXPECT_FALSE(rig.editor.tool_eqSample(floats({1, 1, 1}).get()));
        // The rate is an acceptable one, so the refusal comes from the missing frames and not from
        // the parameters.
        EXPECT_FALSE(rig.editor.tool_resampleSample(resampling(1000.0f, 1, 0).get()));
        EXPECT_FALSE(rig.editor.tool_xFadeSample(nullptr));
        EXPECT_FALSE(rig.editor.mixPasteSample());
        EXPECT_TRUE(rig.log.take().empty());
    }
    // Two frames of 8-bit data: there is something to work on, but a single byte has no order to
    // swap.
    rig.load({1, 2}, false);
    EXPECT_FALSE(rig.editor.tool_swapByteOrderSample(nullptr));
    EXPECT_TRUE(rig.log.take().empty());
    // An index of -1 means that none of the refused calls left an undo step behind.
    EXPECT_EQ(rig.editor.getUndoStack()->curIndex, -1);
}

TEST(SampleTools, RedoFilterRepeatsTheToolOnTheNewRange)
{
    SampleRig rig;
    rig.load(Values(8, 100), true);
    // Nothing has run yet, so there is no tool to repeat.
    EXPECT_FALSE(rig.editor.tool_canApplyLastFilter());
    rig.editor.setSelection(0, 4);
    // Amplitude 0.5 and one period over four frames give two frames at 16384 and two at -16384.
    ASSERT_TRUE(rig.editor.tool_generateSquare(floats({0.5f, 1.0f}).get()));
    rig.editor.setSelection(4, 8);
    ASSERT_TRUE(rig.editor.tool_canApplyLastFilter());
    // The parameters are repeated, not the samples: the period is fitted again to whichever range
    // is selected now.
    ASSERT_TRUE(rig.editor.tool_applyLastFilter());
    EXPECT_EQ(rig.values(), (Values{16384, 16384, -16384, -16384, 16384, 16384, -16384, -16384}));

    // Survives attaching another sample, and works there.
    rig.load(Values(2, 0), true, 0, 0, 0, 1);
    // With two frames, one period is a single high frame followed by a single low one.
    ASSERT_TRUE(rig.editor.tool_applyLastFilter());
    EXPECT_EQ(rig.values(1), (Values{16384, -16384}));
    // Tools without a frame of their own (cut, crop) do not replace it.
    rig.editor.setSelection(0, 1);
    // Cropping to frame 0 leaves one frame, which falls in the high half of the square when the
    // tool runs again.
    rig.editor.cropSample();
    ASSERT_TRUE(rig.editor.tool_applyLastFilter());
    EXPECT_EQ(rig.values(1), (Values{16384}));
}

// Stands in for the noise generator's clock, so that two runs start from the same second.
zp_uint32 fixedClock()
{
    return 1234567u;
}

TEST(SampleTools, NoiseFromTheSameSecondRepeatsItselfAndKeepsItsBounds)
{
    // The clock is set for the class, not for one editor, so it reaches both rigs below and is
    // withdrawn at the end of the test.
    SampleEditor::setNoiseClock(fixedClock);
    for (kw_int32 kind : {0, 1, 2}) {
        // Separate modules and editors, so equal output can't come from shared state.
        SampleRig a, b;
        a.load(Values(20000, 0), true);
        b.load(Values(20000, 0), true);
        ASSERT_TRUE(a.editor.tool_generateNoise(ints({kind}).get()));
        ASSERT_TRUE(b.editor.tool_generateNoise(ints({kind}).get()));
        const Values va = a.values();
        EXPECT_EQ(va, b.values()) << kind;
        double sum = 0;
        int distinct = 0;
        for (size_t i = 0; i < va.size(); i++) {
            sum += va[i];
            // Counts changes between neighbouring frames, not different values overall. More than
            // 10000 of 19999 pairs must differ, which rules out silence and long flat runs.
            distinct += i > 0 && va[i] != va[i - 1];
        }
        EXPECT_GT(distinct, 10000) << kind;
        // Only kind 0 is held to a mean near zero.
        if (kind == 0) {
            EXPECT_LT(std::fabs(sum / (double)va.size()), 600.0);
        }
    }
    // An unknown kind writes nothing but still takes the frame.
    SampleRig c;
    c.load(Values(10, 3), true);
    // The call reports success although the data stays as it was, so the return value doesn't
    // prove that noise was written.
    ASSERT_TRUE(c.editor.tool_generateNoise(ints({7}).get()));
    EXPECT_EQ(c.values(), Values(10, 3));
    SampleEditor::setNoiseClock(nullptr);
}

TEST(SampleTools, TheFlatEqualiserAndTheFilterAtUnity)
{
    Equalizer eq;
    // At gain 1 the numerator and denominator coefficients match, so they cancel and the filter
    // passes its input through.
    eq.CalcCoeffs(1000.0f, 375.0f, 44100.0f, 1.0f);
    EXPECT_DOUBLE_EQ(eq.getB1(), eq.getA1());
    EXPECT_DOUBLE_EQ(eq.getB2(), eq.getA2());
    double out = 0, unused = 0;
    for (double x : {0.5, -0.25, 0.125, 0.0, 0.9}) {
        // The same input goes to both channels, whose histories must then stay identical through
        // the sequence.
        eq.Filter(x, x, out, unused);
        EXPECT_NEAR(out, x, 1e-12);
        EXPECT_EQ(out, unused);
    }
    // The constant is exactly one float step above 1800 (2^-13 at this size), so rounding it to
    // 1800 would be a change.
    EXPECT_EQ(EQConstants::EQ10bandwidths[8], 1800.0001220703125f);
    EXPECT_NE(EQConstants::EQ10bandwidths[8], 1800.0f);

    SampleRig rig;
    // The ramp runs from -12000 to 12451, well clear of clamping.
    const Values input = ramp(500, -12000, 49);
    rig.load(input, true);
    ASSERT_TRUE(rig.editor.tool_eqSample(floats({0.5f, 0.5f, 0.5f}).get()));
    const Values out3 = rig.values();
    // 0.5 is the neutral setting for a band; the tolerance of 1 leaves room for rounding back to
    // integers.
    for (size_t i = 0; i < input.size(); i++)
        ASSERT_NEAR(out3[i], input[i], 1) << i;
    // Any other band count changes nothing but completes the frame.
    rig.log.take();
    ASSERT_TRUE(rig.editor.tool_eqSample(floats({1, 1, 1, 1}).get()));
    EXPECT_EQ(rig.values(), out3);
    // The full notification order of one tool call. The 3 marks the content change, on which the
    // log rebuilds the loop guards.
    EXPECT_EQ(rig.log.take(), (std::vector<int>{10, 8, 5, 2, 5, 3, 9, 11}));
}

TEST(SampleTools, ResamplingLengthsLoopsAndTuning)
{
    struct Case
    {
        float rate;
        zp_uint32 want;
    };
    // The new length is 1000 * rate / 8363. For 10000 that is 1195.74, and 1196 is expected, so
    // the fraction isn't cut off.
    for (const Case& c : {Case{16726.0f, 2000}, Case{4181.5f, 500}, Case{10000.0f, 1196}}) {
        SampleRig rig;
        TXMSample& s = rig.load(Values(1000, 300), true, 100, 400, 1);
        ASSERT_TRUE(rig.editor.tool_resampleSample(resampling(c.rate, 1, 0).get())) << c.rate;
        EXPECT_EQ(s.samplen, c.want) << c.rate;
        EXPECT_EQ(s.relnote, 0);
        const float ratio = 8363.0f / c.rate;
        // Loop points, unlike the length, are truncated: at rate 10000, 119.57 becomes 119 and
        // 478.3 becomes 478.
        EXPECT_EQ(s.loopstart, (zp_uint32)(100.0f / ratio));
        EXPECT_EQ(s.looplen, (zp_uint32)(400.0f / ratio));
        EXPECT_EQ(rig.editor.getLastOperation(), SampleEditor::LastOperationResized);
    }

    // Ratio 1 without interpolation gives an 8-bit sample back unchanged.
    SampleRig same;
    // Covers all 256 values of an 8-bit sample once.
    const Values v = ramp(256, -128, 1);
    same.load(v, false);
    ASSERT_TRUE(same.editor.tool_resampleSample(resampling(8363.0f, 0, 0).get()));
    EXPECT_EQ(same.values(), v);

    // The adjust flag keeps the pitch: relative note and finetune follow.
    SampleRig adjust;
    TXMSample& a = adjust.load(Values(100, 0), true);
    ASSERT_TRUE(adjust.editor.tool_resampleSample(resampling(16726.0f, 1, 1).get()));
    // Doubling the rate is one octave, so the relative note rises by 12 semitones and nothing is
    // left for the finetune.
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(a.finetune, 0);

    // Refused, changing nothing and taking no step.
    for (float bad : {0.0f, -5.0f, NAN, INFINITY, 8363.0f / 40000.0f, 8363.0f * 40000.0f}) {
        SampleRig rig;
        TXMSample& s = rig.load(Values(100, 1), true);
        // The picture includes the guard bytes around the data, so a partial write would be
        // noticed too.
        const SamplePicture before = SamplePicture::of(s);
        EXPECT_FALSE(rig.editor.tool_resampleSample(resampling(bad, 1, 0).get())) << bad;
        EXPECT_TRUE(SamplePicture::of(s) == before);
        EXPECT_TRUE(rig.log.take().empty());
        // A refused call must not become the tool that redo repeats.
        EXPECT_FALSE(rig.editor.tool_canApplyLastFilter());
    }
    SampleRig rig;
    rig.load(Values(100, 1), true);
    EXPECT_FALSE(rig.editor.tool_resampleSample(resampling(10000.0f, 10, 0).get()));   // no such resampler
    EXPECT_TRUE(rig.log.take().empty());
    // Doubling the largest signed 32-bit length can't be represented in that type, and -1 reports
    // it.
    EXPECT_EQ(SampleEditorResampler::resultLength(0x7FFFFFFF, 8363.0f, 16726.0f), -1);
    // A ratio of exactly 32768 is still accepted: 1000 * 32768 = 32768000.
    EXPECT_EQ(SampleEditorResampler::resultLength(1000, 8363.0f, 8363.0f * 32768.0f), 32768000);
}

} // namespace
