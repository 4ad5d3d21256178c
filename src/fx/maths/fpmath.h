// 16.16 fixed point: a signed 32-bit integer whose value is the integer / 65536.
// Additions and subtractions are plain integer ones; n << 16 converts from an
// integer, v >> 16 back (rounding towards minus infinity).
#pragma once

#include <cstdint>

// Bits 16..47 of the exact 64-bit product: truncates towards minus infinity and
// wraps when the product leaves the 32-bit range.
int32_t fpmul(int32_t a, int32_t b);

// a / b by a normalised reciprocal and three Goldschmidt steps, without a
// division instruction. Results tend to be one unit low; meaningful for
// |b| >= 2 and quotients below about 21845.0 in magnitude. A divisor of 0 or
// -2^31 gives 0.
int32_t fpdiv(int32_t a, int32_t b);

// The square root with a resolution of 1/256 (low 8 bits zero); negative
// arguments give 0.
int32_t fpsqrt(int32_t x);

// Quotients at or beyond this magnitude (in whole units) wrap inside fpdiv.
constexpr int32_t kFpDivQuotientLimit = 21845;
