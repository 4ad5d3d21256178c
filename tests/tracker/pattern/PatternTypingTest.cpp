// What the user types through the writers is what an outside player reads:
// every volume-column command and value class and every effect letter with
// its operands is typed into a cell, the song is saved with the XM writer,
// and libopenmpt reads each cell back as the command its notation names.
#include "pattern/PatternEditor.h"

#include "PatternNotationSupport.h"
#include "PatternTestSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pattern_test;

typedef PatternEditor PE;

// One typed key at an inner column: the nibble type and value of the write.
struct Key
{
    int inner;
    int nibble;   // -1: the effect character
    int value;
};

struct TypingCase
{
    std::string name;
    std::vector<Key> keys;
    char letter;     // libopenmpt's letter of the volume command or effect
    int value;       // its value or parameter
    int shown = -1;  // the operand as the grid shows it, when it differs
};

void type(PatternEditor& editor, const Key& k)
{
    Position cursor = editor.getCursor();
    cursor.inner = k.inner;
    editor.setCursor(cursor);
    if (k.inner >= 3 && k.inner <= 4)
        ASSERT_TRUE(editor.writeFT2Volume((PE::NibbleTypes)k.nibble, (kw_uint8)k.value, true, nullptr));
    else if (k.nibble < 0)
        ASSERT_TRUE(editor.writeEffectNumber((kw_uint8)k.value, true, nullptr));
    else
        ASSERT_TRUE(editor.writeEffectOperand((PE::NibbleTypes)k.nibble, (kw_uint8)k.value, true, nullptr));
}

// High and low digit of the volume column.
Key volHigh(int v) { return Key{3, PE::NibbleTypeHigh, v}; }
Key volLow(int v) { return Key{4, PE::NibbleTypeLow, v}; }
// Effect character and operand digits.
Key fx(int e) { return Key{5, -1, e}; }
Key opHigh(int v) { return Key{6, PE::NibbleTypeHigh, v}; }
Key opLow(int v) { return Key{7, PE::NibbleTypeLow, v}; }

class Typing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.reset(new XModule());
        module->createEmptySong(true, true, 8);
        module->header.patnum = 1;
        module->header.ordnum = 1;
        allocate(module->phead[0], 64, 8);
        editor.reset(new PatternEditor());
        editor->attachPattern(&module->phead[0], module.get());
    }

    // Types each case into its own cell, saves, and compares each cell with
    // what the outside reader makes of it.
    void check(const std::vector<TypingCase>& cases, bool volumeColumn)
    {
        const std::string xmref = xmrefPath();
        if (xmref.empty())
            GTEST_SKIP() << "xmref (libopenmpt) not built";
        ASSERT_LE(cases.size(), 64u * 8u);
        for (size_t i = 0; i < cases.size(); i++) {
            editor->setCursor(Position{(int)(i % 8), (int)(i / 8), 0});
            for (const Key& k : cases[i].keys)
                type(*editor, k);
        }
        zt_test::TempFile file(".xm");
        ASSERT_EQ(module->saveExtendedModule(file.path()), 0);
        const std::map<long, ReferenceCell> reference = readReference(xmref, file.path(), 0);
        for (size_t i = 0; i < cases.size(); i++) {
            const int row = (int)(i / 8), channel = (int)(i % 8);
            const auto it = reference.find(cellKey(row, channel));
            const ReferenceCell ref = it == reference.end() ? ReferenceCell() : it->second;
            const ShownCell shown = showCell(module->phead[0], channel, row);
            const TypingCase& c = cases[i];
            if (volumeColumn) {
                EXPECT_EQ(ref.volumeLetter, c.letter) << c.name;
                EXPECT_EQ(ref.volumeValue, c.value) << c.name;
                EXPECT_EQ(shown.volumeLetter, c.letter) << c.name << ": as the grid shows it";
                EXPECT_EQ(shown.volumeValue, c.value) << c.name << ": as the grid shows it";
                EXPECT_EQ(ref.effectLetter, '.') << c.name;
            } else {
                EXPECT_EQ(ref.effectLetter, c.letter) << c.name;
                EXPECT_EQ(ref.parameter, c.value) << c.name;
                EXPECT_EQ(shown.effectLetter, c.letter) << c.name << ": as the grid shows it";
                EXPECT_EQ(shown.operand, c.shown < 0 ? c.value : c.shown) << c.name << ": as the grid shows it";
                EXPECT_EQ(ref.volumeLetter, '.') << c.name;
            }
        }
    }

    std::unique_ptr<XModule> module;
    std::unique_ptr<PatternEditor> editor;
};

