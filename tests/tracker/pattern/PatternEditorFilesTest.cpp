// Pattern (.xp) and track (.xt) files through the model, in a scratch
// directory: typed cells come back unchanged, loads are undo steps inside
// the critical section, damaged files change nothing.
#include "pattern/PatternEditor.h"

#include "PatternEditCase.h"
#include "PatternNotationSupport.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace pattern_test;

// Saves and loads go through an attached model, and whole pattern images are compared, so a stray
// change in another cell shows up too. The fixture makes a scratch directory before a test and
// removes it with its contents afterwards; path, read and write work inside it. typeCells fills a
// source pattern through the model's own write calls, a save puts it on disk, and a second Rig
// loads it back. The recorder is cleared just before a call whose notification codes are compared,
// since it also holds the codes of earlier calls.
typedef PatternEditor PE;

const Cell Empty = {0, 0, 0, 0, 0, 0};

// An nftw callback: a nonzero result stops the walk, so the first entry that cannot be removed
// ends the clean-up. std::remove takes files and empty directories, which is why the walk has to
// reach a directory after its contents.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

class PatternFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp overwrites the six X
        // characters in place, so the template has to be a writable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-patternfiles-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    // FTW_DEPTH delivers a directory after its entries, so it is empty when removeEntry gets it.
    // FTW_PHYS keeps the walk from following symbolic links out of the scratch directory.
    void TearDown() override { nftw(dir.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }

    std::string path(const char* name) const { return dir + "/" + name; }

    // A file that cannot be opened gives the same empty vector as a file of zero bytes.
    static std::vector<unsigned char> read(const std::string& p)
    {
        std::vector<unsigned char> bytes;
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f)
            return bytes;
        // An int, because fgetc's EOF has to stay distinct from a data byte of 0xFF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back((unsigned char)c);
        std::fclose(f);
        return bytes;
    }
    // A failed ASSERT returns from this helper alone; the calling test carries on with the failure
    // recorded.
    static void write(const std::string& p, const std::vector<unsigned char>& bytes)
    {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // An empty vector may have a null data pointer, so fwrite is skipped and the file is left
        // at zero bytes.
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }

    // Types a cell of every kind the writers make into the attached pattern.
    static void typeCells(PatternEditor& e)
    {
        // Cells are laid out 32 to a row: 4 notes, 15 * 4 volumes and 24 * 5 effects make 184, so
        // the last one lands at channel 23, row 5. The pattern needs at least 32 channels and 6
        // rows.
        int n = 0;
        auto next = [&]() {
            e.setCursor(Position{n % 32, n / 32, 0});
            n++;
        };
        for (int note : {1, 49, 96, 121}) {
            next();
            // next() has already counted this cell, so the four notes are typed with current
            // instruments 2, 3, 4 and 5.
            e.setCurrentInstrument(1 + n);
            e.writeNote(note, true, nullptr);
        }
        // First digits end at 14 because the model refuses 15 in the volume column.
        for (int high = 0; high < 15; high++)
            for (int low : {0, 1, 9, 15}) {
                next();
                e.writeFT2Volume(PE::NibbleTypeHigh, (kw_uint8)high, true, nullptr);
                e.writeFT2Volume(PE::NibbleTypeLow, (kw_uint8)low, true, nullptr);
            }
        // The effect number goes in before its operand digits, since the model reads a digit in
        // the light of the effect already there. Operand 0x37 is typed as 3, then 7.
        for (int effect : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 25, 27, 29, 33})
            for (int operand : {0x01, 0x10, 0x37, 0x40, 0xFF}) {
                next();
                e.writeEffectNumber((kw_uint8)effect, true, nullptr);
                e.writeEffectOperand(PE::NibbleTypeHigh, (kw_uint8)(operand >> 4), true, nullptr);
                e.writeEffectOperand(PE::NibbleTypeLow, (kw_uint8)(operand & 15), true, nullptr);
            }
    }

    std::string dir;
};

