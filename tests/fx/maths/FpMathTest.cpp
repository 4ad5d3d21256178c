/*
 * Pins down the 16.16 multiply, divide and square root in two ways: tables state exact results,
 * including wrapped and truncated ones, and random sweeps compare with double arithmetic. The
 * sweeps use fixed seeds, so a failing input comes back on the next run.
 */
#include "maths/fpmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

TEST(FpMath, MultiplyTable)
{
    struct Case
    {
        int32_t a, b, product;
    };
    // 0x18000 is 1.5, so its square, 2.25, is 0x24000. The wide product is shifted down by 16 and
    // cut to 32 bits: 1 times 1 loses everything, while -1 times 1 stays at -1.
    const Case cases[] = {
        {0x10000, 0x12345, 0x12345},
        {0x10000, -7, -7},
        {-0x10000, 0x10000, -0x10000},
        {0x18000, 0x18000, 0x24000},
        {0x7FFF0000, 0x20000, -0x20000}, // wraps
        {-1, 1, -1},                     // truncates towards minus infinity
        {1, 1, 0},
        {INT32_MIN, INT32_MIN, 0},
        {INT32_MIN, -0x10000, INT32_MIN}, // 32768.0 wraps to -32768.0
    };
    for (const Case& c : cases)
        EXPECT_EQ(fpmul(c.a, c.b), c.product) << std::hex << c.a << " * " << c.b;
}

TEST(FpMath, MultiplyByOneIsIdentity)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i) {
        const int32_t x = static_cast<int32_t>(rng());
        ASSERT_EQ(fpmul(0x10000, x), x);
        ASSERT_EQ(fpmul(x, 0x10000), x);
    }
    // Random draws are unlikely to hit the two extremes, so they get their own checks.
    EXPECT_EQ(fpmul(0x10000, INT32_MIN), INT32_MIN);
    EXPECT_EQ(fpmul(0x10000, INT32_MAX), INT32_MAX);
}

TEST(FpMath, DivideTable)
{
    struct Case
    {
        int32_t a, b, quotient;
    };
    // These results pin the approximation itself, so an exact division would fail here: 1.0 / 1.0
    // gives 0xFFFF, and 0x10000 / 0x1FFFF gives 0x7F80 where the true quotient is about 0x8000, an
    // error close to 1/256.
    const Case cases[] = {
        {0x10000, 0x10000, 0xFFFF},
        {0x10000, 0x30000, 0x5555},
        {0x10000, 0x1FFFF, 0x7F80},
        {-0x10000, 0x10000, -0xFFFF},
        {0x10000, -0x10000, -0xFFFF},
        {-0x10000, -0x10000, 0xFFFF},
        {0x30000, 0x20000, 0x17FFE},
        {-0x30000, 0x20000, -0x17FFF},
        {0x10000, 0x40000000, 3}, // bit 30 already set: no shift
        {0, 0x12345, 0},
        // Divisors the normalisation never ends on.
        {0x10000, 0, 0},
        {0x10000, INT32_MIN, 0},
        {INT32_MIN, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fpdiv(c.a, c.b), c.quotient) << std::hex << c.a << " / " << c.b;
}

TEST(FpMath, DivideSweepStaysWithinTheBound)
{
    // Any argument pair is defined behaviour (the sanitizer build checks), and
    // within the range the relative error stays below 1/256 plus the few units
    // the truncations lose.
    std::mt19937 rng(1234);
    int inRange = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t a = static_cast<int32_t>(rng()) >> (rng() % 24);
        const int32_t b = static_cast<int32_t>(rng()) >> (rng() % 30);
        const int32_t q = fpdiv(a, b);
        // fpdiv has already run by now, so these divisors are exercised but not held to the error
        // bound.
        if (b == 0 || b == INT32_MIN || b == 1 || b == -1)
            continue;
        const double exact = double(a) * 65536.0 / double(b);
        if (std::fabs(exact) >= double(kFpDivQuotientLimit) * 65536.0)
            continue;
        ++inRange;
        ASSERT_LE(std::fabs(double(q) - exact), std::fabs(exact) / 256.0 + 4.0)
            << std::hex << a << " / " << b << " -> " << q;
    }
    // Keeps the sweep from passing with nearly every sample skipped.
    EXPECT_GT(inRange, 50000);
    // Edge divisors return something without hanging.
    for (int32_t b : {1, -1, 2, -2, INT32_MAX, INT32_MIN + 1})
        for (int32_t a : {0, 1, -1, INT32_MAX, INT32_MIN})
            (void)fpdiv(a, b);
}

TEST(FpMath, SquareRootTable)
{
    struct Case
    {
        int32_t x, root;
    };
    // Roots come in steps of 0x100 and may fall on either side of the true value: 0x20000 gives
    // 0x16A00 for about 0x16A09, and 0x7FFFFFFF gives 0xB50500 for about 0xB504F3.
    const Case cases[] = {
        {0, 0},
        {1, 0x100},
        {0x10000, 0x10000},
        {0x20000, 0x16A00},
        {0x40000, 0x20000},
        {0x7FFFFFFF, 0xB50500},
        {-1, 0},
        {-0x10000, 0},
        {INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fpsqrt(c.x), c.root) << std::hex << c.x;
}

TEST(FpMath, SquareRootSweep)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 100000; ++i) {
        const int32_t x = static_cast<int32_t>(rng() & 0x7FFFFFFF);
        const int32_t r = fpsqrt(x);
        ASSERT_EQ(r & 0xFF, 0);
        const double exact = std::sqrt(double(x) / 65536.0) * 65536.0;
        ASSERT_LE(std::fabs(double(r) - exact), 256.0) << std::hex << x;
    }
}
