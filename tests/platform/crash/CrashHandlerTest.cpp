/*
 * Runs the crash handler in forked children, because each run is meant to end its process. The
 * fixture's crash method sets up HOME, the application and the handler in the child, brings on the
 * signal there, and hands the parent the way the child died and what it wrote to stderr. Each test
 * has its own temporary directory, usually the child's home as well as its working directory, and
 * then looks at the backup files left in it.
 */
#include "crash/CrashHandler.h"

#include "platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zt_test::StandInApplication;

namespace {

std::string readAll(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty text, just like an empty file; use exists to
    // tell them apart.
    if (f == nullptr)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

bool exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself and does not follow a link, so a link to nowhere still counts
    // as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string backup(const std::string& dir, int n)
{
    char name[32];
    // Numbers are padded to two digits: 3 gives /BACKUP03.XM.
    std::snprintf(name, sizeof name, "/BACKUP%02d.XM", n);
    return dir + name;
}

enum class Home
{
    Directory,
    Unset,
    TooLong
};

// Describes one child run. The defaults raise SIGSEGV with a usable home, an unchanged song and a
// save that works.
struct Crash
{
    int signal = SIGSEGV;
    Home home = Home::Directory;
    bool changed = false;
    // 0 writes the song, -1 fails half-way, 1 never returns, 2 writes it
    // once another program put a link to victim.txt in the backup's place.
    int writer = 0;
    bool realFault = false;
};

// What a crashed child left: how it died, what it said.
struct Outcome
{
    bool signalled = false;
    int signal = 0;
    std::string stderrText;
};

const char songBytes[] = "Extended Module: crash backup";

class CrashHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char tmpl[] = "/tmp/zt_crash_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    Outcome crash(const Crash& c)
    {
        const std::string log = dir + "/stderr.txt";
        // Empties the stdio buffers before the fork; otherwise the child would inherit a copy of
        // pending output, which could then appear twice.
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // No core files from the deaths these tests ask for.
            struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Whatever the child writes to stderr now goes to the log, including text written
            // straight to the descriptor.
            dup2(fd, STDERR_FILENO);
            // With HOME unset the backup is expected in the working directory, so the child must
            // be inside the test's own directory.
            if (chdir(dir.c_str()) != 0)
                _exit(90);
            switch (c.home) {
            case Home::Directory: setenv("HOME", dir.c_str(), 1); break;
            case Home::Unset: unsetenv("HOME"); break;
            case Home::TooLong: setenv("HOME", ("/" + std::string(1500, 'h')).c_str(), 1); break;
            }
            // The application and the writer mode are static, so the save lambda can use the mode
            // without a capture.
            static StandInApplication app;
            app.changed = c.changed;
            static int writer;
            writer = c.writer;
            app.onSave = [](const std::string& name) -> kw_int32 {
                if (writer == 2) {
                    const std::string home = std::getenv("HOME");
                    // unlink succeeds only if the backup file is already there when the save is
                    // called. The link then takes over its name, and fopen below would follow it
                    // to victim.txt.
                    if (unlink((home + "/BACKUP00.XM").c_str()) != 0 ||
                        symlink((home + "/victim.txt").c_str(), (home + "/BACKUP00.XM").c_str()) != 0)
                        return -1;
                }
                FILE* f = std::fopen(name.c_str(), "wb");
                if (f == nullptr)
                    return -1;
                // A good save writes the text without its closing zero, which is what readAll is
                // compared with. The failing and hanging ones write just 8 bytes, leaving a
                // partial file.
                std::fwrite(songBytes, 1, writer == 0 || writer == 2 ? sizeof songBytes - 1 : 8, f);
                std::fclose(f);
                if (writer == 1)
                    for (;;)
                        pause();
                return writer == 0 || writer == 2 ? 0 : -1;
            };
            KwPlatform::state().application = &app;
            CrashBackup::setSaveTimeout(1);
            installCrashHandler();
            if (c.realFault) {
                // volatile keeps the compiler from dropping the write to null.
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            }
            // abort raises SIGABRT itself and ends the process even if a handler returns.
            if (c.signal == SIGABRT)
                std::abort();
            raise(c.signal);
            _exit(91); // the handler lets the signal end the process
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        Outcome o;
        o.signalled = WIFSIGNALED(status);
        // A child that exits instead of dying by a signal gives a negative number: exit code 91 is
        // reported as -91, so it cannot be taken for a signal.
        o.signal = o.signalled ? WTERMSIG(status) : -WEXITSTATUS(status);
        o.stderrText = readAll(log);
        // Leaves only the test's files in the directory, which several tests use for more than one
        // crash.
        unlink(log.c_str());
        return o;
    }

    static std::string crashNotice(int sig)
    {
        return "\nCrashed with signal " + std::to_string(sig) +
               "\nPlease submit a bug report stating exactly what you were doing at the time of the crash, as well "
               "as the above signal number. Also note if it is possible to reproduce this crash.\n";
    }

    void touch(const std::string& path) { close(open(path.c_str(), O_WRONLY | O_CREAT, 0644)); }

    std::string dir;
};

} // namespace

