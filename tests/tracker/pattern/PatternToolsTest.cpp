/*
 * Checks how effect commands pass between the internal numbering, the FT2 effect column and the
 * one-byte volume column, how notes, volumes and numbers become text, and how single cells are
 * read and written. Most tests run a table of literal cases and then sweep the remaining values,
 * so that an effect or byte without a case still has an expected result. The conversions are
 * static and change effect and operand in place. Cell access goes through an object that first
 * needs setPosition, and whose first and next effect calls depend on their order.
 */
#include "pattern/PatternTools.h"

#include "PatternTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using namespace pattern_test;

// A pair before and after an in-place conversion. The tests of both directions use it, so which
// side is internal depends on the table.
struct Conversion
{
    int effect, operand;
    int toEffect, toOperand;
};

// Makes the comparison one of contents; two char pointers in EXPECT_EQ would be compared as
// addresses.
std::string text(const char* s)
{
    return std::string(s);
}

// --- Internal to FT2 ------------------------------------------------------

TEST(PatternTools, InternalEffectsShowInTheFT2EffectColumn)
{
    // Volumes scale by 64/255 and round down: 100 gives 25.1 and so 25, and 3 gives 0.75 and so 0.
    // Slides on the fine scale are divided by four: 0x3C is 60 and becomes 15, placed in the high
    // digit for up (0xF0) and in the low one for down (0x0F). For 0x43 a high digit of E means
    // extra fine, where 5 is halved to 2 (33 with 0x12), and F means fine, where 5 stays (14 with
    // 0x15).
    const Conversion cases[] = {
        // No effect; an operand alone shows nothing.
        {0x00, 0x00, 0, 0x00}, {0x00, 0x37, 0, 0x00},
        // Kept as they are.
        {0x01, 0xA7, 1, 0xA7}, {0x02, 0xA7, 2, 0xA7}, {0x03, 0xA7, 3, 0xA7}, {0x04, 0xA7, 4, 0xA7},
        {0x05, 0xA7, 5, 0xA7}, {0x06, 0xA7, 6, 0xA7}, {0x07, 0xA7, 7, 0xA7}, {0x08, 0xA7, 8, 0xA7},
        {0x09, 0xA7, 9, 0xA7}, {0x0A, 0xA7, 10, 0xA7}, {0x0B, 0xA7, 11, 0xA7}, {0x0D, 0xA7, 13, 0xA7},
        {0x0E, 0xA7, 14, 0xA7}, {0x0F, 0xA7, 15, 0xA7}, {0x11, 0xA7, 17, 0xA7}, {0x01, 0x00, 1, 0x00},
        // Volumes on the 0..64 scale.
        {0x0C, 255, 12, 0x40}, {0x0C, 128, 12, 0x20}, {0x0C, 3, 12, 0x00}, {0x0C, 0, 12, 0x00},
        {0x10, 255, 16, 0x40}, {0x10, 100, 16, 25},
        // Key-off, envelope position.
        {0x14, 0x05, 20, 0x05}, {0x51, 0x07, 20, 0x07}, {0x15, 0x33, 21, 0x33},
        // Tempo and speed as F, limited to their halves of the range.
        {0x16, 0x00, 0, 0x00}, {0x16, 0x10, 15, 0x20}, {0x16, 0x80, 15, 0x80},
        {0x1C, 0x00, 0, 0x00}, {0x1C, 0x40, 15, 0x1F}, {0x1C, 0x06, 15, 0x06},
        {0x19, 0x1F, 25, 0x1F}, {0x1B, 0x1F, 27, 0x1F}, {0x1D, 0x1F, 29, 0x1F},
        {0x1F, 0x44, 9, 0x44}, {0x20, 0x00, 0, 0x00}, {0x20, 0x37, 0, 0x37}, {0x2B, 0x12, 11, 0x12},
        // Extended commands.
        {0x30, 0x2C, 14, 0x0C}, {0x31, 0x2C, 14, 0x1C}, {0x35, 0x05, 14, 0x55}, {0x3A, 0x05, 14, 0xA5},
        {0x3F, 0xFF, 14, 0xFF},
        {0x41, 0x37, 33, 0x17}, {0x42, 0xA3, 33, 0x23},
        // The shared slides: plain, extra fine (halved) and fine.
        {0x43, 0x00, 0, 0x00}, {0x43, 0x12, 1, 0x12}, {0x43, 0xDF, 1, 0xDF}, {0x43, 0xE5, 33, 0x12},
        {0x43, 0xF5, 14, 0x15},
        {0x44, 0x00, 0, 0x00}, {0x44, 0x12, 2, 0x12}, {0x44, 0xE5, 33, 0x22}, {0x44, 0xF5, 14, 0x25},
        {0x45, 0x00, 0, 0x00}, {0x45, 0x3C, 10, 0xF0}, {0x45, 0x40, 10, 0x00}, {0x45, 0xE9, 14, 0xA2},
        {0x45, 0xF9, 14, 0xA9},
        {0x46, 0x00, 0, 0x00}, {0x46, 0x3C, 10, 0x0F}, {0x46, 0xE9, 14, 0xB2}, {0x46, 0xF9, 14, 0xB9},
        // The S3M slides.
        {0x47, 0x00, 0, 0x00}, {0x47, 0x12, 1, 0x12}, {0x47, 0xE5, 33, 0x15}, {0x47, 0xF5, 14, 0x15},
        {0x48, 0x00, 0, 0x00}, {0x48, 0x12, 2, 0x12}, {0x48, 0xE5, 33, 0x25}, {0x48, 0xF5, 14, 0x25},
        {0x49, 0x00, 0, 0x00}, {0x49, 0x07, 10, 0x07}, {0x49, 0x50, 10, 0x50}, {0x49, 0x5E, 10, 0x50},
        {0x49, 0x5F, 14, 0xA5}, {0x49, 0x1F, 14, 0xA1}, {0x49, 0xEF, 14, 0xAE}, {0x49, 0xE0, 10, 0xE0},
        {0x49, 0xF0, 10, 0xF0}, {0x49, 0xF4, 14, 0xB4}, {0x49, 0xFE, 14, 0xBE}, {0x49, 0xFF, 14, 0xAF},
        // Fine slides of the 0..255 scale and quarter portamentos.
        {0x4B, 0x10, 14, 0xA4}, {0x4B, 0xFF, 14, 0xAF}, {0x4C, 0x10, 14, 0xB4}, {0x4C, 0x80, 14, 0xBF},
        {0x4D, 0x41, 1, 0x10}, {0x4E, 0x41, 2, 0x10},
    };
    // Collects the effects that have an expected form. The last loop demands 0 and 0 for all
    // others, so a newly supported effect needs a case in the table or that loop fails.
    std::set<int> named;
    for (const Conversion& c : cases) {
        int e = c.effect, o = c.operand;
        PatternTools::convertEffectsToFT2(e, o);
        EXPECT_EQ(e, c.toEffect) << "internal " << c.effect << " operand " << c.operand;
        EXPECT_EQ(o, c.toOperand) << "internal " << c.effect << " operand " << c.operand;
        named.insert(c.effect);
    }
    // All sixteen extended commands are E with the sub-command as high digit.
    for (int effect = 0x30; effect <= 0x3F; effect++) {
        int e = effect, o = 0x2C;
        PatternTools::convertEffectsToFT2(e, o);
        EXPECT_EQ(e, 14) << "internal " << effect;
        // Only the low digit of the operand survives: 0x3A with 0x2C becomes 14 with 0xAC.
        EXPECT_EQ(o, (effect - 0x30) * 16 + 0x0C) << "internal " << effect;
        named.insert(effect);
    }
    // Every other internal effect has no FT2 form, whatever its operand.
    for (int effect = 0; effect < 256; effect++) {
        if (named.count(effect))
            continue;
        // The samples include zero and high digits of E and F, which other effects treat as
        // special, so a form that depends on the operand is likely to show.
        for (int operand : {0x00, 0x01, 0x55, 0xE3, 0xF7, 0xFF}) {
            int e = effect, o = operand;
            PatternTools::convertEffectsToFT2(e, o);
            EXPECT_EQ(e, 0) << "internal " << effect << " operand " << operand;
            EXPECT_EQ(o, 0) << "internal " << effect << " operand " << operand;
        }
    }
}

