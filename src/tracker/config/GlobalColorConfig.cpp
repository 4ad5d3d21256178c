/*
 * Maps slot numbers to colours that live in TrackerConfig and KwUIConfig. Reading and writing both
 * go through locate(), so this object holds no copy of its own; the fallback stands in for numbers
 * without a slot. A palette is a snapshot gathered through getColor().
 */
#include "config/GlobalColorConfig.h"

#include "config/TrackerConfig.h"
#include "core/KwUIConfig.h"

namespace {

// Indexed by slot number, so the order must follow the enum: entry 8, "Desktop", describes
// GlobalColorTheme. An enum value added without a text here would leave a null entry at the end.
const char* const descriptions[GlobalColorConfig::numSlots] = {
    "Pattern:Note",
    "Pattern:Instrument",
    "Pattern:Volume",
    "Pattern:Effect",
    "Pattern:Operand",
    "Pattern cursor",
    "Cursor line",
    "Cursor line (FT2 rec.)",
    "Desktop",
    "Foreground text",
    "Buttons",
    "Button text",
    "Selections",
    "Listbox background",
    "Pattern block",
    "Highlighted text",
    "Scopes",
    "Pattern:2nd highlight text",
    "Pattern:1st row bg",
    "Pattern:2nd row bg",
};

} // namespace

// Can be const and still return a writable pointer because the colours lie outside this object. A
// new slot needs a case here, or it reads as the fallback and ignores writes.
KwColor* GlobalColorConfig::locate(GlobalColors slot) const
{
    switch (slot) {
    case GlobalColorPatternNote: return &TrackerConfig::colorPatternEditorNote;
    case GlobalColorPatternInstrument: return &TrackerConfig::colorPatternEditorInstrument;
    case GlobalColorPatternVolume: return &TrackerConfig::colorPatternEditorVolume;
    case GlobalColorPatternEffect: return &TrackerConfig::colorPatternEditorEffect;
    case GlobalColorPatternOperand: return &TrackerConfig::colorPatternEditorOperand;
    case GlobalColorCursor: return &TrackerConfig::colorPatternEditorCursor;
    case GlobalColorCursorLine: return &TrackerConfig::colorPatternEditorCursorLine;
    case GlobalColorCursorLineHighLighted: return &TrackerConfig::colorPatternEditorCursorLineHighLight;
    case GlobalColorTheme: return &TrackerConfig::colorThemeMain;
    case GlobalColorForegroundText: return &KwUIConfig::color(KwUIConfig::ColorStaticText);
    case GlobalColorButtons: return &KwUIConfig::color(KwUIConfig::ColorButtons);
    case GlobalColorButtonText: return &KwUIConfig::color(KwUIConfig::ColorButtonText);
    case GlobalColorSelection: return &KwUIConfig::color(KwUIConfig::ColorSelection);
    case GlobalColorListBoxBackground: return &KwUIConfig::color(KwUIConfig::ColorListBoxBackground);
    case GlobalColorPatternSelection: return &TrackerConfig::colorPatternEditorSelection;
    case GlobalColorHighLightText: return &TrackerConfig::colorHighLight_1;
    case GlobalColorScopes: return &TrackerConfig::colorScopes;
    case GlobalColorHighLightText2: return &TrackerConfig::colorHighLight_2;
    case GlobalColorRowHighLight1: return &TrackerConfig::colorRowHighLight_1;
    case GlobalColorRowHighLight2: return &TrackerConfig::colorRowHighLight_2;
    }
    // Reached by numbers that no case names, which the enum's fixed underlying type allows.
    return nullptr;
}

const KwColor& GlobalColorConfig::getColor(GlobalColors slot) const
{
    const KwColor* color = locate(slot);
    // The reference is to the live colour, so a later setColor() on that slot shows through it.
    // Copy the colour to keep the old value.
    return color != nullptr ? *color : fallback;
}

void GlobalColorConfig::setColor(GlobalColors slot, const KwColor& color)
{
    KwColor* target = locate(slot);
    if (target != nullptr) {
        // Writes into the existing colour, so pointers and references to it remain valid.
        target->r = color.r;
        target->g = color.g;
        target->b = color.b;
    }
}

const char* GlobalColorConfig::getColorReadableDescription(GlobalColors slot) const
{
    // Negative numbers give null too, as the index would otherwise fall before the table.
    return slot >= 0 && slot < numSlots ? descriptions[slot] : nullptr;
}

TColorPalette GlobalColorConfig::getActivePalette(kw_int32 count) const
{
    TColorPalette palette;
    if (count < 0)
        count = 0;
    // numColors is one byte, so 256 would wrap to 0 and the palette would look empty.
    if (count > 255)
        count = 255;
    // Slots without a colour of their own are filled too, so the palette always holds the full
    // count.
    for (kw_int32 i = 0; i < count; i++)
        palette.colors[i] = getColor(static_cast<GlobalColors>(i));
    palette.numColors = static_cast<kw_uint8>(count);
    return palette;
}