// The loaded pattern holds the typed cells: every byte, except that a typed
// volume-column panning Py (internal y x 17) comes back as the XM reader
// reads Py (y x 16), which shows as the same Py.
void expectTypedCells(const TXMPattern& loaded, const TXMPattern& typed)
{
    // The sizes have to agree before the loops read both patterns with the typed one's bounds.
    ASSERT_EQ(loaded.rows, typed.rows);
    ASSERT_EQ(loaded.channum, typed.channum);
    ASSERT_EQ(loaded.effnum, typed.effnum);
    for (int row = 0; row < typed.rows; row++)
        for (int ch = 0; ch < typed.channum; ch++) {
            Cell a = get(loaded, ch, row), b = get(typed, ch, row);
            const ShownCell sa = showCell(loaded, ch, row), sb = showCell(typed, ch, row);
            EXPECT_EQ(sa.volumeLetter, sb.volumeLetter) << ch << ":" << row;
            EXPECT_EQ(sa.volumeValue, sb.volumeValue) << ch << ":" << row;
            // For y = 8 the typed operand is 136 and the loaded one (136 / 17) * 16 = 128; that
            // pair is made equal before the byte comparison. 255 gets no such allowance and has to
            // come back exactly. What the two cells show was compared above, before this
            // adjustment.
            if (b.eff0 == Effects::SetPanning && b.op0 != 255 && a.eff0 == b.eff0 && a.op0 == (b.op0 / 17) * 16)
                a.op0 = b.op0;
            EXPECT_EQ(a, b) << ch << ":" << row;
        }
}

TEST_F(PatternFiles, TypedCellsComeBackFromAPatternFile)
{
    Rig source(64, 32);
    allocate(source.pattern(), 64, 32);
    typeCells(*source.editor);
    ASSERT_TRUE(source.editor->saveExtendedPattern(KwString(path("typed.xp").c_str())));

    Rig target(16, 32);
    PatternEditor& e = *target.editor;
    const Image before = target.image();
    target.recorder.clear();
    ASSERT_TRUE(e.loadExtendedPattern(KwString(path("typed.xp").c_str())));
    EXPECT_EQ(target.recorder.codes, CriticalEdit);
    EXPECT_EQ(e.getLastChange(), PE::LastChangeLoadXPattern);
    expectTypedCells(target.pattern(), source.pattern());
    // Redo is held against the image as loaded, not against the source, because panning operands
    // may differ between the two.
    const Image loaded = target.image();
    target.recorder.clear();
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(target.recorder.codes, (std::vector<int>{10, 6, 3, 11}));
    EXPECT_TRUE(target.image() == before);
    ASSERT_TRUE(e.redo());
    EXPECT_TRUE(target.image() == loaded);
}

TEST_F(PatternFiles, ATrackGoesIntoTheCursorsChannel)
{
    Rig source(64, 32);
    allocate(source.pattern(), 64, 32);
    typeCells(*source.editor);
    source.editor->setCursor({3, 0, 0});
    ASSERT_TRUE(source.editor->saveExtendedTrack(KwString(path("three.xt").c_str())));
    // 4 + 64 * 32 * 5 = 10244 bytes, as many as a whole pattern of 64 rows and 32 channels takes.
    EXPECT_EQ(read(path("three.xt")).size(), 4u + 64 * 32 * 5);

    // A 16-row pattern takes the file's first 16 rows into channel 5.
    Rig target(16, 32);
    PatternEditor& e = *target.editor;
    // Channel 3 holds the typed set-volumes and no panning.
    for (int row = 0; row < 64; row++)
        ASSERT_NE(get(source.pattern(), 3, row).eff0, Effects::SetPanning);
    // The expectation starts from the target's own image and replaces 16 cells of channel 5, so
    // the comparison also proves that the other channels are left alone. Exact equality is
    // possible because the copied channel has no panning operand that could come back changed.
    Image expected = target.image();
    for (int row = 0; row < 16; row++)
        set(expected, 5, row, get(source.pattern(), 3, row));
    // The cursor's row 7 must not matter: the file's first row goes to row 0, and only the channel
    // is taken from the cursor.
    e.setCursor({5, 7, 2});
    target.recorder.clear();
    ASSERT_TRUE(e.loadExtendedTrack(KwString(path("three.xt").c_str())));
    EXPECT_EQ(target.recorder.codes, CriticalEdit);
    EXPECT_EQ(e.getLastChange(), PE::LastChangeLoadXTrack);
    EXPECT_TRUE(target.image() == expected) << describeDifference(target.image(), expected);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(e.getCursor(), (Position{5, 7, 2}));

    // A longer pattern clears the channel's rows past the file's.
    Rig longer(128, 32);
    longer.editor->setCursor({0, 0, 0});
    ASSERT_TRUE(longer.editor->loadExtendedTrack(KwString(path("three.xt").c_str())));
    for (int row = 0; row < 128; row++)
        EXPECT_EQ(get(longer.pattern(), 0, row), row < 64 ? get(source.pattern(), 3, row) : Empty) << row;

    // A channel outside the pattern writes no file.
    source.editor->setCursor({40, 0, 0});
    EXPECT_FALSE(source.editor->saveExtendedTrack(KwString(path("forty.xt").c_str())));
    EXPECT_TRUE(read(path("forty.xt")).empty());
}

