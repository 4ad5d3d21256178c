// The model's state and undo machinery: attaching, histories, the bounded
// stack, coalesced resizes, selection geometry, the active instrument.
#include "pattern/PatternEditor.h"

#include "PatternTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace pattern_test;

// Drives the model directly and checks its state, its notification codes and images of the
// pattern's cells. Most undo cases take an image, make changes and expect undo to bring that image
// back, while canUndo, canRedo and a failing undo mark the ends of the stack. Rig supplies one
// song with an attached, filled pattern; ManyPatterns supplies twelve small ones, so that
// switching patterns can file histories and push them out. What counts as one step depends on the
// previous change, so the order of calls within a test matters.
typedef PatternEditor PE;

// A song of many patterns for the history cases.
struct ManyPatterns
{
    // Declared before the editor so that it is destroyed after it; the editor is given pointers to
    // patterns inside this module.
    XModule module;
    Recorder recorder;   // outlives the editor, which tells it goodbye
    PatternEditor editor;

    ManyPatterns()
    {
        // Twelve patterns of 8 rows and 4 channels: enough to visit nine others after pattern 0.
        // They are filled, so a lost cell shows in an image.
        module.createEmptySong(true, true, 4);
        module.header.patnum = 12;
        for (int i = 0; i < 12; i++) {
            allocate(module.phead[i], 8, 4);
            fill(module.phead[i]);
        }
        editor.addNotificationListener(&recorder);
    }
    void attach(int i) { editor.attachPattern(&module.phead[i], &module); }
    // One undoable change of the attached pattern.
    void edit(int note)
    {
        // The cell is the same each time, so a caller has to pass a note the cell does not hold
        // yet; otherwise nothing changes and no step is kept.
        editor.setCursor(Position{0, 0, 0});
        ASSERT_TRUE(editor.writeNote(note, true, nullptr));
    }
};

TEST(PatternEditorModel, StartsEmpty)
{
    PatternEditor e;
    EXPECT_EQ(e.getPattern(), nullptr);
    EXPECT_EQ(e.getCursor(), (Position{0, 0, 0}));
    // Channel and row -1 stand for no selection, while the inner columns still span 0 to 7.
    EXPECT_EQ(e.getSelection().start, (Position{-1, -1, 0}));
    EXPECT_EQ(e.getSelection().end, (Position{-1, -1, 7}));
    EXPECT_FALSE(e.getSelection().copyValid);
    EXPECT_EQ(e.getNumChannels(), 0);
    EXPECT_EQ(e.getNumRows(), 0);
    EXPECT_FALSE(e.getAutoResize());
    EXPECT_EQ(e.getCurrentInstrument(), 1);
    EXPECT_TRUE(e.getInstrumentEnabled());
    EXPECT_FALSE(e.getInstrumentBackTrace());
    EXPECT_EQ(e.getCurrentOctave(), 5);
    EXPECT_EQ(e.getUndoStack(), nullptr) << "a stack comes with the first pattern";
    EXPECT_EQ(e.getLastChange(), PE::LastChangeNone);
    // Starting at 9 makes a getter that writes nothing visible: the sum would be 18. As both
    // values are unsigned, a sum of 0 means that both are 0.
    kw_uint8 eff = 9, op = 9;
    for (int i = 0; i < PE::NumEffectMacros; i++) {
        e.getMacroOperands(i, eff, op);
        EXPECT_EQ(eff + op, 0);
    }
}

TEST(PatternEditorModel, AttachingNotifiesAndKeepsCursorAndSelection)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    e.setCursor(Position{3, 7, 6});
    e.setSelectionStart(Position{1, 2, 0});
    e.setSelectionEnd(Position{2, 3, 7});
    e.attachPattern(&rig.pattern(1), rig.module.get());
    // A single code also shows that moving the cursor and setting the selection sent nothing,
    // since the recorder was not cleared after them.
    EXPECT_EQ(rig.recorder.codes, (std::vector<int>{1}));
    EXPECT_EQ(e.getPattern(), &rig.pattern(1));
    EXPECT_EQ(e.getCursor(), (Position{3, 7, 6}));
    EXPECT_EQ(e.getSelection().start, (Position{1, 2, 0}));
    rig.recorder.clear();
    e.attachPattern(&rig.pattern(1), rig.module.get());
    EXPECT_TRUE(rig.recorder.codes.empty()) << "the same pattern and module again";
}

TEST(PatternEditorModel, TheDestructorSaysGoodbye)
{
    // The recorder lives outside the inner block because the editor's destructor still calls it.
    Recorder r;
    {
        PatternEditor e;
        e.addNotificationListener(&r);
    }
    EXPECT_EQ(r.codes, (std::vector<int>{0}));
}

