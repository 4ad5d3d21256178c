/*
 * Exercises the RGB565 filters on small pictures whose results can be worked out by hand: box
 * blurs, the radial blur, the glints of stylize and the glow. The filters change a buffer in
 * place, apart from the horizontal and vertical passes, which write to a second one; scratch
 * memory, where needed, comes from the caller. Truncation after each step is part of the expected
 * values, so a more exact formula would fail. Guarded frames catch writes outside the picture, and
 * exactly sized vectors let a sanitizer see stray accesses.
 */
#include "filters/Filter.h"

#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

using fxtest::Frame565;

namespace {

// No masking: red and blue must be 0 to 31 and green 0 to 63, or a channel spills into its
// neighbour. A green of 64 sets the lowest bit of red.
unsigned short rgb(int r, int g, int b)
{
    return static_cast<unsigned short>((r << 11) | (g << 5) | b);
}
int red(unsigned short p) { return p >> 11; }
int green(unsigned short p) { return (p >> 5) & 63; }
int blue(unsigned short p) { return p & 31; }

// Fills the picture row by row through at(), so equal seeds and sizes give equal pictures at
// different pitches.
void fillNoise(Frame565& f, unsigned seed)
{
    std::srand(seed);
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            f.at(x, y) = static_cast<unsigned short>(std::rand());
}

} // namespace

TEST(FilterBox, BoxedRadiusOneTruncatesTwiceAndDarkensTheEdges)
{
    // The weight of radius 1 is 65536 / 3 = 21845, a little under a third, so even a flat 31
    // drops: 93 * 21845 >> 16 = 30 after the rows, then 90 * 21845 >> 16 = 29 after the columns.
    const int w = 8, h = 6;
    std::vector<unsigned short> image(w * h, rgb(31, 0, 0)), scratch(w * h);
    Filter::applyBoxed(image.data(), scratch.data(), w, h, w, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned short p = image[y * w + x];
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (edge)
                EXPECT_LT(red(p), 29) << x << "," << y;
            else
                EXPECT_EQ(red(p), 29) << x << "," << y;
            EXPECT_EQ(green(p), 0);
            EXPECT_EQ(blue(p), 0);
        }
    // A corner lost a third in each direction: 2 * 31 * 21845 >> 16 = 20, then
    // 2 * 20 * 21845 >> 16 = 13.
    EXPECT_EQ(red(image[0]), 13);

    std::vector<unsigned short> same(w * h, rgb(31, 45, 7));
    Filter::applyBoxed(same.data(), scratch.data(), w, h, w, 0);
    EXPECT_EQ(same, std::vector<unsigned short>(w * h, rgb(31, 45, 7)));
    Filter::applyBoxed(same.data(), scratch.data(), w, h, w, -1);
    EXPECT_EQ(same, std::vector<unsigned short>(w * h, rgb(31, 45, 7)));
}

TEST(FilterBox, BoxedRadiusBeyondTheImage)
{
    // The weight keeps the full radius while the window is cut to the image.
    const int w = 3, h = 2;
    std::vector<unsigned short> image(w * h, rgb(31, 63, 31)), scratch(w * h);
    Filter::applyBoxed(image.data(), scratch.data(), w, h, w, 10);
    // Rows: 3 pixels * 31 * (65536 / 21) >> 16 = 4; columns: 2 * 4 / 21 = 0.
    for (unsigned short p : image)
        EXPECT_EQ(p, 0);
    unsigned short one = rgb(31, 63, 31), spare = 0;
    Filter::applyBoxed(&one, &spare, 1, 1, 1, 0);
    EXPECT_EQ(one, rgb(31, 63, 31));
    Filter::applyBoxed(&one, &spare, 0, 5, 0, 1);
    EXPECT_EQ(one, rgb(31, 63, 31));
}

