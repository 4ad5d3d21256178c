/*
 * Stands in for a screen with a zeroed pixel buffer and a drawing context whose class depends on
 * the bit depth. open lends the buffer to the context and marks it unavailable; until close,
 * further opens return null and updates are dropped. Updates copy no pixels and only record their
 * rectangles. getRawPixel and getPixel read back what was drawn.
 */
#include "graphics/KwDisplayDeviceMemory.h"

#include "core/KwAssert.h"
#include "graphics/KwGraphics_16BIT.h"
#include "graphics/KwGraphics_24bpp_generic.h"
#include "graphics/KwGraphics_32bpp_generic.h"

#include <cstring>

KwDisplayDeviceMemory::KwDisplayDeviceMemory(kw_int32 width, kw_int32 height, kw_int32 bitsPerPixel,
                                             kw_int32 scale)
    : KwDisplayDeviceBase(width, height, scale),
      simulateLockFailure(false),
      shutDownRequested(false),
      openCount(0),
      fullUpdates(0),
      updatedRects(16, true),
      bpp(bitsPerPixel),
      pitch(0),
      pixels(nullptr)
{
    KW_ASSERT(bpp == 16 || bpp == 24 || bpp == 32);
    KW_ASSERT(width > 0 && height > 0);
    // Rows padded to whole words, as video surfaces are.
    pitch = (width * (bpp / 8) + 3) & ~3;
    // At 24 bits a row of 10 pixels takes 30 bytes, and (30 + 3) & ~3 makes the pitch 32.
    pixels = new unsigned char[static_cast<size_t>(pitch) * height];
    std::memset(pixels, 0, static_cast<size_t>(pitch) * height);
    // The contexts start with no buffer and a pitch of 0; open supplies both before anything is
    // drawn.
    switch (bpp) {
    case 16: graphics = new KwGraphics_16BIT(width, height, 0, nullptr); break;
    case 24: graphics = new KwGraphics_24bpp_generic(width, height, 0, nullptr); break;
    default: graphics = new KwGraphics_32bpp_generic(width, height, 0, nullptr); break;
    }
    // Without this the first open would return null, since a context starts out unavailable.
    graphics->available = true;
}

KwDisplayDeviceMemory::~KwDisplayDeviceMemory()
{
    // The context is deleted afterwards by the base destructor; it only borrows these pixels.
    delete[] pixels;
}

KwGraphicsAbstract* KwDisplayDeviceMemory::open()
{
    if (displayDisableCounter > 0 || !graphics->available || simulateLockFailure)
        return nullptr;
    graphics->available = false;
    // The cast relies on the constructor creating nothing but frame buffer contexts.
    static_cast<KwGraphicsFrameBuffer*>(graphics)->setBuffer(pixels, pitch);
    openCount++;
    return graphics;
}

void KwDisplayDeviceMemory::close()
{
    graphics->available = true;
}

void KwDisplayDeviceMemory::update()
{
    // A skipped update is not kept for later: nothing is pushed when the pause ends or the context
    // closes.
    if (updatePauseCounter > 0 || displayDisableCounter > 0 || !graphics->available)
        return;
    fullUpdates++;
    updatedRects.add(new KwRect(0, 0, size.width, size.height));
}

void KwDisplayDeviceMemory::update(const KwRect& rect)
{
    if (updatePauseCounter > 0 || displayDisableCounter > 0 || !graphics->available)
        return;
    updatedRects.add(new KwRect(rect));
}

bool KwDisplayDeviceMemory::goFullScreen(bool)
{
    fullScreen = !fullScreen;
    return true;
}

kw_uint32 KwDisplayDeviceMemory::getRawPixel(kw_int32 x, kw_int32 y) const
{
    KW_ASSERT(x >= 0 && y >= 0 && x < size.width && y < size.height);
    // Rows are stepped by the pitch, not by the width, because of the padding.
    const unsigned char* p = pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * (bpp / 8);
    switch (bpp) {
    case 16: {
        kw_uint16 v;
        // Copied bytewise, since the address is not that of a kw_uint16 object.
        std::memcpy(&v, p, 2);
        return v;
    }
    // Three bytes are put together lowest first, whatever the machine's byte order.
    case 24: return static_cast<kw_uint32>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
        kw_uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

KwColor KwDisplayDeviceMemory::getPixel(kw_int32 x, kw_int32 y) const
{
    const kw_uint32 v = getRawPixel(x, y);
    // The low bits lost in packing stay 0, so white, 65535, comes back as 248, 252, 248.
    if (bpp == 16)
        return KwColor(static_cast<kw_int32>((v >> 11) << 3), static_cast<kw_int32>(((v >> 5) & 63) << 2),
                       static_cast<kw_int32>((v & 31) << 3));
    kw_int32 rs = 0, gs = 8, bs = 16;
    if (bpp == 24) {
        // The shifts are taken from the context so that decoding follows the channel order it
        // draws with.
        const KwGraphics_24bpp_generic* g = static_cast<const KwGraphics_24bpp_generic*>(graphics);
        rs = g->redShift;
        gs = g->greenShift;
        bs = g->blueShift;
    } else {
        const KwGraphics_32bpp_generic* g = static_cast<const KwGraphics_32bpp_generic*>(graphics);
        rs = g->redShift;
        gs = g->greenShift;
        bs = g->blueShift;
    }
    return KwColor(static_cast<kw_int32>((v >> rs) & 255), static_cast<kw_int32>((v >> gs) & 255),
                   static_cast<kw_int32>((v >> bs) & 255));
}

void KwDisplayDeviceMemory::clearPixels(kw_uint8 value)
{
    // Fills the padding at the row ends too.
    std::memset(pixels, value, static_cast<size_t>(pitch) * size.height);
}
