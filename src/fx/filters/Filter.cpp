/*
 * Blurs, streaks and brightens RGB565 images in integer arithmetic. For the radial filter, spread,
 * blend and fold mix whole pixels inside one 32-bit word; for the box blurs, boxRun slides a
 * running sum along a row or column. glow builds on applyBoxed, blurring a shrunken copy before
 * adding it back, and stylize adds fading light around pixels in a colour range. Buffers are taken
 * as given, so callers must make them as large as the dimensions and pitches imply.
 */
#include "filters/Filter.h"

#include "maths/fpmath.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Blue in bits 0-4, red in 11-15, green in 21-26. The gaps of at least five bits hold the growth
// from multiplying by an f below 32.
constexpr uint32_t kSpreadMask = 0x07E0F81F;

// Red and blue in the low half, green in bits 21-26, with free bits above
// every channel so one integer blends all three.
inline uint32_t spread(unsigned short p)
{
    return (uint32_t(p) | (uint32_t(p) << 16)) & kSpreadMask;
}

// a moved towards b by f / 32 in every channel. Only bits 0-26 survive the
// mask, and those are the same for a logical shift of the wrapped product as
// for an arithmetic shift of the exact one.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t f)
{
    // Blue going from 10 to 20 with f = 16 gives 10 + (160 >> 5) = 15. The mask drops the fraction
    // bits that the shift leaves in the gaps.
    return (a + (((b - a) * f) >> 5)) & kSpreadMask;
}

inline unsigned short fold(uint32_t v)
{
    return static_cast<unsigned short>(v | (v >> 16));
}

// Runs a box of 2r + 1 pixels along n pixels (r <= n - 1) of src, stride
// apart, storing the sums times the 16.16 weight into dst.
void boxRun(const unsigned short* src, ptrdiff_t srcStride, int n, int r, int32_t weight, unsigned short* dst,
            ptrdiff_t dstStride)
{
    // The box at x covers x - r to x + r, and pixels beyond either end count as black. A pixel
    // leaving the box is read from src again after its place in dst was written, so the two must
    // not overlap.
    int64_t red = 0, green = 0, blue = 0;
    auto add = [&](unsigned short p, int sign) {
        red += sign * (p >> 11);
        green += sign * ((p >> 5) & 63);
        blue += sign * (p & 31);
    };
    // Preloads the first r pixels, so that x = 0 only has to add pixel r to complete its box.
    for (int k = 0; k < r; ++k)
        add(src[k * srcStride], 1);
    for (int x = 0; x < n; ++x) {
        if (x > r)
            add(src[(x - r - 1) * srcStride], -1);
        if (x + r < n)
            add(src[(x + r) * srcStride], 1);
        // The result is cut, not rounded: with r = 1 the weight is 21845, and three reds of 31
        // give 93 * 21845 >> 16 = 30, so even flat white loses a step.
        dst[x * dstStride] = static_cast<unsigned short>((((red * weight) >> 16) << 11) +
                                                         (((green * weight) >> 16) << 5) + ((blue * weight) >> 16));
    }
}

} // namespace

void Filter::applyRadial(unsigned short* image, int width, int height, int pitch, int centreX, int centreY,
                         int scale, int mode)
{
    const int cx = centreX > INT32_MIN ? centreX : INT32_MIN + 1;
    const int cy = centreY > INT32_MIN ? centreY : INT32_MIN + 1;
    // The left and upper sectors start one pixel before the centre, the others on it, so no pixel
    // is filtered twice. With the centre off the image some sectors have nothing to walk: cx = -5
    // sends the left one from -6 towards 0, all outside.
    applyRadialToSector(image, width, height, pitch, cx - 1, cy - 1, 0, 0, scale, mode);
    applyRadialToSector(image, width, height, pitch, cx, cy - 1, width, 0, scale, mode);
    applyRadialToSector(image, width, height, pitch, cx - 1, cy, 0, height, scale, mode);
    applyRadialToSector(image, width, height, pitch, cx, cy, width, height, scale, mode);
}