TEST(FilterBox, HorizontalAndVerticalPasses)
{
    const int w = 7, h = 5;
    Frame565 source(w, h, w), out(w, h, w);
    source.fill(rgb(31, 63, 31));
    // One pass truncates once: 30 and 62 remain, where applyBoxed() brings red down to 29. The
    // vertical pass below reads the same source, so the two losses do not add up.
    Filter::applyHorizontal(source.buffer(), out.buffer(), w, h, w, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w - 1; ++x)
            ASSERT_EQ(out.at(x, y), rgb(30, 62, 30)) << x << "," << y;
    EXPECT_EQ(red(out.at(0, 2)), 20);
    EXPECT_EQ(red(out.at(w - 1, 2)), 20);
    EXPECT_TRUE(out.guardsIntact()) << out.guardDamage();

    Frame565 down(w, h, w);
    Filter::applyVertical(source.buffer(), down.buffer(), w, h, w, 1);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(down.at(x, y), rgb(30, 62, 30)) << x << "," << y;
    EXPECT_EQ(red(down.at(3, 0)), 20);
    EXPECT_TRUE(down.guardsIntact()) << down.guardDamage();

    // A negative radius copies; with a wider pitch only the picture is copied.
    Frame565 noisy(w, h, w + 3), copyH(w, h, w + 3), copyV(w, h, w + 3);
    fillNoise(noisy, 3);
    Filter::applyHorizontal(noisy.buffer(), copyH.buffer(), w, h, w + 3, -1);
    Filter::applyVertical(noisy.buffer(), copyV.buffer(), w, h, w + 3, -1);
    EXPECT_EQ(copyH.picture(), noisy.picture());
    EXPECT_EQ(copyV.picture(), noisy.picture());
    EXPECT_TRUE(copyH.guardsIntact()) << copyH.guardDamage();
    EXPECT_TRUE(copyV.guardsIntact()) << copyV.guardDamage();

    // A radius beyond the image is limited to it, weight included.
    Frame565 big(w, h, w);
    // The radius is cut to w - 1 = 6 and the weight follows as 65536 / 13 = 5041, unlike
    // applyBoxed(), which weighs by the full radius: 217 * 5041 >> 16 = 16.
    Filter::applyHorizontal(source.buffer(), big.buffer(), w, h, w, 100);
    EXPECT_EQ(red(big.at(0, 0)), 31 * 7 * (65536 / 13) >> 16);
}

TEST(FilterRadial, ModeTwoAndRowZeroColumnZero)
{
    struct Case
    {
        int width, height, cx, cy, scale, mode;
    };
    // Modes 0 and 1 blur; 2 and -1 must leave the picture alone. Noise lets a changed pixel show.
    const Case cases[] = {
        {64, 48, 32, 24, 2048, 2},    {64, 48, 32, 24, 2048, 0},   {64, 48, 32, 24, 2048, 1},
        {64, 48, 1, 1, 65536, 0},     {64, 48, 62, 46, 65536, 1},  {33, 17, 5, 11, 30000, 0},
        {64, 48, 32, 24, 2048, -1},   {320, 240, 160, 120, 2048, 1},
    };
    for (const Case& c : cases) {
        Frame565 f(c.width, c.height);
        fillNoise(f, 11);
        const std::vector<unsigned short> before = f.picture();
        Filter::applyRadial(f.buffer(), c.width, c.height, int(f.pitch()), c.cx, c.cy, c.scale, c.mode);
        ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
        // The first row and the first column keep their pixels in the blurring modes too.
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(f.at(x, 0), before[x]) << "row 0, column " << x;
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(f.at(0, y), before[y * c.width]) << "column 0, row " << y;
        if (c.mode != 0 && c.mode != 1)
            EXPECT_EQ(f.picture(), before);
        else
            EXPECT_NE(f.picture(), before);
        // The last row and column do change.
        if (c.mode == 1) {
            int changed = 0;
            for (int x = 1; x < c.width; ++x)
                changed += f.at(x, c.height - 1) != before[(c.height - 1) * c.width + x];
            EXPECT_GT(changed, 0);
        }
    }
}

