// 3-byte pixels, least significant byte first, with configurable channel
// shifts (set from the video surface's pixel format).
#pragma once

#include "graphics/KwGraphicsPixels.h"

// Draws three-byte pixels whose channel order is set at run time by the shifts. Fills use word
// groups where a row starts aligned; lines and glyphs keep the base's loops over single pixels.
class KwGraphics_24bpp_generic : public KwGraphicsPixels<KwGraphics_24bpp_generic>
{
public:
    KwGraphics_24bpp_generic(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_24bpp_generic>(width, height, pitch, buffer)
    {
    }

    // The defaults put red in the lowest byte, so memory holds R, G, B. Set the shifts before
    // drawing, since valueOf() reads them at each conversion.
    kw_int32 redShift = 0;
    kw_int32 greenShift = 8;
    kw_int32 blueShift = 16;

private:
    friend class KwGraphicsPixels<KwGraphics_24bpp_generic>;
    static const kw_int32 bytesPerPixel = 3;

    kw_int32 rowStep() const { return pitch; }
    kw_uint32 valueOf(const KwColor& c) const
    {
        return (static_cast<kw_uint32>(c.r) << redShift) + (static_cast<kw_uint32>(c.g) << greenShift) +
               (static_cast<kw_uint32>(c.b) << blueShift);
    }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store24(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill24Run(p, n, v, true); }
};
