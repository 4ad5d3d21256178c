// The clipboard and the operations that change a sample's length or
// arrangement: the loop stays on its audio, the values move as they should,
// and every operation that needs memory changes nothing without it.
#include "SampleTestSupport.h"

#include <functional>

using namespace sample_test;

namespace {

typedef std::vector<int> Codes;

// One edit and the loop it must leave behind. wantEnd is loopstart + looplen, so it names the
// frame just after the last looped one.
struct LoopCase
{
    const char* name;
    std::function<void(SampleEditor&)> act;
    zp_uint32 wantStart, wantEnd;
};

// A 100-frame sample looped 30..50 (forward), with values 0..99.
void runLoopCases(const std::vector<LoopCase>& cases, zp_uint32 length = 100, zp_uint32 loopStart = 30,
                  zp_uint32 loopEnd = 50)
{
    // Each case starts from a fresh rig, so one edit's shortened sample or moved loop can't reach
    // the next case. The EXPECT checks let the remaining cases run after a failure, and the name
    // tells which one failed.
    for (const LoopCase& c : cases) {
        SampleRig rig;
        // load takes a loop length, not an end, hence the subtraction: 30..50 is passed as 30 and
        // 20.
        TXMSample& s = rig.load(ramp((int)length, 0, 1), true, loopStart, loopEnd - loopStart, 1);
        c.act(rig.editor);
        EXPECT_EQ(s.loopstart, c.wantStart) << c.name;
        EXPECT_EQ(s.loopstart + s.looplen, c.wantEnd) << c.name;
    }
}

// Copies frames a up to but not including b, so 0..4 gives four frames. ASSERT_TRUE returns from
// this helper alone; the calling test carries on after a failed copy. The selection stays on the
// copied range, so callers set their own before they paste.
void copyFrames(SampleEditor& e, kw_int32 a, kw_int32 b)
{
    e.setSelection(a, b);
    ASSERT_TRUE(e.copy());
}

TEST(SampleRangeOperations, TheLoopStaysOnItsAudio)
{
    // Five frames of clipboard from another sample.
    auto fiveFrames = [](SampleEditor& e) {
        // The target is remembered because the copy has to come from another slot, and the editor
        // is attached to it again afterwards. Copying from the target would need no detour, but
        // this way the clipboard's source has a length and loop state of its own.
        TXMSample* target = e.getSample();
        XModule* m = e.getModule();
        TXMSample& other = m->smp[9];
        fillSample(*m, other, Values(5, 7), true);
        e.attachSample(&other, m);
        copyFrames(e, 0, 5);
        e.attachSample(target, m);
    };
    // Removing frames before the loop shifts both ends: cutting 10..20 turns 30..50 into 20..40.
    // Cutting 40..60 takes only the looped frames 40..50, so the end falls to 40. An insertion
    // exactly at the loop start counts as inside and lengthens the loop (30..55), while one at 10
    // shifts it. Replacing a range does both steps: 10 frames out and 5 in move the loop down by
    // 5, to 25..45, also when the selection is given backwards.
    runLoopCases({
        {"cut 10..20", [](SampleEditor& e) { e.setSelection(10, 20); e.cut(); }, 20, 40},
        {"cut 35..45", [](SampleEditor& e) { e.setSelection(35, 45); e.cut(); }, 30, 40},
        {"cut 40..60", [](SampleEditor& e) { e.setSelection(40, 60); e.cut(); }, 30, 40},
        {"paste 5 at 30", [&](SampleEditor& e) { fiveFrames(e); e.setSelection(30, 30); e.paste(); }, 30, 55},
        {"paste 5 at 35", [&](SampleEditor& e) { fiveFrames(e); e.setSelection(35, 35); e.paste(); }, 30, 55},
        {"paste 5 at 10", [&](SampleEditor& e) { fiveFrames(e); e.setSelection(10, 10); e.paste(); }, 35, 55},
        {"paste 5 at 60", [&](SampleEditor& e) { fiveFrames(e); e.setSelection(60, 60); e.paste(); }, 30, 50},
        {"paste 5 over 10..20", [&](SampleEditor& e) { fiveFrames(e); e.setSelection(20, 10); e.paste(); }, 25, 45},
        {"silence 5 at 10", [](SampleEditor& e) { e.setSelection(10, 10); e.tool_generateSilence(ints({5}).get()); },
         35, 55},
        {"silence 5 over 10..20",
         [](SampleEditor& e) { e.setSelection(10, 20); e.tool_generateSilence(ints({5}).get()); }, 25, 45},
    });
    // These need a longer sample, as the selection reaches frame 400. The loop 150..300 moves down
    // by the crop's start, 100, to 50..200; cropping at 200 also clips its end, giving 50..100.
    runLoopCases(
        {
            {"crop 100..400", [](SampleEditor& e) { e.setSelection(100, 400); e.cropSample(); }, 50, 200},
            {"crop 100..200", [](SampleEditor& e) { e.setSelection(100, 200); e.cropSample(); }, 50, 100},
        },
        500, 150, 300);
}

TEST(SampleRangeOperations, CutMovesTheRestDownAndPasteBringsItBack)
{
    SampleRig rig;
    TXMSample& s = rig.load(ramp(20, 0, 1), false);
    // Given backwards, this still means frames 4 to 11: the lower bound is included and the upper
    // one is not, which makes the 8 clipboard frames checked below.
    rig.editor.setSelection(12, 4);
    ASSERT_TRUE(rig.editor.cut());
    EXPECT_EQ(rig.values(), (Values{0, 1, 2, 3, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(rig.editor.getSelectionStart(), -1);
    EXPECT_EQ(rig.editor.getLastOperation(), SampleEditor::LastOperationResized);
    EXPECT_EQ(SampleEditor::getClipBoard()->getLength(), 8);

    EXPECT_FALSE(rig.editor.canPaste());   // data, but no position
    rig.editor.setSelection(4, 4);
    EXPECT_TRUE(rig.editor.canPaste());
    ASSERT_TRUE(rig.editor.paste());
    EXPECT_EQ(rig.values(), ramp(20, 0, 1));
    // The pasted frames end up selected, 4..12 with an exclusive end.
    EXPECT_EQ(rig.editor.getSelectionStart(), 4);
    EXPECT_EQ(rig.editor.getSelectionEnd(), 12);
    EXPECT_EQ(s.samplen, 20u);

    // Into a slot without data: inserted at 0, with 0 .. length - 1 selected.
    rig.editor.attachSample(&rig.smp(2), &rig.module);
    EXPECT_TRUE(rig.editor.canPaste());
    ASSERT_TRUE(rig.editor.paste());
    // The values 4 to 11 again: the earlier paste did not use up the clipboard, and it outlives
    // the change of sample.
    EXPECT_EQ(rig.values(2), ramp(8, 4, 1));
    EXPECT_EQ(rig.editor.getSelectionStart(), 0);
    EXPECT_EQ(rig.editor.getSelectionEnd(), 7);
}

TEST(SampleRangeOperations, ClipboardValuesFollowTheTargetResolution)
{
    SampleRig rig;
    rig.load({0x1234, -0x1234, 0x7FFF, -0x8000}, true);
    copyFrames(rig.editor, 0, 4);
    rig.load({1, 2}, false, 0, 0, 0, 1);
    rig.editor.setSelection(1, 1);
    ASSERT_TRUE(rig.editor.paste());
    // The high byte of a negative value rounds down, not towards zero: -0x1234 is 0xEDCC as 16
    // bits, and 0xED is -0x13.
    EXPECT_EQ(rig.values(1), (Values{1, 0x12, -0x13, 0x7F, -0x80, 2}));   // the high bytes

    rig.load({5, -5}, false, 0, 0, 0, 2);
    copyFrames(rig.editor, 0, 2);
    rig.load({100}, true, 0, 0, 0, 3);
    rig.editor.setSelection(0, 0);
    ASSERT_TRUE(rig.editor.paste());
    EXPECT_EQ(rig.values(3), (Values{5 * 256, -5 * 256, 100}));
}

TEST(SampleRangeOperations, MixPasteStretchesTheClipboardOverTheRange)
{
    SampleRig rig;
    // Clipboard 0, 8192, 16384, 24576 and the extra end value 32767.
    rig.load({0, 8192, 16384, 24576, 32767}, true);
    // The selection stops before the fifth value, 32767. It isn't one of the four copied frames,
    // yet the clipboard must keep it as the neighbour for interpolating past the last one.
    copyFrames(rig.editor, 0, 4);
    // The target is silent, so the result is the stretched clipboard by itself. Four values over
    // eight frames give a step of 0.5, and the last frame is half 24576 plus half 32767, about
    // 28671.5; hence the tolerance of 1.
    TXMSample& s = rig.load(Values(8, 0), true, 0, 0, 0, 1);
    ASSERT_TRUE(rig.editor.mixPasteSample());
    // Positions 0, 0.5, 1, ..., 3.5: the last one mixes values 3 and 4.
    const float expect[8] = {0, 4096, 8192, 12288, 16384, 20480, 24576, 24576 * 0.5f + 32767 * 0.5f};
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(s.getSampleValue((zp_uint32)i), expect[i], 1.0) << i;
}

TEST(SampleRangeOperations, CropClearMinimiseAndTheResolution)
{
    SampleRig rig;
    rig.load(ramp(10, 0, 1), true);
    rig.editor.setSelection(7, 3);
    ASSERT_TRUE(rig.editor.cropSample());
    EXPECT_EQ(rig.values(), (Values{3, 4, 5, 6}));
    EXPECT_EQ(rig.editor.getSelectionStart(), 0);
    EXPECT_EQ(rig.editor.getSelectionEnd(), 4);

    // Minimising drops what follows the loop end, 200 + 400 = 600, and keeps the 200 frames before
    // the loop.
    TXMSample& m = rig.load(Values(1000, 1), true, 200, 400, 1);
    ASSERT_TRUE(rig.editor.canMinimize());
    ASSERT_TRUE(rig.editor.minimizeSample());
    EXPECT_EQ(m.samplen, 600u);
    TXMSample& u = rig.load(Values(1000, 1), true);
    EXPECT_FALSE(rig.editor.minimizeSample());   // no loop
    EXPECT_EQ(u.samplen, 1000u);

    // Odd sizes on purpose: two bytes make one frame, so 1001 becomes 500 and the loop length 301
    // becomes 150, both rounded down. The way back gives 1000 frames, since the odd byte is gone.
    TXMSample& b = rig.load(Values(1001, 0x11), false, 100, 301, 1);
    ASSERT_TRUE(rig.editor.convertSampleResolution(false));   // the bytes read as 16-bit values
    EXPECT_TRUE(b.is16Bit());
    EXPECT_EQ(b.samplen, 500u);
    EXPECT_EQ(b.loopstart, 50u);
    EXPECT_EQ(b.looplen, 150u);
    EXPECT_EQ(b.getSampleValue(0), 0x1111);
    ASSERT_TRUE(rig.editor.convertSampleResolution(false));
    EXPECT_FALSE(b.is16Bit());
    EXPECT_EQ(b.samplen, 1000u);

    // With true the values are converted and the frame count stays, so the loop start stays at 1.
    // Going down rounds towards minus infinity (-300 / 256 gives -2), and coming back multiplies
    // by 256, so the low byte is lost: 300 becomes 1, then 256.
    rig.load({-300, 300, 32767, -32768}, true, 1, 2, 1);
    ASSERT_TRUE(rig.editor.convertSampleResolution(true));
    EXPECT_EQ(rig.values(), (Values{-2, 1, 127, -128}));
    EXPECT_EQ(rig.smp().loopstart, 1u);
    ASSERT_TRUE(rig.editor.convertSampleResolution(true));
    EXPECT_EQ(rig.values(), (Values{-512, 256, 32512, -32768}));

    rig.editor.clearSample();
    EXPECT_EQ(rig.smp().sample, nullptr);
    EXPECT_EQ(rig.smp().samplen, 0u);
    EXPECT_TRUE(rig.smp().is16Bit());   // the type stays

    // An empty slot only changes its flag.
    rig.editor.attachSample(&rig.smp(4), &rig.module);
    ASSERT_TRUE(rig.editor.convertSampleResolution(false));
    EXPECT_TRUE(rig.smp(4).is16Bit());
}

TEST(SampleRangeOperations, NewSamplesAndSilence)
{
    SampleRig rig;
    // The old loop 2..5 must not survive into the new sample, which is looped over its whole
    // length instead.
    TXMSample& s = rig.load(Values(10, 9), true, 2, 3, 1);
    ASSERT_TRUE(rig.editor.tool_newSample(ints({5000, 8}).get()));
    EXPECT_EQ(s.samplen, 5000u);
    EXPECT_FALSE(s.is16Bit());   // the flag follows the block
    EXPECT_EQ(s.loopstart, 0u);
    EXPECT_EQ(s.looplen, 5000u);
    EXPECT_EQ(rig.editor.getLastOperation(), SampleEditor::LastOperationNewSample);
    EXPECT_EQ(rig.values(), Values(5000, 0));

    rig.load(ramp(4, 1, 1), true);
    // Without a selection the silence goes in at the front.
    rig.editor.setSelection(-1, -1);
    ASSERT_TRUE(rig.editor.tool_generateSilence(ints({3}).get()));
    EXPECT_EQ(rig.values(), (Values{0, 0, 0, 1, 2, 3, 4}));
    rig.editor.setSelection(5, 5);
    ASSERT_TRUE(rig.editor.tool_generateSilence(ints({1}).get()));
    EXPECT_EQ(rig.values(), (Values{0, 0, 0, 1, 2, 0, 3, 4}));
    // Three frames (1, 2, 0) give way to one zero, so 8 frames become 6.
    rig.editor.setSelection(3, 6);
    ASSERT_TRUE(rig.editor.tool_generateSilence(ints({1}).get()));
    EXPECT_EQ(rig.values(), (Values{0, 0, 0, 0, 3, 4}));
    // "Redo filter" repeats it with the same size.
    ASSERT_TRUE(rig.editor.tool_canApplyLastFilter());
    // Seven frames afterwards means one was inserted, the size of the last call; the first call's
    // size of 3 would give nine.
    rig.editor.setSelection(-1, -1);
    ASSERT_TRUE(rig.editor.tool_applyLastFilter());
    EXPECT_EQ(rig.values().size(), 7u);
}

TEST(SampleRangeOperations, CrossFadeAroundEitherLoopPoint)
{
    // Forward loop 40..80 over a ramp; a selection around the end acts like
    // the same selection moved down by the loop length.
    auto faded = [](kw_int32 a, kw_int32 b) {
        SampleRig rig;
        rig.load(ramp(120, -6000, 100), true, 40, 40, 1);
        rig.editor.setSelection(a, b);
        EXPECT_TRUE(rig.editor.isValidxFadeSelection()) << a << ".." << b;
        EXPECT_TRUE(rig.editor.tool_xFadeSample(nullptr));
        return rig.values();
    };
    const Values aroundStart = faded(30, 50);
    EXPECT_EQ(faded(70, 90), aroundStart);
    EXPECT_NE(aroundStart, ramp(120, -6000, 100));
    // At the loop points both sides hold the same half-and-half mixture.
    EXPECT_EQ(aroundStart[40], aroundStart[80]);
    EXPECT_EQ(aroundStart[29], -6000 + 29 * 100);   // outside the segments

    SampleRig rig;
    rig.load(ramp(120, 0, 1), true, 40, 40, 1);
    // In turn: a range holding both loop points, one between them, one before the loop and one
    // after it. The tool must refuse the same ranges as the check.
    for (auto sel : {std::pair<int, int>{30, 90}, {50, 60}, {0, 20}, {85, 100}}) {
        rig.editor.setSelection(sel.first, sel.second);
        EXPECT_FALSE(rig.editor.isValidxFadeSelection()) << sel.first << ".." << sel.second;
        EXPECT_FALSE(rig.editor.tool_xFadeSample(nullptr));
    }

    // A selection around the end that reaches further back than the loop
    // start skips the frames below 0 instead of writing frame 0 again.
    SampleRig farBack;
    // The loop is 10..90, so 60..95 moved down by 80 becomes -20..15. Frame 0 lies 20 of the 30
    // frames towards the loop start, where the mixture reaches one half, so it takes a third of
    // frame 80's value of 800 and two thirds of its own 0. Frame 50 is in neither segment and
    // keeps 500.
    TXMSample& s = farBack.load(ramp(100, 0, 10), true, 10, 80, 1);
    farBack.editor.setSelection(60, 95);
    ASSERT_TRUE(farBack.editor.isValidxFadeSelection());
    ASSERT_TRUE(farBack.editor.tool_xFadeSample(nullptr));
    EXPECT_NEAR(s.getSampleValue(0), 800.0 / 3.0, 1.0);   // frame 0's own weight, once
    EXPECT_EQ(s.getSampleValue(50), 500);

    SampleRig pingPong;
    pingPong.load(ramp(120, 0, 100), true, 40, 40, 2);
    pingPong.editor.setSelection(30, 50);
    ASSERT_TRUE(pingPong.editor.tool_xFadeSample(nullptr));
    EXPECT_EQ(pingPong.values()[80], 8000);   // only the loop start is faded
}

TEST(SampleRangeOperations, WithoutMemoryNothingChanges)
{
    // run is called twice on the same rig, first without memory and then with it, so the
    // operations that depend on a position set their own selection.
    struct Op
    {
        const char* name;
        std::function<bool(SampleEditor&)> run;
    };
    const std::vector<Op> ops = {
        {"paste", [](SampleEditor& e) { e.setSelection(3, 3); return e.paste(); }},
        {"paste over", [](SampleEditor& e) { e.setSelection(3, 9); return e.paste(); }},
        {"silence", [](SampleEditor& e) { e.setSelection(3, 3); return e.tool_generateSilence(ints({10}).get()); }},
        {"new", [](SampleEditor& e) { return e.tool_newSample(ints({100, 16}).get()); }},
        {"resolution", [](SampleEditor& e) { return e.convertSampleResolution(true); }},
        {"resample",
         [](SampleEditor& e) {
             FilterParameters p(3);
             p.setFloat(0, 16726.0f);
             p.setInt(1, 1);
             return e.tool_resampleSample(&p);
         }},
        {"undo", [](SampleEditor& e) { return e.undo(); }},
    };
    for (const Op& op : ops) {
        SampleRig rig;
        TXMSample& s = rig.load(ramp(40, -20, 3), true, 4, 8, 1);
        // The copy gives the paste cases a clipboard, and the reverse below gives undo its step.
        // Both come before the memory is used up, so the operation under test is the one that has
        // to fail.
        rig.editor.setSelection(0, 4);
        ASSERT_TRUE(rig.editor.copy());
        rig.editor.setSelection(10, 30);
        ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));   // one step to undo
        const SamplePicture before = SamplePicture::of(s);
        // The undo position is compared along with the sample: a step stored before the operation
        // failed would otherwise remain and make a later undo restore the wrong state.
        const kw_int32 index = rig.editor.getUndoStack()->curIndex;
        const kw_int32 top = rig.editor.getUndoStack()->topIndex;
        rig.exhaustSampleMemory();
        EXPECT_FALSE(op.run(rig.editor)) << op.name;
        EXPECT_TRUE(SamplePicture::of(s) == before) << op.name;
        EXPECT_EQ(rig.editor.getUndoStack()->curIndex, index) << op.name;
        EXPECT_EQ(rig.editor.getUndoStack()->topIndex, top) << op.name;
        // The second run shows that the refusal came from the missing memory and not from
        // unsuitable arguments.
        rig.release();
        EXPECT_TRUE(op.run(rig.editor)) << op.name;   // and with memory it works
    }
}

} // namespace
