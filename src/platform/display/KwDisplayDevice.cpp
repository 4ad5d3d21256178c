/*
 * Opens the SDL window and answers for its size, its cursors and the way between window and screen
 * coordinates. The constructor only works out the wanted window size and builds the cursors; the
 * derived device then calls CreateScreen and stores the surface. The field size is unscaled and
 * unturned, while realWidth and realHeight are window pixels, scale and rotation included. The
 * turning conversions mirror against these two, so they must be current first: computeRealSize
 * derives them from the settings, setSize takes them from the surface SDL returned.
 */
#include "display/KwDisplayDevice.h"

#include "sdl/SDLEventLoop.h"

#include <SDL.h>

#include <cstdio>

namespace {

// 16 rows of 16 bits each for data and mask, most significant bit leftmost.
struct CursorShape
{
    // The pixel of the shape that sits on the mouse position, counted from the top left corner.
    kw_int32 hotX, hotY;
    kw_uint16 data[16];
    // A set mask bit makes the pixel opaque: black where the data bit is set too, white where it
    // is clear. With both clear the pixel is transparent.
    kw_uint16 mask[16];
};

const CursorShape resizeLeftShape = {
    2, 7,
    {0x0000, 0x6000, 0x6180, 0x6300, 0x6600, 0x6C00, 0x7800, 0x7FFE, 0x7800, 0x7C00, 0x6600, 0x6300, 0x6180, 0x6000,
     0x0000, 0x0000},
    {0xF000, 0xF180, 0xF3C0, 0xF780, 0xFF00, 0xFE00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFE00, 0xFF00, 0xF780, 0xF3C0, 0xF180,
     0xF000, 0x0000}};

const CursorShape resizeRightShape = {
    13, 7,
    {0x0000, 0x0006, 0x0186, 0x00C6, 0x0066, 0x0036, 0x001E, 0x7FFE, 0x001E, 0x003E, 0x0066, 0x00C6, 0x0186, 0x0006,
     0x0000, 0x0000},
    {0x000F, 0x018F, 0x03CF, 0x01EF, 0x00FF, 0x007F, 0xFFFF, 0xFFFF, 0xFFFF, 0x007F, 0x00FF, 0x01EF, 0x03CF, 0x018F,
     0x000F, 0x0000}};

const CursorShape eggTimerShape = {
    5, 7,
    {0x0000, 0x7FC0, 0x2080, 0x2080, 0x1100, 0x1100, 0x0A00, 0x0400, 0x0400, 0x0A00, 0x1100, 0x1100, 0x2080, 0x2080,
     0x7FC0, 0x0000},
    {0xFFE0, 0xFFE0, 0x7FC0, 0x7FC0, 0x3F80, 0x3F80, 0x1F00, 0x0E00, 0x0E00, 0x1F00, 0x3F80, 0x3F80, 0x7FC0, 0x7FC0,
     0xFFE0, 0xFFE0}};

const CursorShape handShape = {
    5, 5,
    {0x36C0, 0x5B40, 0x9240, 0x9270, 0x9268, 0x9268, 0x8028, 0x8028, 0x8008, 0x8008, 0x8010, 0x4010, 0x4020, 0x2020,
     0x1FC0, 0x0000},
    {0x36C0, 0x7FC0, 0xFFC0, 0xFFF0, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF0, 0x7FF0, 0x7FE0, 0x3FE0,
     0x1FC0, 0x0000}};

SDL_Cursor* makeCursor(const CursorShape& shape)
{
    // SDL takes bytes, the left eight pixels first. Splitting by shifts gives that order on any
    // machine: a row 0x6180 becomes 0x61, 0x80.
    Uint8 data[32], mask[32];
    for (int row = 0; row < 16; ++row) {
        data[row * 2] = static_cast<Uint8>(shape.data[row] >> 8);
        data[row * 2 + 1] = static_cast<Uint8>(shape.data[row]);
        mask[row * 2] = static_cast<Uint8>(shape.mask[row] >> 8);
        mask[row * 2 + 1] = static_cast<Uint8>(shape.mask[row]);
    }
    return SDL_CreateCursor(data, mask, 16, 16, shape.hotX, shape.hotY);
}

} // namespace

