// An owned, NUL-terminated text. Copies are deep; nothing is shared.
#pragma once

#include "core/KwTypes.h"

class KwString
{
public:
    KwString();
    KwString(const char* text);
    KwString(const char* text, kw_uint32 length);
    KwString(const KwString& other);
    ~KwString();

    KwString& operator=(const KwString& other);
    KwString& operator=(const char* text);

    const char* getStrBuffer() const { return text; }
    kw_uint32 length() const;
    // Bytes allocated, the terminating NUL included.
    kw_uint32 getAllocatedSize() const { return size; }
    bool isEmpty() const { return text[0] == '\0'; }
    char charAt(kw_uint32 index) const { return index < length() ? text[index] : '\0'; }

    void append(const KwString& other);
    void append(const char* other);
    void append(char c);
    // Inserts at index; an index past the end appends.
    void insertAt(kw_uint32 index, const KwString& other);
    // Removes count characters at index; a count past the end stops at the end.
    void deleteAt(kw_uint32 index, kw_uint32 count);

    bool startsWith(const KwString& prefix) const;
    KwString getExtension() const;
    KwString stripExtension() const;
    // Whether the extension stripExtension would cut is this one (given with
    // its dot) in any letter case: a file named SONG.XM is an XM.
    bool hasExtension(const KwString& extension) const;
    // The text with the extension appended, or as it is when it has it.
    KwString withExtension(const KwString& extension) const;
    // The text with its own extension replaced by this one, or as it is
    // when it has it: the case of a name that has it is kept.
    KwString withExtensionReplaced(const KwString& extension) const;
    KwString subString(kw_uint32 start, kw_uint32 count) const;

    void toUpper();
    void toLower();

    int compareTo(const KwString& other) const;
    int compareToNoCase(const KwString& other) const;

    bool operator==(const KwString& other) const { return compareTo(other) == 0; }
    bool operator!=(const KwString& other) const { return compareTo(other) != 0; }
    bool operator<(const KwString& other) const { return compareTo(other) < 0; }

private:
    void replaceBuffer(char* buffer, kw_uint32 newSize);

    char* text;
    kw_uint32 size;
};
