/*
 * Compares the effect with a reference TexturedGrid built from the same seed and run on the same
 * fixed clock: after each step the 24-bit output must equal the top left of the grid's RGB565
 * frame, widened channel by channel.
 */
#include "effects/TwisterFX.h"

#include "effects/TexturedGrid.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fxtest::FixedClock;
using fxtest::Frame24;
using fxtest::Frame565;

TEST(TwisterFX, CopiesTheTopLeftOfAGridFrameRoundedUpToCells)
{
    struct Case
    {
        int width, height, frameWidth, frameHeight;
    };
    // Each side becomes (side / 8 + 1) * 8, so an exact multiple gains a whole cell: 8 gives 16,
    // 320 gives 328.
    const Case cases[] = {
        {320, 240, 328, 248}, {640, 480, 648, 488}, {1, 1, 8, 8}, {7, 5, 8, 8}, {33, 17, 40, 24}, {8, 16, 16, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        FixedClock clock(500);
        std::srand(42);
        TwisterFX fx(c.width, c.height);
        EXPECT_EQ(fx.getFrameWidth(), c.frameWidth);
        EXPECT_EQ(fx.getFrameHeight(), c.frameHeight);
        // Seeded again so that both grids draw the same random numbers.
        std::srand(42);
        TexturedGrid reference(c.frameWidth, c.frameHeight, 3);

        for (int f = 0; f < 3; ++f) {
            clock.advance(40);
            fx.update(40u << 11);
            reference.update(0.0f);
            Frame24 out(c.width, c.height);
            fx.render(out.buffer());
            EXPECT_TRUE(out.guardsIntact()) << out.guardDamage();
            Frame565 expected(c.frameWidth, c.frameHeight, c.frameWidth);
            reference.render(expected.buffer(), expected.pitchPixels());
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const unsigned p = expected.at(x, y);
                    // Widening shifts without filling the low bits: full red 31 becomes 248, full
                    // green 63 becomes 252.
                    ASSERT_EQ(out.channel(x, y, 0), (p >> 11) << 3) << x << "," << y;
                    ASSERT_EQ(out.channel(x, y, 1), ((p >> 5) & 63) << 2) << x << "," << y;
                    ASSERT_EQ(out.channel(x, y, 2), (p & 31) << 3) << x << "," << y;
                }
        }
    }
}
