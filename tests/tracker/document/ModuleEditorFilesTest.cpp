// Opening and saving songs: every corpus format, failures that must leave the
// document and the old file alone, MOD loop marks, and what outside readers
// see in our saves.
#include "document/ModuleEditor.h"

#include "DocumentTestSupport.h"
#include "support/Corpus.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using doc_test::ScratchDir;

// Everything a save writes, as bytes.
std::vector<unsigned char> savedBytes(ModuleEditor& doc, const ScratchDir& dir)
{
    // The document's own save type picks the writer, so a MOD document is compared as a MOD and
    // any other as an XM. Neither path goes through saveSong, which would clear the changed flag
    // the callers go on to check.
    ModuleEditor::ModSaveTypes type = doc.getSaveType();
    const std::string path = dir.file("probe.out");
    // saveBackup writes XM and touches nothing of the document.
    if (type == ModuleEditor::ModSaveTypeMOD)
        doc.getModule()->saveProtrackerModule(path.c_str());
    else
        doc.saveBackup(path.c_str());
    // The probe stays in the directory and the next call overwrites it. A test that expects the
    // directory to be empty must remove probe.out first.
    return doc_test::readFile(path);
}

// Sets TMPDIR to a scratch directory for one test, so that a test can see the
// conversions leave nothing behind.
class TempDirGuard
{
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable changes.
    explicit TempDirGuard(const std::string& dir)
    {
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        saved = had ? old : "";
        setenv("TMPDIR", dir.c_str(), 1);
    }
    // Runs at the end of the test scope, also when an ASSERT returns early, so later tests see the
    // environment they started with.
    ~TempDirGuard()
    {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    // Tells an unset variable from one set to an empty string; saved is empty in both cases.
    bool had;
    std::string saved;
};

// Each song is read twice, once directly by XModule as the reference and once through openSong.
// The expected result is worked out from the reference, so no list of good and bad songs is
// needed.
TEST(ModuleEditorOpen, EveryCorpusSongOpensAsAnXMOfFullWidthPatterns)
{
    const std::vector<std::string> files = zt_test::corpusFiles();
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    ScratchDir tmp;
    TempDirGuard guard(tmp.path());
    int opened = 0;
    for (const std::string& path : files) {
        // The length test comes first because size() - 3 would wrap around for a shorter path and
        // compare would throw.
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0)
            continue;
        XModule reference;
        const bool readable = reference.loadModule(path.c_str()) == 0;
        // The header is looked at only after a successful load. A song of 33 channels or more is
        // readable but must still be refused.
        const bool tooWide = readable && reference.header.channum > 32;
        ModuleEditor doc;
        const bool ok = doc.openSong(path.c_str());
        EXPECT_EQ(ok, readable && !tooWide) << path;
        if (!ok) {
            // The document was new, so a refused song must leave it with the default name and no
            // content.
            EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "Untitled.xm");
            EXPECT_TRUE(doc.isEmpty());
            continue;
        }
        opened++;
        XModule* m = doc.getModule();
        EXPECT_EQ(m->type, XModule::ModuleTypeXM) << path;
        const bool isMOD = reference.type == XModule::ModuleTypeMOD;
        EXPECT_EQ(doc.getSaveType(), isMOD ? ModuleEditor::ModSaveTypeMOD : ModuleEditor::ModSaveTypeXM);
        // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is kept.
        // "/a/tune.s3m" gives "tune" here, and the document must call itself "tune.xm".
        std::string stem = path.substr(path.rfind('/') + 1);
        stem = stem.substr(0, stem.rfind('.'));
        EXPECT_EQ(std::string(doc.getModuleFileName().getStrBuffer()), stem + (isMOD ? ".mod" : ".xm"));
        // Converting to XM while opening does not count as an edit.
        EXPECT_FALSE(doc.hasChanged());
        // The conversion's XM writer leaves out unused empty patterns at the end.
        const int patterns = reference.type == XModule::ModuleTypeXM ? reference.header.patnum
                                                                     : std::max(1, (int)reference.getNumUsedPatterns());
        // An XM keeps its pattern count as it stands. For the other formats the expected count
        // stops at the last used pattern but never drops below 1, even for a song with no used
        // pattern.
        EXPECT_EQ(m->header.patnum, patterns) << path;
        EXPECT_EQ(m->header.ordnum, reference.header.ordnum) << path;
        for (int p = 0; p < m->header.patnum; p++) {
            // Every pattern must have memory and be 32 channels wide, however few channels the
            // song itself uses.
            ASSERT_NE(m->phead[p].patdata, nullptr) << path << " " << p;
            EXPECT_EQ(m->phead[p].channum, 32);
        }
        // Each instrument owns a fixed block of 16 sample slots, so sample s of instrument i is at
        // 16 * i + s. Other tests index smp by this rule.
        EXPECT_EQ(m->header.smpnum, 16 * m->header.insnum);
    }
    // If the reader failed on every song, the checks above would agree with it and pass. This
    // count keeps such a run from looking like a success.
    EXPECT_GT(opened, 50);
    EXPECT_TRUE(doc_test::listDir(tmp.path()).empty()) << "conversions left files behind";
}

