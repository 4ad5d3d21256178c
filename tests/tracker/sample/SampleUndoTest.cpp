// Undo is byte-exact for every operation: undo gives back the whole memory
// block (head and guard tail included), the length, loop, type, relative
// note and finetune, and the view state stored with the step; redo gives
// back the state after the operation.
#include "SampleTestSupport.h"

#include <cmath>
#include <functional>

using namespace sample_test;

namespace {

struct Operation
{
    const char* name;
    std::function<bool(SampleEditor&)> run;
};

std::unique_ptr<FilterParameters> resampling(float rate, kw_int32 interpolation, kw_int32 adjust)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters(3));
    p->setFloat(0, rate);
    p->setInt(1, interpolation);
    p->setInt(2, adjust);
    return p;
}

bool withSelection(SampleEditor& e, kw_int32 a, kw_int32 b, const std::function<bool(SampleEditor&)>& f)
{
    e.setSelection(a, b);
    return f(e);
}

std::vector<Operation> operations()
{
    typedef SampleEditor E;
    auto tool = [](bool (E::*t)(const FilterParameters*)) {
        return [t](E& e) { return withSelection(e, 150, 420, [t](E& x) { return (x.*t)(nullptr); }); };
    };
    return {
        {"cut", [](E& e) { return withSelection(e, 100, 260, [](E& x) { return x.cut(); }); }},
        {"paste over", [](E& e) {
             e.setSelection(10, 30);
             e.copy();
             return withSelection(e, 300, 380, [](E& x) { return x.paste(); });
         }},
        {"paste at", [](E& e) {
             e.setSelection(10, 30);
             e.copy();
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
                 const zp_sword v = (zp_sword)((i * 37) % 20000 - 10000);
                 std::memcpy(w->data + i * 2, &v, 2);
             }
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
                if (!sixteen && std::string(op.name) == "swap bytes")
                    continue;
                SCOPED_TRACE(std::string(op.name) + (sixteen ? " 16-bit" : " 8-bit") + " loop " +
                             std::to_string(loopType));
                SampleRig rig;
                Values v(700);
                for (size_t i = 0; i < v.size(); i++)
                    v[i] = (int)(std::sin(i * 0.05) * (sixteen ? 20000 : 90));
                TXMSample& s = rig.load(v, sixteen, 200, 300, (zp_ubyte)loopType);
                s.relnote = 3;
                s.finetune = -20;
                rig.log.storeViewState = true;
                rig.log.viewState = {1, 2, 3, 4, 5};

                const SamplePicture before = SamplePicture::of(s);
                ASSERT_TRUE(op.run(rig.editor));
                const SamplePicture after = SamplePicture::of(s);
                ASSERT_FALSE(after == before) << after.describe();
                ASSERT_TRUE(rig.editor.canUndo());

                rig.log.viewState = {9};   // what the view shows now
                ASSERT_TRUE(rig.editor.undo());
                EXPECT_TRUE(SamplePicture::of(s) == before) << SamplePicture::of(s).describe() << " / "
                                                            << before.describe();
                EXPECT_EQ(rig.log.restoredViewState, (std::vector<unsigned char>{1, 2, 3, 4, 5}));
                ASSERT_TRUE(rig.editor.canRedo());
                ASSERT_TRUE(rig.editor.redo());
                EXPECT_TRUE(SamplePicture::of(s) == after) << SamplePicture::of(s).describe() << " / "
                                                           << after.describe();
                EXPECT_FALSE(rig.editor.canRedo());
            }
        }
    }
}

TEST(SampleUndo, AnUnchangedSampleTakesNoStepAndTheStackHoldsFifteen)
{
    SampleRig rig;
    rig.load(Values(64, 0), true);
    ASSERT_TRUE(rig.editor.tool_normalizeSample(nullptr));   // zeros stay zeros
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_FALSE(rig.editor.canUndo());

    TXMSample& s = rig.load(Values(64, 0), true, 0, 0, 0, 1);
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(rig.editor.tool_DCOffsetSample(floats({0.01f}).get()));
    const Values last = valuesOf(s);
    int undone = 0;
    while (rig.editor.undo())
        undone++;
    EXPECT_EQ(undone, 15);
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
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_FALSE(rig.editor.undo());
    EXPECT_FALSE(rig.editor.redo());
    EXPECT_EQ(rig.values(), ramp(50, 0, 10));

    rig.editor.enableUndoStack(true);
    rig.load(ramp(50, 0, 10), true, 0, 0, 0, 1);   // the next attach makes a stack
    ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
    EXPECT_TRUE(rig.editor.canUndo());
    rig.editor.reset();
    EXPECT_FALSE(rig.editor.canUndo());
    EXPECT_NE(rig.editor.getUndoStack(), nullptr);
}

} // namespace
