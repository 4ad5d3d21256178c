/*
 * Checks the built-in bitmap faces and the fonts that draw from them. Two helpers decode glyph
 * bits straight from a face's bytes, which gives the tests a second reading to hold against
 * KwFont::getPixelBit. The faces sit in one table, and a family selects a row of it by name and
 * size. Selections and font objects are shared by the whole process, so the tests that select a
 * face run in a fixture that puts the default rows back, and the test of the defaults relies on
 * that.
 */
#include "fonts/KwFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The position is kept by KwFont and not by the caller, so the loop runs on to nullptr instead of
// stopping early. An id without a family gives an empty list, because the first call already
// returns nullptr.
std::vector<std::string> faceNames(KwFont::FontID id)
{
    std::vector<std::string> names;
    for (const char* n = KwFont::getFirstFontEntryName(id); n != nullptr; n = KwFont::getNextFontEntryName(id))
        names.push_back(n);
    return names;
}

// Glyphs form one bit stream with no padding after a row or a glyph. For an 8x8 face, code 65 at x
// 3, y 2 is bit (65 * 8 + 2) * 8 + 3 = 4179, which is bit 3 of byte 522. Nothing is range checked,
// so w and h must be the face's real layout.
bool ink(const unsigned char* data, int w, int h, int code, int x, int y)
{
    const int b = (code * h + y) * w + x;
    return (data[b >> 3] >> (b & 7)) & 1;
}

// Counts the set pixels of one glyph; 0 means the glyph is blank.
int glyphInk(const KwFont::FontEntry& e, int code)
{
    // The tiny faces are laid out 5 wide and 6 high.
    const int w = e.width == 6 ? 5 : e.width, h = e.width == 6 ? 6 : e.height;
    int n = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            n += ink(e.glyphData, w, h, code, x, y);
    return n;
}

// Restores the default faces after a test that selects others.
struct DefaultFaces : ::testing::Test
{
    // Runs after a failed assertion too, so one failing test does not change the faces seen by the
    // next. Selection goes by name, and the family's size settles which row a shared name means.
    void TearDown() override
    {
        for (int id = 0; id < 4; id++) {
            const KwFont::FontFamilyDescription& d = KwFont::getFamilyDescription(static_cast<KwFont::FontID>(id));
            KwFont::selectFontFace(static_cast<KwFont::FontID>(id), KwFont::fontEntries[d.defaultEntry].name);
        }
    }
};

} // namespace

// Pins the row numbers, since other tests here address faces by row.
TEST(KwFont, FaceTableSizes)
{
    for (int row = 0; row < KwFont::numFontEntries; row++) {
        const KwFont::FontEntry& e = KwFont::fontEntries[row];
        ASSERT_NE(e.name, nullptr);
        ASSERT_NE(e.glyphData, nullptr);
        if (row == 1 || row == 2 || row == 13 || row == 16)
            EXPECT_TRUE(e.width == 12 && e.height == 12) << row;
        else if (row == 34 || row == 35)
            EXPECT_TRUE(e.width == 6 && e.height == 5) << row;
        else
            EXPECT_TRUE(e.width == 8 && e.height == 8) << row;
    }
    // Two names occur in both sizes, so a name alone does not identify a face.
    EXPECT_STREQ(KwFont::fontEntries[13].name, KwFont::fontEntries[14].name);
    EXPECT_STREQ(KwFont::fontEntries[16].name, KwFont::fontEntries[17].name);
}

TEST(KwFont, EveryFaceCarriesItsCharacters)
{
    for (int row = 0; row < KwFont::numFontEntries; row++) {
        const KwFont::FontEntry& e = KwFont::fontEntries[row];
        const bool tiny = e.width == 6;
        for (int c = '0'; c <= '9'; c++)
            EXPECT_GT(glyphInk(e, c), 0) << e.name << " code " << c;
        for (int c = 'A'; c <= 'Z'; c++)
            EXPECT_GT(glyphInk(e, c), 0) << e.name << " code " << c;
        // The tiny faces are held to digits, capitals and their own symbols; the other faces must
        // fill 33 to 125.
        if (!tiny) {
            for (int c = 33; c <= 125; c++)
                EXPECT_GT(glyphInk(e, c), 0) << e.name << " code " << c;
        }
        // Space and the control codes must be blank. Ink here would show, for example, glyph data
        // shifted by some codes.
        EXPECT_EQ(glyphInk(e, ' '), 0) << e.name;
        for (int c = 0; c < 32; c++)
            EXPECT_EQ(glyphInk(e, c), 0) << e.name << " code " << c;

        static const std::vector<int> tinySymbols = {239, 240, 241, 242, 243, 244, 253, 254};
        static const std::vector<int> largeSymbols = {196, 241, 242, 243, 253, 254};
        static const std::vector<int> otherSymbols = {196, 239, 240, 241, 242, 243, 245, 246, 247,
                                                      248, 249, 250, 251, 252, 253, 254, 255};
        const std::vector<int>& symbols = tiny ? tinySymbols : e.width == 12 ? largeSymbols : otherSymbols;
        for (int c : symbols)
            EXPECT_GT(glyphInk(e, c), 0) << e.name << " symbol " << c;
    }
}

