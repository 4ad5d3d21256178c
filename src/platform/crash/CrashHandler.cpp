#include "crash/CrashHandler.h"

#include "sdl/KwApplication.h"
#include "sdl/SDLEventLoop.h"
#include "system/System.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

// Shared by every call; a handler must not allocate to find it.
char backupName[1024];
unsigned saveTimeoutSeconds = 10;

void say(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void saveBackup(KwApplication* application)
{
    char line[1200];
    int fd = -1;
    switch (CrashBackup::makeBackupFile(backupName, sizeof backupName, fd)) {
    case CrashBackup::NameMade: break;
    case CrashBackup::HomeTooLong:
        say("\nNo backup was saved: the home directory's path is too long.\n\n");
        return;
    case CrashBackup::CannotCreate:
        std::snprintf(line, sizeof line, "\nNo backup was saved: cannot create %s (%s).\n\n", backupName,
                      std::strerror(errno));
        say(line);
        return;
    default: return;
    }
    // The song goes into the file made here even where another program put
    // a link to some other file under its name meanwhile; a name that no
    // longer leads to it saved nothing.
    char held[64];
    const char* into = System::descriptorPath(fd, held, sizeof held) ? held : backupName;
    // A save that hangs (a lock the crash left taken) must not keep the
    // process alive: the alarm's default action ends it.
    alarm(saveTimeoutSeconds);
    kw_int32 result = application->saveModule(KwString(into));
    alarm(0);
    if (!System::namesDescriptorFile(backupName, fd))
        result = -1;
    close(fd);
    if (result == 0) {
        std::snprintf(line, sizeof line, "\nA backup has been saved to %s\n\n", backupName);
    } else {
        unlink(backupName);
        std::snprintf(line, sizeof line, "\nNo backup was saved: writing %s failed.\n\n", backupName);
    }
    say(line);
}

} // namespace

namespace CrashBackup {

void setSaveTimeout(unsigned seconds)
{
    saveTimeoutSeconds = seconds;
}

NameResult makeBackupFile(char* buffer, size_t size, int& descriptor)
{
    descriptor = -1;
    const char* home = std::getenv("HOME");
    char workingDirectory[1024];
    if (home == nullptr) {
        home = getcwd(workingDirectory, sizeof workingDirectory) != nullptr ? workingDirectory : ".";
    }
    static const char name[] = "/BACKUP00.XM";
    if (std::strlen(home) + sizeof name > size)
        return HomeTooLong;
    for (int i = 0; i < 100; ++i) {
        std::snprintf(buffer, size, "%s/BACKUP%02i.XM", home, i);
        const int fd = open(buffer, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor = fd;
            return NameMade;
        }
        // A file or a symlink of that name: the next number.
        if (errno != EEXIST)
            return CannotCreate;
    }
    return AllNamesTaken;
}

} // namespace CrashBackup

void installCrashHandler()
{
    for (int sig : {SIGTERM, SIGILL, SIGABRT, SIGFPE, SIGSEGV}) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = crashHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(sig, &action, nullptr);
    }
}

void crashHandler(int sig)
{
    const int savedErrno = errno;
    KwApplication* application = KwPlatform::state().application;
    if (sig == SIGTERM) {
        say("\nTERM signal received.\n");
        if (application != nullptr && application->hasUnsavedChanges())
            saveBackup(application);
    } else {
        char line[400];
        std::snprintf(line, sizeof line,
                      "\nCrashed with signal %i\nPlease submit a bug report stating exactly what you were doing at "
                      "the time of the crash, as well as the above signal number. Also note if it is possible to "
                      "reproduce this crash.\n",
                      sig);
        say(line);
        if (application != nullptr)
            saveBackup(application);
    }
    // End as the signal would have: its default action, now that the
    // one-shot registration has put it back.
    signal(sig, SIG_DFL);
    errno = savedErrno;
    raise(sig);
}