// --- Undo and redo ------------------------------------------------------------

TEST(PatternEditorModel, UndoAfterTheFirstEditLeavesOneRedoAndANewEditDiscardsIt)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    const Image original = rig.image();
    EXPECT_FALSE(e.canUndo());
    e.setCursor(Position{0, 0, 0});
    ASSERT_TRUE(e.writeNote(60, true, nullptr));
    const Image edited = rig.image();
    EXPECT_TRUE(e.canUndo());
    EXPECT_FALSE(e.canRedo());
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(rig.image() == original);
    // One edit gave one step, so the second undo has to fail. The same holds for the second redo
    // below.
    EXPECT_FALSE(e.undo());
    ASSERT_TRUE(e.redo());
    EXPECT_TRUE(rig.image() == edited);
    EXPECT_FALSE(e.redo());
    // Undone once more so that a redo is pending when the next edit arrives.
    ASSERT_TRUE(e.undo());

    ASSERT_TRUE(e.writeNote(61, true, nullptr));
    EXPECT_FALSE(e.canRedo()) << "a new edit discards the redo";
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(rig.image() == original);
    EXPECT_FALSE(e.undo());
}

TEST(PatternEditorModel, TheStackKeeps31Steps)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    // states[0] is the untouched pattern and states[n] the pattern after n edits, 41 images in the
    // end.
    std::vector<Image> states = {rig.image()};
    for (int i = 0; i < 40; i++) {
        // The cell repeats after 16 edits, but the note has then risen by 16, so a repeated write
        // still changes something and earns its step.
        e.setCursor(Position{i % 8, i % 16, 0});
        ASSERT_TRUE(e.writeNote(1 + i, true, nullptr));
        states.push_back(rig.image());
    }
    int undone = 0;
    while (e.undo()) {
        undone++;
        // Undo number k returns to states[40 - k]. The last possible one, k = 31, gives states[9];
        // the nine oldest edits can no longer be undone.
        ASSERT_TRUE(rig.image() == states[40 - undone]) << "undo " << undone;
    }
    EXPECT_EQ(undone, 31);
    EXPECT_TRUE(e.getUndoStack()->overflow);
    for (int i = 1; i <= 31; i++) {
        ASSERT_TRUE(e.redo());
        // Redo starts from states[9], so redo i gives states[9 + i] and the 31st ends at
        // states[40], the newest state.
        ASSERT_TRUE(rig.image() == states[9 + i]) << "redo " << i;
    }
    EXPECT_FALSE(e.redo());
}

TEST(PatternEditorModel, AnEditThatChangesNothingKeepsNoStepButRecordsItsKind)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    e.setCursor(Position{0, 0, 3});
    // prepareUndo takes the snapshot that finishUndo compares with. With no write between them
    // finishUndo returns false and drops the step, yet the kind of change is still recorded and
    // both calls notify.
    e.prepareUndo();
    EXPECT_FALSE(e.finishUndo(PE::LastChangeScaleVolume));
    EXPECT_EQ(e.getLastChange(), PE::LastChangeScaleVolume);
    EXPECT_FALSE(e.canUndo());
    EXPECT_EQ(rig.recorder.codes, (std::vector<int>{5, 5}));
}

