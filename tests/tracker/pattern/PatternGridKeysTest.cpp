// The grid's key tables, through the screen: every row of both edit modes'
// tables pressed as a user presses it (modifier keys down, the key, the
// modifier keys up), compared with the same change made directly on a twin
// grid's model. Then the keys no table takes, the rows that must not fire,
// the keyboard selection and the wraps.

#include "GridTestSupport.h"

#include "module/Effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace grid_test;

namespace {

// Runs key-table cases on two grids in turn: the first receives the key chord, the twin receives
// the equivalent model calls, and the two snapshots must agree field by field. A KeyCase carries
// the chord, the start position, and two closures built by the small factory functions, one for
// preparation and one for the expectation. The clipboards are shared by both grids, so they are
// seeded before each run and the first snapshot is taken before the twin is prepared. The later
// tests drive a single grid and compare with literal values. Positions read channel, row, inner
// column, the last running from 0 to 7.
typedef PatternEditor::ClipBoard ClipBoard;

// Everything a key may change: cells, cursor, selection, mute flags, the
// row step, the octave, the macros and the three clipboards.
struct State
{
    // These members are plain values and vectors, so a snapshot stays as it was taken even when
    // the shared clipboards are overwritten for the next grid.
    pattern_test::Image image;
    Position cursor, start, end;
    std::vector<kw_uint8> mutes;
    kw_int32 rowInsertAdd, octave;
    std::vector<kw_uint8> macros;
    std::vector<std::vector<kw_uint8>> clipboards;
    bool canUndo, canRedo;

