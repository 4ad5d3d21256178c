// Palette texts, the colour slots and the palette files.
#include "config/ColorExportImport.h"
#include "config/ColorPalette.h"
#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"

#include "core/KwUIConfig.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The count doubles as the write index, so a list of two colours fills entries 0 and 1 and leaves
// numColors at 2. This relies on a new TColorPalette starting with numColors at 0, which the "00"
// check in the first test confirms.
TColorPalette paletteOf(std::initializer_list<KwColor> colors)
{
    TColorPalette p;
    for (const KwColor& c : colors)
        p.colors[p.numColors++] = c;
    return p;
}

// Every test that changes a colour slot puts all twenty back.
class ColorSlots : public ::testing::Test
{
protected:
    // The colours are pushed in slot order, so saved[i] belongs to slot i. TearDown depends on
    // that pairing.
    void SetUp() override
    {
        for (int i = 0; i < GlobalColorConfig::numSlots; i++)
            saved.push_back(colors->getColor(slot(i)));
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so one failing test does
    // not pass changed colours on to the next.
    void TearDown() override
    {
        for (int i = 0; i < GlobalColorConfig::numSlots; i++)
            colors->setColor(slot(i), saved[static_cast<size_t>(i)]);
    }
    // The cast accepts numbers past the last slot as well. The tests use that to ask for slots 20,
    // 25 and 39, which have no colour of their own.
    static GlobalColorConfig::GlobalColors slot(int i) { return static_cast<GlobalColorConfig::GlobalColors>(i); }

    // This is shared state: a colour set through this pointer is seen by later tests in the same
    // process, hence the saving and restoring.
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    std::vector<KwColor> saved;
};

} // namespace

TEST(ColorPalette, EncodesAndDecodesPaletteTexts)
{
    // The text is two hex digits for the count and then six per colour: 02, FFFFFF, FF0000. An
    // empty palette is the count alone.
    EXPECT_STREQ(ColorPaletteContainer::encodePalette(paletteOf({{255, 255, 255}, {255, 0, 0}})).getStrBuffer(),
                 "02FFFFFFFF0000");
    EXPECT_STREQ(ColorPaletteContainer::encodePalette(TColorPalette()).getStrBuffer(), "00");
    EXPECT_EQ(ColorPaletteContainer::decodePalette("00").numColors, 0);

    // Decoding accepts small hex digits, ff8000 giving 255, 128, 0, while encoding writes
    // capitals. A text in small letters therefore comes back changed in case but not in meaning.
    const TColorPalette lower = ColorPaletteContainer::decodePalette("01ff8000");
    ASSERT_EQ(lower.numColors, 1);
    EXPECT_EQ(lower.colors[0], KwColor(255, 128, 0));
    EXPECT_STREQ(ColorPaletteContainer::encodePalette(lower).getStrBuffer(), "01FF8000");

    // Only the low eight bits of a component are written.
    EXPECT_STREQ(ColorPaletteContainer::encodePalette(paletteOf({{0x1FF, 0, 0x100}})).getStrBuffer(), "01FF0000");
}

TEST(ColorPalette, DecodesDamagedTextsWithinTheirBounds)
{
    // The text is the damaged input, and the other two fields are the count and the colours that
    // must survive decoding.
    struct Case
    {
        const char* text;
        int numColors;
        std::vector<KwColor> colors;
    };
    // The result is the smaller of the announced count and the colours present with six digits.
    // "02FFFFFF12345" announces two, but five digits remain after the first, so one is kept;
    // "FF010203" announces 255 and has one. Digits beyond the announced count are ignored, as in
    // the last row. Characters that are not hex digits read as zero, so "0x" is a count of 0 and
    // "GG00zz" is black.
    const Case cases[] = {
        {"", 0, {}},
        {"2", 0, {}},
        {"02", 0, {}},
        {"02FFFFFF", 1, {{255, 255, 255}}},
        {"02FFFFFF12345", 1, {{255, 255, 255}}},
        {"FF010203", 1, {{1, 2, 3}}},
        {"01GG00zz", 1, {{0, 0, 0}}},
        {"0x010203", 0, {}},
        {"01123456FFFFFF", 1, {{0x12, 0x34, 0x56}}},
    };
    for (const Case& c : cases) {
        const TColorPalette p = ColorPaletteContainer::decodePalette(c.text);
        EXPECT_EQ(p.numColors, c.numColors) << c.text;
        // The second bound keeps the loop inside the decoded colours when the count is already
        // wrong; that mismatch has been reported by the check before it.
        for (size_t i = 0; i < c.colors.size() && i < p.numColors; i++)
            EXPECT_EQ(p.colors[i], c.colors[i]) << c.text;
    }
    // The built-in texts decode to 43 colours and encode to themselves.
    const TColorPalette builtIn = ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[4]);
    EXPECT_EQ(builtIn.numColors, 43);
    EXPECT_STREQ(ColorPaletteContainer::encodePalette(builtIn).getStrBuffer(), TrackerConfig::predefinedColorPalettes[4]);
}

