/*
 * Converts numbers to and from fixed-width text, splits text into lines and turns byte arrays into
 * hexadecimal text and back. The parsers stack up: getDWord reads two words, each word two bytes,
 * each byte two nibbles. They check no lengths, so the caller must make sure that enough
 * characters are there, as decodeByteArray does before it parses.
 */
#include "core/KwTools.h"

static const char hexDigits[] = "0123456789ABCDEF";

kw_int32 KwTools::getHexNumDigits(kw_uint32 value)
{
    kw_int32 count = 1;
    // The limit of 8 also keeps the shift below 32, beyond which it would be undefined.
    while (count < 8 && (value >> (4 * count)) != 0)
        count++;
    return count;
}

// The buffer needs digits + 1 bytes. Too few digits drop the high ones: 0x1234 with 2 gives "34".
void KwTools::convertToHex(char* buffer, kw_uint32 value, kw_uint32 digits)
{
    for (kw_uint32 i = 0; i < digits; i++) {
        const kw_uint32 shift = 4 * (digits - 1 - i);
        buffer[i] = shift < 32 ? hexDigits[(value >> shift) & 15] : '0';
    }
    buffer[digits] = '\0';
}

kw_int32 KwTools::getDecNumDigits(kw_uint32 value)
{
    kw_int32 count = 1;
    // 64 bits wide because the divisor reaches 10000000000 for ten-digit values.
    uint64_t divisor = 10;
    while (count < 10 && value / divisor != 0) {
        count++;
        divisor *= 10;
    }
    return count;
}

void KwTools::convertToDec(char* buffer, kw_uint32 value, kw_uint32 digits)
{
    for (kw_uint32 i = 0; i < digits; i++) {
        const kw_uint32 power = digits - 1 - i;
        if (power > 9) {
            buffer[i] = '0';
            continue;
        }
        uint64_t divisor = 1;
        for (kw_uint32 k = 0; k < power; k++)
            divisor *= 10;
        // For 75 with 3 digits, the divisors 100, 10 and 1 give 0, 7 and 5, so "075".
        buffer[i] = hexDigits[(value / divisor) % 10];
    }
    buffer[digits] = '\0';
}

kw_int32 KwTools::getNibble(const char* text)
{
    const char c = *text;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // A character that isn't a hex digit counts as 0, so callers can't tell it from a real '0'.
    return 0;
}

kw_int32 KwTools::getByte(const char* text)
{
    return getNibble(text) * 16 + getNibble(text + 1);
}

kw_int32 KwTools::getWord(const char* text)
{
    return getByte(text) * 256 + getByte(text + 2);
}

kw_uint32 KwTools::getDWord(const char* text)
{
    return static_cast<kw_uint32>(getWord(text)) << 16 | static_cast<kw_uint32>(getWord(text + 4));
}

KwSimpleVector<KwString>* KwTools::extractStringList(const KwString& text)
{
    KwSimpleVector<KwString>* lines = new KwSimpleVector<KwString>(16, true);
    const char* s = text.getStrBuffer();
    const char* start = s;
    for (const char* p = s; *p; p++) {
        if (*p == '\n') {
            lines->add(new KwString(start, static_cast<kw_uint32>(p - start)));
            start = p + 1;
        }
    }
    // Text after the last newline is added only if there is some: "a\nb\n" gives two lines and an
    // empty text none, while "a\n\nb" keeps its empty middle line.
    if (*start)
        lines->add(new KwString(start));
    return lines;
}

KwString KwTools::encodeByteArray(const kw_uint8* bytes, kw_uint32 count)
{
    // Two bytes 0x0A and 0xFF become "000000020AFF": 8 digits of count, 4 of data, plus the NUL.
    char* buffer = new char[8 + 2 * static_cast<size_t>(count) + 1];
    convertToHex(buffer, count, 8);
    for (kw_uint32 i = 0; i < count; i++) {
        buffer[8 + 2 * i] = hexDigits[bytes[i] >> 4];
        buffer[9 + 2 * i] = hexDigits[bytes[i] & 15];
    }
    buffer[8 + 2 * count] = '\0';
    KwString result(buffer);
    delete[] buffer;
    return result;
}

bool KwTools::decodeByteArray(kw_uint8* buffer, kw_uint32 count, const KwString& text)
{
    const char* s = text.getStrBuffer();
    const kw_uint32 len = text.length();
    if (len < 8 || getDWord(s) != count)
        return false;
    // A text cut short is refused rather than read past its end.
    if ((len - 8) / 2 < count)
        return false;
    for (kw_uint32 i = 0; i < count; i++)
        buffer[i] = static_cast<kw_uint8>(getByte(s + 8 + 2 * i));
    return true;
}
