/*
 * Provides the drawing that can be built from a few back-end operations: lines from setPixel,
 * shading from drawHLine and text from drawChar. The state is a colour, a font and three
 * rectangles: the one requested, the clip rectangle that validateRect may shrink, and a private
 * one held within the surface for the back-ends. Whatever changes the clip rectangle has to call
 * updateSafeClip, or the back-ends would go on using the old bounds. Colours go through setColor,
 * which keeps the 16-bit form in step.
 */
#include "graphics/KwGraphicsAbstract.h"

#include "fonts/KwFont.h"

#include <algorithm>
#include <cstdlib>

KwGraphicsAbstract::KwGraphicsAbstract(kw_int32 w, kw_int32 h)
    : available(false),
      width(w),
      height(h),
      currentColor(0, 0, 0),
      currentColor16(0),
      clipRect(0, 0, w, h),
      requestedRect(0, 0, w, h),
      font(nullptr)
{
    updateSafeClip();
}

// Right and bottom edges are exclusive. On a surface 320 wide, a clip from 300 to 400 becomes 300
// to 320.
void KwGraphicsAbstract::updateSafeClip()
{
    safeClip.x1 = std::max(clipRect.x1, 0);
    safeClip.y1 = std::max(clipRect.y1, 0);
    safeClip.x2 = std::min(clipRect.x2, width);
    safeClip.y2 = std::min(clipRect.y2, height);
    // A clip wholly outside comes out reversed, as 400 to 320; it is made empty, 400 to 400, so
    // that no width is negative.
    if (safeClip.x2 < safeClip.x1)
        safeClip.x2 = safeClip.x1;
    if (safeClip.y2 < safeClip.y1)
        safeClip.y2 = safeClip.y1;
}

void KwGraphicsAbstract::setRect(const KwRect& rect)
{
    clipRect = rect;
    // Kept as asked for, so getRect still gives the full rectangle after validateRect has cut the
    // clip.
    requestedRect = rect;
    updateSafeClip();
}

void KwGraphicsAbstract::validateRect()
{
    KwRect& c = clipRect;
    // A rectangle wholly beyond one side becomes empty at the origin. One that only touches the
    // right or bottom edge goes to the other branch and is cut to no width or height there.
    if ((c.x1 < 0 && c.x2 < 0) || (c.y1 < 0 && c.y2 < 0) || (c.x1 > width && c.x2 > width) ||
        (c.y1 > height && c.y2 > height)) {
        c = KwRect(0, 0, 0, 0);
    } else {
        if (c.x1 < 0)
            c.x1 = 0;
        if (c.y1 < 0)
            c.y1 = 0;
        if (c.x2 > width)
            c.x2 = width;
        if (c.y2 > height)
            c.y2 = height;
    }
    updateSafeClip();
}

void KwGraphicsAbstract::setColor(const KwColor& color)
{
    currentColor = color;
    // Packed once here rather than for each pixel: (255, 128, 0) gives 31 << 11 | 32 << 5 = 64512.
    currentColor16 = pack565(color);
}

void KwGraphicsAbstract::setSafeColor(kw_int32 r, kw_int32 g, kw_int32 b)
{
    setColor(KwColor(std::min(r, 255), std::min(g, 255), std::min(b, 255)));
}

void KwGraphicsAbstract::fill()
{
    fill(clipRect);
}

// Clips in x only and moves y along the slope; rows outside are left to setPixel. The ends have to
// run left to right and overlap the clip in x, which also keeps the divisors from being 0. With a
// clip from 20 to 60, the line (0, 0) to (100, 50) becomes (20, 10) to (60, 30).
void KwGraphicsAbstract::clipLine(kw_int32& x1, kw_int32& y1, kw_int32& x2, kw_int32& y2) const
{
    if (x1 < clipRect.x1) {
        const float q = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
        const float p = static_cast<float>(clipRect.x1 - x1) * q;
        y1 = static_cast<kw_int32>(static_cast<float>(y1) + p);
        x1 = clipRect.x1;
    }
    if (x2 > clipRect.x2) {
        const float q = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
        const float p = static_cast<float>(clipRect.x2 - x1) * q;
        y2 = static_cast<kw_int32>(static_cast<float>(y1) + p);
        x2 = clipRect.x2;
    }
}

