// Copy, cut, plain and porous paste and block clearing: shapes across inner
// columns, clipping, auto-resize, the three clipboards.
#include "pattern/PatternEditor.h"

#include "PatternEditCase.h"

#include <gtest/gtest.h>

namespace {

using namespace pattern_test;

typedef PatternEditor PE;

Cell f(int channel, int row)
{
    return filledCell(channel, row);
}

// Selects the corners, copies into the block clipboard, puts the cursor.
std::function<void(Rig&)> copied(Position a, Position b, Position cursor)
{
    return [=](Rig& r) {
        r.editor->setSelectionStart(a);
        r.editor->setSelectionEnd(b);
        r.editor->copy(PE::ClipBoardTypeSelection);
        r.editor->setCursor(cursor);
    };
}

std::function<void(Rig&)> resized(int rows, std::function<void(Rig&)> then)
{
    return [=](Rig& r) {
        PatternEditorTools(&r.pattern()).resizePattern(rows);
        fill(r.pattern());
        then(r);
    };
}

int paste(PE& e, bool transparent = false, int channel = -1)
{
    return (int)e.paste(PE::ClipBoardTypeSelection, transparent, channel);
}

// The block from column 6 of channel 2 to column 0 of channel 4, rows 1 to 3,
// pasted at channel 0, row 8.
void shapeAcrossColumns(Image& e)
{
    for (int i = 0; i < 3; i++) {
        Cell c0 = cellOf(e, 0, 8 + i);
        c0.op1 = f(2, 1 + i).op1;
        set(e, 0, 8 + i, c0);
        set(e, 1, 8 + i, f(3, 1 + i));
        Cell c2 = cellOf(e, 2, 8 + i);
        c2.note = f(4, 1 + i).note;
        set(e, 2, 8 + i, c2);
    }
}

const std::vector<int> PasteResizing = {5, 10, 3, 11, 5, 3};

TEST(PatternClipBoard, CopyCutPasteAndClear)
{
    const std::vector<EditCase> cases = {
        {"operand digits, whole cells, notes", copied({2, 1, 6}, {4, 3, 0}, {0, 8, 0}),
         [](PE& e, Advance&) { return paste(e); }, 1, shapeAcrossColumns, Edit, -1, PE::LastChangePaste},
        {"a block drawn bottom-up and right to left is the same block", copied({4, 3, 0}, {2, 1, 6}, {0, 8, 0}),
         [](PE& e, Advance&) { return paste(e); }, 1, shapeAcrossColumns, Edit},
        {"a start at the instrument's low digit takes the whole instrument", copied({1, 0, 2}, {1, 0, 2}, {5, 10, 3}),
         [](PE& e, Advance&) { return paste(e); }, 1, [](Image& e) { e.at(5, 10)[1] = (kw_uint8)f(1, 0).ins; }, Edit},
        {"an end at the volume's first character takes the whole volume column",
         copied({1, 0, 0}, {1, 0, 3}, {5, 10, 0}), [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             const Cell s = f(1, 0);
             Cell t = cellOf(e, 5, 10);
             t.note = s.note;
             t.ins = s.ins;
             t.eff0 = s.eff0;
             t.op0 = s.op0;
             set(e, 5, 10, t);
         },
         Edit},
        {"an end at the operand's high digit takes only that digit", copied({0, 1, 5}, {0, 1, 6}, {0, 3, 0}),
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             // 4xx 48 over Axx 04.
             e.at(0, 3)[4] = 0x04;
             e.at(0, 3)[5] = 0x44;
         },
         Edit},
        {"porous paste, digit by digit",
         [](Rig& r) {
             put(r.pattern(), 0, 0, Cell{0, 0x05, 0, 0, 0x0A, 0x10});
             put(r.pattern(), 0, 1, Cell{0, 0x30, 0x0C, 0x40, 0, 0});
             put(r.pattern(), 4, 6, Cell{49, 0x21, 0x0C, 0x80, 0x01, 0x05});
             put(r.pattern(), 4, 7, Cell{50, 0x07, 0, 0, 0x0F, 0x06});
             copied({0, 0, 0}, {0, 1, 7}, {4, 6, 0})(r);
         },
         [](PE& e, Advance&) { return paste(e, true); }, 1,
         [](Image& e) {
             set(e, 4, 6, Cell{49, 0x25, 0x0C, 0x80, 0x0A, 0x15});
             set(e, 4, 7, Cell{50, 0x37, 0x0C, 0x40, 0x0F, 0x06});
         },
         Edit},
        {"a plain paste of the same block overwrites", [](Rig& r) {
             put(r.pattern(), 0, 0, Cell{0, 0x05, 0, 0, 0x0A, 0x10});
             put(r.pattern(), 4, 6, Cell{49, 0x21, 0x0C, 0x80, 0x01, 0x05});
             copied({0, 0, 0}, {0, 0, 7}, {4, 6, 0})(r);
         },
         [](PE& e, Advance&) { return paste(e); }, 1, [](Image& e) { set(e, 4, 6, Cell{0, 0x05, 0, 0, 0x0A, 0x10}); },
         Edit},
        {"a paste clips at the last row", copied({0, 0, 0}, {0, 7, 7}, {1, 12, 0}),
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             for (int i = 0; i < 4; i++)
                 set(e, 1, 12 + i, f(0, i));
         },
         Edit},
        {"a paste clips at the last channel", copied({0, 0, 0}, {2, 0, 7}, {6, 5, 0}),
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             set(e, 6, 5, f(0, 0));
             set(e, 7, 5, f(1, 0));
         },
         Edit},
        {"a paste clips at the shown channels",
         [](Rig& r) {
             copied({0, 0, 0}, {3, 0, 7}, {2, 5, 0})(r);
             r.editor->setNumVisibleChannels(4);
         },
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             set(e, 2, 5, f(0, 0));
             set(e, 3, 5, f(1, 0));
         },
         Edit},
        {"a paste at a given channel", copied({0, 0, 0}, {0, 0, 7}, {1, 9, 0}),
         [](PE& e, Advance&) { return paste(e, false, 6); }, 1, [](Image& e) { set(e, 6, 9, f(0, 0)); }, Edit},
        {"pasting what is there changes nothing", copied({0, 0, 0}, {3, 3, 7}, {0, 0, 0}),
         [](PE& e, Advance&) { return paste(e); }, 0, nullptr, NoChange, -1, PE::LastChangePaste},
        {"cut clears the copied parts", [](Rig& r) {
             r.editor->setSelectionStart({2, 1, 6});
             r.editor->setSelectionEnd({4, 3, 0});
         },
         [](PE& e, Advance&) { return (int)e.cut(PE::ClipBoardTypeSelection); }, 1,
         [](Image& e) {
             for (int r = 1; r <= 3; r++) {
                 e.at(2, r)[5] = 0;
                 set(e, 3, r, Cell{0, 0, 0, 0, 0, 0});
                 e.at(4, r)[0] = 0;
             }
         },
         Edit, -1, PE::LastChangeCut},
        {"block clear from the volume of channel 5 to the instrument of channel 7",
         [](Rig& r) {
             r.editor->setSelectionStart({5, 2, 3});
             r.editor->setSelectionEnd({7, 4, 2});
         },
         [](PE& e, Advance&) { return (int)e.clearSelection(); }, 1,
         [](Image& e) {
             for (int r = 2; r <= 4; r++) {
                 Cell c5 = cellOf(e, 5, r);
                 set(e, 5, r, Cell{c5.note, c5.ins, 0, 0, 0, 0});
                 set(e, 6, r, Cell{0, 0, 0, 0, 0, 0});
                 Cell c7 = cellOf(e, 7, r);
                 set(e, 7, r, Cell{0, 0, c7.eff0, c7.op0, c7.eff1, c7.op1});
             }
         },
         Edit, -1, PE::LastChangeDeleteSelection},
        {"block clear of one channel's instrument low digit clears the instrument",
         [](Rig& r) {
             r.editor->setSelectionStart({1, 0, 2});
             r.editor->setSelectionEnd({1, 0, 2});
         },
         [](PE& e, Advance&) { return (int)e.clearSelection(); }, 1, [](Image& e) { e.at(1, 0)[1] = 0; }, Edit},
        {"block clear of operand digits, drawn right to left", [](Rig& r) {
             r.editor->setSelectionStart({0, 1, 7});
             r.editor->setSelectionEnd({0, 1, 6});
         },
         [](PE& e, Advance&) { return (int)e.clearSelection(); }, 1, [](Image& e) { e.at(0, 1)[5] = 0; }, Edit},
        {"block clear without a selection", nullptr, [](PE& e, Advance&) { return (int)e.clearSelection(); }, 0,
         nullptr, NoChange},
        {"a 64-row block at row 250 of 256 rows writes rows 250 to 255",
         resized(256, copied({0, 0, 0}, {0, 63, 7}, {1, 250, 0})), [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             for (int i = 0; i < 6; i++)
                 set(e, 1, 250 + i, f(0, i));
         },
         Edit},
        {"with auto-resize 32 rows at row 48 of 64 give 80 rows",
         resized(64,
                 [](Rig& r) {
                     copied({0, 0, 0}, {0, 31, 7}, {1, 48, 0})(r);
                     r.editor->setAutoResize(true);
                 }),
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             resizeImage(e, 80);
             for (int i = 0; i < 32; i++)
                 set(e, 1, 48 + i, f(0, i));
         },
         PasteResizing},
        {"auto-resize stops at 256 rows",
         resized(250,
                 [](Rig& r) {
                     copied({0, 0, 0}, {0, 31, 7}, {1, 240, 0})(r);
                     r.editor->setAutoResize(true);
                 }),
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             resizeImage(e, 256);
             for (int i = 0; i < 16; i++)
                 set(e, 1, 240 + i, f(0, i));
         },
         PasteResizing},
        {"auto-resize is not needed inside the pattern",
         [](Rig& r) {
             copied({0, 0, 0}, {0, 3, 7}, {1, 12, 0})(r);
             r.editor->setAutoResize(true);
         },
         [](PE& e, Advance&) { return paste(e); }, 1,
         [](Image& e) {
             for (int i = 0; i < 4; i++)
                 set(e, 1, 12 + i, f(0, i));
         },
         Edit},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

