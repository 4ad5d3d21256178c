/*
 * Lends pixels to a drawing context and brings what was drawn to the window. A painter calls open,
 * draws, calls close and then update; the context's available flag is false in between and holds
 * off a second open, updates and the rebuilding of the buffer. Drawing goes straight into the SDL
 * surface where possible, and update then merely has SDL show it. Otherwise it goes into the back
 * buffer, and swap copies the changed part through the offset tables of prepareCopy before SDL
 * shows it.
 */
#include "display/KwDisplayDeviceFB.h"

#include "graphics/KwGraphics_16BIT.h"
#include "graphics/KwGraphics_24bpp_generic.h"
#include "graphics/KwGraphics_32bpp_generic.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Asked for -1, a display of 8 or 15 bits gives 16, one of 24 or 32 its own depth. Explicit
// requests pass unchecked; the constructor rejects the unsupported ones.
kw_int32 KwDisplayDeviceFB::chooseDepth(kw_int32 requested, kw_int32 displayDepth)
{
    if (requested != -1)
        return requested;
    return displayDepth <= 16 ? 16 : displayDepth;
}

KwDisplayDeviceFB::KwDisplayDeviceFB(SDL_Surface*& screen, kw_int32 width, kw_int32 height, kw_int32 scale,
                                     kw_int32 depth, bool startFullScreen, Orientations turn, bool swapRedBlue)
    : KwDisplayDevice(screen, width, height, scale, depth, startFullScreen, turn),
      bpp(depth),
      backBuffer(nullptr),
      backBufferPitch(0)
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    bpp = chooseDepth(depth, info != nullptr ? info->vfmt->BitsPerPixel : 16);
    // Refused before a window opens, so none flashes up.
    if (bpp != 16 && bpp != 24 && bpp != 32) {
        std::fprintf(stderr, "Unsupported color depth (%i), try either 16, 24 or 32\n", bpp);
        std::exit(2);
    }

    videoFlags = fullScreen ? SDL_FULLSCREEN : 0;
    // Copies, because CreateScreen overwrites its arguments when it falls back and the comparison
    // below needs the wanted size intact.
    kw_int32 w = realWidth, h = realHeight;
    surface = CreateScreen(w, h, bpp, videoFlags);
    screen = surface;
    if (surface == nullptr) {
        std::fprintf(stderr, "Could not set video mode: %s\n", SDL_GetError());
        std::exit(2);
    }
    // With 640 x 480 at scale 2 the wish is 1280 x 960 and the fallback 640 x 480, so they differ.
    // At scale 1 both are equal and there is nothing to correct.
    if (w != realWidth || h != realHeight) {
        // The fallback window is unscaled.
        scaleFactor = 1;
        computeRealSize();
    }

    switch (bpp) {
    case 16: graphics = new KwGraphics_16BIT(width, height, 0, nullptr); break;
    case 24: {
        KwGraphics_24bpp_generic* g = new KwGraphics_24bpp_generic(width, height, 0, nullptr);
        // The channel positions come from the surface SDL really gave. Exchanging the red and blue
        // shifts is all that swapRedBlue does, and it has no effect at 16 bits.
        g->redShift = swapRedBlue ? surface->format->Bshift : surface->format->Rshift;
        g->greenShift = surface->format->Gshift;
        g->blueShift = swapRedBlue ? surface->format->Rshift : surface->format->Bshift;
        graphics = g;
        break;
    }
    default: {
        KwGraphics_32bpp_generic* g = new KwGraphics_32bpp_generic(width, height, 0, nullptr);
        g->redShift = swapRedBlue ? surface->format->Bshift : surface->format->Rshift;
        g->greenShift = surface->format->Gshift;
        g->blueShift = swapRedBlue ? surface->format->Rshift : surface->format->Bshift;
        graphics = g;
        break;
    }
    }

    // Must follow the correction of the scale, since the buffer decision and the tables depend on
    // scaleFactor, realWidth and realHeight. Only then is the context offered to open.
    prepareCopy();
    graphics->available = true;
}

KwDisplayDeviceFB::~KwDisplayDeviceFB()
{
    delete[] backBuffer;
}

