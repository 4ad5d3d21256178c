// A fixture with a fresh directory tree under the temporary directory. The
// walkers change the process's working directory, so it is put back after
// every test, and HOME with it.
#pragma once

#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zt_test {

class TempDirectoryTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        savedCwd = cwd;
        const char* home = std::getenv("HOME");
        hadHome = home != nullptr;
        savedHome = hadHome ? home : "";
        // Where the ordinary user may reach it: some tests hand it over.
        std::string pattern = temporaryBase() + "/zt-dirs-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        // The walkers report directories as the system resolves them.
        char resolved[4096];
        ASSERT_NE(realpath(pattern.c_str(), resolved), nullptr);
        root = resolved;
    }

    void TearDown() override
    {
        EXPECT_EQ(chdir(savedCwd.c_str()), 0);
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        // Whatever a test made unreadable becomes removable again.
        nftw(root.c_str(), restoreMode, 16, FTW_PHYS);
        nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // The absolute path of a name in the tree, without a trailing "/".
    std::string path(const std::string& name = "") const { return name.empty() ? root : root + "/" + name; }
    // As the walkers report a directory: with the trailing "/".
    std::string dirText(const std::string& name = "") const { return path(name) + "/"; }

    void makeDir(const std::string& name) const { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0) << name; }

    // A file of `size` bytes; beyond a few kilobytes it is sparse.
    void makeFile(const std::string& name, long long size = 0) const
    {
        const int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        if (size > 0 && size <= 4096) {
            std::string bytes(static_cast<size_t>(size), 'x');
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        } else if (size > 0) {
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        }
        close(fd);
    }

    std::string cwd() const
    {
        char buffer[4096];
        return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
    }

    static bool runningAsRoot() { return geteuid() == 0; }

    std::string root;

private:
    static int restoreMode(const char* p, const struct stat* st, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            chmod(p, 0755);
        (void)st;
        return 0;
    }

    static int removeEntry(const char* p, const struct stat*, int, struct FTW*)
    {
        std::remove(p);
        return 0;
    }

    std::string savedCwd;
    std::string savedHome;
    bool hadHome = false;
};

} // namespace zt_test
