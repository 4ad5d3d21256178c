/*
 * Holds what is known of a directory entry and decides how two entries are ordered. The base class
 * only stores values; a derived class can override create to examine the file system. Each sort
 * rule asks the shared helpers in turn: a helper either settles the order and returns true, or
 * returns false and leaves the result unset for the next test. Names, compared without regard to
 * case, break the remaining ties.
 */
#include "dialogs/KwPathEntry.h"

#include <cstring>
#include <strings.h>

void KwPathEntry::create(const KwString&, const KwString& entryName)
{
    name = entryName;
    type = Nothing;
    size = 0;
}

bool KwPathEntry::isParent() const
{
    return std::strcmp(name.getStrBuffer(), "..") == 0;
}

bool KwPathEntry::compareTo(const KwPathEntry& other) const
{
    return name == other.name && type == other.type && size == other.size;
}

// The copy is of the base class whatever the source was, so overrides are lost: a POSIX entry for
// a regular file ".profile" says it is hidden, its clone does not.
KwPathEntry* KwPathEntry::clone() const
{
    return new KwPathEntry(name, type, size);
}

KwString KwPathEntry::getExtension() const
{
    const char* text = name.getStrBuffer();
    // Searching from the end makes "a.tar.gz" yield "gz", ".profile" yield "profile" and ".."
    // yield nothing. A slash ends the search, so a dot in a directory part is not taken.
    for (kw_int32 i = static_cast<kw_int32>(name.length()) - 1; i >= 0; i--) {
        if (text[i] == '/')
            break;
        if (text[i] == '.')
            return KwString(text + i + 1);
    }
    return KwString();
}

namespace {

kw_int32 byName(const KwPathEntry& a, const KwPathEntry& b)
{
    // Names differing only in case compare as equal, so "A.txt" and "a.txt" have no fixed order
    // between them.
    const int c = strcasecmp(a.getName().getStrBuffer(), b.getName().getStrBuffer());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Drives sort after everything else, by name among themselves.
bool drives(const KwPathEntry& a, const KwPathEntry& b, kw_int32& result)
{
    if (!a.isDrive() && !b.isDrive())
        return false;
    result = a.isDrive() && b.isDrive() ? byName(a, b) : a.isDrive() ? 1 : -1;
    return true;
}

kw_int32 directoriesByName(const KwPathEntry& a, const KwPathEntry& b)
{
    if (a.isParent() != b.isParent())
        return a.isParent() ? -1 : 1;
    return byName(a, b);
}

// Directories before everything that is not one; false when both or
// neither are directories.
bool directoryFirst(const KwPathEntry& a, const KwPathEntry& b, kw_int32& result)
{
    if (a.isDirectory() == b.isDirectory())
        return false;
    result = a.isDirectory() ? -1 : 1;
    return true;
}

// The part the size and extension rules share: directories among
// themselves by name, and before everything else. False when both entries
// are not directories.
bool directoriesDecide(const KwPathEntry& a, const KwPathEntry& b, kw_int32& result)
{
    if (a.isDirectory() && b.isDirectory()) {
        if (!drives(a, b, result))
            result = directoriesByName(a, b);
        return true;
    }
    return directoryFirst(a, b, result);
}

} // namespace

kw_int32 KwPathEntry::PathSortByFileRule::compare(const KwPathEntry& a, const KwPathEntry& b) const
{
    kw_int32 r;
    if (drives(a, b, r) || directoryFirst(a, b, r))
        return r;
    // Here both entries are directories or neither is, so testing one is enough.
    return a.isDirectory() ? directoriesByName(a, b) : byName(a, b);
}

kw_int32 KwPathEntry::PathSortBySizeRule::compare(const KwPathEntry& a, const KwPathEntry& b) const
{
    kw_int32 r;
    if (directoriesDecide(a, b, r))
        return r;
    // The sizes are compared, not subtracted, because a 64-bit difference may not fit the 32-bit
    // result.
    if (a.getSize() != b.getSize())
        return a.getSize() < b.getSize() ? -1 : 1;
    return byName(a, b);
}

kw_int32 KwPathEntry::PathSortByExtRule::compare(const KwPathEntry& a, const KwPathEntry& b) const
{
    kw_int32 r;
    if (directoriesDecide(a, b, r))
        return r;
    const KwString ea = a.getExtension(), eb = b.getExtension();
    // Files without an extension come before those that have one.
    if (ea.isEmpty() != eb.isEmpty())
        return ea.isEmpty() ? -1 : 1;
    const int c = strcasecmp(ea.getStrBuffer(), eb.getStrBuffer());
    if (c != 0)
        return c < 0 ? -1 : 1;
    return byName(a, b);
}
