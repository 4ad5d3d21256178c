// The window behind the logical screen: its size at the chosen scale and
// orientation, the conversions between window and screen coordinates, the
// mouse cursors, the title and the full-screen state. The copying of pixels
// is the frame-buffer device's (KwDisplayDeviceFB).
#pragma once

#include "graphics/KwDisplayDeviceBase.h"

struct SDL_Cursor;
struct SDL_Surface;

class KwDisplayDevice : public KwDisplayDeviceBase
{
public:
    // The values are those of the command line and the key rotation.
    enum Orientations
    {
        ORIENTATION_NORMAL = 0,
        ORIENTATION_ROTATE90CCW = 1,
        ORIENTATION_ROTATE90CW = 3
    };

    // The largest scale factor a window is made for; the settings offer less.
    static const kw_int32 maxScaleFactor = 8;

    // Sets the fields and makes the cursors; neither opens the video mode
    // nor uses bpp. A scale factor outside 1..8 is taken as the nearest.
    KwDisplayDevice(SDL_Surface*& screen, kw_int32 width, kw_int32 height, kw_int32 scaleFactor, kw_int32 bpp,
                    bool fullScreen, Orientations orientation);
    ~KwDisplayDevice() override;

    void setSize(const KwSize& size) override;
    void setTitle(const KwString& title) override;
    bool goFullScreen(bool fullScreen) override;
    void shutDown() override;
    void signalWaitState(bool wait, const KwColor& color) override;
    void setMouseCursor(MouseCursorTypes type) override;

    // Window pixels to screen pixels (not divided by the scale factor: the
    // screen does that), and back.
    void transform(kw_int32& x, kw_int32& y) const;
    void transformInverse(kw_int32& x, kw_int32& y) const;
    // The window rectangle a logical rectangle (already times the scale
    // factor) covers, corners ordered, the far corner exclusive.
    void transformInverse(KwRect& rect) const;
    // Exchanges x and y when rotated, then multiplies both by the scale.
    void adjust(kw_int32& x, kw_int32& y) const;
    void initMousePointers();

    Orientations getOrientation() const { return orientation; }
    kw_int32 getRealWidth() const { return realWidth; }
    kw_int32 getRealHeight() const { return realHeight; }
    SDL_Surface* getSurface() const { return surface; }

    static kw_int32 clampScaleFactor(kw_int32 factor);

protected:
    // Sets the video mode; when that fails, the unscaled window of the
    // orientation once more (the caller then goes on at scale 1). Null when
    // neither can be had. width and height say what was set.
    SDL_Surface* CreateScreen(kw_int32& width, kw_int32& height, kw_int32 bpp, kw_uint32 flags);
    void computeRealSize();

    kw_int32 realWidth;
    kw_int32 realHeight;
    SDL_Surface* surface;
    Orientations orientation;
    kw_uint32 videoFlags;

private:
    void freeCursors();

    enum
    {
        NumCursors = 5
    };
    // Indexed by MouseCursorTypes; 0 is SDL's own cursor, never freed.
    SDL_Cursor* cursors[NumCursors];
};
