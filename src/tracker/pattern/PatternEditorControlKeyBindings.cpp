// The grid's key tables of both edit modes and the handlers they call:
// cursor moves, edits, macros, clipboards, selection and muting. The
// handlers only move the cursor; the key-down path extends the selection
// while the mode's selection modifier is held, and the handlers stop at the
// edges instead of wrapping while one of its bits is held. docs/keys.md is
// written from these tables; a new action needs its words in
// tools/keypage/ActionWords.cpp.
#include "pattern/PatternEditorControl.h"

#include <cstring>

namespace {

// Fills key tables from constant rows and holds the handlers they point to. initKeyBindings builds
// the tables and must run before keys are looked up; executeBinding then finds a handler by key
// and held modifiers and calls it on the grid. Vertical moves tell the listener when the cursor
// leaves the pattern, so that it can react before the cursor wraps or stops. Track and pattern
// clipboard actions borrow the cursor and selection and put them back through SavedPlace. Copying
// records the cursor's position, which a later paste compares to choose its channel.
typedef PatternEditorControl Grid;

// One binding as written in the lists below. Letters are given in upper case because the
// virtual-key code of a letter equals its upper-case character.
struct Row
{
    kw_uint16 key;
    kw_uint32 modifiers;
    Grid::KeyHandler handler;
};

// Used for the cursor keys, which must keep moving the cursor while a selection modifier is held;
// handleKeyPress extends the selection only after that move.
const kw_uint32 Any = Grid::KeyTable::anyModifier;
const kw_uint32 None = 0;
const kw_uint32 AltShift = ModAlt | ModShift;
const kw_uint32 CtrlShift = ModCtrl | ModShift;
const kw_uint32 AltCtrl = ModAlt | ModCtrl;

// Derived from VK_F1, as the function keys have consecutive codes.
const kw_uint16 VK_F3 = VK_F1 + 2;
const kw_uint16 VK_F4 = VK_F1 + 3;
const kw_uint16 VK_F5 = VK_F1 + 4;
const kw_uint16 VK_F6 = VK_F1 + 5;

// Shared by both layouts, so a change here affects the two of them.
const Row movementRows[] = {
    {VK_LEFT, Any, &Grid::eventKeyDownBinding_LEFT},   {VK_RIGHT, Any, &Grid::eventKeyDownBinding_RIGHT},
    {VK_UP, Any, &Grid::eventKeyDownBinding_UP},       {VK_DOWN, Any, &Grid::eventKeyDownBinding_DOWN},
    {VK_PRIOR, Any, &Grid::eventKeyDownBinding_PRIOR}, {VK_NEXT, Any, &Grid::eventKeyDownBinding_NEXT},
    {VK_HOME, Any, &Grid::eventKeyDownBinding_HOME},   {VK_END, Any, &Grid::eventKeyDownBinding_END},
};

// Delete without a modifier has no row here on purpose of the flow: it falls through to
// handleKeyDown, which clears the selection or just the field under the cursor. Tab goes forward
// with Shift and back with Alt.
const Row ownRows[] = {
    {VK_TAB, None, &Grid::eventKeyDownBinding_NextChannel},
    {VK_TAB, ModShift, &Grid::eventKeyDownBinding_NextChannel},
    {VK_TAB, ModAlt, &Grid::eventKeyDownBinding_PreviousChannel},
    {VK_TAB, AltShift, &Grid::eventKeyDownBinding_PreviousChannel},
    {VK_DELETE, ModShift, &Grid::eventKeyDownBinding_DeleteNoteVolumeAndEffect},
    {VK_DELETE, ModCtrl, &Grid::eventKeyDownBinding_DeleteVolumeAndEffect},
    {VK_DELETE, ModAlt, &Grid::eventKeyDownBinding_DeleteEffect},
    {VK_INSERT, None, &Grid::eventKeyDownBinding_InsertNote},
    {VK_INSERT, ModShift, &Grid::eventKeyDownBinding_InsertLine},
    {VK_BACK, None, &Grid::eventKeyDownBinding_DeleteNoteSlot},
    {VK_BACK, ModShift, &Grid::eventKeyDownBinding_DeleteLine},
    {'Z', ModCtrl, &Grid::eventKeyCharBinding_Undo},
    {'Y', ModCtrl, &Grid::eventKeyCharBinding_Redo},
    {'X', ModCtrl, &Grid::eventKeyCharBinding_Cut},
    {'C', ModCtrl, &Grid::eventKeyCharBinding_Copy},
    {'V', CtrlShift, &Grid::eventKeyCharBinding_TransparentPaste},
    {'V', ModCtrl, &Grid::eventKeyCharBinding_Paste},
    {'A', ModCtrl, &Grid::eventKeyCharBinding_SelectAll},
    {'M', ModShift, &Grid::eventKeyCharBinding_MuteChannel},
    {'M', CtrlShift, &Grid::eventKeyCharBinding_InvertMuting},
    {'I', ModCtrl, &Grid::eventKeyCharBinding_Interpolate},
};

// The function keys come in groups of cut, copy, paste and transparent paste: Shift works on the
// track, Ctrl on the pattern and Alt on the selection. Unlike in ownRows, Shift with Tab goes back
// and plain Delete is bound. Function keys without a modifier are not bound, so handleKeyDown
// still gets them.
const Row ft2Rows[] = {
    {VK_TAB, None, &Grid::eventKeyDownBinding_NextChannel},
    {VK_TAB, ModShift, &Grid::eventKeyDownBinding_PreviousChannel},
    {VK_TAB, ModAlt, &Grid::eventKeyDownBinding_NextChannel},
    {VK_TAB, AltShift, &Grid::eventKeyDownBinding_PreviousChannel},
    {VK_DELETE, None, &Grid::eventKeyDownBinding_DeleteNote},
    {VK_DELETE, ModShift, &Grid::eventKeyDownBinding_DeleteNoteVolumeAndEffect},
    {VK_DELETE, ModCtrl, &Grid::eventKeyDownBinding_DeleteVolumeAndEffect},
    {VK_DELETE, ModAlt, &Grid::eventKeyDownBinding_DeleteEffect},
    {VK_INSERT, None, &Grid::eventKeyDownBinding_InsertNote},
    {VK_INSERT, ModShift, &Grid::eventKeyDownBinding_InsertLine},
    {VK_BACK, None, &Grid::eventKeyDownBinding_DeleteNoteSlot},
    {VK_BACK, ModShift, &Grid::eventKeyDownBinding_DeleteLine},
    {VK_F3, ModShift, &Grid::eventKeyDownBinding_CutTrack},
    {VK_F4, ModShift, &Grid::eventKeyDownBinding_CopyTrack},
    {VK_F5, ModShift, &Grid::eventKeyDownBinding_PasteTrack},
    {VK_F6, ModShift, &Grid::eventKeyDownBinding_TransparentPasteTrack},
    {VK_F3, ModCtrl, &Grid::eventKeyDownBinding_CutPattern},
    {VK_F4, ModCtrl, &Grid::eventKeyDownBinding_CopyPattern},
    {VK_F5, ModCtrl, &Grid::eventKeyDownBinding_PastePattern},
    {VK_F6, ModCtrl, &Grid::eventKeyDownBinding_TransparentPastePattern},
    {VK_F3, ModAlt, &Grid::eventKeyCharBinding_Cut},
    {VK_F4, ModAlt, &Grid::eventKeyCharBinding_Copy},
    {VK_F5, ModAlt, &Grid::eventKeyCharBinding_Paste},
    {VK_F6, ModAlt, &Grid::eventKeyCharBinding_TransparentPaste},
    {'Z', AltCtrl, &Grid::eventKeyCharBinding_Undo},
    {'Y', AltCtrl, &Grid::eventKeyCharBinding_Redo},
    {'X', AltCtrl, &Grid::eventKeyCharBinding_Cut},
    {'C', AltCtrl, &Grid::eventKeyCharBinding_Copy},
    {'V', AltCtrl, &Grid::eventKeyCharBinding_Paste},
    {'A', AltCtrl, &Grid::eventKeyCharBinding_SelectAll},
    {'M', ModShift, &Grid::eventKeyCharBinding_MuteChannel},
    {'M', CtrlShift, &Grid::eventKeyCharBinding_InvertMuting},
    {'I', ModShift, &Grid::eventKeyCharBinding_Interpolate},
};

// Scan codes of a PC keyboard, set 1.
const Grid::KeyHandler readMacros[10] = {
    &Grid::eventKeyDownBinding_ReadMacro1, &Grid::eventKeyDownBinding_ReadMacro2,
    &Grid::eventKeyDownBinding_ReadMacro3, &Grid::eventKeyDownBinding_ReadMacro4,
    &Grid::eventKeyDownBinding_ReadMacro5, &Grid::eventKeyDownBinding_ReadMacro6,
    &Grid::eventKeyDownBinding_ReadMacro7, &Grid::eventKeyDownBinding_ReadMacro8,
    &Grid::eventKeyDownBinding_ReadMacro9, &Grid::eventKeyDownBinding_ReadMacro0};
// Ordered like the digit keys, 1 to 9 and then 0, so index 9 holds macro 0. readMacros has the
// same order, and both must keep it because initKeyBindings adds the index to a scan code.
const Grid::KeyHandler writeMacros[10] = {
    &Grid::eventKeyDownBinding_WriteMacro1, &Grid::eventKeyDownBinding_WriteMacro2,
    &Grid::eventKeyDownBinding_WriteMacro3, &Grid::eventKeyDownBinding_WriteMacro4,
    &Grid::eventKeyDownBinding_WriteMacro5, &Grid::eventKeyDownBinding_WriteMacro6,
    &Grid::eventKeyDownBinding_WriteMacro7, &Grid::eventKeyDownBinding_WriteMacro8,
    &Grid::eventKeyDownBinding_WriteMacro9, &Grid::eventKeyDownBinding_WriteMacro0};
// The index is the channel the handler jumps to. The first eight belong to the row that starts at
// ScanQ and the last eight to the row at ScanA. Positions count, not letters: SC_Z is the sixth
// key of its row, scan code 0x15.
const Grid::KeyHandler channelJumps[16] = {
    &Grid::eventKeyDownBinding_SC_Q, &Grid::eventKeyDownBinding_SC_W, &Grid::eventKeyDownBinding_SC_E,
    &Grid::eventKeyDownBinding_SC_R, &Grid::eventKeyDownBinding_SC_T, &Grid::eventKeyDownBinding_SC_Z,
    &Grid::eventKeyDownBinding_SC_U, &Grid::eventKeyDownBinding_SC_I, &Grid::eventKeyDownBinding_SC_A,
    &Grid::eventKeyDownBinding_SC_S, &Grid::eventKeyDownBinding_SC_D, &Grid::eventKeyDownBinding_SC_F,
    &Grid::eventKeyDownBinding_SC_G, &Grid::eventKeyDownBinding_SC_H, &Grid::eventKeyDownBinding_SC_J,
    &Grid::eventKeyDownBinding_SC_K};

const kw_uint16 ScanDigit1 = 0x02;  // 1 to 9 and 0 follow
const kw_uint16 ScanQ = 0x10;       // Q W E R T Y U I
const kw_uint16 ScanA = 0x1E;       // A S D F G H J K
// ScanCodeToNote returns -1 for this key in the FT2 mode, so there it does not also stand for a
// key-off.
const kw_uint16 ScanLeftOfOne = 0x29;

// The array's length is deduced, so a row can be added to a list without a count to keep in step.
template<size_t N>
void add(Grid::KeyTable& table, const Row (&rows)[N])
{
    for (const Row& r : rows)
        table.addBinding(r.key, r.modifiers, r.handler);
}

} // namespace