// A back buffer whenever the context cannot draw straight into the window:
// scaled, rotated, or a window smaller than the screen.
void KwDisplayDeviceFB::prepareCopy()
{
    const bool needsBackBuffer = orientation != ORIENTATION_NORMAL || scaleFactor != 1 || surface->w < size.width ||
                                 surface->h < size.height;
    // Everything is dropped first, so a window that no longer needs a buffer leaves backBuffer
    // null, which open and swap take as the sign for direct drawing.
    delete[] backBuffer;
    backBuffer = nullptr;
    backBufferPitch = 0;
    rowSource.clear();
    columnSource.clear();
    if (!needsBackBuffer)
        return;

    const kw_int32 bytes = bpp / 8;
    // Rows are packed without padding: 640 pixels at 24 bits make 1920 bytes.
    backBufferPitch = size.width * bytes;
    const size_t total = static_cast<size_t>(backBufferPitch) * static_cast<size_t>(size.height);
    backBuffer = new unsigned char[total];
    std::memset(backBuffer, 0, total);

    // Window pixel (c, r) shows logical pixel (X, Y): unturned X = c / s and
    // Y = r / s; turned left X = (H - 1 - r) / s and Y = c / s; turned right
    // X = r / s and Y = (W - 1 - c) / s. One division per row and column
    // here, none per pixel later.
    const kw_int32 s = scaleFactor;
    // Rotated, a window row selects the pixel within a logical row and a window column selects
    // that row, so the two tables change roles. For 320 x 240 at scale 2 and 16 bits, window pixel
    // (5, 3) reads byte 640 + 4 = 644 unturned; turned left it reads 636 + 1280 = 1916, which is
    // logical pixel (318, 2).
    rowSource.resize(static_cast<size_t>(realHeight));
    columnSource.resize(static_cast<size_t>(realWidth));
    for (kw_int32 r = 0; r < realHeight; ++r) {
        switch (orientation) {
        case ORIENTATION_ROTATE90CCW: rowSource[r] = ((realHeight - 1 - r) / s) * bytes; break;
        case ORIENTATION_ROTATE90CW: rowSource[r] = (r / s) * bytes; break;
        default: rowSource[r] = (r / s) * backBufferPitch; break;
        }
    }
    for (kw_int32 c = 0; c < realWidth; ++c) {
        switch (orientation) {
        case ORIENTATION_ROTATE90CCW: columnSource[c] = (c / s) * backBufferPitch; break;
        case ORIENTATION_ROTATE90CW: columnSource[c] = ((realWidth - 1 - c) / s) * backBufferPitch; break;
        default: columnSource[c] = (c / s) * bytes; break;
        }
    }
}

void KwDisplayDeviceFB::setSize(const KwSize& newSize)
{
    // The base class goes first because it updates surface, realWidth and realHeight, from which
    // prepareCopy works. A rebuilt back buffer starts zeroed, so the picture has to be drawn
    // again.
    KwDisplayDevice::setSize(newSize);
    // Leave the context alone while someone paints with it.
    if (graphics != nullptr && graphics->available)
        prepareCopy();
}

KwGraphicsAbstract* KwDisplayDeviceFB::open()
{
    // Null also means that the context is already lent out; a caller must not draw or call close
    // then.
    if (displayDisableCounter > 0 || !graphics->available)
        return nullptr;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
        return nullptr;
    graphics->available = false;
    KwGraphicsFrameBuffer* g = static_cast<KwGraphicsFrameBuffer*>(graphics);
    // Set on each open, after the lock: SDL guarantees the pixel pointer only while the surface is
    // locked, and setSize may have replaced surface or buffer.
    if (backBuffer != nullptr)
        g->setBuffer(backBuffer, backBufferPitch);
    else
        g->setBuffer(surface->pixels, surface->pitch);
    return graphics;
}

void KwDisplayDeviceFB::close()
{
    // Without a matching open there is no lock to release, so a stray call does nothing.
    if (graphics->available)
        return;
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    graphics->available = true;
}

bool KwDisplayDeviceFB::clipToSurface(KwRect& r) const
{
    if (r.x1 < 0)
        r.x1 = 0;
    if (r.y1 < 0)
        r.y1 = 0;
    if (r.x2 > surface->w)
        r.x2 = surface->w;
    if (r.y2 > surface->h)
        r.y2 = surface->h;
    // The offset tables are built for realWidth columns and realHeight rows, so the surface's own
    // size is not enough of a limit.
    if (r.x2 > realWidth)
        r.x2 = realWidth;
    if (r.y2 > realHeight)
        r.y2 = realHeight;
    return r.x1 < r.x2 && r.y1 < r.y2;
}