TEST(ModuleEditorOpen, AFileThatCannotBeTheSongLeavesTheDocumentAsItWas)
{
    ScratchDir dir;
    TempDirGuard guard(dir.path());
    const std::vector<std::string> xms = zt_test::corpusFiles("xm");
    if (xms.empty())
        GTEST_SKIP() << "corpus not available";
    ModuleEditor doc;
    ASSERT_TRUE(doc.openSong(xms[0].c_str()));
    // The edit sets the changed flag and makes the document differ from the file on disk. A failed
    // open that cleared the flag or reloaded the old song would therefore show.
    doc.setTitle("edited", 20);
    const std::vector<unsigned char> before = savedBytes(doc, dir);
    const KwString name = doc.getModuleFileNameFull();

    // A 33-channel XM, a truncated one, a text file, a missing path.
    std::vector<unsigned char> wide = doc_test::readFile(xms[0]);
    // Bytes 68 and 69 of an XM hold the channel count, low byte first. 33 is one more than a
    // document takes, and the rest of the file is left as it was.
    wide[68] = 33;
    wide[69] = 0;
    ASSERT_TRUE(doc_test::writeFile(dir.file("wide.xm"), wide));
    // No reader takes it.
    std::vector<unsigned char> unknown = doc_test::readFile(xms[0]);
    // Seventeen bytes cover the "Extended Module: " mark at the start of an XM, so only the mark
    // is spoiled.
    std::memcpy(&unknown[0], "Not a module at all", 17);
    ASSERT_TRUE(doc_test::writeFile(dir.file("unknown.xm"), unknown));
    const char text[] = "hello";
    // The end pointer stops at five characters and leaves out the terminating zero.
    ASSERT_TRUE(doc_test::writeFile(dir.file("text.xm"), std::vector<unsigned char>(text, text + 5)));
    // All four are tried on the same document and compared with the same bytes, so harm done by
    // one failure also shows in the rounds after it. missing.xm is never written.
    for (const char* bad : {"wide.xm", "unknown.xm", "text.xm", "missing.xm"}) {
        EXPECT_FALSE(doc.openSong(dir.file(bad).c_str())) << bad;
        EXPECT_TRUE(doc.hasChanged()) << bad;
        EXPECT_EQ(doc.getModuleFileNameFull(), name) << bad;
        EXPECT_EQ(savedBytes(doc, dir), before) << bad;
    }
    // TMPDIR points at this same directory. With the test's own files removed, anything still
    // listed was left by openSong.
    std::remove(dir.file("probe.out").c_str());
    for (const char* left : {"wide.xm", "unknown.xm", "text.xm"})
        std::remove(dir.file(left).c_str());
    EXPECT_TRUE(doc_test::listDir(dir.path()).empty());
}

