// The settings store and its file: the byte layout both ways, the key rules,
// damaged and hostile files, and replacing the file without ever losing it.
#include "config/ColorExportImport.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"

#include "support/FifoWatch.h"
#include "support/MemoryFile.h"
#include "support/TempDirectoryTree.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Returns the pairs in the order of the store, so comparing two results checks the order as well
// as the contents. It restarts the store's own walk.
Pairs pairsOf(TrackerSettingsDatabase& db)
{
    Pairs pairs;
    for (KwDictionaryKey* k = db.getFirstKey(); k != nullptr; k = db.getNextKey())
        pairs.emplace_back(k->getKey().getStrBuffer(), k->getStringValue().getStrBuffer());
    return pairs;
}

// The limit does not stop store: the tests use this to build a store with two pairs and a limit of
// 1, which is then refused when it is written.
TrackerSettingsDatabase withPairs(const Pairs& pairs, kw_int32 maxKeys = -1)
{
    TrackerSettingsDatabase db(maxKeys);
    for (const auto& p : pairs)
        db.store(p.first.c_str(), p.second.c_str());
    return db;
}

// Writes the lowest byte first whatever the machine's own byte order, so 120 becomes 78 00 00 00.
void putDword(Bytes& b, kw_uint32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The length counts the bytes of the text, with no closing zero. Zero bytes inside the text are
// copied too, which one of the damaged-file cases needs.
void putText(Bytes& b, const std::string& s)
{
    putDword(b, static_cast<kw_uint32>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// The count is separate from the list so that a test can announce more pairs, or fewer, than the
// file really holds.
Bytes fileOf(kw_uint32 count, const Pairs& pairs)
{
    Bytes b;
    putDword(b, count);
    for (const auto& p : pairs) {
        putText(b, p.first);
        putText(b, p.second);
    }
    return b;
}

// Reads over whatever the store already holds. It does not clear it first.
bool readInto(TrackerSettingsDatabase& db, const Bytes& bytes)
{
    zt_test::MemoryFile file(bytes);
    return db.serialize(file);
}

// What a careful reader makes of any bytes: the pairs wholly inside the
// file, up to the announced count, as C texts.
Pairs completePairs(const Bytes& b)
{
    Pairs pairs;
    if (b.size() < 4)
        return pairs;
    // Each byte is widened to an unsigned 32-bit number before the shift, so a high byte of 0x80
    // or more does not run into a sign bit. The caller must have made sure that four bytes are
    // left.
    auto dword = [&](size_t at) {
        return kw_uint32(b[at]) | kw_uint32(b[at + 1]) << 8 | kw_uint32(b[at + 2]) << 16 | kw_uint32(b[at + 3]) << 24;
    };
    // The count is read as signed: 0xFFFFFFFF becomes -1, and the loop further down does not run
    // at all.
    const kw_int32 count = static_cast<kw_int32>(dword(0));
    size_t at = 4;
    // The position at never passes the end of the data, so b.size() - at cannot wrap. Comparing
    // the length with what is left also avoids adding a huge length to the position, which could
    // overflow where size_t has 32 bits.
    auto text = [&](std::string& out) {
        if (b.size() - at < 4)
            return false;
        const kw_uint32 n = dword(at);
        at += 4;
        if (b.size() - at < n)
            return false;
        out.assign(reinterpret_cast<const char*>(b.data() + at), n);
        // Cuts the text at its first zero byte, so the three bytes K, zero, J become "K". The
        // position still moves on by the full length.
        out = out.c_str();
        at += n;
        return true;
    };
    for (kw_int32 i = 0; i < count && i < TrackerSettingsDatabase::maxPairsRead; i++) {
        std::string k, v;
        // A pair counts only when both texts are complete; a key whose value is cut off is dropped
        // and ends the reading.
        if (!text(k) || !text(v))
            break;
        pairs.emplace_back(k, v);
    }
    return pairs;
}

// The store a file turns the defaults into, by the rules: existing keys
// change in place, later duplicates win, new keys are appended.
Pairs overlay(Pairs base, const Pairs& read)
{
    // Maps each key to its place in the list. Without it, each key read would need a search
    // through the list, and the test of damaged bytes calls this once for each byte of a file and
    // more.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < base.size(); i++)
        index.emplace(base[i].first, i);
    for (const auto& p : read) {
        const auto found = index.find(p.first);
        if (found != index.end()) {
            base[found->second].second = p.second;
        } else {
            // The position is noted before the pair is appended, so the current size is just the
            // place it will take. A later duplicate in the same file then finds it and replaces
            // the value.
            index.emplace(p.first, base.size());
            base.push_back(p);
        }
    }
    return base;
}

TrackerSettingsDatabase defaults()
{
    TrackerSettingsDatabase db;
    TrackerDefaults::build(&db);
    return db;
}

// A file as the program writes it at shut-down: the defaults with some
// values changed and keys the defaults lack.
Bytes shutDownFile()
{
    TrackerSettingsDatabase db = defaults();
    // EDITMODE and the last path exist in the defaults and change in place. The other two keys are
    // new and go to the end, so the file holds 122 pairs.
    db.store("EDITMODE", 1);
    db.store("INTERNALDISKBROWSERLASTPATH", "/home/user/modules/");
    db.store("PREDEF_PATH_MODULES_0", "/home/user/mods/");
    db.store("FREQTAB", 1);
    return db.toBytes();
}

} // namespace

TEST(TrackerSettingsDatabase, WritesTheDocumentedBytes)
{
    TrackerSettingsDatabase empty;
    EXPECT_EQ(empty.toBytes(), (Bytes{0, 0, 0, 0}));
    TrackerSettingsDatabase readBack;
    EXPECT_TRUE(readInto(readBack, Bytes{0, 0, 0, 0}));
    EXPECT_EQ(readBack.size(), 0);

    TrackerSettingsDatabase one;
    one.store("A", 1);
    // In order: one pair, key length 1, "A", value length 1, and the digit "1" as text (0x31). A
    // number is stored as its characters and not as four bytes.
    const Bytes expected{1, 0, 0, 0, 1, 0, 0, 0, 0x41, 1, 0, 0, 0, 0x31};
    EXPECT_EQ(one.toBytes(), expected);
    EXPECT_TRUE(readInto(readBack, expected));
    EXPECT_EQ(pairsOf(readBack), (Pairs{{"A", "1"}}));
}

TEST(TrackerSettingsDatabase, AShutDownFileStartsWithTheVersion)
{
    TrackerSettingsDatabase db = defaults();
    const Bytes bytes = db.toBytes();
    // 0x78 is the count of 120 pairs, 7 the length of "VERSION" and 5 the length of "36997".
    Bytes head{0x78, 0, 0, 0, 7, 0, 0, 0, 'V', 'E', 'R', 'S', 'I', 'O', 'N', 5, 0, 0, 0, '3', '6', '9', '9', '7'};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
}

TEST(TrackerSettingsDatabase, KeysAreExactAndLaterDuplicatesWin)
{
    TrackerSettingsDatabase db;
    // The second "A" replaces the value but keeps the first one's place, so four pairs in the file
    // give three in the store. The small "a" is a key of its own.
    ASSERT_TRUE(readInto(db, fileOf(4, {{"A", "1"}, {"B", "2"}, {"A", "3"}, {"a", "4"}})));
    EXPECT_EQ(pairsOf(db), (Pairs{{"A", "3"}, {"B", "2"}, {"a", "4"}}));
    EXPECT_TRUE(db.hasKey("a"));
    EXPECT_FALSE(db.hasKey("b"));

    // A file over existing keys: values change in place, new keys go last.
    TrackerSettingsDatabase over = withPairs({{"X", "0"}, {"B", "0"}});
    ASSERT_TRUE(readInto(over, fileOf(2, {{"B", "9"}, {"NEW", "x"}})));
    EXPECT_EQ(pairsOf(over), (Pairs{{"X", "0"}, {"B", "9"}, {"NEW", "x"}}));
}

TEST(TrackerSettingsDatabase, NumbersTravelAsPercentIText)
{
    TrackerSettingsDatabase db;
    // 4294967295 is written as a signed number and becomes "-1"; reading it back as unsigned gives
    // the first number again. Texts are read with C prefixes, so "0x10" is 16 and "010" is octal
    // 8.
    db.store("BIG", 4294967295u);
    db.store("HEX", "0x10");
    db.store("OCT", "010");
    EXPECT_STREQ(db.restore("BIG")->getStringValue().getStrBuffer(), "-1");
    EXPECT_EQ(db.restore("BIG")->getIntValue(), 4294967295u);
    EXPECT_EQ(db.restore("HEX")->getIntValue(), 16u);
    EXPECT_EQ(db.restore("OCT")->getIntValue(), 8u);
    // A pair handed out stays valid and sees later stores.
    KwDictionaryKey* key = db.restore("HEX");
    db.store("HEX", 5);
    EXPECT_STREQ(key->getStringValue().getStrBuffer(), "5");
}

TEST(TrackerSettingsDatabase, CopiesKeepOrderAndLimit)
{
    TrackerSettingsDatabase source = withPairs({{"Z", "1"}, {"A", "2"}}, 1);
    TrackerSettingsDatabase copy(source);
    EXPECT_EQ(pairsOf(copy), pairsOf(source));
    EXPECT_EQ(copy.getMaxKeys(), 1);

    // The target starts with a key and a limit of its own, to show that assignment replaces both
    // and does not merge.
    TrackerSettingsDatabase assigned = withPairs({{"OLD", "x"}});
    assigned = source;
    EXPECT_EQ(pairsOf(assigned), pairsOf(source));
    EXPECT_EQ(assigned.getMaxKeys(), 1);
    // An assignment that emptied its target before copying would lose the pairs here, because
    // source and target are the same object.
    TrackerSettingsDatabase& self = assigned;
    assigned = self;
    EXPECT_EQ(pairsOf(assigned), pairsOf(source));
}

TEST(TrackerSettingsDatabase, TheKeyLimitRefusesWholeFiles)
{
    // Reading: more pairs than the limit leaves the store as it was.
    TrackerSettingsDatabase palette = withPairs({{"KEEP", "1"}}, 1);
    // A refusal differs from damage: the result is false and not even the first pair is taken
    // over, although it would have fitted the limit.
    EXPECT_FALSE(readInto(palette, fileOf(2, {{"ACTIVECOLORS", "00"}, {"B", "1"}})));
    EXPECT_EQ(pairsOf(palette), (Pairs{{"KEEP", "1"}}));

    // Writing: nothing is written, and an old file stays.
    zt_test::TempFile file;
    ASSERT_TRUE(file.write({1, 2, 3}));
    TrackerSettingsDatabase two = withPairs({{"A", "1"}, {"B", "2"}}, 1);
    EXPECT_FALSE(two.writeFile(file.path()));
    EXPECT_EQ(file.read(), (Bytes{1, 2, 3}));
    // The refused store gives no bytes at all. That can be told from an empty store, which still
    // writes a count of four zero bytes.
    EXPECT_EQ(two.toBytes().size(), 0u);
}

TEST(TrackerSettingsDatabase, DamagedFilesKeepTheCompletePairs)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool result;
        Pairs pairs;
    };
    // Both helpers take the bytes by value, so each case damages its own copy of the good file.
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    auto withTail = [](Bytes b, std::initializer_list<unsigned char> tail) {
        b.insert(b.end(), tail);
        return b;
    };
    // The count takes 4 bytes and each pair 4 + 2 + 4 + 2 = 12, so the second pair starts at 4 +
    // 12. Within it, 2 bytes end inside the key length, 5 inside the key, 7 inside the value
    // length and 11 inside the value.
    const Bytes two = fileOf(2, {{"AB", "12"}, {"CD", "34"}});
    // Damage is not an error: each case expects true, with the pairs before the damage kept. The
    // negative count is the exception in what is kept, since it gives no pairs although a good one
    // follows.
    const std::vector<Case> cases = {
        {"empty file", {}, true, {}},
        {"count cut", {2, 0}, true, {}},
        {"second key length cut", cut(two, 4 + 12 + 2), true, {{"AB", "12"}}},
        {"second key cut", cut(two, 4 + 12 + 5), true, {{"AB", "12"}}},
        {"second value length cut", cut(two, 4 + 12 + 7), true, {{"AB", "12"}}},
        {"second value cut", cut(two, 4 + 12 + 11), true, {{"AB", "12"}}},
        {"count beyond the pairs", fileOf(0x7FFFFFFF, {{"AB", "12"}}), true, {{"AB", "12"}}},
        {"negative count", fileOf(0xFFFFFFFF, {{"AB", "12"}}), true, {}},
        {"key length 0xFFFFFFFF", withTail(fileOf(3, {{"AB", "12"}}), {0xFF, 0xFF, 0xFF, 0xFF, 'x'}), true,
         {{"AB", "12"}}},
        {"value length beyond the file", withTail(fileOf(3, {{"AB", "12"}}), {1, 0, 0, 0, 'K', 9, 0, 0, 0, 'v'}),
         true, {{"AB", "12"}}},
        {"empty key and value", fileOf(1, {{"", ""}}), true, {{"", ""}}},
        {"zero inside a key", fileOf(1, {{std::string("K\0J", 3), "v"}}), true, {{"K", "v"}}},
    };
    for (const Case& c : cases) {
        TrackerSettingsDatabase db;
        EXPECT_EQ(readInto(db, c.bytes), c.result) << c.name;
        EXPECT_EQ(pairsOf(db), c.pairs) << c.name;
    }
}