void Filter::applyRadialToSector(unsigned short* image, int width, int height, int pitch, int x0, int y0, int x1,
                                 int y1, int scale, int mode)
{
    if (mode != 0 && mode != 1)
        return;
    if (x0 == x1 || y0 == y1 || width <= 0 || height <= 0)
        return;
    const int dx = x0 < x1 ? 1 : -1;
    const int dy = y0 < y1 ? 1 : -1;
    // Walk only the part of the quadrant inside the image; the distances to
    // the start corner stay those of the whole walk.
    int64_t yFirst, yLast, xFirst, xLast;
    if (dy > 0) {
        yFirst = y0 > 0 ? y0 : 0;
        yLast = int64_t(y1) - 1 < height - 1 ? int64_t(y1) - 1 : height - 1;
    } else {
        yFirst = y0 < height - 1 ? y0 : height - 1;
        yLast = int64_t(y1) + 1 > 0 ? int64_t(y1) + 1 : 0;
    }
    if (dx > 0) {
        xFirst = x0 > 0 ? x0 : 0;
        xLast = int64_t(x1) - 1 < width - 1 ? int64_t(x1) - 1 : width - 1;
    } else {
        xFirst = x0 < width - 1 ? x0 : width - 1;
        xLast = int64_t(x1) + 1 > 0 ? int64_t(x1) + 1 : 0;
    }
    // An empty range must leave here: the loops below stop only on meeting yLast and xLast exactly
    // and would otherwise run on.
    if ((yLast - yFirst) * dy < 0 || (xLast - xFirst) * dx < 0)
        return;

    const int64_t lastX = width - 1;
    const int64_t lastY = height - 1;
    const int64_t stepX = dx * (int64_t(65536) - scale);
    for (int64_t y = yFirst;; y += dy) {
        const int64_t i = y > y0 ? y - y0 : y0 - y;
        // The sample row in 16.16, pulled back towards y0. With y0 = 100, y = 140 and scale = 4096
        // it is 140 - 40 / 16 = 137.5, so sy is 137 and fy is 16 of 32.
        const int64_t Y = y * 65536 - dy * int64_t(scale) * i;
        const int64_t sy = Y >> 16;
        const uint32_t fy = uint32_t(Y >> 11) & 31;
        const unsigned short* top = image + std::clamp<int64_t>(sy, 0, lastY) * pitch;
        const unsigned short* bottom = image + std::clamp<int64_t>(sy + 1, 0, lastY) * pitch;
        unsigned short* out = image + y * pitch;

        const int64_t j0 = xFirst > x0 ? xFirst - x0 : x0 - xFirst;
        // Each step outwards adds one pixel less scale / 65536, so the running X keeps matching
        // the formula used for Y.
        int64_t X = xFirst * 65536 - dx * int64_t(scale) * j0;
        for (int64_t x = xFirst;; x += dx, X += stepX) {
            const int64_t sx = X >> 16;
            const uint32_t fx = uint32_t(X >> 11) & 31;
            const int64_t left = std::clamp<int64_t>(sx, 0, lastX);
            const int64_t right = std::clamp<int64_t>(sx + 1, 0, lastX);
            const uint32_t upper = blend(spread(top[left]), spread(top[right]), fx);
            const uint32_t lower = blend(spread(bottom[left]), spread(bottom[right]), fx);
            const uint32_t sample = blend(upper, lower, fy);
            const unsigned short old = out[x];
            if (mode == 0) {
                out[x] = fold(blend(sample, spread(old), 15));
            } else {
                const unsigned short s = fold(sample);
                // Without the clamps a channel would spill into its neighbour: 30 + 10 - 4 = 36 is
                // held at 31, and 1 + 2 - 4 = -1 at 0.
                const int red = std::clamp((old >> 11) + (s >> 11) - 4, 0, 31);
                const int green = std::clamp(((old >> 5) & 63) + ((s >> 5) & 63) - 8, 0, 63);
                const int blue = std::clamp((old & 31) + (s & 31) - 4, 0, 31);
                out[x] = static_cast<unsigned short>((red << 11) + (green << 5) + blue);
            }
            if (x == xLast)
                break;
        }
        if (y == yLast)
            break;
    }
}

void Filter::applyBoxed(unsigned short* image, unsigned short* scratch, int width, int height, int unused,
                        int radius)
{
    (void)unused;
    if (radius < 0 || width <= 0 || height <= 0)
        return;
    // Taken from the full radius, even where r is cut to fit the image. From radius 32768 on the
    // quotient is 0 and the image turns black.
    const int32_t weight = int32_t(0x10000 / (2 * int64_t(radius) + 1));
    int r = radius < width - 1 ? radius : width - 1;
    // Pixel (x, y) goes to scratch[x * height + y], so the second pass reads each column as a
    // contiguous run and overwrites the image only after all of it has been read.
    for (int y = 0; y < height; ++y)
        boxRun(image + ptrdiff_t(y) * width, 1, width, r, weight, scratch + y, height);
    r = r < height - 1 ? r : height - 1;
    for (int x = 0; x < width; ++x)
        boxRun(scratch + ptrdiff_t(x) * height, 1, height, r, weight, image + x, width);
}