// Allocates the tables, keeps them in members and leaves the own layout active. Both layouts exist
// from then on, so changing the mode can be a matter of pointing keyTable and scanTable at the
// other pair.
void PatternEditorControl::initKeyBindings()
{
    ownKeyTable = new KeyTable();
    add(*ownKeyTable, movementRows);
    add(*ownKeyTable, ownRows);

    ft2KeyTable = new KeyTable();
    add(*ft2KeyTable, movementRows);
    add(*ft2KeyTable, ft2Rows);

    ft2ScanTable = new KeyTable();
    // The last step, i = 9, binds 0x02 + 9 = 0x0B, the key of digit 0, to readMacros[9], which is
    // macro 0.
    for (kw_uint16 i = 0; i < 10; i++)
        ft2ScanTable->addBinding(ScanDigit1 + i, AltShift, readMacros[i]);
    // Same keys as above with Alt alone: without Shift a macro is written to the pattern, with
    // Shift it is taken from it.
    for (kw_uint16 i = 0; i < 10; i++)
        ft2ScanTable->addBinding(ScanDigit1 + i, ModAlt, writeMacros[i]);
    // Alt with the fourth key, i = 3, binds scan code 0x13 to the jump to channel 3.
    for (kw_uint16 i = 0; i < 8; i++)
        ft2ScanTable->addBinding(ScanQ + i, ModAlt, channelJumps[i]);
    // The second half of channelJumps: i = 2 binds scan code 0x20 to entry 10, the jump to channel
    // 10.
    for (kw_uint16 i = 0; i < 8; i++)
        ft2ScanTable->addBinding(ScanA + i, ModAlt, channelJumps[8 + i]);
    ft2ScanTable->addBinding(ScanLeftOfOne, None, &Grid::eventKeyDownBinding_SC_IncreaseRowInsertAdd);
    ft2ScanTable->addBinding(ScanLeftOfOne, ModShift, &Grid::eventKeyDownBinding_SC_DecreaseRowInsertAdd);

    // The own layout has no scan-code bindings.
    ownScanTable = nullptr;
    keyTable = ownKeyTable;
    scanTable = ownScanTable;
}