void KwGraphicsAbstract::drawLine(kw_int32 x1, kw_int32 y1, kw_int32 x2, kw_int32 y2)
{
    if (x1 > clipRect.x2 || x2 < clipRect.x1 || std::min(y1, y2) > clipRect.y2 || std::max(y1, y2) < clipRect.y1)
        return;
    // Ends have to be given left to right; a line running the other way is not drawn.
    if (x2 < x1)
        return;
    clipLine(x1, y1, x2, y2);
    // A reversed clip rectangle can leave the ends in the wrong order, and the loops need dx to be
    // at least 0.
    if (x2 < x1)
        return;
    const kw_int32 dx = x2 - x1;
    const kw_int32 dy = std::abs(y2 - y1);
    const kw_int32 ystep = y2 >= y1 ? 1 : -1;
    kw_int32 x = x1, y = y1;
    // Steps along x, with the sign of d telling when y moves, and draws both ends. With dx 4 and
    // dy 2 the pixels are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    if (dx >= dy) {
        kw_int32 d = 2 * dy - dx;
        for (kw_int32 i = 0; i <= dx; i++) {
            setPixel(x, y);
            x++;
            if (d >= 0) {
                y += ystep;
                d += 2 * (dy - dx);
            } else {
                d += 2 * dy;
            }
        }
    } else {
        // Steep lines step along y instead, one pixel per row, since stepping along x would leave
        // gaps.
        kw_int32 d = 2 * dx - dy;
        for (kw_int32 i = 0; i <= dy; i++) {
            setPixel(x, y);
            y += ystep;
            if (d >= 0) {
                x++;
                d += 2 * (dx - dy);
            } else {
                d += 2 * dx;
            }
        }
    }
}

void KwGraphicsAbstract::set_pixel_transp(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, const KwColor& color,
                                          kw_uint8 t)
{
    // A t of 0 gives nearly the full colour, 255 becoming 254, and a t of 255 gives black.
    const kw_int32 w = 255 - t;
    g->setPixel(x, y, KwColor((w * color.r) >> 8, (w * color.g) >> 8, (w * color.b) >> 8));
}

// Walks the longer axis in 16.16 fixed point and splits the colour between the two pixels nearest
// the line. Unlike drawLine it leaves out the final column or row.
void KwGraphicsAbstract::drawAntialiasedLine(kw_int32 x1, kw_int32 y1, kw_int32 x2, kw_int32 y2)
{
    if (x1 > clipRect.x2 || x2 < clipRect.x1 || std::min(y1, y2) > clipRect.y2 || std::max(y1, y2) < clipRect.y1)
        return;
    if (x2 < x1)
        return;
    clipLine(x1, y1, x2, y2);
    if (x2 < x1)
        return;
    kw_int32 dx = x2 - x1;
    kw_int32 dy = y2 - y1;
    const KwColor color = currentColor;
    if (std::abs(dy) < std::abs(dx)) {
        // The product is taken in 64 bits because a difference of 32768 times 65536 no longer fits
        // in 32.
        const kw_int32 slope = static_cast<kw_int32>((static_cast<int64_t>(dy) * 65536) / dx);
        kw_int32 y = y1 * 65536;
        for (kw_int32 x = x1; x < x2; x++) {
            const kw_int32 f = (y >> 8) & 255;
            const kw_int32 yi = y >> 16;
            // The two weights add up to 255. At y = 2.25 f is 64, so row 2 is drawn with weight
            // 191 and row 3 with 64.
            set_pixel_transp(this, x, yi, color, static_cast<kw_uint8>(f));
            set_pixel_transp(this, x, yi + 1, color, static_cast<kw_uint8>(255 - f));
            y += slope;
        }
    } else {
        // The loop below counts y upwards, so a rising line has its ends exchanged; dx may then be
        // negative, which the slope allows.
        if (dy < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            dx = -dx;
            dy = -dy;
        }
        // dy is 0 here only when dx is too; the test avoids the division and the loop then draws
        // nothing.
        const kw_int32 slope = dy ? static_cast<kw_int32>((static_cast<int64_t>(dx) * 65536) / dy) : 0;
        kw_int32 x = x1 * 65536;
        for (kw_int32 y = y1; y < y2; y++) {
            const kw_int32 f = (x >> 8) & 255;
            const kw_int32 xi = x >> 16;
            set_pixel_transp(this, xi, y, color, static_cast<kw_uint8>(f));
            set_pixel_transp(this, xi + 1, y, color, static_cast<kw_uint8>(255 - f));
            x += slope;
        }
    }
}

