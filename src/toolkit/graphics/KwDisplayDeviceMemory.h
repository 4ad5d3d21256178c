// A display device over a pixel buffer in memory, at 16, 24 or 32 bits per
// pixel: the screen of tests and of tools that render off-line. It records
// the rectangles pushed to it.
#pragma once

#include "graphics/KwDisplayDeviceBase.h"
#include "core/KwSimpleVector.h"

class KwDisplayDeviceMemory : public KwDisplayDeviceBase
{
public:
    // bpp is 16, 24 or 32; a scale factor above 1 makes supportsScaling true
    // (the picture itself stays at the logical size).
    KwDisplayDeviceMemory(kw_int32 width, kw_int32 height, kw_int32 bpp, kw_int32 scaleFactor = 1);
    ~KwDisplayDeviceMemory() override;

    KwGraphicsAbstract* open() override;
    void close() override;
    void update() override;
    void update(const KwRect& rect) override;
    bool supportsScaling() const override { return scaleFactor != 1; }
    void shutDown() override { shutDownRequested = true; }
    void setTitle(const KwString& title) override { lastTitle = title; }
    bool goFullScreen(bool) override;

    kw_int32 getBitsPerPixel() const { return bpp; }
    kw_int32 getPitch() const { return pitch; }
    unsigned char* getPixels() const { return pixels; }
    // The colour at a logical pixel, decoded from the buffer (16-bit pixels
    // give the 5-6-5 value widened back to 8 bits per channel by shifting).
    KwColor getPixel(kw_int32 x, kw_int32 y) const;
    // The raw stored value at a pixel.
    kw_uint32 getRawPixel(kw_int32 x, kw_int32 y) const;
    void clearPixels(kw_uint8 value = 0);

    // Testing aids: makes open() fail as a locked surface would.
    bool simulateLockFailure;
    bool shutDownRequested;
    kw_int32 openCount;
    kw_int32 fullUpdates;
    KwSimpleVector<KwRect> updatedRects;
    KwString lastTitle;

private:
    kw_int32 bpp;
    kw_int32 pitch;
    unsigned char* pixels;
};
