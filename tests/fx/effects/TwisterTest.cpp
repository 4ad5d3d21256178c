/*
 * Checks the bar's rows, depths and lighting against values worked out by hand, and against a
 * second bar built from the same seed. update() advances a phase and a scroll that the twisters
 * share, and render() draws from them into the frame and into a depth buffer with one entry per
 * row. A twister therefore shows movement caused by another one, and resetAnimation() has to come
 * before a comparison that starts at phase zero. The seed is set ahead of each constructor so that
 * textures agree.
 */
#include "effects/Twister.h"

#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using fxtest::Frame565;

namespace {

// The phase and the scroll are shared by every twister: each test starts them
// afresh.
struct TwisterTest : public ::testing::Test
{
    TwisterTest() { Twister::resetAnimation(); }
    ~TwisterTest() override { Twister::resetAnimation(); }
};

std::vector<uint64_t> twisterRun(int width, int height, int centre)
{
    // Without this the second run would start at the phase where the first one ended, and its
    // hashes could differ.
    Twister::resetAnimation();
    std::srand(8);
    Twister twister(width, height, centre);
    std::vector<uint64_t> hashes;
    Frame565 frame(width, height, width + 7, 3);
    for (float step : {0.0f, 1.0f, 13.5f, 40.0f, -3.0f}) {
        twister.update(step);
        twister.render(frame.buffer(), frame.pitchPixels());
        EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage() << " after a step of " << step;
        hashes.push_back(frame.hash());
    }
    return hashes;
}

// Channel by channel, times light / 256, saturated.
unsigned short lit(unsigned short t, int light)
{
    // At light 512 a red of 20 gives 40 and is held at 31; at light 8 even a full 31 gives 248 >>
    // 8 = 0.
    const int r = std::min(31, (light * (t >> 11)) >> 8);
    const int g = std::min(63, (light * ((t >> 5) & 63)) >> 8);
    const int b = std::min(31, (light * (t & 31)) >> 8);
    return static_cast<unsigned short>((r << 11) + (g << 5) + b);
}

} // namespace

TEST_F(TwisterTest, DrawsOnlyItsPictureAndRepeats)
{
    // A centre of -1 stands for the middle row. The large centres put the bar outside the picture,
    // and INT_MAX and INT_MIN leave no room in an int for adding an offset to the centre.
    const struct
    {
        int width, height, centre;
    } cases[] = {
        {320, 240, -1}, {640, 480, -1}, {1, 1, -1}, {7, 5, -1}, {33, 17, -1}, {33, 17, 0},
        {40, 30, -500}, {40, 30, 500}, {40, 30, INT_MAX}, {40, 30, INT_MIN}, {2, 300, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " centre " << c.centre);
        const std::vector<uint64_t> first = twisterRun(c.width, c.height, c.centre);
        EXPECT_EQ(first, twisterRun(c.width, c.height, c.centre));
        if (c.width >= 320) {
            EXPECT_NE(first[1], first[3]);
        }
    }
}

TEST_F(TwisterTest, AtPhaseZeroTwoFacesMeetAtTheAxis)
{
    // With a height of 200 one unit is one row: the faces run from the axis
    // 63.75 units up (row 100 - 64) and down (row 100 + 63).
    std::srand(2);
    Twister twister(48, 200, -1);
    ASSERT_EQ(twister.getCentre(), 100);
    Frame565 frame(48, 200);
    frame.fill(0x5555);
    // Rendered without update(), so the phase is still the zero set by the fixture.
    twister.render(frame.buffer(), frame.pitchPixels());
    EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage();

    const int top = 36, axis = 100, bottom = 163;
    const int* depth = twister.getDepthBuffer();
    for (int y = 0; y < 200; ++y) {
        if (y < top || y >= bottom) {
            // Larger values are nearer; rows without a face hold kFarthest.
            ASSERT_EQ(depth[y], Twister::kFarthest) << "row " << y;
        } else if (y < axis) {
            ASSERT_LT(depth[y], depth[y + 1]) << "the upper face comes nearer towards the axis, row " << y;
        } else if (y + 1 < bottom) {
            ASSERT_GT(depth[y], depth[y + 1]) << "the lower face goes away from the axis, row " << y;
        }
    }
    EXPECT_EQ(depth[top], 0);
    EXPECT_EQ(depth[axis], 255 << 16);

    for (int x = 0; x < 48; ++x) {
        // Two texture rows per column; the upper face starts at texel column
        // 128, the lower one at 0 (256 wrapped).
        const unsigned short* row = twister.getTexture() + ((x * 2) & 255) * 256;
        // A light of 512 doubles the texel at the axis, the nearest row; 8 leaves a thirty-second
        // of it at the far edge, so green 63 becomes 1 and red 31 becomes 0.
        EXPECT_EQ(frame.at(x, axis), lit(row[0], 512)) << "column " << x;
        EXPECT_EQ(frame.at(x, top), lit(row[128], 8)) << "column " << x;
        for (int y = 0; y < 200; ++y) {
            if (y < top || y >= bottom) {
                ASSERT_EQ(frame.at(x, y), 0) << x << "," << y;
            }
        }
    }
}

