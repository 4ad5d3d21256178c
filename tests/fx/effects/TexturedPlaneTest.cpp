#include "effects/TexturedPlane.h"

#include "maths/fpmath.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using fxtest::FixedClock;
using fxtest::Frame565;

namespace {

constexpr int kUnit = 0x10000;
constexpr int kFar = 0x40000000; // a light 16384 units away lights nothing

// At 320 x 240 with cells of 8 the rays run from -10 to +10 across in steps of
// 0.5 and from -7.5 to +7.5 down: column 20 looks straight ahead, row 15 is
// parallel to the planes.
int seededWidth(int width)
{
    std::srand(11);
    return width;
}

struct TexturedPlane320 : public ::testing::Test
{
    TexturedPlane plane{seededWidth(320), 240, 3};

    TexturedPlane320()
    {
        plane.eye = VectorFP{0, 0, 0};
        plane.light = VectorFP{kFar, kFar, kFar};
    }
    GridVertex& at(int i, int j) { return plane.getVertices()[j * plane.getGridWidth() + i]; }
};

std::vector<uint64_t> planeRun(int width, int height, int shift)
{
    FixedClock clock(0);
    std::srand(17);
    TexturedPlane plane(width, height, shift);
    std::vector<uint64_t> hashes;
    Frame565 frame(width, height, width + 3);
    for (int f = 0; f < 4; ++f) {
        clock.advance(40);
        plane.view.setRotY(0.3f * f);
        plane.eye = VectorFP{f * 5 * kUnit, f * 7 * kUnit, f * 11 * kUnit};
        plane.light = VectorFP{f * 5 * kUnit, 48 * kUnit, (20 + f * 11) * kUnit};
        plane.update(0.04f);
        plane.render(frame.buffer(), frame.pitchPixels());
        EXPECT_TRUE(frame.guardsIntact()) << frame.guardDamage() << " frame " << f;
        hashes.push_back(frame.hash());
    }
    return hashes;
}

} // namespace

TEST(TexturedPlane, DrawsOnlyItsPictureAndRepeats)
{
    const struct
    {
        int width, height, shift;
    } sizes[] = {{320, 240, 3}, {640, 480, 3}, {1, 1, 3}, {7, 5, 3}, {33, 17, 3}, {33, 17, 0}, {17, 33, 4}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " shift " << s.shift);
        const std::vector<uint64_t> first = planeRun(s.width, s.height, s.shift);
        EXPECT_EQ(first, planeRun(s.width, s.height, s.shift));
        if (s.width >= 320) {
            EXPECT_NE(first[0], first[1]);
        }
    }
}

TEST_F(TexturedPlane320, ARayAlongThePlanesIsBlackAndKeepsItsCoordinates)
{
    for (int i = 0; i < plane.getGridWidth(); ++i)
        at(i, 15) = GridVertex{0x1234 + i, 0x5678, TexturedGrid::kFullBrightness};
    plane.update(0.0f);
    for (int i = 0; i < plane.getGridWidth(); ++i) {
        EXPECT_EQ(at(i, 15).u, 0x1234 + i);
        EXPECT_EQ(at(i, 15).v, 0x5678);
        EXPECT_EQ(at(i, 15).brightness, 0);
        EXPECT_GT(at(i, 30).brightness, 0) << "the near rows are lit";
    }
}

TEST_F(TexturedPlane320, RaysBeyondTheDividersRangeAreBlack)
{
    // A view that squashes every ray's height below 8 units of 1/65536: no
    // hit point lies within the divider's range.
    plane.view.setID();
    plane.view.m[5] = 1;
    for (int j = 0; j < plane.getGridHeight(); ++j)
        for (int i = 0; i < plane.getGridWidth(); ++i)
            at(i, j) = GridVertex{i, j, TexturedGrid::kFullBrightness};
    plane.light = VectorFP{0, 0, 0};
    plane.update(0.0f);
    for (int j = 0; j < plane.getGridHeight(); ++j)
        for (int i = 0; i < plane.getGridWidth(); ++i) {
            ASSERT_EQ(at(i, j).brightness, 0) << i << "," << j;
            ASSERT_EQ(at(i, j).u, i);
            ASSERT_EQ(at(i, j).v, j);
        }
}

