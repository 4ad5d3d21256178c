// A run of the program that may write only into a folder of its own, for
// random input whose clicks reach every Save, Render and Delete and every
// Parent and Root button: the folder comes from mkdtemp and belongs to the
// ordinary user (nobody when the tests run as root), the run happens in a
// forked child that becomes that user, with HOME, TMPDIR and the working
// directory inside the folder. What the child may still write outside
// (world-writable places such as /tmp) is looked for afterwards: the places
// are listed to any depth before and after the run, and anything new or
// changed there that the run made is reported. Where the tests run as root
// the child also takes a group of its own, which no other process has: what
// it writes is told apart from what other tests write meanwhile, as the
// ordinary user too.
#pragma once

#include "support/OrdinaryUser.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zt_test {

// Who a confined run is: the ordinary user, and where the tests run as root
// a group of this test process's own (none in the group database, one for
// each process), so that the files a run makes carry it. Elsewhere the run
// is the tests' own user and group, as every test is.
inline bool confinedUser(uid_t& uid, gid_t& gid)
{
    if (!ordinaryUser(uid, gid))
        return false;
    if (geteuid() != 0)
        return true;
    static gid_t own = 0;
    for (gid_t g = 0x5A700000u + static_cast<gid_t>(getpid()); own == 0; g += 0x00400000u)
        if (getgrgid(g) == nullptr)
            own = g;
    gid = own;
    return true;
}

class ConfinedFolder
{
public:
    // In the temporary base, or inside `base`.
    explicit ConfinedFolder(const std::string& base = temporaryBase())
    {
        std::string pattern = base + "/zt-confined-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            return;
        char resolved[4096];
        if (realpath(pattern.c_str(), resolved) != nullptr)
            root = resolved;
    }

    ~ConfinedFolder()
    {
        if (root.empty())
            return;
        nftw(root.c_str(), restoreMode, 16, FTW_PHYS);
        nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    bool ok() const { return !root.empty(); }
    const std::string& path() const { return root; }
    std::string path(const std::string& name) const { return root + "/" + name; }
    bool makeDir(const std::string& name) const { return mkdir(path(name).c_str(), 0700) == 0; }

    // Everything in the folder becomes the ordinary user's, the folder
    // itself stays closed to everybody else.
    bool handOver() const
    {
        uid_t uid;
        gid_t gid;
        if (!ordinaryUser(uid, gid))
            return false;
        if (geteuid() != 0)
            return true;
        owner() = {uid, gid};
        return nftw(root.c_str(), giveAway, 16, FTW_PHYS) == 0;
    }

private:
    struct Owner
    {
        uid_t uid;
        gid_t gid;
    };
    static Owner& owner()
    {
        static Owner o{0, 0};
        return o;
    }
    static int giveAway(const char* p, const struct stat*, int, struct FTW*)
    {
        return lchown(p, owner().uid, owner().gid);
    }
    static int restoreMode(const char* p, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            chmod(p, 0700);
        return 0;
    }
    static int removeEntry(const char* p, const struct stat*, int, struct FTW*)
    {
        std::remove(p);
        return 0;
    }

    std::string root;
};

struct ConfinedOutcome
{
    bool ran = false;      // the child could be started as the ordinary user
    int exitCode = -1;     // when it exited
    int signal = 0;        // when a signal ended it
    std::string report;    // what it wrote to its report descriptor
};

// Runs body(reportFd) in a child that is the ordinary user, with HOME and
// TMPDIR inside the folder and the folder's "work" as working directory;
// body's result is the child's exit code.
template<class Body>
ConfinedOutcome runConfined(const ConfinedFolder& folder, Body body)
{
    ConfinedOutcome outcome;
    uid_t uid;
    gid_t gid;
    if (!confinedUser(uid, gid))
        return outcome;
    int fds[2];
    if (pipe(fds) != 0)
        return outcome;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(120);
        // Without a way back: a child that could become root again is no
        // ordinary user.
        if (uid != 0 && (setuid(0) == 0 || seteuid(0) == 0))
            _exit(121);
        setenv("HOME", folder.path("home").c_str(), 1);
        setenv("TMPDIR", folder.path("tmp").c_str(), 1);
        if (chdir(folder.path("work").c_str()) != 0)
            _exit(122);
        umask(077);
        _exit(body(fds[1]));
    }
    close(fds[1]);
    outcome.ran = true;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        outcome.report.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
        if (outcome.exitCode >= 120 && outcome.exitCode <= 122)
            outcome.ran = false;
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

// The entries of some places outside the runs' folders, to any depth, to
// compare before and after.
class OutsideSnapshot
{
public:
    OutsideSnapshot() { known = confinedUser(runUid, runGid); }