// Returns true once a handler has run, which stops handleKeyPress from trying the next table or
// note entry. A null table simply has no match; the own layout relies on this for its scan codes.
bool PatternEditorControl::executeBinding(const KeyTable* table, kw_uint16 key)
{
    if (table == nullptr)
        return false;
    KeyHandler handler = nullptr;
    // The modifiers are read at the moment of the lookup and are not part of the key event.
    if (!table->getBinding(key, static_cast<kw_uint32>(getKeyModifier()), handler))
        return false;
    (this->*handler)();
    return true;
}

// One held bit of the modifier is enough here, whereas handleKeyPress wants an exact match before
// it extends the selection.
bool PatternEditorControl::selectionModifierHeld() const
{
    return (getKeyModifier() & selectionModifier) != 0;
}

// ---------------------------------------------------------------------------
// Cursor moves

void PatternEditorControl::eventKeyDownBinding_UP()
{
    // The cursor is set before the limit is tested, so from row 0 the listener sees row -1 and can
    // act on it, for instance by changing the pattern.
    const kw_int32 row = cursor().row - 1;
    patternEditor->setCursorRow(row);
    if (row >= 0) {
        notifyUpdate(NotifyCursorJumped);
    } else if (selectionModifierHeld() || selecting) {
        patternEditor->setCursorRow(0);
    } else if (notifyUpdate(NotifyAboveFirstRow) == 0) {
        // A result of 0 leaves the move to this handler. If the listener has not brought the
        // cursor back into range, it wraps to the last row: in a pattern of 64 rows from 0 to 63.
        // The row count is read anew because the pattern may have changed during the notification.
        if (cursor().row < 0)
            patternEditor->setCursorRow(numRows() - 1);
        notifyUpdate(NotifyCursorJumped);
    }
}