TEST(KwFont, FaceBytesAreDistinct)
{
    std::set<std::string> seen;
    for (int row = 0; row < KwFont::numFontEntries; row++) {
        const KwFont::FontEntry& e = KwFont::fontEntries[row];
        // 256 glyphs of w * h bits take 32 * w * h bytes: 2048 for 8x8 and 4608 for 12x12. A tiny
        // glyph has 30 bits, so 256 * 30 / 8 = 960.
        const int bytes = e.width == 6 ? 960 : 32 * e.width * e.height;
        // The string is built with an explicit length because glyph data contains zero bytes,
        // which would end a C string early. A repeated face makes insert report false.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(e.glyphData), bytes)).second)
            << e.name << " repeats another face";
    }
}

TEST(KwFont, FamiliesAndDefaults)
{
    // The family enumeration remembers its place between calls, so these five calls must stay
    // together and in this order.
    EXPECT_STREQ(KwFont::getFirstFontFamilyName(), "Tiny (6x5)");
    EXPECT_STREQ(KwFont::getNextFontFamilyName(), "System (8x8)");
    EXPECT_STREQ(KwFont::getNextFontFamilyName(), "Large (12x12)");
    EXPECT_STREQ(KwFont::getNextFontFamilyName(), "Huge (16x16)");
    EXPECT_EQ(KwFont::getNextFontFamilyName(), nullptr);

    EXPECT_STREQ(KwFont::getFamilyInternalName(KwFont::FONT_TINY), "FONT_TINY");
    EXPECT_STREQ(KwFont::getFamilyInternalName(KwFont::FONT_HUGE), "FONT_HUGE");
    EXPECT_EQ(KwFont::getFamilyInternalName(static_cast<KwFont::FontID>(4)), nullptr);

    EXPECT_STREQ(KwFont::getCurrentFontFace(KwFont::FONT_TINY), KwFont::fontEntries[35].name);
    EXPECT_STREQ(KwFont::getCurrentFontFace(KwFont::FONT_SYSTEM), KwFont::fontEntries[23].name);
    EXPECT_STREQ(KwFont::getCurrentFontFace(KwFont::FONT_LARGE), KwFont::fontEntries[1].name);
    // The huge family starts on the same 8x8 row as the system family, since it enlarges a small
    // face instead of having its own.
    EXPECT_STREQ(KwFont::getCurrentFontFace(KwFont::FONT_HUGE), KwFont::fontEntries[23].name);
    EXPECT_EQ(KwFont::getCurrentFontFace(static_cast<KwFont::FontID>(7)), nullptr);
    EXPECT_EQ(KwFont::getFamilyDescription(KwFont::FONT_LARGE).defaultEntry, 1);
}

TEST(KwFont, EnumeratesTheFacesOfEachFamily)
{
    const std::vector<std::string> system = faceNames(KwFont::FONT_SYSTEM);
    EXPECT_EQ(system.size(), 33u);
    // Putting the names in a set drops repeats, so an equal count shows that no name occurs twice
    // within the family.
    EXPECT_EQ(std::set<std::string>(system.begin(), system.end()).size(), 33u);
    EXPECT_EQ(faceNames(KwFont::FONT_HUGE), system);
    EXPECT_EQ(faceNames(KwFont::FONT_LARGE).size(), 4u);
    EXPECT_EQ(faceNames(KwFont::FONT_TINY).size(), 2u);
    EXPECT_EQ(KwFont::getFirstFontEntryName(static_cast<KwFont::FontID>(4)), nullptr);
    // The system list was read to its end above, which leaves the index at -1.
    EXPECT_EQ(KwFont::getFamilyDescription(KwFont::FONT_SYSTEM).entryEnumerationIndex, -1);
}