TEST(FilterRadial, ModeOneBiasAndSaturation)
{
    // With scale 65536 every pixel of the lower right quadrant samples the
    // centre pixel exactly; a black centre darkens the others by 4, 8 and 4.
    const int w = 9, h = 7, cx = 3, cy = 3;
    Frame565 f(w, h);
    f.fill(rgb(20, 40, 20));
    f.at(cx, cy) = 0;
    // Mode 1 adds the sample to the old pixel and takes off (4, 8, 4): 20 + 0 - 4 = 16 and 40 + 0
    // - 8 = 32. The centre would go to -4 and is held at 0.
    Filter::applyRadial(f.buffer(), w, h, int(f.pitch()), cx, cy, 65536, 1);
    for (int y = cy; y < h; ++y)
        for (int x = cx; x < w; ++x)
            ASSERT_EQ(f.at(x, y), x == cx && y == cy ? 0 : rgb(16, 32, 16)) << x << "," << y;
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();

    Frame565 white(w, h);
    white.fill(0xFFFF);
    Filter::applyRadial(white.buffer(), w, h, int(white.pitch()), 4, 3, 2048, 1);
    EXPECT_TRUE(white.all(0xFFFF));

    // A dark pixel cannot go below black.
    Frame565 dim(w, h);
    dim.fill(rgb(2, 5, 3));
    Filter::applyRadial(dim.buffer(), w, h, int(dim.pitch()), 4, 3, 65536, 1);
    // The filter works in place and reaches the centre before the lower right corner, which
    // therefore reads the centre's new value (0, 2, 2): blue is 3 + 2 - 4 = 1. With the old value
    // it would be 3 + 3 - 4 = 2.
    EXPECT_EQ(dim.at(4, 3), rgb(0, 2, 2));     // itself twice, less the bias
    EXPECT_EQ(dim.at(w - 1, h - 1), rgb(0, 0, 1)); // plus that, less the bias
}

TEST(FilterRadial, ModeZeroKeepsFifteenThirtySecondsOfTheOldPixel)
{
    const int w = 9, h = 7, cx = 3, cy = 3;
    Frame565 f(w, h);
    f.fill(rgb(31, 63, 31));
    f.at(cx, cy) = 0;
    Filter::applyRadial(f.buffer(), w, h, int(f.pitch()), cx, cy, 65536, 0);
    // The centre blends with itself and stays black.
    EXPECT_EQ(f.at(cx, cy), 0);
    EXPECT_EQ(f.at(w - 1, h - 1), rgb(31 * 15 / 32, 63 * 15 / 32, 31 * 15 / 32));

    Frame565 flat(w, h);
    // On a flat picture the sample supplies the other 17 thirty-seconds. The two parts have to be
    // summed before rounding: truncated apart, red would be 4 + 5 = 9 instead of 10.
    flat.fill(rgb(10, 20, 30));
    Filter::applyRadial(flat.buffer(), w, h, int(flat.pitch()), 4, 3, 2048, 0);
    EXPECT_TRUE(flat.all(rgb(10, 20, 30)));
}

TEST(FilterRadial, AnyCentreAndScaleStaysInsideTheImage)
{
    // Exactly sized images (pitch = width, no guards) let the sanitizer see
    // any read outside; the guarded frames show any write outside.
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 1}, {7, 5}, {33, 17}};
    const int centres[][2] = {{0, 0}, {-5, 100}, {1000, -1000}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {1, 1}};
    // The extremes of int probe the arithmetic for overflow as well as samples outside the
    // picture. No pixel values are checked here, just where the filter reads and writes.
    const int scales[] = {0, -5, 2048, 65536, 65536 * 4, INT_MAX, INT_MIN};
    for (const auto& size : sizes)
        for (const auto& centre : centres)
            for (int scale : scales)
                for (int mode = 0; mode < 2; ++mode) {
                    const int w = size[0], h = size[1];
                    std::vector<unsigned short> exact(size_t(w) * h, 0x1234);
                    Filter::applyRadial(exact.data(), w, h, w, centre[0], centre[1], scale, mode);
                    Frame565 f(w, h);
                    fillNoise(f, 5);
                    Filter::applyRadial(f.buffer(), w, h, int(f.pitch()), centre[0], centre[1], scale, mode);
                    ASSERT_TRUE(f.guardsIntact()) << w << "x" << h << " centre " << centre[0] << "," << centre[1]
                                                  << " scale " << scale << ": " << f.guardDamage();
                }
    // Empty images.
    unsigned short p = 7;
    Filter::applyRadial(&p, 0, 0, 0, 0, 0, 2048, 1);
    Filter::applyRadial(&p, -3, 5, 1, 1, 1, 2048, 1);
    EXPECT_EQ(p, 7);
}