    // Reads everything through the grid and its editor without pressing keys, so taking a snapshot
    // sends nothing through the path under test. A new kind of state that a key can change has to
    // be added here and in expectSame, or a difference in it goes unnoticed.
    static State of(GridRig& r)
    {
        State s;
        s.image = pattern_test::Image::of(r.pattern());
        s.cursor = r.cursor();
        s.start = r.editor()->getSelection().start;
        s.end = r.editor()->getSelection().end;
        // Copies all NumChannelFlags flags and not just those of the pattern's channels, so a
        // toggle that lands beyond the last channel also shows as a difference.
        s.mutes.assign(r.grid->muteChannels, r.grid->muteChannels + PatternEditorControl::NumChannelFlags);
        s.rowInsertAdd = r.grid->rowInsertAdd;
        s.octave = r.editor()->getCurrentOctave();
        for (int i = 0; i < PatternEditor::NumEffectMacros; i++) {
            kw_uint8 e = 0, o = 0;
            // The two operands go into one flat list, so macro i sits at indexes 2i and 2i+1. A
            // failure at index 7, for example, is the second operand of macro 3.
            r.editor()->getMacroOperands(i, e, o);
            s.macros.push_back(e);
            s.macros.push_back(o);
        }
        for (int t = 0; t < PatternEditor::ClipBoardTypeLAST; t++) {
            const ClipBoard* c = ClipBoard::getInstance(static_cast<PatternEditor::ClipBoardTypes>(t));
            // The dimensions lead the bytes so that blocks of different shape never compare equal:
            // 2 channels by 3 rows and 3 by 2 both hold 36 bytes, but begin 2,3 and 3,2.
            std::vector<kw_uint8> bytes = {static_cast<kw_uint8>(c->getNumChannels()),
                                           static_cast<kw_uint8>(c->getNumRows())};
            // The buffer is read only when the clipboard holds something; an empty one is
            // represented by its two dimension bytes alone. The length is six bytes per cell times
            // channels times rows.
            if (!c->isEmpty())
                bytes.insert(bytes.end(), c->getBuffer(),
                             c->getBuffer() + 6 * c->getNumChannels() * c->getNumRows());
            s.clipboards.push_back(bytes);
        }
        s.canUndo = r.editor()->canUndo();
        s.canRedo = r.editor()->canRedo();
        return s;
    }
};

// Uses EXPECT and not ASSERT, so one failing case reports every part that differs. The case name
// is in each message because all table rows share this code.
void expectSame(const State& got, const State& want, const std::string& name)
{
    // Images are compared with EXPECT_TRUE and a description of the difference, which keeps the
    // message to what differs.
    EXPECT_TRUE(got.image == want.image) << name << ": cells differ, "
                                         << pattern_test::describeDifference(got.image, want.image);
    EXPECT_EQ(got.cursor, want.cursor) << name << ": cursor";
    EXPECT_EQ(got.start, want.start) << name << ": selection start";
    EXPECT_EQ(got.end, want.end) << name << ": selection end";
    EXPECT_EQ(got.mutes, want.mutes) << name << ": mute flags";
    EXPECT_EQ(got.rowInsertAdd, want.rowInsertAdd) << name << ": row step";
    EXPECT_EQ(got.octave, want.octave) << name << ": octave";
    EXPECT_EQ(got.macros, want.macros) << name << ": macros";
    EXPECT_EQ(got.clipboards, want.clipboards) << name << ": clipboards";
    EXPECT_EQ(got.canUndo, want.canUndo) << name << ": undo";
    EXPECT_EQ(got.canRedo, want.canRedo) << name << ": redo";
}

// Every clipboard holds a small block of its own before each case, so that
// a copy that did not happen shows.
void seedClipboards()
{
    static pattern_test::Rig seed(16, 8);
    for (int t = 0; t < PatternEditor::ClipBoardTypeLAST; t++)
        seed.editor->copy(*ClipBoard::getInstance(static_cast<PatternEditor::ClipBoardTypes>(t)),
                          Position{t, 3, 0}, Position{t, 3, 7});
}

typedef std::function<void(GridRig&)> Action;

// One table row as data. The start position is applied before and after prepare, so a preparation
// may move the cursor freely. The codes are compared as a whole list, order included, so an empty
// list asserts that the key notified nothing.
struct KeyCase
{
    const char* name;
    EditModes mode;
    std::vector<Modifier> modifiers;
    Key key;
    Position start;
    Action prepare;  // on both grids, before the key
    Action expected; // on the twin, in place of the key
    std::vector<kw_int32> codes;
};

// --- Building blocks of the expectations --------------------------------------

Action cursorTo(Position p)
{
    return [p](GridRig& r) { r.editor()->setCursor(p); };
}

// Sets the two ends only and leaves the cursor alone. Cases that need both moved combine this with
// cursorTo through both().
Action select(Position a, Position b)
{
    return [a, b](GridRig& r) {
        r.editor()->setSelectionStart(a);
        r.editor()->setSelectionEnd(b);
    };
}

// Runs a and then b on the same grid. The order counts when the second action works from the
// cursor the first one has set.
Action both(Action a, Action b)
{
    return [a, b](GridRig& r) {
        a(r);
        b(r);
    };
}

Action nothing()
{
    return [](GridRig&) {};
}

// The model's own operation with the twin's grid advancing the cursor.
Action model(std::function<void(PatternEditor&, PatternEditorControl&)> f)
{
    return [f](GridRig& r) { f(*r.editor(), *r.grid); };
}

// The note goes to channel 4, row 10, away from the usual start at channel 2, row 5. Undo and redo
// are therefore tried with the cursor on another cell than the one that was edited.
Action typedNote = [](GridRig& r) {
    r.editor()->setCursor(Position{4, 10, 0});
    r.editor()->writeNote(30, true, nullptr);
};

// Leaves one step to redo, which the redo cases need; without the undo here the key would have
// nothing to bring back.
Action typedAndUndone = [](GridRig& r) {
    typedNote(r);
    r.editor()->undo();
};

// Channels 1 to 3 by rows 2 to 6 with all inner columns, 15 cells. The usual start position lies
// inside the block, so cut and copy are checked with the cursor within the selection.
Action blockSelected = select(Position{1, 2, 0}, Position{3, 6, 7});

// A block with a hole in its note column: a porous paste keeps the cell
// below the hole.
Action holedBlockCopied = [](GridRig& r) {
    pattern_test::put(r.pattern(), 0, 1, Cell{0, 0, 0, 0, 0, 0});
    r.editor()->setSelectionStart(Position{0, 0, 0});
    r.editor()->setSelectionEnd(Position{1, 2, 7});
    // The same block goes into all three clipboards, so this one preparation serves the selection,
    // track and pattern pastes. It replaces the seeded contents, and the selection is left on the
    // copied block.
    r.editor()->copy(PatternEditor::ClipBoardTypeSelection);
    r.editor()->copy(PatternEditor::ClipBoardTypeTrack);
    r.editor()->copy(PatternEditor::ClipBoardTypePattern);
};

// No pair of effect and operand occurs twice, so using the wrong macro shows. Macros 0 to 9 get
// operands 16, 20, up to 52, so macro 3 holds 28; macros 10 to 19 carry their own index with
// another effect. The digit keys reach only the first ten.
Action macrosSet = [](GridRig& r) {
    for (int i = 0; i < 10; i++)
        r.editor()->setMacroOperands(i, Effects::SetVolume, static_cast<kw_uint8>(16 + 4 * i));
    for (int i = 10; i < 20; i++)
        r.editor()->setMacroOperands(i, Effects::PortamentoUp, static_cast<kw_uint8>(i));
};

// The model pastes at its cursor, so the cursor is moved to the target first. Cursor and selection
// are put back afterwards because the key is expected to leave both alone: Shift+F5 pressed at row
// 5, inner column 3, pastes from row 0 of the channel and the cursor still stands at row 5, column
// 3.
Action paste(PatternEditor::ClipBoardTypes type, bool porous, Position at)
{
    return [=](GridRig& r) {
        const Position cursor = r.cursor();
        const PatternEditor::Selection saved = r.editor()->getSelection();
        r.editor()->setCursor(at);
        r.editor()->paste(type, porous, -1);
        r.editor()->setCursor(cursor);
        r.editor()->setSelectionStart(saved.start);
        r.editor()->setSelectionEnd(saved.end);
    };
}

// The model's cut and copy work on the current selection, so a track or the whole pattern is
// selected for the moment of the call.
Action copyOrCut(PatternEditor::ClipBoardTypes type, bool cut, Position a, Position b)
{
    return [=](GridRig& r) {
        const PatternEditor::Selection saved = r.editor()->getSelection();
        r.editor()->setSelectionStart(a);
        r.editor()->setSelectionEnd(b);
        if (cut)
            r.editor()->cut(type);
        else
            r.editor()->copy(type);
        // A track or pattern operation must not leave its range selected, so the selection that
        // was there before returns. A selection operation keeps the range it worked on.
        if (type != PatternEditor::ClipBoardTypeSelection) {
            r.editor()->setSelectionStart(saved.start);
            r.editor()->setSelectionEnd(saved.end);
        }
    };
}

// Flips the flags instead of setting them, so the result depends on what prepare left. In the own
// mode's Ctrl+Shift+M case channel 3 is flipped beforehand and then all eight are flipped; its
// flag comes back to the initial value while the other seven change. A key that simply muted
// everything would fail there.
Action mute(std::vector<int> channels)
{
    return [channels](GridRig& r) {
        for (int c : channels)
            r.grid->muteChannels[c] ^= 1;
    };
}

// Sets an absolute value, not a difference. On a fresh grid the plain key is expected to give 2
// and the shifted key 0, one up and one down from the same start.
Action step(int n)
{
    return [n](GridRig& r) { r.grid->rowInsertAdd = n; };
}

// Goes from the cell to the macro. The grid is not passed, so nothing here advances the cursor,
// unlike in writeMacro.
Action readMacro(int n)
{
    return model([n](PatternEditor& e, PatternEditorControl&) { e.storeMacroFromCursor(n); });
}

// Goes from the macro to the cell, and hands the grid over so that the cursor advances as it does
// after typing.
Action writeMacro(int n)
{
    return model([n](PatternEditor& e, PatternEditorControl& g) { e.writeMacroToCursor(n, &g); });
}

// The note column of a cell away from every edge: one step in any direction, or a page down, meets
// no wrap or stop. Page Up needs 16 rows above it, so its case starts at row 20 instead.
const Position at = {2, 5, 0};
const Key kLeft = special(VK_LEFT), kRight = special(VK_RIGHT), kUp = special(VK_UP), kDown = special(VK_DOWN);
const Key kPrior = special(VK_PRIOR), kNext = special(VK_NEXT), kHome = special(VK_HOME), kEnd = special(VK_END);
const Key kTab = special(VK_TAB, 0x0F), kDel = special(VK_DELETE, 0x53), kIns = special(VK_INSERT, 0x52);
const Key kBack = special(VK_BACK, 0x0E);
// The virtual key and the scan code count up together from F1, so fkey(3) is VK_F3 with scan code
// 0x3D.
Key fkey(int n)
{
    return special(static_cast<kw_uint16>(VK_F1 + n - 1), static_cast<kw_uint16>(0x3B + n - 1));
}

// Complete expected lists and not single codes: a second notification, or a different one, fails
// the comparison.
const std::vector<kw_int32> jumped = {PatternEditorControl::NotifyCursorJumped};
const std::vector<kw_int32> refreshed = {PatternEditorControl::NotifyRefreshDisplays};

// Shared by both modes, which bind these eight keys alike. The expected rows assume the default
// grid of 64 rows and 8 channels, so End lands on row 63. A page is 16 rows: 20 goes to 4 and 5
// goes to 21. Left from inner column 0 enters the previous channel at its last column, 7. Only the
// vertical moves notify.
std::vector<KeyCase> movementCases(EditModes m)
{
    return {
        {"Left", m, {}, kLeft, at, nothing(), cursorTo({1, 5, 7}), {}},
        {"Right", m, {}, kRight, at, nothing(), cursorTo({2, 5, 1}), {}},
        {"Up", m, {}, kUp, at, nothing(), cursorTo({2, 4, 0}), jumped},
        {"Down", m, {}, kDown, at, nothing(), cursorTo({2, 6, 0}), jumped},
        {"PageUp", m, {}, kPrior, {2, 20, 0}, nothing(), cursorTo({2, 4, 0}), jumped},
        {"PageDown", m, {}, kNext, at, nothing(), cursorTo({2, 21, 0}), jumped},
        {"Home", m, {}, kHome, at, nothing(), cursorTo({2, 0, 0}), jumped},
        {"End", m, {}, kEnd, at, nothing(), cursorTo({2, 63, 0}), jumped},
    };
}

std::vector<KeyCase> ownCases()
{
    const EditModes m = EditModeZarvoTracker;
    std::vector<KeyCase> v = movementCases(m);
    // Tabbing back first goes to column 0 of the same channel, from {2,5,3} to {2,5,0}, and from
    // column 0 to the previous channel. Backspace moves up a row and deletes there, so pressed on
    // row 5 it removes row 4. Plain Delete is missing because the own mode has no row for it. Each
    // row added here must match one in the grid's table, since the sizes are compared further
    // down.
    const std::vector<KeyCase> rows = {
        {"Tab", m, {}, kTab, {2, 5, 3}, nothing(), cursorTo({3, 5, 0}), {}},
        // Shift is the own mode's selection modifier: Tab anchors and extends.
        {"ShiftTab", m, {shiftKey}, kTab, {2, 5, 3}, nothing(),
         both(cursorTo({3, 5, 0}), select({2, 5, 3}, {3, 5, 0})), {}},
        {"AltTab", m, {altKey}, kTab, {2, 5, 3}, nothing(), cursorTo({2, 5, 0}), {}},
        {"AltShiftTab", m, {altKey, shiftKey}, kTab, at, nothing(), cursorTo({1, 5, 0}), {}},
        {"ShiftDelete", m, {shiftKey}, kDel, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataEntire(&g); }), {}},
        {"CtrlDelete", m, {ctrlKey}, kDel, {2, 5, 4}, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataVolumeAndEffect(&g); }), {}},
        {"AltDelete", m, {altKey}, kDel, {2, 5, 6}, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataEffect(&g); }), {}},
        {"Insert", m, {}, kIns, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl&) { e.insertNote(2, 5); }), {}},
        {"ShiftInsert", m, {shiftKey}, kIns, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl&) { e.insertLine(5); }), {}},
        {"Backspace", m, {}, kBack, at, nothing(),
         both(cursorTo({2, 4, 0}), model([](PatternEditor& e, PatternEditorControl&) { e.deleteNote(2, 4); })), {}},
        {"ShiftBackspace", m, {shiftKey}, kBack, at, nothing(),
         both(cursorTo({2, 4, 0}), model([](PatternEditor& e, PatternEditorControl&) { e.deleteLine(4); })), {}},
        {"CtrlZ", m, {ctrlKey}, letter('z'), at, typedNote,
         model([](PatternEditor& e, PatternEditorControl&) { e.undo(); }), refreshed},
        {"CtrlY", m, {ctrlKey}, letter('y'), at, typedAndUndone,
         model([](PatternEditor& e, PatternEditorControl&) { e.redo(); }), refreshed},
        {"CtrlX", m, {ctrlKey}, letter('x'), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.cut(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"CtrlC", m, {ctrlKey}, letter('c'), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.copy(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"CtrlShiftV", m, {ctrlKey, shiftKey}, letter('v'), at, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypeSelection, true, at), {}},
        {"CtrlV", m, {ctrlKey}, letter('v'), at, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypeSelection, false, at), {}},
        {"CtrlA", m, {ctrlKey}, letter('a'), at, nothing(), select({0, 0, 0}, {7, 63, 7}), {}},
        {"ShiftM", m, {shiftKey}, letter('m'), at, nothing(), mute({2}), {}},
        {"CtrlShiftM", m, {ctrlKey, shiftKey}, letter('m'), at, mute({3}), mute({0, 1, 2, 3, 4, 5, 6, 7}), {}},
        {"CtrlI", m, {ctrlKey}, letter('i'), at, select({2, 0, 0}, {2, 12, 7}),
         model([](PatternEditor& e, PatternEditorControl&) { e.interpolateValuesInSelection(); }), {}},
    };
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

