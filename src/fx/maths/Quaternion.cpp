/*
 * Does quaternion arithmetic in float and in wrapping 16.16 fixed point, and turns quaternions
 * into MatrixFP matrices. Neither matrix conversion normalises its input, so the result is a pure
 * rotation only for unit length; where that is not certain, call normalize on the float form
 * first.
 */
#include "maths/Quaternion.h"

#include "maths/fpmath.h"

#include <cmath>

QuaternionFP QuaternionFloat::convertToFixedPoint() const
{
    return QuaternionFP{floatToFixed(w), floatToFixed(x), floatToFixed(y), floatToFixed(z)};
}

void QuaternionFloat::normalize()
{
    const float n = static_cast<float>(std::sqrt(static_cast<double>(((w * w + x * x) + y * y) + z * z)));
    // The negated test also catches a NaN length; like a length of 0, it leaves the components as
    // they were.
    if (!(n > 0.0f))
        return;
    const float r = 1.0f / n;
    w *= r;
    x *= r;
    y *= r;
    z *= r;
}

QuaternionFloat operator*(QuaternionFloat q, float s)
{
    return QuaternionFloat(q.w * s, q.x * s, q.y * s, q.z * s);
}

QuaternionFloat operator+(QuaternionFloat a, QuaternionFloat b)
{
    return QuaternionFloat(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}

QuaternionFloat operator-(QuaternionFloat a, QuaternionFloat b)
{
    return QuaternionFloat(a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z);
}

QuaternionFloat operator*(QuaternionFloat a, QuaternionFloat b)
{
    // The order matters: a pure x times a pure y gives +z, the reverse gives -z.
    return QuaternionFloat(a.w * b.w - ((a.x * b.x + a.y * b.y) + a.z * b.z),
                           (a.w * b.x + a.x * b.w) + (a.y * b.z - a.z * b.y),
                           (a.w * b.y + a.y * b.w) + (a.z * b.x - a.x * b.z),
                           (a.w * b.z + a.z * b.w) + (a.x * b.y - a.y * b.x));
}

MatrixFP quaternionToMatrixFP(QuaternionFloat q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    MatrixFloat f;
    f.setID();
    // The signs make this the transpose of what the setRot methods build: cos(a / 2) in w and
    // sin(a / 2) in z gives setRotZ(-a), up to rounding. The matrix of a * b is therefore the
    // matrix of b times that of a.
    f.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    f.m[1] = 2.0f * x * y + 2.0f * w * z;
    f.m[2] = 2.0f * x * z - 2.0f * w * y;
    f.m[4] = 2.0f * x * y - 2.0f * w * z;
    f.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    f.m[6] = 2.0f * y * z + 2.0f * w * x;
    f.m[8] = 2.0f * x * z + 2.0f * w * y;
    f.m[9] = 2.0f * y * z - 2.0f * w * x;
    f.m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return MatrixFP(f);
}

QuaternionFP operator+(const QuaternionFP& a, const QuaternionFP& b)
{
    return QuaternionFP{wrapAdd(a.w, b.w), wrapAdd(a.x, b.x), wrapAdd(a.y, b.y), wrapAdd(a.z, b.z)};
}

QuaternionFP operator-(const QuaternionFP& a, const QuaternionFP& b)
{
    return QuaternionFP{wrapSub(a.w, b.w), wrapSub(a.x, b.x), wrapSub(a.y, b.y), wrapSub(a.z, b.z)};
}

QuaternionFP operator*(const QuaternionFP& q, int32_t s)
{
    return QuaternionFP{fpmul(s, q.w), fpmul(s, q.x), fpmul(s, q.y), fpmul(s, q.z)};
}

QuaternionFP operator*(const QuaternionFP& a, const QuaternionFP& b)
{
    const VectorFP va{a.x, a.y, a.z};
    const VectorFP vb{b.x, b.y, b.z};
    // The float product's sums in vector form; having va before vb in the last term fixes its
    // sign.
    const VectorFP v = (a.w * vb) + (b.w * va) + (va ^ vb);
    const int32_t w = wrapSub(wrapSub(wrapSub(fpmul(a.w, b.w), fpmul(a.x, b.x)), fpmul(a.y, b.y)), fpmul(a.z, b.z));
    return QuaternionFP{w, v.x, v.y, v.z};
}

MatrixFP quaternionToMatrixFP(const QuaternionFP& q)
{
    const int32_t w = q.w, x = q.x, y = q.y, z = q.z;
    auto twice = [](int32_t v) { return wrapShl(v, 1); };
    MatrixFP m;
    m.setID();
    // 0x8000 is one half, so doubling at the end gives 1 - 2yy - 2zz. With all four components at
    // 0x8000 each product is 0x4000, and row 0 becomes 0, 0x10000, 0.
    m.m[0] = twice(wrapSub(wrapSub(0x8000, fpmul(y, y)), fpmul(z, z)));
    m.m[1] = twice(wrapAdd(fpmul(x, y), fpmul(w, z)));
    m.m[2] = twice(wrapSub(fpmul(x, z), fpmul(w, y)));
    m.m[4] = twice(wrapSub(fpmul(x, y), fpmul(w, z)));
    m.m[5] = twice(wrapSub(wrapSub(0x8000, fpmul(x, x)), fpmul(z, z)));
    m.m[6] = twice(wrapAdd(fpmul(y, z), fpmul(w, x)));
    m.m[8] = twice(wrapAdd(fpmul(x, z), fpmul(w, y)));
    m.m[9] = twice(wrapSub(fpmul(y, z), fpmul(w, x)));
    m.m[10] = twice(wrapSub(wrapSub(0x8000, fpmul(x, x)), fpmul(y, y)));
    return m;
}
