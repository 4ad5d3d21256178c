/*
 * Tests the fire effect through its colour table, its heat cells and the pixels it draws. Each
 * cell covers 2 x 2 pixels; below the drawn rows lie a hidden row and a seed row, from which heat
 * climbs as frames are rendered. Seeds come from rand(), so tests that depend on them call srand
 * first. Frames are filled with a non-zero byte where black has to be proved as written, and
 * guards around the buffer show writes outside it.
 */
#include "effects/Fire.h"

#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using fxtest::Frame24;

namespace {

bool pixelBlack(const Frame24& f, int x, int y)
{
    return f.channel(x, y, 0) == 0 && f.channel(x, y, 1) == 0 && f.channel(x, y, 2) == 0;
}

int litPixels(const Frame24& f)
{
    int n = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.pixelsWide(); ++x)
            n += !pixelBlack(f, x, y);
    return n;
}

} // namespace

TEST(Fire, ColourTableRunsThroughItsKeys)
{
    Fire fire(64, 48);
    const unsigned char* t = fire.getColorTable();
    struct Entry
    {
        int index, red, green, blue;
    };
    // The colours run linearly between keys at 0, 32, 96, 160 and 192, then stay white. Fractions
    // are cut: 64 lies halfway from (0, 0, 32) to (255, 0, 0) and gives red 127, and 191 gives
    // blue 255 * 31 / 32 = 247.
    const Entry entries[] = {{0, 0, 0, 0},       {1, 0, 0, 1},         {32, 0, 0, 32},      {64, 127, 0, 16},
                             {96, 255, 0, 0},    {128, 255, 127, 0},   {160, 255, 255, 0},  {191, 255, 255, 247},
                             {192, 255, 255, 255}, {255, 255, 255, 255}};
    for (const Entry& e : entries) {
        EXPECT_EQ(t[e.index * 3], e.red) << e.index;
        EXPECT_EQ(t[e.index * 3 + 1], e.green) << e.index;
        EXPECT_EQ(t[e.index * 3 + 2], e.blue) << e.index;
    }
}

TEST(Fire, FirstFrameBlackThenTheLowestRowLights)
{
    std::srand(1);
    Fire fire(64, 48);
    Frame24 f(64, 48);
    f.fill(0x77);
    fire.render(f.buffer());
    EXPECT_TRUE(f.all(0));
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();

    fire.render(f.buffer());
    int lowest = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (!pixelBlack(f, x, y)) {
                // 48 pixel rows make 24 heat rows, and the last of them covers y 46 and 47. Heat
                // needs further frames to climb higher.
                ASSERT_GE(y, 46) << "only the lowest drawn heat row can be lit on the second frame";
                ++lowest;
            }
    EXPECT_GT(lowest, 0);
}

TEST(Fire, SpreadsLeftToRightInPlaceAndCools)
{
    // Below 16 pixels wide no seeds fall, so hand-placed heat shows one step.
    Fire fire(14, 10); // 7 columns, 5 rows
    const int cols = fire.getCols();
    unsigned short* heat = fire.getHeat();
    // Rows and columns index the flat array directly, so the cell after a row's last one is the
    // first of the next row.
    auto cell = [&](int i, int j) -> unsigned short& { return heat[i * cols + j]; };
    cell(2, 3) = 4096;
    cell(6, 0) = 0x4000; // the seed row's first cell is the hidden row's right neighbour
    Frame24 f(14, 10);
    fire.render(f.buffer());

    // A cell becomes (left + itself + right + below) / 4 - 64, at least 0, with rows taken from
    // the top. Cell (2, 2) gets 4096 / 4 - 64 = 960, then (2, 3) uses that new value: (960 + 4096)
    // / 4 - 64 = 1200, and (2, 4) gets 236. Row 1 still sees the old 4096 below it. Cell (5, 0)
    // stays 0 although heat lies below it, because column 0 is not updated.
    const int expected[7][7] = {
        {0, 0, 0, 0, 0, 0, 0},     {0, 0, 0, 960, 176, 0, 0}, {0, 0, 960, 1200, 236, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 4032},
        {0x4000, 0, 0, 0, 0, 0, 0},
    };
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(cell(i, j), expected[i][j]) << "row " << i << " column " << j;
    // Cell (2, 3) is drawn as colour 1200 >> 8 = 4 over pixels (6..7, 4..5).
    const unsigned char* c = fire.getColorTable() + 4 * 3;
    for (int y = 4; y < 6; ++y)
        for (int x = 6; x < 8; ++x)
            EXPECT_EQ(f.channel(x, y, 2), c[2]) << x << "," << y;
    // Makes sure the loop above compared with a lit colour and not with black.
    EXPECT_EQ(c[2], 4);
}

TEST(Fire, NarrowFiresStayBlack)
{
    std::srand(2);
    // All are below the 16 pixels that seeds need, so 30 frames leave no heat to draw.
    for (int w : {1, 2, 8, 15}) {
        Fire fire(w, 40);
        Frame24 f(w, 40);
        for (int frame = 0; frame < 30; ++frame)
            fire.render(f.buffer());
        EXPECT_TRUE(f.all(0)) << w;
        EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
    }
}

TEST(Fire, LeftColumnsAndOddEdgesAreBlack)
{
    struct Case
    {
        int width, height;
    };
    // Odd sizes leave a last column or row that no 2 x 2 cell covers: 33 x 17 has 16 x 8 cells,
    // and 1 x 1 has none.
    const Case cases[] = {{320, 240}, {640, 480}, {33, 17}, {7, 5}, {1, 1}, {64, 1}, {17, 2}, {49, 31}};
    for (const Case& c : cases) {
        std::srand(3);
        Fire fire(c.width, c.height);
        Frame24 f(c.width, c.height);
        f.fill(0x5A); // every pixel is written, black or not
        for (int frame = 0; frame < 40; ++frame) {
            fire.render(f.buffer());
            ASSERT_TRUE(f.guardsIntact()) << c.width << "x" << c.height << ": " << f.guardDamage();
        }
        for (int y = 0; y < c.height; ++y) {
            ASSERT_TRUE(pixelBlack(f, 0, y)) << y;
            // Pixels 0 and 1 belong to heat column 0, which stays cold. A frame one pixel wide has
            // no second column to look at.
            if (c.width > 1) {
                ASSERT_TRUE(pixelBlack(f, 1, y)) << y;
            }
            if (c.width & 1) {
                ASSERT_TRUE(pixelBlack(f, c.width - 1, y)) << c.width << "x" << c.height << " row " << y;
            }
        }
        if (c.height & 1) {
            for (int x = 0; x < c.width; ++x)
                ASSERT_TRUE(pixelBlack(f, x, c.height - 1)) << c.width << "x" << c.height << " column " << x;
        }
        // Smaller frames may stay black, so flames are demanded only from this size up.
        if (c.width >= 32 && c.height >= 16) {
            EXPECT_GT(litPixels(f), 0) << c.width << "x" << c.height;
        }
    }
}

TEST(Fire, SameSeedSameFrames)
{
    std::vector<uint64_t> runs[2];
    for (auto& hashes : runs) {
        // Seeded before the constructor, so that both runs start from the same random sequence
        // whatever draws from it.
        std::srand(99);
        Fire fire(320, 240);
        Frame24 f(320, 240);
        for (int frame = 0; frame < 20; ++frame) {
            fire.render(f.buffer());
            hashes.push_back(f.hash());
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Without this, a fire that never changed would pass the comparison too.
    EXPECT_NE(runs[0][5], runs[0][19]);
}
