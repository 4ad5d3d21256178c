// Directories through the POSIX interfaces (opendir, stat, chdir).
#pragma once

#include "dialogs/KwPath.h"
#include "dialogs/KwPathEntry.h"

#include <dirent.h>

class KwPathEntry_POSIX : public KwPathEntry
{
public:
    // Examines path + name (path ends with the separator); symbolic links
    // show as what they point to.
    void create(const KwString& path, const KwString& entryName) override;
    // Special files, "." and names beginning with a dot, except "..".
    bool isHidden() const override;
};

class KwPath_POSIX : public KwPath
{
public:
    // At the working directory.
    KwPath_POSIX();
    // At the given text exactly.
    explicit KwPath_POSIX(const KwString& path);
    ~KwPath_POSIX() override;

    KwPath_POSIX(const KwPath_POSIX&) = delete;
    KwPath_POSIX& operator=(const KwPath_POSIX&) = delete;

    KwString getCurrent() override;
    bool change(const KwString& path) override;
    bool stepInto(const KwString& directory) override;
    const KwPathEntry* getFirstEntry() override;
    const KwPathEntry* getNextEntry() override;
    bool canGotoHome() const override;
    bool gotoHome() override;
    bool canGotoRoot() const override { return true; }
    bool gotoRoot() override;
    bool canGotoParent() const override { return true; }
    void gotoParent() override;
    char getPathSeparatorAsASCII() const override { return '/'; }
    KwString getPathSeparator() const override { return KwString("/"); }
    bool fileExists(const KwString& path) const override;

    // Makes the stored path the working directory.
    virtual bool updatePath();

    const KwString& getStoredPath() const { return current; }

private:
    // Makes the stored path the working directory when it can be listed;
    // otherwise puts back `old` (and its working directory) and says false.
    bool enter(const KwString& old);
    void closeListing();
    // After a move, keep the directory as the system resolved it, so that
    // neither ".." steps nor relative names pile up in the stored text.
    void storeResolved();

    KwString current;
    DIR* listing;
    KwPathEntry_POSIX entry;
};
