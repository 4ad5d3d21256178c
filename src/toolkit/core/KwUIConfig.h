// The toolkit's table of default colours. Controls keep pointers to its
// entries, so a change shows at their next paint.
#pragma once

#include "core/KwSingleton.h"
#include "core/KwTypes.h"

class KwUIConfig
{
public:
    enum UIColors
    {
        ColorSelection = 0,
        ColorGrayedOutSelection = 1,
        ColorButtons = 2,
        ColorButtonText = 3,
        ColorContainer = 4,
        ColorMessageBoxContainer = 5,
        ColorMenuBackground = 6,
        ColorMenuTextDark = 7,
        ColorMenuTextBright = 8,
        ColorListBoxBorder = 9,
        ColorListBoxBackground = 10,
        ColorRadioGroup = 11,
        ColorStaticText = 12,
        NumColors = 13
    };

    KwUIConfig()
        : colors{{128, 128, 255}, {128, 128, 128}, {192, 192, 192}, {0, 0, 0},       {128, 128, 128},
                 {120, 120, 120}, {224, 224, 224}, {0, 0, 0},       {255, 255, 255}, {192, 192, 192},
                 {32, 32, 48},    {128, 128, 0},   {255, 255, 255}}
    {
    }

    KwColor& getColor(UIColors index) { return colors[index]; }

    // The shared entry of the process-wide table.
    static KwColor& color(UIColors index) { return KwSingleton<KwUIConfig>::getInstance()->getColor(index); }

private:
    KwColor colors[NumColors];
};
