// The writes at the cursor, deletes, macros, rows, direct writes and the
// pattern length, each as one row of a table run on a filled pattern.
#include "pattern/PatternEditor.h"

#include "PatternEditCase.h"
#include "pattern/PatternTools.h"

#include <gtest/gtest.h>

namespace {

using namespace pattern_test;

// Most tests are tables: a row prepares a filled pattern, makes one call and states the result,
// the change to the image, the notification codes, the advances and the kind of change.
// runEditCase carries out a row. The helpers at, atWithSlot, slotIs and cellIs build the preparing
// and expecting functions, so a row names just what differs from the filled pattern. A null image
// function means that no cell may change. Macros, order positions and the model without cells get
// tests of their own, since they need several calls in sequence.
typedef PatternEditor PE;

// The value a filled pattern has at this place. Expected cells are built from it, so that fields a
// write should leave alone are compared too.
Cell f(int channel, int row)
{
    return filledCell(channel, row);
}

std::function<void(Rig&)> at(int channel, int row, int inner)
{
    // Captures by value, because the function runs later from the table, when the arguments of
    // this call are gone.
    return [=](Rig& r) { r.editor->setCursor(Position{channel, row, inner}); };
}

// The cursor at a cell whose slot (0 or 1) is set first.
std::function<void(Rig&)> atWithSlot(int channel, int row, int inner, int slot, int effect, int operand)
{
    // Slot 0 is the volume column and slot 1 the effect column. The cell is put straight into the
    // pattern and not typed through the editor, so the preparation leaves no undo step of its own.
    return [=](Rig& r) {
        r.editor->setCursor(Position{channel, row, inner});
        Cell c = get(r.pattern(), channel, row);
        (slot == 0 ? c.eff0 : c.eff1) = effect;
        (slot == 0 ? c.op0 : c.op1) = operand;
        put(r.pattern(), channel, row, c);
    };
}

// The expected image: one cell's slot replaced.
std::function<void(Image&)> slotIs(int channel, int row, int slot, int effect, int operand)
{
    // Changes the slot's effect and operand together and keeps the note, the instrument and the
    // other slot as the image has them.
    return [=](Image& e) {
        Cell c = cellOf(e, channel, row);
        (slot == 0 ? c.eff0 : c.eff1) = effect;
        (slot == 0 ? c.op0 : c.op1) = operand;
        set(e, channel, row, c);
    };
}

std::function<void(Image&)> cellIs(int channel, int row, const Cell& cell)
{
    // Replaces all six fields, so a caller that expects a field to stay has to copy it from f.
    return [=](Image& e) { set(e, channel, row, cell); };
}

// --- Cell writes ------------------------------------------------------------

TEST(PatternEditorWrites, TheCellWritesInFT2Notation)
{
    // The cell under test as the fill left it. Its fields reappear in the expected cells for the
    // parts a write must not touch.
    const Cell c23 = f(2, 3);
    // Volumes are typed as 00 to 40 in hex and stored times four, capped at 255. First digit 3
    // gives 30, which is 48, stored as 192; second digit 5 gives 5, stored as 20. First digit 4
    // over 25 would be 45, which is limited to 40, or 64; 64 * 4 = 256 is stored as 255. C typed
    // over operand 40 follows the same rule. A refused write expects no codes and no advance,
    // whereas one that finds the cell already right still advances.
    const std::vector<EditCase> cases = {
        // Notes.
        {"a note takes the current instrument",
         [](Rig& r) { at(2, 3, 0)(r); r.editor->setCurrentInstrument(5); },
         [](PE& e, Advance& a) { return (int)e.writeNote(49, true, &a); }, 1,
         cellIs(2, 3, Cell{49, 5, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1, PE::LastChangeSlotChange},
        {"a key-off leaves the instrument", at(2, 3, 0),
         [](PE& e, Advance& a) { return (int)e.writeNote(121, true, &a); }, 1,
         cellIs(2, 3, Cell{121, c23.ins, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1},
        {"255 clears only the note", at(2, 3, 0), [](PE& e, Advance& a) { return (int)e.writeNote(255, true, &a); },
         1, cellIs(2, 3, Cell{0, c23.ins, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1},
        {"a value that is no note is refused", at(2, 3, 0),
         [](PE& e, Advance& a) { return (int)e.writeNote(122, true, &a); }, 0, nullptr, Nothing, 0},
        {"note 0 is refused", at(2, 3, 0), [](PE& e, Advance& a) { return (int)e.writeNote(0, true, &a); }, 0,
         nullptr, Nothing, 0},
        {"without instrument writing the instrument stays",
         [](Rig& r) { at(2, 3, 0)(r); r.editor->setInstrumentEnabled(false); },
         [](PE& e, Advance& a) { return (int)e.writeNote(50, true, &a); }, 1,
         cellIs(2, 3, Cell{50, c23.ins, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1},
        {"backtrace takes the nearest instrument above",
         [](Rig& r) {
             at(2, 3, 0)(r);
             // The current instrument 5 differs from the 0x21 placed in row 1, so the result tells
             // which of the two was used.
             r.editor->setInstrumentBackTrace(true);
             r.editor->setCurrentInstrument(5);
             // Rows 2 and 3 are emptied of instruments, the cursor's own row included, so that the
             // search has to go on up to row 1.
             for (int row : {2, 3}) {
                 Cell c = get(r.pattern(), 2, row);
                 c.ins = 0;
                 put(r.pattern(), 2, row, c);
             }
             Cell c = get(r.pattern(), 2, 1);
             c.ins = 0x21;
             put(r.pattern(), 2, 1, c);
         },
         [](PE& e, Advance& a) { return (int)e.writeNote(49, true, &a); }, 1,
         cellIs(2, 3, Cell{49, 0x21, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1},
        {"backtrace starts at the cursor row",
         [](Rig& r) {
             at(2, 3, 0)(r);
             r.editor->setInstrumentBackTrace(true);
             // If the search started one row higher or fell back to the current instrument, the
             // cell would not keep its own value.
             r.editor->setCurrentInstrument(5);
         },
         [](PE& e, Advance& a) { return (int)e.writeNote(49, true, &a); }, 1,
         cellIs(2, 3, Cell{49, c23.ins, c23.eff0, c23.op0, c23.eff1, c23.op1}), Edit, 1},
        {"the note a cell holds changes nothing and still records its kind",
         [c23](Rig& r) {
             at(2, 3, 0)(r);
             // Note and instrument are both written, so both have to match the cell already for
             // the write to change nothing.
             r.editor->setCurrentInstrument(c23.ins);
         },
         [c23](PE& e, Advance& a) { return (int)e.writeNote(c23.note, true, &a); }, 1, nullptr, NoChange, 1,
         PE::LastChangeSlotChange},
        {"a write without undo sends nothing", at(2, 3, 0),
         [](PE& e, Advance& a) { return (int)e.writeNote(255, false, &a); }, 1,
         cellIs(2, 3, Cell{0, c23.ins, c23.eff0, c23.op0, c23.eff1, c23.op1}), Nothing, 1},
        {"a cursor outside the pattern writes nothing", at(2, 16, 0),
         [](PE& e, Advance& a) { return (int)e.writeNote(49, true, &a); }, 0, nullptr, Nothing, 0},

        // Instrument digits: the cell at (1, 2) holds instrument 02.
        {"the instrument's high digit", at(1, 2, 1),
         [](PE& e, Advance& a) { return (int)e.writeInstrument(PE::NibbleTypeHigh, 0xA, true, &a); }, 1,
         [](Image& e) { e.at(1, 2)[1] = 0xA2; }, Edit, 1},
        {"the instrument's low digit", at(1, 2, 2),
         [](PE& e, Advance& a) { return (int)e.writeInstrument(PE::NibbleTypeLow, 7, true, &a); }, 1,
         [](Image& e) { e.at(1, 2)[1] = 0x07; }, Edit, 1},
        {"the whole instrument", at(1, 2, 1),
         [](PE& e, Advance& a) { return (int)e.writeInstrument(PE::NibbleTypeBoth, 0x3C, true, &a); }, 1,
         [](Image& e) { e.at(1, 2)[1] = 0x3C; }, Edit, 1},
        {"another nibble type is refused", at(1, 2, 1),
         [](PE& e, Advance& a) { return (int)e.writeInstrument((PE::NibbleTypes)3, 1, true, &a); }, 0, nullptr,
         Nothing, 0},

        // The volume column.
        {"first digit 3 on an empty column is set-volume 30", atWithSlot(0, 0, 3, 0, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 3, true, &a); }, 1,
         slotIs(0, 0, 0, 0x0C, 192), Edit, 1},
        {"second digit 5 on an empty column is volume 05", atWithSlot(0, 0, 4, 0, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeLow, 5, true, &a); }, 1,
         slotIs(0, 0, 0, 0x0C, 20), Edit, 1},
        {"first digit 4 over volume 25 stops at 40", atWithSlot(0, 0, 3, 0, 0x0C, 148),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 4, true, &a); }, 1,
         slotIs(0, 0, 0, 0x0C, 255), Edit, 1},
        {"first digit 5 is a slide down by 1, not 0", atWithSlot(0, 0, 3, 0, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 5, true, &a); }, 1,
         slotIs(0, 0, 0, 0x0A, 0x01), Edit, 1},
        {"first digit 10 is vibrato depth 0", atWithSlot(0, 0, 3, 0, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 10, true, &a); }, 1,
         slotIs(0, 0, 0, 0x04, 0x00), Edit, 1},
        {"second digit of a slide up", atWithSlot(0, 0, 4, 0, 0x0A, 0x10),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeLow, 7, true, &a); }, 1,
         slotIs(0, 0, 0, 0x0A, 0x70), Edit, 1},
        {"first digit 15 is refused", atWithSlot(0, 0, 3, 0, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 15, true, &a); }, 0, nullptr,
         Nothing, 0},
        {"255 clears the volume column", at(0, 1, 3),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeHigh, 255, true, &a); }, 1,
         slotIs(0, 1, 0, 0, 0), Edit, 1},
        {"the whole field keeps the value", atWithSlot(0, 0, 3, 0, 0x0C, 148),
         [](PE& e, Advance& a) { return (int)e.writeFT2Volume(PE::NibbleTypeBoth, 0, true, &a); }, 1, nullptr,
         NoChange, 1},

        // The effect column.
        {"X over operand 35 becomes X2 with low digit 5", atWithSlot(0, 2, 5, 1, 0x20, 0x35),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(33, true, &a); }, 1, slotIs(0, 2, 1, 0x42, 0x05),
         Edit, 1},
        {"X over operand 00 becomes X1", atWithSlot(0, 2, 5, 1, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(33, true, &a); }, 1, slotIs(0, 2, 1, 0x41, 0x00),
         Edit, 1},
        {"A typed over 10F keeps the operand", atWithSlot(0, 2, 5, 1, 0x01, 0x0F),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(10, true, &a); }, 1, slotIs(0, 2, 1, 0x0A, 0x0F),
         Edit, 1},
        {"C typed over 40 is set volume 255", atWithSlot(0, 2, 5, 1, 0x20, 0x40),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(12, true, &a); }, 1, slotIs(0, 2, 1, 0x0C, 255),
         Edit, 1},
        {"an effect XM does not know clears the column", atWithSlot(0, 2, 5, 1, 0x01, 0x0F),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(18, true, &a); }, 1, slotIs(0, 2, 1, 0, 0), Edit,
         1},
        {"effect 0 over operand 0 clears the column", atWithSlot(0, 2, 5, 1, 0x01, 0x00),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(0, true, &a); }, 1, slotIs(0, 2, 1, 0, 0), Edit, 1},
        {"255 clears the effect column", at(0, 2, 5),
         [](PE& e, Advance& a) { return (int)e.writeEffectNumber(255, true, &a); }, 1, slotIs(0, 2, 1, 0, 0), Edit,
         1},
        {"the high digit of an E changes its sub-command", atWithSlot(0, 2, 6, 1, 0x3A, 0x05),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand(PE::NibbleTypeHigh, 1, true, &a); }, 1,
         slotIs(0, 2, 1, 0x31, 0x05), Edit, 1},
        {"the operand's low digit", atWithSlot(0, 2, 7, 1, 0x01, 0x10),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand(PE::NibbleTypeLow, 7, true, &a); }, 1,
         slotIs(0, 2, 1, 0x01, 0x17), Edit, 1},
        {"an operand digit into an empty column makes an arpeggio", atWithSlot(0, 2, 6, 1, 0, 0),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand(PE::NibbleTypeHigh, 3, true, &a); }, 1,
         slotIs(0, 2, 1, 0x20, 0x30), Edit, 1},
        {"a high X digit above 2 stays X2", atWithSlot(0, 2, 6, 1, 0x41, 0x05),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand(PE::NibbleTypeHigh, 7, true, &a); }, 1,
         slotIs(0, 2, 1, 0x42, 0x05), Edit, 1},
        {"255 clears the column through the operand", at(0, 2, 6),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand(PE::NibbleTypeLow, 255, true, &a); }, 1,
         slotIs(0, 2, 1, 0, 0), Edit, 1},
        {"another nibble type is refused for the operand", at(0, 2, 6),
         [](PE& e, Advance& a) { return (int)e.writeEffectOperand((PE::NibbleTypes)7, 1, true, &a); }, 0, nullptr,
         Nothing, 0},
        {"an internal effect into a slot", at(0, 2, 5),
         [](PE& e, Advance& a) { return (int)e.writeEffect(1, 0x0F, 0x06, true, &a); }, 1,
         slotIs(0, 2, 1, 0x0F, 0x06), Edit, 1},
        {"an internal effect 0 is refused", at(0, 2, 5),
         [](PE& e, Advance& a) { return (int)e.writeEffect(1, 0, 0x06, true, &a); }, 0, nullptr, Nothing, 0},
    };
    // Effect 33, shown as X, keeps its first digit in the stored effect: 0x41 is X1 and 0x42 is
    // X2. Over operand 35 the 3 is limited to 2 and the 5 stays, hence 0x42 with 0x05; over 00 the
    // lowest allowed, X1, is taken. An arpeggio is stored as 0x20, so that effect 0 can mean an
    // empty slot: operand digit 3 in an empty column gives 0x20 with 0x30.
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Deletes and macros ------------------------------------------------------

