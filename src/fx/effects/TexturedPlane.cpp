/*
 * Finds where a ray through each grid vertex meets a horizontal plane and stores the texture
 * coordinates and brightness of that point. The inherited render interpolates these between
 * vertices, so a changed view, eye or light shows only after the next update. Positions and
 * directions are 16.16 fixed point, and the divisions by computed values are guarded against zero.
 */
#include "effects/TexturedPlane.h"

#include "maths/fpmath.h"

#include <cstdint>
#include <cstdlib>

namespace
{

constexpr int32_t kPlaneY = 0x320000;        // 50.0
constexpr int32_t kUnlit = 0x600000;         // 12/32 of the texture's brightness
constexpr int32_t kFogStart = 0xC80000;      // 200.0 = 16 x 12.5
constexpr int32_t kLightReach = 0x10000;     // 256 units on one axis, after >> 8

// The magnitude of a wrapped difference, as unsigned so that -2^31 has one.
inline uint32_t distance(int32_t a, int32_t b)
{
    const int32_t d = wrapSub(a, b);
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

// Whether fpdiv(n, d) is meaningful: d of magnitude 2 or more and a quotient
// below the divider's limit.
inline bool divisible(int32_t n, int32_t d)
{
    // Taken in 64 bits because -2^31 has no positive 32-bit counterpart.
    const int64_t an = std::llabs(static_cast<int64_t>(n));
    const int64_t ad = std::llabs(static_cast<int64_t>(d));
    return ad >= 2 && ad <= INT32_MAX && an < ad * kFpDivQuotientLimit;
}

} // namespace

TexturedPlane::TexturedPlane(int w, int h, int shift) : TexturedGrid(w, h, shift)
{
    view.setID();
    eye = VectorFP{0, 0, 0};
    light = VectorFP{0, 0, 0};
}

TexturedPlane::~TexturedPlane() {}

void TexturedPlane::update(float step)
{
    (void)step;
    if (width < 1 || height < 1)
        return;
    // 320.0 and 240.0 across the grid, whatever its size.
    const int32_t xStep = wrapShl(0x1400000 / width, gridShift);
    // The step for one cell: a height of 240 with gridShift 3 gives 1.0 << 3 = 8.0.
    const int32_t yStep = wrapShl(0xF00000 / height, gridShift);

    GridVertex* vertex = vertices;
    for (int j = 0; j < gridHeight; ++j)
    {
        // Shifting by 12 rather than 16 divides by 16, so 0..240 becomes 0..15, and subtracting
        // 7.5 centres it.
        const int32_t dirY = wrapSub(fpmul(wrapShl(j, 12), yStep), 0x78000);
        for (int i = 0; i < gridWidth; ++i, ++vertex)
        {
            // Likewise -10..10 across, against a depth of 12, which makes the half angle of view
            // about 40 degrees.
            const int32_t dirX = wrapSub(fpmul(wrapShl(i, 12), xStep), 0xA0000);
            const VectorFP r = view * VectorFP{dirX, dirY, 0xC0000};

            // A rising ray can only meet the upper plane ahead of an eye between the two; a level
            // one takes the floor case and fails the division test.
            const bool ceiling = r.y > 0;
            const int32_t toPlane = wrapSub(ceiling ? kPlaneY : -kPlaneY, eye.y);
            if (!divisible(toPlane, r.y))
            {
                vertex->brightness = 0;
                continue;
            }
            // t counts lengths of the ray vector, not world units: 50 to the plane with r.y = 5
            // gives t = 10, and r.z = 12 then lands 120 units away in z.
            const int32_t t = fpdiv(toPlane, r.y);
            const int32_t hitX = wrapAdd(fpmul(t, r.x), eye.x);
            const int32_t hitY = wrapAdd(fpmul(t, r.y), eye.y);
            const int32_t hitZ = wrapAdd(fpmul(t, r.z), eye.z);

            // Four texels per world unit; the floor is mirrored in x.
            const int32_t across = ceiling ? hitX : wrapNeg(hitX);
            // The inner 0x10000 becomes an offset of 64 texels after the shift.
            vertex->u = wrapShl(wrapAdd(across >> 4, 0x10000), 6);
            vertex->v = wrapShl(hitZ >> 4, 6);

            // Fog: full (unlit) brightness up to t = 12.5, none beyond 18.5.
            int32_t brightness = 0;
            // q * 64 is 16t, and the bound on q keeps it within 32 bits. At t = 15, e is 40.0 and
            // the brightness 0x380000, shade 7 of 32. A negative t gets no fog light.
            const int32_t q = t >> 2;
            if (q >= 0 && q < 0x2000000)
            {
                const int32_t e = q * 64 - kFogStart;
                if (e < 0)
                    brightness = kUnlit;
                else if (e <= kUnlit)
                    brightness = kUnlit - e;
            }

            const uint32_t dx = distance(hitX, light.x) >> 8;
            const uint32_t dy = distance(hitY, light.y) >> 8;
            const uint32_t dz = distance(hitZ, light.z) >> 8;
            // Testing each axis bounds the squares below, so s is at most 3.0 << 6 = 192.0.
            if (dx <= kLightReach && dy <= kLightReach && dz <= kLightReach)
            {
                const int32_t ix = static_cast<int32_t>(dx);
                const int32_t iy = static_cast<int32_t>(dy);
                const int32_t iz = static_cast<int32_t>(dz);
                // s equals (distance / 32) squared. At or very near the light it rounds to 0 and
                // is replaced by 1.0, which avoids dividing by zero.
                int32_t s = (fpmul(ix, ix) + fpmul(iy, iy) + fpmul(iz, iz)) << 6;
                if (s == 0)
                    s = 0x10000;
                int32_t e = fpdiv(0x10000, s);
                if (e > 0x10000)
                    e = 0x10000;
                // The light falls with the fourth power of distance: at 64 units s = 4, e = 0.25,
                // squared 0.0625, which adds 0x200000, or 4 shades. Within 32 units it exceeds
                // full brightness and is capped.
                e = fpmul(e, e);
                brightness += e << 9;
                if (brightness > kFullBrightness)
                    brightness = kFullBrightness;
            }
            vertex->brightness = brightness;
        }
    }
}