std::vector<KeyCase> ft2Cases()
{
    // The grid is switched to this mode before each case, so a row that still has its own-mode
    // modifiers would be looked up in the wrong table and fail.
    const EditModes m = EditModeFastTracker;
    // The full range of channel 2, the channel of the start position. A track key works on the
    // cursor's channel from the first row to the last, whatever row the cursor is on.
    const Position cutTrack0 = {2, 0, 0}, cutTrack1 = {2, 63, 7};
    const Position all0 = {0, 0, 0}, all1 = {7, 63, 7};
    std::vector<KeyCase> v = movementCases(m);
    // The function keys follow a grid: F3 cuts, F4 copies, F5 pastes and F6 pastes porously, while
    // Shift selects the track, Ctrl the pattern and Alt the selection. Track and pattern pastes
    // start at row 0, selection pastes at the cursor. The undo and clipboard letters need Alt and
    // Ctrl together here, where the own mode takes Ctrl alone.
    const std::vector<KeyCase> rows = {
        {"Tab", m, {}, kTab, {2, 5, 3}, nothing(), cursorTo({3, 5, 0}), {}},
        {"ShiftTab", m, {shiftKey}, kTab, {2, 5, 3}, nothing(), cursorTo({2, 5, 0}), {}},
        // Alt is the FT2 mode's selection modifier.
        {"AltTab", m, {altKey}, kTab, {2, 5, 3}, nothing(),
         both(cursorTo({3, 5, 0}), select({2, 5, 3}, {3, 5, 0})), {}},
        {"AltShiftTab", m, {altKey, shiftKey}, kTab, at, nothing(), cursorTo({1, 5, 0}), {}},
        {"Delete", m, {}, kDel, {2, 5, 1}, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotData(&g); }), {}},
        {"ShiftDelete", m, {shiftKey}, kDel, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataEntire(&g); }), {}},
        {"CtrlDelete", m, {ctrlKey}, kDel, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataVolumeAndEffect(&g); }), {}},
        {"AltDelete", m, {altKey}, kDel, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl& g) { e.deleteCursorSlotDataEffect(&g); }), {}},
        {"Insert", m, {}, kIns, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl&) { e.insertNote(2, 5); }), {}},
        {"ShiftInsert", m, {shiftKey}, kIns, at, nothing(),
         model([](PatternEditor& e, PatternEditorControl&) { e.insertLine(5); }), {}},
        {"Backspace", m, {}, kBack, at, nothing(),
         both(cursorTo({2, 4, 0}), model([](PatternEditor& e, PatternEditorControl&) { e.deleteNote(2, 4); })), {}},
        {"ShiftBackspace", m, {shiftKey}, kBack, at, nothing(),
         both(cursorTo({2, 4, 0}), model([](PatternEditor& e, PatternEditorControl&) { e.deleteLine(4); })), {}},
        {"ShiftF3", m, {shiftKey}, fkey(3), at, nothing(),
         copyOrCut(PatternEditor::ClipBoardTypeTrack, true, cutTrack0, cutTrack1), {}},
        {"ShiftF4", m, {shiftKey}, fkey(4), at, nothing(),
         copyOrCut(PatternEditor::ClipBoardTypeTrack, false, cutTrack0, cutTrack1), {}},
        {"ShiftF5", m, {shiftKey}, fkey(5), {2, 5, 3}, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypeTrack, false, {2, 0, 0}), {}},
        {"ShiftF6", m, {shiftKey}, fkey(6), {2, 5, 3}, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypeTrack, true, {2, 0, 0}), {}},
        {"CtrlF3", m, {ctrlKey}, fkey(3), at, nothing(), copyOrCut(PatternEditor::ClipBoardTypePattern, true, all0, all1),
         {}},
        {"CtrlF4", m, {ctrlKey}, fkey(4), at, nothing(),
         copyOrCut(PatternEditor::ClipBoardTypePattern, false, all0, all1), {}},
        {"CtrlF5", m, {ctrlKey}, fkey(5), at, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypePattern, false, {0, 0, 0}), {}},
        {"CtrlF6", m, {ctrlKey}, fkey(6), at, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypePattern, true, {0, 0, 0}), {}},
        {"AltF3", m, {altKey}, fkey(3), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.cut(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"AltF4", m, {altKey}, fkey(4), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.copy(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"AltF5", m, {altKey}, fkey(5), at, holedBlockCopied, paste(PatternEditor::ClipBoardTypeSelection, false, at),
         {}},
        {"AltF6", m, {altKey}, fkey(6), at, holedBlockCopied, paste(PatternEditor::ClipBoardTypeSelection, true, at),
         {}},
        {"AltCtrlZ", m, {altKey, ctrlKey}, letter('z'), at, typedNote,
         model([](PatternEditor& e, PatternEditorControl&) { e.undo(); }), refreshed},
        {"AltCtrlY", m, {altKey, ctrlKey}, letter('y'), at, typedAndUndone,
         model([](PatternEditor& e, PatternEditorControl&) { e.redo(); }), refreshed},
        {"AltCtrlX", m, {altKey, ctrlKey}, letter('x'), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.cut(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"AltCtrlC", m, {altKey, ctrlKey}, letter('c'), at, blockSelected,
         model([](PatternEditor& e, PatternEditorControl&) { e.copy(PatternEditor::ClipBoardTypeSelection); }), {}},
        {"AltCtrlV", m, {altKey, ctrlKey}, letter('v'), at, holedBlockCopied,
         paste(PatternEditor::ClipBoardTypeSelection, false, at), {}},
        {"AltCtrlA", m, {altKey, ctrlKey}, letter('a'), at, nothing(), select({0, 0, 0}, {7, 63, 7}), {}},
        {"ShiftM", m, {shiftKey}, letter('m'), at, nothing(), mute({2}), {}},
        {"CtrlShiftM", m, {ctrlKey, shiftKey}, letter('m'), at, nothing(), mute({0, 1, 2, 3, 4, 5, 6, 7}), {}},
        {"ShiftI", m, {shiftKey}, letter('i'), at, select({2, 0, 0}, {2, 12, 7}),
         model([](PatternEditor& e, PatternEditorControl&) { e.interpolateValuesInSelection(); }), {}},
    };
    v.insert(v.end(), rows.begin(), rows.end());

    // The scan-code table: macros on the digit row, channel jumps on the
    // letter rows, the row step on the key left of 1.
    static const char digits[] = "1234567890";
    static const char* const names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    // KeyCase keeps only a char pointer to its name, so the composed names need storage that
    // outlives the returned vector.
    static std::vector<std::string> labels;
    // This function runs more than once, for the instantiation and again in the size check.
    // Filling the list only when empty keeps the indexes right, and it must be complete before the
    // first c_str() is taken: growing the vector later could move the strings and leave earlier
    // cases with dangling names. Indexes 0 to 9 are Alt+Shift digits, 10 to 19 Alt digits, 20 to
    // 35 Alt letters.
    if (labels.empty()) {
        for (int i = 0; i < 10; i++)
            labels.push_back(std::string("AltShift") + names[i]);
        for (int i = 0; i < 10; i++)
            labels.push_back(std::string("Alt") + names[i]);
        for (const char* l = "qwertyuiasdfghjk"; *l; l++)
            labels.push_back(std::string("Alt") + static_cast<char>(*l & ~0x20));
    }
    for (int i = 0; i < 10; i++) {
        // The macro number is the digit itself and not its place in the row, so the 0 key, last in
        // the list, means macro 0 and not 10.
        const int macro = digits[i] - '0';
        v.push_back({labels[i].c_str(), m, {altKey, shiftKey}, digit(digits[i]), {2, 5, 6}, macrosSet,
                     readMacro(macro), {}});
    }
    for (int i = 0; i < 10; i++) {
        const int macro = digits[i] - '0';
        // These start in inner column 3 and the reading cases above in column 6, so macros are
        // tried from both the volume and the effect columns.
        v.push_back({labels[10 + i].c_str(), m, {altKey}, digit(digits[i]), {2, 5, 3}, macrosSet, writeMacro(macro),
                     {}});
    }
    const char* letters = "qwertyuiasdfghjk";
    for (int i = 0; i < 16; i++)
        v.push_back({labels[20 + i].c_str(), m, {altKey}, letter(letters[i]), {5, 9, 4}, nothing(),
                     cursorTo({i % 8, 9, 4}), {}});
    v.push_back({"LeftOfOne", m, {}, special(0xC0, 0x29, '`'), at, nothing(), step(2), refreshed});
    v.push_back({"ShiftLeftOfOne", m, {shiftKey}, special(0xC0, 0x29, '~'), at, nothing(), step(0), refreshed});
    return v;
}

// Needs no members: each run builds its two grids itself, so no grid state passes from one case to
// the next.
class KeyTables : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyTables, EachRowDoesWhatTheModelDoes)
{
    const KeyCase& c = GetParam();
    // The clipboards are shared: each grid is prepared and run in turn.
    auto prepare = [&c](GridRig& r) {
        // Seeding comes first because a preparation may copy into the clipboards itself. The start
        // position is set again after c.prepare, since typedNote and others move the cursor, and
        // the recorded notifications are cleared last so that only those of the key remain.
        seedClipboards();
        r.grid->switchEditMode(c.mode);
        r.editor()->setCursor(c.start);
        c.prepare(r);
        r.editor()->setCursor(c.start);
        r.standIn.clear();
    };
    GridRig rig;
    prepare(rig);
    rig.chord(c.modifiers, c.key);
    // Must be taken before the twin is prepared, because that reseeds the clipboards this snapshot
    // reads.
    const State got = State::of(rig);

