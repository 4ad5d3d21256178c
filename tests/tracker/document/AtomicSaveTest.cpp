// The one writer every save goes through, as an ordinary user meets it (the
// checks run as "nobody" when the tests run as root): what is not a regular
// file, or a file the user may not write, is refused and stays exactly as it
// was; a name as long as the file system allows saves; nothing is left
// beside the target.
#include "document/AtomicSave.h"

#include "support/FifoWatch.h"
#include "support/LeaseHolder.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace zt_test;
using zt_test::FifoWatch;
using zt_test::LeaseHolder;

namespace {

typedef std::vector<unsigned char> Bytes;

const Bytes oldBytes = {'o', 'l', 'd', 0, 1, 2, 3};
const Bytes newBytes = {'n', 'e', 'w', ' ', 's', 'o', 'n', 'g'};

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

Bytes readFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

bool writeFile(const std::string& path, const Bytes& bytes, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok && chmod(path.c_str(), mode) == 0;
}

// What a name is, as precisely as a save could change it.
struct Snapshot
{
    bool exists = false;
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t rdev = 0;
    Bytes bytes;
    std::string link;

    static Snapshot of(const std::string& path)
    {
        Snapshot s;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return s;
        s.exists = true;
        s.inode = st.st_ino;
        s.mode = st.st_mode;
        s.rdev = st.st_rdev;
        if (S_ISREG(st.st_mode))
            s.bytes = readFile(path);
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
            if (n > 0)
                s.link.assign(text, static_cast<size_t>(n));
        }
        return s;
    }
    bool operator==(const Snapshot& o) const
    {
        return exists == o.exists && inode == o.inode && mode == o.mode && rdev == o.rdev && bytes == o.bytes &&
               link == o.link;
    }
};

class AtomicSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = temporaryBase() + "/zt-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        // The ordinary user may write the folder: a refusal is then the
        // writer's own and not the folder's.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ownedByOrdinaryUser = giveToOrdinaryUser(dir);
    }
    void TearDown() override { nftw(dir.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // A folder of its own for one case, which the ordinary user may write.
    std::string freshFolder(const std::string& name) const
    {
        const std::string folder = path(name);
        if (mkdir(folder.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0 || !giveToOrdinaryUser(folder))
            return "";
        return folder;
    }

    // Every name in the folder, hidden ones included.
    std::set<std::string> names() const { return namesIn(dir); }
    static std::set<std::string> namesIn(const std::string& folder)
    {
        std::set<std::string> result;
        DIR* d = opendir(folder.c_str());
        if (d == nullptr)
            return result;
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                result.insert(e->d_name);
        closedir(d);
        return result;
    }

    // The temporary file beside the target, as another program finds it in
    // the folder: the one hidden name that is not the folder's own.
    static std::string temporaryIn(const std::string& folder, const std::set<std::string>& own)
    {
        for (const std::string& name : namesIn(folder))
            if (own.count(name) == 0 && name.compare(0, 1, ".") == 0)
                return folder + "/" + name;
        return "";
    }

    ChildAnswer saveAsOrdinaryUser(const std::string& target, const Bytes& bytes)
    {
        return askAsOrdinaryUser(
            [&] { return AtomicSave::saveBytes(target.c_str(), bytes.data(), bytes.size()); });
    }

    std::string dir;
    bool ownedByOrdinaryUser = false;
};

// Kinds of target the writer must leave alone. Each maker builds the target
// at `target` (and whatever it points to) and says what it made.
struct Refused
{
    const char* what;
    std::string (*make)(const std::string& dir, const std::string& target);
    bool refusedEvenForRoot;   // root may write a write-protected file
};

std::string makeFifo(const std::string&, const std::string& target)
{
    return mkfifo(target.c_str(), 0666) == 0 ? "a FIFO" : "";
}

const Refused refusedTargets[] = {
    {"a character device",
     [](const std::string& dir, const std::string& target) -> std::string {
         // The null device's numbers, in our own folder; where a device node
         // may not be made, a FIFO stands in.
         if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
             return "a character device";
         return makeFifo(dir, target);
     },
     true},
    {"a FIFO", makeFifo, true},
    {"a socket",
     [](const std::string&, const std::string& target) -> std::string {
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         if (target.size() >= sizeof address.sun_path)
             return "";
         std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         if (fd >= 0)
             close(fd);
         if (made)
             chmod(target.c_str(), 0777);
         return made ? "a socket" : "";
     },
     true},
    {"a directory",
     [](const std::string&, const std::string& target) -> std::string {
         if (mkdir(target.c_str(), 0777) != 0 || chmod(target.c_str(), 0777) != 0)
             return "";
         return writeFile(target + "/inside", oldBytes, 0666) ? "a directory" : "";
     },
     true},
    {"a write-protected file",
     [](const std::string&, const std::string& target) -> std::string {
         return writeFile(target, oldBytes, 0444) ? "a write-protected file" : "";
     },
     false},
    {"a write-protected file behind a symbolic link",
     [](const std::string& dir, const std::string& target) -> std::string {
         const bool made = writeFile(dir + "/protected.xm", oldBytes, 0444) &&
                           symlink("protected.xm", target.c_str()) == 0;
         return made ? "a write-protected file behind a symbolic link" : "";
     },
     false},
    {"a FIFO behind a symbolic link",
     [](const std::string& dir, const std::string& target) -> std::string {
         const bool made = mkfifo((dir + "/pipe").c_str(), 0666) == 0 && symlink("pipe", target.c_str()) == 0;
         return made ? "a FIFO behind a symbolic link" : "";
     },
     true},
};

TEST_F(AtomicSaveTest, WhatIsNotAWritableRegularFileIsRefusedAndStaysAsItWas)
{
    ASSERT_TRUE(ownedByOrdinaryUser) << "no ordinary user to save as";
    int n = 0;
    for (const Refused& r : refusedTargets) {
        SCOPED_TRACE(r.what);
        const std::string folder = freshFolder("case" + std::to_string(n++));
        ASSERT_FALSE(folder.empty());
        const std::string target = folder + "/song.xm";
        const std::string made = r.make(folder, target);
        ASSERT_FALSE(made.empty());
        if (made != r.what)
            std::printf("%s stands in for %s\n", made.c_str(), r.what);
        const std::set<std::string> before = namesIn(folder);
        std::vector<std::pair<std::string, Snapshot>> snapshots;
        for (const std::string& name : before)
            snapshots.emplace_back(name, Snapshot::of(folder + "/" + name));

        EXPECT_EQ(saveAsOrdinaryUser(target, newBytes), ChildAnswer::No) << "as an ordinary user";
        if (r.refusedEvenForRoot || geteuid() != 0) {
            errno = 0;
            EXPECT_FALSE(AtomicSave::saveBytes(target.c_str(), newBytes.data(), newBytes.size()))
                << "as the tests' own user";
            EXPECT_NE(errno, 0) << "errno says why";
        }

        EXPECT_EQ(namesIn(folder), before) << "nothing left beside it";
        for (const auto& s : snapshots)
            EXPECT_TRUE(Snapshot::of(folder + "/" + s.first) == s.second) << s.first << " changed";
        if (made == "a directory") {
            EXPECT_EQ(readFile(target + "/inside"), oldBytes);
        }
    }
}

TEST_F(AtomicSaveTest, AWritableFileIsReplacedWholeAndANewOneMade)
{
    ASSERT_TRUE(ownedByOrdinaryUser) << "no ordinary user to save as";
    const std::string old = path("old.xm");
    ASSERT_TRUE(writeFile(old, oldBytes, 0666));
    EXPECT_EQ(saveAsOrdinaryUser(old, newBytes), ChildAnswer::Yes);
    EXPECT_EQ(readFile(old), newBytes);
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u) << "the file keeps its permissions";

    EXPECT_EQ(saveAsOrdinaryUser(path("new.xm"), newBytes), ChildAnswer::Yes);
    EXPECT_EQ(readFile(path("new.xm")), newBytes);
    EXPECT_EQ(names(), (std::set<std::string>{"old.xm", "new.xm"}));

    // Root replacing a user's file leaves it that user's.
    if (geteuid() == 0) {
        struct stat owned;
        ASSERT_EQ(stat(path("new.xm").c_str(), &owned), 0);
        ASSERT_NE(owned.st_uid, 0u);
        EXPECT_TRUE(AtomicSave::saveBytes(path("new.xm").c_str(), oldBytes.data(), oldBytes.size()));
        ASSERT_EQ(stat(path("new.xm").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owned.st_uid);
        EXPECT_EQ(st.st_gid, owned.st_gid);
    }
}

TEST_F(AtomicSaveTest, ANameAsLongAsTheFileSystemAllowsSaves)
{
    ASSERT_TRUE(ownedByOrdinaryUser) << "no ordinary user to save as";
    const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GE(longest, 14);
    for (const long length : {longest - 8, longest}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(static_cast<size_t>(length) - 3, 'n') + ".xm";
        const std::string target = path(name);
        EXPECT_EQ(saveAsOrdinaryUser(target, oldBytes), ChildAnswer::Yes) << "a new file";
        EXPECT_EQ(saveAsOrdinaryUser(target, newBytes), ChildAnswer::Yes) << "replaced";
        EXPECT_EQ(readFile(target), newBytes);
        EXPECT_TRUE(AtomicSave::saveBytes(target.c_str(), oldBytes.data(), oldBytes.size()));
        EXPECT_EQ(readFile(target), oldBytes);
        EXPECT_EQ(names(), std::set<std::string>{name});
        unlink(target.c_str());
    }
}

// A writer that fails leaves the old file and no temporary one.
TEST_F(AtomicSaveTest, AFailingWriterKeepsTheOldFile)
{
    const std::string old = path("old.xm");
    ASSERT_TRUE(writeFile(old, oldBytes, 0644));
    const Snapshot before = Snapshot::of(old);
    auto halfThenFail = [](const char* temporary, void*) {
        FILE* f = std::fopen(temporary, "wb");
        if (f == nullptr)
            return false;
        std::fputs("half of it", f);
        std::fclose(f);
        return false;
    };
    EXPECT_FALSE(AtomicSave::save(old.c_str(), halfThenFail, nullptr));
    EXPECT_TRUE(Snapshot::of(old) == before);
    EXPECT_EQ(names(), std::set<std::string>{"old.xm"});
}

// Another program puts a FIFO, with no one at its other end, in the place
// of the temporary file: the save fails at once instead of waiting, and the
// old file stays. A lease it tries to take on the temporary file is refused
// while the save holds the file open, so nothing can wait for it either.
TEST_F(AtomicSaveTest, WhatTakesTheTemporaryFilesPlaceIsNeverWaitedFor)
{
    const std::string old = path("old.xm");
    std::string leaseRefused;
    {
        // Where no lease can be taken at all, the refusal would prove nothing.
        ASSERT_TRUE(writeFile(path("other.xm"), oldBytes, 0644));
        LeaseHolder control(path("other.xm"), LeaseHolder::LetsGo::Never);
        leaseRefused = control.failure();
        control.finish();
        unlink(path("other.xm").c_str());
    }
    struct Other
    {
        bool fifo;
        std::string dir;
        std::unique_ptr<FifoWatch> watch;
        std::unique_ptr<LeaseHolder> holder;
    };
    for (bool fifo : {true, false}) {
        const char* what = fifo ? "a FIFO" : "a lease";
        if (!fifo && !leaseRefused.empty()) {
            std::printf("no lease can be taken here (%s): the lease is not tried\n", leaseRefused.c_str());
            continue;
        }
        ASSERT_TRUE(writeFile(old, oldBytes, 0644));
        const Snapshot before = Snapshot::of(old);
        Other other{fifo, dir, nullptr, nullptr};
        auto writtenThenTaken = [](const char* path, void* context) {
            Other& o = *static_cast<Other*>(context);
            FILE* f = std::fopen(path, "wb");
            if (f == nullptr)
                return false;
            std::fputs("new song", f);
            std::fclose(f);
            const std::string temporary = temporaryIn(o.dir, {"old.xm"});
            if (temporary.empty())
                return false;
            if (o.fifo) {
                if (unlink(temporary.c_str()) != 0 || mkfifo(temporary.c_str(), 0600) != 0)
                    return false;
                o.watch.reset(new FifoWatch(temporary));
            } else {
                o.holder.reset(new LeaseHolder(temporary, LeaseHolder::LetsGo::Never));
            }
            return true;
        };
        const auto start = std::chrono::steady_clock::now();
        const bool saved = AtomicSave::save(old.c_str(), writtenThenTaken, &other);
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited.count(), 20.0) << what << ": the save waited";
        if (other.watch) {
            EXPECT_FALSE(saved) << what;
            EXPECT_FALSE(other.watch->finish()) << what << ": the save waited for the FIFO";
            EXPECT_TRUE(Snapshot::of(old) == before) << what;
        }
        if (other.holder) {
            EXPECT_NE(other.holder->failure(), "") << what << ": taken on the file being saved";
            EXPECT_TRUE(saved) << what;
            EXPECT_EQ(readFile(old), Bytes({'n', 'e', 'w', ' ', 's', 'o', 'n', 'g'})) << what;
        }
        EXPECT_EQ(names(), std::set<std::string>{"old.xm"}) << what;
    }
}

// Another program puts a link to another file of the user's (or a second
// name of it) in the place of the temporary file, before the writer opens
// it or after it wrote: that file keeps every byte and its permissions,
// the target stays as it was, and nothing is left beside it.
TEST_F(AtomicSaveTest, WhatIsPutInTheTemporaryFilesPlaceIsNeverWrittenThrough)
{
    enum When
    {
        BeforeWriting,
        AfterWriting
    };
    const struct
    {
        const char* what;
        When when;
        bool hardLink;
    } cases[] = {
        {"a symbolic link before the writer opens the file", BeforeWriting, false},
        {"a symbolic link once the file is written", AfterWriting, false},
        {"a second name of the other file before the writer opens the file", BeforeWriting, true},
    };
    struct Plant
    {
        When when;
        bool hardLink;
        std::string dir, victim;
        bool planted;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = path("old.xm"), victim = path("victim.txt");
        // The target's mode differs from the other file's, so that a chmod
        // through the link would show.
        ASSERT_TRUE(writeFile(old, oldBytes, 0640));
        ASSERT_TRUE(writeFile(victim, Bytes({'k', 'e', 'e', 'p'}), 0600));
        const Snapshot oldBefore = Snapshot::of(old), victimBefore = Snapshot::of(victim);
        Plant plant{c.when, c.hardLink, dir, victim, false};
        auto plantAndWrite = [](const char* path, void* context) {
            Plant& p = *static_cast<Plant*>(context);
            auto swap = [&] {
                const std::string temporary = temporaryIn(p.dir, {"old.xm", "victim.txt"});
                p.planted = !temporary.empty() && unlink(temporary.c_str()) == 0 &&
                            (p.hardLink ? link(p.victim.c_str(), temporary.c_str())
                                        : symlink(p.victim.c_str(), temporary.c_str())) == 0;
            };
            if (p.when == BeforeWriting)
                swap();
            FILE* f = std::fopen(path, "wb");
            if (f == nullptr)
                return false;
            std::fputs("new song", f);
            const bool written = std::fclose(f) == 0;
            if (p.when == AfterWriting)
                swap();
            return written;
        };
        errno = 0;
        EXPECT_FALSE(AtomicSave::save(old.c_str(), plantAndWrite, &plant));
        EXPECT_NE(errno, 0) << "errno says why";
        ASSERT_TRUE(plant.planted);
        EXPECT_TRUE(Snapshot::of(victim) == victimBefore) << "the other file changed";
        EXPECT_TRUE(Snapshot::of(old) == oldBefore) << "the target changed";
        EXPECT_EQ(names(), (std::set<std::string>{"old.xm", "victim.txt"}));
        unlink(victim.c_str());
    }
}

} // namespace
