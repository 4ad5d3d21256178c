/*
 * Walks directories while keeping two things in step: the stored path and the working directory of
 * the process. change and stepInto write the new path first and then call enter, which either
 * confirms it or puts the old one back. Listing is separate: getFirstEntry opens the stored path
 * and getNextEntry refills one entry object until the directory ends. The working directory is
 * shared by the whole process, so with several walkers the last one to move decides how relative
 * names resolve.
 */
#include "dialogs/KwPath_POSIX.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool endsWithSeparator(const KwString& s)
{
    return !s.isEmpty() && s.getStrBuffer()[s.length() - 1] == '/';
}

} // namespace

void KwPathEntry_POSIX::create(const KwString& path, const KwString& entryName)
{
    name = entryName;
    KwString full(path);
    // The two texts are joined as they are, so "/music/" and "a.mp3" work, while "/music" would
    // give "/musica.mp3".
    full.append(entryName);
    struct stat st;
    // stat follows links, so a link whose target is gone ends up here as Nothing with size 0.
    if (stat(full.getStrBuffer(), &st) != 0) {
        type = Nothing;
        size = 0;
        return;
    }
    size = static_cast<int64_t>(st.st_size);
    if (S_ISDIR(st.st_mode))
        type = Directory;
    else if (S_ISREG(st.st_mode))
        type = File;
    else
        type = Hidden;
}

bool KwPathEntry_POSIX::isHidden() const
{
    if (type == Hidden)
        return true;
    return name.getStrBuffer()[0] == '.' && !isParent();
}

KwPath_POSIX::KwPath_POSIX() : listing(nullptr)
{
    current = getCurrent();
    // During construction this virtual call runs this class's version, even for a derived object.
    updatePath();
}

KwPath_POSIX::KwPath_POSIX(const KwString& path) : current(path), listing(nullptr)
{
    updatePath();
}

KwPath_POSIX::~KwPath_POSIX()
{
    closeListing();
}

void KwPath_POSIX::closeListing()
{
    if (listing != nullptr) {
        closedir(listing);
        listing = nullptr;
    }
}

KwString KwPath_POSIX::getCurrent()
{
    char buffer[4096 + 1];
    // getcwd fails when the path does not fit the buffer or the directory has been removed. The
    // root already comes back as "/", hence the test before a separator is added.
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return KwString();
    KwString path(buffer);
    if (!endsWithSeparator(path))
        path.append('/');
    return path;
}

bool KwPath_POSIX::updatePath()
{
    return chdir(current.getStrBuffer()) == 0;
}

void KwPath_POSIX::storeResolved()
{
    const KwString resolved = getCurrent();
    // If the system cannot name the directory, the text that led there is kept.
    if (!resolved.isEmpty())
        current = resolved;
}

// Expects current to hold the new path already and old the one to fall back on.
bool KwPath_POSIX::enter(const KwString& old)
{
    if (updatePath()) {
        // A directory that may be entered but not read would show as empty,
        // which it need not be: it is refused like one that cannot be
        // entered.
        DIR* probe = opendir(".");
        if (probe != nullptr) {
            closedir(probe);
            return true;
        }
    }
    current = old;
    // chdir may have succeeded before the probe failed, so the process has to be moved back as
    // well.
    updatePath();
    return false;
}

bool KwPath_POSIX::change(const KwString& path)
{
    const KwString old(current);
    current = path;
    // An empty path stays empty and is refused by chdir; with a separator added it would become
    // the root.
    if (!current.isEmpty() && !endsWithSeparator(current))
        current.append('/');
    if (!enter(old))
        return false;
    // A relative path such as "music/" stops being valid once the process has moved into it, so it
    // is replaced by the absolute one. An absolute path is kept as given.
    if (current.getStrBuffer()[0] != '/')
        storeResolved();
    return true;
}

bool KwPath_POSIX::stepInto(const KwString& directory)
{
    const KwString old(current);
    current.append(directory);
    current.append('/');
    if (!enter(old))
        return false;
    // From "/music/", stepping into ".." gives "/music/../", which is stored as "/".
    storeResolved();
    return true;
}

const KwPathEntry* KwPath_POSIX::getFirstEntry()
{
    // A listing left unfinished is closed, not leaked.
    closeListing();
    listing = opendir(current.getStrBuffer());
    if (listing == nullptr)
        return nullptr;
    return getNextEntry();
}

const KwPathEntry* KwPath_POSIX::getNextEntry()
{
    if (listing == nullptr)
        return nullptr;
    const struct dirent* record = readdir(listing);
    // readdir returns null both at the end and on an error, so a listing that breaks off looks
    // complete. Closing it here makes further calls return null too.
    if (record == nullptr) {
        closeListing();
        return nullptr;
    }
    entry.create(current, KwString(record->d_name));
    return &entry;
}

bool KwPath_POSIX::canGotoHome() const
{
    return std::getenv("HOME") != nullptr;
}

bool KwPath_POSIX::gotoHome()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return false;
    change(KwString(home));
    return updatePath();
}

bool KwPath_POSIX::gotoRoot()
{
    change(KwString("/"));
    return updatePath();
}

void KwPath_POSIX::gotoParent()
{
    // The parent of the root is the root itself, so this has no effect there; a refused step
    // leaves the directory unchanged.
    stepInto(KwString(".."));
}

bool KwPath_POSIX::fileExists(const KwString& path) const
{
    struct stat st;
    return stat(path.getStrBuffer(), &st) == 0 && S_ISREG(st.st_mode);
}

KwPath* KwPathFactory::createPath()
{
    return new KwPath_POSIX();
}

KwPath* KwPathFactory::createPathFromString(const KwString& path)
{
    // Making a walker already tries to change the working directory, and a failure is not reported
    // to the caller.
    return new KwPath_POSIX(path);
}

KwPathEntry* KwPathFactory::createPathEntry()
{
    return new KwPathEntry_POSIX();
}