TEST(TrackerSettingsDatabase, EveryTruncationAndFlippedByteReadsByTheRules)
{
    const Bytes file = shutDownFile();
    TrackerSettingsDatabase base = defaults();
    const Pairs basePairs = pairsOf(base);
    ASSERT_EQ(basePairs.size(), 120u);

    // Each check starts from a new copy of the defaults, because reading changes the store. The
    // expected contents come from completePairs and overlay, a separate reading of the same rules.
    // A failure names the damage and does not print two long lists of pairs.
    auto check = [&](const Bytes& bytes, const std::string& what) {
        TrackerSettingsDatabase db(base);
        EXPECT_TRUE(readInto(db, bytes)) << what;
        const Pairs got = pairsOf(db);
        if (got != overlay(basePairs, completePairs(bytes)))
            ADD_FAILURE() << what;
    };
    // The last step, with n equal to the size, reads the whole undamaged file.
    for (size_t n = 0; n <= file.size(); n++)
        check(Bytes(file.begin(), file.begin() + static_cast<long>(n)), "cut at " + std::to_string(n));
    // The low bit, the high bit or all bits, by turns: a length field gets
    // a little longer, far longer, or huge.
    const unsigned char masks[] = {0x01, 0x80, 0xFF};
    // The copy is made afresh for each position, so just one byte differs from the good file at a
    // time.
    for (size_t i = 0; i < file.size(); i++) {
        Bytes flipped = file;
        flipped[i] ^= masks[i % 3];
        check(flipped, "flip " + std::to_string(masks[i % 3]) + " at " + std::to_string(i));
    }
}