kw_int32 KwDisplayDevice::clampScaleFactor(kw_int32 factor)
{
    return factor < 1 ? 1 : (factor > maxScaleFactor ? maxScaleFactor : factor);
}

KwDisplayDevice::KwDisplayDevice(SDL_Surface*& screen, kw_int32 width, kw_int32 height, kw_int32 scale, kw_int32,
                                 bool startFullScreen, Orientations turn)
    : KwDisplayDeviceBase(width, height, clampScaleFactor(scale)),
      realWidth(0),
      realHeight(0),
      surface(screen),
      orientation(turn),
      videoFlags(0)
{
    fullScreen = startFullScreen;
    // initMousePointers begins with freeCursors, which would otherwise pass uninitialised pointers
    // to SDL.
    for (SDL_Cursor*& c : cursors)
        c = nullptr;
    computeRealSize();
    initMousePointers();
}

KwDisplayDevice::~KwDisplayDevice()
{
    freeCursors();
}

void KwDisplayDevice::computeRealSize()
{
    // A 640 x 480 screen at scale 2 needs a window of 1280 x 960, or 960 x 1280 when rotated.
    const bool rotated = orientation == ORIENTATION_ROTATE90CCW || orientation == ORIENTATION_ROTATE90CW;
    realWidth = (rotated ? size.height : size.width) * scaleFactor;
    realHeight = (rotated ? size.width : size.height) * scaleFactor;
}

void KwDisplayDevice::freeCursors()
{
    // SDL must not be left showing a cursor that is about to go.
    if (cursors[CursorDefault] != nullptr)
        SDL_SetCursor(cursors[CursorDefault]);
    for (int i = 1; i < NumCursors; ++i) {
        if (cursors[i] != nullptr)
            SDL_FreeCursor(cursors[i]);
        cursors[i] = nullptr;
    }
}

void KwDisplayDevice::initMousePointers()
{
    // On a repeated call this makes SDL's own cursor current again. Without it SDL_GetCursor could
    // return one of the shapes made here, which would then sit in the slot that is not freed.
    freeCursors();
    cursors[CursorDefault] = SDL_GetCursor();
    cursors[CursorResizeLeft] = makeCursor(resizeLeftShape);
    cursors[CursorResizeRight] = makeCursor(resizeRightShape);
    cursors[CursorHand] = makeCursor(handShape);
    cursors[CursorEggTimer] = makeCursor(eggTimerShape);
}

SDL_Surface* KwDisplayDevice::CreateScreen(kw_int32& width, kw_int32& height, kw_int32 depth, kw_uint32 flags)
{
    SDL_Surface* s = SDL_SetVideoMode(width, height, depth, flags);
    if (s != nullptr)
        return s;
    std::fprintf(stderr, "Couldn't set display mode: %s\n", SDL_GetError());
    std::fprintf(stderr, "Retrying with default size...\n");
    // The unscaled window of the orientation, so the picture still fits.
    const bool rotated = orientation == ORIENTATION_ROTATE90CCW || orientation == ORIENTATION_ROTATE90CW;
    // realWidth and realHeight stay as they were, so the caller can detect the fallback by
    // comparing them with these two.
    width = rotated ? size.height : size.width;
    height = rotated ? size.width : size.height;
    s = SDL_SetVideoMode(width, height, depth, flags);
    if (s != nullptr)
        return s;
    std::fprintf(stderr, "Couldn't set display mode: %s\n", SDL_GetError());
    std::fprintf(stderr, "Giving up.\n");
    return nullptr;
}

void KwDisplayDevice::setSize(const KwSize& newSize)
{
    if (surface == nullptr || newSize.width <= 0 || newSize.height <= 0)
        return;
    SDL_Surface* s = SDL_SetVideoMode(newSize.width, newSize.height, surface->format->BitsPerPixel, videoFlags);
    if (s == nullptr)
        return;
    // SDL may hand back another surface than before, and of another size than asked for, so
    // pointer and size are both taken from the result. After a failure the old ones stay in force.
    surface = s;
    realWidth = s->w;
    realHeight = s->h;
}

