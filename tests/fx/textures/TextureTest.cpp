/*
 * Checks the texture generators, the blur and the 24-bit to 16-bit conversion against values
 * worked out by hand or by a plainer calculation in the test. Most pictures live in frames whose
 * guards show a write outside the picture. The plasma and spline generators draw from rand, so a
 * test that compares two results seeds it again right before each call, and the spline test
 * replays the same sequence to predict every pixel.
 */
#include "textures/Texture.h"

#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using fxtest::Frame24;

TEST(Texture, Convert24to16PacksAndDarkens)
{
    struct Case
    {
        unsigned char r, g, b;
        unsigned shift;
        unsigned short expected;
    };
    // The result has 5, 6 and 5 bits. 0x12, 0x34, 0x56 become 2, 13 and 10, which pack to 0x11AA.
    // The shift darkens each channel first: 255 >> 1 is 127, which leaves 15, 31, 15, or 0x7BEF. A
    // shift of 40 is wider than an int, where a plain C++ shift has no defined result, yet black
    // is expected.
    const Case cases[] = {
        {255, 255, 255, 0, 0xFFFF}, {255, 255, 255, 1, 0x7BEF}, {255, 0, 0, 0, 0xF800},  {0, 255, 0, 0, 0x07E0},
        {0, 0, 255, 0, 0x001F},     {0x12, 0x34, 0x56, 0, 0x11AA}, {255, 255, 255, 8, 0}, {255, 255, 255, 40, 0},
    };
    for (const Case& c : cases) {
        unsigned char src[3] = {c.r, c.g, c.b};
        // The second element is a sentinel: a count of 1 must leave it alone.
        unsigned short dst[2] = {0x1234, 0x5678};
        Texture::convert24to16(dst, src, 1, c.shift);
        EXPECT_EQ(dst[0], c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " >> " << c.shift;
        EXPECT_EQ(dst[1], 0x5678);
    }
    unsigned char src[3] = {255, 255, 255};
    unsigned short dst = 0x1234;
    Texture::convert24to16(&dst, src, 0, 0);
    Texture::convert24to16(&dst, src, -5, 0);
    EXPECT_EQ(dst, 0x1234);
}

TEST(Texture, Blur24AveragesTheInteriorFromThePreviousPass)
{
    Frame24 f(4, 4);
    // at takes a byte column, so the pixel's x is multiplied by 3; channel takes the pixel's x and
    // the channel number.
    f.at(1 * 3, 1) = 250; // red of pixel (1, 1)
    Texture::blur24(f.buffer(), 4, 4, 1);
    // An interior pixel becomes the mean of itself and its four direct neighbours: 250 / 5 = 50.
    // Pixel (2, 1) has to see the old 250; if it read the new 50 it would get 10. Pixel (2, 2)
    // touches the bright one only diagonally and stays 0.
    EXPECT_EQ(f.channel(1, 1, 0), 50);
    EXPECT_EQ(f.channel(2, 1, 0), 50);
    EXPECT_EQ(f.channel(1, 2, 0), 50);
    EXPECT_EQ(f.channel(2, 2, 0), 0);
    EXPECT_EQ(f.channel(0, 1, 0), 0); // the border keeps its value
    EXPECT_EQ(f.channel(1, 0, 0), 0);
    EXPECT_EQ(f.channel(1, 1, 1), 0); // channels stay apart

    Texture::blur24(f.buffer(), 4, 4, 1);
    // Now three of the five cells around (1, 1) hold 50, so 150 / 5 = 30. Pixels (2, 1) and (2, 2)
    // each count two such cells: 100 / 5 = 20.
    EXPECT_EQ(f.channel(1, 1, 0), 30);
    EXPECT_EQ(f.channel(2, 1, 0), 20);
    EXPECT_EQ(f.channel(2, 2, 0), 20);
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();

    // The same two passes at once.
    Frame24 g(4, 4);
    g.at(1 * 3, 1) = 250;
    Texture::blur24(g.buffer(), 4, 4, 2);
    EXPECT_EQ(g.picture(), f.picture());
}

TEST(Texture, Blur24WithoutAnInteriorChangesNothing)
{
    struct Case
    {
        unsigned width, height, passes;
    };
    // An interior needs at least 3 pixels both ways. The first three sizes and the last have none,
    // and the 5 by 5 case has one but asks for zero passes.
    const Case cases[] = {{2, 5, 3}, {5, 2, 3}, {1, 1, 1}, {5, 5, 0}, {2, 2, 9}};
    for (const Case& c : cases) {
        Frame24 f(int(c.width), int(c.height));
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                f.at(x, y) = static_cast<uint8_t>(x * 37 + y * 91);
        const std::vector<uint8_t> before = f.picture();
        Texture::blur24(f.buffer(), c.width, c.height, c.passes);
        EXPECT_EQ(f.picture(), before) << c.width << "x" << c.height;
        EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
    }
    // Zero sizes touch nothing at all.
    unsigned char byte = 7;
    // A single byte serves as the buffer because a zero width or height must stop the blur before
    // its first write.
    Texture::blur24(&byte, 0, 100, 1);
    Texture::blur24(&byte, 100, 0, 1);
    Texture::blur24(&byte, 0, 0, 1);
    EXPECT_EQ(byte, 7);
}

TEST(Texture, FlareFollowsTheSinePowerProfile)
{
    struct Case
    {
        unsigned size;
        float power;
        int red, green, blue;
    };
    const Case cases[] = {{64, 4.0f, 224, 191, 64}, {32, 4.0f, 127, 255, 64}, {33, 1.0f, 255, 100, 7},
                          {16, 0.5f, 200, 200, 200}};
    for (const Case& c : cases) {
        Frame24 f(int(c.size), int(c.size));
        Texture::createFlareTexture(f.buffer(), c.red, c.green, c.blue, c.power, c.size);
        ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
        // Integer division puts the centre on a whole pixel while the radius keeps its half: size
        // 33 has centre 16 and radius 16.5.
        const int centre = int(c.size / 2);
        EXPECT_EQ(f.channel(centre, centre, 0), c.red);
        EXPECT_EQ(f.channel(centre, centre, 1), c.green);
        EXPECT_EQ(f.channel(centre, centre, 2), c.blue);
        const double r = c.size / 2.0;
        const int colour[3] = {c.red, c.green, c.blue};
        for (int y = 0; y < int(c.size); ++y)
            for (int x = 0; x < int(c.size); ++x) {
                const double d = std::hypot(x - centre, y - centre);
                const double t = d < r ? d / r : 1.0;
                // The profile is 1 at the centre and falls to 0 at the radius. Half way out at
                // power 4, the sine of 45 degrees to the fourth is 0.25, so a red of 224 is
                // expected as 56.
                const double p = std::pow(std::sin((1.0 - t) * M_PI / 2.0), double(c.power));
                for (int ch = 0; ch < 3; ++ch) {
                    const int got = f.channel(x, y, ch);
                    if (d >= r) {
                        ASSERT_EQ(got, 0) << x << "," << y; // the edge and beyond are black
                    } else {
                        // One step of tolerance leaves room for rounding in the texture's own
                        // arithmetic.
                        ASSERT_NEAR(got, colour[ch] * p, 1.0) << x << "," << y << " size " << c.size;
                    }
                }
            }
    }
}

TEST(Texture, FlareEdgeCases)
{
    Frame24 one(1, 1);
    // With size 1 the only pixel is the centre, at distance 0 from itself and inside the radius of
    // 0.5, so it takes the full colour.
    Texture::createFlareTexture(one.buffer(), 10, 20, 30, 4.0f, 1);
    EXPECT_EQ(one.channel(0, 0, 0), 10);
    EXPECT_EQ(one.channel(0, 0, 1), 20);
    EXPECT_EQ(one.channel(0, 0, 2), 30);
    EXPECT_TRUE(one.guardsIntact()) << one.guardDamage();

    // Zero to the power zero is one: the corners too have the full colour.
    Frame24 flat(8, 8);
    Texture::createFlareTexture(flat.buffer(), 10, 20, 30, 0.0f, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(flat.channel(x, y, 2), 30) << x << "," << y;

    Frame24 none(4, 4);
    none.fill(9);
    // Size 0 has no pixels: the fill of 9 must survive.
    Texture::createFlareTexture(none.buffer(), 10, 20, 30, 4.0f, 0);
    EXPECT_TRUE(none.all(9));
    EXPECT_TRUE(none.guardsIntact()) << none.guardDamage();

    // Colours outside a byte never convert undefinedly; a negative one is black.
    Frame24 odd(6, 6);
    Texture::createFlareTexture(odd.buffer(), -50, 300, 0, 2.0f, 6);
    // Size 6 has its full-strength pixel at (3, 3). There the red of -50 ends as 0, while the
    // green of 300 keeps its low byte, 44.
    EXPECT_EQ(odd.channel(3, 3, 0), 0);
    EXPECT_EQ(odd.channel(3, 3, 1), 300 & 0xFF);
}

TEST(GenRandom, AZeroAmplitudeAddsNoDisplacement)
{
    // Size 3 at roughness 0: the amplitude is 1 at level 1 and would be 0 at
    // level 2; both leave the plain averages.
    unsigned char map[9] = {10, 0, 20, 0, 0, 0, 30, 0, 40};
    std::srand(5);
    GenRandom(map, 3, 0, 0, 2, 2, 1, 0);
    // The edge means of the first level are 15, 20, 30 and 35 and the centre is 25. The first cell
    // then fits the mean of 10, 15, 20 and 25, which is 17.5, cut to 17. The other three starting
    // corners keep their values.
    const unsigned char expected[9] = {17, 22, 20, 27, 32, 30, 30, 35, 40};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(map[i], expected[i]) << i;

    // Rectangles outside the map are ignored.
    unsigned char small[4] = {1, 2, 3, 4};
    // Coordinates in a map of size 2 run from 0 to 1, so a far edge of 2 and a near edge of -1
    // both lie outside.
    GenRandom(small, 2, 0, 0, 2, 2, 1, 5);
    GenRandom(small, 2, -1, 0, 1, 1, 1, 5);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[3], 4);
}

TEST(Texture, PlasmaStaysWithinItsColourAndTiles)
{
    std::srand(31);
    Frame24 f(256, 256);
    Texture::createPlasmaTexture(f.buffer(), 256, 5, 255, 255, 255);
    ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
    // In white the shade is the height map itself.
    int lowest = 255, highest = 0, rowMatches = 0, columnMatches = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = f.channel(x, y, 0);
            ASSERT_EQ(f.channel(x, y, 1), v);
            // The four corners are kept out of the range, so the lower limit of 1 says nothing
            // about them.
            const bool corner = (x == 0 || x == 255) && (y == 0 || y == 255);
            if (!corner) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
    // A picture that tiles has matching opposite edges. Each step compares one pair of cells in
    // each direction, 256 pairs both ways, and more than half must be equal.
    for (int i = 0; i < 256; ++i) {
        rowMatches += f.channel(i, 0, 0) == f.channel(i, 255, 0);
        columnMatches += f.channel(0, i, 0) == f.channel(255, i, 0);
    }
    EXPECT_GE(lowest, 1);
    EXPECT_LE(highest, 255);
    EXPECT_GT(highest - lowest, 100); // a cloud, not a flat field
    // The second pass rewrites only some border cells.
    EXPECT_GT(rowMatches, 128);
    EXPECT_GT(columnMatches, 128);

    // Shaded in a colour: the same map scaled, never brighter than the colour.
    std::srand(31);
    Frame24 shaded(256, 256);
    Texture::createPlasmaTexture(shaded.buffer(), 256, 5, 192, 140, 63);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int m = f.channel(x, y, 0);
            ASSERT_EQ(shaded.channel(x, y, 0), 192 * m / 255);
            ASSERT_EQ(shaded.channel(x, y, 1), 140 * m / 255);
            ASSERT_EQ(shaded.channel(x, y, 2), 63 * m / 255);
        }
}

