#include "maths/fpmath.h"

namespace
{

// The low 32 bits as a signed value, without an overflowing conversion.
inline int32_t low32(uint64_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return u <= 0x7FFFFFFFu ? static_cast<int32_t>(u) : -static_cast<int32_t>(~u) - 1;
}

// fpmul with a 64-bit second factor: the scale of a divisor of magnitude 1
// (3 << 30) does not fit a signed 32-bit integer.
inline int32_t mulWide(int64_t a, int64_t b)
{
    return low32(static_cast<uint64_t>((a * b) >> 16));
}

} // namespace

int32_t fpmul(int32_t a, int32_t b)
{
    return mulWide(a, b);
}

int32_t fpdiv(int32_t a, int32_t b)
{
    if (b == 0 || b == INT32_MIN)
        return 0;
    const bool negative = b < 0;
    const uint32_t m = negative ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);

    // Shift the divisor until bit 30 is set; the scale 3 << n centres it on 1.0.
    int64_t k = 3;
    uint32_t c = m;
    while ((c & 0x40000000u) == 0)
    {
        c <<= 1;
        k <<= 1;
    }

    int32_t d = mulWide(static_cast<int32_t>(m), k);
    int32_t n = mulWide(a, k);
    for (int step = 0; step < 3; ++step)
    {
        const int32_t f = 0x20000 - d;
        n = fpmul(f, n);
        if (step < 2)
            d = fpmul(f, d);
    }
    return negative ? low32(0u - static_cast<uint32_t>(n)) : n;
}

int32_t fpsqrt(int32_t x)
{
    // 64-bit working values: the trials stay signed comparisons without overflow.
    int64_t root = 0;
    int64_t rem = x;
    int64_t bit = int64_t(1) << 30;
    for (int i = 0; i < 16; ++i)
    {
        const int64_t trial = root + bit;
        if (rem >= trial)
        {
            rem -= trial;
            root = (root >> 1) + bit;
        }
        else
        {
            root >>= 1;
        }
        bit >>= 2;
    }
    if (root < rem)
        ++root;
    return static_cast<int32_t>(root << 8);
}
