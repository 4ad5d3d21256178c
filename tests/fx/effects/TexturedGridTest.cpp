/*
 * Checks the textured grid against results worked out again in the tests: vertex positions from
 * sines and cosines, shaded pixels from the texture, and whole frames from the cells followed by a
 * radial blur. update() sets the vertices from the fixed clock, then render() draws them, or
 * renderCells() where the blur must stay out. The random seed is set before a grid is constructed,
 * since two grids need the same texture to be compared. Frame guards reveal writes outside the
 * picture.
 */
#include "effects/TexturedGrid.h"

#include "filters/Filter.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using fxtest::FixedClock;
using fxtest::Frame565;

namespace {

struct Size
{
    int width;
    int height;
};

const Size kSizes[] = {{320, 240}, {640, 480}, {1, 1}, {7, 5}, {33, 17}, {13, 31}};

// Every channel of an RGB565 pixel times k / 32, rounded down.
unsigned short scaled(unsigned short t, int k)
{
    // Truncation is per channel, so 31 at k = 16 gives 496 >> 5 = 15; k = 32 returns the pixel
    // unchanged and k = 0 gives black.
    const int r = ((t >> 11) * k) >> 5;
    const int g = (((t >> 5) & 63) * k) >> 5;
    const int b = ((t & 31) * k) >> 5;
    return static_cast<unsigned short>((r << 11) | (g << 5) | b);
}

// The frames of one run: the clock and the seed fix them.
std::vector<uint64_t> gridRun(int width, int height, int shift, const std::vector<kw_uint32>& ticks)
{
    FixedClock clock(ticks[0]);
    std::srand(99);
    TexturedGrid grid(width, height, shift);
    std::vector<uint64_t> hashes;
    // The pitch exceeds the width, so stepping from row to row by the width would show. The frame
    // is not cleared between ticks: pixels beyond the whole cells are blurred from what the last
    // tick left, and a hash depends on the ticks before it.
    Frame565 frame(width, height, width + 5, 3);
    for (kw_uint32 t : ticks) {
        clock.set(t);
        grid.update(0.04f);
        grid.render(frame.buffer(), frame.pitchPixels());
        EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage() << " at " << width << "x" << height << " tick " << t;
        hashes.push_back(frame.hash());
    }
    return hashes;
}

} // namespace

TEST(TexturedGrid, DrawsOnlyItsPictureAndRepeatsWithTheClock)
{
    // The last tick is 256 below the wrap of a 32-bit counter and would be negative as a signed
    // int.
    const std::vector<kw_uint32> ticks = {0, 40, 80, 123456, 0xFFFFFF00u};
    for (const Size& s : kSizes)
        for (int shift : {3, 0, 5}) {
            if (shift == 0 && s.width * s.height > 320 * 240)
                continue;
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " shift " << shift);
            const std::vector<uint64_t> first = gridRun(s.width, s.height, shift, ticks);
            EXPECT_EQ(first, gridRun(s.width, s.height, shift, ticks));
            // Small pictures are exempt: at 7x5 and shift 3 no cell fits, so nothing ensures that
            // ticks 0 and 40 differ.
            if (s.width >= 320) {
                EXPECT_NE(first[0], first[1]) << "the picture moves with the clock";
            }
        }
}

TEST(TexturedGrid, VerticesFormARotatedLatticeWithATravellingWave)
{
    std::srand(1);
    TexturedGrid grid(320, 240, 3);
    ASSERT_EQ(grid.getGridWidth(), 41);
    ASSERT_EQ(grid.getGridHeight(), 31);
    ASSERT_EQ(grid.getCellSize(), 8);
    const double pi = 3.14159265358979323846;
    for (kw_uint32 tick : {0u, 1000u, 2500u, 7777u}) {
        FixedClock clock(tick);
        // A step of zero leaves the clock as the source of motion.
        grid.update(0.0f);
        // Half a radian per second of rotation; the wave (32 texels high, 32
        // grid steps long) travels half its period per second.
        const double a = tick * 0.0005;
        // 1024 units make one period, since the sines below multiply by pi / 512; tick 1000 gives
        // 512, half a period.
        const int d = static_cast<int>(static_cast<float>(tick) * 0.001f * 0.5f * 1024.0);
        for (int j = 0; j < grid.getGridHeight(); ++j)
            for (int i = 0; i < grid.getGridWidth(); ++i) {
                const double x = i - 20, y = j - 15;
                const double rx = x * std::cos(a) - y * std::sin(a);
                const double ry = x * std::sin(a) + y * std::cos(a);
                // u waves along ry and v along rx. At tick 0 the middle vertex (20, 15) has rx =
                // ry = 0 and lands at u = -328, v = -248.
                const double u = 8 * rx - 8 * 41 + 32 * std::sin((d + std::floor(ry * 32)) * pi / 512);
                const double v = 8 * ry - 8 * 31 + 32 * std::sin((d + std::floor(rx * 32)) * pi / 512);
                const GridVertex& g = grid.getVertices()[j * 41 + i];
                ASSERT_NEAR(g.u / 65536.0, u, 0.25) << "tick " << tick << " vertex " << i << "," << j;
                ASSERT_NEAR(g.v / 65536.0, v, 0.25) << "tick " << tick << " vertex " << i << "," << j;
                ASSERT_EQ(g.brightness, TexturedGrid::kFullBrightness);
            }
    }
}

