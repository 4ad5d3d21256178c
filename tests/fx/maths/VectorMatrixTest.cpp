/*
 * Checks the fixed-point and float vectors, matrices and quaternions against closed formulas, a
 * double-precision product and each other. Matrices are stored row by row and act on column
 * vectors, so the translation sits in elements 3, 7 and 11 and the rightmost factor applies first.
 * Quaternions convert to the transposes of the matrices that the setRot methods build. Tolerances
 * on fixed-point values count units of 1/65536, and 0 is used where the arithmetic must agree
 * exactly.
 */
#include "maths/Matrix.h"
#include "maths/Quaternion.h"
#include "maths/Vector.h"
#include "maths/fpmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

const float kPi = 3.14159265358979f;

// A double-precision reference of a 16.16 matrix.
struct RefMatrix
{
    double m[16];
};

RefMatrix toRef(const MatrixFP& a)
{
    // A double holds each 32-bit element exactly, so the reference starts from the same already
    // truncated entries and what is measured is the error of the product alone.
    RefMatrix r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] / 65536.0;
    return r;
}

RefMatrix refProduct(const RefMatrix& a, const RefMatrix& b)
{
    RefMatrix r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            // Row times column, summed in double, so none of the truncation of the 16.16 product
            // enters the reference.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * row + k] * b.m[4 * k + col];
            r.m[4 * row + col] = s;
        }
    return r;
}

void expectNear(const MatrixFP& a, const RefMatrix& r, int units)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], r.m[i] * 65536.0, units) << "element " << i;
}

void expectNear(const MatrixFP& a, const MatrixFP& b, int units)
{
    // EXPECT_NEAR compares as doubles, so elements of opposite sign cannot overflow in the
    // subtraction.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], units) << "element " << i;
}

MatrixFP transpose(const MatrixFP& a)
{
    MatrixFP t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[4 * c + r] = a.m[4 * r + c];
    return t;
}

MatrixFP identity()
{
    MatrixFP m;
    m.setID();
    return m;
}

} // namespace

