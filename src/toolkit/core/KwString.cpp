/*
 * Implements a text that owns one heap buffer, which is never null and always NUL-terminated. The
 * stored size counts allocated bytes, not characters: assignment reuses a buffer that is large
 * enough, so the size may exceed the length plus one, and the length is measured afresh by
 * scanning for the NUL. Edits such as append, insertAt and deleteAt build a complete new buffer
 * first and then hand it to replaceBuffer. The extension methods build on stripExtension, except
 * getExtension, which does its own scan.
 */
#include "core/KwString.h"

#include <cctype>
#include <cstring>

static char* allocText(kw_uint32 size)
{
    char* buffer = new char[size];
    buffer[0] = '\0';
    return buffer;
}

KwString::KwString() : text(allocText(1)), size(1) {}

KwString::KwString(const char* t)
{
    if (t == nullptr)
        t = "";
    const kw_uint32 len = static_cast<kw_uint32>(std::strlen(t));
    size = len + 1;
    text = new char[size];
    std::memcpy(text, t, size);
}

// Takes len bytes as they are, so t needs no terminator but must have that many readable. A NUL
// among them is copied, yet length() will stop at it.
KwString::KwString(const char* t, kw_uint32 len)
{
    if (t == nullptr)
        len = 0;
    size = len + 1;
    text = new char[size];
    if (len)
        std::memcpy(text, t, len);
    text[len] = '\0';
}

KwString::KwString(const KwString& other) : text(new char[other.size]), size(other.size)
{
    std::memcpy(text, other.text, size);
}

KwString::~KwString()
{
    delete[] text;
}

// Takes ownership of buffer, which must come from new[]. The old text is freed here, so whatever
// is copied from it has to be copied before the call.
void KwString::replaceBuffer(char* buffer, kw_uint32 newSize)
{
    delete[] text;
    text = buffer;
    size = newSize;
}

KwString& KwString::operator=(const KwString& other)
{
    if (this == &other)
        return *this;
    // Compares allocated sizes rather than lengths, and copies the other's whole allocation. The
    // buffer grows when needed and never shrinks here.
    if (size < other.size) {
        char* buffer = new char[other.size];
        std::memcpy(buffer, other.text, other.size);
        replaceBuffer(buffer, other.size);
    } else {
        std::memcpy(text, other.text, other.size);
    }
    return *this;
}

KwString& KwString::operator=(const char* t)
{
    if (t == nullptr)
        t = "";
    const kw_uint32 len = static_cast<kw_uint32>(std::strlen(t));
    // t may point into our own buffer, as in s = s.getStrBuffer() + 2. Copying directly would then
    // be a memcpy between overlapping ranges, which is undefined.
    if (t >= text && t < text + size) {
        // Assigning a part of ourselves: copy through a fresh buffer.
        KwString copy(t);
        return *this = copy;
    }
    if (size < len + 1) {
        char* buffer = new char[len + 1];
        std::memcpy(buffer, t, len + 1);
        replaceBuffer(buffer, len + 1);
    } else {
        std::memcpy(text, t, len + 1);
    }
    return *this;
}

kw_uint32 KwString::length() const
{
    return static_cast<kw_uint32>(std::strlen(text));
}

void KwString::append(const char* other)
{
    if (other == nullptr)
        other = "";
    const kw_uint32 a = length();
    const kw_uint32 b = static_cast<kw_uint32>(std::strlen(other));
    char* buffer = new char[a + b + 1];
    std::memcpy(buffer, text, a);
    // The extra byte is the NUL of the appended text. The old buffer is still alive at this point,
    // so appending a string to itself works: "ab" becomes "abab".
    std::memcpy(buffer + a, other, b + 1);
    replaceBuffer(buffer, a + b + 1);
}

void KwString::append(const KwString& other)
{
    append(other.text);
}

void KwString::append(char c)
{
    const char t[2] = {c, '\0'};
    append(t);
}