TEST(ColorPalette, TheContainerKeepsItsSlots)
{
    // Six slots means indexes 0 to 5. Just outside them, at -1 and 6, restore answers with a null
    // pointer, while an unused slot inside them gives an empty palette.
    ColorPaletteContainer container(6);
    EXPECT_EQ(container.restore(-1), nullptr);
    EXPECT_EQ(container.restore(6), nullptr);
    // This one is an ASSERT because the following lines dereference what restore returns.
    ASSERT_NE(container.restore(0), nullptr);
    EXPECT_EQ(container.restore(5)->numColors, 0);

    const TColorPalette two = paletteOf({{1, 2, 3}, {4, 5, 6}});
    // Storing outside the range must change nothing, not even a neighbouring slot, so the loop
    // looks at the whole container afterwards.
    container.store(6, two);
    container.store(-1, two);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(container.restore(i)->numColors, 0);
    container.store(2, two);
    EXPECT_EQ(container.restore(2)->numColors, 2);
    EXPECT_EQ(container.restore(2)->colors[1], KwColor(4, 5, 6));
}

TEST_F(ColorSlots, SlotsReachTheirColours)
{
    // Slot 20 is the first past the twenty real ones. It has no description, but getColor still
    // answers for it, as the lines further down show.
    EXPECT_EQ(colors->getColorReadableDescription(slot(20)), nullptr);
    EXPECT_STREQ(colors->getColorReadableDescription(slot(0)), "Pattern:Note");
    EXPECT_STREQ(colors->getColorReadableDescription(slot(13)), "Listbox background");
    EXPECT_STREQ(colors->getColorReadableDescription(slot(19)), "Pattern:2nd row bg");

    // This is a copy and not a reference. Otherwise the check after setColor would compare the
    // fallback colour with itself and could not notice a change.
    const KwColor fallback = colors->getColor(slot(20));
    EXPECT_EQ(colors->getColor(slot(39)), fallback);
    // Setting a slot without a colour of its own must be ignored; if it wrote to the shared
    // fallback, slot 20 would change too.
    colors->setColor(slot(25), KwColor(1, 2, 3));
    EXPECT_EQ(colors->getColor(slot(20)), fallback);

    // Setting a slot writes straight into the colour the interface reads. There is no separate
    // apply step.
    colors->setColor(slot(13), KwColor(40, 40, 73));
    EXPECT_EQ(KwUIConfig::color(KwUIConfig::ColorListBoxBackground), KwColor(40, 40, 73));
    colors->setColor(slot(8), KwColor(1, 2, 3));
    EXPECT_EQ(TrackerConfig::colorThemeMain, KwColor(1, 2, 3));

    // Which colour each slot stands for.
    const KwColor* places[GlobalColorConfig::numSlots] = {
        &TrackerConfig::colorPatternEditorNote,
        &TrackerConfig::colorPatternEditorInstrument,
        &TrackerConfig::colorPatternEditorVolume,
        &TrackerConfig::colorPatternEditorEffect,
        &TrackerConfig::colorPatternEditorOperand,
        &TrackerConfig::colorPatternEditorCursor,
        &TrackerConfig::colorPatternEditorCursorLine,
        &TrackerConfig::colorPatternEditorCursorLineHighLight,
        &TrackerConfig::colorThemeMain,
        &KwUIConfig::color(KwUIConfig::ColorStaticText),
        &KwUIConfig::color(KwUIConfig::ColorButtons),
        &KwUIConfig::color(KwUIConfig::ColorButtonText),
        &KwUIConfig::color(KwUIConfig::ColorSelection),
        &KwUIConfig::color(KwUIConfig::ColorListBoxBackground),
        &TrackerConfig::colorPatternEditorSelection,
        &TrackerConfig::colorHighLight_1,
        &TrackerConfig::colorScopes,
        &TrackerConfig::colorHighLight_2,
        &TrackerConfig::colorRowHighLight_1,
        &TrackerConfig::colorRowHighLight_2,
    };
    // Addresses are compared and not values, since two slots may hold equal colours and a swapped
    // pair would then go unnoticed. It also means getColor has to return a reference to the real
    // colour.
    for (int i = 0; i < GlobalColorConfig::numSlots; i++)
        EXPECT_EQ(&colors->getColor(slot(i)), places[i]) << i;
}