TEST(FxConversion, FloatToFixedTable)
{
    struct Case
    {
        float f;
        int32_t fixed;
    };
    // Conversion saturates, unlike the wrapping vector operators tested below: 40000 lies beyond
    // the 16.16 limit of just under 32768 and stops at INT32_MAX. Infinities do the same and NaN
    // becomes 0.
    const Case cases[] = {
        {1.0f, 0x10000},
        {-1.0f, -0x10000},
        {0.5f, 0x8000},
        {-0.00001f, 0}, // truncation towards zero, not -1
        {1.0f / 65536.0f, 1},
        {40000.0f, INT32_MAX},
        {-40000.0f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatToFixed(c.f), c.fixed) << c.f;
    EXPECT_FLOAT_EQ(fixedToFloat(0x18000), 1.5f);
    EXPECT_FLOAT_EQ(fixedToFloat(-0x8000), -0.5f);
}

TEST(FxVector, FloatOperations)
{
    const VectorFloat a(1, 2, 3), b(4, -5, 6);
    EXPECT_FLOAT_EQ(a * b, 4 - 10 + 18);
    // The cross product uses ^, which binds more loosely than +, - and ==, so it needs brackets
    // inside larger expressions. Here it gives (27, 6, -13), and the dot product with a is 27 + 12
    // - 39 = 0.
    const VectorFloat c = a ^ b;
    EXPECT_FLOAT_EQ(c.x, 2 * 6 - 3 * -5);
    EXPECT_FLOAT_EQ(c.y, 3 * 4 - 1 * 6);
    EXPECT_FLOAT_EQ(c.z, 1 * -5 - 2 * 4);
    EXPECT_FLOAT_EQ(c * a, 0.0f);
    EXPECT_FLOAT_EQ(c * b, 0.0f);
    const VectorFloat d = 2.0f * a - (-b);
    EXPECT_FLOAT_EQ(d.x, 6);
    EXPECT_FLOAT_EQ(d.y, -1);
    EXPECT_FLOAT_EQ(d.z, 12);

    VectorFloat n(3, 0, 4);
    EXPECT_FLOAT_EQ(n.length(), 5.0f);
    n.normalize();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    // Dividing by a length of zero would give NaN, so normalize has to leave this vector as it is.
    VectorFloat zero(0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    const VectorFP f = VectorFloat(1.5f, -2.0f, 0.25f).convertToFixedPoint();
    EXPECT_EQ(f.x, 0x18000);
    EXPECT_EQ(f.y, -0x20000);
    EXPECT_EQ(f.z, 0x4000);
    const VectorFloat back(f);
    EXPECT_FLOAT_EQ(back.x, 1.5f);
    EXPECT_FLOAT_EQ(back.y, -2.0f);
}

TEST(FxVector, FixedOperationsWrap)
{
    const VectorFP a{0x10000, 0x20000, 0x30000}, b{0x40000, -0x50000, 0x60000};
    EXPECT_EQ(a * b, (4 - 10 + 18) * 0x10000);
    const VectorFP c = a ^ b;
    EXPECT_EQ(c.x, (2 * 6 - 3 * -5) * 0x10000);
    EXPECT_EQ(c.y, (3 * 4 - 1 * 6) * 0x10000);
    EXPECT_EQ(c.z, (1 * -5 - 2 * 4) * 0x10000);
    const VectorFP s = 0x8000 * a;
    EXPECT_EQ(s.x, 0x8000);
    EXPECT_EQ(s.z, 0x18000);

    // Signed overflow is undefined in C++, so the operators have to wrap by another route, such as
    // unsigned arithmetic. INT32_MIN is its own negative under that rule.
    const VectorFP big{INT32_MAX, INT32_MIN, 0};
    const VectorFP one{1, 1, 0};
    const VectorFP sum = big + one;
    EXPECT_EQ(sum.x, INT32_MIN);
    const VectorFP diff = big - one;
    EXPECT_EQ(diff.y, INT32_MAX);
    EXPECT_EQ((-big).y, INT32_MIN);
}

TEST(FxMatrix, SingleAxisRotationsAgainstCosAndSin)
{
    const float angles[] = {0.0f, 0.3f, -1.2f, kPi / 2, kPi, 2.5f, -3.0f};
    for (float a : angles)
    {
        const int32_t c = static_cast<int32_t>(std::cos(double(a)) * 65536.0);
        const int32_t s = static_cast<int32_t>(std::sin(double(a)) * 65536.0);
        // Truncation towards zero is symmetric, so this equals -s. For 0.3 the sine scales to
        // about 19367.2, giving 19367 and -19367; rounding down would give -19368 instead.
        const int32_t ns = static_cast<int32_t>(std::sin(double(a)) * -65536.0);
        MatrixFP x, y, z;
        x.setRotX(a);
        y.setRotY(a);
        z.setRotZ(a);
        const int32_t one = 0x10000;
        // Positive angles turn Y towards Z, Z towards X and X towards Y, which is why the negated
        // sine lies below the diagonal for the Y axis and above it for the other two.
        const int32_t ex[16] = {one, 0, 0, 0, 0, c, ns, 0, 0, s, c, 0, 0, 0, 0, one};
        const int32_t ey[16] = {c, 0, s, 0, 0, one, 0, 0, ns, 0, c, 0, 0, 0, 0, one};
        const int32_t ez[16] = {c, ns, 0, 0, s, c, 0, 0, 0, 0, one, 0, 0, 0, 0, one};
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(x.m[i], ex[i]) << a << " X " << i;
            EXPECT_EQ(y.m[i], ey[i]) << a << " Y " << i;
            EXPECT_EQ(z.m[i], ez[i]) << a << " Z " << i;
        }
        MatrixFloat fz;
        fz.setRotZ(a);
        EXPECT_FLOAT_EQ(fz.m[0], float(std::cos(double(a))));
        EXPECT_FLOAT_EQ(fz.m[1], -float(std::sin(double(a))));
        EXPECT_FLOAT_EQ(fz.m[4], float(std::sin(double(a))));
    }

    struct Exact
    {
        float angle;
        int32_t m0, m1, m4, m5;
    };
    // The sine of the float nearest to pi / 2 is a hair under 1 in double, and truncation makes it
    // 0xFFFF. Computed in float it would round to 1.0 and give 0x10000, so these rows also require
    // the double-precision functions.
    const Exact exact[] = {
        {0.0f, 0x10000, 0, 0, 0x10000},
        {kPi / 2, 0, -0xFFFF, 0xFFFF, 0},
        {kPi, -0xFFFF, 0, 0, -0xFFFF},
    };
    for (const Exact& e : exact)
    {
        MatrixFP z;
        z.setRotZ(e.angle);
        EXPECT_EQ(z.m[0], e.m0) << e.angle;
        EXPECT_EQ(z.m[1], e.m1) << e.angle;
        EXPECT_EQ(z.m[4], e.m4) << e.angle;
        EXPECT_EQ(z.m[5], e.m5) << e.angle;
    }
    MatrixFP z0;
    z0.setRotZ(0.0f);
    expectNear(z0, identity(), 0);
}

TEST(FxMatrix, ProductsAgainstDoubleReference)
{
    struct Case
    {
        float ax, ay, az;
        VectorFP t;
    };
    const Case cases[] = {
        {0.1f, 0.2f, 0.3f, {0x10000, 0x20000, -0x30000}},
        {-1.0f, 2.0f, 0.5f, {0, 0x123456, 0x8000}},
        {3.0f, -2.5f, 1.5f, {-0x500000, 0x10, 0x7FFF}},
    };
    for (const Case& c : cases)
    {
        MatrixFP x, y, z, t;
        x.setRotX(c.ax);
        y.setRotY(c.ay);
        z.setRotZ(c.az);
        t.setTranslate(c.t);
        // Applied to a vector, this moves first and then turns about Y, X and Z. Each fixed
        // product truncates, so the allowance of 6 units covers three products in a row.
        const MatrixFP m = z * (x * (y * t));
        const RefMatrix ref = refProduct(toRef(z), refProduct(toRef(x), refProduct(toRef(y), toRef(t))));
        expectNear(m, ref, 6);

        const VectorFP v{0x28000, -0x14000, 0x30000};
        // This is (2.5, -1.25, 3.0). The fourth component is an implied 1, so the translation is
        // added whole and loses nothing.
        const VectorFP r = m * v;
        // Against the product's own matrix: three truncations per row.
        const RefMatrix R = toRef(m);
        const double vx = v.x / 65536.0, vy = v.y / 65536.0, vz = v.z / 65536.0;
        EXPECT_NEAR(r.x, (R.m[0] * vx + R.m[1] * vy + R.m[2] * vz + R.m[3]) * 65536.0, 3);
        EXPECT_NEAR(r.y, (R.m[4] * vx + R.m[5] * vy + R.m[6] * vz + R.m[7]) * 65536.0, 3);
        EXPECT_NEAR(r.z, (R.m[8] * vx + R.m[9] * vy + R.m[10] * vz + R.m[11]) * 65536.0, 3);

        MatrixFP stripped = m;
        stripped.stripTranslation();
        // Equality is exact because t has the identity as its rotation part and multiplying by
        // 0x10000 loses nothing: y * t keeps the rotation elements of y bit for bit, so both
        // chains truncate alike.
        const MatrixFP rot = z * (x * y);
        expectNear(stripped, rot, 0);
        EXPECT_EQ(stripped.m[3], 0);
        EXPECT_EQ(stripped.m[7], 0);
        EXPECT_EQ(stripped.m[11], 0);
        EXPECT_EQ(stripped.m[15], 0x10000);
    }
}

TEST(FxMatrix, FloatProductAndTransform)
{
    MatrixFloat r, t;
    r.setRotZ(kPi / 2);
    t.setTranslate(VectorFloat(1, 2, 3));
    const VectorFloat v = (t * r) * VectorFloat(1, 0, 0);
    EXPECT_NEAR(v.x, 1.0f, 1e-6);
    EXPECT_NEAR(v.y, 3.0f, 1e-6); // X turned onto Y, then moved
    EXPECT_NEAR(v.z, 3.0f, 1e-6);
    MatrixFloat s;
    // Subtracting the vector that t adds makes s * t the identity, so the point comes back
    // unchanged.
    s.setSubtract(VectorFloat(1, 2, 3));
    const VectorFloat o = (s * t) * VectorFloat(5, 6, 7);
    EXPECT_FLOAT_EQ(o.x, 5);
    EXPECT_FLOAT_EQ(o.z, 7);
    // s still holds the subtraction, so setScale must overwrite the whole matrix; a leftover
    // offset of -2 would turn the expected y of 3 into 1.
    s.setScale(VectorFloat(2, 3, 4));
    const VectorFloat sc = s * VectorFloat(1, 1, 1);
    EXPECT_FLOAT_EQ(sc.y, 3);
    EXPECT_FLOAT_EQ(s.m[15], 1);

    MatrixFP fs;
    fs.setScale(VectorFloat(2, 0.5f, -1));
    EXPECT_EQ(fs.m[0], 0x20000);
    EXPECT_EQ(fs.m[5], 0x8000);
    EXPECT_EQ(fs.m[10], -0x10000);
    EXPECT_EQ(fs.m[15], 0x10000);
    EXPECT_EQ(fs.m[1], 0);
    const MatrixFP conv(t);
    EXPECT_EQ(conv.m[3], 0x10000);
    EXPECT_EQ(conv.m[11], 0x30000);
}

TEST(FxMatrix, RotXYZTurnsAboutZThenXThenY)
{
    const float triples[][3] = {{0.4f, 0.0f, 0.0f}, {0.3f, -0.7f, 1.1f}, {2.0f, 1.0f, -2.5f}};
    for (const auto& t : triples)
    {
        MatrixFP xyz, x, y, z;
        xyz.setRotXYZ(t[0], t[1], t[2]);
        x.setRotX(t[0]);
        y.setRotY(t[1]);
        z.setRotZ(t[2]);
        // The grouping matters as well as the order: y * (x * z) truncates at other places and
        // need not match to the last unit.
        expectNear(xyz, (y * x) * z, 0);
        // Applied to a vector: the Z turn first.
        const VectorFP v{0x10000, 0x8000, -0x4000};
        const VectorFP a = xyz * v;
        // Turning the vector step by step truncates after each matrix rather than in the combined
        // one, hence the 4 units.
        const VectorFP b = y * (x * (z * v));
        EXPECT_NEAR(a.x, b.x, 4);
        EXPECT_NEAR(a.y, b.y, 4);
        EXPECT_NEAR(a.z, b.z, 4);
    }
    MatrixFP xyz, x;
    // With the other angles at zero, their matrices are exact identities and the result must equal
    // the X rotation without any tolerance.
    xyz.setRotXYZ(0.9f, 0.0f, 0.0f);
    x.setRotX(0.9f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(xyz.m[i], x.m[i]);
}

TEST(FxQuaternion, MatricesAreTransposedRotations)
{
    const QuaternionFloat id(1, 0, 0, 0);
    expectNear(quaternionToMatrixFP(id), identity(), 0);
    expectNear(quaternionToMatrixFP(id.convertToFixedPoint()), identity(), 0);

    const float thetas[] = {0.3f, 1.0f, -2.0f, 3.0f};
    for (float th : thetas)
    {
        // A unit quaternion carries half the rotation angle: the cosine goes into w, which comes
        // first in the constructor, and the sine into the component of the axis.
        const float c = std::cos(th / 2), s = std::sin(th / 2);
        struct Axis
        {
            QuaternionFloat q;
            // A pointer to the setter lets one loop compare each axis with its own rotation
            // matrix.
            void (MatrixFP::*rot)(float);
        };
        const Axis axes[] = {{QuaternionFloat(c, s, 0, 0), &MatrixFP::setRotX},
                             {QuaternionFloat(c, 0, s, 0), &MatrixFP::setRotY},
                             {QuaternionFloat(c, 0, 0, s), &MatrixFP::setRotZ}};
        for (const Axis& axis : axes)
        {
            MatrixFP r;
            (r.*axis.rot)(th);
            const MatrixFP rt = transpose(r);
            expectNear(quaternionToMatrixFP(axis.q), rt, 3);
            // Here the quaternion is cut to 16.16 before its components are multiplied, so its own
            // error feeds into the matrix and the bound doubles.
            expectNear(quaternionToMatrixFP(axis.q.convertToFixedPoint()), rt, 6);
        }
        MatrixFP z;
        z.setRotZ(th);
        const MatrixFP qm = quaternionToMatrixFP(QuaternionFloat(c, 0, 0, s));
        // Checks the sign without the transpose helper: setRotZ puts the negated sine in element
        // 1, this conversion the positive one.
        EXPECT_NEAR(qm.m[1], std::sin(th) * 65536.0, 3);
        EXPECT_NEAR(qm.m[4], -std::sin(th) * 65536.0, 3);
    }
}

TEST(FxQuaternion, HamiltonProductsMatchMatrixProductsInReverse)
{
    QuaternionFloat p(0.9f, 0.2f, -0.3f, 0.1f), q(0.5f, -0.4f, 0.6f, 0.3f);
    // The squared lengths start at 0.95 and 0.86, and the product rule below is checked for
    // rotations, so both need unit length first.
    p.normalize();
    q.normalize();
    const MatrixFP mp = quaternionToMatrixFP(p), mq = quaternionToMatrixFP(q);
    // The transposes multiply in reverse: M(p q) = M(q) M(p).
    expectNear(quaternionToMatrixFP(p * q), mq * mp, 6);
    const QuaternionFP fp = p.convertToFixedPoint(), fq = q.convertToFixedPoint();
    const QuaternionFP fpq = fp * fq;
    const QuaternionFloat pq = p * q;
    EXPECT_NEAR(fpq.w, pq.w * 65536.0f, 4);
    EXPECT_NEAR(fpq.x, pq.x * 65536.0f, 4);
    EXPECT_NEAR(fpq.y, pq.y * 65536.0f, 4);
    EXPECT_NEAR(fpq.z, pq.z * 65536.0f, 4);
    // The fixed product already carries an error of a few units, which the conversion to a matrix
    // enlarges, so the bound is twice that of the float path.
    expectNear(quaternionToMatrixFP(fpq), mq * mp, 12);

    // i j = k
    const QuaternionFloat k = QuaternionFloat(0, 1, 0, 0) * QuaternionFloat(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(k.w, 0);
    EXPECT_FLOAT_EQ(k.z, 1);
    const QuaternionFP kf = QuaternionFP{0, 0x10000, 0, 0} * QuaternionFP{0, 0, 0x10000, 0};
    EXPECT_EQ(kf.w, 0);
    EXPECT_EQ(kf.x, 0);
    EXPECT_EQ(kf.y, 0);
    EXPECT_EQ(kf.z, 0x10000);

    // Integer addition and subtraction undo each other exactly, so w must return unchanged; the
    // float version below needs EXPECT_FLOAT_EQ for the same round trip.
    const QuaternionFP sum = fp + fq - fq;
    EXPECT_EQ(sum.w, fp.w);
    const QuaternionFP half = QuaternionFP{0x20000, 0x10000, -0x10000, 0} * 0x8000;
    EXPECT_EQ(half.w, 0x10000);
    EXPECT_EQ(half.y, -0x8000);
    const QuaternionFloat d = (p + q - q) * 2.0f;
    EXPECT_FLOAT_EQ(d.w, 2 * p.w);
}

TEST(FxQuaternion, NormalizeAndTheZeroQuaternion)
{
    QuaternionFloat q(2, 0, 0, 0);
    q.normalize();
    EXPECT_FLOAT_EQ(q.w, 1);
    // The length is 2, so each component becomes 0.5.
    QuaternionFloat h(1, 1, 1, 1);
    h.normalize();
    EXPECT_FLOAT_EQ(h.x, 0.5f);
    QuaternionFloat zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero.w, 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}
