// Integer types and small geometry records shared by the toolkit and the
// application.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t kw_int32;
typedef uint32_t kw_uint32;
typedef int16_t kw_int16;
typedef uint16_t kw_uint16;
typedef uint8_t kw_uint8;

struct KwPoint
{
    kw_int32 x, y;

    KwPoint() : x(0), y(0) {}
    KwPoint(kw_int32 px, kw_int32 py) : x(px), y(py) {}

    bool operator==(const KwPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KwPoint& o) const { return !(*this == o); }
};

// Sizes are signed and unchecked, so a negative width or height is stored as given.
struct KwSize
{
    kw_int32 width, height;

    KwSize() : width(0), height(0) {}
    KwSize(kw_int32 w, kw_int32 h) : width(w), height(h) {}

    bool operator==(const KwSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const KwSize& o) const { return !(*this == o); }
};

// The second corner is exclusive.
struct KwRect
{
    kw_int32 x1, y1, x2, y2;

    KwRect() : x1(0), y1(0), x2(0), y2(0) {}
    KwRect(kw_int32 ax1, kw_int32 ay1, kw_int32 ax2, kw_int32 ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
    // Adding the size gives the exclusive corner directly: point (10, 20) with size 30 by 40
    // becomes 10, 20, 40, 60, and width() returns 30 again.
    KwRect(const KwPoint& p, const KwSize& s) : x1(p.x), y1(p.y), x2(p.x + s.width), y2(p.y + s.height) {}

    kw_int32 width() const { return x2 - x1; }
    kw_int32 height() const { return y2 - y1; }

    // Compares corners, not areas, so two empty rectangles at different places are unequal.
    bool operator==(const KwRect& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
    bool operator!=(const KwRect& o) const { return !(*this == o); }
};

struct KwColor
{
    // The constructors accept any value; only scaled limits the components, and only from above.
    kw_int32 r, g, b;

    KwColor() : r(0), g(0), b(0) {}
    KwColor(kw_int32 red, kw_int32 green, kw_int32 blue) : r(red), g(green), b(blue) {}

    bool operator==(const KwColor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const KwColor& o) const { return !(*this == o); }

    // Each component times factor / 65536, limited to 255: the bevel and
    // shade arithmetic of every control.
    KwColor scaled(kw_int32 factor) const
    {
        return KwColor(scaleComponent(r, factor), scaleComponent(g, factor), scaleComponent(b, factor));
    }

    // A factor of 65536 leaves the component unchanged and 32768 halves it, so 100 becomes 50.
    // With 98304, 200 would become 300 and is cut to 255.
    static kw_int32 scaleComponent(kw_int32 c, kw_int32 factor)
    {
        // The product is formed in 64 bits because a large factor would overflow 32 before the
        // shift brings it back down.
        const int64_t v = (static_cast<int64_t>(c) * factor) >> 16;
        return v > 255 ? 255 : static_cast<kw_int32>(v);
    }
};