    GridRig twin;
    prepare(twin);
    // The edit mode is the same on the twin, but no key is pressed: the expectation calls the
    // model directly and so does not depend on the table lookup.
    c.expected(twin);
    const State want = State::of(twin);

    expectSame(got, want, c.name);
    // Notifications are compared with the case's own list and not with the twin, whose direct
    // model calls bypass the key handling.
    EXPECT_EQ(rig.standIn.codes, c.codes) << c.name;
}

// Test names in this framework must be unique and made of letters, digits and underscores, which
// is why cases are called LeftOfOne and not by the character. The Tab row becomes OwnTab or
// FT2Tab.
std::string caseName(const ::testing::TestParamInfo<KeyCase>& info)
{
    return std::string(info.param.mode == EditModeZarvoTracker ? "Own" : "FT2") + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Own, KeyTables, ::testing::ValuesIn(ownCases()), caseName);
INSTANTIATE_TEST_SUITE_P(FT2, KeyTables, ::testing::ValuesIn(ft2Cases()), caseName);

// Guards completeness: a binding added to the grid without a case here, or a case without a
// binding, breaks a count. The own mode has 8 movement rows plus 21 others, 29 together; the FT2
// mode has 8 plus 33 key rows and 38 scan-code rows, made of 20 digits, 16 letters and 2 step
// keys.
TEST(KeyTables, TheTablesHoldTheirRows)
{
    GridRig rig;
    EXPECT_EQ(rig.grid->getOwnKeyTable()->getNumBindings(), 29u);
    EXPECT_EQ(rig.grid->getFT2KeyTable()->getNumBindings(), 41u);
    EXPECT_EQ(rig.grid->getFT2ScanTable()->getNumBindings(), 38u);
    EXPECT_EQ(ownCases().size(), 29u);
    EXPECT_EQ(ft2Cases().size(), 41u + 38u);
    // Also fixes that a new grid starts in the own mode, as no switch has happened yet.
    EXPECT_EQ(rig.grid->getScanTable(), nullptr) << "the own mode looks no scan code up";
    rig.grid->switchEditMode(EditModeFastTracker);
    EXPECT_EQ(rig.grid->getScanTable(), rig.grid->getFT2ScanTable());
    EXPECT_EQ(rig.grid->getSelectionModifier(), ModAlt);
    // The mode value is stored as given while the tables stay those of the last known mode, here
    // the FT2 ones. The order of the calls therefore decides what this expects.
    rig.grid->switchEditMode(static_cast<EditModes>(7));
    EXPECT_EQ(rig.grid->getKeyTable(), rig.grid->getFT2KeyTable()) << "an unknown mode keeps the tables";
    EXPECT_EQ(rig.grid->getEditMode(), static_cast<EditModes>(7));
}