TEST(ModuleEditorOpen, APreferredNameWinsOverTheTemporaryFile)
{
    const std::vector<std::string> s3ms = zt_test::corpusFiles("s3m");
    if (s3ms.empty())
        GTEST_SKIP() << "corpus not available";
    ModuleEditor doc;
    // The second argument supplies directory and stem, while the extension follows the save type:
    // an S3M is kept as XM, so tune.s3m becomes tune.xm.
    ASSERT_TRUE(doc.openSong(s3ms[0].c_str(), "/music/packed/tune.s3m"));
    EXPECT_STREQ(doc.getModuleFileNameFull().getStrBuffer(), "/music/packed/tune.xm");
    EXPECT_EQ(doc.getSaveType(), ModuleEditor::ModSaveTypeXM);
}

// A MOD whose first sample loops from 0 to short of its end: the reader marks
// it with 0x20, which must survive the trip through XM and the MOD save.
std::vector<unsigned char> loopedMOD()
{
    // 1084 bytes are the 20-byte title, 31 sample headers of 30 bytes, song length, restart byte,
    // 128 orders and the 4-byte tag. Zeros leave the other 30 samples empty.
    std::vector<unsigned char> b(1084, 0);
    std::memcpy(&b[0], "loop test", 9);
    // Sample 1: 2000 bytes (1000 words), loop 0..600 bytes.
    unsigned char* s = &b[20];
    std::memcpy(s, "looped", 6);
    // MOD headers store lengths in 16-bit words, high byte first: 0x03E8 is 1000 words, or 2000
    // bytes.
    s[22] = 0x03;
    s[23] = 0xE8;
    s[25] = 64;
    s[26] = 0;
    // The loop starts at word 0 and is 0x012C = 300 words long, so it ends at byte 600 of 2000.
    s[27] = 0;
    s[28] = 0x01;
    s[29] = 0x2C;
    b[950] = 1;          // song length
    b[951] = 127;
    b[952] = 0;          // order 0: pattern 0
    // The "M.K." tag means four channels, which makes a pattern 64 rows * 4 channels * 4 bytes =
    // 1024 bytes.
    std::memcpy(&b[1080], "M.K.", 4);
    std::vector<unsigned char> pattern(1024, 0);
    // Row 0, channel 0: sample 1, period 428 (C-2).
    pattern[0] = 0x01;
    // The period is split over two bytes: 0x1 and 0xAC make 0x1AC = 428. The high half of the
    // third byte is the low half of the sample number.
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    // The mask keeps each byte within 0 to 127, so no value is negative when read as a signed
    // 8-bit sample.
    for (int i = 0; i < 2000; i++)
        b.push_back((unsigned char)((i * 7) & 0x7F));
    return b;
}

TEST(ModuleEditorOpen, MODLoopMarksSurviveOpenAndMODSave)
{
    ScratchDir dir;
    ASSERT_TRUE(doc_test::writeFile(dir.file("loop.mod"), loopedMOD()));
    XModule direct;
    ASSERT_EQ(direct.loadModule(dir.file("loop.mod").c_str()), 0);
    ASSERT_EQ(direct.type, XModule::ModuleTypeMOD);
    const zp_sint32 first = direct.instr[0].snum[0];
    // The number is used as an index on the next line, so a negative one has to stop the test
    // here.
    ASSERT_GE(first, 0);
    // This has to hold first: if the reader did not set the mark, its absence later would say
    // nothing about openSong.
    ASSERT_EQ(direct.smp[first].type & 0x20, 0x20) << "the reader marks the short loop";

    ModuleEditor doc;
    ASSERT_TRUE(doc.openSong(dir.file("loop.mod").c_str()));
    EXPECT_EQ(doc.getSaveType(), ModuleEditor::ModSaveTypeMOD);
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "loop.mod");
    XModule* m = doc.getModule();
    // The slot is looked up through snum again, because its number in the document need not match
    // the one in the direct load.
    EXPECT_EQ(m->smp[m->instr[0].snum[0]].type & 0x20, 0x20);

    // The second trip goes out through the MOD writer and back in through a new document, so the
    // mark cannot come from state left in the first.
    ASSERT_TRUE(doc.saveSong(dir.file("again.mod").c_str(), ModuleEditor::ModSaveTypeMOD));
    ModuleEditor back;
    ASSERT_TRUE(back.openSong(dir.file("again.mod").c_str()));
    XModule* b = back.getModule();
    EXPECT_EQ(b->smp[b->instr[0].snum[0]].type & 0x20, 0x20);
    EXPECT_EQ(b->smp[b->instr[0].snum[0]].looplen, m->smp[m->instr[0].snum[0]].looplen);
}

