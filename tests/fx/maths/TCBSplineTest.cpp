/*
 * Checks a keyed spline whose tangents are shaped by tension, continuity and bias. The tests probe
 * its steps in turn: findKey picks the segment for a time, calcTo and calcTi give the tangents
 * leaving and entering a key, and getPos blends them into a position. The last test joins these
 * steps, rebuilding positions from the other three methods and demanding equal floats. Tangents
 * wrap round the ends of the key list, but times outside the keys give the zero vector.
 */
#include "maths/TCBSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

// A tolerance of 0 demands equality, which the callers use for stored keys and for results that
// must be exactly zero.
void expectVec(const VectorFloat& v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Five keys at uneven times on an irregular closed path.
void fill(TCBSpline& s, float tension, float continuity, float bias)
{
    // The gaps are 10, 15, 15 and 60, so code that assumed evenly spaced keys would fail.
    const int times[] = {0, 10, 25, 40, 100};
    const float pos[][3] = {{0, 0, 0}, {4, 1, -2}, {5, 6, 1}, {-1, 3, 2}, {-3, -2, 7}};
    for (int i = 0; i < 5; ++i)
    {
        VectorFloat p(pos[i][0], pos[i][1], pos[i][2]);
        s.setKey(i, p, times[i], tension, continuity, bias);
    }
}

} // namespace

TEST(FxTCBSpline, PassesThroughItsKeysAtTheirTimes)
{
    const float params[][3] = {{0, 0, 0}, {0.5f, -0.3f, 0.2f}, {1, 0, 0}, {-0.5f, 0.7f, -0.8f}};
    for (const auto& p : params)
    {
        TCBSpline s(5);
        fill(s, p[0], p[1], p[2]);
        for (int i = 0; i < 5; ++i)
        {
            const VectorFloat k = s.keys[i].position;
            // Whatever the parameters, the tangent terms vanish at both ends of a segment. Time
            // 100 is reached as the far end of the last segment, where the terms cancel only up to
            // rounding, hence the wider tolerance.
            expectVec(s.getPos(float(s.keys[i].time)), k.x, k.y, k.z, 1e-3f);
        }
        // After the last key and before the first: nothing.
        expectVec(s.getPos(101.0f), 0, 0, 0, 0);
        expectVec(s.getPos(1e9f), 0, 0, 0, 0);
        expectVec(s.getPos(-5.0f), 0, 0, 0, 0);
        expectVec(s.getPos(std::numeric_limits<float>::infinity()), 0, 0, 0, 0);
    }
}

TEST(FxTCBSpline, CatmullRomTangentsWrapAroundAtTensionZero)
{
    TCBSpline s(5);
    fill(s, 0, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        const VectorFloat next = s.keys[(i + 1) % 5].position;
        // Adding 4 modulo 5 steps back by one without a negative index. For key 0 the tangent is
        // half of (4, 1, -2) - (-3, -2, 7), which is (3.5, 1.5, -4.5).
        const VectorFloat prev = s.keys[(i + 4) % 5].position;
        const VectorFloat want = 0.5f * (next - prev);
        const VectorFloat to = s.calcTo(i), ti = s.calcTi(i);
        expectVec(to, want.x, want.y, want.z);
        expectVec(ti, want.x, want.y, want.z);
    }
    // The neighbours wrap: key 0 looks back at key 4, key 4 ahead at key 0.
    expectVec(s.getLastPos(0), -3, -2, 7, 0);
    expectVec(s.getNextPos(4), 0, 0, 0, 0);
    expectVec(s.getNextPos(1), 5, 6, 1, 0);
    expectVec(s.getLastPos(2), 4, 1, -2, 0);

    // The Hermite segment's derivative at its start is the tangent (per time unit).
    const float h = 0.01f;
    // A forward difference from key 1. The segment lasts 15 time units, so a getPos that forgot to
    // scale the tangents by the duration would show a slope 15 times too small.
    const VectorFloat a = s.getPos(10.0f), b = s.getPos(10.0f + h);
    const VectorFloat t = s.calcTo(1);
    expectVec((1.0f / h) * (b - a), t.x, t.y, t.z, 0.05f);
}