// --- Keys no table takes --------------------------------------------------------

TEST(GridKeys, FunctionKeysSetTheOctaveAndJumpToTheQuarters)
{
    for (EditModes mode : {EditModeZarvoTracker, EditModeFastTracker}) {
        GridRig rig(64, 8);
        rig.grid->switchEditMode(mode);
        rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
        rig.grid->setRow(40);
        // Taken after setRow, which may itself scroll in this mode, so the later comparison
        // concerns the octave keys alone.
        const int view = rig.grid->getFirstVisibleRow();
        for (int f = 1; f <= 8; f++) {
            rig.standIn.clear();
            rig.key(fkey(f));
            EXPECT_EQ(rig.editor()->getCurrentOctave(), f) << mode;
            EXPECT_EQ(rig.standIn.codes, refreshed) << mode;
        }
        EXPECT_EQ(rig.grid->getFirstVisibleRow(), view) << "an octave key does not scroll";
        // Quarters of 64 rows, F9 being the first. The view check stands before this loop because
        // these keys do move the cursor.
        const int rows[4] = {0, 16, 32, 48};
        for (int f = 9; f <= 12; f++) {
            rig.standIn.clear();
            rig.key(fkey(f));
            EXPECT_EQ(rig.cursor().row, rows[f - 9]) << mode << " F" << f;
            EXPECT_EQ(rig.standIn.codes, jumped);
        }
        // With Shift the row keys do nothing here.
        rig.grid->setRow(7);
        rig.chord({shiftKey}, fkey(9));
        EXPECT_EQ(rig.cursor().row, 7) << mode;
    }
}

// The quarter is rounded down before it is multiplied: 10 / 4 is 2, giving rows 2, 4 and 6.
// Multiplying first would give 2, 5 and 7, so the order of the arithmetic is part of what is
// checked.
TEST(GridKeys, QuartersOfATenRowPattern)
{
    GridRig rig(10, 4);
    const int rows[3] = {2, 4, 6};
    for (int f = 10; f <= 12; f++) {
        rig.key(fkey(f));
        EXPECT_EQ(rig.cursor().row, rows[f - 10]);
    }
}

// A zero stands for a refused key, for which the cell and the cursor must stay as they were.
struct NoteCase
{
    int octave;
    Key key;
    int note; // 0: nothing written
};

// The lower row starts at (octave - 1) * 12 + 1 and the upper row an octave above: in octave 5, Z
// gives 49 and Q gives 61, and the comma continues the lower row to 61 as well. At the ends the
// result falls outside and is refused: octave 8 Q would be 97 and octave 0 Z would be -11, while
// octave 0 Q is still 1.
const NoteCase noteCases[] = {
    {5, letter('q'), 61}, {5, letter('z'), 49},          {5, special(0xBC, 0x33, ','), 61},
    {5, digit('2'), 62},  {8, letter('q'), 0},            {8, letter('z'), 85},
    {8, letter('u'), 0},  {1, letter('z'), 1},            {1, letter('i'), 25},
    {0, letter('z'), 0},  {0, special(0xBC, 0x33, ','), 1}, {0, letter('q'), 1},
    {4, special(0xDC, 0x2B, '\\'), 55},                     {4, special(0xDD, 0x1B, ']'), 68},
};