// --- FT2 to internal ------------------------------------------------------

TEST(PatternTools, EveryFT2EffectConvertsToTheInternalNumbering)
{
    // Volumes scale by 255/64 and round up: 0x20 gives 127.5 and so 128, 0x19 gives 99.6 and so
    // 100, and 0x50 is limited to 255. Effect 0 with an operand becomes 0x20, so that it differs
    // from an empty slot. For 14 the high digit moves into the effect number: 0xA5 becomes 0x30 +
    // 10 = 0x3A with operand 5.
    const Conversion cases[] = {
        {0, 0x00, 0x00, 0x00}, {0, 0x37, 0x20, 0x37},
        {12, 0x40, 0x0C, 255}, {12, 0x20, 0x0C, 128}, {12, 0x00, 0x0C, 0}, {12, 0x50, 0x0C, 255},
        {16, 0x40, 0x10, 255}, {16, 0x19, 0x10, 100},
        {14, 0xA5, 0x3A, 0x05}, {14, 0x1C, 0x31, 0x0C}, {14, 0x00, 0x30, 0x00},
        {33, 0x17, 0x41, 0x07}, {33, 0x23, 0x42, 0x03}, {33, 0x35, 0x43, 0x05},
    };
    for (const Conversion& c : cases) {
        int e = c.effect, o = c.operand;
        PatternTools::convertEffectsFromFT2(e, o);
        EXPECT_EQ(e, c.toEffect) << "FT2 " << c.effect << " operand " << c.operand;
        EXPECT_EQ(o, c.toOperand) << "FT2 " << c.effect << " operand " << c.operand;
    }
    // The effects that survive the conversion. Those in the gaps, such as 18 or 35, must come out
    // as an empty slot, operand included.
    const std::set<int> valid = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 25, 27, 29, 33};
    for (int effect = 0; effect < 36; effect++) {
        // These five change their number or operand and are covered by the table above.
        if (effect == 0 || effect == 12 || effect == 14 || effect == 16 || effect == 33)
            continue;
        int e = effect, o = 0x5A;
        PatternTools::convertEffectsFromFT2(e, o);
        if (valid.count(effect)) {
            EXPECT_EQ(e, effect) << "FT2 " << effect;
            EXPECT_EQ(o, 0x5A) << "FT2 " << effect;
        } else {
            EXPECT_EQ(e, 0) << "FT2 " << effect << " is no XM effect";
            EXPECT_EQ(o, 0) << "FT2 " << effect << " is no XM effect";
        }
    }
}