// The distance to the planes along row j's ray, whose height is (j - 15) / 2,
// as the divider gives it (its results are up to 1/256 low).
int32_t planeDistance(int j)
{
    return j > 15 ? fpdiv(50 * kUnit, (j - 15) * kUnit / 2) : fpdiv(-50 * kUnit, (j - 15) * kUnit / 2);
}

TEST_F(TexturedPlane320, HitPointsGiveFourTexelsPerUnitAndTheFloorIsMirrored)
{
    // Straight-ahead column, bottom and top rows: (0, +-7.5, 12) hits the
    // ceiling and the floor at z = 80.
    for (int eyeX : {0, 8, -3}) {
        plane.eye = VectorFP{eyeX * kUnit, 0, 0};
        plane.update(0.0f);
        EXPECT_EQ(at(20, 30).u, (0x10000 + eyeX * 0x1000) << 6) << "ceiling, eye x " << eyeX;
        EXPECT_EQ(at(20, 0).u, (0x10000 - eyeX * 0x1000) << 6) << "floor, eye x " << eyeX;
        for (int j : {0, 30}) {
            EXPECT_NEAR(at(20, j).v, 4 * 12.0 * planeDistance(j), 0x400) << "row " << j;
            EXPECT_NEAR(at(20, j).v, 320 * kUnit, 320 * kUnit / 256) << "row " << j;
        }
    }
}

TEST_F(TexturedPlane320, FogFadesBetweenTwelveAndAHalfAndEighteenAndAHalf)
{
    plane.update(0.0f);
    for (int j = 0; j < plane.getGridHeight(); ++j) {
        if (j == 15)
            continue;
        const double t = planeDistance(j) / 65536.0;
        const double expected = t < 12.5 ? 0x600000 : (t > 18.5 ? 0 : (18.5 - t) * 16 * kUnit);
        EXPECT_NEAR(at(20, j).brightness, expected, 64) << "row " << j << ", distance " << t;
        for (int i = 0; i < plane.getGridWidth(); ++i)
            ASSERT_LE(at(i, j).brightness, 0x600000) << "unlit at most 12/32";
    }
    EXPECT_EQ(at(20, 30).brightness, 0x600000);
    EXPECT_EQ(at(20, 16).brightness, 0) << "100 units away";
}

TEST_F(TexturedPlane320, ThePointLightAddsUpToFullBrightness)
{
    // The straight-ahead ray of the bottom row hits the ceiling at (0, 50, 80),
    // at a distance of 6.7: no fog. The light adds min(1, 1024 / d^2)^2 of
    // twice full brightness, d its distance, and nothing beyond 256 units on
    // one axis.
    for (double distance : {0.0, 16.0, 32.0, 64.0, 128.0, 200.0, 255.0, 257.0, 300.0}) {
        const double e = distance * distance <= 1024 ? 1.0 : 1024 / (distance * distance);
        const double expected = 0x600000 + (distance <= 256 ? e * e * 0x2000000 : 0);
        plane.light = VectorFP{static_cast<int>(distance * kUnit), 50 * kUnit, 80 * kUnit};
        plane.update(0.0f);
        EXPECT_NEAR(at(20, 30).brightness, std::min(expected, double(0x1000000)), 0x400) << "light " << distance << " away";
    }
}

TEST(TexturedPlane, AnyViewEyeAndLightKeepBrightnessInRange)
{
    std::srand(23);
    TexturedPlane plane(64, 48, 3);
    const int extremes[] = {0, 1, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x320000, -0x320000};
    Frame565 frame(64, 48);
    FixedClock clock(0);
    for (int round = 0; round < 300; ++round) {
        for (int& e : plane.view.m)
            e = round < 150 ? (std::rand() % 0x40000) - 0x20000 : extremes[std::rand() % 7];
        int* points[] = {&plane.eye.x, &plane.eye.y, &plane.eye.z, &plane.light.x, &plane.light.y, &plane.light.z};
        for (int* p : points)
            *p = std::rand() % 3 == 0 ? extremes[std::rand() % 7] : (std::rand() % 0x2000000) - 0x1000000;
        plane.update(0.0f);
        for (int k = 0; k < plane.getGridWidth() * plane.getGridHeight(); ++k) {
            ASSERT_GE(plane.getVertices()[k].brightness, 0);
            ASSERT_LE(plane.getVertices()[k].brightness, TexturedGrid::kFullBrightness);
        }
        plane.render(frame.buffer(), frame.pitchPixels());
        ASSERT_TRUE(frame.guardsIntact()) << frame.guardDamage();
    }
}