namespace {

// The bounds the particle blobs use.
void stylizeAsBlobs(Frame565& image, std::vector<unsigned short>& work, int workPitch)
{
    // The bounds are on an 8-bit scale, while the pixels hold 5 or 6 bits per channel; for red
    // they become 12 and 31. work needs room for workPitch times the height.
    Filter::stylize(image.buffer(), work.data(), image.width(), image.height(), int(image.pitch()), workPitch, 100,
                    70, 60, 255, 192, 100);
}

} // namespace

TEST(FilterStylize, GlintsAtACornerHaveOnlyInwardArms)
{
    const int w = 80, h = 70;
    const unsigned short p = rgb(20, 40, 10); // strictly inside the bounds
    const int corners[][2] = {{0, 0}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}};
    for (const auto& corner : corners) {
        Frame565 f(w, h);
        const int cx = corner[0], cy = corner[1];
        f.at(cx, cy) = p;
        std::vector<unsigned short> work(size_t(w) * h);
        stylizeAsBlobs(f, work, w);
        ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
        // A quarter of the colour, (5, 10, 2), from each arm at the centre.
        EXPECT_EQ(f.at(cx, cy), rgb(30, 60, 14));
        for (int d = 1; d < 70; ++d) {
            // The weight falls by 4 per pixel: 252 next to the centre, where red gets 5 * 252 >> 8
            // = 4, and 4 at a distance of 63, which truncates to black.
            const int weight = d < 64 ? 256 - 4 * d : 0;
            const unsigned short arm = rgb((5 * weight) >> 8, (10 * weight) >> 8, (2 * weight) >> 8);
            const int x = cx == 0 ? d : cx - d;
            const int y = cy == 0 ? d : cy - d;
            if (x >= 0 && x < w) {
                ASSERT_EQ(f.at(x, cy), arm) << "horizontal arm " << d;
            }
            if (y >= 0 && y < h) {
                ASSERT_EQ(f.at(cx, y), arm) << "vertical arm " << d;
            }
        }
        // Nothing off the arms.
        int lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lit += f.at(x, y) != 0 && x != cx && y != cy;
        EXPECT_EQ(lit, 0);
    }
}

TEST(FilterStylize, BoundsAreStrictAndGlintsNeverTriggerGlints)
{
    const int w = 40, h = 30;
    Frame565 f(w, h);
    // Red exactly at the low bound (100 >> 3 = 12) does not qualify.
    f.at(5, 5) = rgb(12, 40, 10);
    f.at(20, 20) = rgb(31, 40, 10); // red at the high bound 255 >> 3 = 31
    std::vector<unsigned short> work(size_t(w) * h);
    const std::vector<unsigned short> before = f.picture();
    stylizeAsBlobs(f, work, w);
    EXPECT_EQ(f.picture(), before);

    // A glint brightens (11, 10) into the range, yet only (10, 10) shines.
    Frame565 g(w, h);
    g.at(10, 10) = rgb(20, 40, 10);
    // Red 9 is below the bound of 12, but the glint's 4 lift it to 13. The choice of glints thus
    // has to rest on the picture as it was before drawing, which work keeps.
    g.at(11, 10) = rgb(9, 40, 10);
    stylizeAsBlobs(g, work, w);
    EXPECT_EQ(red(g.at(11, 10)), 9 + ((5 * 252) >> 8));
    EXPECT_EQ(g.at(11, 20), 0); // no vertical arm through (11, 10)
    EXPECT_NE(g.at(10, 20), 0);
}

TEST(FilterStylize, OddWidthsAndPitches)
{
    const int w = 7, h = 5, pitch = 9;
    Frame565 f(w, h, pitch);
    fillNoise(f, 8);
    f.at(6, 4) = rgb(20, 40, 10);
    const std::vector<unsigned short> before = f.picture();
    std::vector<unsigned short> work(size_t(w) * h); // exactly sized: an overrun shows under ASan
    stylizeAsBlobs(f, work, w);
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
    // work receives the original picture, packed at its own pitch of 7 while the frame has 9.
    EXPECT_EQ(work, before);

    Frame565 one(1, 1, 3);
    one.at(0, 0) = rgb(20, 40, 10);
    std::vector<unsigned short> w1(1);
    stylizeAsBlobs(one, w1, 1);
    EXPECT_EQ(one.at(0, 0), rgb(30, 60, 14));
    EXPECT_TRUE(one.guardsIntact()) << one.guardDamage();
}