TEST(PatternEditorModel, SnapshotsCountAnEmptyArpeggioAsNoEffect)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    put(rig.pattern(), 0, 0, Cell{1, 1, 0x20, 0x00, 0x20, 0x00});
    e.prepareUndo();
    // prepareUndo itself rewrites the pattern: effect 0x20 with operand 0 becomes 0 and 0 in both
    // slots. As this happens before the comparison, it does not count as an edit.
    EXPECT_EQ(get(rig.pattern(), 0, 0), (Cell{1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(e.finishUndo(PE::LastChangeSlotChange)) << "the normalised cell counts as unchanged";
}

TEST(PatternEditorModel, TheFlagsOfTheLastStep)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    // Stands in for the caller's rule for moving on after a write: one row down. The model calls
    // it during writeNote, so the move belongs to that step.
    struct Move : PE::PatternAdvanceInterface
    {
        PatternEditor* editor;
        void advance() override { editor->setCursorRow(editor->getCursor().row + 1); }
    } move;
    move.editor = &e;
    e.setCursor(Position{0, 0, 0});
    ASSERT_TRUE(e.writeNote(70, true, &move));
    EXPECT_FALSE(e.getLastOperationDidChangeRows());
    EXPECT_TRUE(e.getLastOperationDidChangeCursor());
    // Growing to 32 rows leaves the cursor where it is, so the flags swap: rows changed, cursor
    // not. Undo then sets the rows flag again, as it restores the old length.
    ASSERT_TRUE(e.resizePattern(32, true));
    EXPECT_TRUE(e.getLastOperationDidChangeRows());
    EXPECT_FALSE(e.getLastOperationDidChangeCursor());
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(e.getLastOperationDidChangeRows());
}

// --- Coalesced resizes ----------------------------------------------------------

TEST(PatternEditorModel, ResizesInARowAreOneStep)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    const Image original = rig.image();
    ASSERT_TRUE(e.resizePattern(20, true));
    ASSERT_TRUE(e.resizePattern(24, true));
    // 12 is below the original 16 rows, so cells are lost here. Undo can give them back only from
    // the snapshot taken before the first resize, which the later ones must not replace.
    ASSERT_TRUE(e.resizePattern(12, true));
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(rig.image() == original);
    EXPECT_FALSE(e.undo()) << "two resizes in a row undo as one";

    // A cell write between them separates the steps.
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(rig.pattern().rows, 12);
    // Undoing first puts the pattern back to 16 rows and ends the run. The resize to 20, the note
    // and the resize to 24 are then three steps.
    ASSERT_TRUE(e.undo());
    ASSERT_TRUE(e.resizePattern(20, true));
    e.setCursor(Position{0, 0, 0});
    ASSERT_TRUE(e.writeNote(33, true, nullptr));
    ASSERT_TRUE(e.resizePattern(24, true));
    int steps = 0;
    while (e.undo())
        steps++;
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(rig.image() == original);
}

TEST(PatternEditorModel, AResizeAfterAnUndoIsAStepOfItsOwn)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    const Image original = rig.image();
    ASSERT_TRUE(e.resizePattern(8, true));
    ASSERT_TRUE(e.undo());
    // The last change was a resize, but it has been undone. Were this one merged into it, no step
    // would lead from 4 rows back to 16.
    ASSERT_TRUE(e.resizePattern(4, true));
    ASSERT_TRUE(e.undo()) << "the second resize can be undone";
    EXPECT_TRUE(rig.image() == original) << "and gives back the original rows and cells";

    // Likewise after a redo.
    ASSERT_TRUE(e.resizePattern(8, true));
    ASSERT_TRUE(e.undo());
    ASSERT_TRUE(e.redo());
    // After the redo the pattern has 8 rows. The resize to 6 has to stand alone: the first undo
    // gives 8 rows, the second the original.
    ASSERT_TRUE(e.resizePattern(6, true));
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(rig.pattern().rows, 8);
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(rig.image() == original);
}

TEST(PatternEditorModel, AResizeRightAfterAttachingCanBeUndone)
{
    ManyPatterns s;
    s.attach(0);
    ASSERT_TRUE(s.editor.resizePattern(4, true));
    // The last change before this was a resize of pattern 0. The next resize must not be taken as
    // its continuation, or pattern 1 would have no step to undo.
    s.attach(1);
    const Image original = Image::of(s.module.phead[1]);
    ASSERT_TRUE(s.editor.resizePattern(16, true));
    ASSERT_TRUE(s.editor.undo());
    EXPECT_TRUE(Image::of(s.module.phead[1]) == original);

    // reset forgets the last change too.
    ASSERT_TRUE(s.editor.resizePattern(16, true));
    s.editor.reset();
    const Image grown = Image::of(s.module.phead[1]);
    // After reset the snapshot to return to is the grown pattern of 16 rows, not the 8 rows from
    // before it.
    ASSERT_TRUE(s.editor.resizePattern(2, true));
    ASSERT_TRUE(s.editor.undo());
    EXPECT_TRUE(Image::of(s.module.phead[1]) == grown);
}

// --- Histories ---------------------------------------------------------------------

TEST(PatternEditorModel, APatternsHistoryComesBackWithUpTo7OthersInBetween)
{
    // Both sides of the limit: with 7 others, eight histories are filed by the time pattern 0
    // returns, and its own is still there. With 8 others a ninth comes in and the oldest, pattern
    // 0's, is gone.
    for (int others : {7, 8}) {
        ManyPatterns s;
        s.attach(0);
        const Image original = Image::of(s.module.phead[0]);
        s.edit(90);
        for (int i = 1; i <= others; i++) {
            s.attach(i);
            // The edit is needed because a pattern left without one files no history and would
            // push nothing out.
            s.edit(80 + i);
        }
        s.attach(0);
        if (others == 7) {
            ASSERT_TRUE(s.editor.undo()) << others << " others";
            EXPECT_TRUE(Image::of(s.module.phead[0]) == original);
        } else {
            EXPECT_FALSE(s.editor.undo()) << "with " << others << " others the history is lost";
        }
    }
}