TEST(GridKeys, NoteKeysPlayTwoRowsAroundTheOctave)
{
    for (const NoteCase& c : noteCases) {
        // A new grid for each case, so the octave and the cell from one case cannot influence the
        // next.
        GridRig rig(64, 4);
        rig.editor()->setCurrentOctave(c.octave);
        rig.editor()->setCursor(Position{1, 3, 0});
        const Cell before = rig.cell(1, 3);
        rig.key(c.key);
        const std::string what = "octave " + std::to_string(c.octave) + " scan " + std::to_string(c.key.scan);
        if (c.note == 0) {
            EXPECT_EQ(rig.cell(1, 3), before) << what;
            EXPECT_EQ(rig.cursor().row, 3) << what;
        } else {
            EXPECT_EQ(rig.cell(1, 3).note, c.note) << what;
            EXPECT_EQ(rig.cell(1, 3).ins, 1) << what << ": the current instrument";
            EXPECT_EQ(rig.cursor().row, 4) << what << ": the cursor advances";
        }
        // The lookup reports a refused key as -1, not as the 0 used in the table, so the value is
        // translated before comparing.
        EXPECT_EQ(rig.grid->ScanCodeToNote(static_cast<kw_int16>(c.key.scan)), c.note == 0 ? -1 : c.note) << what;
    }
}

// Note 121 is the key-off. Scan code 0x29 separates the modes: a key-off in the own mode, but -1
// in the FT2 mode, where that key changes the row step.
TEST(GridKeys, KeyOffComesFromTheirKeysInEachMode)
{
    for (EditModes mode : {EditModeZarvoTracker, EditModeFastTracker}) {
        GridRig rig(64, 4);
        rig.grid->switchEditMode(mode);
        for (kw_int16 scan : {0x02, 0x56, 256})
            EXPECT_EQ(rig.grid->ScanCodeToNote(scan), 121) << mode << " " << scan;
        EXPECT_EQ(rig.grid->ScanCodeToNote(0x29), mode == EditModeZarvoTracker ? 121 : -1);
        EXPECT_EQ(rig.grid->ScanCodeToNote(257), -1);
        // The pattern is emptied so that an instrument of 0 afterwards shows that none was
        // written.
        rig.editor()->clearPattern();
        rig.editor()->setCursor(Position{0, 0, 0});
        rig.key(digit('1'));
        EXPECT_EQ(rig.cell(0, 0).note, 121) << mode;
        EXPECT_EQ(rig.cell(0, 0).ins, 0) << "a key-off writes no instrument";
        // The key-off before has advanced the cursor to row 1, so this key acts there. In the FT2
        // mode the row must still be 1 afterwards, as the step key enters nothing.
        rig.key(special(0xC0, 0x29, '`'));
        if (mode == EditModeZarvoTracker) {
            EXPECT_EQ(rig.cell(0, 1).note, 121);
        } else {
            EXPECT_EQ(rig.grid->rowInsertAdd, 2) << "the FT2 step key";
            EXPECT_EQ(rig.cursor().row, 1);
        }
    }
}

// Digits, letters and volume commands per inner column: the cell the
// model holds afterwards in FT2 notation.
struct EntryCase
{
    int inner;
    const char* typed;
    int ins, volume, effect, operand; // expected; -1: the column as it was
};

TEST(GridKeys, DigitsLettersAndVolumeCommandsPerColumn)
{
    // An empty pattern: every column starts empty.
    // A slide or vibrato speed typed with its command starts at 1.
    const EntryCase cases[] = {
        {1, "1", 0x10, -1, -1, -1},  {2, "a", 0x0A, -1, -1, -1}, {1, "g", 0, -1, -1, -1},
        {3, "4", -1, 0x50, -1, -1},  {3, "5", -1, 0, -1, -1},
        {3, "+", -1, 0x71, -1, -1},  {3, "-", -1, 0x61, -1, -1}, {3, "d", -1, 0x81, -1, -1},
        {3, "D", -1, 0, -1, -1},     {3, "u", -1, 0x91, -1, -1}, {3, "s", -1, 0xA1, -1, -1},
        {3, "v", -1, 0xB0, -1, -1},  {3, "p", -1, 0xC0, -1, -1}, {3, "l", -1, 0xD1, -1, -1},
        {3, "<", -1, 0xD1, -1, -1},  {3, "r", -1, 0xE1, -1, -1}, {3, ">", -1, 0xE1, -1, -1},
        {3, "m", -1, 0xF0, -1, -1},  {4, "+", -1, 0, -1, -1},    {4, "8", -1, 0x18, -1, -1},
        {4, "d", -1, 0x1D, -1, -1},  {5, "g", -1, -1, 16, 0},    {5, "G", -1, -1, 16, 0},
        {5, "r", -1, -1, 27, 0},     {5, "!", -1, -1, 0, 0},     {5, "f", -1, -1, 15, 0},
        {6, "3", -1, -1, -1, 0x30},  {7, "e", -1, -1, -1, 0x0E},
    };
    for (const EntryCase& c : cases) {
        GridRig rig(64, 4);
        rig.editor()->clearPattern();
        rig.editor()->setCursor(Position{0, 2, c.inner});
        for (const char* p = c.typed; *p; p++) {
            const char k = *p;
            // Setting bit 0x20 folds upper case onto lower case for the range test only; the key
            // is built from the unchanged character, which the d and D cases need.
            const bool isLetter = (k | 0x20) >= 'a' && (k | 0x20) <= 'z';
            // Signs are sent with virtual key and scan code 0, so only the character can identify
            // them.
            rig.key(k >= '0' && k <= '9' ? digit(k) : isLetter ? letter(k) : special(0, 0, static_cast<kw_uint16>(k)));
        }
        PatternTools t;
        t.setPosition(&rig.pattern(), 0, 2);
        kw_int32 e0 = 0, o0 = 0, e1 = 0, o1 = 0;
        // Slot 0 holds what the volume columns show and slot 1 the effect columns. Both are
        // converted to FT2 notation before comparing, as the expected values are written in it.
        t.getEffect(0, e0, o0);
        t.getEffect(1, e1, o1);
        PatternTools::convertEffectsToFT2(e0, o0);
        PatternTools::convertEffectsToFT2(e1, o1);
        const std::string what = std::string("inner ") + std::to_string(c.inner) + " typed " + c.typed;
        // For instrument and volume, -1 is checked as 0, since the pattern was emptied first.
        EXPECT_EQ(static_cast<int>(t.getInstrument()), c.ins == -1 ? 0 : c.ins) << what;
        EXPECT_EQ(PatternTools::getVolumeFromEffect(e0, o0), c.volume == -1 ? 0 : c.volume) << what;
        // For effect and operand, -1 means that no check is made at all.
        if (c.effect != -1) {
            EXPECT_EQ(e1, c.effect) << what;
        }
        if (c.operand != -1) {
            EXPECT_EQ(o1, c.operand) << what;
        }
    }
}