TEST(PatternEditorWrites, DeletesAndMacrosAtTheCursor)
{
    const Cell c = f(3, 4);
    // Sets the cursor and three macros for the table. The cursor's column picks the set: macro
    // number n is read at n in the volume column and at n + 10 in the effect column.
    auto withMacros = [](int channel, int row, int inner) {
        return [=](Rig& r) {
            at(channel, row, inner)(r);
            // Macros 2 and 12 differ, so number 2 shows which set was used: 0A 30 in the volume
            // column, 01 20 in the effect column.
            r.editor->setMacroOperands(2, 0x0A, 0x30);
            // Effect 0 with a nonzero operand: both bytes are copied as they are, so the slot ends
            // up as 00 55.
            r.editor->setMacroOperands(3, 0x00, 0x55);
            r.editor->setMacroOperands(12, 0x01, 0x20);
        };
    };
    // The inner column decides what a plain delete clears: 0 to 2 are note and instrument, 3 and 4
    // the volume column, 5 to 7 the effect and its operand. The other deletes ignore it, which is
    // why some of their rows leave the cursor on the note. Number 10 is past the ten macros the
    // cursor can reach, so it is refused outright; on the note column a valid number goes through
    // as a step without change and advances.
    const std::vector<EditCase> cases = {
        {"delete on the instrument clears note and instrument", at(3, 4, 1),
         [](PE& e, Advance& a) { e.deleteCursorSlotData(&a); return 0; }, 0,
         cellIs(3, 4, Cell{0, 0, c.eff0, c.op0, c.eff1, c.op1}), Edit, 1, PE::LastChangeDeleteNote},
        {"delete on the volume column", at(3, 4, 4), [](PE& e, Advance& a) { e.deleteCursorSlotData(&a); return 0; },
         0, cellIs(3, 4, Cell{c.note, c.ins, 0, 0, c.eff1, c.op1}), Edit, 1, PE::LastChangeDeleteNote},
        {"delete on the operand", at(3, 4, 6), [](PE& e, Advance& a) { e.deleteCursorSlotData(&a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, c.eff0, c.op0, 0, 0}), Edit, 1, PE::LastChangeDeleteNote},
        {"delete the whole cell", at(3, 4, 5),
         [](PE& e, Advance& a) { e.deleteCursorSlotDataEntire(&a); return 0; }, 0, cellIs(3, 4, Cell{0, 0, 0, 0, 0, 0}),
         Edit, 1, PE::LastChangeDeleteNoteVolumeAndEffect},
        {"delete volume and effect", at(3, 4, 0),
         [](PE& e, Advance& a) { e.deleteCursorSlotDataVolumeAndEffect(&a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, 0, 0, 0, 0}), Edit, 1, PE::LastChangeDeleteVolumeAndEffect},
        {"delete the effect", at(3, 4, 0), [](PE& e, Advance& a) { e.deleteCursorSlotDataEffect(&a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, c.eff0, c.op0, 0, 0}), Edit, 1, PE::LastChangeDeleteEffect},
        {"deleting an empty cell changes nothing but advances",
         [](Rig& r) { at(3, 4, 0)(r); put(r.pattern(), 3, 4, Cell{0, 0, 0, 0, 0, 0}); },
         [](PE& e, Advance& a) { e.deleteCursorSlotDataEntire(&a); return 0; }, 0, nullptr, NoChange, 1},
        {"a macro into the volume column", withMacros(3, 4, 3),
         [](PE& e, Advance& a) { e.writeMacroToCursor(2, &a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, 0x0A, 0x30, c.eff1, c.op1}), Edit, 1, PE::LastChangeWriteMacro},
        {"a macro into the effect column", withMacros(3, 4, 6),
         [](PE& e, Advance& a) { e.writeMacroToCursor(2, &a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, c.eff0, c.op0, 0x01, 0x20}), Edit, 1},
        {"a macro with effect 0 empties the effect", withMacros(3, 4, 4),
         [](PE& e, Advance& a) { e.writeMacroToCursor(3, &a); return 0; }, 0,
         cellIs(3, 4, Cell{c.note, c.ins, 0x00, 0x55, c.eff1, c.op1}), Edit, 1},
        {"a macro on the note column writes nothing but advances", withMacros(3, 4, 0),
         [](PE& e, Advance& a) { e.writeMacroToCursor(2, &a); return 0; }, 0, nullptr, NoChange, 1,
         PE::LastChangeWriteMacro},
        {"macro 10 does not exist for the cursor", withMacros(3, 4, 3),
         [](PE& e, Advance& a) { e.writeMacroToCursor(10, &a); return 0; }, 0, nullptr, Nothing, 0},
    };
    for (const EditCase& ec : cases)
        runEditCase(ec);
}

