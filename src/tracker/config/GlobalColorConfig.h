// The twenty colours the user can change, behind one numbered list: fifteen
// live in TrackerConfig (the tracker's own views), five in the toolkit's
// colour table (every standard control).
#pragma once

#include "config/ColorPalette.h"
#include "core/KwSingleton.h"
#include "core/KwTypes.h"

class GlobalColorConfig
{
public:
    // A fixed underlying type: callers pass any slot number, 20 and more
    // being the palette colours that have no slot.
    enum GlobalColors : kw_int32
    {
        GlobalColorPatternNote = 0,
        GlobalColorPatternInstrument,
        GlobalColorPatternVolume,
        GlobalColorPatternEffect,
        GlobalColorPatternOperand,
        GlobalColorCursor,
        GlobalColorCursorLine,
        GlobalColorCursorLineHighLighted,
        GlobalColorTheme,
        GlobalColorForegroundText,
        GlobalColorButtons,
        GlobalColorButtonText,
        GlobalColorSelection,
        GlobalColorListBoxBackground,
        GlobalColorPatternSelection,
        GlobalColorHighLightText,
        GlobalColorScopes,
        GlobalColorHighLightText2,
        GlobalColorRowHighLight1,
        GlobalColorRowHighLight2,
        GlobalColorLast = GlobalColorRowHighLight2
    };
    static constexpr kw_int32 numSlots = GlobalColorLast + 1;

    static GlobalColorConfig* getInstance() { return KwSingleton<GlobalColorConfig>::getInstance(); }

    // For 20 and more, the fallback colour.
    const KwColor& getColor(GlobalColors slot) const;
    // Copies red, green and blue to where the slot's colour lives; 20 and
    // more change nothing.
    void setColor(GlobalColors slot, const KwColor& color);
    // Null for 20 and more.
    const char* getColorReadableDescription(GlobalColors slot) const;

    // The colours in use as the palette shut-down stores as ACTIVECOLORS:
    // slots 0 to 19, then the fallback colour up to the count (at most 255).
    static constexpr kw_int32 numActiveColors = 40;
    TColorPalette getActivePalette(kw_int32 count = numActiveColors) const;

private:
    KwColor* locate(GlobalColors slot) const;

    KwColor fallback;
};