// The own mode has no row for Ctrl+7, so the key goes on to the entry code, which accepts a digit
// in spite of the modifier. Inner column 2 is the low instrument digit, hence 0x07.
TEST(GridKeys, DigitsTypedWithCtrlAreStillWritten)
{
    GridRig rig(64, 4);
    rig.editor()->setCursor(Position{0, 2, 2});
    rig.chord({ctrlKey}, digit('7'));
    EXPECT_EQ(rig.cell(0, 2).ins, 0x07);
}

TEST(GridKeys, DeleteClearsTheFieldOrTheSelection)
{
    // Own mode: Delete has no row, the entry handles it.
    GridRig rig(64, 8);
    const Cell filled = rig.cell(2, 5);
    // Stops the test if the cell is empty, since clearing it would then prove nothing.
    ASSERT_NE(filled.note, 0);
    rig.editor()->setCursor(Position{2, 5, 0});
    rig.key(kDel);
    EXPECT_EQ(rig.cell(2, 5).note, 0);
    EXPECT_EQ(rig.cell(2, 5).ins, filled.ins) << "only the note goes";
    EXPECT_EQ(rig.cursor().row, 6);
    // In the instrument column the instrument goes.
    rig.editor()->setCursor(Position{3, 9, 2});
    rig.key(kDel);
    EXPECT_EQ(rig.cell(3, 9).ins, 0);
    // With a selection its cells are cleared and nothing else happens.
    rig.editor()->setSelectionStart(Position{0, 20, 0});
    rig.editor()->setSelectionEnd(Position{1, 22, 7});
    // The cursor is placed outside the selected block, so the checks after the key can tell a
    // cleared selection from a cleared cursor cell and from an advancing cursor.
    rig.editor()->setCursor(Position{5, 30, 0});
    const Cell untouched = rig.cell(5, 30);
    rig.key(kDel);
    for (int r = 20; r <= 22; r++)
        for (int c = 0; c <= 1; c++)
            EXPECT_EQ(rig.cell(c, r), (Cell{0, 0, 0, 0, 0, 0})) << c << "," << r;
    EXPECT_EQ(rig.cell(5, 30), untouched);
    EXPECT_EQ(rig.cursor(), (Position{5, 30, 0}));
    // Delete with a modifier in the note column is a row of the table.
    rig.editor()->setCursor(Position{6, 40, 0});
    // Channel and row -1 stand for no selection, the same values that selecting all twice leaves
    // behind. The block from the step above would otherwise still be selected.
    rig.editor()->setSelectionStart(Position{-1, -1, 0});
    rig.editor()->setSelectionEnd(Position{-1, -1, 7});
    rig.chord({shiftKey}, kDel);
    EXPECT_EQ(rig.cell(6, 40), (Cell{0, 0, 0, 0, 0, 0}));
}

// --- Rows that must not fire --------------------------------------------------

TEST(GridKeys, ExactModifiersOnly)
{
    GridRig rig(64, 8);
    const pattern_test::Image before = pattern_test::Image::of(rig.pattern());
    rig.editor()->setCursor(Position{4, 10, 0});
    rig.editor()->writeNote(30, true, nullptr);
    const pattern_test::Image typed = pattern_test::Image::of(rig.pattern());
    // Ctrl+Shift+Z is no undo in the own mode, and neither is Alt+Ctrl+Z.
    rig.chord({ctrlKey, shiftKey}, letter('z'));
    rig.chord({ctrlKey, altKey}, letter('z'));
    EXPECT_TRUE(pattern_test::Image::of(rig.pattern()) == typed);
    // Returning to the first image also shows that the two rejected chords left the undo step
    // unused.
    rig.chord({ctrlKey}, letter('z'));
    EXPECT_TRUE(pattern_test::Image::of(rig.pattern()) == before);
    // In the FT2 mode Ctrl+Z alone is nothing either.
    rig.grid->switchEditMode(EditModeFastTracker);
    // Comparing with the earlier image works only if this note lands on channel 4, row 10 again,
    // so the cursor must still be there after the undo.
    rig.editor()->writeNote(30, true, nullptr);
    rig.chord({ctrlKey}, letter('z'));
    EXPECT_TRUE(pattern_test::Image::of(rig.pattern()) == typed);
    // The movement rows take any modifiers.
    rig.editor()->setCursor(Position{4, 10, 0});
    rig.chord({ctrlKey, altKey, shiftKey}, kDown);
    EXPECT_EQ(rig.cursor().row, 11);
}

TEST(GridKeys, ScanCodesComeBeforeEntry)
{
    // FT2: Alt+1 writes macro 1 and does not type a digit, though digits
    // with modifiers are otherwise written.
    GridRig rig(64, 4);
    rig.grid->switchEditMode(EditModeFastTracker);
    rig.editor()->setMacroOperands(1, Effects::SetVolume, 0x20);
    rig.editor()->setCursor(Position{0, 0, 3});
    // The cursor is in the volume column, where a plain digit would be accepted. Only the order of
    // the lookups, scan codes first, makes the macro win.
    rig.chord({altKey}, digit('1'));
    PatternTools t;
    t.setPosition(&rig.pattern(), 0, 0);
    kw_int32 e = 0, o = 0;
    t.getEffect(0, e, o);
    EXPECT_EQ(e, Effects::SetVolume);
    EXPECT_EQ(o, 0x20);
    EXPECT_EQ(rig.cursor().row, 1);
    // Alt+A on a 4-channel pattern: channel 8 mod 4.
    rig.editor()->setCursor(Position{3, 1, 0});
    rig.chord({altKey}, letter('a'));
    EXPECT_EQ(rig.cursor().channel, 0);
}

// --- Keyboard selection and wraps -------------------------------------------------

TEST(GridKeys, ShiftDownAnchorsFirstAndExtendsAfter)
{
    GridRig rig(64, 8);
    rig.editor()->setCursor(Position{2, 5, 3});
    // Shift is pressed once and held across several keys instead of using chord(), because the
    // anchor belongs to one continuous hold and a release ends it.
    rig.press(shiftKey);
    rig.key(kDown);
    EXPECT_EQ(rig.editor()->getSelection().start, (Position{2, 5, 3}));
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 5, 3})) << "the first arrow only anchors";
    EXPECT_EQ(rig.cursor(), (Position{2, 6, 3}));
    rig.key(kDown);
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 7, 3}));
    rig.key(kRight);
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 7, 4}));
    rig.release(shiftKey);
    // A new Shift starts a new anchor; Page Down extends on its first press.
    rig.press(shiftKey);
    // Unlike the first arrow, the first Page Down already moves the end: from row 7 by 16 rows to
    // 23, with the anchor at the cursor's old place.
    rig.key(kNext);
    EXPECT_EQ(rig.editor()->getSelection().start, (Position{2, 7, 4}));
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 23, 4}));
    rig.release(shiftKey);
    // Alt+Shift extends an existing selection in both modes.
    rig.chord({altKey, shiftKey}, kUp);
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 22, 4}));
    // Without a modifier the cursor moves and the selection stays.
    rig.key(kUp);
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 22, 4}));
}

