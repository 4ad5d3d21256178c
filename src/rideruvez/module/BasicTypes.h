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

// Results of the library's load operations (module readers, loadModule,
// instruments and sample files) and some others: 0 success, negative the kind
// of failure. Callers and files of results rely on the values.
namespace Results {

constexpr zp_sint32 Success = 0;
constexpr zp_sint32 Corrupt = -7;         // bad or incomplete data, memory ran out, or validation failed
constexpr zp_sint32 Unsupported = -8;     // a variant the reader does not take, or a file that cannot be opened
constexpr zp_sint32 UnknownFormat = -9;   // no reader recognises the file
// Memory that ran out is reported as Corrupt is; the name says why at the failing call.
constexpr zp_sint32 OutOfMemory = Corrupt;

} // namespace Results

// Reports a broken programming invariant and ends the program (abort, so the
// crash handler still gets its chance to save the song).
[[noreturn]] void zpAssertionFailed(const char* expression, const char* file, int line,
                                    const char* function);

#define ZP_ASSERT(expr) \
    ((expr) ? (void)0 : zpAssertionFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))