void KwGraphicsAbstract::fillVerticalShaded(KwRect rect, const KwColor& first, const KwColor& second,
                                            bool invertShading)
{
    const kw_int32 h = rect.y2 - rect.y1;
    // Also keeps the divisions below from dividing by 0.
    if (h <= 0)
        return;
    // Steps are 16.16 fixed point. From 0 to 200 over 4 rows the step is 50 and the rows get 0,
    // 50, 100 and 150, so the second colour itself is not reached; inverted they get 200, 150, 100
    // and 50.
    kw_int32 stepR = ((second.r - first.r) * 65536) / h;
    kw_int32 stepG = ((second.g - first.g) * 65536) / h;
    kw_int32 stepB = ((second.b - first.b) * 65536) / h;
    kw_int32 r = first.r * 65536, g = first.g * 65536, b = first.b * 65536;
    if (invertShading) {
        r = second.r * 65536;
        g = second.g * 65536;
        b = second.b * 65536;
        stepR = -stepR;
        stepG = -stepG;
        stepB = -stepB;
    }
    for (kw_int32 y = rect.y1; y < rect.y2; y++) {
        // Changes the current colour, which stays at that of the last row afterwards.
        setColor(KwColor(r >> 16, g >> 16, b >> 16));
        drawHLine(rect.x1, rect.x2, y);
        r += stepR;
        g += stepG;
        b += stepB;
    }
}

void KwGraphicsAbstract::fillVerticalShaded(const KwColor& first, const KwColor& second, bool invertShading)
{
    fillVerticalShaded(clipRect, first, second, invertShading);
}

void KwGraphicsAbstract::drawString(const char* text, kw_int32 x, kw_int32 y, bool underlined)
{
    if (font == nullptr || text == nullptr)
        return;
    const kw_int32 w = static_cast<kw_int32>(font->getCharWidth());
    const kw_int32 h = static_cast<kw_int32>(font->getCharHeight());
    kw_int32 cx = x, cy = y;
    // Read as unsigned so that codes above 127 are not negative and the test for 244 can match.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        // A line feed returns to the starting x and goes down one character height.
        if (*p == 10) {
            cx = x;
            cy += h;
            continue;
        }
        // This code is drawn as a single pixel at the middle of the cell, at offset (4, 4) in an
        // 8x8 font, whatever the face holds for it.
        if (*p == 244)
            setPixel(cx + w / 2, cy + h / 2);
        else
            drawChar(*p, cx, cy, underlined);
        cx += w;
    }
}

void KwGraphicsAbstract::drawStringVertical(const char* text, kw_int32 x, kw_int32 y, bool underlined)
{
    if (font == nullptr || text == nullptr)
        return;
    const kw_int32 w = static_cast<kw_int32>(font->getCharWidth());
    const kw_int32 h = static_cast<kw_int32>(font->getCharHeight());
    kw_int32 cy = y;
    // Each character goes one height below the last at the same x. A line feed has no special
    // meaning here and is passed to drawChar like other codes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == 244)
            setPixel(x + w / 2, cy + h / 2);
        else
            drawChar(*p, x, cy, underlined);
        cy += h;
    }
}
