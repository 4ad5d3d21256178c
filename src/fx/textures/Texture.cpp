/*
 * Computes textures procedurally into buffers supplied by the caller. The flare is a radial
 * formula; the plasma grows a one-byte height map through the recursive GenRandom, runs it twice,
 * and then scales a colour by it; the spline pattern sums trails in a fixed-point grid before
 * reducing them to bytes. The plasma and spline patterns draw from rand, so their results depend
 * on its state and on the order of the calls. Blurring and RGB565 conversion work on finished
 * 24-bit images.
 */
#include "textures/Texture.h"

#include "maths/TCBSpline.h"
#include "maths/Vector.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// (unsigned)f stored as a byte, without the undefined conversions: negative
// values and NaN give 0, values beyond the unsigned range its maximum.
unsigned char floatToByte(float f)
{
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    if (!(f >= 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xFF;
    // Keeps the low eight bits, so 300 becomes 44 rather than 255.
    return static_cast<unsigned char>(static_cast<uint32_t>(f));
}

unsigned char clampHeight(int64_t v)
{
    // The floor is 1, not 0, because GenRandom reads 0 as a cell not yet computed.
    return static_cast<unsigned char>(v < 1 ? 1 : v > 255 ? 255 : v);
}

} // namespace

void Texture::convert24to16(unsigned short* dst, unsigned char* src, int count, unsigned shift)
{
    // A shift of 8 or more empties every channel.
    const unsigned s = shift < 8 ? shift : 8;
    for (int i = 0; i < count; ++i, src += 3) {
        const unsigned r = unsigned(src[0]) >> s;
        const unsigned g = unsigned(src[1]) >> s;
        const unsigned b = unsigned(src[2]) >> s;
        dst[i] = static_cast<unsigned short>(((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3));
    }
}

void Texture::blur24(unsigned char* image, unsigned width, unsigned height, unsigned passes)
{
    // Signed bounds: an image without an interior has nothing to blur.
    const int64_t w = width;
    const int64_t h = height;
    if (w <= 2 || h <= 2 || passes == 0)
        return;
    const size_t rowBytes = size_t(w) * 3;
    // Starts as a full copy because the loops write only the interior; the border pixels must
    // already be there when the scratch is copied back.
    std::vector<unsigned char> scratch(image, image + rowBytes * size_t(h));
    for (unsigned pass = 0; pass < passes; ++pass) {
        for (int64_t y = 1; y <= h - 2; ++y) {
            const unsigned char* above = image + size_t(y - 1) * rowBytes;
            const unsigned char* row = above + rowBytes;
            const unsigned char* below = row + rowBytes;
            unsigned char* out = scratch.data() + size_t(y) * rowBytes;
            // Neighbours 3 bytes away are the same channel of the adjacent pixels. The bounds
            // leave out the first and last pixel, so these reads stay in the row.
            for (size_t i = 3; i < rowBytes - 3; ++i)
                out[i] = static_cast<unsigned char>(
                    (above[i] + row[i - 3] + row[i] + row[i + 3] + below[i]) / 5);
        }
        std::memcpy(image, scratch.data(), scratch.size());
    }
}

void Texture::createFlareTexture(unsigned char* out, int red, int green, int blue, float power, unsigned size)
{
    const float r = static_cast<float>(std::sqrt(std::pow(double(size) * 0.5, 2.0)));
    const float inverse = 1.0f / r;
    if (size == 0)
        return;
    // The centre is pixel size / 2: for size 32 the offsets run from -16 to 15.
    const int64_t h = -int64_t(size >> 1);
    unsigned char* p = out;
    for (unsigned y = 0; y < size; ++y) {
        const int64_t dy = h + y;
        for (unsigned x = 0; x < size; ++x) {
            const int64_t dx = h + x;
            float d = static_cast<float>(std::sqrt(double(static_cast<float>(dx * dx + dy * dy))));
            // Distances past the radius count as the radius, so the sine starts from 0 and the
            // corners are black for a positive power.
            if (r < d)
                d = r;
            const float t = d * inverse;
            const float v = static_cast<float>(std::sin(double(1.0f - t) * M_PI / 2.0));
            // Halfway out the sine is about 0.707; with power 4 that gives 0.25, so a channel of
            // 255 is written as 63.
            const float f = static_cast<float>(std::pow(double(v), double(power)));
            *p++ = floatToByte(float(red) * f);
            *p++ = floatToByte(float(green) * f);
            *p++ = floatToByte(float(blue) * f);
        }
    }
}

void GenRandom(unsigned char* map, int size, int x0, int y0, int x1, int y1, int level, int roughness)
{
    if (!map || size <= 0)
        return;
    auto inside = [size](int v) { return v >= 0 && v < size; };
    if (!inside(x0) || !inside(y0) || !inside(x1) || !inside(y1))
        return;
    if (level < 0)
        level = 0;
    auto at = [map, size](int x, int y) -> unsigned char& { return map[size_t(y) * size_t(size) + size_t(x)]; };

    const int mx = int((int64_t(x0) + x1) >> 1);
    const int my = int((int64_t(y0) + y1) >> 1);
    // Worked in 64 bits, with the shift limited to 32, so a large roughness cannot overflow. Size
    // 256, roughness 0 and level 1 give 128, hence offsets of -64 to 63; the range halves with
    // each further level.
    int64_t amplitude = size;
    if (roughness >= 0)
        amplitude <<= (roughness < 32 ? roughness : 32);
    else
        amplitude >>= (roughness > -63 ? -roughness : 63);
    amplitude >>= (level < 63 ? level : 63);
    // An amplitude of 0 would divide by zero: no displacement then.
    const int d = amplitude < 1 ? 1 : amplitude > INT32_MAX ? INT32_MAX : int(amplitude);
    const int e = d >> 1;

    auto displace = [&](int x, int y, int ax, int ay, int bx, int by) {
        unsigned char& cell = at(x, y);
        // Neighbouring quarters share an edge. Skipping a filled cell keeps the value the first
        // quarter gave it, so the second does not break the seam, and it also lets a caller preset
        // cells.
        if (cell != 0)
            return;
        const int64_t average = (int64_t(at(ax, ay)) + at(bx, by)) >> 1;
        cell = clampHeight(average + std::rand() % d - e);
    };
    displace(mx, y0, x1, y0, x0, y0);
    displace(mx, y1, x0, y1, x1, y1);
    displace(x0, my, x0, y1, x0, y0);
    displace(x1, my, x1, y0, x1, y1);

    // The centre averages two separately displaced diagonals and, unlike the edge midpoints, is
    // written even when already filled. Both halves are at least 1, so the result is never 0.
    const int64_t a = ((int64_t(at(x0, y0)) + at(x1, y1)) >> 1) + std::rand() % d - e;
    const int c1 = clampHeight(a);
    const int64_t b = ((int64_t(at(x0, y1)) + at(x1, y0)) >> 1) + std::rand() % d - e;
    const int c2 = clampHeight(b);
    at(mx, my) = static_cast<unsigned char>((c1 + c2) >> 1);

    // Depth is bounded by the level, not by the box: starting at level 1, size 256 stops after
    // level 8.
    if (level >= 62 || (int64_t(1) << level) >= size)
        return;
    // The quarters use the midpoints just written as their corners, so these calls must come after
    // the displacements above.
    GenRandom(map, size, x0, y0, mx, my, level + 1, roughness);
    GenRandom(map, size, mx, y0, x1, my, level + 1, roughness);
    GenRandom(map, size, x0, my, mx, y1, level + 1, roughness);
    GenRandom(map, size, mx, my, x1, y1, level + 1, roughness);
}

void Texture::createPlasmaTexture(unsigned char* out, unsigned size, int roughness, int red, int green, int blue)
{
    // Beyond this the map alone would exceed any memory (and int indices).
    if (size == 0 || size > 46340u)
        return;
    const int n = int(size);
    std::vector<unsigned char> map(size_t(n) * size_t(n), 0);
    auto at = [&map, n](int x, int y) -> unsigned char& { return map[size_t(y) * size_t(n) + size_t(x)]; };

    const unsigned char v = static_cast<unsigned char>(std::rand() & 0xFF);
    at(0, 0) = v;
    at(n - 1, 0) = v;
    at(0, n - 1) = v;
    at(n - 1, n - 1) = v;
    // This first run supplies the border values; most of its interior is thrown away below.
    GenRandom(map.data(), n, 0, 0, n - 1, n - 1, 1, roughness);

    // Regenerate the interior between borders that repeat at the opposite
    // edges, so the texture tiles.
    for (int y = 1; y <= n - 2; ++y)
        std::memset(&at(1, y), 0, size_t(n - 2));
    // The bottom row is copied before the right column, so the column copy also picks up the new
    // bottom-left value and all four corners agree.
    std::memcpy(&at(0, n - 1), &at(0, 0), size_t(n));
    for (int y = 0; y < n; ++y)
        at(n - 1, y) = at(0, y);
    // displace fills the cleared cells and passes over the nonzero border cells, so the new
    // interior grows from the matching edges.
    GenRandom(map.data(), n, 0, 0, n - 1, n - 1, 1, roughness);

    unsigned char* p = out;
    // The height scales the colour: red 200 at height 128 gives 25600 / 255, stored as 100.
    for (unsigned char m : map) {
        *p++ = static_cast<unsigned char>(int64_t(red) * m / 255);
        *p++ = static_cast<unsigned char>(int64_t(green) * m / 255);
        *p++ = static_cast<unsigned char>(int64_t(blue) * m / 255);
    }
}

void Texture::createSplineTexture(unsigned char* out, int steps, int brush)
{
    constexpr int kKeys = 50;
    constexpr int32_t kLimit = 0x10000;
    TCBSpline spline(kKeys);
    std::vector<int32_t> grid(256 * 256 * 3, 0);

    auto setKeys = [&spline]() {
        for (int k = 0; k < kKeys; ++k) {
            const int r1 = std::rand();
            const int r2 = std::rand();
            const int r3 = std::rand();
            VectorFloat position(float(r1 % 256), float(r2 % 256), float(r3 % 256) / 255.0f);
            const int time = floatToInt(float(k) * (1.0f / 49.0f) * 200.0f);
            spline.setKey(k, position, time, 0.0f, 0.0f, 0.0f);
        }
    };
    // Adds the colour count times to a cell, each time limited.
    auto add = [&grid](int row, int column, const int32_t (&colour)[3], int64_t count) {
        int32_t* cell = &grid[(size_t(row) * 256 + size_t(column)) * 3];
        for (int c = 0; c < 3; ++c) {
            // Limiting once after the multiplication equals limiting after each addition, because
            // the colours are never negative.
            const int64_t sum = cell[c] + colour[c] * count;
            cell[c] = sum > kLimit ? kLimit : int32_t(sum);
        }
    };
    // The samples spread over times 0 to just under 200. With 0 steps the value is infinite but
    // unused, since the loop does not run.
    const float step = (1.0f / float(steps)) * 200.0f;
    auto trail = [&](const int32_t (&colour)[3]) {
        if (brush <= 0)
            return;
        for (int i = 0; i < steps; ++i) {
            const VectorFloat p = spline.getPos(float(i) * step);
            const int64_t x = floatToInt(p.x);
            const int64_t y = floatToInt(p.y);
            if (brush <= 256) {
                // Masking with 0xFF wraps the square around the grid, also for negative positions:
                // column -1 lands on 255.
                for (int64_t row = y; row < y + brush; ++row)
                    for (int64_t column = x; column < x + brush; ++column)
                        add(int(uint64_t(row) & 0xFF), int(uint64_t(column) & 0xFF), colour, 1);
                continue;
            }
            // A brush wider than the wrapping grid covers cells several
            // times: add each cell's number of covers at once.
            auto covers = [brush](int64_t start, int64_t residue) {
                // A brush of 300 starting at 10 covers each residue once, and the 44 residues 10
                // to 53 a second time.
                return brush / 256 + ((uint64_t(residue - start) & 0xFF) < uint64_t(brush % 256) ? 1 : 0);
            };
            for (int row = 0; row < 256; ++row)
                for (int column = 0; column < 256; ++column)
                    add(row, column, colour, int64_t(covers(y, row)) * covers(x, column));
        }
    };

    setKeys();
    // Fractions of 0x10000 per cover: red 642 reaches the limit at the 103rd cover, while blue 257
    // needs 256.
    const int32_t first[3] = {642, 514, 257};
    trail(first);
    setKeys();
    const int32_t second[3] = {0, 128, 514};
    trail(second);

    for (size_t i = 0; i < grid.size(); ++i)
        out[i] = static_cast<unsigned char>((grid[i] * 255) >> 16);
}