// --- The volume column ----------------------------------------------------

TEST(PatternTools, FT2EffectsTheVolumeColumnCanExpress)
{
    struct Case
    {
        int effect, operand, volumeByte;
    };
    // An expected 0 means that the volume column has no such command. When both digits of a volume
    // slide are set the low one wins, so 10 with 0x53 gives 0x63 while 0x50 gives 0x75. Effect 4
    // holds either digit alone, but 0x57 needs both and has no form. A set volume is offset by
    // 0x10: 0x25 becomes 0x35.
    const Case cases[] = {
        {12, 0x00, 0x10}, {12, 0x40, 0x50}, {12, 0x25, 0x35}, {12, 0xF5, 0x05},
        {10, 0x00, 0x60}, {10, 0x03, 0x63}, {10, 0x50, 0x75}, {10, 0x53, 0x63},
        {14, 0xA5, 0x95}, {14, 0xB7, 0x87}, {14, 0xA0, 0x90}, {14, 0x15, 0}, {14, 0xC1, 0},
        {4, 0x00, 0xB0}, {4, 0x07, 0xB7}, {4, 0x50, 0xA5}, {4, 0x57, 0},
        {8, 0x00, 0xC0}, {8, 0x80, 0xC8}, {8, 0xFF, 0xCF},
        {25, 0x00, 0xD0}, {25, 0x04, 0xD4}, {25, 0x40, 0xE4}, {25, 0x44, 0xD4},
        {3, 0x00, 0xF0}, {3, 0x20, 0xF2}, {3, 0xFF, 0xFF},
        {0, 0x37, 0}, {1, 0x10, 0}, {15, 0x06, 0}, {9, 0x10, 0}, {33, 0x12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternTools::getVolumeFromEffect(c.effect, c.operand), c.volumeByte)
            << "FT2 " << c.effect << " operand " << c.operand;
}

// The rows cover the byte range in order with inclusive ends. Each names one effect and a function
// that gives the operand, since most ranges compute it from the byte.
TEST(PatternTools, EveryVolumeByteConvertsToAnInternalEffect)
{
    struct Row
    {
        int first, last, effect;
        int (*operand)(int byte);
    };
    // Set volume rounds up: 0x30 is step 32, 127.5, and gives 128. Panning multiplies its digit by
    // 17 to reach the full range, so 0xCF gives 255 and 0xC8 gives 136.
    const Row rows[] = {
        {0x00, 0x0F, 0, [](int) { return 0; }},
        {0x10, 0x50, 0x0C, [](int b) { return (int)std::ceil((b - 0x10) * 255.0 / 64.0); }},
        {0x51, 0x5F, 0, [](int) { return 0; }},
        {0x60, 0x6F, 0x0A, [](int b) { return b & 15; }},
        {0x70, 0x7F, 0x0A, [](int b) { return (b & 15) * 16; }},
        {0x80, 0x8F, 0x3B, [](int b) { return b & 15; }},
        {0x90, 0x9F, 0x3A, [](int b) { return b & 15; }},
        {0xA0, 0xAF, 0x04, [](int b) { return (b & 15) * 16; }},
        {0xB0, 0xBF, 0x04, [](int b) { return b & 15; }},
        {0xC0, 0xCF, 0x08, [](int b) { return (b & 15) * 17; }},
        {0xD0, 0xDF, 0x19, [](int b) { return b & 15; }},
        {0xE0, 0xEF, 0x19, [](int b) { return (b & 15) * 16; }},
        {0xF0, 0xFF, 0x03, [](int b) { return (b & 15) * 16; }},
    };
    int covered = 0;
    for (const Row& r : rows)
        for (int b = r.first; b <= r.last; b++, covered++) {
            // Starting at -1 shows an output that was left unset, even where 0 is expected.
            int e = -1, o = -1;
            PatternTools::convertVolumeToEffect(b, e, o);
            EXPECT_EQ(e, r.effect) << "byte " << b;
            EXPECT_EQ(o, r.operand(b)) << "byte " << b;
        }
    // With ranges that do not overlap, a total of 256 means that no byte was left out.
    EXPECT_EQ(covered, 256);
}

TEST(PatternTools, SetVolumeRoundTripsThroughTheVolumeColumn)
{
    struct Case
    {
        int internal, volumeByte, back;
        const char* name;
    };
    // 255 and 128 are values that a step of the 0..64 scale maps back to, so they return
    // unchanged. 3 lies below the first step, becomes byte 0x10 and comes back as 0.
    const Case cases[] = {{255, 0x50, 255, "40"}, {128, 0x30, 128, "20"}, {3, 0x10, 0, "00"}};
    for (const Case& c : cases) {
        int e = 0x0C, o = c.internal;
        PatternTools::convertEffectsToFT2(e, o);
        const int b = PatternTools::getVolumeFromEffect(e, o);
        EXPECT_EQ(b, c.volumeByte);
        char name[3];
        PatternTools::getVolumeName(name, (unsigned)b);
        EXPECT_EQ(text(name), c.name);
        // Starts from the byte alone; e and o still hold the FT2 form and must both be
        // overwritten.
        PatternTools::convertVolumeToEffect(b, e, o);
        EXPECT_EQ(e, 0x0C);
        EXPECT_EQ(o, c.back);
    }
    // An E-command fine slide: E A5 in the effect column is the volume
    // column's fine slide up by 5.
    int e = 14, o = 0xA5;
    PatternTools::convertEffectsFromFT2(e, o);
    EXPECT_EQ(e, 0x3A);
    EXPECT_EQ(o, 5);
    PatternTools::convertEffectsToFT2(e, o);
    const int b = PatternTools::getVolumeFromEffect(e, o);
    EXPECT_EQ(b, 0x95);
    char name[3];
    PatternTools::getVolumeName(name, (unsigned)b);
    // The cast is needed where char is signed, since 0xFE would then read as a negative number.
    EXPECT_EQ((unsigned char)name[0], 0xFE);
    EXPECT_EQ(name[1], '5');
}

// --- Texts ----------------------------------------------------------------

TEST(PatternTools, NoteNamesAndTheirGlyphs)
{
    struct Case
    {
        unsigned note;
        const char* name;
    };
    // Note numbers start at 1, so the octave is (note - 1) / 12: 49 gives 48 / 12 = 4 with
    // remainder 0, C-4, and 96 gives 7 with remainder 11, B-7. 0 is the empty note; 121 and 255
    // share the note-off glyphs.
    const Case cases[] = {{0, "\xF4\xF4\xF4"}, {121, "\xF1\xF2\xF3"}, {255, "\xF1\xF2\xF3"}, {1, "C-0"},
                          {49, "C-4"}, {50, "C#4"}, {61, "C-5"}, {96, "B-7"}, {120, "B-9"}};
    for (const Case& c : cases) {
        // The filler is not zero, so a missing terminator cannot go unnoticed.
        char buffer[4] = {'x', 'x', 'x', 'x'};
        PatternTools::getNoteName(buffer, c.note);
        EXPECT_EQ(text(buffer), c.name) << "note " << c.note;
    }
    char unterminated[4] = {'x', 'x', 'x', 'x'};
    // Without termination three characters are written and the fourth stays. A caller can thus
    // place the name inside a longer text.
    PatternTools::getNoteName(unterminated, 49, false);
    EXPECT_EQ(std::string(unterminated, 4), "C-4x");
    char glyphs[4] = {'x', 'x', 'x', 'x'};
    PatternTools::getNoteName(glyphs, 0, false);
    EXPECT_EQ(glyphs[3], 0) << "the glyph strings always end";
    EXPECT_EQ(PatternTools::getNoteOffNote(), 121u);
}

TEST(PatternTools, VolumeAndEffectNames)
{
    struct Case
    {
        unsigned volumeByte;
        const char* name;
    };
    // The high digit picks the symbol and the low one is printed after it, except for set volume,
    // which prints the byte less 0x10: 0x35 shows as 25. The split literals keep the digit apart,
    // as a hex escape would otherwise take it in.
    const Case cases[] = {
        {0x00, "\xF4\xF4"}, {0x0F, "\xF4\xF4"}, {0x10, "00"}, {0x35, "25"}, {0x50, "40"}, {0x61, "-1"},
        {0x7F, "+F"},       {0x83, "\xFD" "3"}, {0x95, "\xFE" "5"}, {0xA2, "S2"}, {0xB0, "V0"},
        {0xC8, "P8"},       {0xD4, "<4"},       {0xE1, ">1"}, {0xF2, "M2"},
    };
    for (const Case& c : cases) {
        char buffer[3];
        PatternTools::getVolumeName(buffer, c.volumeByte);
        EXPECT_EQ(text(buffer), c.name) << "byte " << c.volumeByte;
    }
    const char* characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (unsigned e = 0; e < 36; e++) {
        char buffer[2];
        PatternTools::getEffectName(buffer, e);
        EXPECT_EQ(buffer[0], characters[e]);
        EXPECT_EQ(buffer[1], 0);
    }
    // Numbers past the 36 digits and letters get one substitute glyph, and no index beyond the
    // character table may be used.
    for (unsigned e : {36u, 40u, 255u}) {
        char buffer[2];
        PatternTools::getEffectName(buffer, e);
        EXPECT_EQ((unsigned char)buffer[0], 0xFA) << e;
    }
}

// The width is exact: short numbers are padded with zeros, long ones lose their high digits, so
// 0x1AB in two places is AB. Zero still counts as one digit.
TEST(PatternTools, DigitStrings)
{
    char buffer[12];
    PatternTools::convertToHex(buffer, 0x1AB, 2);
    EXPECT_EQ(text(buffer), "AB");
    PatternTools::convertToHex(buffer, 0x1AB, 4);
    EXPECT_EQ(text(buffer), "01AB");
    PatternTools::convertToDec(buffer, 7, 3);
    EXPECT_EQ(text(buffer), "007");
    PatternTools::convertToDec(buffer, 1234, 2);
    EXPECT_EQ(text(buffer), "34");
    EXPECT_EQ(PatternTools::getHexNumDigits(0), 1);
    EXPECT_EQ(PatternTools::getHexNumDigits(0xF), 1);
    EXPECT_EQ(PatternTools::getHexNumDigits(0x10), 2);
    EXPECT_EQ(PatternTools::getHexNumDigits(0xFF), 2);
    EXPECT_EQ(PatternTools::getHexNumDigits(0x100), 3);
    EXPECT_EQ(PatternTools::getDecNumDigits(0), 1);
    EXPECT_EQ(PatternTools::getDecNumDigits(9), 1);
    EXPECT_EQ(PatternTools::getDecNumDigits(10), 2);
    EXPECT_EQ(PatternTools::getDecNumDigits(255), 3);
}

TEST(PatternTools, NormalizeVolRoundsToTheStepAtOrBelow)
{
    for (unsigned v = 0; v < 256; v++) {
        // Goes down to the 0..64 step and back up with rounding: 127 gives 31.9, step 31, then
        // 123.5 and so 124. 5 gives step 1 and so 4.
        const double steps = std::min(std::floor(v * 64.0 / 255.0), 64.0);
        EXPECT_EQ(PatternTools::normalizeVol(v), (unsigned)std::ceil(steps * 255.0 / 64.0)) << v;
    }
    EXPECT_EQ(PatternTools::normalizeVol(255), 255u);
    EXPECT_EQ(PatternTools::normalizeVol(128), 128u);
    EXPECT_EQ(PatternTools::normalizeVol(127), 124u);
    EXPECT_EQ(PatternTools::normalizeVol(5), 4u);
    EXPECT_EQ(PatternTools::normalizeVol(3), 0u);
}

// --- Cell access ------------------------------------------------------------

TEST(PatternTools, ReadsAndWritesOneCell)
{
    TXMPattern p;
    allocate(p, 4, 3);
    put(p, 2, 3, Cell{49, 7, 0x0C, 128, 0x0A, 0x04});
    PatternTools t;
    // Channel comes before row, here the last cell of a pattern with 3 channels and 4 rows.
    t.setPosition(&p, 2, 3);
    EXPECT_EQ(t.getNote(), 49u);
    EXPECT_EQ(t.getInstrument(), 7u);
    int e, o;
    t.getFirstEffect(e, o);
    EXPECT_EQ(e, 0x0C);
    EXPECT_EQ(o, 128);
    // Moves on from the slot that getFirstEffect chose; called without it, the result would depend
    // on earlier calls.
    t.getNextEffect(e, o);
    EXPECT_EQ(e, 0x0A);
    EXPECT_EQ(o, 4);
    t.getEffect(0, e, o);
    EXPECT_EQ(e, 0x0C);

    t.setNote(0x179);   // the low byte
    t.setInstrument(2);
    // Goes back to slot 0, so the following setNextEffect writes slot 1 whatever was read before.
    t.setFirstEffect(0x03, 0x20);
    t.setNextEffect(0x0F, 0x06);
    EXPECT_EQ(get(p, 2, 3), (Cell{0x79, 2, 0x03, 0x20, 0x0F, 0x06}));
    // Access by index: slot 1 changes while the note, the instrument and slot 0 keep what was
    // written above.
    t.setEffect(1, 0x01, 0x10);
    EXPECT_EQ(get(p, 2, 3), (Cell{0x79, 2, 0x03, 0x20, 0x01, 0x10}));
    // Neighbouring cells stay.
    EXPECT_EQ(get(p, 1, 3), (Cell{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(get(p, 0, 0), (Cell{0, 0, 0, 0, 0, 0}));
}

TEST(PatternTools, OutsideThePatternReadsZeroAndIgnoresWrites)
{
    TXMPattern p;
    allocate(p, 4, 3);
    fill(p);
    const Image before = Image::of(p);
    // Has no rows and no cell data, so even channel 0, row 0 lies outside it.
    TXMPattern empty;
    struct Place
    {
        TXMPattern* pattern;
        unsigned channel, row;
    };
    // The limits are exclusive: with 3 channels and 4 rows, channel 3 and row 4 are the first ones
    // outside. A missing pattern counts as outside too.
    const Place places[] = {{&p, 3, 0}, {&p, 0, 4}, {&p, 100, 100}, {&empty, 0, 0}, {nullptr, 0, 0}};
    for (const Place& place : places) {
        PatternTools t;
        // A valid place is set first, so the failing call must drop it. If the old position
        // stayed, the writes below would change cell (1, 1).
        t.setPosition(&p, 1, 1);
        t.setPosition(place.pattern, place.channel, place.row);
        EXPECT_EQ(t.getPosition(), -1);
        EXPECT_EQ(t.getNote(), 0u);
        EXPECT_EQ(t.getInstrument(), 0u);
        // Values other than 0 show that the getter clears its outputs instead of leaving them
        // alone.
        int e = 9, o = 9;
        t.getFirstEffect(e, o);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(o, 0);
        e = o = 9;
        t.getNextEffect(e, o);
        EXPECT_EQ(e + o, 0);
        t.getEffect(1, e, o);
        EXPECT_EQ(e + o, 0);
        t.setNote(5);
        t.setInstrument(5);
        t.setFirstEffect(5, 5);
        t.setNextEffect(5, 5);
        t.setEffect(0, 5, 5);
    }
    // Compares every byte after all places were tried, so a write that landed in some other cell
    // is found as well.
    EXPECT_TRUE(Image::of(p) == before);
    // A slot the pattern does not have is no slot.
    PatternTools t;
    t.setPosition(&p, 0, 0);
    int e = 9, o = 9;
    // The pattern has slots 0 and 1. Slot 2 would begin at byte 6 of a 6-byte cell, which is the
    // note of the next channel, so an unchecked write would damage a neighbour.
    t.getEffect(2, e, o);
    EXPECT_EQ(e + o, 0);
    t.setEffect(2, 7, 7);
    EXPECT_TRUE(Image::of(p) == before);
}

} // namespace