TEST(GridKeys, TheFT2ModeSelectsWithAlt)
{
    GridRig rig(64, 8);
    rig.grid->switchEditMode(EditModeFastTracker);
    rig.editor()->setCursor(Position{2, 5, 0});
    rig.press(altKey);
    // The first press only anchors at row 5 and moves the cursor; the second sets the end to row
    // 7.
    rig.key(kDown);
    rig.key(kDown);
    rig.release(altKey);
    EXPECT_EQ(rig.editor()->getSelection().start, (Position{2, 5, 0}));
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 7, 0}));
    // Shift+Down is no selection there.
    rig.chord({shiftKey}, kDown);
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{2, 7, 0}));
    EXPECT_EQ(rig.cursor().row, 8);
}

// A case for the pattern's borders, run in the own mode on 64 rows and 8 channels. No twin is
// used: the end position and the notifications are given literally.
struct WrapCase
{
    const char* name;
    std::vector<Modifier> modifiers;
    Key key;
    Position start, end;
    std::vector<kw_int32> codes;
};

TEST(GridKeys, TheEdgesWrapOrStop)
{
    // Each list is compared in order: the first code tells which border was met, and the second is
    // the same for all four.
    const std::vector<kw_int32> up = {1, 6}, down = {2, 6}, pageUp = {3, 6}, pageDown = {4, 6};
    // Single steps wrap, pages stop at the first or last row, and with Shift held the cursor stops
    // instead of wrapping, so a selection cannot jump to the far side. Sideways moves wrap within
    // the row: right from {7,3,7} gives {0,3,0}. Shift+Tab on the last channel goes to its last
    // column, 7.
    const WrapCase cases[] = {
        {"UpWraps", {}, kUp, {2, 0, 0}, {2, 63, 0}, up},
        {"UpStopsWithShift", {shiftKey}, kUp, {2, 0, 0}, {2, 0, 0}, {}},
        {"DownWraps", {}, kDown, {2, 63, 0}, {2, 0, 0}, down},
        {"PageUpStops", {}, kPrior, {2, 5, 0}, {2, 0, 0}, pageUp},
        {"PageDownStops", {}, kNext, {2, 60, 0}, {2, 63, 0}, pageDown},
        {"RightWraps", {}, kRight, {7, 3, 7}, {0, 3, 0}, {}},
        {"RightStopsWithShift", {shiftKey}, kRight, {7, 3, 7}, {7, 3, 7}, {}},
        {"LeftWraps", {}, kLeft, {0, 3, 0}, {7, 3, 7}, {}},
        {"LeftStopsWithShift", {shiftKey}, kLeft, {0, 3, 0}, {0, 3, 0}, {}},
        {"TabWraps", {}, kTab, {7, 3, 2}, {0, 3, 0}, {}},
        {"ShiftTabStopsOnTheLastChannel", {shiftKey}, kTab, {7, 3, 2}, {7, 3, 7}, {}},
        {"AltTabWrapsBack", {altKey}, kTab, {0, 3, 0}, {7, 3, 0}, {}},
    };
    for (const WrapCase& c : cases) {
        GridRig rig(64, 8);
        rig.editor()->setCursor(c.start);
        rig.chord(c.modifiers, c.key);
        EXPECT_EQ(rig.cursor(), c.end) << c.name;
        EXPECT_EQ(rig.standIn.codes, c.codes) << c.name;
    }
    // An application that answers places the cursor itself.
    GridRig rig(64, 8);
    // A nonzero answer takes over the handling, so the grid does not wrap to row 63 and the cursor
    // keeps the row -1 it had when the application was asked.
    rig.standIn.answers[PatternEditorControl::NotifyAboveFirstRow] = 1;
    rig.editor()->setCursor(Position{2, 0, 0});
    rig.key(kUp);
    EXPECT_EQ(rig.cursor().row, -1) << "left as the application found it";
}

// The step runs from 0 to 16 and closes on itself: up from 16 gives 0, and down from 0 gives 16.
// The second press relies on the first having left 0.
TEST(GridKeys, TheStepKeysWrap)
{
    GridRig rig(64, 8);
    rig.grid->switchEditMode(EditModeFastTracker);
    rig.grid->rowInsertAdd = 16;
    rig.key(special(0xC0, 0x29, '`'));
    EXPECT_EQ(rig.grid->rowInsertAdd, 0);
    rig.chord({shiftKey}, special(0xC0, 0x29, '~'));
    EXPECT_EQ(rig.grid->rowInsertAdd, 16);
}

// The same chord selects or clears depending on the selection it finds. Clearing keeps inner
// columns 0 and 7 and sets only channel and row to -1.
TEST(GridKeys, SelectAllTwiceDeselects)
{
    GridRig rig(64, 8);
    rig.chord({ctrlKey}, letter('a'));
    EXPECT_TRUE(rig.grid->hasValidSelection());
    rig.chord({ctrlKey}, letter('a'));
    EXPECT_FALSE(rig.grid->hasValidSelection());
    EXPECT_EQ(rig.editor()->getSelection().start, (Position{-1, -1, 0}));
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{-1, -1, 7}));
}

TEST(GridKeys, CopyRepaintsWithoutScrolling)
{
    GridRig rig(64, 8);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->setRow(50);
    // Set after setRow, which may scroll in this mode, so the view starts at row 0 while the
    // cursor stands on row 50.
    rig.grid->setFirstVisibleRow(0);
    rig.editor()->setSelectionStart(Position{0, 0, 0});
    rig.editor()->setSelectionEnd(Position{0, 3, 7});
    // Counted once the whole setup is done, so only repaints caused by the copy can raise the
    // number.
    const int updates = rig.device.updatedRects.size();
    rig.chord({ctrlKey}, letter('c'));
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 0);
    EXPECT_GT(static_cast<int>(rig.device.updatedRects.size()), updates);
    // The remembered position is the cursor's, row 50, and not the start of the copied block at
    // row 0.
    EXPECT_EQ(rig.grid->getLastCopyPosition(), (Position{0, 50, 0}));
}

} // namespace