void KwString::insertAt(kw_uint32 index, const KwString& other)
{
    const kw_uint32 a = length();
    if (index > a)
        index = a;
    const kw_uint32 b = other.length();
    char* buffer = new char[a + b + 1];
    std::memcpy(buffer, text, index);
    std::memcpy(buffer + index, other.text, b);
    // Moves the tail together with its NUL. Inserting "XY" at 1 in "abc" copies "a", then "XY",
    // then "bc", giving "aXYbc".
    std::memcpy(buffer + index + b, text + index, a - index + 1);
    replaceBuffer(buffer, a + b + 1);
}

void KwString::deleteAt(kw_uint32 index, kw_uint32 count)
{
    const kw_uint32 len = length();
    if (index >= len)
        return;
    // Callers pass counts that fit; one that does not stops at the end
    // instead of reading past the buffer.
    if (count > len - index)
        count = len - index;
    const kw_uint32 newLen = len - count;
    char* buffer = new char[newLen + 1];
    std::memcpy(buffer, text, index);
    std::memcpy(buffer + index, text + index + count, len - index - count + 1);
    replaceBuffer(buffer, newLen + 1);
}

bool KwString::startsWith(const KwString& prefix) const
{
    const kw_uint32 n = prefix.length();
    if (n > length())
        return false;
    return std::memcmp(text, prefix.text, n) == 0;
}

// The result includes the dot: "song.xm" gives ".xm". Scanning from the end and stopping at a
// separator keeps a dot in a folder name from counting, so "a.b/song" gives an empty string.
KwString KwString::getExtension() const
{
    const kw_int32 len = static_cast<kw_int32>(length());
    for (kw_int32 i = len - 1; i > 0; i--) {
        if (text[i] == '.')
            return KwString(text + i);
        if (text[i] == '/' || text[i] == '\\')
            return KwString();
    }
    // A dot at the very start counts as an extension here, while stripExtension leaves such a text
    // whole. For ".xm" this returns ".xm", but hasExtension(".xm") is false.
    if (len > 0 && text[0] == '.')
        return KwString(text);
    return KwString();
}

KwString KwString::stripExtension() const
{
    const kw_int32 len = static_cast<kw_int32>(length());
    for (kw_int32 i = len - 1; i > 0; i--) {
        if (text[i] == '.')
            return KwString(text, static_cast<kw_uint32>(i));
        if (text[i] == '/' || text[i] == '\\')
            break;
    }
    return *this;
}

bool KwString::hasExtension(const KwString& extension) const
{
    const KwString stem = stripExtension();
    // Equal lengths mean nothing was cut, so there is no extension to compare. For "SONG.XM" the
    // stem has 4 characters and the rest, ".XM", is compared with the argument.
    return stem.length() != length() && KwString(text + stem.length()).compareToNoCase(extension) == 0;
}

// Adds to an extension already there instead of replacing it: "a.mod" with ".xm" becomes
// "a.mod.xm", where withExtensionReplaced gives "a.xm".
KwString KwString::withExtension(const KwString& extension) const
{
    KwString result(*this);
    if (!hasExtension(extension))
        result.append(extension);
    return result;
}

KwString KwString::withExtensionReplaced(const KwString& extension) const
{
    if (hasExtension(extension))
        return *this;
    KwString result = stripExtension();
    result.append(extension);
    return result;
}

KwString KwString::subString(kw_uint32 start, kw_uint32 count) const
{
    const kw_uint32 len = length();
    if (start >= len)
        return KwString();
    // Compared by subtraction because start + count could wrap around for a huge count. start is
    // below len here, so len - start can't wrap.
    if (count > len - start)
        count = len - start;
    return KwString(text + start, count);
}

void KwString::toUpper()
{
    for (char* p = text; *p; p++)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

void KwString::toLower()
{
    for (char* p = text; *p; p++)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

int KwString::compareTo(const KwString& other) const
{
    return std::strcmp(text, other.text);
}

int KwString::compareToNoCase(const KwString& other) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other.text);
    for (;; a++, b++) {
        const int ca = std::tolower(*a), cb = std::tolower(*b);
        // One test covers both ends: if only one text has ended, the values differ, and if both
        // have, ca is 0. "ab" against "abc" returns a negative number.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}