TEST(PatternClipBoard, TheClipboardKeepsItsBlockThroughCutUndoAndPaste)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    const Image original = rig.image();
    e.setSelectionStart({1, 2, 0});
    e.setSelectionEnd({2, 3, 7});
    ASSERT_TRUE(e.cut(PE::ClipBoardTypeSelection));
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(rig.image() == original);
    PE::ClipBoard* block = PE::ClipBoard::getInstance(PE::ClipBoardTypeSelection);
    EXPECT_EQ(block->getNumChannels(), 2);
    EXPECT_EQ(block->getNumRows(), 2);
    // Pasting where it came from changes nothing; the block stays for the
    // next paste.
    e.setCursor({1, 2, 0});
    EXPECT_FALSE(e.paste(PE::ClipBoardTypeSelection));
    e.setCursor({5, 10, 0});
    ASSERT_TRUE(e.paste(PE::ClipBoardTypeSelection));
    ASSERT_TRUE(e.paste(PE::ClipBoardTypeSelection, false, 0));
    EXPECT_EQ(get(rig.pattern(), 0, 11), f(1, 3));
    EXPECT_EQ(get(rig.pattern(), 6, 10), f(2, 2));
}

TEST(PatternClipBoard, TheThreeClipboardsAreSeparateAndShared)
{
    Rig one, two;
    one.editor->setSelectionStart({0, 0, 0});
    one.editor->setSelectionEnd({0, 0, 7});
    one.editor->copy(PE::ClipBoardTypeSelection);
    one.editor->selectChannel(3);
    one.editor->copy(PE::ClipBoardTypeTrack);
    one.editor->selectAll();
    one.editor->copy(PE::ClipBoardTypePattern);
    EXPECT_EQ(PE::ClipBoard::getInstance(PE::ClipBoardTypeSelection)->getNumRows(), 1);
    EXPECT_EQ(PE::ClipBoard::getInstance(PE::ClipBoardTypeTrack)->getNumRows(), 16);
    EXPECT_EQ(PE::ClipBoard::getInstance(PE::ClipBoardTypeTrack)->getNumChannels(), 1);
    EXPECT_EQ(PE::ClipBoard::getInstance(PE::ClipBoardTypePattern)->getNumChannels(), 8);

    // Another document pastes the same track.
    TXMPattern& target = two.pattern(1);
    two.editor->attachPattern(&target, two.module.get());
    two.editor->setCursor({5, 0, 0});
    ASSERT_TRUE(two.editor->paste(PE::ClipBoardTypeTrack));
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(get(target, 5, r), f(3, r));
    EXPECT_EQ(get(target, 4, 0), (Cell{0, 0, 0, 0, 0, 0}));
}