TEST_F(PatternFiles, DamagedFilesChangeNothing)
{
    Rig source(16, 32);
    ASSERT_TRUE(source.editor->saveExtendedPattern(KwString(path("good.xp").c_str())));
    const std::vector<unsigned char> good = read(path("good.xp"));
    ASSERT_EQ(good.size(), 4u + 16 * 32 * 5);

    struct Damage
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The last three entries start as copies of the good file and are patched by index below, so
    // reordering this list would damage the wrong ones.
    std::vector<Damage> damages = {
        {"empty", {}},
        {"cut inside the header", {good.begin(), good.begin() + 3}},
        {"version 2", good},
        {"0 rows", good},
        {"257 rows", good},
    };
    damages[2].bytes[0] = 2;
    damages[3].bytes[2] = damages[3].bytes[3] = 0;
    // Both row count bytes become 1, which reads as 1 + 256 = 257 in either byte order, one more
    // than the 256 rows a pattern may have.
    damages[4].bytes[2] = 1;
    damages[4].bytes[3] = 1;

    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        write(path("bad.xp"), d.bytes);
        // A new Rig for each damage, so canUndo cannot report a step left by an earlier round.
        Rig target(16, 32);
        PatternEditor& e = *target.editor;
        const Image before = target.image();
        target.recorder.clear();
        EXPECT_FALSE(e.loadExtendedPattern(KwString(path("bad.xp").c_str())));
        EXPECT_FALSE(e.loadExtendedTrack(KwString(path("bad.xp").c_str())));
        EXPECT_TRUE(target.image() == before);
        EXPECT_FALSE(e.canUndo()) << "no undo step";
        // Two loads were refused, and a refused load still sends its codes, so the expected list
        // is CriticalNoChange twice over.
        std::vector<int> twice = CriticalNoChange;
        twice.insert(twice.end(), CriticalNoChange.begin(), CriticalNoChange.end());
        EXPECT_EQ(target.recorder.codes, twice);
    }
    Rig target(16, 32);
    EXPECT_FALSE(target.editor->loadExtendedPattern(KwString(path("missing.xp").c_str())));
    EXPECT_FALSE(target.editor->canUndo());
    EXPECT_FALSE(target.editor->saveExtendedPattern(KwString(path("no/such/dir.xp").c_str())));
}

// A disk that fills up while a pattern or track file is written: the old
// file of that name stays as it was, and nothing is left beside it.
TEST_F(PatternFiles, ASaveThatFailsPartWayKeepsTheOldFile)
{
    Rig source(256, 32);
    allocate(source.pattern(), 256, 32);
    typeCells(*source.editor);
    source.editor->setCursor({3, 0, 0});
    // The old files hold 3000 bytes, more than the 1024 byte limit set below, and their bytes vary
    // with the index. A file that was truncated or partly overwritten would therefore differ. They
    // have to be written before the limit applies.
    std::vector<unsigned char> old(3000);
    for (size_t i = 0; i < old.size(); i++)
        old[i] = static_cast<unsigned char>(i * 7);
    write(path("old.xp"), old);
    write(path("old.xt"), old);

    {
        // The limit lasts for this block. Both saves need 4 + 256 * 32 * 5 = 40964 bytes and so
        // fail part way.
        zt_test::FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(source.editor->saveExtendedPattern(KwString(path("old.xp").c_str())));
        EXPECT_FALSE(source.editor->saveExtendedTrack(KwString(path("old.xt").c_str())));
    }
    EXPECT_EQ(read(path("old.xp")), old);
    EXPECT_EQ(read(path("old.xt")), old);
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    // A temporary file left by a failed save would turn up in this listing. readdir gives no
    // particular order, hence the sort before the comparison.
    while (const dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.xp", "old.xt"}));

    // With room on the disk both are replaced.
    ASSERT_TRUE(source.editor->saveExtendedPattern(KwString(path("old.xp").c_str())));
    ASSERT_TRUE(source.editor->saveExtendedTrack(KwString(path("old.xt").c_str())));
    EXPECT_EQ(read(path("old.xp")).size(), 4u + 256 * 32 * 5);
    EXPECT_EQ(read(path("old.xt")).size(), 4u + 256 * 32 * 5);
}

} // namespace
