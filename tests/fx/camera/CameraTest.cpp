/*
 * Checks the camera's fixed-point view matrix against plain double arithmetic. Eye and target go
 * in as 16.16 vectors, and the matrix has to carry the eye to the origin and the target onto the Z
 * axis at its true distance. The inverse is expected to hold the rotation alone, so it must not
 * depend on where the camera stands. Directions that leave an angle undefined still have to give
 * bounded entries.
 */
#include "camera/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

VectorFP fx(double x, double y, double z)
{
    // The casts cut towards zero: 0.3 becomes 19660, not 19660.8. Coordinates have to lie from
    // -32768 to just below 32768 to fit int32_t.
    return VectorFP{int32_t(x * 65536.0), int32_t(y * 65536.0), int32_t(z * 65536.0)};
}

} // namespace

TEST(FxCamera, TargetsMapOntoThePositiveZAxis)
{
    struct Case
    {
        double ex, ey, ez, tx, ty, tz;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1},    {0, 0, 0, 1, 0, 0},     {0, 0, 0, 0, 1, 1},   {0, 0, 0, -1, 0, 0},
        {0, 0, 0, 0, 0, -1},   {1, 2, 3, 4, -2, 7},    {-5, 0, 2, 3, 6, -4}, {10, -3, 8, -20, 15, 30},
        {0, 0, 0, 0.3, -2, 0.1}, {100, 50, -80, -100, -40, 120},
    };
    for (const Case& c : cases)
    {
        VectorFP eye = fx(c.ex, c.ey, c.ez), target = fx(c.tx, c.ty, c.tz);
        Camera cam(eye, target);
        const MatrixFP m = cam.getMatrix();
        const VectorFP v = m * target;
        const double dist = std::sqrt((c.tx - c.ex) * (c.tx - c.ex) + (c.ty - c.ey) * (c.ty - c.ey) +
                                      (c.tz - c.ez) * (c.tz - c.ez));
        // The float angles limit the accuracy: 2 units at distance 1, growing with it.
        // The translation passes through three truncated products too.
        const double eyeSize = std::sqrt(c.ex * c.ex + c.ey * c.ey + c.ez * c.ez);
        // In units of 1/65536. For eye (1, 2, 3) and target (4, -2, 7), dist is 6.40 and eyeSize
        // 3.74, so tol is about 35 against an expected z of about 419635.
        const double tol = 2.0 + 4.0 * dist + 2 * eyeSize;
        EXPECT_NEAR(v.x, 0, tol) << c.tx << "," << c.ty << "," << c.tz;
        EXPECT_NEAR(v.y, 0, tol) << c.tx << "," << c.ty << "," << c.tz;
        EXPECT_NEAR(v.z, dist * 65536.0, tol) << c.tx << "," << c.ty << "," << c.tz;
        const VectorFP e = m * eye;
        EXPECT_NEAR(e.x, 0, 2 + 2 * eyeSize);
        EXPECT_NEAR(e.y, 0, 2 + 2 * eyeSize);
        EXPECT_NEAR(e.z, 0, 2 + 2 * eyeSize);

        // The inverse undoes the view rotation.
        MatrixFP rot = m;
        // The inverse has no translation to cancel the one in m, so it has to go before the
        // product can be the identity. Indices divisible by 5 (0, 5, 10, 15) are the diagonal.
        rot.stripTranslation();
        const MatrixFP id = cam.getMatrixInverse() * rot;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 0x10000 : 0, 6) << i;
    }
}

TEST(FxCamera, StraightAheadRollAndShifts)
{
    Camera cam;
    cam.target = fx(0, 0, 1);
    const MatrixFP m = cam.getMatrix(), inv = cam.getMatrixInverse();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 0x10000 : 0) << i;
        EXPECT_EQ(inv.m[i], (i % 5 == 0) ? 0x10000 : 0) << i;
    }
    cam.roll = 90.0f;
    MatrixFP z;
    // Roll is given in degrees and turns the view the opposite way: 90 has to match a Z rotation
    // by -90 degrees exactly.
    z.setRotZ(float(-M_PI / 2));
    const MatrixFP r = cam.getMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.m[i], z.m[i]) << i;

    // Moving both points alike changes only the translation.
    cam.roll = 30.0f;
    // Both pairs look along (3, -2, 2), and their coordinates are exact in 16.16, so the rotations
    // can be compared without a tolerance.
    cam.position = fx(1, 2, 3);
    cam.target = fx(4, 0, 5);
    const MatrixFP a = cam.getMatrix(), ai = cam.getMatrixInverse();
    cam.position = fx(-9, 12, 3.5);
    cam.target = fx(-6, 10, 5.5);
    const MatrixFP b = cam.getMatrix(), bi = cam.getMatrixInverse();
    for (int i = 0; i < 16; ++i)
    {
        // Entries 3, 7 and 11 hold the translation. The inverse is compared in full, these entries
        // included.
        if (i != 3 && i != 7 && i != 11)
        {
            EXPECT_EQ(a.m[i], b.m[i]) << i;
        }
        EXPECT_EQ(ai.m[i], bi.m[i]) << i;
    }
}

TEST(FxCamera, TargetAboveBelowOrAtTheEyeGivesFiniteAngles)
{
    // Straight up and straight down leave no horizontal direction to take an angle from; the last
    // target equals the eye and leaves no direction at all.
    const double targets[][3] = {{0, 5, 0}, {0, -5, 0}, {0, 0, 0}};
    for (const auto& t : targets)
    {
        Camera cam;
        cam.target = fx(t[0], t[1], t[2]);
        const MatrixFP m = cam.getMatrix();
        // Rotation entries stay in range (no NaN conversions): |m| <= 1.0.
        for (int i = 0; i < 16; ++i)
            EXPECT_LE(std::abs(m.m[i]), 0x10000) << i;
    }
    Camera at;
    const MatrixFP m = at.getMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 0x10000 : 0) << i;
}
