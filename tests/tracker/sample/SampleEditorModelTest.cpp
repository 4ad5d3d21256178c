// The sample editor model: attaching with the undo history, validation,
// settings and loop changes with their clamps and notifications, value
// access, drawing and the undo machinery.
#include "SampleTestSupport.h"

#include "document/ModuleEditor.h"
#include "sample/SampleEditorResampler.h"

#include <cmath>
#include <limits>

using namespace sample_test;

namespace {

// Notification codes in the order the rig's log received them. Each take() hands over what has
// gathered since the last one, so an expected list covers just the calls in between.
typedef std::vector<int> Codes;

// Selection ends may be set in either order and out of range; validate() puts them right in place.
// For the selection it orders first, then looks at the signs, then at the length, and -1..-1
// stands for no selection.
TEST(SampleEditorModel, ValidateOrdersAndClampsTheSelectionAndTheLoop)
{
    struct Case
    {
        kw_int32 start, end;
        kw_int32 wantStart, wantEnd;
    };
    // All cases run on 100 frames. 150..120 becomes 120..150, whose start lies past 100, so the
    // selection goes; 100..100 stays, because a start equal to the length is still a valid
    // position.
    const Case cases[] = {
        {-1, 7, 0, 7},     // a half-set selection runs from frame 0
        {3, -5, 0, 3},     // ordered first, then the negative start becomes 0
        {-3, -5, -1, -1},  // both negative
        {-1, -1, -1, -1},
        {20, 150, 20, 100}, // the end is cut to the length
        {150, 120, -1, -1}, // a start beyond the length clears it
        {100, 100, 100, 100},
        {7, 3, 3, 7},
    };
    for (const Case& c : cases) {
        SampleRig rig;
        rig.load(Values(100, 1));
        rig.editor.setSelection(c.start, c.end);
        EXPECT_TRUE(rig.editor.validate());
        EXPECT_EQ(rig.editor.getSelectionStart(), c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(rig.editor.getSelectionEnd(), c.wantEnd) << c.start << ".." << c.end;
    }

    SampleRig rig;
    TXMSample& s = rig.load(Values(100, 1), true, 0, 0, 1);
    // A loop start past the end returns to 0 and the length of 10 survives, since 0 + 10 fits into
    // 100 frames.
    s.loopstart = 120;
    s.looplen = 10;
    rig.editor.validate();
    EXPECT_EQ(s.loopstart, 0u);
    EXPECT_EQ(s.looplen, 10u);
    // Here the start is valid but 60 + 70 = 130 overshoots, so the loop has to be cut to end at
    // frame 100.
    s.loopstart = 60;
    s.looplen = 70;
    rig.editor.validate();
    EXPECT_EQ(s.loopstart + s.looplen, 100u);

    // Without data validate() reports false, and it still clears the selection so that no stale
    // range is left on an empty slot.
    rig.editor.attachSample(&rig.smp(5), &rig.module);   // no data
    rig.editor.setSelection(2, 4);
    EXPECT_FALSE(rig.editor.validate());
    EXPECT_EQ(rig.editor.getSelectionStart(), -1);
    EXPECT_EQ(rig.editor.getSelectionEnd(), -1);
}

// The loop type sits in the low two bits of the type and the one-shot marker in 0x20. The mask
// 0x23 picks out both and leaves the 16-bit flag 0x10 aside, which is checked separately because a
// loop change must not disturb it.
TEST(SampleEditorModel, LoopTypesAndTheOneShotMarker)
{
    SampleRig rig;
    TXMSample& s = rig.load(Values(400, 0), true, 100, 200, 1);
    EXPECT_EQ(rig.editor.getLoopType(), 1);

    // Type 3 is stored as forward (1) plus the marker (0x20). The loop 100 + 200 ends at 300, so
    // moving its start to 0 makes the length 300.
    ASSERT_TRUE(rig.editor.setLoopType(3));   // the end stays where it was
    EXPECT_EQ(s.loopstart, 0u);
    EXPECT_EQ(s.looplen, 300u);
    EXPECT_EQ(s.type & 0x23, 0x21);
    EXPECT_TRUE(s.is16Bit());
    EXPECT_EQ(rig.editor.getLoopType(), 3);

    // The one-shot form belongs to a loop from frame 0. A start of 10 breaks that, and the sample
    // falls back to a plain forward loop.
    rig.editor.setRepeatStart(10);            // validation drops the marker
    EXPECT_EQ(s.type & 0x23, 0x01);
    EXPECT_EQ(rig.editor.getLoopType(), 1);

    ASSERT_TRUE(rig.editor.setLoopType(2));
    EXPECT_EQ(s.type & 0x23, 0x02);
    ASSERT_TRUE(rig.editor.setLoopType(0));
    EXPECT_EQ(s.type & 0x23, 0x00);
    EXPECT_EQ(rig.editor.getLoopType(), 0);

    // Forward on a sample without a loop loops all of it.
    TXMSample& t = rig.load(Values(77, 0), false);
    ASSERT_TRUE(rig.editor.setLoopType(1));
    EXPECT_EQ(t.loopstart, 0u);
    EXPECT_EQ(t.looplen, 77u);

    SampleEditor none;
    EXPECT_FALSE(none.setLoopType(1));
}

// Moving the start by one frame changes the length the other way: 10 + 20 becomes 11 + 19 and
// still ends at 30. Length steps leave the start alone. The loop never shrinks below one frame or
// grows past the sample in these cases.
TEST(SampleEditorModel, OneFrameLoopStepsKeepTheOtherEnd)
{
    struct Case
    {
        const char* name;
        bool (SampleEditor::*step)();
        zp_uint32 start, length, samplen;
        zp_uint32 wantStart, wantLength;
    };
    const Case cases[] = {
        {"start up", &SampleEditor::increaseRepeatStart, 10, 20, 100, 11, 19},
        {"start up to the end", &SampleEditor::increaseRepeatStart, 10, 1, 100, 10, 1},
        {"start down", &SampleEditor::decreaseRepeatStart, 10, 20, 100, 9, 21},
        {"start down at 0", &SampleEditor::decreaseRepeatStart, 0, 20, 100, 0, 20},
        {"length up", &SampleEditor::increaseRepeatLength, 10, 20, 100, 10, 21},
        {"length up at the end", &SampleEditor::increaseRepeatLength, 10, 90, 100, 10, 90},
        {"length down", &SampleEditor::decreaseRepeatLength, 10, 20, 100, 10, 19},
        {"length down at 1", &SampleEditor::decreaseRepeatLength, 10, 1, 100, 10, 1},
    };
    for (const Case& c : cases) {
        SampleRig rig;
        TXMSample& s = rig.load(Values(c.samplen, 0), true, c.start, c.length, 1);
        // A step stopped by a limit still returns true and sends the same two codes as one that
        // moved; false is kept for a slot without data, as the end of the test shows.
        EXPECT_TRUE((rig.editor.*c.step)()) << c.name;
        EXPECT_EQ(s.loopstart, c.wantStart) << c.name;
        EXPECT_EQ(s.looplen, c.wantLength) << c.name;
        EXPECT_EQ(rig.log.take(), (Codes{2, 3})) << c.name;
    }
    SampleRig rig;
    rig.editor.attachSample(&rig.smp(3), &rig.module);
    EXPECT_FALSE(rig.editor.increaseRepeatStart());
}

// Out-of-range settings saturate instead of wrapping: panning to 0..255, finetune to -128..127 and
// the relative note to -48..71. The last of these is a relative change, so the sum is what gets
// limited.
TEST(SampleEditorModel, SettingsClampAndReportWithTheDeferredFlag)
{
    SampleRig rig;
    TXMSample& s = rig.load(Values(10, 0));
    rig.editor.setPanning(300);
    EXPECT_EQ(s.pan, 255);
    rig.editor.setPanning(-4);
    EXPECT_EQ(s.pan, 0);
    rig.editor.setFinetune(200);
    EXPECT_EQ(s.finetune, 127);
    rig.editor.setFinetune(-200);
    EXPECT_EQ(s.finetune, -128);
    rig.editor.increaseRelNoteNum(100);
    EXPECT_EQ(s.relnote, 71);
    rig.editor.increaseRelNoteNum(-500);
    EXPECT_EQ(s.relnote, -48);

    // The 0..64 volume is stored at four times its value and capped at 255. 64 would give 256 and
    // is stored as 255, yet it must read back as 64, which a plain division by 4 (63) would miss.
    struct Volume
    {
        kw_int32 ft2;
        int stored;
        kw_int32 readBack;
    };
    for (const Volume& v : {Volume{64, 255, 64}, Volume{1, 4, 1}, Volume{0, 0, 0}, Volume{32, 128, 32},
                            Volume{100, 255, 64}}) {
        rig.editor.setFT2Volume(v.ft2);
        EXPECT_EQ(s.vol, v.stored) << v.ft2;
        EXPECT_EQ(rig.editor.getFT2Volume(), v.readBack) << v.ft2;
    }

    // Empties the log of the changes above, so the one code left comes from the next call. The
    // deferred flag is up while the listener runs and down again once the setter returns.
    rig.log.take();
    rig.editor.setPanning(10);
    ASSERT_EQ(rig.log.codes, (Codes{3}));
    EXPECT_TRUE(rig.log.deferredSeen[0]);
    EXPECT_FALSE(rig.editor.isDeferredRefresh());
    EXPECT_EQ(rig.editor.getUndoStack()->curIndex, -1);   // no undo step
}

// Reading to float and writing back must be lossless for all 256 or 65536 values. Both extremes
// map to exactly -1 and 1 although the negative side has one value more, so the two signs need
// different scales.
TEST(SampleEditorModel, EveryValueSurvivesTheFloatRoundTrip)
{
    for (bool sixteen : {false, true}) {
        const int count = sixteen ? 65536 : 256;
        const int lowest = sixteen ? -32768 : -128;
        SampleRig rig;
        TXMSample& s = rig.load(Values((size_t)count, 0), sixteen);
        for (int i = 0; i < count; i++)
            s.setSampleValue((zp_uint32)i, lowest + i);
        std::vector<float> read((size_t)count);
        for (int i = 0; i < count; i++)
            read[(size_t)i] = rig.editor.getFloatSampleFromWaveform(i);
        // Clearing the sample between reading and writing makes sure that the values compared
        // below come from the writes and are not left over.
        for (int i = 0; i < count; i++)
            s.setSampleValue((zp_uint32)i, 0);
        for (int i = 0; i < count; i++)
            rig.editor.setFloatSampleInWaveform(i, read[(size_t)i]);
        // Mismatches are counted and checked once, which keeps a failure from printing tens of
        // thousands of lines.
        int wrong = 0;
        for (int i = 0; i < count; i++)
            wrong += s.getSampleValue((zp_uint32)i) != lowest + i;
        EXPECT_EQ(wrong, 0) << (sixteen ? "16-bit" : "8-bit");
        EXPECT_FLOAT_EQ(read.front(), -1.0f);
        EXPECT_FLOAT_EQ(read.back(), 1.0f);
    }
}

TEST(SampleEditorModel, WritesClampRoundAndStayInsideTheSample)
{
    SampleRig rig;
    TXMSample& s = rig.load(Values(4, 5));
    // Positive values scale by 32767 and round: 0.5 gives 16383.5 and is stored as 16384. Values
    // beyond full scale clip, and NaN, which fails every ordered comparison, has to end as 0.
    const struct
    {
        float value;
        int want;
    } writes[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.0f, 0}, {2.5f, 32767}, {-7.0f, -32768},
                  {std::numeric_limits<float>::quiet_NaN(), 0}, {0.5f, 16384}};
    for (const auto& w : writes) {
        rig.editor.setFloatSampleInWaveform(1, w.value);
        EXPECT_EQ(s.getSampleValue(1), w.want) << w.value;
    }
    rig.editor.setFloatSampleInWaveform(-3, 1.0f);   // a negative position writes frame 0
    EXPECT_EQ(s.getSampleValue(0), 32767);
    // Index 4 is one past the last of the four frames. The slot holds a guard value there, and a
    // write at the sample's length must leave it as it was.
    const int guard = s.getSampleValue(4);
    rig.editor.setFloatSampleInWaveform(4, -1.0f);   // the guard value is not the sample's
    EXPECT_EQ(s.getSampleValue(4), guard);

    TXMSample& b = rig.load(Values(3, 0), false);
    rig.editor.setFloatSampleInWaveform(2, 1.0f);
    rig.editor.setFloatSampleInWaveform(0, -1.0f);
    EXPECT_EQ(valuesOf(b), (Values{-128, 0, 127}));

    // A sample with data but no length is empty for reads and writes.
    TXMSample& z = rig.load(Values(2, 0));
    // With data present but a length of 0 the two queries part: the sample is not editable, yet it
    // does not count as empty either.
    z.samplen = 0;
    rig.editor.setFloatSampleInWaveform(0, 1.0f);
    EXPECT_EQ(z.getSampleValue(0), 0);
    EXPECT_FALSE(rig.editor.isEditableSample());
    EXPECT_FALSE(rig.editor.isEmptySample());
}

// Listeners depend on the order of these codes, so whole sequences are compared. Switching undo
// off removes the run 5, 2, 5 from an edit and leaves the rest in the same order.
TEST(SampleEditorModel, NotificationSequencesWithUndoOnAndOff)
{
    for (bool undo : {true, false}) {
        SampleRig rig;
        rig.editor.enableUndoStack(undo);
        rig.load(ramp(100, -50, 1));
        rig.editor.setSelection(10, 20);

        rig.editor.tool_reverseSample(nullptr);
        EXPECT_EQ(rig.log.take(), undo ? (Codes{10, 8, 5, 2, 5, 3, 9, 11}) : (Codes{10, 8, 3, 9, 11}));

        // Setting a selection sends no code of its own, which is why the copy's 4 stands alone.
        rig.editor.setSelection(10, 20);
        rig.editor.copy();
        EXPECT_EQ(rig.log.take(), (Codes{4}));

        rig.editor.cut();
        EXPECT_EQ(rig.log.take(), undo ? (Codes{10, 5, 2, 5, 3, 11}) : (Codes{10, 3, 11}));

        rig.editor.setSelection(3, 3);
        rig.editor.paste();
        EXPECT_EQ(rig.log.take(), undo ? (Codes{10, 5, 2, 5, 3, 11}) : (Codes{10, 3, 11}));

        rig.editor.setRepeatLength(5);
        EXPECT_EQ(rig.log.take(), (Codes{2, 3}));

        // With undo off both calls return false and stay silent. With it on, undo and redo send
        // the same sequence.
        EXPECT_EQ(rig.editor.undo(), undo);
        EXPECT_EQ(rig.log.take(), undo ? (Codes{10, 11, 6, 3}) : Codes{});
        EXPECT_EQ(rig.editor.redo(), undo);
        EXPECT_EQ(rig.log.take(), undo ? (Codes{10, 11, 6, 3}) : Codes{});

        rig.editor.attachSample(&rig.smp(1), &rig.module);
        EXPECT_EQ(rig.log.take(), (Codes{1}));
    }
}

TEST(SampleEditorModel, AttachingTheSameSampleAgainIsNoChange)
{
    SampleRig rig;
    TXMSample& s = rig.load(Values(50, 3));
    rig.editor.setSelection(5, 9);
    rig.editor.attachSample(&s, &rig.module);
    EXPECT_TRUE(rig.log.take().empty());
    EXPECT_EQ(rig.editor.getSelectionEnd(), 9);

    // The same pointer is not enough to count as the same sample: a length that no longer matches
    // makes this a real attach, with its code 1 and the selection dropped.
    s.samplen = 40;   // changed behind the editor's back
    rig.editor.attachSample(&s, &rig.module);
    EXPECT_EQ(rig.log.take(), (Codes{1}));
    EXPECT_EQ(rig.editor.getSelectionStart(), -1);
}

// Edits sample i once (a reversal of all of it).
void editOnce(SampleRig& rig, int i)
{
    // The edited sample stays attached. Its undo steps go into the history only when another
    // sample is attached after it. A failed assertion here leaves this helper, not the calling
    // test.
    rig.editor.attachSample(&rig.smp(i), &rig.module);
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
}

TEST(SampleEditorModel, UndoStepsComeBackWithTheirSampleFromTheHistory)
{
    SampleRig rig;
    for (int i = 0; i < 7; i++)
        fillSample(rig.module, rig.smp(i), ramp(10, i * 10, 1), true);

    editOnce(rig, 0);                 // A
    editOnce(rig, 1);                 // B
    // Leaving sample 1 files B and brings A back for sample 0. The undo therefore restores 0..9 in
    // sample 0, while sample 1 keeps its reversed 19..10.
    rig.editor.attachSample(&rig.smp(0), &rig.module);
    EXPECT_TRUE(rig.editor.canUndo());
    ASSERT_TRUE(rig.editor.undo());
    EXPECT_EQ(rig.values(0), ramp(10, 0, 1));
    EXPECT_EQ(rig.values(1), (Values{19, 18, 17, 16, 15, 14, 13, 12, 11, 10}));

    // A sample whose stack is empty is not filed.
    rig.editor.attachSample(&rig.smp(6), &rig.module);
    // Counted while the unedited sample 6 is attached, so the difference to the next count is what
    // leaving it adds: nothing.
    const kw_int32 filed = rig.editor.getUndoHistory()->getNumEntries();
    rig.editor.attachSample(&rig.smp(5), &rig.module);
    EXPECT_EQ(rig.editor.getUndoHistory()->getNumEntries(), filed);

    // Four other samples edited and left in turn push A out of the history.
    editOnce(rig, 0);
    for (int i = 1; i <= 4; i++)
        editOnce(rig, i);
    // Leaving sample 4 files its steps, the fourth set after those of sample 0. Sample 5 has no
    // steps, so going back to 0 adds no further entry.
    rig.editor.attachSample(&rig.smp(5), &rig.module);
    rig.editor.attachSample(&rig.smp(0), &rig.module);
    EXPECT_FALSE(rig.editor.canUndo());
}

TEST(SampleEditorModel, OptimisingSamplesKeepsTheCurrentUndoStackWithItsSample)
{
    ModuleEditor document;
    XModule* module = document.getModule();
    SampleEditor* editor = document.getSampleEditor();
    // Three looped samples; the second is current and edited.
    for (int i = 0; i < 3; i++) {
        // Each sample starts at a different value (-50, -49, -48), so data restored from the wrong
        // slot would show in the comparison below.
        fillSample(*module, module->smp[i], ramp(100, -50 + i, 1), true);
        module->smp[i].loopstart = 10;
        module->smp[i].looplen = 20;
        module->smp[i].type |= 1;
    }
    module->postProcessSamples(false);
    editor->attachSample(&module->smp[1], module);
    ASSERT_TRUE(editor->tool_reverseSample(nullptr));
    const Values reversed = valuesOf(module->smp[1]);

    zp_sint32 converted = 0, minimized = 0;
    document.optimizeSamples(true, true, converted, minimized, false);
    EXPECT_EQ(converted, 3);
    EXPECT_EQ(minimized, 3);
    EXPECT_EQ(editor->getSample(), &module->smp[1]);
    // Taken after the optimising and before the undo: the neighbours must keep their optimised
    // data when sample 1 goes back.
    const Values other0 = valuesOf(module->smp[0]);
    const Values other2 = valuesOf(module->smp[2]);

    // The undo belongs to sample 1 and gives back its own 16-bit data.
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(editor->getSample(), &module->smp[1]);
    EXPECT_NE(valuesOf(module->smp[1]), reversed);
    EXPECT_TRUE(module->smp[1].is16Bit());
    EXPECT_EQ(valuesOf(module->smp[1]), ramp(100, -49, 1));
    EXPECT_EQ(valuesOf(module->smp[0]), other0);
    EXPECT_EQ(valuesOf(module->smp[2]), other2);
}

// Twelve notes double or halve the rate. Whole octaves down are expected without a fraction: 8363
// / 2 = 4181.5 reads 4181, and 8363 / 16 reads 522.
TEST(SampleEditorModel, TimesAndRatesOfNotesAndFinetunes)
{
    const struct
    {
        kw_int32 relnote, finetune;
        float rate;
    } rates[] = {{0, 0, 8363.0f},     {12, 0, 16726.0f},      {-12, 0, 4181.0f},     {1, 0, 8860.166f},
                 {0, 127, 8856.21f},  {0, -1, 8358.116211f},  {0, -128, 7892.6455f}, {-48, 0, 522.0f}};
    for (const auto& r : rates)
        EXPECT_NEAR(getc4spd(r.relnote, r.finetune), r.rate, 0.001f) << r.relnote << "/" << r.finetune;
    // File relative notes go as low as -128 without leaving the table.
    EXPECT_GT(getc4spd(-128, -128), 0.0f);
    EXPECT_LT(getc4spd(-128, 0), getc4spd(-127, 0));

    SampleRig rig;
    TXMSample& s = rig.load(Values(10, 0));
    // Pins the base rate to 8363 frames a second. That many frames then last 1000 ms, and 500 ms
    // twelve notes up, where the rate is 16726.
    s.relnote = 0;
    s.finetune = 0;
    EXPECT_EQ(rig.editor.convertSmpPosToMillis(8363, 0), 1000u);
    EXPECT_EQ(rig.editor.convertSmpPosToMillis(8363, 12), 500u);
    // A pitch whose rate comes out as 0 reads 0 ms rather than dividing by it.
    EXPECT_EQ(rig.editor.convertSmpPosToMillis(8363, -300), 0u);
}

// Drawn heights run from -0.5 to 0.5 and are doubled to full scale. Each point is joined to the
// one before by a straight line, and everything between startDrawing() and endDrawing() is one
// undo step.
TEST(SampleEditorModel, AStrokeIsOneUndoStepJoiningItsPoints)
{
    SampleRig rig;
    TXMSample& s = rig.load(Values(20, 0));
    const SamplePicture before = SamplePicture::of(s);
    rig.editor.startDrawing();
    EXPECT_TRUE(rig.editor.isDrawing());
    rig.editor.drawSample(2, 0.25f);    // 0.5
    rig.editor.drawSample(6, -0.25f);   // a line down to -0.5
    rig.editor.drawSample(6, 0.5f);     // the same frame once: 1.0
    // The line still aims at frame 25, 19 frames on from the 1.0 at frame 6, and is only cut off
    // at the end. Frame 19 therefore holds 6/19 of full scale, about 10347, and not 0.
    rig.editor.drawSample(25, 0.0f);    // beyond the end: nothing past frame 19
    rig.editor.endDrawing();
    EXPECT_FALSE(rig.editor.isDrawing());
    EXPECT_EQ(s.getSampleValue(2), 16384);
    EXPECT_EQ(s.getSampleValue(4), 0);
    EXPECT_EQ(s.getSampleValue(6), 32767);
    EXPECT_NEAR(s.getSampleValue(3), 8192, 1);
    EXPECT_NEAR(s.getSampleValue(19), 32767 * 6 / 19, 3);
    ASSERT_TRUE(rig.editor.undo());
    EXPECT_TRUE(SamplePicture::of(s) == before);
    EXPECT_FALSE(rig.editor.canUndo());
}

// The slot begins as a looped 8-bit sample, so the step has to replace format, length, loop and
// pitch together, and undo has to restore them all.
TEST(SampleEditorModel, ARenderedWorkSampleTakesTheSlotAsOneStep)
{
    SampleRig rig;
    TXMSample& s = rig.load(ramp(30, 0, 100), false, 5, 10, 2);
    const SamplePicture before = SamplePicture::of(s);
    SampleEditor::WorkSample* work = rig.editor.createWorkSample(1000, 16, 44100);
    ASSERT_NE(work, nullptr);
    for (int i = 0; i < 1000; i++) {
        // The ramp runs from -15000 to 14970 and fits 16 bits. The bytes are copied in, two per
        // frame, because the work sample's data is addressed by the byte.
        const zp_sword v = (zp_sword)(i * 30 - 15000);
        std::memcpy(work->data + i * 2, &v, 2);
    }
    ASSERT_TRUE(rig.editor.pasteOther(*work));
    // The slot has taken over the buffer, so the delete below frees only the work sample around
    // it.
    EXPECT_EQ(work->data, nullptr);
    delete work;
    EXPECT_EQ(rig.log.take(), (Codes{10, 5, 2, 5, 3, 11}));
    EXPECT_EQ(s.samplen, 1000u);
    // Just the 16-bit flag is left; the loop type 2 of the old sample is gone along with its loop.
    EXPECT_EQ(s.type, 0x10);
    EXPECT_EQ(s.loopstart + s.looplen, 0u);
    EXPECT_EQ(s.getSampleValue(999), 999 * 30 - 15000);
    signed char ft, rel;
    XModule::convertc4spd(44100, &ft, &rel);
    EXPECT_EQ(s.relnote, rel);
    EXPECT_EQ(s.finetune, ft);
    ASSERT_TRUE(rig.editor.undo());
    EXPECT_TRUE(SamplePicture::of(s) == before);

    // When no sample memory can be had the caller gets null, not a work sample without data, and
    // must check for it before writing.
    rig.exhaustSampleMemory();
    EXPECT_EQ(rig.editor.createWorkSample(10, 16, 8363), nullptr);
}

} // namespace