// Expects a window rectangle already clipped and a locked surface. The pixel size is a template
// argument so that each memcpy has a constant length.
template <int BytesPerPixel>
void KwDisplayDeviceFB::copyRows(unsigned char* surfacePixels, kw_int32 surfacePitch, const KwRect& window)
{
    const kw_int32* columns = columnSource.data();
    for (kw_int32 r = window.y1; r < window.y2; ++r) {
        const unsigned char* source = backBuffer + rowSource[r];
        unsigned char* target = surfacePixels + static_cast<ptrdiff_t>(r) * surfacePitch + window.x1 * BytesPerPixel;
        for (kw_int32 c = window.x1; c < window.x2; ++c, target += BytesPerPixel)
            std::memcpy(target, source + columns[c], BytesPerPixel);
    }
}

void KwDisplayDeviceFB::swap(const KwRect& rect)
{
    // Without a back buffer the drawing is already in the surface.
    if (backBuffer == nullptr)
        return;
    KwRect r = rect;
    if (r.x1 > r.x2) {
        const kw_int32 h = r.x1;
        r.x1 = r.x2;
        r.x2 = h;
    }
    if (r.y1 > r.y2) {
        const kw_int32 h = r.y1;
        r.y1 = r.y2;
        r.y2 = h;
    }
    // Clipping in logical pixels keeps the source offsets within the back buffer, even when the
    // window is larger than the scaled picture; clipToSurface later limits the target.
    if (r.x1 < 0)
        r.x1 = 0;
    if (r.y1 < 0)
        r.y1 = 0;
    if (r.x2 > size.width)
        r.x2 = size.width;
    if (r.y2 > size.height)
        r.y2 = size.height;
    if (r.x1 >= r.x2 || r.y1 >= r.y2)
        return;

    KwRect window(r.x1 * scaleFactor, r.y1 * scaleFactor, r.x2 * scaleFactor, r.y2 * scaleFactor);
    transformInverse(window);
    if (!clipToSurface(window))
        return;

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
        return;
    unsigned char* pixels = static_cast<unsigned char*>(surface->pixels);
    switch (bpp) {
    case 16: copyRows<2>(pixels, surface->pitch, window); break;
    case 24: copyRows<3>(pixels, surface->pitch, window); break;
    case 32: copyRows<4>(pixels, surface->pitch, window); break;
    default:
        std::fprintf(stderr, "Unsupported color depth for requested orientation\n");
        std::exit(2);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void KwDisplayDeviceFB::refresh(const KwRect& logical)
{
    KwRect window(logical.x1 * scaleFactor, logical.y1 * scaleFactor, logical.x2 * scaleFactor,
                  logical.y2 * scaleFactor);
    transformInverse(window);
    // An empty rectangle must stop here, because SDL reads zero sizes as a request for the whole
    // window.
    if (!clipToSurface(window))
        return;
    SDL_UpdateRect(surface, window.x1, window.y1, static_cast<Uint32>(window.x2 - window.x1),
                   static_cast<Uint32>(window.y2 - window.y1));
}

void KwDisplayDeviceFB::update(const KwRect& rect)
{
    // While the context is lent out the surface may be locked, and SDL_UpdateRect must not be
    // called on a locked one. A rectangle turned away here is not remembered.
    if (updatePauseCounter > 0 || displayDisableCounter > 0 || !graphics->available)
        return;
    swap(rect);
    KwRect r = rect;
    if (r.x1 > r.x2) {
        const kw_int32 h = r.x1;
        r.x1 = r.x2;
        r.x2 = h;
    }
    if (r.y1 > r.y2) {
        const kw_int32 h = r.y1;
        r.y1 = r.y2;
        r.y2 = h;
    }
    refresh(r);
}

void KwDisplayDeviceFB::update()
{
    if (updatePauseCounter > 0 || displayDisableCounter > 0 || !graphics->available)
        return;
    swap(KwRect(0, 0, size.width, size.height));
    // Four zeros tell SDL to show the whole window, including margins the picture does not cover.
    SDL_UpdateRect(surface, 0, 0, 0, 0);
}
