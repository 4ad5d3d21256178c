// Another program holding a write lease on a file, as a file server does: a
// child process takes the lease and, told by the kernel that someone opens
// the file, lets go of it (the kernel would after lease-break-time anyway,
// 45 seconds by default). While it is held an open that does not wait fails
// with EWOULDBLOCK, and one that waits goes on once the holder let go. A
// holder made with LetsGo::Never only notes that it was told, and keeps the
// lease until finish() (or the kernel's break).
//
// Only the file's owner (or a process with CAP_LEASE) takes a lease, only
// when no one else has the file open, and not on every file system: where
// it cannot be taken, failure() says why, for the test to skip.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt_test {

class LeaseHolder
{
public:
    enum class LetsGo
    {
        WhenTold,
        Never
    };

    explicit LeaseHolder(const std::string& path, LetsGo letsGo = LetsGo::WhenTold)
    {
        // Close-on-exec, so that no program the test starts keeps the holder
        // from hearing that it is to stop.
        int toParent[2], toChild[2];
        if (pipe2(toParent, O_CLOEXEC) != 0) {
            setFailure("pipe", errno);
            return;
        }
        if (pipe2(toChild, O_CLOEXEC) != 0) {
            setFailure("pipe", errno);
            close(toParent[0]);
            close(toParent[1]);
            return;
        }
        child = fork();
        if (child == 0) {
            close(toParent[0]);
            close(toChild[1]);
            hold(path.c_str(), letsGo == LetsGo::WhenTold, toParent[1], toChild[0]);
        }
        const int error = errno;
        close(toParent[1]);
        close(toChild[0]);
        reports = toParent[0];
        stop = toChild[1];
        char answer = 0;
        int childError = 0;
        if (child < 0)
            setFailure("fork", error);
        else if (readAll(&answer, 1) && answer == 'L')
            return;
        else if (answer == 'E' && readAll(&childError, sizeof childError))
            setFailure("F_SETLEASE F_WRLCK on " + path, childError);
        else
            why = "the lease holder ended without a word";
        finish();
    }

    ~LeaseHolder() { finish(); }

    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    // Empty while the lease is held; else why it could not be taken.
    const std::string& failure() const { return why; }

    // Ends the holder (letting go of the lease if it still holds it); true
    // when someone opened the file while it was held.
    bool finish()
    {
        if (stop >= 0)
            close(stop);
        stop = -1;
        char report = 0;
        while (reports >= 0 && readAll(&report, 1))
            if (report == 'B')
                broken = true;
        if (reports >= 0)
            close(reports);
        reports = -1;
        if (child > 0) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        child = -1;
        return broken;
    }

private:
    // The child's part: only calls that are safe after a fork from a
    // program with threads.
    [[noreturn]] static void hold(const char* path, bool letGoWhenTold, int report, int stopped)
    {
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        sigprocmask(SIG_UNBLOCK, &io, nullptr);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = letGoWhenTold ? letGo : onlyNote;
        sigemptyset(&action.sa_mask);
        sigaction(SIGIO, &action, nullptr);
        reportTo() = report;
        leased() = open(path, O_RDWR | O_CLOEXEC);
        if (leased() < 0 || fcntl(leased(), F_SETLEASE, F_WRLCK) != 0) {
            const int error = errno;
            const char answer = 'E';
            if (write(report, &answer, 1) == 1 && write(report, &error, sizeof error) == sizeof error) {
            }
            _exit(1);
        }
        const char held = 'L';
        if (write(report, &held, 1) != 1)
            _exit(1);
        char nothing;
        while (read(stopped, &nothing, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }

    static void letGo(int)
    {
        const int error = errno;
        fcntl(leased(), F_SETLEASE, F_UNLCK);
        errno = error;
        onlyNote(0);
    }

    static void onlyNote(int)
    {
        const int error = errno;
        const char broke = 'B';
        if (write(reportTo(), &broke, 1) == 1) {
        }
        errno = error;
    }

    static int& leased()
    {
        static int fd = -1;
        return fd;
    }

    static int& reportTo()
    {
        static int fd = -1;
        return fd;
    }

    bool readAll(void* into, size_t size)
    {
        char* at = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t n = read(reports, at, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void setFailure(const std::string& what, int error) { why = what + ": " + std::strerror(error); }

    pid_t child = -1;
    int reports = -1;
    int stop = -1;
    bool broken = false;
    std::string why;
};

} // namespace zt_test
