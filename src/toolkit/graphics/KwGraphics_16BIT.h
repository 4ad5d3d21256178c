// 16-bit 5-6-5 pixels: red in bits 11-15, green 5-10, blue 0-4.
#pragma once

#include "graphics/KwGraphicsPixels.h"

// Draws 5-6-5 pixels by giving the shared operations two-byte stores. Fills and horizontal lines
// go through fill16Run, mostly two pixels per word; glyphs, vertical lines and blits store single
// pixels.
class KwGraphics_16BIT : public KwGraphicsPixels<KwGraphics_16BIT>
{
public:
    KwGraphics_16BIT(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_16BIT>(width, height, pitch, buffer)
    {
    }

private:
    friend class KwGraphicsPixels<KwGraphics_16BIT>;
    static const kw_int32 bytesPerPixel = 2;

    // The pitch counts whole 16-bit units.
    kw_int32 rowStep() const { return (pitch >> 1) * 2; }
    kw_uint32 valueOf(const KwColor& c) const { return pack565(c); }
    // Hides the base's version, which would convert currentColor on each call; this value is
    // already packed.
    kw_uint32 currentValue() const { return currentColor16; }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store16(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill16Run(p, n, v); }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill16Run(p, n, v); }
};