TEST(ColorExportImport, APaletteFileIsOnePair)
{
    zt_test::TempFile file(".zct");
    const TColorPalette two = paletteOf({{255, 255, 255}, {255, 0, 0}});
    ASSERT_TRUE(ColorExportImport(file.path()).exportColorPalette(two));

    // The bytes are a pair count of 1, key length 12 (0x0c), the key, value length 14 (0x0e) and
    // the palette text. The 14 comes from 2 count digits plus 2 colours of 6 digits. The explicit
    // lengths 8 and 4 are needed because a plain C string would end at the first zero byte.
    const std::string layout = std::string("\1\0\0\0\x0c\0\0\0", 8) + "ACTIVECOLORS" +
                               std::string("\x0e\0\0\0", 4) + "02FFFFFFFF0000";
    const Bytes expected(layout.begin(), layout.end());
    EXPECT_EQ(file.read(), expected);

    TColorPalette back;
    // A second object does the reading, so the colours can come only from the file and not from
    // anything the exporter kept.
    ASSERT_TRUE(ColorExportImport(file.path()).importColorPalette(back));
    ASSERT_EQ(back.numColors, 2);
    EXPECT_EQ(back.colors[0], two.colors[0]);
    EXPECT_EQ(back.colors[1], two.colors[1]);
}

TEST(ColorExportImport, RefusesFilesThatAreNoPalettes)
{
    zt_test::TempFile file(".zct");
    const TColorPalette before = paletteOf({{9, 9, 9}});
    // Each call overwrites the same file, imports it into a palette holding one known colour and
    // checks that this colour is still there. The caller gets just the result of the import,
    // because a refusal must leave the palette alone.
    auto import = [&](TrackerSettingsDatabase db) {
        EXPECT_TRUE(db.writeFile(file.path()));
        TColorPalette p = before;
        const bool ok = ColorExportImport(file.path()).importColorPalette(p);
        EXPECT_EQ(p.numColors, 1);
        EXPECT_EQ(p.colors[0], KwColor(9, 9, 9));
        return ok;
    };
    // The palette pair in this file is valid, but a second pair stands beside it, as in a full
    // configuration file. That alone is reason to refuse it.
    TrackerSettingsDatabase config;
    config.store("VERSION", 36997);
    config.store("ACTIVECOLORS", "01FFFFFF");
    EXPECT_FALSE(import(config));
    // Here the number of pairs is right and the key is wrong.
    TrackerSettingsDatabase other;
    other.store("COLORS", "01FFFFFF");
    EXPECT_FALSE(import(other));

    TColorPalette p;
    // The directory does not exist, so neither reading nor writing can open the file, and both
    // report it through their result.
    EXPECT_FALSE(ColorExportImport("/nonexistent/dir/x.zct").importColorPalette(p));
    EXPECT_FALSE(ColorExportImport("/nonexistent/dir/x.zct").exportColorPalette(before));
}

TEST_F(ColorSlots, TheActivePaletteHoldsFortyColours)
{
    colors->setColor(slot(0), KwColor(1, 2, 3));
    colors->setColor(slot(19), KwColor(4, 5, 6));
    const KwString text = ColorPaletteContainer::encodePalette(colors->getActivePalette());
    // Forty colours need 2 + 40 * 6 = 242 digits, and the count 40 is written as 28 in hex.
    ASSERT_EQ(text.length(), 242u);
    const std::string t = text.getStrBuffer();
    EXPECT_EQ(t.substr(0, 8), "28010203");
    // Colour i starts at digit 2 + 6 * i, so colour 19 starts at 116.
    EXPECT_EQ(t.substr(2 + 6 * 19, 6), "040506");
    // The palette is longer than the twenty slots. Entries 20 to 39 are filled with the colour
    // that getColor returns for a slot it does not have.
    const KwColor& fallback = colors->getColor(slot(20));
    char filler[8];
    // The masks match the encoder, which writes the low eight bits, and keep the text at six
    // digits so that it fits the buffer.
    std::snprintf(filler, sizeof(filler), "%02X%02X%02X", fallback.r & 255, fallback.g & 255, fallback.b & 255);
    for (int i = 20; i < 40; i++)
        EXPECT_EQ(t.substr(2 + 6 * i, 6), filler) << i;
    // Read back, the colours go to the slots they came from.
    const TColorPalette back = ColorPaletteContainer::decodePalette(text);
    EXPECT_EQ(back.numColors, 40);
    EXPECT_EQ(back.colors[19], KwColor(4, 5, 6));
}