TEST_F(Typing, EveryVolumeColumnCommandReadsBackAsItsNotation)
{
    const std::vector<TypingCase> cases = {
        {"set volume, first digit", {volHigh(3)}, 'v', 0x30},
        {"set volume, second digit", {volLow(5)}, 'v', 0x05},
        {"set volume 0", {volHigh(0)}, 'v', 0x00},
        {"set volume, both digits", {volHigh(2), volLow(5)}, 'v', 0x25},
        {"set volume stops at 40", {volHigh(2), volLow(5), volHigh(4)}, 'v', 0x40},
        {"set volume 40", {volHigh(4)}, 'v', 0x40},
        {"slide down takes 1", {volHigh(5)}, 'd', 1},
        {"slide down F", {volHigh(5), volLow(15)}, 'd', 15},
        {"slide up takes 1", {volHigh(6)}, 'c', 1},
        {"slide up 7", {volHigh(6), volLow(7)}, 'c', 7},
        {"fine slide down", {volHigh(7), volLow(3)}, 'b', 3},
        {"fine slide up 5 (byte 95)", {volHigh(8), volLow(5)}, 'a', 5},
        {"vibrato speed takes 1", {volHigh(9)}, 'u', 1},
        {"vibrato speed 7", {volHigh(9), volLow(7)}, 'u', 7},
        {"vibrato depth 0", {volHigh(10)}, 'h', 0},
        {"vibrato depth 9", {volHigh(10), volLow(9)}, 'h', 9},
        {"panning 0", {volHigh(11)}, 'p', 0},
        {"panning 8", {volHigh(11), volLow(8)}, 'p', 32},
        {"panning F", {volHigh(11), volLow(15)}, 'p', 60},
        {"panning slide left", {volHigh(12), volLow(4)}, 'l', 4},
        {"panning slide right", {volHigh(13), volLow(2)}, 'r', 2},
        {"tone portamento 0", {volHigh(14)}, 'g', 0},
        {"tone portamento 3", {volHigh(14), volLow(3)}, 'g', 3},
        {"a command's digit over a volume", {volHigh(3), volHigh(6), volLow(2)}, 'c', 2},
    };
    check(cases, true);
}

TEST_F(Typing, EveryEffectLetterReadsBackWithItsOperand)
{
    std::vector<TypingCase> cases = {
        {"arpeggio 37", {fx(0), opHigh(3), opLow(7)}, '0', 0x37},
        {"an operand alone is an arpeggio", {opLow(4)}, '0', 0x04},
        {"set volume 37", {fx(12), opHigh(3), opLow(7)}, 'C', 0x37},
        {"set volume 40", {fx(12), opHigh(4)}, 'C', 0x40},
        {"global volume 20", {fx(16), opHigh(2)}, 'G', 0x20},
        {"speed 06", {fx(15), opLow(6)}, 'F', 0x06},
        {"tempo 7D", {fx(15), opHigh(7), opLow(13)}, 'F', 0x7D},
        {"X1 extra fine up 5", {fx(33), opHigh(1), opLow(5)}, 'X', 0x15},
        {"X2 extra fine down 5", {fx(33), opHigh(2), opLow(5)}, 'X', 0x25},
        {"X typed over 35 becomes X2", {opHigh(3), opLow(5), fx(33)}, 'X', 0x25},
        {"a letter keeps the operand", {fx(1), opHigh(0), opLow(15), fx(10)}, 'A', 0x0F},
    };
    // Every other letter XM knows, with an operand of two digits.
    // The reader takes a pattern break's row from its decimal digits.
    cases.push_back({"pattern break to row 16", {fx(13), opHigh(1), opLow(6)}, 'D', 16, 0x16});
    for (int e : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 20, 21, 25, 27, 29}) {
        char letter[2];
        PatternTools::getEffectName(letter, (unsigned)e);
        cases.push_back({std::string("effect ") + letter + " with operand 1A", {fx(e), opHigh(1), opLow(10)},
                         letter[0], 0x1A});
    }
    // Every E command.
    for (int x = 0; x < 16; x++) {
        cases.push_back({"E" + std::to_string(x) + "3", {fx(14), opHigh(x), opLow(3)}, 'E', x * 16 + 3});
    }
    check(cases, false);
}

} // namespace