TEST(Texture, PlasmaOddSizesAndRoughnesses)
{
    // Sizes that are tiny or no power of two, with roughnesses that are zero, negative or large.
    // Only the guards are checked, since the shades are not predicted here.
    const unsigned sizes[] = {1, 2, 3, 7, 33};
    const int roughnesses[] = {0, 5, -3, 40};
    for (unsigned size : sizes)
        for (int roughness : roughnesses) {
            std::srand(2);
            Frame24 f(static_cast<int>(size), static_cast<int>(size));
            Texture::createPlasmaTexture(f.buffer(), size, roughness, 255, 255, 255);
            ASSERT_TRUE(f.guardsIntact()) << size << " " << roughness << ": " << f.guardDamage();
        }
    Frame24 none(2, 2);
    none.fill(3);
    Texture::createPlasmaTexture(none.buffer(), 0, 5, 255, 255, 255);
    EXPECT_TRUE(none.all(3));
}

TEST(Texture, SplineTextureIsBlackWithoutABrush)
{
    for (int brush : {0, -1, -16}) {
        Frame24 f(256, 256);
        // The fill shows that the picture is really cleared: without it, a call that did nothing
        // could pass as black.
        f.fill(0x55);
        Texture::createSplineTexture(f.buffer(), 100, brush);
        EXPECT_TRUE(f.all(0)) << brush;
        EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
    }
}

