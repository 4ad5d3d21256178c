#include "system/System.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void System::msleep(int milliseconds)
{
    if (milliseconds < 0)
        return;
    // usleep may not take a second or more; nanosleep does, and resumes
    // after signals.
    timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

namespace {

// The working directory with a trailing "/"; empty when it cannot be found.
std::string workingDirectory()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// Taken before main runs, so before anything can change the directory.
const std::string startDirectory = workingDirectory();

// name with a leading "./" (or several) dropped, after dir.
std::string joined(const std::string& dir, const char* name)
{
    while (name[0] == '.' && name[1] == '/') {
        name += 2;
        while (*name == '/')
            name++;
    }
    return dir + name;
}

} // namespace

const char* System::getConfigFileName()
{
    // Sized to whatever HOME holds.
    static KwString path;
    const char* home = std::getenv("HOME");
    std::string full =
        home == nullptr ? std::string("zarvotracker_config") : std::string(home) + "/.zarvotracker_config";
    if (full[0] != '/' && !startDirectory.empty())
        full = joined(startDirectory, full.c_str());
    path = full.c_str();
    return path.getStrBuffer();
}

KwString System::makeAbsolutePath(const KwString& path)
{
    if (path.isEmpty() || path.getStrBuffer()[0] == '/')
        return path;
    const std::string dir = workingDirectory();
    if (dir.empty())
        return path;
    return KwString(joined(dir, path.getStrBuffer()).c_str());
}

// mkstemp in one directory; empty when the file cannot be made there.
static KwString makeTempFileIn(const char* directory)
{
    static const char pattern[] = "/zarvotracker-XXXXXX";
    const size_t dirLength = std::strlen(directory);
    std::vector<char> name(dirLength + sizeof pattern);
    std::memcpy(name.data(), directory, dirLength);
    std::memcpy(name.data() + dirLength, pattern, sizeof pattern);
    // mkstemp already asks for 0600; the explicit fchmod keeps it so
    // whatever the C library does with the umask.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return KwString();
    fchmod(fd, S_IRUSR | S_IWUSR);
    close(fd);
    // A relative TMPDIR must not follow the working directory elsewhere
    // before the file is removed.
    return System::makeAbsolutePath(KwString(name.data()));
}

KwString System::getTempFileName()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir != nullptr && *dir != '\0') {
        KwString name = makeTempFileIn(dir);
        if (name.length() > 0)
            return name;
    }
    return makeTempFileIn("/tmp");
}

bool System::descriptorPath(int fd, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return false;
    struct stat held, named;
    const int n = fd >= 0 && fstat(fd, &held) == 0 ? std::snprintf(buffer, size, "/proc/self/fd/%d", fd) : -1;
    if (n > 0 && static_cast<size_t>(n) < size && stat(buffer, &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return true;
    buffer[0] = '\0';
    return false;
}

bool System::namesDescriptorFile(const char* path, int fd)
{
    struct stat held, named;
    if (fstat(fd, &held) != 0 || lstat(path, &named) != 0)
        return false;
    if (!S_ISREG(named.st_mode) || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        errno = EEXIST;
        return false;
    }
    return true;
}

static uint64_t monotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

static const uint64_t programStart = monotonicMilliseconds();

static kw_uint32 realTickCount()
{
    return static_cast<kw_uint32>(monotonicMilliseconds() - programStart);
}

static std::atomic<KwTickSource> tickSource(realTickCount);

kw_uint32 KwGetTickCount()
{
    return tickSource.load(std::memory_order_relaxed)();
}

void KwSetTickSource(KwTickSource source)
{
    tickSource.store(source != nullptr ? source : realTickCount, std::memory_order_relaxed);
}
