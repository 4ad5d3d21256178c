// Undo is byte-exact for every operation: undo gives back the whole memory
// block (head and guard tail included), the length, loop, type, relative
// note and finetune, and the view state stored with the step; redo gives
// back the state after the operation.
#include "SampleTestSupport.h"

#include <cmath>
#include <functional>
#include <random>

using namespace sample_test;

namespace {

// One named edit: run sets up the selection or clipboard it needs, applies the edit and returns
// the editor's own result. The name labels failures, and the first test also compares it to skip
// "swap bytes" at 8 bits, so renaming that entry breaks the skip.
struct Operation
{
    const char* name;
    std::function<bool(SampleEditor&)> run;
};

// Builds by hand the mixed list of one float and two integers that the resample tool takes. The
// caller passes get() of the temporary, which lives until the tool call has returned.
std::unique_ptr<FilterParameters> resampling(float rate, kw_int32 interpolation, kw_int32 adjust)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters(3));
    p->setFloat(0, rate);
    p->setInt(1, interpolation);
    p->setInt(2, adjust);
    return p;
}

// The selection is set right before f runs, so an entry doesn't depend on what an earlier step of
// a chain left selected. Equal ends, as in "paste at", select no frames.
bool withSelection(SampleEditor& e, kw_int32 a, kw_int32 b, const std::function<bool(SampleEditor&)>& f)
{
    e.setSelection(a, b);
    return f(e);
}

std::vector<Operation> operations()
{
    typedef SampleEditor E;
    // Wraps a tool that needs no parameters: it gets nullptr and the selection 150..420. The
    // member pointer is captured by value because the returned lambda outlives this call.
    auto tool = [](bool (E::*t)(const FilterParameters*)) {
        return [t](E& e) { return withSelection(e, 150, 420, [t](E& x) { return (x.*t)(nullptr); }); };
    };
    // Each entry has to change the first test's sample of 700 frames with its loop at 200..500,
    // since that test fails when the picture stays the same. The random test has no such demand.
    return {
        {"cut", [](E& e) { return withSelection(e, 100, 260, [](E& x) { return x.cut(); }); }},
        {"paste over", [](E& e) {
             // The entry fills the clipboard itself, from frames 10 to 30, before it selects the
             // target. The copy has to come first, because both use the same selection.
             e.setSelection(10, 30);
             e.copy();
             return withSelection(e, 300, 380, [](E& x) { return x.paste(); });
         }},
        {"paste at", [](E& e) {
             e.setSelection(10, 30);
             e.copy();
             // Start and end are equal, so there is no selected range for the paste to replace,
             // unlike the 300..380 of "paste over".
             return withSelection(e, 333, 333, [](E& x) { return x.paste(); });
         }},
        {"mix-paste", [](E& e) {
             e.setSelection(10, 30);
             e.copy();
             return withSelection(e, 300, 500, [](E& x) { return x.mixPasteSample(); });
         }},
        {"crop", [](E& e) { return withSelection(e, 120, 410, [](E& x) { return x.cropSample(); }); }},
        {"clear", [](E& e) { return e.clearSample(); }},
        {"minimize", [](E& e) { return e.minimizeSample(); }},
        {"to 8 bits", [](E& e) { return e.convertSampleResolution(true); }},
        {"reinterpreted", [](E& e) { return e.convertSampleResolution(false); }},
        {"new", [](E& e) { return e.tool_newSample(ints({777, e.is16Bit() ? 16 : 8}).get()); }},
        {"silence", [](E& e) { return withSelection(e, 90, 95, [](E& x) { return x.tool_generateSilence(ints({64}).get()); }); }},
        {"cross-fade", [](E& e) { return withSelection(e, 180, 260, [](E& x) { return x.tool_xFadeSample(nullptr); }); }},
        {"normalize", tool(&E::tool_normalizeSample)},
        {"volume", [](E& e) { return e.tool_scaleSample(floats({0.5f, 0.5f}).get()); }},
        {"fade", [](E& e) { return withSelection(e, 40, 600, [](E& x) { return x.tool_scaleSample(floats({1.0f, 0.0f}).get()); }); }},
        {"DC offset", [](E& e) { return e.tool_DCOffsetSample(floats({0.1f}).get()); }},
        {"DC normalize", tool(&E::tool_DCNormalizeSample)},
        {"boost", tool(&E::tool_PTboostSample)},
        {"change sign", tool(&E::tool_changeSignSample)},
        {"swap bytes", tool(&E::tool_swapByteOrderSample)},
        {"smooth rect.", tool(&E::tool_rectangularSmoothSample)},
        {"smooth tri.", tool(&E::tool_triangularSmoothSample)},
        {"reverse", tool(&E::tool_reverseSample)},
        {"3-band EQ", [](E& e) { return e.tool_eqSample(floats({1.0f, 0.2f, 0.7f}).get()); }},
        {"10-band EQ", [](E& e) { return e.tool_eqSample(floats({1, 0, 1, 0, 1, 0, 1, 0, 1, 0}).get()); }},
        {"resample", [](E& e) { return e.tool_resampleSample(resampling(12000.0f, 4, 1).get()); }},
        {"sine", [](E& e) { return e.tool_generateSine(floats({0.8f, 3.0f}).get()); }},
        {"square", [](E& e) { return e.tool_generateSquare(floats({0.8f, 3.0f}).get()); }},
        {"triangle", [](E& e) { return e.tool_generateTriangle(floats({0.8f, 3.0f}).get()); }},
        {"sawtooth", [](E& e) { return e.tool_generateSawtooth(floats({0.8f, 3.0f}).get()); }},
        {"noise", [](E& e) { return e.tool_generateNoise(ints({1}).get()); }},
        {"stroke", [](E& e) {
             // Three points, going back from 400 to 380 and then forward to 450, between one start
             // and one end. The test calls undo once and expects the old bytes, so the whole
             // stroke must be a single step.
             e.startDrawing();
             e.drawSample(400, 0.4f);
             e.drawSample(380, -0.3f);
             e.drawSample(450, 0.1f);
             e.endDrawing();
             return true;
         }},
        {"rendered", [](E& e) {
             SampleEditor::WorkSample* w = e.createWorkSample(3000, 16, 22050);
             for (int i = 0; i < 3000; i++) {
                 // A sawtooth within 16 bits: frame 0 gives -10000, frame 540 gives 19980 - 10000
                 // = 9980, and frame 541 wraps to 17 - 10000 = -9983.
                 const zp_sword v = (zp_sword)((i * 37) % 20000 - 10000);
                 // The index counts frames of two bytes, hence i * 2. Copying the bytes makes no
                 // demand on the alignment of data.
                 std::memcpy(w->data + i * 2, &v, 2);
             }
             // The result is kept in a variable because the work sample still belongs to this
             // entry after the paste and has to be deleted before returning.
             const bool ok = e.pasteOther(*w);
             delete w;
             return ok;
         }},
    };
}

