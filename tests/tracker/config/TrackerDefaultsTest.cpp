// The built-in settings, their order and the constants they come from.
#include "config/ColorPalette.h"
#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"

#include "core/KwTools.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"
#include "support/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The position of the walk is kept in the database, which is why it is taken by a non-const
// reference and why getFirstKey has to come before getNextKey. Numbers are compared as their
// stored text.
Pairs pairsOf(TrackerSettingsDatabase& db)
{
    Pairs pairs;
    for (KwDictionaryKey* k = db.getFirstKey(); k != nullptr; k = db.getNextKey())
        pairs.emplace_back(k->getKey().getStrBuffer(), k->getStringValue().getStrBuffer());
    return pairs;
}

// Most values are written out here and not taken from the code that builds them, so a changed
// default or a moved key shows up as a difference. A new setting has to be added here in its
// proper place.
Pairs expectedDefaults()
{
    Pairs p = {
        {"VERSION", "36997"},
        {"BUFFERSIZE", "2048"},
        {"MIXERVOLUME", "256"},
        {"MIXERSHIFT", "1"},
        {"RAMPING", "1"},
        {"INTERPOLATION", "1"},
        {"MIXERFREQ", "48000"},
        {"FORCEPOWEROFTWOBUFFERSIZE", "0"},
        {"AUDIODRIVER", "SDLAudio"},
        {"PLAYMODEKEEPSETTINGS", "0"},
        {"PLAYMODE", "FASTTRACKER2"},
        {"PLAYMODE_ADVANCED_ALLOW8xx", "1"},
        {"PLAYMODE_ADVANCED_ALLOWE8x", "0"},
        {"PLAYMODE_ADVANCED_PTPITCHLIMIT", "1"},
        {"PLAYMODE_ADVANCED_PTPANNING", "0000002000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF00"},
        {"OPTIMIZER_0", "255"},
        {"OPTIMIZER_1", "8388607"},
        {"FULLSCREEN", "0"},
        {"XRESOLUTION", "320"},
        {"YRESOLUTION", "240"},
        {"SCREENSCALEFACTOR", "1"},
        {"ENVELOPEEDITORSCALE", "256"},
    };
    // The faces are asked of KwFont and not spelled out, so these pairs check the keys and their
    // place in the order. The other groups add up to 22 + 42 + 20 + 6 + 20 + 6 = 116 pairs, so the
    // total of 120 holds with four fonts; adding one changes the total.
    for (int id = 0; id <= KwFont::FONT_LAST; id++)
        p.emplace_back(KwFont::getFamilyInternalName(static_cast<KwFont::FontID>(id)),
                       KwFont::getCurrentFontFace(static_cast<KwFont::FontID>(id)));
    const Pairs middle = {
        {"PATTERNFONT", "0"},
        {"SCOPES", "1"},
        {"SPACING", "0"},
        {"INSTRUMENTBACKTRACE", "0"},
        {"TABTONOTE", "1"},
        {"CLICKTOCURSOR", "1"},
        {"PATTERNAUTORESIZE", "0"},
        {"HEXCOUNT", "1"},
        {"SHOWZEROEFFECT", "0"},
        {"WRAPAROUND", "1"},
        {"PROSPECTIVE", "0"},
        {"FOLLOWSONG", "1"},
        {"LIVESWITCH", "0"},
        {"EDITMODE", "0"},
        {"SCROLLMODE", "2"},
        {"MUTEFADE", "50"},
        {"HIGHLIGHTMODULO1", "4"},
        {"HIGHLIGHTROW1", "0"},
        {"HIGHLIGHTMODULO2", "8"},
        {"HIGHLIGHTROW2", "0"},
        {"SAMPLEEDITORUNDOBUFFER", "1"},
        {"AUTOMIXDOWNSAMPLES", "0"},
        {"SAMPLEEDITORDECIMALOFFSETS", "0"},
        {"INTERNALDISKBROWSER", "0"},
        {"INTERNALDISKBROWSERSETTINGS", "30"},
        {"INTERNALDISKBROWSERLASTPATH", ""},
        {"AUTOESTPLAYTIME", "0"},
        {"SHOWSPLASH", "1"},
        {"EXTENDEDORDERLIST", "0"},
        {"ROWINSERTADD", "1"},
        {"TITLEPAGE", "0"},
        {"SAMPLEEDITORLASTVALUES", ""},
        {"VIRTUALCHANNELS", "0"},
        {"MULTICHN_RECORD", "1"},
        {"MULTICHN_KEYJAZZ", "1"},
        {"MULTICHN_EDIT", "0"},
        {"MULTICHN_RECORDKEYOFF", "1"},
        {"MULTICHN_RECORDNOTEDELAY", "0"},
        {"TABS_STOPBACKGROUNDBEHAVIOUR", "0"},
        {"TABS_TABSWITCHRESUMEPLAY", "0"},
        {"TABS_LOADMODULEINNEWTAB", "0"},
        {"ACTIVECOLORS", TrackerConfig::defaultColorPalette},
    };
    p.insert(p.end(), middle.begin(), middle.end());
    for (int i = 0; i < 10; i++)
        p.emplace_back("PREDEFENVELOPEVOLUME_" + std::to_string(i),
                       "060203050700000000C000040100000800B0000E00200018005800200020");
    for (int i = 0; i < 10; i++)
        p.emplace_back("PREDEFENVELOPEPANNING_" + std::to_string(i),
                       "06020305000000000080000A00A0001E006000320080003C008000460080");
    const Pairs recorder = {
        {"HDRECORDER_MIXFREQ", "44100"},   {"HDRECORDER_MIXERVOLUME", "256"}, {"HDRECORDER_MIXERSHIFT", "1"},
        {"HDRECORDER_RAMPING", "1"},       {"HDRECORDER_INTERPOLATION", "1"}, {"HDRECORDER_ALLOWMUTING", "0"},
    };
    p.insert(p.end(), recorder.begin(), recorder.end());
    for (int i = 0; i < 20; i++)
        p.emplace_back("EFFECTMACRO_" + std::to_string(i), "0");
    // The texts come from the same constants the program uses. Their contents are checked
    // separately in PaletteTextsHoldTheTableColours.
    for (int i = 0; i < 6; i++)
        p.emplace_back("PREDEFCOLORPALETTE_" + std::to_string(i), TrackerConfig::predefinedColorPalettes[i]);
    return p;
}