TEST_F(TwisterTest, ClippedFacesContinueTheirInterpolation)
{
    // The same bar moved partly out of the picture shows the same rows of
    // pixels and depths as the bar in the middle.
    std::srand(4);
    Twister reference(40, 200, 100);
    for (float step : {0.0f, 37.0f, 150.0f}) {
        reference.update(step);
        Frame565 expected(40, 200);
        reference.render(expected.buffer(), expected.pitchPixels());
        const std::vector<int> expectedDepth(reference.getDepthBuffer(), reference.getDepthBuffer() + 200);
        for (int shift : {-70, -99, -150, 70, 99, 150}) {
            SCOPED_TRACE(testing::Message() << "phase " << Twister::getPhi() << ", moved " << shift << " rows");
            // The same seed gives the moved bar the reference's texture. It needs no update(),
            // because the shared phase and scroll already stand where the reference left them.
            std::srand(4);
            Twister moved(40, 200, 100 + shift);
            Frame565 frame(40, 200);
            moved.render(frame.buffer(), frame.pitchPixels());
            EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage();
            for (int y = 0; y < 200; ++y) {
                // Picture row y shows reference row y - shift: at shift 70 row 170 holds row 100,
                // and rows 0 to 69 have no source.
                const int from = y - shift;
                const bool inside = from >= 0 && from < 200;
                ASSERT_EQ(moved.getDepthBuffer()[y], inside ? expectedDepth[from] : Twister::kFarthest) << "row " << y;
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(frame.at(x, y), inside ? expected.at(x, from) : 0) << x << "," << y;
            }
        }
    }
}

TEST_F(TwisterTest, AnOddWidthKeepsItsLastColumnOutsideTheBar)
{
    std::srand(6);
    Twister twister(33, 200, -1);
    Frame565 frame(33, 200);
    frame.fill(0x5A5A);
    twister.render(frame.buffer(), frame.pitchPixels());
    for (int y = 0; y < 200; ++y) {
        // Outside the bar column 31 is cleared but column 32 keeps the fill; the faces themselves
        // are drawn across both.
        const bool bar = y >= 36 && y < 163;
        EXPECT_NE(frame.at(31, y), 0x5A5A) << "row " << y;
        if (!bar) {
            EXPECT_EQ(frame.at(31, y), 0) << "row " << y;
            EXPECT_EQ(frame.at(32, y), 0x5A5A) << "row " << y;
        } else {
            EXPECT_NE(frame.at(32, y), 0x5A5A) << "row " << y;
        }
    }
}

TEST_F(TwisterTest, EveryTwisterAdvancesTheSharedPhaseAndScroll)
{
    std::srand(9);
    Twister a(64, 50, -1);
    std::srand(9);
    Twister b(64, 50, -1);
    a.update(2.0f);
    b.update(0.5f);
    // The steps add up to 2.5, and one unit is worth 0.01 of phase and 0x10000 of scroll: 0.025
    // and 0x28000.
    EXPECT_FLOAT_EQ(Twister::getPhi(), 0.025f);
    EXPECT_EQ(Twister::getHeightFieldOffset(), 0x28000);
    Frame565 fa(64, 50), fb(64, 50);
    a.render(fa.buffer(), fa.pitchPixels());
    b.render(fb.buffer(), fb.pitchPixels());
    EXPECT_EQ(fa.picture(), fb.picture());
}
