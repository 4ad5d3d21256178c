// One entry of a directory listing: its name, kind and size, and the three
// orders in which directory lists are sorted.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

#include <cstdint>

class KwPathEntry
{
public:
    enum Type
    {
        Nothing = 0, // not examined, or not found
        Hidden = 1,  // hidden or special
        File = 2,
        Directory = 3
    };

    // Compares two entries: negative when the first comes first in
    // ascending order. Every rule keeps directories before files and ".."
    // before other directories.
    typedef KwSimpleVector<KwPathEntry>::SortRule PathSortRuleInterface;
    class PathSortByFileRule;
    class PathSortBySizeRule;
    class PathSortByExtRule;

    KwPathEntry() : type(Nothing), size(0) {}
    KwPathEntry(const KwString& entryName, kw_int32 entryType, int64_t entrySize)
        : name(entryName), type(entryType), size(entrySize)
    {
    }
    virtual ~KwPathEntry() {}

    virtual void create(const KwString& path, const KwString& entryName);
    virtual const KwString& getName() const { return name; }
    virtual bool isFile() const { return type == File; }
    virtual bool isDirectory() const { return type == Directory; }
    // Bytes, as the file system reports them (64-bit: files of 2 GiB and
    // more are common in a music folder).
    virtual int64_t getSize() const { return size; }
    virtual bool isHidden() const { return type == Hidden; }
    virtual bool isDrive() const { return false; }
    virtual bool isParent() const;
    // Equality of name, kind and size.
    virtual bool compareTo(const KwPathEntry& other) const;
    // A plain entry with the same name, kind and size, owned by the caller.
    virtual KwPathEntry* clone() const;

    kw_int32 getType() const { return type; }
    // The text after the last "." of the name, or empty when the name has
    // none or ends with it.
    KwString getExtension() const;

protected:
    KwString name;
    kw_int32 type;
    int64_t size;
};

class KwPathEntry::PathSortByFileRule : public KwPathEntry::PathSortRuleInterface
{
public:
    kw_int32 compare(const KwPathEntry& a, const KwPathEntry& b) const override;
};

class KwPathEntry::PathSortBySizeRule : public KwPathEntry::PathSortRuleInterface
{
public:
    kw_int32 compare(const KwPathEntry& a, const KwPathEntry& b) const override;
};

class KwPathEntry::PathSortByExtRule : public KwPathEntry::PathSortRuleInterface
{
public:
    kw_int32 compare(const KwPathEntry& a, const KwPathEntry& b) const override;
};