TEST(FxTCBSpline, BiasAndContinuityWeightTheSides)
{
    TCBSpline s(5);
    fill(s, 0.2f, 0.4f, -0.6f);
    const VectorFloat p = s.keys[2].position;
    const VectorFloat out = s.keys[3].position - p, in = p - s.keys[1].position;
    const float a = 0.8f;
    // With tension 0.2, continuity 0.4 and bias -0.6 the factors are 1 - t = 0.8, 1 - c = 0.6, 1 +
    // c = 1.4, 1 - b = 1.6 and 1 + b = 0.4. The two tangents swap the continuity factors but share
    // the bias ones.
    const VectorFloat to = ((a * 0.6f * 1.6f) * 0.5f) * out + ((a * 1.4f * 0.4f) * 0.5f) * in;
    const VectorFloat ti = ((a * 1.4f * 1.6f) * 0.5f) * out + ((a * 0.6f * 0.4f) * 0.5f) * in;
    expectVec(s.calcTo(2), to.x, to.y, to.z);
    expectVec(s.calcTi(2), ti.x, ti.y, ti.z);
}

TEST(FxTCBSpline, TensionOneIsASmoothStep)
{
    TCBSpline s(5);
    fill(s, 1, 0, 0);
    expectVec(s.calcTo(3), 0, 0, 0, 0);
    expectVec(s.calcTi(3), 0, 0, 0, 0);
    // Segment 2 (25..40) from (5, 6, 1) to (-1, 3, 2).
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.8f, 1.0f};
    for (float f : fractions)
    {
        // With zero tangents the Hermite form shrinks to 3f^2 - 2f^3 along the chord: f = 0.25
        // gives 0.15625, so x is 5 - 0.9375 = 4.0625.
        const float step = f * f * (3 - 2 * f);
        const VectorFloat v = s.getPos(25.0f + 15.0f * f);
        expectVec(v, 5 + step * -6, 6 + step * -3, 1 + step * 1, 1e-4f);
    }
}

