// Checks that only hold for an ordinary user (write protection, unreadable
// folders), made even where the tests run as root, who may write and read
// anything: the check runs in a forked child that first becomes "nobody".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <grp.h>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt_test {

// Who the child runs as: nobody when the tests run as root, else the
// tests' own user. False when root and there is no nobody.
inline bool ordinaryUser(uid_t& uid, gid_t& gid)
{
    if (geteuid() != 0) {
        uid = geteuid();
        gid = getegid();
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
        return false;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

// Whether that user, without other groups, may reach path: search
// permission on every folder from the root down to it. A clone inside a
// folder only root may enter (root's home, a mktemp -d folder) is out of
// everybody else's reach, and so is a TMPDIR there.
inline bool reachableBy(const std::string& path, uid_t uid, gid_t gid)
{
    if (uid == 0)
        return true;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (;;) {
        struct stat st;
        if (stat(folder.empty() ? "/" : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const mode_t bit = st.st_uid == uid ? S_IXUSR : st.st_gid == gid ? S_IXGRP : S_IXOTH;
            if (!(st.st_mode & bit))
                return false;
        }
        const std::string::size_type slash = folder.rfind('/');
        if (folder.empty() || slash == std::string::npos)
            return true;
        folder.erase(slash);
    }
}

// Where temporary folders the ordinary user works in are made: TMPDIR when
// it names a folder that user may reach, else /tmp. The folders themselves
// are the tests' own (mkdtemp) and become that user's.
inline std::string temporaryBase()
{
    const char* tmp = std::getenv("TMPDIR");
    uid_t uid;
    gid_t gid;
    if (tmp != nullptr && *tmp == '/' && (!ordinaryUser(uid, gid) || reachableBy(tmp, uid, gid)))
        return tmp;
    return "/tmp";
}

// Makes a folder of the tests' own (a temporary one) the ordinary user's,
// so that what it refuses is refused for the reason under test.
inline bool giveToOrdinaryUser(const std::string& path)
{
    uid_t uid;
    gid_t gid;
    if (!ordinaryUser(uid, gid))
        return false;
    return geteuid() != 0 || chown(path.c_str(), uid, gid) == 0;
}

enum class ChildAnswer
{
    Yes,
    No,
    CouldNotRun   // no ordinary user, the fork or the change of user failed, or the child died
};

inline void PrintTo(ChildAnswer answer, std::ostream* os)
{
    *os << (answer == ChildAnswer::Yes ? "Yes" : answer == ChildAnswer::No ? "No" : "CouldNotRun");
}

namespace detail {
inline int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}
} // namespace detail

// Runs check() in a child as the ordinary user and brings back its answer;
// the child's TMPDIR is a folder made for it, removed afterwards.
template<class Check>
ChildAnswer askAsOrdinaryUser(Check check)
{
    uid_t uid;
    gid_t gid;
    if (!ordinaryUser(uid, gid))
        return ChildAnswer::CouldNotRun;
    std::string tmp = temporaryBase() + "/zt-ordinary-XXXXXX";
    if (mkdtemp(&tmp[0]) == nullptr)
        return ChildAnswer::CouldNotRun;
    if (geteuid() == 0 && chown(tmp.c_str(), uid, gid) != 0) {
        rmdir(tmp.c_str());
        return ChildAnswer::CouldNotRun;
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(2);
        setenv("TMPDIR", tmp.c_str(), 1);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    nftw(tmp.c_str(), detail::removeEntry, 8, FTW_DEPTH | FTW_PHYS);
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return ChildAnswer::CouldNotRun;
    return WEXITSTATUS(status) == 0 ? ChildAnswer::Yes : ChildAnswer::No;
}

} // namespace zt_test