void PatternEditorControl::eventKeyDownBinding_DOWN()
{
    // The mirror of UP: from row 63 of 64 the cursor goes to 64, the listener is told, and if it
    // leaves the cursor there the move wraps to row 0.
    const kw_int32 rows = numRows();
    const kw_int32 row = cursor().row + 1;
    patternEditor->setCursorRow(row);
    if (row < rows) {
        notifyUpdate(NotifyCursorJumped);
    } else if (selectionModifierHeld() || selecting) {
        patternEditor->setCursorRow(rows - 1);
    } else if (notifyUpdate(NotifyBelowLastRow) == 0) {
        if (cursor().row >= rows)
            patternEditor->setCursorRow(0);
        notifyUpdate(NotifyCursorJumped);
    }
}

void PatternEditorControl::eventKeyDownBinding_PRIOR()
{
    // Sixteen rows up whatever the height of the view. Unlike UP it does not wrap: from row 10 the
    // cursor goes to -6, and unless the listener deals with it, to row 0.
    const kw_int32 row = cursor().row - 16;
    patternEditor->setCursorRow(row);
    if (row >= 0) {
        notifyUpdate(NotifyCursorJumped);
    } else if (selectionModifierHeld() || selecting) {
        patternEditor->setCursorRow(0);
    } else if (notifyUpdate(NotifyPageAboveFirstRow) == 0) {
        if (cursor().row < 0)
            patternEditor->setCursorRow(0);
        notifyUpdate(NotifyCursorJumped);
    }
}

