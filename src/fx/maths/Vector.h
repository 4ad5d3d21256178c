// Three-component vectors in single-precision float (set-up work) and in
// 16.16 fixed point (per-frame work), with conversions between the two.
#pragma once

#include <cstdint>
#include <cstdio>

// Float to 16.16 by truncation towards zero; values beyond the int range
// saturate and NaN gives 0, so no conversion is undefined.
int32_t floatToFixed(float f);
// A double already scaled by 65536 to an int, truncated, saturating, NaN 0.
inline int32_t scaledToFixed(double scaled)
{
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}
// (int)f truncated towards zero, saturating, NaN 0: every float is a double.
inline int32_t floatToInt(float f)
{
    return scaledToFixed(f);
}
// 16.16 to float: (float)i times 1/65536.
float fixedToFloat(int32_t i);

// Wrapping 32-bit arithmetic without signed overflow.
inline int32_t wrap32(uint32_t u)
{
    return u <= 0x7FFFFFFFu ? static_cast<int32_t>(u) : -static_cast<int32_t>(~u) - 1;
}
inline int32_t wrapAdd(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapNeg(int32_t a)
{
    return wrap32(0u - static_cast<uint32_t>(a));
}
inline int32_t wrapShl(int32_t a, int n)
{
    return wrap32(static_cast<uint32_t>(a) << n);
}

struct VectorFP
{
    int32_t x;
    int32_t y;
    int32_t z;
};

class VectorFloat
{
public:
    float x;
    float y;
    float z;

    VectorFloat() {}
    VectorFloat(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit VectorFloat(const VectorFP& v) { set(v); }

    void set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
    }
    void set(const VectorFP& v);

    VectorFP convertToFixedPoint() const;
    float length() const;
    // A zero vector stays as it is.
    void normalize();
    // Three native floats; the count of the last read (1, or 0 at the end).
    size_t readFromFile(FILE* f);
};

VectorFloat operator+(VectorFloat a, VectorFloat b);
VectorFloat operator-(VectorFloat a, VectorFloat b);
VectorFloat operator-(VectorFloat a);
VectorFloat operator*(float s, VectorFloat a);
float operator*(VectorFloat a, VectorFloat b); // dot product
VectorFloat operator^(VectorFloat a, VectorFloat b); // cross product

// Sums and differences wrap.
VectorFP operator+(VectorFP a, VectorFP b);
VectorFP operator-(VectorFP a, VectorFP b);
VectorFP operator-(VectorFP a);
int32_t operator*(VectorFP a, VectorFP b); // dot product, wrapping
VectorFP operator^(VectorFP a, VectorFP b); // cross product
VectorFP operator*(int32_t s, VectorFP a);
