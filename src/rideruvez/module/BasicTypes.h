// Fixed-width integer types of the player library and its assertion.
#pragma once

#include <cstdint>

typedef int8_t zp_sbyte;
typedef uint8_t zp_ubyte;
typedef int16_t zp_sword;
typedef uint16_t zp_uword;
typedef int32_t zp_sint32;
typedef uint32_t zp_uint32;
typedef uint32_t zp_dword;

// Reports a broken programming invariant and ends the program (abort, so the
// crash handler still gets its chance to save the song).
[[noreturn]] void zpAssertionFailed(const char* expression, const char* file, int line,
                                    const char* function);

#define ZP_ASSERT(expr) \
    ((expr) ? (void)0 : zpAssertionFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))
