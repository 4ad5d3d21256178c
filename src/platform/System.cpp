/*
 * Wraps POSIX sleeping, environment and clock calls for the rest of the program; tick counts are
 * measured from a start time taken during static initialisation.
 */
#include "System.h"

#include "core/KwString.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

void System::msleep(int milliseconds)
{
    if (milliseconds < 0)
        return;
    // usleep may not take a second or more; nanosleep does, and resumes
    // after signals.
    timespec wait;
    wait.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500,000,000 ns, keeping the nanoseconds below one second as
    // nanosleep requires.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

const char* System::getConfigFileName()
{
    // Sized to whatever HOME holds.
    static KwString path;
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        path = "zarvotracker_config";
    } else {
        KwString full(home);
        full.append("/.zarvotracker_config");
        path = full;
    }
    // Points into the static string, which the next call assigns again.
    return path.getStrBuffer();
}

static uint64_t monotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

static const uint64_t programStart = monotonicMilliseconds();

kw_uint32 KwGetTickCount()
{
    // Subtracted in 64 bits and narrowed afterwards, so the count starts near 0 whatever the
    // clock's own value.
    return static_cast<kw_uint32>(monotonicMilliseconds() - programStart);
}