TEST(KwFont, SharedFontsAndWidths)
{
    KwFont* system = KwFont::getFont(KwFont::FONT_SYSTEM);
    ASSERT_NE(system, nullptr);
    // Asking by plain number gives the same shared object, not a copy.
    EXPECT_EQ(KwFont::getFont(1), system);
    EXPECT_EQ(KwFont::getFont(4), nullptr);
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    EXPECT_EQ(tiny->getCharWidth(), 5u);
    EXPECT_EQ(tiny->getCharHeight(), 6u);
    EXPECT_EQ(KwFont::getFont(KwFont::FONT_LARGE)->getCharWidth(), 12u);
    EXPECT_EQ(KwFont::getFont(KwFont::FONT_HUGE)->getCharHeight(), 16u);
    EXPECT_EQ(system->getStrWidth("Cancel"), 48u);
    EXPECT_EQ(tiny->getStrWidth("Cancel"), 30u);
    EXPECT_EQ(system->getStrWidth(nullptr), 0u);
    // A line break counts as one more character here: 3 * 8 = 24. The width is not that of the
    // longest line.
    EXPECT_EQ(system->getStrWidth("a\nb"), 24u);
}

TEST_F(DefaultFaces, SelectingAFaceUpdatesFontsInPlace)
{
    // Both pointers are fetched before any selection, so the checks below show that existing font
    // objects change and are not replaced.
    KwFont* system = KwFont::getFont(KwFont::FONT_SYSTEM);
    KwFont* large = KwFont::getFont(KwFont::FONT_LARGE);
    const unsigned char* before = system->getGlyphData();

    // A name that exists only as an 8x8 face changes nothing for the large family.
    KwFont::selectFontFace(KwFont::FONT_LARGE, KwFont::fontEntries[0].name);
    // Row 0 is an 8x8 face, so the large family stays on its default row 1.
    EXPECT_EQ(KwFont::getFamilyDescription(KwFont::FONT_LARGE).selectedEntry, 1);
    KwFont::selectFontFace(KwFont::FONT_SYSTEM, "no such face");
    EXPECT_EQ(system->getGlyphData(), before);

    // The shared name picks the face of the family's size.
    KwFont::selectFontFace(KwFont::FONT_LARGE, KwFont::fontEntries[16].name);
    KwFont::selectFontFace(KwFont::FONT_SYSTEM, KwFont::fontEntries[17].name);
    EXPECT_EQ(KwFont::getFamilyDescription(KwFont::FONT_LARGE).selectedEntry, 16);
    EXPECT_EQ(KwFont::getFamilyDescription(KwFont::FONT_SYSTEM).selectedEntry, 17);
    EXPECT_EQ(KwFont::getFont(KwFont::FONT_SYSTEM), system);
    EXPECT_EQ(system->getGlyphData(), KwFont::fontEntries[17].glyphData);
    EXPECT_EQ(large->getGlyphData(), KwFont::fontEntries[16].glyphData);
    EXPECT_EQ(large->getCharWidth(), 12u);
    // The reader follows the new face.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(system->getPixelBit('W', x, y), ink(KwFont::fontEntries[17].glyphData, 8, 8, 'W', x, y));
}

// The doubled face is the one selected for the huge family itself; the system family's selection
// is not touched here.
TEST_F(DefaultFaces, HugeFontDoublesTheSelectedSystemFace)
{
    KwFont* huge = KwFont::getFont(KwFont::FONT_HUGE);
    for (int row : {23, 5}) {
        KwFont::selectFontFace(KwFont::FONT_HUGE, KwFont::fontEntries[row].name);
        const unsigned char* small = KwFont::fontEntries[row].glyphData;
        // Code 255 is the last glyph of the table, and the codes above 127 show that characters
        // are taken as unsigned. Each source bit covers a 2 x 2 block: pixel (5, 9) reads bit (2,
        // 4).
        for (int code : {65, 255, 196, 103})
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    ASSERT_EQ(huge->getPixelBit(static_cast<unsigned char>(code), x, y),
                              ink(small, 8, 8, code, x / 2, y / 2))
                        << "row " << row << " code " << code << " at " << x << "," << y;
    }
}

TEST(KwFont, GlyphBitLayout)
{
    // Pixel (x, y) of glyph g is bit (g * H + y) * W + x, least significant
    // bit of each byte leftmost.
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    const unsigned char* data = tiny->getGlyphData();
    for (int code : {48, 65, 90, 254})
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 5; x++) {
                // Rows of 5 bits cross byte borders. Code 65 at x 3, y 2 is bit (65 * 6 + 2) * 5 +
                // 3 = 1963, which is bit 3 of byte 245.
                const int b = (code * 6 + y) * 5 + x;
                EXPECT_EQ(tiny->getPixelBit(static_cast<unsigned char>(code), x, y), ((data[b / 8] >> (b % 8)) & 1) != 0);
            }
    // The default tiny face draws lower case as capitals.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(tiny->getPixelBit('q', x, y), tiny->getPixelBit('Q', x, y));
}
