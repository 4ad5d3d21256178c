/*
 * Implements the float and 16.16 vector operators and the conversions between the two forms. The
 * fixed-point operators go through fpmul and the wrapping helpers, so an overflow wraps instead of
 * being undefined.
 */
#include "maths/Vector.h"

#include "maths/fpmath.h"

#include <cmath>

int32_t floatToFixed(float f)
{
    // The product stays single precision, as every converted value has been.
    const float scaled = f * 65536.0f;
    // Scaling by a power of two leaves truncation as the loss: 0.1 becomes 6553 and -0.1 becomes
    // -6553.
    return scaledToFixed(static_cast<double>(scaled));
}

float fixedToFloat(int32_t i)
{
    // A float holds 24 significant bits, so magnitudes above 256.0 can lose their lowest
    // fixed-point bits.
    return static_cast<float>(i) * (1.0f / 65536.0f);
}

void VectorFloat::set(const VectorFP& v)
{
    x = fixedToFloat(v.x);
    y = fixedToFloat(v.y);
    z = fixedToFloat(v.z);
}

VectorFP VectorFloat::convertToFixedPoint() const
{
    return VectorFP{floatToFixed(x), floatToFixed(y), floatToFixed(z)};
}

float VectorFloat::length() const
{
    return static_cast<float>(std::sqrt(static_cast<double>((x * x + y * y) + z * z)));
}

void VectorFloat::normalize()
{
    const float l = length();
    // A NaN length also fails this test and leaves the vector unchanged.
    if (l > 0.0f)
    {
        x /= l;
        y /= l;
        z /= l;
    }
}

size_t VectorFloat::readFromFile(FILE* f)
{
    size_t n = fread(&x, 4, 1, f);
    n = fread(&y, 4, 1, f);
    n = fread(&z, 4, 1, f);
    return n;
}

VectorFloat operator+(VectorFloat a, VectorFloat b)
{
    return VectorFloat(a.x + b.x, a.y + b.y, a.z + b.z);
}

VectorFloat operator-(VectorFloat a, VectorFloat b)
{
    return VectorFloat(a.x - b.x, a.y - b.y, a.z - b.z);
}

VectorFloat operator-(VectorFloat a)
{
    return VectorFloat(-a.x, -a.y, -a.z);
}

VectorFloat operator*(float s, VectorFloat a)
{
    return VectorFloat(s * a.x, s * a.y, s * a.z);
}

float operator*(VectorFloat a, VectorFloat b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

// The ^ operator binds looser than + and -, so a cross product inside a sum needs brackets.
VectorFloat operator^(VectorFloat a, VectorFloat b)
{
    return VectorFloat(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

VectorFP operator+(VectorFP a, VectorFP b)
{
    return VectorFP{wrapAdd(a.x, b.x), wrapAdd(a.y, b.y), wrapAdd(a.z, b.z)};
}

VectorFP operator-(VectorFP a, VectorFP b)
{
    return VectorFP{wrapSub(a.x, b.x), wrapSub(a.y, b.y), wrapSub(a.z, b.z)};
}

VectorFP operator-(VectorFP a)
{
    return VectorFP{wrapNeg(a.x), wrapNeg(a.y), wrapNeg(a.z)};
}

int32_t operator*(VectorFP a, VectorFP b)
{
    // Each product is rounded down before the sum. (128.0, 128.0, 0) with itself reaches 32768.0
    // and wraps to -32768.0, so keep operands small.
    return wrapAdd(wrapAdd(fpmul(a.x, b.x), fpmul(a.y, b.y)), fpmul(a.z, b.z));
}

VectorFP operator^(VectorFP a, VectorFP b)
{
    return VectorFP{wrapSub(fpmul(a.y, b.z), fpmul(a.z, b.y)), wrapSub(fpmul(a.z, b.x), fpmul(a.x, b.z)),
                    wrapSub(fpmul(a.x, b.y), fpmul(a.y, b.x))};
}

VectorFP operator*(int32_t s, VectorFP a)
{
    // The factor is 16.16 too: 0x8000 halves the vector.
    return VectorFP{fpmul(a.x, s), fpmul(a.y, s), fpmul(a.z, s)};
}
