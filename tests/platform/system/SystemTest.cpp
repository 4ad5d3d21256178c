/*
 * Exercises the System helpers and the tick counter against the real process: its environment,
 * working directory, umask and files on disk. Path tests set HOME or TMPDIR, or change directory,
 * then compare the returned text with what they expect. That state belongs to the whole process,
 * so the guards put the variables back when a test ends, and tests change back to the directory
 * they came from. The clock test likewise takes out its replacement tick source before it
 * finishes.
 */
#include "system/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets HOME for one test and restores it afterwards.
struct HomeGuard
{
    HomeGuard()
    {
        // The text is copied because a later setenv may invalidate the pointer getenv gave; had
        // tells an unset HOME from an empty one.
        const char* h = std::getenv("HOME");
        had = h != nullptr;
        if (had)
            saved = h;
    }
    ~HomeGuard()
    {
        if (had)
            setenv("HOME", saved.c_str(), 1);
        else
            unsetenv("HOME");
    }
    bool had;
    std::string saved;
};

} // namespace

TEST(System, ConfigFileName)
{
    HomeGuard guard;
    setenv("HOME", "/home/tracker", 1);
    EXPECT_STREQ(System::getConfigFileName(), "/home/tracker/.zarvotracker_config");

    // Without HOME the file is in the directory the program started in, even
    // once the browsing has moved the working directory elsewhere.
    char started[4096];
    // Serves as the directory the program started in, which holds only while earlier tests in this
    // process have changed back.
    ASSERT_NE(getcwd(started, sizeof started), nullptr);
    // getcwd ends in a slash only for the root: there started[1] is the terminator, so no second
    // slash is added.
    const std::string expected = std::string(started) + (started[1] ? "/" : "") + "zarvotracker_config";
    unsetenv("HOME");
    EXPECT_EQ(std::string(System::getConfigFileName()), expected);
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(std::string(System::getConfigFileName()), expected);
    setenv("HOME", "relative/home", 1);
    EXPECT_EQ(std::string(System::getConfigFileName()),
              std::string(started) + (started[1] ? "/" : "") + "relative/home/.zarvotracker_config");
    ASSERT_EQ(chdir(started), 0);

    // However long HOME is, the path holds all of it.
    const std::string longHome = "/" + std::string(10000, 'h');
    setenv("HOME", longHome.c_str(), 1);
    EXPECT_EQ(std::string(System::getConfigFileName()), longHome + "/.zarvotracker_config");
}

TEST(System, RelativePathsBecomeAbsoluteAgainstTheWorkingDirectory)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir("/tmp"), 0);
    char here[4096];
    // Asked back rather than taken as "/tmp", because /tmp can be a symbolic link and getcwd then
    // reports its target.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = std::string(here) + "/";
    // Leading "./" parts go, so ".//./a/song.xm" becomes a/song.xm under the directory, while ".."
    // stays unresolved, a hidden file keeps its dot, and absolute or empty text comes back
    // unchanged.
    const struct
    {
        const char* path;
        std::string expected;
    } cases[] = {
        {"song.xm", dir + "song.xm"},
        {"./song.xm", dir + "song.xm"},
        {".//./a/song.xm", dir + "a/song.xm"},
        {"../song.xm", dir + "../song.xm"},
        {".hidden.xm", dir + ".hidden.xm"},
        {"/abs/song.xm", "/abs/song.xm"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(System::makeAbsolutePath(KwString(c.path)).getStrBuffer()), c.expected) << c.path;
    ASSERT_EQ(chdir(before), 0);
}

TEST(System, SleepAndTicks)
{
    const kw_uint32 start = KwGetTickCount();
    // Taken as unsigned, -5 would be 4294967291 ms, about 49.7 days; the bound below shows that no
    // such wait happens.
    System::msleep(-5);
    System::msleep(0);
    EXPECT_LT(KwGetTickCount() - start, 1000u);
    System::msleep(20);
    const kw_uint32 elapsed = KwGetTickCount() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 2000u);
}

namespace {

// Sets TMPDIR for one test and restores it afterwards.
struct TmpDirGuard
{
    TmpDirGuard()
    {
        const char* t = std::getenv("TMPDIR");
        had = t != nullptr;
        if (had)
            saved = t;
    }
    ~TmpDirGuard()
    {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    bool had;
    std::string saved;
};

std::string directoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

} // namespace

TEST(System, TempFilesAreNewPrivateFilesInTheTemporaryDirectory)
{
    TmpDirGuard guard;
    char dirTemplate[] = "/tmp/zt_tmpdir_XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    setenv("TMPDIR", dir.c_str(), 1);

    // A permissive umask must not widen the file's mode.
    const mode_t oldMask = umask(0);
    const KwString first = System::getTempFileName();
    const KwString second = System::getTempFileName();
    // Put back before any ASSERT can leave the test, as the mask holds for the whole process.
    umask(oldMask);

    // Each call hands out its own name; the first text stays as it was.
    const std::string a = first.getStrBuffer();
    const std::string b = second.getStrBuffer();
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(directoryOf(name), dir);
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(unlink(name.c_str()), 0);
    }

    // A relative TMPDIR gives an absolute name, which stays right when the
    // working directory moves on.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir("/tmp"), 0);
    // Dropping the five characters of "/tmp/" leaves the bare directory name, relative to the /tmp
    // just entered.
    setenv("TMPDIR", dir.substr(5).c_str(), 1);
    const std::string relative = System::getTempFileName().getStrBuffer();
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(directoryOf(relative), dir);
    EXPECT_EQ(unlink(relative.c_str()), 0);
    rmdir(dir.c_str());
}

TEST(System, TempFilesFallBackToTmp)
{
    TmpDirGuard guard;
    for (const char* value : {static_cast<const char*>(nullptr), "", "/nonexistent/zt-no-such-dir"}) {
        if (value == nullptr)
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", value, 1);
        const std::string name = System::getTempFileName().getStrBuffer();
        EXPECT_EQ(directoryOf(name), "/tmp") << (value ? value : "(unset)");
        EXPECT_EQ(unlink(name.c_str()), 0);
    }
}

TEST(System, ReplacedClock)
{
    // Static, so the lambda reads it without a capture; it also keeps its value between repeated
    // runs, hence the separate assignment.
    static kw_uint32 now = 0;
    now = 4000000000u;
    KwSetTickSource([]() { return now; });
    EXPECT_EQ(KwGetTickCount(), 4000000000u);
    now += 500;
    EXPECT_EQ(KwGetTickCount(), 4000000500u);
    KwSetTickSource(nullptr);
    // A replacement still in place would answer 4000000500 here and break the bound.
    EXPECT_LT(KwGetTickCount(), 4000000000u);
}