TEST_F(CrashHandler, FirstBackupInTheHomeDirectory)
{
    // The song counts as unchanged here, and a crash signal saves it all the same; compare the
    // termination test below.
    const Outcome o = crash(Crash());
    EXPECT_TRUE(o.signalled);
    EXPECT_EQ(o.signal, SIGSEGV);
    EXPECT_EQ(readAll(backup(dir, 0)), songBytes);
    EXPECT_EQ(o.stderrText, crashNotice(SIGSEGV) + "\nA backup has been saved to " + backup(dir, 0) + "\n\n");
}

TEST_F(CrashHandler, TheNextFreeNumber)
{
    for (int i = 0; i < 5; ++i)
        touch(backup(dir, i));
    crash(Crash());
    EXPECT_EQ(readAll(backup(dir, 5)), songBytes);
    EXPECT_EQ(readAll(backup(dir, 0)), "");

    // Number 5 was written by the crash above, so filling 6 to 98 leaves only 99 free.
    for (int i = 6; i < 99; ++i)
        touch(backup(dir, i));
    const Outcome o = crash(Crash());
    EXPECT_EQ(readAll(backup(dir, 99)), songBytes);
    EXPECT_NE(o.stderrText.find(backup(dir, 99)), std::string::npos);

    // All hundred taken: the notice only, nothing written.
    const Outcome full = crash(Crash());
    EXPECT_EQ(full.stderrText, crashNotice(SIGSEGV));
    EXPECT_EQ(full.signal, SIGSEGV);
    EXPECT_EQ(readAll(backup(dir, 0)), "");
}