// --- Saving --------------------------------------------------------------

TEST(ModuleEditorSave, ASaveReplacesTheFileKeepingItsModeAndLink)
{
    ScratchDir dir;
    ModuleEditor doc;
    const std::string target = dir.file("song.xm");
    ASSERT_TRUE(doc_test::writeFile(target, {1, 2, 3}));
    // 0640 differs from the 0644 that a new file usually gets, so a save that did not carry the
    // mode over would show.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("song.xm", dir.file("link.xm").c_str()), 0);
    doc.setTitle("linked", 20);
    ASSERT_TRUE(doc.saveSong(dir.file("link.xm").c_str(), ModuleEditor::ModSaveTypeXM));
    EXPECT_FALSE(doc.hasChanged());
    struct stat st;
    // lstat looks at the link itself, while stat below follows it to the song.
    ASSERT_EQ(lstat(dir.file("link.xm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link still names the file";
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    XModule check;
    // Loading the target by its own name proves that the song went through the link into the old
    // file.
    ASSERT_EQ(check.loadModule(target.c_str()), 0);
    EXPECT_EQ(std::memcmp(check.header.name, "linked", 6), 0);
    EXPECT_EQ(doc_test::listDir(dir.path()).size(), 2u) << "no temporary file stays";
}

// The failed save must keep the old file, the name, the changed flag and
// leave no temporary file.
void expectFailedSaveKeepsEverything(ModuleEditor& doc, const std::string& target, const std::string& dir,
                                     const std::vector<unsigned char>& oldBytes, bool result)
{
    // The save runs while the caller's arguments are evaluated, so every check in here sees the
    // state after it. The one file allowed in the directory is the target.
    EXPECT_FALSE(result);
    EXPECT_TRUE(doc.hasChanged());
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "Untitled.xm");
    EXPECT_EQ(doc_test::readFile(target), oldBytes);
    EXPECT_EQ(doc_test::listDir(dir).size(), 1u);
}

TEST(ModuleEditorSave, AWriteBeyondTheFileSizeLimitFailsAndLosesNothing)
{
    ScratchDir dir;
    const std::string target = dir.file("old.xm");
    const std::vector<unsigned char> oldBytes = {9, 9, 9, 9};
    ASSERT_TRUE(doc_test::writeFile(target, oldBytes));
    // In a child: the limit and the ignored signal are the process's own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ModuleEditor doc;
        // Forty patterns, each with a nonzero byte so that it is not empty, and an order list of
        // 40 make the song far larger than the limit set below.
        doc.getModule()->header.patnum = 0;
        for (int i = 0; i < 40; i++)
            doc.getPattern(i, false)[0].patdata[7] = 1;
        doc.getModule()->header.ordnum = 40;
        doc.setChanged(true);
        // By default this signal would kill the child at the first write over the limit. When it
        // is ignored, the write returns an error that saveSong can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = doc.saveSong(target.c_str(), ModuleEditor::ModSaveTypeXM);
        const bool kept = !saved && doc.hasChanged() &&
                          std::strcmp(doc.getModuleFileName().getStrBuffer(), "Untitled.xm") == 0;
        // The child leaves at once, without running destructors or returning into the test runner
        // it shares with the parent. The exit code carries its answer.
        _exit(kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal is told apart here from one that ended with a failed check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(doc_test::readFile(target), oldBytes);
    EXPECT_EQ(doc_test::listDir(dir.path()).size(), 1u);
}

TEST(ModuleEditorSave, ASaveIntoAnUnwritableOrMissingDirectoryFails)
{
    ScratchDir dir;
    ModuleEditor doc;
    // A new document is unchanged, so the flag is set first; otherwise the check that a failed
    // save keeps it could not hold.
    doc.setChanged(true);
    const std::string target = dir.file("keep.xm");
    const std::vector<unsigned char> oldBytes = {7};
    ASSERT_TRUE(doc_test::writeFile(target, oldBytes));
    // The save aims at a path whose directories do not exist. keep.xm is not its target and only
    // shows that nothing nearby was touched.
    expectFailedSaveKeepsEverything(doc, target, dir.path(), oldBytes,
                                    doc.saveSong(dir.file("no/such/dir.xm").c_str(), ModuleEditor::ModSaveTypeXM));
    // A folder the user may not write to, as an ordinary user (root writes
    // into read-only folders).
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EQ(zt_test::askAsOrdinaryUser([&] {
                  return !doc.saveSong(target.c_str(), ModuleEditor::ModSaveTypeXM) && doc.hasChanged() &&
                         std::strcmp(doc.getModuleFileName().getStrBuffer(), "Untitled.xm") == 0;
              }),
              zt_test::ChildAnswer::Yes);
    // Write permission has to come back before anything can be removed from the directory.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(doc_test::readFile(target), oldBytes);
    EXPECT_EQ(doc_test::listDir(dir.path()).size(), 1u);
}

TEST(ModuleEditorSave, InstrumentAndSampleSavesGoThroughTheSameDoor)
{
    ScratchDir dir;
    ModuleEditor doc;
    XModule* m = doc.getModule();
    TXMSample& s = m->smp[0];
    s.samplen = 500;
    s.sample = m->allocSampleMem(500);
    for (int i = 0; i < 500; i++)
        s.sample[i] = (zp_ubyte)(i * 5);
    std::strcpy(m->instr[0].name, "saved");
    ASSERT_TRUE(doc.saveInstrument(dir.file("i.xi").c_str(), 0));
    ASSERT_TRUE(doc.saveSample(dir.file("s.wav").c_str(), 0, 0, ModuleEditor::SampleFormatTypeWAV));
    ASSERT_TRUE(doc.saveSample(dir.file("s.iff").c_str(), 0, 0, ModuleEditor::SampleFormatTypeIFF));
    // Sample numbers run from 0 to 15 within an instrument, so 16 would already be the first slot
    // of the next one.
    EXPECT_FALSE(doc.saveSample(dir.file("s.x").c_str(), 0, 16, ModuleEditor::SampleFormatTypeWAV));
    EXPECT_FALSE(doc.saveInstrument(dir.file("none/i.xi").c_str(), 0));
    // Only the three successful saves may be listed; the two refused ones leave nothing behind.
    EXPECT_EQ(doc_test::listDir(dir.path()).size(), 3u);

    ASSERT_TRUE(doc.loadInstrument(dir.file("i.xi").c_str(), 4));
    EXPECT_STREQ(m->instr[4].name, "saved");
    // Instrument 4 starts at slot 16 * 4 = 64.
    EXPECT_EQ(m->smp[64].samplen, 500u);
    EXPECT_EQ(std::memcmp(m->smp[64].sample, s.sample, 500), 0);
    // The last argument gives the sample's name, cut to what follows the last backslash. The data
    // still comes from s.wav and lands in slot 16 * 5 + 3 = 83.
    ASSERT_TRUE(doc.loadSample(dir.file("s.wav").c_str(), 5, 3, -1, "c:\\samples\\kick.wav"));
    EXPECT_STREQ(m->smp[16 * 5 + 3].name, "kick.wav");
    EXPECT_EQ(m->smp[16 * 5 + 3].samplen, 500u);
    EXPECT_EQ(m->smp[16 * 5 + 3].flags, 3);
    EXPECT_FALSE(doc.loadSample(dir.file("s.wav").c_str(), 5, 16, -1, nullptr));
    EXPECT_EQ(doc.getNumSampleChannels(dir.file("s.wav").c_str()), 1);
}

} // namespace
