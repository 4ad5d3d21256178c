#include "module/LeasedOpen.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void (*retryHook)(const char*, int, void*) = nullptr;
void* retryContext = nullptr;

long long monotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void pause(long long milliseconds)
{
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace

namespace LeasedOpen {

// Each try is a fresh open of the path: whatever lies there by then (a FIFO
// another program put in the file's place) is opened without waiting, or
// refused.
int open(const char* path, int flags)
{
    const long long deadline = monotonicMilliseconds() + WaitMilliseconds;
    // The holder hears of the first try; most let go within milliseconds.
    long long step = 2;
    for (int tries = 1;; tries++) {
        const int fd = ::open(path, flags | O_NONBLOCK, 0666);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd >= 0 || errno != EWOULDBLOCK)
            return fd;
        if (retryHook != nullptr)
            retryHook(path, tries, retryContext);
        const long long left = deadline - monotonicMilliseconds();
        if (left <= 0) {
            errno = EWOULDBLOCK;
            return -1;
        }
        pause(step < left ? step : left);
        step = step < 50 ? step * 2 : 100;
    }
}

int openBlocking(const char* path, int flags, bool regularOnly)
{
    const int fd = open(path, flags);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && regularOnly && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ok = false;
    }
    if (ok && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

void setRetryHook(void (*hook)(const char* path, int tries, void* context), void* context)
{
    retryHook = hook;
    retryContext = context;
}

} // namespace LeasedOpen
