// The display device the program runs on: it opens the SDL window and
// lends its pixels (or, scaled or rotated, a back buffer of the logical
// size) to the drawing context; changed rectangles are then copied to the
// window, each logical pixel as a scale x scale block, turned as the
// orientation says, and only what lies inside the window is written.
#pragma once

#include "display/KwDisplayDevice.h"

#include <vector>

class KwDisplayDeviceFB : public KwDisplayDevice
{
public:
    // Opens the video mode and writes the surface to `screen`. bpp -1 takes
    // the display's depth, at least 16. A depth other than 16, 24 or 32, or
    // no video mode at all, ends the program with code 2 and a message.
    KwDisplayDeviceFB(SDL_Surface*& screen, kw_int32 width, kw_int32 height, kw_int32 scaleFactor, kw_int32 bpp,
                      bool fullScreen, Orientations orientation, bool swapRedBlue);
    ~KwDisplayDeviceFB() override;

    KwGraphicsAbstract* open() override;
    void close() override;
    void update() override;
    void update(const KwRect& rect) override;
    bool supportsScaling() const override { return true; }
    void setSize(const KwSize& size) override;

    kw_int32 getBitsPerPixel() const { return bpp; }
    bool hasBackBuffer() const { return backBuffer != nullptr; }

    // The depth -1 stands for on a display of that depth.
    static kw_int32 chooseDepth(kw_int32 requested, kw_int32 displayDepth);

private:
    void swap(const KwRect& rect);
    template <int BytesPerPixel>
    void copyRows(unsigned char* surfacePixels, kw_int32 surfacePitch, const KwRect& window);
    void refresh(const KwRect& logical);
    void prepareCopy();
    bool clipToSurface(KwRect& rect) const;

    kw_int32 bpp;
    unsigned char* backBuffer;
    kw_int32 backBufferPitch;
    // Byte offsets into the back buffer of each window row and column: the
    // source of window pixel (c, r) is rowSource[r] + columnSource[c].
    std::vector<kw_int32> rowSource;
    std::vector<kw_int32> columnSource;
};