// Neither through a link nor into a FIFO (where the save would wait for a
// reader): each name is passed over for the next number.
TEST_F(CrashHandler, NeverWritesThroughASymlinkOrIntoAFifo)
{
    const std::string victim = dir + "/victim.txt";
    {
        FILE* f = std::fopen(victim.c_str(), "wb");
        std::fputs("keep me", f);
        std::fclose(f);
    }
    // Three names are taken in three ways: a link to a real file, a link to nowhere and a FIFO.
    // The backup must end up at number 3, and the missing target must not come into being through
    // its link.
    ASSERT_EQ(symlink(victim.c_str(), backup(dir, 0).c_str()), 0);
    ASSERT_EQ(symlink((dir + "/missing").c_str(), backup(dir, 1).c_str()), 0);
    ASSERT_EQ(mkfifo(backup(dir, 2).c_str(), 0644), 0);
    crash(Crash());
    EXPECT_EQ(readAll(victim), "keep me");
    EXPECT_FALSE(exists(dir + "/missing"));
    struct stat fifo;
    EXPECT_TRUE(lstat(backup(dir, 2).c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
    EXPECT_EQ(readAll(backup(dir, 3)), songBytes);
}

// A link put in the place of the backup file once it is made (another
// program in a home others may write): the linked file keeps its bytes, and
// the backup is said not to be saved.
TEST_F(CrashHandler, ALinkPutInTheBackupsPlaceIsNotWrittenThrough)
{
    const std::string victim = dir + "/victim.txt";
    {
        FILE* f = std::fopen(victim.c_str(), "wb");
        std::fputs("keep me", f);
        std::fclose(f);
    }
    Crash c;
    c.writer = 2;
    const Outcome o = crash(c);
    EXPECT_EQ(o.signal, SIGSEGV);
    EXPECT_EQ(readAll(victim), "keep me");
    // exists does not follow links, so this asks that the link itself is gone too.
    EXPECT_FALSE(exists(backup(dir, 0)));
    EXPECT_EQ(o.stderrText, crashNotice(SIGSEGV) + "\nNo backup was saved: writing " + backup(dir, 0) +
                                " failed.\n\n");
}

TEST_F(CrashHandler, WithoutHomeTheWorkingDirectory)
{
    Crash c;
    c.home = Home::Unset;
    const Outcome o = crash(c);
    EXPECT_EQ(readAll(backup(dir, 0)), songBytes);
    EXPECT_NE(o.stderrText.find("A backup has been saved to " + backup(dir, 0)), std::string::npos);
}

TEST_F(CrashHandler, AHomeTooLongForTheNameSavesNothingAndSaysSo)
{
    Crash c;
    c.home = Home::TooLong;
    const Outcome o = crash(c);
    EXPECT_EQ(o.stderrText,
              crashNotice(SIGSEGV) + "\nNo backup was saved: the home directory's path is too long.\n\n");
    EXPECT_EQ(o.signal, SIGSEGV);
}

TEST_F(CrashHandler, AFailedWriteLeavesNoFileAndIsReported)
{
    Crash c;
    c.writer = -1;
    const Outcome o = crash(c);
    // The 8 bytes written before the failure must not stay behind as a backup.
    EXPECT_FALSE(exists(backup(dir, 0)));
    EXPECT_EQ(o.stderrText, crashNotice(SIGSEGV) + "\nNo backup was saved: writing " + backup(dir, 0) +
                                " failed.\n\n");
}

TEST_F(CrashHandler, AHungSaveEndsByTheAlarm)
{
    Crash c;
    c.writer = 1;
    const Outcome o = crash(c);
    EXPECT_TRUE(o.signalled);
    // The child dies by the alarm and not by the SIGSEGV that began it, because the save never
    // returns to the handler.
    EXPECT_EQ(o.signal, SIGALRM);
}

TEST_F(CrashHandler, TerminationSavesOnlyAChangedSong)
{
    Crash c;
    c.signal = SIGTERM;
    Outcome o = crash(c);
    EXPECT_EQ(o.stderrText, "\nTERM signal received.\n");
    EXPECT_EQ(o.signal, SIGTERM);
    EXPECT_FALSE(exists(backup(dir, 0)));

    // The same signal again, now with unsaved changes: the notice is followed by a backup, and the
    // child still dies by SIGTERM.
    c.changed = true;
    o = crash(c);
    EXPECT_EQ(o.signal, SIGTERM);
    EXPECT_EQ(readAll(backup(dir, 0)), songBytes);
    EXPECT_EQ(o.stderrText, "\nTERM signal received.\n\nA backup has been saved to " + backup(dir, 0) + "\n\n");
}

TEST_F(CrashHandler, EachCrashSignalDiesAsItWould)
{
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV}) {
        Crash c;
        c.signal = sig;
        const Outcome o = crash(c);
        EXPECT_TRUE(o.signalled) << sig;
        EXPECT_EQ(o.signal, sig);
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the notice, whatever follows it.
        EXPECT_EQ(o.stderrText.rfind(crashNotice(sig), 0), 0u) << o.stderrText;
    }
    // The four crashes share one directory and take numbers 0 to 3, so the last one shows that
    // every signal led to a backup.
    EXPECT_TRUE(exists(backup(dir, 3)));
}

TEST_F(CrashHandler, ARealFault)
{
    // The sanitizers catch the fault before the handler can.
    if (std::getenv("ZT_SANITIZED") != nullptr)
        GTEST_SKIP() << "the sanitizer handles the fault";
    Crash c;
    // The child writes through a null pointer instead of calling raise, so the signal comes from
    // the fault itself.
    c.realFault = true;
    const Outcome o = crash(c);
    EXPECT_EQ(o.signal, SIGSEGV);
    EXPECT_EQ(readAll(backup(dir, 0)), songBytes);
}
