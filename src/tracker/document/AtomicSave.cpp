#include "document/AtomicSave.h"

#include "module/LeasedOpen.h"
#include "system/System.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, following symbolic links (a dangling one names
// where it points), so that the link itself stays.
std::string resolveTarget(const char* target)
{
    std::string path(target);
    for (int depth = 0; depth < 16; depth++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return path;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : directoryOf(path) + "/" + link;
    }
    return path;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void syncDirectory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The temporary file lies where other programs may change what its name
// names: a FIFO put in its place, or a lease taken on it, makes no open
// wait for good (see LeasedOpen), and only a regular file is written.
int openRegular(const char* path, int flags)
{
    return LeasedOpen::openBlocking(path, flags | O_NOCTTY | O_CLOEXEC, true);
}

bool writeAll(const char* path, const unsigned char* data, size_t size)
{
    const int fd = openRegular(path, O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return close(fd) == 0 && ok;
}

struct Bytes
{
    const unsigned char* data;
    size_t size;
};

bool writeBytes(const char* path, void* context)
{
    const Bytes* bytes = static_cast<const Bytes*>(context);
    return writeAll(path, bytes->data, bytes->size);
}

// Only a regular file the user may write is replaced; st is what lstat says
// of the resolved target.
bool mayReplace(const std::string& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EPERM;
        return false;
    }
    return access(path.c_str(), W_OK) == 0;
}

// False where the user may give the file neither its old owner nor its old
// group: it then stays the user's own.
bool keepOwner(int fd, const struct stat& old)
{
    return fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

} // namespace

namespace AtomicSave {

bool save(const char* target, bool (*writer)(const char* path, void* context), void* context)
{
    if (!target || !*target || !writer) {
        errno = EINVAL;
        return false;
    }
    const std::string real = resolveTarget(target);
    struct stat old;
    const bool replacing = lstat(real.c_str(), &old) == 0;
    if (replacing && !mayReplace(real, old))
        return false;

    // A short fixed name, so that it fits beside any name the target may
    // have; hidden, so that the file lists do not show it.
    std::string temp = directoryOf(real) + "/.zt-save-XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;

    // A new file gets what the user's umask allows; a replaced one keeps its
    // permissions and, where the user may give them, its owner and group.
    mode_t mode;
    if (replacing) {
        mode = old.st_mode & 07777;
        keepOwner(fd, old);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    // Another program may put anything under the temporary name (the folder
    // may be shared): a link there to another file of the user's would have
    // the writer truncate that file. The writer is handed a name of the
    // descriptor instead, and everything else goes through the descriptor;
    // only the rename needs the name, once it is seen to lead here still.
    char held[64];
    const bool throughDescriptor = System::descriptorPath(fd, held, sizeof held);
    bool ok = writer(throughDescriptor ? held : temp.c_str(), context);
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    // The rename needs the name: it must still lead to the file made here.
    ok = ok && System::namesDescriptorFile(temp.c_str(), fd);
    // Whatever took the target's name while the file was written is looked
    // at again: the rename must not go over a device or a FIFO.
    struct stat now;
    if (ok && lstat(real.c_str(), &now) == 0)
        ok = mayReplace(real, now);
    ok = ok && rename(temp.c_str(), real.c_str()) == 0;
    const int error = errno;
    if (!ok)
        unlink(temp.c_str());
    // The writer closed its own descriptor and the data are synced: nothing
    // is left for this close to report.
    close(fd);
    if (!ok) {
        errno = error;
        return false;
    }
    syncDirectory(directoryOf(real));
    return true;
}

bool saveBytes(const char* target, const void* data, size_t size)
{
    Bytes bytes{static_cast<const unsigned char*>(data), size};
    return save(target, writeBytes, &bytes);
}

FileIdentity identify(const char* path)
{
    FileIdentity identity;
    struct stat st;
    if (path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        identity.regular = true;
        identity.device = static_cast<uint64_t>(st.st_dev);
        identity.inode = static_cast<uint64_t>(st.st_ino);
        identity.size = static_cast<int64_t>(st.st_size);
        identity.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
        identity.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    }
    return identity;
}

} // namespace AtomicSave