TEST(PatternEditorModel, AnUneditedPatternFilesNothing)
{
    ManyPatterns s;
    s.attach(0);
    const Image original = Image::of(s.module.phead[0]);
    s.edit(90);
    // Eight patterns are visited without an edit: had they filed empty
    // stacks, the first pattern's would have been pushed out.
    for (int i = 1; i <= 9; i++)
        s.attach(i);
    s.attach(0);
    ASSERT_TRUE(s.editor.undo());
    EXPECT_TRUE(Image::of(s.module.phead[0]) == original);
}

TEST(PatternEditorModel, ResetForgetsEveryHistoryAndTheSelection)
{
    ManyPatterns s;
    s.attach(0);
    s.edit(90);
    s.attach(1);
    s.edit(91);
    s.editor.setSelectionStart(Position{0, 0, 0});
    s.editor.setSelectionEnd(Position{1, 1, 7});
    s.editor.setCursor(Position{2, 3, 4});
    s.recorder.clear();
    s.editor.reset();
    // reset sends no codes and leaves the cursor alone; it clears the histories and the selection.
    EXPECT_TRUE(s.recorder.codes.empty());
    EXPECT_FALSE(s.editor.undo());
    EXPECT_EQ(s.editor.getSelection().start, (Position{-1, -1, 0}));
    EXPECT_EQ(s.editor.getCursor(), (Position{2, 3, 4}));
    // Pattern 0's history was filed when pattern 1 was attached, so this checks the filed
    // histories and not just the current stack.
    s.attach(0);
    EXPECT_FALSE(s.editor.undo());
}

TEST(PatternEditorModel, UndoRedoAndCopyWithNothingAttachedDoNothing)
{
    PatternEditor e;
    EXPECT_FALSE(e.undo());
    EXPECT_FALSE(e.redo());
    // Copying without a pattern must leave the clipboard without anything to paste.
    e.copy(PE::ClipBoardTypeSelection);
    e.reset();
    EXPECT_FALSE(e.undo());
    EXPECT_FALSE(e.redo());
    EXPECT_FALSE(e.paste(PE::ClipBoardTypeSelection));
    EXPECT_FALSE(e.cut(PE::ClipBoardTypeSelection));
    EXPECT_FALSE(e.clearSelection());
}

// --- Selection ---------------------------------------------------------------------