TEST(TexturedGrid, BrightnessShadesTheTexelsChannelByChannel)
{
    struct Case
    {
        int brightness;
        int k;
    };
    // The level is brightness >> 19, rounded down: 0x87FFFF still gives 16, as the next level
    // begins at 0x880000.
    const Case cases[] = {{0x1000000, 32}, {0, 0}, {0x800000, 16}, {0x87FFFF, 16}, {0x180000, 3}, {0xF80000, 31}};
    std::srand(5);
    TexturedGrid grid(43, 29, 3); // 5 x 3 cells and strips
    const int gw = grid.getGridWidth();
    const int n = grid.getCellSize();
    for (const Case& c : cases) {
        // One texel per pixel from a corner near the top of the int range,
        // so that the coordinates wrap on the way across.
        const int baseU = 0x7FFF0000;
        for (int j = 0; j < grid.getGridHeight(); ++j)
            for (int i = 0; i < gw; ++i) {
                GridVertex& vertex = grid.getVertices()[j * gw + i];
                // Added as unsigned because the sum passes INT_MAX at i = 1, where 0x7FFF0000 +
                // 0x80000 = 0x80070000; signed overflow would be undefined. The texture repeats
                // every 256 texels, a divisor of 65536, so the wrap leaves the texel column
                // intact.
                vertex.u = static_cast<int>(static_cast<unsigned>(baseU) + static_cast<unsigned>(i * n) * 0x10000u);
                vertex.v = (j * n + 3) << 16;
                vertex.brightness = c.brightness;
            }
        Frame565 frame(43, 29, 50);
        frame.fill(0x1234);
        // No update() here, as it would replace the vertices set by hand, and no blur, so that
        // pixels can be compared with texels directly.
        grid.renderCells(frame.buffer(), frame.pitchPixels());
        EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage();
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 43; ++x) {
                if (x >= 40 || y >= 24) {
                    ASSERT_EQ(frame.at(x, y), 0x1234) << "strip pixel " << x << "," << y;
                    continue;
                }
                const unsigned short texel = grid.getTexture()[((y + 3) & 255) * 256 + ((0x7FFF + x) & 255)];
                ASSERT_EQ(frame.at(x, y), scaled(texel, c.k)) << "brightness " << c.brightness << " at " << x << "," << y;
            }
    }
}

TEST(TexturedGrid, StripsOutsideTheCellsAreLeftToTheBlur)
{
    struct Case
    {
        int width, height, shift;
        int cellsWide, cellsHigh; // pixels the cells cover
    };
    const Case cases[] = {
        {29, 19, 3, 24, 16}, // right and bottom strips
        {33, 7, 3, 32, 0},   // one grid row: only the blur
        {7, 5, 3, 0, 0},     // smaller than a cell
        {40, 17, 2, 40, 16}, // a bottom strip only
        {64, 48, 4, 64, 48}, // exact cover
    };
    for (const Case& c : cases)
        for (kw_uint32 tick : {0u, 1571u, 4000u}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shift " << c.shift << " tick " << tick);
            FixedClock clock(tick);
            std::srand(3);
            TexturedGrid grid(c.width, c.height, c.shift);
            grid.update(0.0f);

            Frame565 cells(c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    cells.at(x, y) = static_cast<unsigned short>(x * 2113 + y * 977);
            // Copied before anything is drawn: it serves first as the record of the untouched
            // pixels and then as the input of render().
            Frame565 full = cells;
            grid.renderCells(cells.buffer(), cells.pitchPixels());
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (x >= c.cellsWide || y >= c.cellsHigh) {
                        ASSERT_EQ(cells.at(x, y), full.at(x, y)) << "the cells reached " << x << "," << y;
                    }
                }
            }

            // The frame is the cells, then the blur about a centre that runs
            // round the middle of the picture.
            const double s = static_cast<float>(tick) * 0.001f;
            // At tick 0 the sine is 0 and the cosine 1: for 64 x 48 the centre is (32, 24 + 16) =
            // (32, 40).
            const int cx = static_cast<int>(std::sin(-s) * (c.width * (1.0 / 3)) + c.width * 0.5);
            const int cy = static_cast<int>(std::cos(-s) * (c.height * (1.0 / 3)) + c.height * 0.5);
            // Blurring the cells by hand must give render()'s frame pixel for pixel, strips
            // included, so a change to the centre, scale or mode in render() needs the same change
            // here.
            Filter::applyRadial(cells.buffer(), c.width, c.height, cells.pitch(), cx, cy, 2048, 1);
            grid.render(full.buffer(), full.pitchPixels());
            EXPECT_TRUE(full.guardsIntact()) << full.guardDamage();
            EXPECT_EQ(full.picture(), cells.picture());
        }
}
