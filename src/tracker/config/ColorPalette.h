// Sets of colours as records and as palette texts: two hexadecimal digits of
// colour count, then RRGGBB per colour ("02FFFFFFFF0000" is white and red).
#pragma once

#include "core/KwString.h"
#include "core/KwTypes.h"

struct TColorPalette
{
    static constexpr kw_int32 maxColors = 256;

    kw_uint8 numColors;
    KwColor colors[maxColors];

    TColorPalette() : numColors(0) {}
};

// A fixed number of palette slots, each an empty palette at first.
class ColorPaletteContainer
{
public:
    explicit ColorPaletteContainer(kw_int32 count);
    ~ColorPaletteContainer();

    // An index outside 0 to count - 1 is ignored.
    void store(kw_int32 index, const TColorPalette& palette);
    // The slot, still owned by the container; null outside 0 to count - 1.
    TColorPalette* restore(kw_int32 index);
    kw_int32 getNumPalettes() const { return count; }

    static KwString encodePalette(const TColorPalette& palette);
    // Characters that are no hexadecimal digits count as 0. A text shorter
    // than its count gives only the colours it holds in full, so a cut text
    // changes no more than it carries; the colours past numColors are black.
    static TColorPalette decodePalette(const KwString& text);

private:
    ColorPaletteContainer(const ColorPaletteContainer&) = delete;
    ColorPaletteContainer& operator=(const ColorPaletteContainer&) = delete;

    kw_int32 count;
    TColorPalette* palettes;
};