void PatternEditorControl::eventKeyDownBinding_NEXT()
{
    // Stops at the last row where DOWN would wrap: from row 50 of 64 the cursor goes to 66 and
    // then to 63.
    const kw_int32 rows = numRows();
    const kw_int32 row = cursor().row + 16;
    patternEditor->setCursorRow(row);
    if (row < rows) {
        notifyUpdate(NotifyCursorJumped);
    } else if (selectionModifierHeld() || selecting) {
        patternEditor->setCursorRow(rows - 1);
    } else if (notifyUpdate(NotifyPageBelowLastRow) == 0) {
        if (cursor().row >= rows)
            patternEditor->setCursorRow(rows - 1);
        notifyUpdate(NotifyCursorJumped);
    }
}

void PatternEditorControl::eventKeyDownBinding_HOME()
{
    // Also reached from handleKeyDown, which uses it with the three quarter handlers for the
    // function keys F9 to F12.
    patternEditor->setCursorRow(0);
    notifyUpdate(NotifyCursorJumped);
}

void PatternEditorControl::eventKeyDownBinding_END()
{
    patternEditor->setCursorRow(numRows() - 1);
    notifyUpdate(NotifyCursorJumped);
}

void PatternEditorControl::eventKeyDownBinding_FIRSTQUARTER()
{
    patternEditor->setCursorRow(numRows() / 4);
    notifyUpdate(NotifyCursorJumped);
}

void PatternEditorControl::eventKeyDownBinding_SECONDQUARTER()
{
    // The quarter is truncated before it is multiplied, so the jumps are evenly spaced: 70 rows
    // give 17, 34 and 51.
    patternEditor->setCursorRow(2 * (numRows() / 4));
    notifyUpdate(NotifyCursorJumped);
}

void PatternEditorControl::eventKeyDownBinding_THIRDQUARTER()
{
    patternEditor->setCursorRow(3 * (numRows() / 4));
    notifyUpdate(NotifyCursorJumped);
}

void PatternEditorControl::eventKeyDownBinding_RIGHT()
{
    // The move is worked out on a copy and set once, so the passing value 8 for the column does
    // not reach the editor. Columns run from 0 to 7 within a channel.
    Position c = cursor();
    c.inner++;
    if (c.inner >= 8) {
        if (c.channel < numChannels() - 1) {
            c.channel++;
            // Past the last column the move goes on in the next channel. In the last channel it
            // stops at column 7 while a selection modifier is held, and otherwise wraps to the
            // first channel in the same row.
            c.inner = 0;
        } else if (selectionModifierHeld()) {
            c.inner = 7;
        } else {
            c.channel = 0;
            c.inner = 0;
        }
    }
    patternEditor->setCursor(c);
}

void PatternEditorControl::eventKeyDownBinding_LEFT()
{
    // The mirror of RIGHT: from channel 0, column 0 of an 8-channel pattern the cursor goes to
    // channel 7, column 7, or stays while a selection modifier is held.
    Position c = cursor();
    c.inner--;
    if (c.inner < 0) {
        if (c.channel > 0) {
            c.channel--;
            c.inner = 7;
        } else if (selectionModifierHeld()) {
            c.inner = 0;
        } else {
            c.channel = numChannels() - 1;
            c.inner = 7;
        }
    }
    patternEditor->setCursor(c);
}

void PatternEditorControl::eventKeyDownBinding_NextChannel()
{
    Position c = cursor();
    const kw_int32 last = numChannels() - 1;
    if (c.channel < last) {
        c.channel++;
        // With tabToNote the cursor lands on the note column; without it the column is kept across
        // the move.
        if (tabToNote)
            c.inner = 0;
    } else if (selectionModifierHeld()) {
        // At the last channel an extended selection has no further channel to take in, so the
        // cursor goes to the last column and the selection can cover the channel to its end.
        c.channel = last;
        c.inner = 7;
    } else {
        c.channel = 0;
        if (tabToNote)
            c.inner = 0;
    }
    patternEditor->setCursor(c);
}

