// The only way to directories: a walker that holds one current directory,
// lists its entries and moves between directories. Every successful move
// also changes the process's working directory, so that relative names
// resolve against the directory the user is browsing.
#pragma once

#include "core/KwString.h"

class KwPathEntry;

class KwPath
{
public:
    virtual ~KwPath() {}

    // The working directory, ending with the separator; empty when it
    // cannot be determined.
    virtual KwString getCurrent() = 0;
    virtual bool change(const KwString& path) = 0;
    virtual bool stepInto(const KwString& directory) = 0;
    // A listing: the first entry (null when the directory cannot be read or
    // is empty), then the next ones until null. The walker reuses one entry
    // object for every answer; callers keep clones.
    virtual const KwPathEntry* getFirstEntry() = 0;
    virtual const KwPathEntry* getNextEntry() = 0;
    virtual bool canGotoHome() const = 0;
    virtual bool gotoHome() = 0;
    virtual bool canGotoRoot() const = 0;
    virtual bool gotoRoot() = 0;
    virtual bool canGotoParent() const = 0;
    virtual void gotoParent() = 0;
    virtual char getPathSeparatorAsASCII() const = 0;
    virtual KwString getPathSeparator() const = 0;
    // The path names an existing regular file.
    virtual bool fileExists(const KwString& path) const = 0;
};

// Makes the platform's walkers and entries; the caller owns them.
class KwPathFactory
{
public:
    static KwPath* createPath();
    static KwPath* createPathFromString(const KwString& path);
    static KwPathEntry* createPathEntry();
};
