// 32-bit word pixels with configurable channel shifts (set from the video
// surface's pixel format).
#pragma once

#include "graphics/KwGraphicsPixels.h"

// Draws four-byte pixels whose channel order is set at run time by the shifts. Every store is a
// whole word, so bits that no channel covers are written as 0.
class KwGraphics_32bpp_generic : public KwGraphicsPixels<KwGraphics_32bpp_generic>
{
public:
    KwGraphics_32bpp_generic(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_32bpp_generic>(width, height, pitch, buffer)
    {
    }

    kw_int32 redShift = 0;
    kw_int32 greenShift = 8;
    kw_int32 blueShift = 16;

private:
    friend class KwGraphicsPixels<KwGraphics_32bpp_generic>;
    static const kw_int32 bytesPerPixel = 4;

    // Rows lie a whole number of words apart.
    kw_int32 rowStep() const { return pitch & ~3; }
    kw_uint32 valueOf(const KwColor& c) const
    {
        // The cast comes before the shift so that a channel can reach bits 24-31 without signed
        // overflow. Adding equals combining bits only while the shifts keep the channels apart.
        return (static_cast<kw_uint32>(c.r) << redShift) + (static_cast<kw_uint32>(c.g) << greenShift) +
               (static_cast<kw_uint32>(c.b) << blueShift);
    }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store32(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill_dword(p, v, n); }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill_dword(p, v, n); }
    // Writes its first word unconditionally, so it relies on drawVLine passing a count of at least
    // 1.
    void columnRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill_dword_vertical(p, v, n, rowStep()); }
};
