// Checks that only hold for an ordinary user (write protection, unreadable
// folders), made even where the tests run as root, who may write and read
// anything: the check runs in a forked child that first becomes "nobody".
#pragma once

#include <grp.h>
#include <ostream>
#include <pwd.h>
#include <string>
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

// Runs check() in a child as the ordinary user and brings back its answer.
template<class Check>
ChildAnswer askAsOrdinaryUser(Check check)
{
    uid_t uid;
    gid_t gid;
    if (!ordinaryUser(uid, gid))
        return ChildAnswer::CouldNotRun;
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return ChildAnswer::CouldNotRun;
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return ChildAnswer::CouldNotRun;
    return WEXITSTATUS(status) == 0 ? ChildAnswer::Yes : ChildAnswer::No;
}

} // namespace zt_test
