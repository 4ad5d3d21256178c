/*
 * Simulates heat on a half-resolution grid and paints it through a colour table. The constructor
 * zeroes the heat array and builds the table; each render then writes random seeds, spreads the
 * heat in place and copies the drawn rows to the buffer. The heat array is the only state carried
 * between frames, so the fire advances once per render call and update has no part in it.
 */
#include "effects/Fire.h"

#include <cstdlib>
#include <cstring>

namespace
{

// One stop of the gradient. Stops must be listed by ascending index, because buildColorLUT skips a
// pair whose index does not grow.
struct ColourKey
{
    int index;
    unsigned char red, green, blue;
};

const ColourKey kKeys[] = {
    {0, 0, 0, 0}, {32, 0, 0, 32}, {96, 255, 0, 0}, {160, 255, 255, 0}, {192, 255, 255, 255},
};

// A cell cools by a quarter of one colour step on every spread.
constexpr unsigned kCooling = 64;

} // namespace

Fire::Fire(int w, int h) : heat(nullptr), cols(w > 0 ? w >> 1 : 0), rows(h > 0 ? h >> 1 : 0)
{
    width = w;
    height = h;
    // The two extra rows let the last spread row read a full row below it. At least one cell is
    // allocated even when the size is zero or negative.
    const size_t cells = size_t(cols) * (size_t(rows) + 2);
    heat = new unsigned short[cells ? cells : 1];
    std::memset(heat, 0, (cells ? cells : 1) * sizeof(unsigned short));
    buildColorLUT();
}

Fire::~Fire()
{
    delete[] heat;
}

void Fire::buildColorLUT()
{
    const int keyCount = int(sizeof(kKeys) / sizeof(kKeys[0]));
    for (int k = 0; k + 1 < keyCount; ++k) {
        const ColourKey& a = kKeys[k];
        const ColourKey& b = kKeys[k + 1];
        const int n = b.index - a.index;
        if (n <= 0)
            continue;
        // The end key is left to the next segment, which writes it at t = 0. Between keys 32 and
        // 96, entry 64 has t = 0.5 and becomes (127, 0, 16).
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n);
            unsigned char* entry = colorTable + (a.index + i) * 3;
            entry[0] = static_cast<unsigned char>(unsigned((1.0f - t) * float(a.red) + t * float(b.red)));
            entry[1] = static_cast<unsigned char>(unsigned((1.0f - t) * float(a.green) + t * float(b.green)));
            entry[2] = static_cast<unsigned char>(unsigned((1.0f - t) * float(a.blue) + t * float(b.blue)));
        }
    }
    // The last key holds to the end of the table.
    const ColourKey& last = kKeys[keyCount - 1];
    for (int i = last.index; i < 256; ++i) {
        colorTable[i * 3] = last.red;
        colorTable[i * 3 + 1] = last.green;
        colorTable[i * 3 + 2] = last.blue;
    }
}

void Fire::render(unsigned char* buffer)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t pitch = size_t(width) * 3;

    if (cols > 0) {
        unsigned short* seeds = heat + size_t(rows + 1) * size_t(cols);
        // One seed per eight columns, so a width of 320 gives 160 columns and 20 seeds. Two may
        // fall on the same cell, where the later one wins.
        for (int n = cols >> 3; n > 0; --n) {
            const int r1 = std::rand();
            const int r2 = std::rand();
            // The cast keeps only the low byte of r2, moved to the high byte: 0x1234 becomes
            // 0x3400.
            seeds[r1 % cols] = static_cast<unsigned short>(unsigned(r2) << 8);
        }

        // The array is walked as one sequence: the right neighbour of a row's
        // last cell is the next row's first.
        for (int i = 0; i <= rows; ++i) {
            unsigned short* cell = heat + size_t(i) * size_t(cols);
            const unsigned short* below = cell + cols;
            for (int j = 1; j < cols; ++j) {
                // The left neighbour already holds this step's value while the row below still
                // holds the previous one, so going top to bottom lifts heat one row per frame.
                // Four 16-bit values averaged still fit in 16 bits.
                const unsigned v = (unsigned(cell[j - 1]) + below[j] + cell[j + 1] + cell[j]) >> 2;
                // An average of 100 cools to 36, and one of 40 stops at 0; an unsigned subtraction
                // would wrap it to a very hot value.
                cell[j] = static_cast<unsigned short>(v >= kCooling ? v - kCooling : 0);
            }
        }
    }

    for (int i = 0; i < rows; ++i) {
        const unsigned short* cell = heat + size_t(i) * size_t(cols);
        unsigned char* top = buffer + size_t(2 * i) * pitch;
        unsigned char* bottom = top + pitch;
        for (int j = 0; j < cols; ++j) {
            const unsigned char* c = colorTable + (cell[j] >> 8) * 3;
            unsigned char* p = top + size_t(j) * 6;
            unsigned char* q = bottom + size_t(j) * 6;
            p[0] = p[3] = q[0] = q[3] = c[0];
            p[1] = p[4] = q[1] = q[4] = c[1];
            p[2] = p[5] = q[2] = q[5] = c[2];
        }
        // Halving the width drops an odd last column from the cell grid, so it needs its own
        // clearing.
        if (width & 1) {
            std::memset(top + pitch - 3, 0, 3);
            std::memset(bottom + pitch - 3, 0, 3);
        }
    }
    if (height & 1)
        std::memset(buffer + size_t(height - 1) * pitch, 0, pitch);
}