void PatternEditorControl::eventKeyDownBinding_PreviousChannel()
{
    Position c = cursor();
    // With tabToNote the first press returns to the note column of the same channel, and only the
    // next one changes the channel: from channel 3, column 5 to channel 3, column 0, then to
    // channel 2, column 0.
    if (tabToNote && c.inner > 0) {
        c.inner = 0;
    } else if (c.channel > 0) {
        c.channel--;
        if (tabToNote)
            c.inner = 0;
    } else if (selectionModifierHeld()) {
        c.channel = 0;
        c.inner = 0;
    } else {
        c.channel = numChannels() - 1;
        if (tabToNote)
            c.inner = 0;
    }
    patternEditor->setCursor(c);
}

void PatternEditorControl::jumpToChannel(kw_int32 k)
{
    // A pattern without channels has nowhere to jump to.
    const kw_int32 channels = numChannels();
    if (channels <= 0)
        return;
    // Keys beyond the last channel start over: in an 8-channel pattern the key for channel 10
    // jumps to channel 2. The row and the column stay.
    patternEditor->setCursorChannel(k % channels);
}

void PatternEditorControl::eventKeyDownBinding_SC_Q() { jumpToChannel(0); }
void PatternEditorControl::eventKeyDownBinding_SC_W() { jumpToChannel(1); }
void PatternEditorControl::eventKeyDownBinding_SC_E() { jumpToChannel(2); }
void PatternEditorControl::eventKeyDownBinding_SC_R() { jumpToChannel(3); }
void PatternEditorControl::eventKeyDownBinding_SC_T() { jumpToChannel(4); }
void PatternEditorControl::eventKeyDownBinding_SC_Z() { jumpToChannel(5); }
void PatternEditorControl::eventKeyDownBinding_SC_U() { jumpToChannel(6); }
void PatternEditorControl::eventKeyDownBinding_SC_I() { jumpToChannel(7); }
void PatternEditorControl::eventKeyDownBinding_SC_A() { jumpToChannel(8); }
void PatternEditorControl::eventKeyDownBinding_SC_S() { jumpToChannel(9); }
void PatternEditorControl::eventKeyDownBinding_SC_D() { jumpToChannel(10); }
void PatternEditorControl::eventKeyDownBinding_SC_F() { jumpToChannel(11); }
void PatternEditorControl::eventKeyDownBinding_SC_G() { jumpToChannel(12); }
void PatternEditorControl::eventKeyDownBinding_SC_H() { jumpToChannel(13); }
void PatternEditorControl::eventKeyDownBinding_SC_J() { jumpToChannel(14); }
void PatternEditorControl::eventKeyDownBinding_SC_K() { jumpToChannel(15); }

// ---------------------------------------------------------------------------
// Edits

void PatternEditorControl::eventKeyDownBinding_InsertNote()
{
    deferred([this] { patternEditor->insertNote(cursor().channel, cursor().row); });
}

