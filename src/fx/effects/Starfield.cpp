/*
 * Moves a fixed set of stars through depth and draws them by perspective division. After the
 * constructor scatters them, update changes only their depth and render only reads them, so either
 * can be called without the other. Every projected position passes a range check and a frame check
 * before it is turned into a buffer address.
 */
#include "effects/Starfield.h"

#include "core/KwTypes.h"
#include "maths/fpmath.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kFocalLength = 200;

// Far below any depth a star reaches in use; keeps endless pauses from
// overflowing the depth.
constexpr int64_t kDepthFloor = -0x40000000LL;

// Projects one coordinate; false when the quotient would leave fpdiv's range,
// where the wrapped result could land on screen although the star's true
// place is far outside the frame.
inline bool project(int coord, int z, int64_t centre, int64_t& out)
{
    // Widened to 64 bits so that the product cannot overflow before the range test. For coord 64
    // and z 128, 12800 / 128 puts the star 100 pixels from the centre.
    const int64_t scaled = int64_t(coord) * kFocalLength;
    const int64_t magnitude = scaled < 0 ? -scaled : scaled;
    if (magnitude >= int64_t(kFpDivQuotientLimit) * z || scaled > INT32_MAX || scaled < INT32_MIN)
        return false;
    out = int64_t(fpdiv(static_cast<int32_t>(scaled), z)) + centre;
    return true;
}

} // namespace

Starfield::Starfield(int w, int h) : stars(nullptr), numStars(kNumStars)
{
    width = w;
    height = h;
    stars = new Star[numStars];
    for (int i = 0; i < numStars; ++i)
    {
        stars[i].x = (std::rand() & 0xFF) * 64 - 8192;
        stars[i].y = (std::rand() & 0xFF) * 64 - 8192;
        stars[i].z = (std::rand() & 0xFF) * 64;
    }
}

Starfield::~Starfield()
{
    delete[] stars;
}

void Starfield::update(unsigned int step)
{
    // Whole units only, with the remainder dropped: a step of 1023 moves the stars by 1, and one
    // below 512 moves nothing.
    const int64_t d = step >> 9;
    for (int i = 0; i < numStars; ++i)
    {
        int64_t z = int64_t(stars[i].z) - d;
        // Wraps at most once: depth 100 less 300 gives -200, then 18231. After a huge step the
        // depth may stay negative; render skips such a star until later updates bring it back.
        if (z < 0)
            z += kWrapDepth;
        if (z < kDepthFloor)
            z = kDepthFloor;
        stars[i].z = static_cast<int>(z);
    }
}

void Starfield::render(unsigned char* buffer)
{
    if (width <= 0 || height <= 0)
        return;
    std::memset(buffer, 0, size_t(width) * size_t(height) * 3);

    // The centre in 16.16, so a width of 320 gives 160.0.
    const int64_t cx = (uint32_t(width) << 16) >> 1;
    const int64_t cy = (uint32_t(height) << 16) >> 1;
    const int64_t lastColumn = width - 1;
    const int64_t lastRow = height - 1;

    for (int i = 0; i < numStars; ++i)
    {
        const Star& s = stars[i];
        if (s.z <= 0)
            continue;
        int64_t sx, sy;
        if (!project(s.x, s.z, cx, sx) || !project(s.y, s.z, cy, sy))
            continue;
        // The last column and row are excluded, as in setPixel.
        if (sx < 0 || (sx >> 16) >= lastColumn || sy < 0 || (sy >> 16) >= lastRow)
            continue;
        // Depth 0x2000 gives 255 - 128 = 127. From 0x4000 on a star is black, so one that
        // reappears near the wrap depth fades in. There is no depth test: a later star overwrites
        // an earlier one on the same pixel.
        const unsigned char grey = s.z < 0x4000 ? static_cast<unsigned char>(255 - (s.z >> 6)) : 0;
        unsigned char* p = buffer + ((sy >> 16) * width + (sx >> 16)) * 3;
        p[0] = grey;
        p[1] = grey;
        p[2] = grey;
    }
}

void Starfield::setPixel(int x, int y, const KwColor& colour, unsigned char* buffer)
{
    if (x < 0 || x >= width - 1 || y < 0 || y >= height - 1)
        return;
    unsigned char* p = buffer + (size_t(y) * size_t(width) + size_t(x)) * 3;
    p[0] = static_cast<unsigned char>(colour.r);
    p[1] = static_cast<unsigned char>(colour.g);
    p[2] = static_cast<unsigned char>(colour.b);
}