TEST(Texture, SplineTextureAddsBothTrailsAtTheKeys)
{
    // One step per trail puts one brush at the first key of each set of
    // keys, which come from rand in order r1, r2, r3 per key. A brush wider
    // than the grid covers cells more than once.
    for (int brush : {1, 2, 17, 300}) {
        std::srand(77);
        // Each trail has 50 keys of three numbers, so it uses 150 and the second trail starts at
        // entry 150.
        std::vector<int> numbers(300);
        for (int& n : numbers)
            n = std::rand();
        std::srand(77);
        Frame24 f(256, 256);
        Texture::createSplineTexture(f.buffer(), 1, brush);
        ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();

        std::vector<int> sums(256 * 256 * 3, 0);
        // These are the amounts one brush hit adds to a cell sum. The picture shows sum * 255 >>
        // 16, so a single hit of the first trail gives 2, 1 and 0; the blue of 257 needs a second
        // hit to reach 1.
        const int colours[2][3] = {{642, 514, 257}, {0, 128, 514}};
        for (int trail = 0; trail < 2; ++trail) {
            const int x = numbers[trail * 150] % 256, y = numbers[trail * 150 + 1] % 256;
            for (int row = y; row < y + brush; ++row)
                for (int column = x; column < x + brush; ++column)
                    for (int c = 0; c < 3; ++c) {
                        // The grid wraps on both axes: column 260 lands on 4. A brush of 300
                        // therefore reaches some cells two or four times, and each hit counts.
                        int& sum = sums[((row & 255) * 256 + (column & 255)) * 3 + c];
                        // The limit applies after each addition. At 0x10000 the shown value is
                        // exactly 255, so the channel cannot overflow its byte.
                        sum = std::min(sum + colours[trail][c], 0x10000);
                    }
        }
        int lit = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(f.channel(x, y, c), (sums[(y * 256 + x) * 3 + c] * 255) >> 16)
                        << x << "," << y << " brush " << brush;
                    lit += f.channel(x, y, c) != 0;
                }
        // Makes sure the comparison was not between two black pictures.
        EXPECT_GT(lit, 0);
    }
}

TEST(Texture, SplineTextureAsTheGridUsesIt)
{
    std::srand(9);
    Frame24 a(256, 256);
    Texture::createSplineTexture(a.buffer(), 10000, 16);
    ASSERT_TRUE(a.guardsIntact()) << a.guardDamage();
    std::srand(9);
    Frame24 b(256, 256);
    Texture::createSplineTexture(b.buffer(), 10000, 16);
    EXPECT_EQ(a.hash(), b.hash());
    // Every cell sum is limited to 0x10000, so no channel exceeds 255 * 1 and
    // the red trail saturates where it lingers.
    int saturated = 0, black = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Only the full sum of 0x10000 shows as 255. At 642 a hit, as in the test above, red
            // needs 103 hits of the first trail, since 102 reach just 65484.
            saturated += a.channel(x, y, 0) == 255;
            black += a.channel(x, y, 0) == 0 && a.channel(x, y, 1) == 0 && a.channel(x, y, 2) == 0;
        }
    EXPECT_GT(saturated, 0);
    EXPECT_LT(black, 256 * 256);
}