namespace {

void copyRows(const unsigned short* source, unsigned short* destination, int width, int height, ptrdiff_t stride)
{
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + y * stride, source + y * stride, size_t(width) * sizeof(unsigned short));
}

// The box of the horizontal or the vertical blur, run along every row or
// every column.
void boxPass(const unsigned short* source, unsigned short* destination, int width, int height, int pitch, int radius,
             bool alongRows)
{
    if (width <= 0 || height <= 0)
        return;
    const ptrdiff_t stride = pitch > width ? pitch : width;
    if (radius < 0) {
        copyRows(source, destination, width, height, stride);
        return;
    }
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    const ptrdiff_t along = alongRows ? 1 : stride;
    const ptrdiff_t across = alongRows ? stride : 1;
    const int r = radius < length - 1 ? radius : length - 1;
    // Unlike in applyBoxed, the divisor follows the clamped radius: a radius of 100 on a line of 8
    // pixels becomes 7 and divides by 15.
    const int32_t weight = 0x10000 / (2 * r + 1);
    for (int i = 0; i < lines; ++i)
        boxRun(source + i * across, along, length, r, weight, destination + i * across, along);
}

} // namespace

void Filter::applyHorizontal(unsigned short* source, unsigned short* destination, int width, int height, int pitch,
                             int radius)
{
    boxPass(source, destination, width, height, pitch, radius, true);
}

void Filter::applyVertical(unsigned short* source, unsigned short* destination, int width, int height, int pitch,
                           int radius)
{
    boxPass(source, destination, width, height, pitch, radius, false);
}