TEST(SampleUndo, EveryOperationUndoesAndRedoesByteForByte)
{
    for (int loopType : {1, 2}) {
        for (bool sixteen : {true, false}) {
            for (const Operation& op : operations()) {
                // An 8-bit frame is a single byte with no order to swap, so the check that the
                // operation changed something could not hold.
                if (!sixteen && std::string(op.name) == "swap bytes")
                    continue;
                SCOPED_TRACE(std::string(op.name) + (sixteen ? " 16-bit" : " 8-bit") + " loop " +
                             std::to_string(loopType));
                // A fresh rig for each combination gives every operation an empty undo stack, so
                // the single undo below must meet that operation's own step.
                SampleRig rig;
                Values v(700);
                // The sine peaks near 20000 or 90, inside the range of either width, so no value
                // is clipped on loading.
                for (size_t i = 0; i < v.size(); i++)
                    v[i] = (int)(std::sin(i * 0.05) * (sixteen ? 20000 : 90));
                TXMSample& s = rig.load(v, sixteen, 200, 300, (zp_ubyte)loopType);
                // Values other than zero, so that an undo that merely cleared the note and
                // finetune would be noticed. They are set before the first picture is taken.
                s.relnote = 3;
                s.finetune = -20;
                rig.log.storeViewState = true;
                rig.log.viewState = {1, 2, 3, 4, 5};

                const SamplePicture before = SamplePicture::of(s);
                ASSERT_TRUE(op.run(rig.editor));
                const SamplePicture after = SamplePicture::of(s);
                // Without a real change, the comparison after undo would pass even if undo did
                // nothing.
                ASSERT_FALSE(after == before) << after.describe();
                ASSERT_TRUE(rig.editor.canUndo());

                // The view now differs from the state stored with the step, so the check below
                // tells a restored {1, 2, 3, 4, 5} from one read at the time of the undo.
                rig.log.viewState = {9};   // what the view shows now
                ASSERT_TRUE(rig.editor.undo());
                EXPECT_TRUE(SamplePicture::of(s) == before) << SamplePicture::of(s).describe() << " / "
                                                            << before.describe();
                EXPECT_EQ(rig.log.restoredViewState, (std::vector<unsigned char>{1, 2, 3, 4, 5}));
                ASSERT_TRUE(rig.editor.canRedo());
                ASSERT_TRUE(rig.editor.redo());
                EXPECT_TRUE(SamplePicture::of(s) == after) << SamplePicture::of(s).describe() << " / "
                                                           << after.describe();
                // One operation made one step, so a single redo must bring the stack back to its
                // top.
                EXPECT_FALSE(rig.editor.canRedo());
            }
        }
    }
}