TEST(TrackerSettingsDatabase, ReadingStopsAfterTheCap)
{
    Pairs many;
    // Ten pairs more than the cap are announced and really present. The surplus is dropped without
    // the read counting as failed.
    for (int i = 0; i < TrackerSettingsDatabase::maxPairsRead + 10; i++)
        many.emplace_back("K" + std::to_string(i), "v");
    TrackerSettingsDatabase db;
    EXPECT_TRUE(readInto(db, fileOf(static_cast<kw_uint32>(many.size()), many)));
    EXPECT_EQ(db.size(), TrackerSettingsDatabase::maxPairsRead);
}

// Gives each test a directory of its own, so that listing it shows whether a write left a
// temporary file behind.
class SettingsFile : public zt_test::TempDirectoryTree
{
protected:
    // The system lists names in no fixed order. The tests compare with a single expected name,
    // where the order does not matter.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(root.c_str());
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
        return names;
    }

    // Runs the write in a child process, so that a changed user or limit
    // does not touch the test program; true when the child's write succeeded.
    template<class Setup>
    bool writeInChild(TrackerSettingsDatabase& db, const std::string& target, Setup setup)
    {
        const pid_t pid = fork();
        // The child works on its own copy of the store, so it can use db directly. It leaves with
        // _exit, which skips the exit handlers and does not flush output buffers inherited from
        // the test program a second time.
        if (pid == 0) {
            setup();
            _exit(db.writeFile(target.c_str()) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal has no exit code, so it is reported as a failure of its own
        // and not mistaken for a refused write.
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    const std::string name = ".zarvotracker_config";
};

TEST_F(SettingsFile, WritesAndReadsTheFile)
{
    const std::string target = path(name);
    TrackerSettingsDatabase db = defaults();
    db.store("EDITMODE", 1);
    ASSERT_TRUE(db.writeFile(target.c_str()));
    EXPECT_EQ(zt_test::TempFile::readFile(target), db.toBytes());
    // The settings file is the sole entry, so nothing used on the way to writing it is left
    // behind.
    EXPECT_EQ(entries(), std::vector<std::string>{name});

    TrackerSettingsDatabase readBack = defaults();
    ASSERT_TRUE(readBack.readFile(target.c_str()));
    EXPECT_EQ(pairsOf(readBack), pairsOf(db));

    // A missing file gives false and leaves the defaults in place, so a caller can go on with
    // them.
    TrackerSettingsDatabase untouched = defaults();
    EXPECT_FALSE(untouched.readFile(path("missing").c_str()));
    TrackerSettingsDatabase fresh = defaults();
    EXPECT_EQ(pairsOf(untouched), pairsOf(fresh));
}

// A FIFO in place of the settings file or a palette file is no file: reading
// it gives nothing at once (no waiting for a writer) and leaves the store as
// it was, and writing never replaces it.
TEST_F(SettingsFile, AFifoIsNeitherWaitedForNorReplaced)
{
    const std::string target = path(name);
    ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    struct stat before;
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    zt_test::FifoWatch watch(target);

    // The four calls run first and their results are only kept; the checks follow once the watch
    // has finished.
    TrackerSettingsDatabase settings = defaults();
    const bool read = settings.readFile(target.c_str());
    const bool written = settings.writeFile(target.c_str());
    ColorExportImport palette{KwString(target.c_str())};
    TColorPalette colours;
    // A new palette has 0 colours, so the 3 is a mark that would vanish if a failed import cleared
    // the palette.
    colours.numColors = 3;
    const bool imported = palette.importColorPalette(colours);
    const bool exported = palette.exportColorPalette(colours);

    EXPECT_FALSE(watch.finish()) << "the FIFO was waited for";
    EXPECT_FALSE(read);
    TrackerSettingsDatabase fresh = defaults();
    EXPECT_EQ(pairsOf(settings), pairsOf(fresh));
    EXPECT_FALSE(written);
    EXPECT_FALSE(imported);
    EXPECT_EQ(colours.numColors, 3) << "the palette is untouched";
    EXPECT_FALSE(exported);
    struct stat after;
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    // The type alone would not show a replacement by another FIFO; the same inode number shows it
    // is the same one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(entries(), std::vector<std::string>{name});
}

TEST_F(SettingsFile, KeepsPermissionsAndFollowsLinks)
{
    const std::string target = path(name);
    TrackerSettingsDatabase db = defaults();

    // A fixed mask makes the mode of a new file predictable: 0666 without the bits in 022 is 0644,
    // whatever mask the tests were started with.
    const mode_t mask = umask(022);
    ASSERT_TRUE(db.writeFile(target.c_str()));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // 0600 is not what the mask would give a new file, so finding it after the second write shows
    // the mode was carried over from the old one.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(db.writeFile(target.c_str()));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    umask(mask);

    const std::string link = path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The changed setting makes the new contents differ from what is already in the target, so the
    // last comparison shows that this write reached it.
    db.store("EDITMODE", 1);
    ASSERT_TRUE(db.writeFile(link.c_str()));
    struct stat lst;
    // lstat looks at the link itself where stat would follow it. Renaming a new file over the
    // link's own name would have turned it into a plain file.
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(zt_test::TempFile::readFile(target), db.toBytes());
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFile)
{
    const std::string target = path(name);
    const Bytes old = shutDownFile();
    {
        // The old file is put there with plain C calls, so the starting state does not depend on
        // the writing under test.
        FILE* f = fopen(target.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(old.data(), 1, old.size(), f);
        fclose(f);
    }
    TrackerSettingsDatabase db = defaults();
    // Each extra pair takes more than 60 bytes with its lengths, so the 2000 of them come to well
    // over 100,000 bytes, far beyond the limit of 4096 set in the child.
    for (int i = 0; i < 2000; i++)
        db.store(("EXTRA_" + std::to_string(i)).c_str(), "a value long enough to need more than one block");

    // A full disk: the file-size limit stops the write part-way.
    EXPECT_FALSE(writeInChild(db, target, [] {
        // By default this signal ends the process when the limit is passed. Ignored, it turns the
        // excess into an ordinary write error, which writeFile then has to notice.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    }));
    EXPECT_EQ(zt_test::TempFile::readFile(target), old);
    EXPECT_EQ(entries(), std::vector<std::string>{name});

    // A directory the user may not write to (run as another user when the
    // tests run as root, who may write anywhere).
    ASSERT_EQ(chmod(root.c_str(), 0555), 0);
    // The account is looked up before the fork, and the test is skipped when it is needed but
    // absent, because root is not held back by the directory's permissions.
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 && nobody == nullptr)
        GTEST_SKIP() << "no unprivileged user to write as";
    EXPECT_FALSE(writeInChild(db, target, [nobody] {
        // The order matters: groups and group id go first, because after setuid the process no
        // longer has the right to change them.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            _exit(2);
    }));
    // Write permission comes back so that the directory's contents can be removed again after the
    // test.
    chmod(root.c_str(), 0755);
    EXPECT_EQ(zt_test::TempFile::readFile(target), old);
    EXPECT_EQ(entries(), std::vector<std::string>{name});
}