TEST(FilterGlow, AddsTheScaledBlurInterpolated)
{
    // Full strength, no blur: every covered pixel gains its block's value;
    // the odd last column and row are not covered.
    const int w = 9, h = 7;
    Frame565 f(w, h);
    f.fill(rgb(8, 20, 3));
    // Shift 1 halves the sides, rounded down: 9 x 7 needs 4 x 3 blocks in each buffer. Intensity
    // 65536 is full strength, and radius 0 leaves the blocks unblurred.
    std::vector<unsigned short> small(4 * 3), scratch(4 * 3);
    Filter::glow(f.buffer(), w, h, int(f.pitch()), small.data(), scratch.data(), 1, 65536, 0);
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(f.at(x, y), x < 8 && y < 6 ? rgb(16, 40, 6) : rgb(8, 20, 3)) << x << "," << y;

    // Between two blocks the value is interpolated; channels saturate.
    Frame565 g(4, 2);
    g.at(2, 0) = rgb(16, 0, 0);
    std::vector<unsigned short> s2(2), t2(2);
    Filter::glow(g.buffer(), 4, 2, int(g.pitch()), s2.data(), t2.data(), 1, 65536, 0);
    // The right block carries 16, the value of its top left pixel and not the mean of 4. Column 1
    // lies halfway between 0 and 16 and gains 8; column 3 has no block to its right and gains the
    // full 16; at (2, 0) 16 + 16 is held at 31.
    const int expected[2][4] = {{0, 8, 31, 16}, {0, 8, 16, 16}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(red(g.at(x, y)), expected[y][x]) << x << "," << y;

    // Half strength.
    Frame565 half(4, 4);
    half.fill(rgb(8, 20, 4));
    std::vector<unsigned short> s3(4), t3(4);
    Filter::glow(half.buffer(), 4, 4, int(half.pitch()), s3.data(), t3.data(), 1, 32768, 0);
    EXPECT_TRUE(half.all(rgb(12, 30, 6)));
}

TEST(FilterGlow, IntensityZeroActsAs512)
{
    const int w = 64, h = 48;
    Frame565 a(w, h), b(w, h), c(w, h);
    fillNoise(a, 4);
    fillNoise(b, 4);
    fillNoise(c, 4);
    std::vector<unsigned short> small(32 * 24), scratch(32 * 24);
    Filter::glow(a.buffer(), w, h, int(a.pitch()), small.data(), scratch.data(), 1, 0, 2);
    Filter::glow(b.buffer(), w, h, int(b.pitch()), small.data(), scratch.data(), 1, 512, 2);
    // A third intensity has to give another picture, or the equality of the first two would prove
    // nothing.
    Filter::glow(c.buffer(), w, h, int(c.pitch()), small.data(), scratch.data(), 1, 40000, 2);
    EXPECT_EQ(a.picture(), b.picture());
    EXPECT_NE(a.picture(), c.picture());
}

TEST(FilterGlow, SizesTooSmallChangeNothing)
{
    struct Case
    {
        int width, height;
        unsigned shift;
    };
    // 9 >> 1 leaves blocks along one side but 1 >> 1 = 0 along the other, so there is no block to
    // add. A shift of 200 exceeds the width of an int, where C++ leaves >> undefined, so it has to
    // be caught before shifting.
    const Case cases[] = {{9, 1, 1}, {1, 9, 1}, {5, 5, 3}, {5, 5, 31}, {5, 5, 200}, {1, 1, 0}};
    for (const Case& c : cases) {
        Frame565 f(c.width, c.height);
        fillNoise(f, 6);
        const std::vector<unsigned short> before = f.picture();
        std::vector<unsigned short> small(size_t(c.width) * c.height), scratch(small.size());
        Filter::glow(f.buffer(), c.width, c.height, int(f.pitch()), small.data(), scratch.data(), c.shift, 0, 1);
        EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
        // At shift 0 even a 1 x 1 picture has a block, so the pixel may change and just the guards
        // are checked.
        if (c.shift > 0) {
            EXPECT_EQ(f.picture(), before) << c.width << "x" << c.height << " >> " << c.shift;
        }
    }
}