TEST(PatternClipBoard, AnInvalidSelectionKeepsThePreviousBlock)
{
    Rig rig;
    PatternEditor& e = *rig.editor;
    e.setSelectionStart({1, 1, 0});
    e.setSelectionEnd({1, 1, 7});
    e.copy(PE::ClipBoardTypeSelection);
    e.resetSelection();
    e.copy(PE::ClipBoardTypeSelection);
    e.setSelectionStart({9, 0, 0});
    e.setSelectionEnd({12, 3, 7});
    e.copy(PE::ClipBoardTypeSelection);
    EXPECT_FALSE(e.cut(PE::ClipBoardTypeSelection));
    PE::ClipBoard* block = PE::ClipBoard::getInstance(PE::ClipBoardTypeSelection);
    EXPECT_EQ(block->getNumRows(), 1);
    EXPECT_EQ(block->getSelectionStart(), (Position{1, 1, 0}));

    PE::ClipBoard empty;
    const Image before = rig.image();
    empty.paste(rig.pattern(), 0, 0, false);
    empty.paste(rig.pattern(), 0, 0, true);
    EXPECT_TRUE(rig.image() == before) << "an empty clipboard pastes nothing";
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PatternClipBoard, PatternsOfAnotherSlotCountAreLeftAlone)
{
    XModule m;
    m.createEmptySong(true, true, 4);
    allocate(m.phead[0], 8, 4, 1);
    for (size_t i = 0; i < m.phead[0].getDataSize(); i++)
        m.phead[0].patdata[i] = (zp_ubyte)(i * 7 + 1);
    const Image before = Image::of(m.phead[0]);
    PatternEditor e;
    e.attachPattern(&m.phead[0], &m);
    PE::ClipBoard* block = PE::ClipBoard::getInstance(PE::ClipBoardTypeSelection);
    block->makeCopy(m.phead[1], {0, 0, 0}, {0, 0, 7});   // no cells: nothing
    const int rowsHeld = block->getNumRows();
    e.selectAll();
    e.copy(PE::ClipBoardTypeSelection);
    EXPECT_EQ(block->getNumRows(), rowsHeld) << "nothing copied from 4-byte cells";
    EXPECT_FALSE(e.cut(PE::ClipBoardTypeSelection));
    EXPECT_FALSE(e.clearSelection());
    e.setCursor({0, 0, 0});
    EXPECT_FALSE(e.paste(PE::ClipBoardTypeSelection));
    EXPECT_TRUE(Image::of(m.phead[0]) == before);
}

} // namespace