TEST(PatternEditorWrites, MacrosStoreFromTheCursorAndOnlyIndices0To19Exist)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    const Cell c = f(3, 4);
    e.setCursor(Position{3, 4, 4});
    // The cursor stands in the volume column, so slot 0 goes to macro 1 itself.
    e.storeMacroFromCursor(1);
    e.setCursor(Position{3, 4, 7});
    // In the effect column number 9 means 9 + 10 = 19, the last macro there is.
    e.storeMacroFromCursor(9);
    e.setCursor(Position{3, 4, 1});
    e.storeMacroFromCursor(2);   // the note column stores nothing
    e.setCursor(Position{3, 4, 5});
    e.storeMacroFromCursor(10);  // no such macro of the cursor
    kw_uint8 eff = 0xEE, op = 0xEE;
    e.getMacroOperands(1, eff, op);
    EXPECT_EQ(eff, c.eff0);
    EXPECT_EQ(op, c.op0);
    e.getMacroOperands(19, eff, op);
    EXPECT_EQ(eff, c.eff1);
    EXPECT_EQ(op, c.op1);
    // Macro 2 has to be 0 still, as the store from the note column was to be ignored. Macro 0 was
    // not touched at all.
    e.getMacroOperands(2, eff, op);
    EXPECT_EQ(eff, 0);
    EXPECT_EQ(op, 0);
    e.getMacroOperands(0, eff, op);
    EXPECT_EQ(eff + op, 0);
    EXPECT_TRUE(rig.recorder.codes.empty()) << "storing takes no undo step";

    e.setMacroOperands(19, 0x0F, 0x06);
    // One past each end of the range. Neither may be stored, nor land in a neighbouring macro,
    // which the loop at the end looks for.
    e.setMacroOperands(20, 0x01, 0x01);
    e.setMacroOperands(-1, 0x01, 0x01);
    // Set to a value that no macro holds, so that a read of index 20 which leaves its outputs
    // alone can be told from one that returns something.
    eff = op = 0xEE;
    e.getMacroOperands(20, eff, op);
    EXPECT_EQ(eff, 0xEE) << "index 20 reads nothing";
    e.getMacroOperands(19, eff, op);
    EXPECT_EQ(eff, 0x0F);
    EXPECT_EQ(op, 0x06);
    for (int i = 0; i < 19; i++) {
        e.getMacroOperands(i, eff, op);
        // Effect and operand are joined into one number, so 0x0101 stands for the pair 01 01 that
        // the two bad calls tried to store.
        EXPECT_NE(eff * 256 + op, 0x0101) << "index 20 and -1 changed macro " << i;
    }
}