void KwDisplayDevice::setTitle(const KwString& title)
{
    SDL_WM_SetCaption(title.getStrBuffer(), "ZarvoTracker");
}

bool KwDisplayDevice::goFullScreen(bool)
{
    // SDL returns 0 when it could not toggle; the flag flips only after a success and so keeps
    // matching the window.
    if (surface == nullptr || SDL_WM_ToggleFullScreen(surface) == 0)
        return false;
    fullScreen = !fullScreen;
    return true;
}

void KwDisplayDevice::shutDown()
{
    exitSDLEventLoop(true);
}

void KwDisplayDevice::signalWaitState(bool wait, const KwColor&)
{
    setMouseCursor(wait ? CursorEggTimer : CursorDefault);
}

void KwDisplayDevice::setMouseCursor(MouseCursorTypes type)
{
    // The type is recorded even when it has no cursor to show; the range check below keeps it from
    // indexing outside the array.
    cursorType = type;
    if (static_cast<kw_int32>(type) >= 0 && static_cast<kw_int32>(type) < static_cast<kw_int32>(NumCursors) &&
        cursors[type] != nullptr)
        SDL_SetCursor(cursors[type]);
}

void KwDisplayDevice::transform(kw_int32& x, kw_int32& y) const
{
    // Each result needs the other's old value, hence the copies. For a 640 x 480 screen turned
    // left at scale 1 the window is 480 x 640: its pixel (0, 0) gives x = 640 - 1 - 0 = 639 and y
    // = 0, the screen's top right corner.
    const kw_int32 wx = x, wy = y;
    switch (orientation) {
    case ORIENTATION_ROTATE90CCW:
        x = realHeight - 1 - wy;
        y = wx;
        break;
    case ORIENTATION_ROTATE90CW:
        x = wy;
        y = realWidth - 1 - wx;
        break;
    default: break;
    }
}

void KwDisplayDevice::transformInverse(kw_int32& x, kw_int32& y) const
{
    const kw_int32 sx = x, sy = y;
    switch (orientation) {
    case ORIENTATION_ROTATE90CCW:
        x = sy;
        y = realHeight - sx;
        break;
    case ORIENTATION_ROTATE90CW:
        x = realWidth - sy;
        y = sx;
        break;
    default: break;
    }
}

void KwDisplayDevice::transformInverse(KwRect& r) const
{
    // Exclusive corners mirror without the - 1 that single pixels need. Turned left with
    // realHeight 640, (0, 0)-(10, 20) becomes (0, 640)-(20, 630); the exchange below orders it to
    // (0, 630)-(20, 640).
    KwRect t = r;
    switch (orientation) {
    case ORIENTATION_ROTATE90CCW: t = KwRect(r.y1, realHeight - r.x1, r.y2, realHeight - r.x2); break;
    case ORIENTATION_ROTATE90CW: t = KwRect(realWidth - r.y1, r.x1, realWidth - r.y2, r.x2); break;
    default: break;
    }
    if (t.x1 > t.x2) {
        const kw_int32 h = t.x1;
        t.x1 = t.x2;
        t.x2 = h;
    }
    if (t.y1 > t.y2) {
        const kw_int32 h = t.y1;
        t.y1 = t.y2;
        t.y2 = h;
    }
    r = t;
}

void KwDisplayDevice::adjust(kw_int32& x, kw_int32& y) const
{
    // Suits sizes and distances, as nothing is mirrored: 640, 480 rotated at scale 2 becomes 960,
    // 1280.
    if (orientation == ORIENTATION_ROTATE90CCW || orientation == ORIENTATION_ROTATE90CW) {
        const kw_int32 h = x;
        x = y;
        y = h;
    }
    x *= scaleFactor;
    y *= scaleFactor;
}