// The buffer takes six digits and the closing zero. Components are expected to lie between 0 and
// 255, since a larger one would print more than two digits and push the others out of place.
std::string hex6(const KwColor& c)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

} // namespace

TEST(TrackerDefaults, AreTheHundredAndTwentyPairsInOrder)
{
    TrackerSettingsDatabase db;
    TrackerDefaults::build(&db);
    const Pairs expected = expectedDefaults();
    // The size of the expected list is checked first, so a slip in this list is told apart from a
    // difference in the built settings.
    ASSERT_EQ(expected.size(), 120u);
    EXPECT_EQ(pairsOf(db), expected);
    EXPECT_EQ(db.restore("VERSION")->getIntValue(), 36997u);

    // A null database must be accepted without a crash; there is no result to check.
    TrackerDefaults::build(nullptr);
}

TEST(TrackerDefaults, RoundTripThroughTheFileInOrder)
{
    TrackerSettingsDatabase db;
    TrackerDefaults::build(&db);
    const std::vector<unsigned char> bytes = db.toBytes();
    zt_test::MemoryFile file(bytes);
    // The second store starts empty, so its order can come only from the file.
    TrackerSettingsDatabase readBack;
    ASSERT_TRUE(readBack.serialize(file));
    EXPECT_EQ(pairsOf(readBack), expectedDefaults());
}

TEST(TrackerDefaults, PanningDecodesToLeftRightRightLeft)
{
    kw_uint8 panning[32];
    ASSERT_TRUE(KwTools::decodeByteArray(panning, 32, TrackerConfig::defaultProTrackerPanning));
    // The pattern repeats every four entries as 0, 255, 255, 0, where 0 is left and 255 is right.
    // Entries 4 and 7 are therefore left, 5 and 6 right.
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(panning[i], (i % 4 == 0 || i % 4 == 3) ? 0 : 255) << i;
}

