/*
 * Seeds rand, draws the spline scene into guarded 565 frames and compares pixels, keys and hashes.
 * The scene takes its keys from the global rand sequence and leaves the second curve in a spline
 * reached through a static accessor. A test that expects particular numbers or a repeat therefore
 * calls srand before it builds the scene, and must draw nothing from rand itself until render has
 * run.
 */
#include "scenes/TCBSplineTest.h"

#include "maths/TCBSpline.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using fxtest::Frame565;

// Every frame rekeys the shared spline from rand: 1000 numbers for the first
// curve, then 1000 for the second, whose keys stay.
TEST(FxTCBSplineTest, RenderRekeysTheSharedSplineFromRand)
{
    const int w = 320, h = 240;
    std::srand(99);
    std::vector<int> numbers(2001);
    for (int& n : numbers)
        n = std::rand();
    std::srand(99);
    TCBSplineTest fx(w, h);
    Frame565 f(w, h);
    fx.render(f.buffer(), f.pitchPixels());
    // The next number must be entry 2000: constructor and render together drew exactly 2000, for
    // two curves of 500 keys with two coordinates each.
    EXPECT_EQ(std::rand(), numbers[2000]);

    const TCBSpline* s = TCBSplineTest::startupSpline();
    for (int i = 0; i < 500; ++i)
    {
        const TCBKey& k = s->keys[i];
        // Times spread over 0 to 2000 and are cut to whole numbers: key 1 has 4 (from 4.008), key
        // 499 has 2000.
        ASSERT_EQ(k.time, int(std::floor(2000.0 * i / 499.0))) << i;
        ASSERT_EQ(k.position.x, float(numbers[1000 + 2 * i] % w)) << i;
        ASSERT_EQ(k.position.y, float(numbers[1001 + 2 * i] % h)) << i;
        ASSERT_EQ(k.position.z, 0.0f);
        ASSERT_EQ(k.tension, 0.0f);
    }
}

// On one pixel every sample of both curves lands: all three channels saturate
// and show at half intensity.
TEST(FxTCBSplineTest, SaturatedChannelsShowAtHalfIntensity)
{
    TCBSplineTest fx(1, 1);
    Frame565 f(1, 1);
    fx.render(f.buffer(), f.pitchPixels());
    EXPECT_EQ(f.at(0, 0), (15 << 11) | (31 << 5) | 15);
    EXPECT_TRUE(f.guardsIntact()) << f.guardDamage();
}

TEST(FxTCBSplineTest, FramesStayInsideAndRepeatWithTheSeed)
{
    const int sizes[][2] = {{320, 240}, {640, 480}, {1, 1}, {7, 5}, {33, 17}, {3, 200}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        std::vector<uint64_t> hashes[2];
        for (int run = 0; run < 2; ++run)
        {
            std::srand(1234);
            TCBSplineTest fx(size[0], size[1]);
            for (int frame = 0; frame < 3; ++frame)
            {
                Frame565 f(size[0], size[1], size[0] + 5, 3);
                fx.update(1.0f);
                fx.render(f.buffer(), f.pitchPixels());
                ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
                hashes[run].push_back(f.hash());
                // The pixel checks run once; the second run only adds its hashes.
                if (run == 1)
                    continue;
                // No channel goes above half intensity; both curves' colours show.
                bool red = false, blue = false;
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x)
                    {
                        const unsigned p = f.at(x, y);
                        ASSERT_LE(p >> 11, 15u);
                        ASSERT_LE((p >> 5) & 63, 31u);
                        ASSERT_LE(p & 31, 15u);
                        red |= (p >> 11) != 0;
                        blue |= (p & 31) != 0;
                    }
                EXPECT_TRUE(red && blue);
            }
        }
        EXPECT_EQ(hashes[0], hashes[1]);
        // Small frames may repeat by chance, and 1x1 saturates every time, so only 320x240 and
        // 640x480 must differ.
        if (size[0] * size[1] > 1000) // new curves every frame
        {
            EXPECT_NE(hashes[0][0], hashes[0][1]);
        }
    }
}
