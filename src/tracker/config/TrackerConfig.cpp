/*
 * Defines the constants, texts and start colours that TrackerConfig declares, and turns the
 * built-in palettes into text at compile time. A palette is written as twenty colours plus a
 * filler, makePaletteText expands it to 43 colours of hex digits, and the public pointers then
 * refer to the finished texts. The channel counts and the colours are plain variables with start
 * values, shared by whatever code reads or changes them.
 */
#include "config/TrackerConfig.h"

namespace {

// The built-in palettes: twenty colours as 0xRRGGBB, then one filler colour
// for the 23 colours beyond the slots.
const int numSlotColors = 20;
const int numBuiltInColors = 43;

struct BuiltInPalette
{
    kw_uint32 colors[numSlotColors];
    kw_uint32 filler;
};

struct PaletteText
{
    // Two digits for the colour count, six for each colour and the closing zero: 2 + 6 * 43 + 1 =
    // 261 characters.
    char text[2 + 6 * numBuiltInColors + 1];
};

constexpr char hexDigit(kw_uint32 v)
{
    // The mask keeps the low four bits, so callers can pass a shifted word without cutting it down
    // first.
    return "0123456789ABCDEF"[v & 15];
}

// Built at compile time, so the texts exist before any other static
// initialiser could read them.
constexpr PaletteText makePaletteText(const BuiltInPalette& palette)
{
    // The braces matter: before C++20 a constexpr function may not leave a local variable
    // uninitialised.
    PaletteText t{};
    // The count is written in hex too: 43 is 0x2B, so each text starts with "2B".
    t.text[0] = hexDigit(numBuiltInColors >> 4);
    t.text[1] = hexDigit(numBuiltInColors);
    for (int i = 0; i < numBuiltInColors; i++) {
        // Indices 0 to 19 come from the slots, and 20 to 42 repeat the filler.
        const kw_uint32 c = i < numSlotColors ? palette.colors[i] : palette.filler;
        // The shift runs 20, 16, 12, 8, 4, 0, so the highest digit comes first and 0x80E0FF
        // becomes "80E0FF".
        for (int d = 0; d < 6; d++)
            t.text[2 + 6 * i + d] = hexDigit(c >> (20 - 4 * d));
    }
    t.text[2 + 6 * numBuiltInColors] = '\0';
    return t;
}

constexpr BuiltInPalette defaultPalette = {
    {0xFFFFFF, 0x80E0FF, 0x80FF80, 0xFF80E0, 0xFFE080, 0x8080FF, 0x602040, 0xA01830, 0x406080, 0xFFFFFF,
     0xC0C0C0, 0x000000, 0x8080FF, 0x282849, 0x103060, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
    0xDB00A0};

// The position in this array is the palette's number: TrackerDefaults stores entry i under
// PREDEFCOLORPALETTE_i, so a reordering changes which key gets which palette.
constexpr BuiltInPalette builtInPalettes[TrackerConfig::numPredefinedColorPalettes] = {
    {{0xFFFFFF, 0x80E0FF, 0x80FF80, 0xFF80E0, 0xFFE080, 0x8080FF, 0x602040, 0xA01830, 0x406080, 0xFFFFFF,
      0xC0C0C0, 0x000000, 0x8080FF, 0x202030, 0x103060, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x3B0040},
    {{0xFFFFFF, 0x7FB5FF, 0xA7DDFF, 0x00B5FF, 0x7FFFFF, 0x000059, 0x3F5A7F, 0x8618C9, 0x405DA7, 0xFFFFFF,
      0xC0C0C0, 0x000000, 0x80B5FF, 0x18183A, 0x103060, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x5B0020},
    {{0xFFFFFF, 0xFFD6D6, 0xFFFFFF, 0xFFD6D6, 0xFFFFFF, 0x21140D, 0x6B5F57, 0xC2355D, 0x937F8C, 0xFFFFFF,
      0xA6A6A6, 0x000000, 0xD6C2C9, 0x2C242C, 0x605060, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x3B0040},
    {{0xFFFFFF, 0xDDD0DD, 0xFFD0DD, 0xC9B5D0, 0xC2A7C2, 0x211421, 0x7F647F, 0x785743, 0x403549, 0xFFFFFF,
      0x7F737F, 0x000000, 0x937F8C, 0x202030, 0x403040, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x9B00E0},
    {{0x28D0E4, 0x80E0FF, 0x80FF80, 0xFFB500, 0x78E080, 0x005D35, 0x506B2E, 0xA01830, 0x407843, 0xFFFFFF,
      0xC0C0C0, 0x000000, 0x35B564, 0x14281A, 0x106030, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x1B0060},
    {{0xFFFFFF, 0xFF9393, 0xE45000, 0xFFA786, 0xFF5780, 0x350000, 0x602114, 0xA01830, 0x570028, 0xFFFFFF,
      0xC0C0C0, 0x000000, 0x7D0000, 0x200000, 0x500010, 0xFFFF00, 0xFFFFFF, 0xFFFF80, 0x202020, 0x101010},
     0x9B00E0},
};

constexpr PaletteText defaultPaletteText = makePaletteText(defaultPalette);
constexpr PaletteText builtInPaletteTexts[TrackerConfig::numPredefinedColorPalettes] = {
    makePaletteText(builtInPalettes[0]), makePaletteText(builtInPalettes[1]), makePaletteText(builtInPalettes[2]),
    makePaletteText(builtInPalettes[3]), makePaletteText(builtInPalettes[4]), makePaletteText(builtInPalettes[5]),
};

} // namespace

kw_int32 TrackerConfig::numPlayerChannels = 32;
kw_int32 TrackerConfig::numVirtualChannels = 32;
// 66 in total. It is a variable of its own, not computed from the two counts above, so code that
// changes one of them has to set this as well.
kw_int32 TrackerConfig::totalPlayerChannels = 32 + 32 + 2;
bool TrackerConfig::useVirtualChannels = false;

const kw_int32 TrackerConfig::mixFrequencies[TrackerConfig::numMixFrequencies] = {11025, 22050, 44100, 48000};

const char* const TrackerConfig::stringButtonPlus = "+";
const char* const TrackerConfig::stringButtonMinus = "-";
const char* const TrackerConfig::stringButtonUp = "\xFE";
const char* const TrackerConfig::stringButtonDown = "\xFD";
const char* const TrackerConfig::stringButtonExtended = "\xF0";
const char* const TrackerConfig::stringButtonCollapsed = "=";

const char* const TrackerConfig::untitledSong = "Untitled";

const char* const TrackerConfig::defaultProTrackerPanning =
    "0000002000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF00";
const char* const TrackerConfig::defaultPredefinedVolumeEnvelope =
    "060203050700000000C000040100000800B0000E00200018005800200020";
const char* const TrackerConfig::defaultPredefinedPanningEnvelope =
    "06020305000000000080000A00A0001E006000320080003C008000460080";

// The pointers refer to constexpr arrays with static storage, so they stay valid for the whole run
// and need no freeing.
const char* const TrackerConfig::defaultColorPalette = defaultPaletteText.text;
const char* const TrackerConfig::predefinedColorPalettes[TrackerConfig::numPredefinedColorPalettes] = {
    builtInPaletteTexts[0].text, builtInPaletteTexts[1].text, builtInPaletteTexts[2].text,
    builtInPaletteTexts[3].text, builtInPaletteTexts[4].text, builtInPaletteTexts[5].text,
};

// Apart from the red record-mode text, these start values repeat slots of defaultPalette: the
// cursor line (96, 32, 64) is 0x602040, for example. Changing one side alone makes the start
// colours differ from the default ACTIVECOLORS.
KwColor TrackerConfig::colorPatternEditorBackground(0, 0, 0);
KwColor TrackerConfig::colorPatternEditorCursor(128, 128, 255);
KwColor TrackerConfig::colorPatternEditorCursorLine(96, 32, 64);
KwColor TrackerConfig::colorPatternEditorCursorLineHighLight(160, 24, 48);
KwColor TrackerConfig::colorPatternEditorSelection(16, 48, 96);
KwColor TrackerConfig::colorPatternEditorNote(255, 255, 255);
KwColor TrackerConfig::colorPatternEditorInstrument(128, 224, 255);
KwColor TrackerConfig::colorPatternEditorVolume(128, 255, 128);
KwColor TrackerConfig::colorPatternEditorEffect(255, 128, 224);
KwColor TrackerConfig::colorPatternEditorOperand(255, 224, 128);
KwColor TrackerConfig::colorHighLight_1(255, 255, 0);
KwColor TrackerConfig::colorHighLight_2(255, 255, 128);
KwColor TrackerConfig::colorRowHighLight_1(32, 32, 32);
KwColor TrackerConfig::colorRowHighLight_2(16, 16, 16);
KwColor TrackerConfig::colorThemeMain(64, 96, 128);
KwColor TrackerConfig::colorScopes(255, 255, 255);
KwColor TrackerConfig::colorRecordModeButtonText(255, 0, 0);
