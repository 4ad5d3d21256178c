// A run of the program that may write only into a folder of its own, for
// random input whose clicks reach every Save, Render and Delete and every
// Parent and Root button: the folder comes from mkdtemp and belongs to the
// ordinary user (nobody when the tests run as root), the run happens in a
// forked child that becomes that user, with HOME, TMPDIR and the working
// directory inside the folder. What the child may still write outside
// (world-writable places such as /tmp) is looked for afterwards: the places
// are listed before and after the run and anything new or changed there
// that the run could have made is reported.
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
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zt_test {

class ConfinedFolder
{
public:
    ConfinedFolder()
    {
        std::string pattern = temporaryBase() + "/zt-confined-XXXXXX";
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
    if (!ordinaryUser(uid, gid))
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

// The entries of some places outside the run's folder, to compare before
// and after.
class OutsideSnapshot
{
public:
    // A place looked at: with `recursive`, its whole tree; folders under
    // `skip` (the run's own folder) are not looked into.
    void add(const std::string& place, bool recursive) { places.push_back({place, recursive}); }
    void skip(const std::string& folder) { skipped.push_back(folder); }

    void take() { before = list(); }

    // A name the run may have saved under that the program did not make: a
    // name typed into a field that takes it as it is (the disk menu's).
    void addNameOfTheRuns(const std::string& name)
    {
        if (!name.empty())
            namesOfTheRuns.insert(name);
    }

    // What is new or changed since take() and may be the run's: owned by
    // the run's user and named as the program names what it writes. Other
    // programs run as that user too (the tests' own, or nobody, whom other
    // tests and the system's own jobs also run as) and leave their files in
    // the same places. The temporary folders of the tests (which other
    // tests also give to the ordinary user) are theirs.
    std::vector<std::string> strays(uid_t runUid) const
    {
        const std::map<std::string, Entry> after = list();
        std::vector<std::string> found;
        for (const auto& kv : after) {
            const Entry& e = kv.second;
            const auto old = before.find(kv.first);
            const bool changed = old == before.end() || old->second.inode != e.inode ||
                                 old->second.mtime != e.mtime || old->second.mtimeNanos != e.mtimeNanos ||
                                 old->second.size != e.size;
            if (!changed || e.uid != runUid || isTestsOwn(kv.first))
                continue;
            if (!namedLikeTheProgramsOutput(kv.first) && namesOfTheRuns.count(nameOf(kv.first)) == 0)
                continue;
            found.push_back(kv.first);
        }
        return found;
    }

    static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    // Inside a folder of the tests (other tests run meanwhile, some of them
    // as the ordinary user too).
    static bool isTestsOwn(const std::string& path)
    {
        for (std::string::size_type at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
            if (path.compare(at + 1, 3, "zt-") == 0 || path.compare(at + 1, 3, "zt_") == 0)
                return true;
        return false;
    }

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
    };
    struct Place
    {
        std::string path;
        bool recursive;
    };

    bool isSkipped(const std::string& path) const
    {
        for (const std::string& s : skipped)
            if (path == s || path.compare(0, s.size() + 1, s + "/") == 0)
                return true;
        return false;
    }

    void walk(const std::string& dir, bool recursive, std::map<std::string, Entry>& into) const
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
            into[full] = Entry{st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size, st.st_uid};
            if (recursive && S_ISDIR(st.st_mode))
                folders.push_back(full);
        }
        closedir(d);
        for (const std::string& f : folders)
            walk(f, true, into);
    }

    std::map<std::string, Entry> list() const
    {
        std::map<std::string, Entry> entries;
        for (const Place& p : places)
            walk(p.path, p.recursive, entries);
        return entries;
    }

    std::vector<Place> places;
    std::vector<std::string> skipped;
    std::map<std::string, Entry> before;
    std::set<std::string> namesOfTheRuns;
};

} // namespace zt_test