void PatternEditorControl::eventKeyDownBinding_InsertLine()
{
    // Only the row is passed, where InsertNote also names the channel.
    deferred([this] { patternEditor->insertLine(cursor().row); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteNoteSlot()
{
    // Works on the slot above the cursor, so there is nothing to do in row 0. The cursor moves
    // first, because the deletion reads its row: from row 5 it goes to 4, and slot 4 is deleted.
    if (cursor().row == 0)
        return;
    patternEditor->setCursorRow(cursor().row - 1);
    deferred([this] { patternEditor->deleteNote(cursor().channel, cursor().row); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteLine()
{
    // Same order as DeleteNoteSlot, with the row alone given to the editor.
    if (cursor().row == 0)
        return;
    patternEditor->setCursorRow(cursor().row - 1);
    deferred([this] { patternEditor->deleteLine(cursor().row); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteNote()
{
    deferred([this] { patternEditor->deleteCursorSlotData(this); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteNoteVolumeAndEffect()
{
    deferred([this] { patternEditor->deleteCursorSlotDataEntire(this); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteVolumeAndEffect()
{
    deferred([this] { patternEditor->deleteCursorSlotDataVolumeAndEffect(this); });
}

void PatternEditorControl::eventKeyDownBinding_DeleteEffect()
{
    deferred([this] { patternEditor->deleteCursorSlotDataEffect(this); });
}

void PatternEditorControl::writeMacro(kw_int32 index)
{
    deferred([this, index] { patternEditor->writeMacroToCursor(index, this); });
}

// Reading means from the pattern: the data at the cursor is stored in the macro. writeMacro goes
// the other way.
void PatternEditorControl::readMacro(kw_int32 index)
{
    patternEditor->storeMacroFromCursor(index);
}

void PatternEditorControl::eventKeyDownBinding_WriteMacro0() { writeMacro(0); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro1() { writeMacro(1); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro2() { writeMacro(2); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro3() { writeMacro(3); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro4() { writeMacro(4); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro5() { writeMacro(5); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro6() { writeMacro(6); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro7() { writeMacro(7); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro8() { writeMacro(8); }
void PatternEditorControl::eventKeyDownBinding_WriteMacro9() { writeMacro(9); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro0() { readMacro(0); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro1() { readMacro(1); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro2() { readMacro(2); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro3() { readMacro(3); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro4() { readMacro(4); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro5() { readMacro(5); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro6() { readMacro(6); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro7() { readMacro(7); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro8() { readMacro(8); }
void PatternEditorControl::eventKeyDownBinding_ReadMacro9() { readMacro(9); }

void PatternEditorControl::eventKeyCharBinding_Interpolate()
{
    patternEditor->interpolateValuesInSelection();
}

void PatternEditorControl::eventKeyCharBinding_Undo()
{
    patternEditor->undo();
}

void PatternEditorControl::eventKeyCharBinding_Redo()
{
    patternEditor->redo();
}

void PatternEditorControl::eventKeyDownBinding_SC_IncreaseRowInsertAdd()
{
    // Cycles through 0 to 16, so 16 is followed by 0.
    rowInsertAdd = (rowInsertAdd + 1) % 17;
    notifyUpdate(NotifyRefreshDisplays);
}

void PatternEditorControl::eventKeyDownBinding_SC_DecreaseRowInsertAdd()
{
    // Stepping down from 0 gives 16. The test stands in for a modulo because -1 % 17 is -1 in C++.
    rowInsertAdd--;
    if (rowInsertAdd < 0)
        rowInsertAdd = 16;
    notifyUpdate(NotifyRefreshDisplays);
}

// ---------------------------------------------------------------------------
// Clipboards, selection and muting

namespace {

// The cursor and the selection's corners, put back when it goes.
class SavedPlace
{
public:
    // The positions are copied here, so an object must be made before the cursor or the selection
    // is touched.
    explicit SavedPlace(PatternEditor& e)
        : editor(e), cursor(e.getCursor()), start(e.getSelection().start), end(e.getSelection().end)
    {
    }
    // Runs at the end of the enclosing scope, after the clipboard call, so the user sees neither
    // the cursor nor the selection moved.
    ~SavedPlace()
    {
        editor.setCursor(cursor);
        editor.setSelectionStart(start);
        editor.setSelectionEnd(end);
    }

private:
    PatternEditor& editor;
    PatternEditorTools::Position cursor, start, end;
};

} // namespace

void PatternEditorControl::recordCopy()
{
    // The paste handlers compare this with the cursor: a cursor that has moved since the copy
    // means that the paste goes where the cursor is.
    lastCopyPosition = cursor();
    // These two flags send handleKeyPress to its plain repaint and keep the view from scrolling
    // after a copy.
    repaintRequested = true;
    assureVisibleRequested = false;
}

void PatternEditorControl::eventKeyCharBinding_Copy()
{
    recordCopy();
    patternEditor->copy(PatternEditor::ClipBoardTypeSelection);
}

void PatternEditorControl::eventKeyCharBinding_Cut()
{
    recordCopy();
    patternEditor->cut(PatternEditor::ClipBoardTypeSelection);
}

void PatternEditorControl::eventKeyCharBinding_Paste()
{
    // Right after a copy from a heading's menu the block goes to that
    // heading's channel.
    const kw_int32 target = cursor() == lastCopyPosition && menuChannel != -1 ? menuChannel : -1;
    patternEditor->paste(PatternEditor::ClipBoardTypeSelection, false, target);
}

void PatternEditorControl::eventKeyCharBinding_TransparentPaste()
{
    // Same choice as in Paste: with menuChannel 5 and the cursor unmoved since the copy the target
    // is 5, otherwise it is -1. Only the flag passed to paste differs.
    const kw_int32 target = cursor() == lastCopyPosition && menuChannel != -1 ? menuChannel : -1;
    patternEditor->paste(PatternEditor::ClipBoardTypeSelection, true, target);
}

void PatternEditorControl::copyOrCutTrack(bool cut)
{
    // The editor copies what is selected, so the channel is marked for the duration of the call.
    // The guard has to come before markChannel to keep the user's own selection.
    SavedPlace saved(*patternEditor);
    markChannel(cursor().channel, false);
    recordCopy();
    if (cut)
        patternEditor->cut(PatternEditor::ClipBoardTypeTrack);
    else
        patternEditor->copy(PatternEditor::ClipBoardTypeTrack);
}

void PatternEditorControl::copyOrCutPattern(bool cut)
{
    // Works like copyOrCutTrack with the whole pattern selected. The separate clipboard type
    // leaves the selection's and the track's clipboards to their own actions.
    SavedPlace saved(*patternEditor);
    selectAll();
    recordCopy();
    if (cut)
        patternEditor->cut(PatternEditor::ClipBoardTypePattern);
    else
        patternEditor->copy(PatternEditor::ClipBoardTypePattern);
}

void PatternEditorControl::pasteTrack(bool porous)
{
    SavedPlace saved(*patternEditor);
    // The block is placed from the cursor, so the cursor goes to the top of its channel first. The
    // channel itself is kept, which lets a track be pasted into another one.
    patternEditor->setCursorRow(0);
    patternEditor->setCursorInner(0);
    patternEditor->paste(PatternEditor::ClipBoardTypeTrack, porous, -1);
}

void PatternEditorControl::pastePattern(bool porous)
{
    SavedPlace saved(*patternEditor);
    // A pattern starts at the first channel, row and column wherever the cursor was; the guard
    // brings the cursor back afterwards.
    patternEditor->setCursor(Position{0, 0, 0});
    patternEditor->paste(PatternEditor::ClipBoardTypePattern, porous, -1);
}

void PatternEditorControl::eventKeyDownBinding_CopyTrack() { copyOrCutTrack(false); }
void PatternEditorControl::eventKeyDownBinding_CutTrack() { copyOrCutTrack(true); }
void PatternEditorControl::eventKeyDownBinding_CopyPattern() { copyOrCutPattern(false); }
void PatternEditorControl::eventKeyDownBinding_CutPattern() { copyOrCutPattern(true); }
void PatternEditorControl::eventKeyDownBinding_PasteTrack() { pasteTrack(false); }
void PatternEditorControl::eventKeyDownBinding_TransparentPasteTrack() { pasteTrack(true); }
void PatternEditorControl::eventKeyDownBinding_PastePattern() { pastePattern(false); }
void PatternEditorControl::eventKeyDownBinding_TransparentPastePattern() { pastePattern(true); }

void PatternEditorControl::eventKeyCharBinding_SelectAll()
{
    // Makes the key a toggle: when the selection already runs from the first channel and row to
    // the last, it is dropped. The columns are not compared, so a selection that starts in a later
    // column of channel 0 counts as complete too.
    const PatternEditor::Selection& s = patternEditor->getSelection();
    if (s.start.channel == 0 && s.start.row == 0 && s.end.channel == numChannels() - 1 && s.end.row == numRows() - 1)
        deselectAll();
    else
        selectAll();
}

void PatternEditorControl::eventKeyCharBinding_MuteChannel()
{
    const kw_int32 c = cursor().channel;
    // The flag table has a fixed size, so a channel outside it is ignored and no table is sent.
    if (c < 0 || c >= NumChannelFlags)
        return;
    muteChannels[c] = muteChannels[c] ? 0 : 1;
    sendMuteTable();
}

void PatternEditorControl::eventKeyCharBinding_InvertMuting()
{
    // Limited by both the pattern and the flag table. With 8 channels the flags 0 to 7 are
    // inverted and the rest keep their values.
    const kw_int32 n = numChannels() < NumChannelFlags ? numChannels() : NumChannelFlags;
    for (kw_int32 i = 0; i < n; i++)
        muteChannels[i] = muteChannels[i] ? 0 : 1;
    // Sent once after the loop, so the receiver gets the finished table and not one state for each
    // channel.
    sendMuteTable();
}