// The guards as a fresh preparation builds them from the sample's own
// values: a stale one makes the mixer play values the sample no longer has.
::testing::AssertionResult guardsAreFresh(const TXMSample& s)
{
    // An empty slot or a sample of fewer than 8 frames passes unchecked, so the four-frame
    // comparisons below start from a sample long enough for them.
    if (s.sample == nullptr || s.samplen < 8)
        return ::testing::AssertionSuccess();
    // Reads the block as it lies in memory, by frame and not by byte. Negative positions reach the
    // guard in front of the sample, so the index must stay signed.
    auto raw = [&](long i) -> int {
        return s.is16Bit() ? reinterpret_cast<const zp_sword*>(s.sample)[i]
                           : reinterpret_cast<const zp_sbyte*>(s.sample)[i];
    };
    // The sample's own value comes from getSampleValue, which takes an unsigned index. When the
    // loop ends before the sample does, the positions behind the loop end lie inside the sample,
    // and there the raw memory may hold something other than the sample's own value.
    auto own = [&](long i) { return s.getSampleValue(static_cast<unsigned>(i)); };
    const long n = s.samplen, start = s.loopstart, end = start + (long)s.looplen;
    for (long k = 0; k < 4; k++) {
        // Frame before must be repeated at position -1 - k, and frame after at position place. A
        // value of -1 means that side is not checked for this k.
        long before = -1, after = -1, place = -1;
        switch (s.type & 3) {
        // Without a loop both ends are mirrored: with 700 frames, position -1 holds frame 0 and -2
        // frame 1, while position 700 holds frame 699 and 701 frame 698.
        case 0: before = k; after = n - 1 - k; place = n + k; break;
        // A forward loop carries on across its seam. With the loop 200..500, position -1 holds
        // frame 499 and -2 frame 498, while position 500 holds frame 200 and 501 frame 201. An end
        // below 4 is left out because end - 1 - k would become negative.
        case 1: before = end >= 4 ? end - 1 - k : -1; after = start + k; place = end + k; break;
        // A loop of type 2 turns round at its end: with the loop 200..500, position 500 holds
        // frame 499 and 501 frame 498. The front is mirrored as without a loop.
        case 2: before = k; after = end >= 4 ? end - 1 - k : -1; place = end + k; break;
        // Both low bits set is no kind of loop this check knows, so it passes. The random test
        // does ask for type 3.
        default: return ::testing::AssertionSuccess();
        }
        if (before >= 0 && raw(-1 - k) != own(before))
            return ::testing::AssertionFailure() << "position " << -1 - k << " holds " << raw(-1 - k) << ", not "
                                                 << own(before);
        if (after >= 0 && raw(place) != own(after))
            return ::testing::AssertionFailure() << "position " << place << " holds " << raw(place) << ", not "
                                                 << own(after) << " (loop " << start << ".." << end << ")";
    }
    return ::testing::AssertionSuccess();
}

