// Digit counts, fixed-width number texts, hexadecimal parsing, line
// splitting and the text form of byte arrays.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

class KwTools
{
public:
    // 1 for 0 to 15, ..., 7 below 0x10000000, 8 from there on.
    static kw_int32 getHexNumDigits(kw_uint32 value);
    // Exactly `digits` upper-case digits from the value's low bits, then NUL.
    static void convertToHex(char* buffer, kw_uint32 value, kw_uint32 digits);
    // 1 for 0 to 9, ..., 9 below 1e9, 10 from there on.
    static kw_int32 getDecNumDigits(kw_uint32 value);
    // Exactly `digits` decimal digits with leading zeros, then NUL.
    static void convertToDec(char* buffer, kw_uint32 value, kw_uint32 digits);

    static kw_int32 getNibble(const char* text);
    static kw_int32 getByte(const char* text);
    static kw_int32 getWord(const char* text);
    static kw_uint32 getDWord(const char* text);

    // The text split at every '\n'; the caller deletes the vector (which
    // owns its strings).
    static KwSimpleVector<KwString>* extractStringList(const KwString& text);

    // 8 hex digits of the count, then 2 per byte.
    static KwString encodeByteArray(const kw_uint8* bytes, kw_uint32 count);
    // False, with the buffer untouched, unless the text holds exactly that
    // count and all its bytes.
    static bool decodeByteArray(kw_uint8* buffer, kw_uint32 count, const KwString& text);
};