// --- Rows ----------------------------------------------------------------------

TEST(PatternEditorWrites, InsertAndDeleteNotesAndLines)
{
    // Builds the expected shift of one channel: row r receives the filled cell of row r + step.
    // The values come from f and not from the image, so the order of the rows cannot overwrite a
    // source. Row to is left out; the caller empties it.
    auto moveChannel = [](int channel, int from, int to, int step) {
        return [=](Image& e) {
            for (int r = from; r != to; r += step)
                set(e, channel, r, f(channel, r + step));
        };
    };
    const std::vector<EditCase> cases = {
        {"insert note moves the channel down", nullptr, [](PE& e, Advance&) { e.insertNote(2, 5); return 0; }, 0,
         [&](Image& e) {
             // Rows 15 down to 6 take the cell above, so row 6 gets the old row 5 and the old row
             // 15 drops out. Row 5 is then emptied.
             moveChannel(2, 15, 5, -1)(e);
             set(e, 2, 5, Cell{0, 0, 0, 0, 0, 0});
         },
         Edit, -1, PE::LastChangeInsertNote},
        {"insert note on the last row only clears it", nullptr,
         [](PE& e, Advance&) { e.insertNote(2, 15); return 0; }, 0, cellIs(2, 15, Cell{0, 0, 0, 0, 0, 0}), Edit},
        {"insert line moves every channel down", nullptr, [](PE& e, Advance&) { e.insertLine(5); return 0; }, 0,
         [](Image& e) {
             // As for one note, but in all 8 channels: rows 6 to 15 take the row above, and row 5
             // becomes empty across the pattern.
             for (int ch = 0; ch < 8; ch++) {
                 for (int r = 15; r > 5; r--)
                     set(e, ch, r, f(ch, r - 1));
                 set(e, ch, 5, Cell{0, 0, 0, 0, 0, 0});
             }
         },
         Edit, -1, PE::LastChangeInsertLine},
        {"insert line on the last row only clears it", nullptr, [](PE& e, Advance&) { e.insertLine(15); return 0; },
         0,
         [](Image& e) {
             // There is no row below to push cells into, so the old row 15 is lost and the rest
             // stays.
             for (int ch = 0; ch < 8; ch++)
                 set(e, ch, 15, Cell{0, 0, 0, 0, 0, 0});
         },
         Edit},
        {"delete note moves the channel up", nullptr, [](PE& e, Advance&) { e.deleteNote(2, 5); return 0; }, 0,
         [&](Image& e) {
             // Rows 5 to 14 take the cell below, which overwrites the old row 5. Row 15 has
             // nothing below it and becomes empty.
             moveChannel(2, 5, 15, 1)(e);
             set(e, 2, 15, Cell{0, 0, 0, 0, 0, 0});
         },
         Edit, -1, PE::LastChangeDeleteNote},
        {"delete line moves every channel up", nullptr, [](PE& e, Advance&) { e.deleteLine(0); return 0; }, 0,
         [](Image& e) {
             // Deleting row 0 moves the whole pattern: rows 0 to 14 take the next row and the last
             // one is emptied.
             for (int ch = 0; ch < 8; ch++) {
                 for (int r = 0; r < 15; r++)
                     set(e, ch, r, f(ch, r + 1));
                 set(e, ch, 15, Cell{0, 0, 0, 0, 0, 0});
             }
         },
         Edit, -1, PE::LastChangeDeleteLine},
        {"delete line on the last row only clears it", nullptr, [](PE& e, Advance&) { e.deleteLine(15); return 0; },
         0,
         [](Image& e) {
             // Nothing lies below row 15 to move up, so the delete comes down to emptying that
             // row.
             for (int ch = 0; ch < 8; ch++)
                 set(e, ch, 15, Cell{0, 0, 0, 0, 0, 0});
         },
         Edit},
        {"a channel outside the pattern", nullptr, [](PE& e, Advance&) { e.insertNote(8, 0); return 0; }, 0,
         nullptr, Nothing},
        {"a row outside the pattern", nullptr, [](PE& e, Advance&) { e.deleteLine(16); return 0; }, 0, nullptr,
         Nothing},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Direct writes ---------------------------------------------------------------

TEST(PatternEditorWrites, DirectWritesTakeNoStepAndSendNothing)
{
    const Cell c12 = f(1, 2);
    // In the long form the arguments after the values are channel, row and order position, where
    // -1 means the attached pattern; the short form writes at the cursor. Notes follow the rules
    // of writeNote: a note takes the current instrument, a key-off and 255 leave the instrument
    // alone, and other values are refused. The last row writes through order position 1, so the
    // attached pattern has to stay as it was.
    const std::vector<EditCase> cases = {
        {"a note with the current instrument", [](Rig& r) { r.editor->setCurrentInstrument(4); },
         [](PE& e, Advance&) { e.writeDirectNote(60, 1, 2, -1); return 0; }, 0,
         cellIs(1, 2, Cell{60, 4, c12.eff0, c12.op0, c12.eff1, c12.op1}), Nothing},
        {"at the cursor", [](Rig& r) { at(1, 2, 0)(r); r.editor->setCurrentInstrument(4); },
         [](PE& e, Advance&) { e.writeDirectNote(60); return 0; }, 0,
         cellIs(1, 2, Cell{60, 4, c12.eff0, c12.op0, c12.eff1, c12.op1}), Nothing},
        {"a key-off", nullptr, [](PE& e, Advance&) { e.writeDirectNote(121, 1, 2, -1); return 0; }, 0,
         cellIs(1, 2, Cell{121, c12.ins, c12.eff0, c12.op0, c12.eff1, c12.op1}), Nothing},
        {"255 clears the note", nullptr, [](PE& e, Advance&) { e.writeDirectNote(255, 1, 2, -1); return 0; }, 0,
         cellIs(1, 2, Cell{0, c12.ins, c12.eff0, c12.op0, c12.eff1, c12.op1}), Nothing},
        {"another value writes nothing", nullptr, [](PE& e, Advance&) { e.writeDirectNote(130, 1, 2, -1); return 0; },
         0, nullptr, Nothing},
        {"an effect", nullptr, [](PE& e, Advance&) { e.writeDirectEffect(1, 0x0F, 0x08, 1, 2, -1); return 0; }, 0,
         slotIs(1, 2, 1, 0x0F, 0x08), Nothing},
        {"effect 0 writes nothing", nullptr,
         [](PE& e, Advance&) { e.writeDirectEffect(0, 0, 0x08, 1, 2, -1); return 0; }, 0, nullptr, Nothing},
        {"into another pattern of the song", nullptr,
         [](PE& e, Advance&) { e.writeDirectNote(60, 1, 2, 1); return 0; }, 0, nullptr, Nothing},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

TEST(PatternEditorWrites, DirectWritesGoToThePatternAtAnOrderPositionInsideTheSong)
{
    Rig rig;
    rig.module->header.ord[1] = 3;   // order 1 plays pattern 3
    rig.editor->setCurrentInstrument(6);
    // The attached pattern is imaged first, because a position that was ignored would send these
    // writes there instead.
    const Image attached = rig.image(0);
    rig.editor->writeDirectNote(60, 1, 2, 1);
    rig.editor->writeDirectEffect(1, 0x0F, 0x08, 1, 2, 1);
    // The two direct writes meet in one cell: note 60 and instrument 6 from the first, slot 1 from
    // the second. Slot 0 keeps what the fill put there.
    EXPECT_EQ(get(rig.pattern(3), 1, 2), (Cell{60, 6, f(1, 2).eff0, f(1, 2).op0, 0x0F, 0x08}));
    EXPECT_TRUE(rig.image(0) == attached);

    // Positions past the song's length write nothing, even where the order
    // list names a pattern.
    rig.module->header.ord[4] = 3;
    const Image three = rig.image(3);
    // 4 lies just past the song and names pattern 3, so a missing length check would show. 256
    // would turn into position 0 if it were cut to eight bits. -2 has to be refused as well, since
    // -1 is the one negative position with a meaning.
    for (int position : {4, 255, 256, -2}) {
        rig.editor->writeDirectNote(70, 0, 0, position);
        rig.editor->writeDirectEffect(1, 0x0F, 0x09, 0, 0, position);
    }
    // Both images are needed: a wrong write could reach pattern 3 through the order list or the
    // attached pattern through a fallback.
    EXPECT_TRUE(rig.image(3) == three);
    EXPECT_TRUE(rig.image(0) == attached);
    EXPECT_TRUE(rig.recorder.codes.empty());
}

// --- Length ----------------------------------------------------------------------

TEST(PatternEditorWrites, ResizeExpandShrinkAndClear)
{
    // Gives a case another starting length. It resizes through the tools, past the editor, so that
    // no undo step exists before the call under test.
    auto rows = [](int n) { return [n](Rig& r) { PatternEditorTools(&r.pattern()).resizePattern(n); }; };
    // Lengths from 1 to 256 are accepted, and a change of length sends its codes in a critical
    // sequence, with or without undo. Asking for the 16 rows already there succeeds but sends
    // nothing, unlike a cell write that changes nothing. A refused length also sends nothing, so
    // the limits are checked before the sequence begins.
    const std::vector<EditCase> cases = {
        {"shrinking drops the rows below the new end", nullptr,
         [](PE& e, Advance&) { return (int)e.resizePattern(8, true); }, 1, [](Image& e) { resizeImage(e, 8); },
         CriticalEdit, -1, PE::LastChangeResizePattern},
        {"growing adds empty rows", nullptr, [](PE& e, Advance&) { return (int)e.resizePattern(20, true); }, 1,
         [](Image& e) { resizeImage(e, 20); }, CriticalEdit},
        {"256 rows", nullptr, [](PE& e, Advance&) { return (int)e.resizePattern(256, true); }, 1,
         [](Image& e) { resizeImage(e, 256); }, CriticalEdit},
        {"257 rows are refused", nullptr, [](PE& e, Advance&) { return (int)e.resizePattern(257, true); }, 0, nullptr,
         Nothing},
        {"0 rows are refused", nullptr, [](PE& e, Advance&) { return (int)e.resizePattern(0, true); }, 0, nullptr,
         Nothing},
        {"the same row count changes nothing", nullptr, [](PE& e, Advance&) { return (int)e.resizePattern(16, true); },
         1, nullptr, Nothing},
        {"without undo the model reports the change itself", nullptr,
         [](PE& e, Advance&) { return (int)e.resizePattern(8, false); }, 1, [](Image& e) { resizeImage(e, 8); },
         {10, 3, 11}},
        {"expand doubles the rows", nullptr, [](PE& e, Advance&) { return (int)e.expandPattern(); }, 1,
         [](Image& e) {
             // The image is copied before it is resized and zeroed, as the old cells are still
             // needed as the source. Row r goes to 2 * r: row 5 ends up in row 10 and row 11 stays
             // empty.
             Image old = e;
             resizeImage(e, 32);
             std::fill(e.bytes.begin(), e.bytes.end(), 0);
             for (int r = 0; r < 16; r++)
                 for (int ch = 0; ch < 8; ch++)
                     set(e, ch, 2 * r, cellOf(old, ch, r));
         },
         CriticalEdit, -1, PE::LastChangeExpandPattern},
        {"expand of 128 rows gives 256", rows(128), [](PE& e, Advance&) { return (int)e.expandPattern(); }, 1,
         [](Image& e) {
             // 128 is the largest length that can double, as 2 * 128 = 256 is the row limit. The
             // refused 129 would need 258.
             Image old = e;
             resizeImage(e, 256);
             std::fill(e.bytes.begin(), e.bytes.end(), 0);
             for (int r = 0; r < 128; r++)
                 for (int ch = 0; ch < 8; ch++)
                     set(e, ch, 2 * r, cellOf(old, ch, r));
         },
         CriticalEdit},
        {"expand of 129 rows is refused", rows(129), [](PE& e, Advance&) { return (int)e.expandPattern(); }, 0,
         nullptr, Nothing},
        {"shrink keeps the even rows", nullptr, [](PE& e, Advance&) { return (int)e.shrinkPattern(); }, 1,
         [](Image& e) {
             // Row r takes the old row 2 * r, so row 3 gets row 6 and the odd rows are lost. An
             // odd length rounds down: 3 rows give 1, which keeps row 0. A single row would give
             // none and is therefore refused.
             Image old = e;
             resizeImage(e, 8);
             for (int r = 0; r < 8; r++)
                 for (int ch = 0; ch < 8; ch++)
                     set(e, ch, r, cellOf(old, ch, 2 * r));
         },
         CriticalEdit, -1, PE::LastChangeShrinkPattern},
        {"shrink of 3 rows keeps 1", rows(3), [](PE& e, Advance&) { return (int)e.shrinkPattern(); }, 1,
         [](Image& e) { resizeImage(e, 1); }, CriticalEdit},
        {"shrink of 1 row is refused", rows(1), [](PE& e, Advance&) { return (int)e.shrinkPattern(); }, 0, nullptr,
         Nothing},
        {"clear zeroes every cell without a step", nullptr, [](PE& e, Advance&) { e.clearPattern(); return 0; }, 0,
         [](Image& e) { std::fill(e.bytes.begin(), e.bytes.end(), 0); }, Nothing},
    };
    // Clearing is the exception in this table: it changes cells yet sends no codes and takes no
    // undo step.
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Without a pattern -------------------------------------------------------------

TEST(PatternEditorWrites, NothingIsWrittenWithoutCells)
{
    // Runs once with nothing attached and once with a pattern that has no cells; both have to
    // behave alike.
    for (bool attachEmpty : {false, true}) {
        XModule m;
        m.createEmptySong(true, true, 8);
        PatternEditor e;
        // Declared after the editor and therefore destroyed before it. The editor's destructor
        // notifies its listeners, so the recorder has to be removed at the end of the round.
        Recorder rec;
        e.addNotificationListener(&rec);
        if (attachEmpty)
            e.attachPattern(&m.phead[5], &m);   // a pattern without cells
        // Attaching sends a code of its own in the second round, which must not count against the
        // calls below.
        rec.clear();
        // One counter serves all the writes: a refused write must not move the cursor on, so it
        // has to be 0 at the end.
        Advance a;
        EXPECT_FALSE(e.writeNote(49, true, &a));
        EXPECT_FALSE(e.writeInstrument(PE::NibbleTypeBoth, 1, true, &a));
        EXPECT_FALSE(e.writeFT2Volume(PE::NibbleTypeHigh, 1, true, &a));
        EXPECT_FALSE(e.writeEffectNumber(1, true, &a));
        EXPECT_FALSE(e.writeEffectOperand(PE::NibbleTypeHigh, 1, true, &a));
        EXPECT_FALSE(e.writeEffect(1, 1, 1, true, &a));
        // These calls return nothing, so that they did nothing shows in the counter and the
        // recorder after the block.
        e.deleteCursorSlotData(&a);
        e.deleteCursorSlotDataEntire(&a);
        e.writeMacroToCursor(0, &a);
        e.storeMacroFromCursor(0);
        e.insertNote(0, 0);
        e.insertLine(0);
        e.deleteNote(0, 0);
        e.deleteLine(0);
        e.writeDirectNote(49);
        e.writeDirectEffect(1, 1, 1);
        EXPECT_FALSE(e.resizePattern(32, true));
        EXPECT_FALSE(e.expandPattern());
        EXPECT_FALSE(e.shrinkPattern());
        e.clearPattern();
        EXPECT_FALSE(e.saveExtendedPattern("/nonexistent/x.xp"));
        EXPECT_FALSE(e.loadExtendedPattern("/nonexistent/x.xp"));
        // None of the refused calls above may have left a step behind, the ones that asked for
        // undo included.
        EXPECT_FALSE(e.undo());
        EXPECT_FALSE(e.redo());
        EXPECT_EQ(e.getCurrentActiveInstrument(), -1);
        EXPECT_EQ(a.calls, 0);
        EXPECT_TRUE(rec.codes.empty());
        e.removeNotificationListener(&rec);
    }
}

} // namespace