TEST(FxTCBSpline, SegmentSearchTable)
{
    TCBSpline s(5);
    fill(s, 0, 0, 0); // times 0 10 25 40 100
    struct Case
    {
        int time, lo, hi, segment;
    };
    // A key's time belongs to the segment it starts, except the last, which ends segment 3 because
    // none follows. Bounds are key indexes; if they are equal, reversed or out of range, or the
    // time lies outside them, the result is -1.
    const Case cases[] = {
        {0, 0, 4, 0},   {9, 0, 4, 0},    {10, 0, 4, 1},  {24, 0, 4, 1}, {25, 0, 4, 2}, {39, 0, 4, 2},
        {40, 0, 4, 3},  {99, 0, 4, 3},   {100, 0, 4, 3}, {101, 0, 4, -1}, {-1, 0, 4, -1}, {30, 1, 3, 2},
        {12, 2, 4, -1}, {50, 2, 4, 3},   {50, 3, 3, -1}, {5, 4, 2, -1}, {5, -1, 4, -1}, {5, 0, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.findKey(c.time, c.lo, c.hi), c.segment) << c.time << " in " << c.lo << ".." << c.hi;
}

TEST(FxTCBSpline, FreshTwoAndOneKeySplines)
{
    // A fresh spline: every key at time 0, every segment of zero duration.
    TCBSpline fresh(500);
    EXPECT_EQ(fresh.numKeys, 500);
    const VectorFloat at0 = fresh.getPos(0.0f);
    // Dividing by the zero duration would make the fraction 0/0, so getPos needs a separate path
    // for it.
    EXPECT_FALSE(std::isnan(at0.x));
    expectVec(at0, 0, 0, 0, 0);
    expectVec(fresh.getPos(3.0f), 0, 0, 0, 0);

    // Equal key times give the segment's first key.
    TCBSpline equal(3);
    VectorFloat a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    equal.setKey(0, a, 0, 0, 0, 0);
    equal.setKey(1, b, 5, 0, 0, 0);
    equal.setKey(2, c, 5, 0, 0, 0);
    // Keys 1 and 2 share time 5, and the earlier one must win over c.
    expectVec(equal.getPos(5.0f), 4, 5, 6, 0);

    TCBSpline two(2);
    VectorFloat p(2, 0, 0), q(6, 4, 0);
    two.setKey(0, p, 0, 0, 0, 0);
    two.setKey(1, q, 8, 0, 0, 0);
    for (int t = 0; t <= 8; ++t)
        EXPECT_EQ(two.findKey(t, 0, 1), 0) << t;
    EXPECT_EQ(two.findKey(9, 0, 1), -1);
    expectVec(two.getPos(0.0f), 2, 0, 0);
    expectVec(two.getPos(8.0f), 6, 4, 0, 1e-3f);

    // Keys out of range are ignored; a count of 0 still makes one key.
    VectorFloat z(9, 9, 9);
    two.setKey(2, z, 1, 0, 0, 0);
    two.setKey(-1, z, 1, 0, 0, 0);
    expectVec(two.keys[0].position, 2, 0, 0, 0);
    TCBSpline none(0);
    EXPECT_EQ(none.numKeys, 1);
    expectVec(none.getPos(0.0f), 0, 0, 0, 0);
    expectVec(none.calcTo(0), 0, 0, 0, 0);
}

// getPos is written out per component for speed: bit for bit it is still the
// Hermite segment of calcTo and calcTi in the vector operators' order.
TEST(FxTCBSpline, PositionIsExactlyTheHermiteSegmentOfTheTangents)
{
    std::srand(7);
    auto unit = [] { return float(std::rand() % 2001 - 1000) / 1000.0f; };
    const int counts[] = {2, 3, 5, 500};
    for (int n : counts)
    {
        TCBSpline s(n);
        int time = std::rand() % 5;
        for (int i = 0; i < n; ++i)
        {
            // The order in which arguments draw from rand is unspecified, so compilers may build
            // different splines; the comparison below holds for whichever one results.
            VectorFloat p(unit() * 300, unit() * 200, unit() * 50);
            s.setKey(i, p, time, unit(), unit(), unit());
            // Steps of at least 1 keep durations above zero, which the division by d below relies
            // on.
            time += 1 + std::rand() % 40;
        }
        for (int sample = 0; sample < 2000; ++sample)
        {
            const float t = float(s.keys[0].time) + float(std::rand() % 100000) / 100000.0f *
                                                        float(s.keys[n - 1].time - s.keys[0].time);
            // Key times are non-negative integers here, so cutting t to an int cannot move it into
            // another segment.
            const int i = s.findKey(int(t), 0, n - 1);
            ASSERT_GE(i, 0);
            const float d = float(s.keys[i + 1].time - s.keys[i].time);
            const float f = (t - float(s.keys[i].time)) / d;
            const VectorFloat p0 = s.keys[i].position, p1 = s.keys[i + 1].position;
            const VectorFloat t0 = s.calcTo(i), t1 = s.calcTi(i + 1);
            // a and b are the square and cubic coefficients. Float addition is not associative, so
            // regrouping these terms, here or in getPos, can change the last bit and fail the
            // comparison.
            const VectorFloat a = 3.0f * (p1 - p0) - d * (2.0f * t0 + t1);
            const VectorFloat b = -2.0f * (p1 - p0) + d * (t0 + t1);
            const VectorFloat want = ((p0 + f * (d * t0)) + (f * f) * a) + ((f * f) * f) * b;
            const VectorFloat got = s.getPos(t);
            ASSERT_EQ(got.x, want.x) << n << " keys, t " << t;
            ASSERT_EQ(got.y, want.y) << n << " keys, t " << t;
            ASSERT_EQ(got.z, want.z) << n << " keys, t " << t;
        }
    }
}
