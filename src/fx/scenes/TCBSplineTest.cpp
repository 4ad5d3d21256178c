/*
 * Draws two random curves by adding many faint dots into a float image, then packs that image into
 * the RGB565 target. Both passes use the one shared spline: drawPass gives it new keys and samples
 * it at once, so the first curve survives only as light in the accumulator. Since render draws new
 * keys from rand, the curves differ from frame to frame.
 */
#include "scenes/TCBSplineTest.h"

#include "maths/TCBSpline.h"
#include "maths/Vector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Allocated before main and never released: the program keeps it for good.
TCBSpline* spline = new TCBSpline(TCBSplineTest::kKeys);

constexpr int kDot = 4; // each sample lights a 4 x 4 block

} // namespace

TCBSpline* TCBSplineTest::startupSpline()
{
    return spline;
}

TCBSplineTest::TCBSplineTest(int w, int h) : accumulator(nullptr)
{
    width = w;
    height = h;
    // An empty size leaves the accumulator null; render then returns early, which also keeps
    // drawPass from taking rand modulo 0.
    if (w > 0 && h > 0)
        accumulator = new float[size_t(w) * size_t(h) * 3];
}

TCBSplineTest::~TCBSplineTest()
{
    delete[] accumulator;
}

// Needs a non-null accumulator and a positive width and height. The keys of an earlier pass are
// overwritten.
void TCBSplineTest::drawPass(const float colour[3])
{
    for (int i = 0; i < kKeys; ++i)
    {
        const float x = static_cast<float>(std::rand() % width);
        const float y = static_cast<float>(std::rand() % height);
        VectorFloat position(x, y, 0.0f);
        // Times 0, 4, 8, ... 1995, 2000: floor(2000 i / 499).
        const int time = static_cast<int>(static_cast<float>(i) * (1.0f / 499.0f) * 2000.0f);
        spline->setKey(i, position, time, 0.0f, 0.0f, 0.0f);
    }

    // A whole dot is four runs of 12 floats, one per row; the colour repeats
    // along them so the sums can run as vectors.
    float run[kDot * 3];
    for (int k = 0; k < kDot * 3; ++k)
        run[k] = colour[k % 3];
    const size_t rowFloats = size_t(width) * 3;
    for (int c = 0; c < kSamplesPerPass; ++c)
    {
        // Samples are 0.02 time units apart, from 0 to 1999.98, so they stay just short of the
        // last key's time.
        const float t = static_cast<float>(c) / 100000.0f * 2000.0f;
        const VectorFloat p = spline->getPos(t);
        const int x = floatToInt(p.x);
        const int y = floatToInt(p.y);
        // Here the whole dot fits, so the inner loops need no bounds tests.
        if (x >= 0 && y >= 0 && x <= width - kDot && y <= height - kDot)
        {
            float* pixel = accumulator + size_t(y) * rowFloats + size_t(x) * 3;
            // The cap at 1.0 keeps the later packing within its channel widths.
            for (int row = 0; row < kDot; ++row, pixel += rowFloats)
                for (int k = 0; k < kDot * 3; ++k)
                    pixel[k] = std::min(pixel[k] + run[k], 1.0f);
            continue;
        }
        // A dot across an edge keeps the pixels inside.
        if (x >= width || y >= height || x <= -kDot || y <= -kDot)
            continue;
        // Clips the dot to the image: with x = -2 the columns run from 0 up to but not including
        // 2, leaving half of the dot.
        const int x0 = std::max(x, 0);
        const int x1 = std::min(x + kDot, width);
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + kDot, height);
        for (int row = y0; row < y1; ++row)
        {
            float* pixel = accumulator + size_t(row) * rowFloats + size_t(x0) * 3;
            for (int column = x0; column < x1; ++column, pixel += 3)
            {
                pixel[0] = std::min(pixel[0] + colour[0], 1.0f);
                pixel[1] = std::min(pixel[1] + colour[1], 1.0f);
                pixel[2] = std::min(pixel[2] + colour[2], 1.0f);
            }
        }
    }
}

void TCBSplineTest::render(unsigned short* buffer, unsigned int pitch)
{
    if (accumulator == nullptr)
        return;
    const size_t floats = size_t(width) * size_t(height) * 3;
    // Starts from black, so brightness comes from overlaps within one frame only.
    std::memset(accumulator, 0, floats * sizeof(float));

    // The red step of 5 / 255 saturates after about 51 overlapping dots.
    static const float first[3] = {5.0f / 255.0f, 4.0f / 255.0f, 2.0f / 255.0f};
    static const float second[3] = {0.0f, 1.0f / 255.0f, 4.0f / 255.0f};
    drawPass(first);
    drawPass(second);

    // A saturated channel shows at half intensity (15, 31, 15).
    const float* pixel = accumulator;
    for (int y = 0; y < height; ++y)
    {
        // The pitch counts 16-bit pixels, not bytes, because it is added to an unsigned short
        // pointer.
        unsigned short* target = buffer + size_t(y) * pitch;
        for (int x = 0; x < width; ++x, pixel += 3)
        {
            const int r = static_cast<int>(pixel[0] * 127.0);
            const int g = static_cast<int>(pixel[1] * 127.0);
            const int b = static_cast<int>(pixel[2] * 127.0);
            target[x] = static_cast<unsigned short>(((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3));
        }
    }
}