    // A place looked at, as the system names it (a TMPDIR given by a link
    // is looked at where it leads).
    void add(const std::string& place)
    {
        char resolved[4096];
        places.push_back(realpath(place.c_str(), resolved) != nullptr ? resolved : place);
    }
    // A folder left out by its exact path (a run's own, the source tree's
    // .git): neither it nor anything inside it is looked at.
    void skip(const std::string& folder)
    {
        char resolved[4096];
        skipped.push_back(realpath(folder.c_str(), resolved) != nullptr ? resolved : folder);
    }

    void take() { before = list(); }

    // A name the run may have saved under that the program did not make: a
    // name typed into a field that takes it as it is (the disk menu's).
    void addNameOfTheRuns(const std::string& name)
    {
        if (!name.empty())
            namesOfTheRuns.insert(name);
    }

    // What is new or changed since take() and is the runs': of their user
    // and group, and named as the program names what it writes.
    std::vector<std::string> strays() const
    {
        const std::map<std::string, Entry> after = list();
        std::vector<std::string> found;
        for (const auto& kv : after) {
            const Entry& e = kv.second;
            const auto old = before.find(kv.first);
            const bool changed = old == before.end() || old->second.inode != e.inode ||
                                 old->second.mtime != e.mtime || old->second.mtimeNanos != e.mtimeNanos ||
                                 old->second.size != e.size;
            if (!changed || !known || e.uid != runUid || e.gid != runGid)
                continue;
            if (!namedLikeTheProgramsOutput(kv.first) && namesOfTheRuns.count(nameOf(kv.first)) == 0)
                continue;
            found.push_back(kv.first);
        }
        return found;
    }

    static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    // The names the program gives what it writes: its temporary files
    // (mkstemp's "zarvotracker-", the saves' ".zt-save-"), its settings, a
    // nameless document's "Untitled", and every file it saves, renders,
    // records or backs up, which ends in the extension of its format
    // whatever the user typed before it (blanks or dots typed after it
    // included).
    static bool namedLikeTheProgramsOutput(const std::string& path)
    {
        std::string name = nameOf(path);
        for (const char* prefix : {"Untitled", ".zt-save-", ".zarvotracker", "zarvotracker-"})
            if (name.compare(0, std::strlen(prefix), prefix) == 0)
                return true;
        while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
            name.pop_back();
        const std::string::size_type dot = name.rfind('.');
        if (dot == std::string::npos)
            return false;
        std::string ext = name.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* written : {"xm", "mod", "wav", "xi", "xp", "xt", "iff", "aif", "aiff", "icl"})
            if (ext == written)
                return true;
        return false;
    }

private:
    struct Entry
    {
        ino_t inode;
        time_t mtime;
        long mtimeNanos;
        off_t size;
        uid_t uid;
        gid_t gid;
    };

    bool isSkipped(const std::string& path) const
    {
        for (const std::string& s : skipped)
            if (path == s)
                return true;
        return false;
    }

    // Nothing can be made in a folder the runs may not enter, however deep
    // below: it is not looked into (root's home, say, with its caches).
    bool runsMayEnter(const struct stat& st) const
    {
        const mode_t bit = st.st_uid == runUid ? S_IXUSR : st.st_gid == runGid ? S_IXGRP : S_IXOTH;
        return !known || runUid == 0 || (st.st_mode & bit) != 0;
    }

    void walk(const std::string& dir, std::map<std::string, Entry>& into) const
    {
        DIR* d = opendir(dir.c_str());
        if (d == nullptr)
            return;
        std::vector<std::string> folders;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string full = dir == "/" ? "/" + name : dir + "/" + name;
            if (isSkipped(full))
                continue;
            struct stat st;
            if (lstat(full.c_str(), &st) != 0)
                continue;
            into[full] = Entry{st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size, st.st_uid, st.st_gid};
            if (S_ISDIR(st.st_mode) && runsMayEnter(st))
                folders.push_back(full);
        }
        closedir(d);
        for (const std::string& f : folders)
            walk(f, into);
    }

    std::map<std::string, Entry> list() const
    {
        std::map<std::string, Entry> entries;
        for (const std::string& p : places) {
            struct stat st;
            if (!isSkipped(p) && lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && runsMayEnter(st))
                walk(p, entries);
        }
        return entries;
    }

    bool known = false;
    uid_t runUid = 0;
    gid_t runGid = 0;
    std::vector<std::string> places;
    std::vector<std::string> skipped;
    std::map<std::string, Entry> before;
    std::set<std::string> namesOfTheRuns;
};

} // namespace zt_test