void Filter::stylize(unsigned short* image, unsigned short* work, int width, int height, int imagePitch,
                     int workPitch, int lowRed, int lowGreen, int lowBlue, int highRed, int highGreen, int highBlue)
{
    if (width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(work + ptrdiff_t(y) * workPitch, image + ptrdiff_t(y) * imagePitch,
                    size_t(width) * sizeof(unsigned short));

    // Bounds are moved to their channel's position, so p needs only masking. Their low bits go
    // first: a high blue bound of 255 becomes 31 and shuts out blue 31, while 256 lets it in.
    // Accepting a channel of 0 takes a negative low bound.
    const int64_t redLo = int64_t(lowRed >> 3) * 2048, redHi = int64_t(highRed >> 3) * 2048;
    const int64_t greenLo = int64_t(lowGreen >> 2) * 32, greenHi = int64_t(highGreen >> 2) * 32;
    const int64_t blueLo = lowBlue >> 3, blueHi = highBlue >> 3;

    // A red of 24 has a quarter of 6, and at weight 128 adds 3. The weights passed in are not
    // negative, so an upper limit is enough.
    auto addGlint = [](unsigned short& pixel, unsigned p, int weight) {
        const int red = (pixel >> 11) + int(((p >> 13) * weight) >> 8);
        const int green = ((pixel >> 5) & 63) + int((((p >> 7) & 15) * weight) >> 8);
        const int blue = (pixel & 31) + int((((p & 31) >> 2) * weight) >> 8);
        pixel = static_cast<unsigned short>(((red < 31 ? red : 31) << 11) + ((green < 63 ? green : 63) << 5) +
                                            (blue < 31 ? blue : 31));
    };

    for (int y = 0; y < height; ++y) {
        const unsigned short* row = work + ptrdiff_t(y) * workPitch;
        for (int x = 0; x < width; ++x) {
            const unsigned p = row[x];
            const int64_t b = p & 0x1F, g = p & 0x7E0, r = p & 0xF800;
            if (!(blueLo < b && b < blueHi && greenLo < g && g < greenHi && redLo < r && r < redHi))
                continue;
            // The arm runs from y - 64, where the weight is 0, to y + 63, where it is 4, cut to
            // the image. Both arms cross the pixel itself, which gets the full weight twice.
            const int rowEnd = height < y + 64 ? height : y + 64;
            for (int k = y - 64 > 0 ? y - 64 : 0; k < rowEnd; ++k)
                addGlint(image[ptrdiff_t(k) * imagePitch + x], p, 256 - 4 * (k > y ? k - y : y - k));
            const int columnEnd = width < x + 64 ? width : x + 64;
            unsigned short* out = image + ptrdiff_t(y) * imagePitch;
            for (int k = x - 64 > 0 ? x - 64 : 0; k < columnEnd; ++k)
                addGlint(out[k], p, 256 - 4 * (k > x ? k - x : x - k));
        }
    }
}

void Filter::glow(unsigned short* image, int width, int height, int pitch, unsigned short* small,
                  unsigned short* scratch, unsigned shift, unsigned intensity, unsigned radius)
{
    if (shift > 30 || width <= 0 || height <= 0)
        return;
    const int w = width >> shift;
    const int h = height >> shift;
    if (h <= 0 || w <= 0)
        return;
    const int s = 1 << shift;
    const int32_t strength = intensity < 512 ? 512 : intensity > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(intensity);

    // Takes the top left pixel of each block, not an average, and reads them all before anything
    // is added to the image.
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            small[ptrdiff_t(i) * w + j] = image[(ptrdiff_t(i) << shift) * pitch + (ptrdiff_t(j) << shift)];
    applyBoxed(small, scratch, w, h, w, radius > 0x7FFFFFFFu ? 0x7FFFFFFF : int(radius));

    // The three channels of a corner, scaled to 16.16.
    auto scaled = [strength](unsigned short p, int64_t (&c)[3]) {
        c[0] = fpmul(int32_t(p >> 11) << 16, strength);
        c[1] = fpmul(int32_t((p >> 5) & 63) << 16, strength);
        c[2] = fpmul(int32_t(p & 31) << 16, strength);
    };
    const int limit[3] = {31, 63, 31};
    for (int i = 0; i < h; ++i) {
        // The last row and column have no further neighbour, so the corner is repeated and the
        // glow stays flat across that block.
        const int below = i + 1 < h ? i + 1 : i;
        for (int j = 0; j < w; ++j) {
            const int next = j + 1 < w ? j + 1 : j;
            int64_t tl[3], tr[3], bl[3], br[3];
            scaled(small[ptrdiff_t(i) * w + j], tl);
            scaled(small[ptrdiff_t(i) * w + next], tr);
            scaled(small[ptrdiff_t(below) * w + j], bl);
            scaled(small[ptrdiff_t(below) * w + next], br);
            int64_t left[3], leftStep[3], span[3], spanStep[3];
            // left follows the block's left edge downwards and span is the difference to its right
            // edge on the same row. With shift = 2, a left of 0 and a right of 4, the columns get
            // 0, 1, 2 and 3, and the next block opens with 4.
            for (int c = 0; c < 3; ++c) {
                left[c] = tl[c];
                leftStep[c] = (bl[c] - tl[c]) >> shift;
                span[c] = tr[c] - tl[c];
                spanStep[c] = ((br[c] - tr[c]) >> shift) - leftStep[c];
            }
            // Only whole blocks are covered: a width of 323 with shift 2 leaves the last 3 columns
            // as they were.
            unsigned short* block = image + (ptrdiff_t(i) << shift) * pitch + (ptrdiff_t(j) << shift);
            for (int row = 0; row < s; ++row) {
                int64_t value[3], step[3];
                for (int c = 0; c < 3; ++c) {
                    value[c] = left[c];
                    step[c] = span[c] >> shift;
                }
                unsigned short* out = block + ptrdiff_t(row) * pitch;
                for (int column = 0; column < s; ++column) {
                    const unsigned short p = out[column];
                    const int64_t channel[3] = {p >> 11, (p >> 5) & 63, p & 31};
                    int result[3];
                    for (int c = 0; c < 3; ++c) {
                        // The truncated steps can dip a unit below zero.
                        result[c] = int(std::clamp<int64_t>(channel[c] + (value[c] >> 16), 0, limit[c]));
                        value[c] += step[c];
                    }
                    out[column] = static_cast<unsigned short>((result[0] << 11) + (result[1] << 5) + result[2]);
                }
                for (int c = 0; c < 3; ++c) {
                    left[c] += leftStep[c];
                    span[c] += spanStep[c];
                }
            }
        }
    }
}