TEST(PatternEditorModel, SelectionGeometry)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    e.selectAll();
    EXPECT_EQ(e.getSelection().start, (Position{0, 0, 0}));
    EXPECT_EQ(e.getSelection().end, (Position{7, 15, 7}));
    // The shown channels bound both selectAll and the validity test: with 4 shown the last channel
    // is 3. -1 lifts the bound again.
    e.setNumVisibleChannels(4);
    EXPECT_EQ(e.getNumChannels(), 4);
    e.selectAll();
    EXPECT_EQ(e.getSelection().end, (Position{3, 15, 7}));
    e.selectChannel(2);
    EXPECT_EQ(e.getSelection().start, (Position{2, 0, 0}));
    EXPECT_EQ(e.getSelection().end, (Position{2, 15, 7}));
    EXPECT_TRUE(e.hasValidSelection());
    // The selection is stored although channel 5 is not shown. It is merely not valid, and becomes
    // valid further down without being set again.
    e.selectChannel(5);
    EXPECT_FALSE(e.hasValidSelection()) << "beyond the shown channels";
    e.setNumVisibleChannels(-1);
    EXPECT_TRUE(e.hasValidSelection());

    // backup and restore.
    e.getSelection().backup();
    EXPECT_TRUE(e.getSelection().copyValid);
    e.setSelectionStart(Position{0, 1, 2});
    // restore uses up the backup: copyValid goes back to false and the start returns to channel 5,
    // row 0.
    e.getSelection().restore();
    EXPECT_FALSE(e.getSelection().copyValid);
    EXPECT_EQ(e.getSelection().start, (Position{5, 0, 0}));
    e.resetSelection();
    EXPECT_FALSE(e.hasValidSelection());

    // Corners in any order make the same block.
    struct Corners
    {
        Position a, b;
    };
    // The four ways to drag across one block from (1, 2) to (4, 9). Inner column 3 belongs to the
    // left channel and 6 to the right one, whichever corner comes first.
    const Corners orders[] = {{{1, 2, 3}, {4, 9, 6}}, {{4, 9, 6}, {1, 2, 3}}, {{1, 9, 3}, {4, 2, 6}},
                              {{4, 2, 6}, {1, 9, 3}}};
    for (const Corners& c : orders) {
        kw_int32 sc, sr, si, ec, er, ei;
        ASSERT_TRUE(PatternEditorTools::normalizeSelection(&rig.pattern(), c.a, c.b, sc, sr, si, ec, er, ei));
        EXPECT_EQ(sc, 1);
        EXPECT_EQ(sr, 2);
        EXPECT_EQ(si, 3);
        EXPECT_EQ(ec, 4);
        EXPECT_EQ(er, 9);
        EXPECT_EQ(ei, 6);
    }
    // One channel: the inner columns are ordered too; corners are clamped.
    kw_int32 sc, sr, si, ec, er, ei;
    // The pattern has 8 channels and 16 rows, so channel 20 becomes 7, row 30 becomes 15 and inner
    // column 9 becomes 7. Then rows and inner columns are put in order.
    ASSERT_TRUE(PatternEditorTools::normalizeSelection(&rig.pattern(), Position{20, 30, 9}, Position{20, 1, 2}, sc,
                                                       sr, si, ec, er, ei));
    EXPECT_EQ(sc, 7);
    EXPECT_EQ(ec, 7);
    EXPECT_EQ(sr, 1);
    EXPECT_EQ(er, 15);
    EXPECT_EQ(si, 2);
    EXPECT_EQ(ei, 7);
    EXPECT_FALSE(PatternEditorTools::normalizeSelection(&rig.pattern(), Position{-1, -1, 0}, Position{-1, -1, 7}, sc,
                                                        sr, si, ec, er, ei));

    PatternEditorTools tools(&rig.pattern());
    EXPECT_EQ(tools.getMarkStart(), (Position{0, 0, 0}));
    EXPECT_EQ(tools.getMarkEnd(), (Position{7, 15, 7}));
    // Pattern 5 has no cells, so the default block ends where it starts.
    EXPECT_EQ(PatternEditorTools(&rig.pattern(5)).getMarkEnd(), (Position{0, 0, 0}));
    // A block that misses the pattern altogether is not valid, be it to the right, below or left
    // of it. One that touches even the last cell is, however far it reaches beyond. The final case
    // passes 3 as the channel count, which leaves channels 0 to 2.
    EXPECT_FALSE(PatternEditorTools::hasValidSelection(&rig.pattern(), Position{8, 0, 0}, Position{9, 3, 0}));
    EXPECT_FALSE(PatternEditorTools::hasValidSelection(&rig.pattern(), Position{0, 16, 0}, Position{1, 17, 0}));
    EXPECT_FALSE(PatternEditorTools::hasValidSelection(&rig.pattern(), Position{-3, 0, 0}, Position{-1, 3, 0}));
    EXPECT_TRUE(PatternEditorTools::hasValidSelection(&rig.pattern(), Position{7, 15, 0}, Position{30, 90, 0}));
    EXPECT_FALSE(PatternEditorTools::hasValidSelection(&rig.pattern(), Position{3, 0, 0}, Position{4, 3, 0}, 3));
}

// --- The instrument of a note write -----------------------------------------------

TEST(PatternEditorModel, TheActiveInstrument)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    e.setCurrentInstrument(9);
    e.setCursor(Position{2, 5, 0});
    EXPECT_EQ(e.getCurrentActiveInstrument(), 9);
    e.setInstrumentBackTrace(true);
    EXPECT_EQ(e.getCurrentActiveInstrument(), 3) << "the cursor's own cell";
    // The instrument is left in row 1 alone, so the search has to climb from row 5 past empty
    // cells to find 0x44.
    for (int r = 0; r < 16; r++) {
        Cell c = get(rig.pattern(), 2, r);
        c.ins = r == 1 ? 0x44 : 0;
        put(rig.pattern(), 2, r, c);
    }
    EXPECT_EQ(e.getCurrentActiveInstrument(), 0x44);
    // Row 0 is empty and the instrument in row 1 lies below the cursor. With nothing found, the
    // current instrument 9 is used.
    e.setCursor(Position{2, 0, 0});
    EXPECT_EQ(e.getCurrentActiveInstrument(), 9) << "nothing above the cursor";
    e.setInstrumentEnabled(false);
    EXPECT_EQ(e.getCurrentActiveInstrument(), 0);
    // -1 means there is no cell to write to. It wins over the 0 for switched-off instrument
    // writing, which is still in force here.
    e.attachPattern(&rig.pattern(7), rig.module.get());
    EXPECT_EQ(e.getCurrentActiveInstrument(), -1) << "no cells";
}

} // namespace
