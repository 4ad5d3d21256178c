/*
 * Turns palettes into hexadecimal text and back, and keeps a fixed array of them. Encoding writes
 * the count first; decoding trusts that count only as far as the text's length bears it out.
 */
#include "config/ColorPalette.h"

namespace {

kw_int32 hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

kw_int32 hexByte(const char* p)
{
    return hexValue(p[0]) * 16 + hexValue(p[1]);
}

// Writes the low eight bits, high digit first: 10 gives "0A".
void appendHexByte(KwString& text, kw_int32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    text.append(digits[(value >> 4) & 15]);
    text.append(digits[value & 15]);
}

} // namespace

// The member count is declared before palettes, so it is already set when the array is sized. Zero
// or less gives no array, and the index checks then refuse every slot.
ColorPaletteContainer::ColorPaletteContainer(kw_int32 n)
    : count(n > 0 ? n : 0), palettes(count > 0 ? new TColorPalette[count] : nullptr)
{
}

ColorPaletteContainer::~ColorPaletteContainer()
{
    delete[] palettes;
}

void ColorPaletteContainer::store(kw_int32 index, const TColorPalette& palette)
{
    if (index >= 0 && index < count)
        palettes[index] = palette;
}

TColorPalette* ColorPaletteContainer::restore(kw_int32 index)
{
    return index >= 0 && index < count ? &palettes[index] : nullptr;
}

KwString ColorPaletteContainer::encodePalette(const TColorPalette& palette)
{
    KwString text;
    // The count is one byte, so two digits always hold it.
    appendHexByte(text, palette.numColors);
    for (kw_int32 i = 0; i < palette.numColors; i++) {
        appendHexByte(text, palette.colors[i].r);
        appendHexByte(text, palette.colors[i].g);
        appendHexByte(text, palette.colors[i].b);
    }
    return text;
}

TColorPalette ColorPaletteContainer::decodePalette(const KwString& text)
{
    TColorPalette palette;
    const char* s = text.getStrBuffer();
    const kw_uint32 length = text.length();
    if (length < 2)
        return palette;
    const kw_int32 announced = hexByte(s);
    // Whole colours after the two count digits: "02FFFFFF" announces 2 but holds (8 - 2) / 6 = 1,
    // so one is read.
    const kw_int32 held = static_cast<kw_int32>((length - 2) / 6);
    const kw_int32 n = announced < held ? announced : held;
    for (kw_int32 i = 0; i < n; i++) {
        const char* p = s + 2 + 6 * i;
        palette.colors[i] = KwColor(hexByte(p), hexByte(p + 2), hexByte(p + 4));
    }
    palette.numColors = static_cast<kw_uint8>(n);
    return palette;
}