TEST(TrackerDefaults, PaletteTextsHoldTheTableColours)
{
    // A few telling colours stand for each palette: entries 0, 7 and 13, and the one colour that
    // fills the entries from 20 on.
    struct Row
    {
        const char* text;
        const char* color0;
        const char* color7;
        const char* color13;
        const char* filler;
    };
    const Row rows[] = {
        {TrackerConfig::defaultColorPalette, "FFFFFF", "A01830", "282849", "DB00A0"},
        {TrackerConfig::predefinedColorPalettes[0], "FFFFFF", "A01830", "202030", "3B0040"},
        {TrackerConfig::predefinedColorPalettes[1], "FFFFFF", "8618C9", "18183A", "5B0020"},
        {TrackerConfig::predefinedColorPalettes[2], "FFFFFF", "C2355D", "2C242C", "3B0040"},
        {TrackerConfig::predefinedColorPalettes[3], "FFFFFF", "785743", "202030", "9B00E0"},
        {TrackerConfig::predefinedColorPalettes[4], "28D0E4", "A01830", "14281A", "1B0060"},
        {TrackerConfig::predefinedColorPalettes[5], "FFFFFF", "A01830", "200000", "9B00E0"},
    };
    for (const Row& r : rows) {
        const std::string text = r.text;
        // A text has 2 + 43 * 6 = 260 digits, and 43 is 2B in hex. This has to be an ASSERT,
        // because substr throws when its start lies past the end of a shorter text.
        ASSERT_EQ(text.size(), 260u);
        EXPECT_EQ(text.substr(0, 2), "2B");
        EXPECT_EQ(text.substr(2 + 6 * 0, 6), r.color0);
        EXPECT_EQ(text.substr(2 + 6 * 7, 6), r.color7);
        EXPECT_EQ(text.substr(2 + 6 * 13, 6), r.color13);
        // The twenty slots use entries 0 to 19. The 23 entries after them repeat a single filler
        // colour, which differs between palettes.
        for (int i = 20; i < 43; i++)
            EXPECT_EQ(text.substr(2 + 6 * i, 6), r.filler) << i;
        // Colours 15 to 19 are the same in every palette.
        EXPECT_EQ(text.substr(2 + 6 * 15, 30), "FFFF00FFFFFFFFFF80202020101010");
    }
}

// This compares the live colours with the default palette text, so it depends on earlier tests in
// the process having put back the colours they changed.
TEST(TrackerDefaults, TheActivePaletteIsTheStartingColoursButTheListBackground)
{
    const TColorPalette palette = ColorPaletteContainer::decodePalette(TrackerConfig::defaultColorPalette);
    ASSERT_EQ(palette.numColors, 43);
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    for (int slot = 0; slot < GlobalColorConfig::numSlots; slot++) {
        const KwColor& now = colors->getColor(static_cast<GlobalColorConfig::GlobalColors>(slot));
        // The one slot where the two disagree. Both sides are pinned, so a change to either the
        // starting colour or the palette is noticed, even one that makes them equal.
        if (slot == GlobalColorConfig::GlobalColorListBoxBackground) {
            EXPECT_EQ(hex6(now), "202030");
            EXPECT_EQ(hex6(palette.colors[slot]), "282849");
        } else {
            EXPECT_EQ(hex6(palette.colors[slot]), hex6(now)) << colors->getColorReadableDescription(
                static_cast<GlobalColorConfig::GlobalColors>(slot));
        }
    }
}

TEST(TrackerConfig, ConstantsAndCaptions)
{
    // The four values are copied into a vector because arrays reached through pointers would
    // compare by address.
    EXPECT_EQ(std::vector<int>(TrackerConfig::mixFrequencies, TrackerConfig::mixFrequencies + 4),
              (std::vector<int>{11025, 22050, 44100, 48000}));
    // The button captions are single bytes outside ASCII, so they are written as escapes and must
    // stay one byte long.
    EXPECT_STREQ(TrackerConfig::stringButtonUp, "\xFE");
    EXPECT_STREQ(TrackerConfig::stringButtonDown, "\xFD");
    EXPECT_STREQ(TrackerConfig::stringButtonExtended, "\xF0");
    EXPECT_STREQ(TrackerConfig::untitledSong, "Untitled");
}