// Random chains of tools, loop changes, undo and redo on random samples: the
// guards stay fresh after every step, and every undo and redo gives back the
// sample to the byte.
TEST(SampleUndo, RandomEditsKeepFreshGuardsAndUndoToTheByte)
{
    const std::vector<Operation> ops = operations();
    // The fixed seed makes a failing run repeatable. The plain modulo in pick keeps the numbers
    // equal across standard libraries, which a standard distribution does not promise.
    std::mt19937 rng(37);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int run = 0; run < 200; run++) {
        SampleRig rig;
        const bool sixteen = pick(2) == 0;
        Values v(static_cast<size_t>(600 + pick(400)));
        for (int& x : v)
            x = pick(sixteen ? 40000 : 200) - (sixteen ? 20000 : 100);
        // The start is at most 299 and the length at most 8 + 249 = 257, so the loop ends by frame
        // 556, inside even the shortest sample of 600 frames.
        const zp_uint32 start = static_cast<zp_uint32>(pick(300));
        TXMSample& s = rig.load(v, sixteen, start, static_cast<zp_uint32>(8 + pick(250)),
                                static_cast<zp_ubyte>(pick(3)));
        std::string trail;
        for (int step = 0; step < 14; step++) {
            // Half of the draws run an operation. Moving the loop start, its length, its type,
            // undo and redo get a tenth each.
            const int what = pick(10);
            if (what < 5) {
                const Operation& op = ops[static_cast<size_t>(pick(static_cast<int>(ops.size())))];
                trail += std::string(op.name) + ", ";
                const SamplePicture before = SamplePicture::of(s);
                const bool ran = op.run(rig.editor);
                const SamplePicture after = SamplePicture::of(s);
                // On a random state an operation may refuse or change nothing, for instance once
                // "clear" has emptied the slot, so its result is not asserted. The redo after the
                // undo puts the chain back where the operation left it.
                if (ran && !(after == before) && rig.editor.canUndo()) {
                    ASSERT_TRUE(rig.editor.undo());
                    ASSERT_TRUE(SamplePicture::of(s) == before) << trail << "undo: " << SamplePicture::of(s).describe()
                                                                << " / " << before.describe();
                    ASSERT_TRUE(rig.editor.redo());
                    ASSERT_TRUE(SamplePicture::of(s) == after) << trail << "redo";
                }
            } else if (what == 5) {
                trail += "repeat start, ";
                // The + 1 lets the position reach the very end of the sample, and it keeps the
                // modulo in pick from dividing by zero when the sample is empty.
                rig.editor.setRepeatStart(static_cast<zp_uint32>(pick(static_cast<int>(s.samplen) + 1)));
            } else if (what == 6) {
                trail += "repeat length, ";
                rig.editor.setRepeatLength(static_cast<zp_uint32>(pick(static_cast<int>(s.samplen) + 1)));
            } else if (what == 7) {
                const int type = pick(4);
                trail += "loop type " + std::to_string(type) + ", ";
                rig.editor.setLoopType(static_cast<kw_uint8>(type));
            } else if (what == 8) {
                trail += "undo, ";
                // The result is ignored because the stack may have nothing to undo at this point.
                // The guards are checked either way.
                rig.editor.undo();
            } else {
                trail += "redo, ";
                rig.editor.redo();
            }
            ASSERT_TRUE(guardsAreFresh(s)) << "run " << run << ": " << trail;
        }
    }
}

TEST(SampleUndo, AnUnchangedSampleTakesNoStepAndTheStackHoldsFifteen)
{
    SampleRig rig;
    rig.load(Values(64, 0), true);
    // Both tools report success although the bytes stay the same. Success alone must therefore not
    // put a step on the stack.
    ASSERT_TRUE(rig.editor.tool_normalizeSample(nullptr));   // zeros stay zeros
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_FALSE(rig.editor.canUndo());

    TXMSample& s = rig.load(Values(64, 0), true, 0, 0, 0, 1);
    // Each step adds 0.01 of full scale, 32767 * 0.01 or about 328, so every one changes the
    // sample. Twenty steps are five more than the stack holds.
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(rig.editor.tool_DCOffsetSample(floats({0.01f}).get()));
    const Values last = valuesOf(s);
    // Counts up for each undo and down for each redo, so 0 at the end means that as many steps
    // came back as were taken.
    int undone = 0;
    while (rig.editor.undo())
        undone++;
    EXPECT_EQ(undone, 15);
    // The five oldest of the twenty steps have dropped off the stack and can't be undone: 5 * 328
    // = 1640, with 3 allowed for rounding.
    EXPECT_NEAR(s.getSampleValue(0), 5 * 328, 3);   // five steps remain
    while (rig.editor.redo())
        undone--;
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(valuesOf(s), last);
}

TEST(SampleUndo, SwitchedOffUndoDoesNothingAndResetForgets)
{
    SampleRig rig;
    rig.load(ramp(50, 0, 10), true);
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    ASSERT_TRUE(rig.editor.canUndo());
    rig.editor.enableUndoStack(false);
    EXPECT_EQ(rig.editor.getUndoStack(), nullptr);
    // The second reversal cancels the first. The ramp found below therefore also shows that undo
    // and redo changed nothing, as an undone step would have left it reversed.
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_FALSE(rig.editor.undo());
    EXPECT_FALSE(rig.editor.redo());
    EXPECT_EQ(rig.values(), ramp(50, 0, 10));

    rig.editor.enableUndoStack(true);
    rig.load(ramp(50, 0, 10), true, 0, 0, 0, 1);   // the next attach makes a stack
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_TRUE(rig.editor.canUndo());
    // Reset empties the stack but keeps the object, which is why getUndoStack still gives one,
    // unlike after switching undo off.
    rig.editor.reset();
    EXPECT_FALSE(rig.editor.canUndo());
    EXPECT_NE(rig.editor.getUndoStack(), nullptr);
}

} // namespace
