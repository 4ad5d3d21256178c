/*
 * Checks which kind a file is taken for, using real files, files made by outside tools and files
 * built byte by byte. The tests expect 0 for nothing known, 1 for a module, 2 for an instrument, 3
 * for a sample, 4 for a pattern, 5 for a track and 6 for a compressed file. Most of them collect
 * rows of path and expected kind and hand them to expectKinds. The scratch directory has to
 * outlive that call, because the files are read only then. Where a corpus or a tool is not there,
 * the test is skipped or checks what remains.
 */
#include "document/FileIdentificator.h"

#include "DocumentTestSupport.h"
#include "formats/XIInstrument.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using doc_test::ScratchDir;

// Makes a new identificator for every path, so no result can carry over from one file to the next.
int kindOf(const std::string& path)
{
    FileIdentificator id{KwString(path.c_str())};
    return id.getFileType();
}

// Writes each value as two bytes, low byte first, so {1, 256} becomes 01 00 00 01. A total pads
// with zeros or cuts: {1, 0} with a total of 3 loses its last byte. A total of 0 leaves the length
// alone.
std::vector<unsigned char> words(std::initializer_list<int> values, size_t total = 0)
{
    std::vector<unsigned char> bytes;
    for (int v : values) {
        bytes.push_back((unsigned char)(v & 0xFF));
        bytes.push_back((unsigned char)(v >> 8));
    }
    if (total)
        bytes.resize(total, 0);
    return bytes;
}

// An XI file of our own writer: one short 8-bit sample.
bool writeXI(const std::string& path)
{
    XIInstrument ins;
    std::strcpy(ins.name, "test");
    ins.numsamples = 1;
    ins.samples[0].samplen = 100;
    ins.samples[0].vol = 255;
    ins.samples[0].sample = TXMSample::allocPaddedMem(100);
    for (int i = 0; i < 100; i++)
        ins.samples[0].sample[i] = (zp_ubyte)(i * 3);
    ins.owner = true;
    // save reports success as 0, which becomes true here.
    return ins.save(path.c_str()) == 0;
}

std::vector<std::string> freepatsPatches(size_t count)
{
    std::vector<std::string> found;
    const std::string dir = "/usr/share/midi/freepats/Tone_000";
    // The length test keeps size() - 4 from wrapping below zero for short names. A directory that
    // is not there gives no names, and so an empty result.
    for (const std::string& name : doc_test::listDir(dir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pat") == 0 && found.size() < count)
            found.push_back(dir + "/" + name);
    return found;
}

struct Row
{
    std::string path;
    int kind;
};

void expectKinds(const std::vector<Row>& rows)
{
    // An expectation rather than an assertion, so one wrong file does not hide those after it. The
    // path in the message tells which it was.
    for (const Row& r : rows)
        EXPECT_EQ(kindOf(r.path), r.kind) << r.path;
}

TEST(FileIdentificator, RealModulesAreModulesWhateverTheirName)
{
    ScratchDir dir;
    std::vector<Row> rows;
    for (const char* format : {"xm", "mod", "s3m", "it"}) {
        const std::vector<std::string> files = zt_test::corpusFiles(format);
        if (files.empty())
            GTEST_SKIP() << "corpus not available";
        // Takes files 0, 4, 8 and so on of each format, so at least one of each is checked.
        for (size_t i = 0; i < files.size(); i += 4)
            rows.push_back({files[i], 1});
    }
    // Index 0 exists, as the loop above has left the test if either list was empty.
    const std::string xm = zt_test::corpusFiles("xm")[0], s3m = zt_test::corpusFiles("s3m")[0];
    // The content is XM under a "mod" name, and below it S3M under an "stm" name. The content has
    // to decide.
    ASSERT_TRUE(doc_test::copyFile(xm, dir.file("song.mod")));
    ASSERT_TRUE(doc_test::copyFile(s3m, dir.file("song.stm")));
    rows.push_back({dir.file("song.mod"), 1});
    rows.push_back({dir.file("song.stm"), 1});
    expectKinds(rows);
}

// The further formats: a module wherever a reader takes it; where none does
// yet (DSMI's AMF), nothing: raw sample data is no kind of its own, and such
// a file dropped on the window would become a noise sample.
TEST(FileIdentificator, TestdataModulesFollowTheReaders)
{
    const std::string root = doc_test::sharedDir() + "/testdata/modules";
    const std::vector<std::string> formats = doc_test::listDir(root);
    if (formats.empty())
        GTEST_SKIP() << "testdata not available";
    for (const std::string& format : formats) {
        for (const std::string& name : doc_test::listDir(root + "/" + format)) {
            const std::string path = root + "/" + format + "/" + name;
            std::vector<unsigned char> head = doc_test::readFile(path);
            // The true length is taken before the resize. The buffer then has the fixed size for
            // identification, with zeros after a short file and the rest of a long one cut off.
            const zp_uint32 size = (zp_uint32)head.size();
            head.resize(XModule::IdentifyBufferSize, 0);
            // The expected kind comes from XModule itself, so a format moves from 0 to 1 here as
            // soon as a reader accepts it.
            const bool readable = XModule::identifyModule(head.data(), size) != nullptr;
            // No module is taken for an archive (small.gdm, format_dsmi_pan.amf
            // and Test6.amf once passed the LHA kind's header test).
            EXPECT_EQ(kindOf(path), readable ? 1 : 0) << path;
        }
    }
}

TEST(FileIdentificator, ArchivesAndPackedSongsAreCompressed)
{
    ScratchDir dir;
    std::vector<Row> rows;
    // gzip files with a stored name and without one (gzip -n, and the
    // corpus's own .gz files).
    const std::string xm = zt_test::corpusFiles("xm").empty() ? "" : zt_test::corpusFiles("xm")[0];
    // Without a corpus or gzip only this part is left out, and the archives below are still
    // checked.
    if (!xm.empty() && doc_test::haveTool("gzip")) {
        ASSERT_TRUE(doc_test::copyFile(xm, dir.file("song.xm")));
        // -k keeps song.xm, which the second gzip call reads again. This call stores the name in
        // the header, and -n below leaves it out.
        ASSERT_EQ(std::system(("gzip -k '" + dir.file("song.xm") + "'").c_str()), 0);
        rows.push_back({dir.file("song.xm.gz"), 6});
        ASSERT_EQ(std::system(("gzip -n -c '" + dir.file("song.xm") + "' > '" + dir.file("unnamed.gz") + "'").c_str()),
                  0);
        rows.push_back({dir.file("unnamed.gz"), 6});
    }
    for (const std::string& gz : zt_test::corpusFiles("gz"))
        rows.push_back({gz, 6});
    const std::string archives = doc_test::sharedDir() + "/testdata/archives";
    // A ZIP counts once a member is a module some reader takes: these hold
    // DIGI and MDL songs (no reader yet) and a ZIP64 directory.
    const std::vector<std::string> waiting = {"feel_it_dance_.zip", "zipdata3", "ponylips.64.zip"};
    for (const std::string& name : doc_test::listDir(archives)) {
        if (std::find(waiting.begin(), waiting.end(), name) != waiting.end()) {
            std::string path = archives + "/" + name;
            if (name == "zipdata3") {
                ASSERT_TRUE(doc_test::copyFile(path, dir.file(name + ".zip")));
                path = dir.file(name + ".zip");
            }
            const int kind = kindOf(path);
            // Either answer passes, so the test holds both before and after a reader for these
            // songs exists.
            EXPECT_TRUE(kind == 6 || kind == 0) << path << " " << kind;
            continue;
        }
        std::string path = archives + "/" + name;
        // ZIP archives are known by their extension.
        if (name.compare(0, 7, "zipdata") == 0) {
            // The zipdata files have no extension of their own, so a copy with ".zip" added is
            // tested in their place.
            ASSERT_TRUE(doc_test::copyFile(path, dir.file(name + ".zip")));
            path = dir.file(name + ".zip");
        }
        rows.push_back({path, 6});
    }
    if (rows.empty())
        GTEST_SKIP() << "no packed files available";
    expectKinds(rows);
}

TEST(FileIdentificator, InstrumentsWinOverEveryOtherTest)
{
    ScratchDir dir;
    ASSERT_TRUE(writeXI(dir.file("a.xi")));
    // An instrument under a module's extension must still be found by its content.
    ASSERT_TRUE(writeXI(dir.file("drum.mod")));
    std::vector<unsigned char> gf1 = {'G', 'F', '1', 'P', 'A', 'T', 'C', 'H'};
    gf1.resize(300, 0x55);
    ASSERT_TRUE(doc_test::writeFile(dir.file("x.xp"), gf1));   // only the 8 bytes count
    // An XI signature without the blank after the colon is no instrument.
    std::vector<unsigned char> almost(std::begin("Extended Instrument:X"), std::end("Extended Instrument:X"));
    ASSERT_TRUE(doc_test::writeFile(dir.file("almost.xi"), almost));
    std::vector<Row> rows = {{dir.file("a.xi"), 2}, {dir.file("drum.mod"), 2}, {dir.file("x.xp"), 2},
                             {dir.file("almost.xi"), 0}};
    const std::vector<std::string> patches = freepatsPatches(3);
    for (const std::string& p : patches)
        rows.push_back({p, 2});
    // Runs before the skip below, so the files made here are checked even where no patches are
    // installed.
    expectKinds(rows);
    if (patches.empty())
        GTEST_SKIP() << "freepats not installed";
}

TEST(FileIdentificator, SoxSamplesAreSamplesAndTextIsNothing)
{
    if (!doc_test::haveTool("sox"))
        GTEST_SKIP() << "sox not installed";
    ScratchDir dir;
    std::vector<Row> rows;
    for (const char* name : {"tone.wav", "tone.aiff", "tone.8svx", "stereo.wav"}) {
        const std::string channels = std::string(name) == "stereo.wav" ? "2" : "1";
        // sox takes the output format from the extension of the file name, and -n stands for no
        // input file because synth makes the tone.
        const std::string cmd = "sox -n -r 11025 -b 16 -c " + channels + " '" + dir.file(name) +
                                "' synth 0.05 sine 440 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        rows.push_back({dir.file(name), 3});
    }
    const char text[] = "just some words\n";
    // The -1 leaves the string's closing zero out of the file.
    ASSERT_TRUE(doc_test::writeFile(dir.file("notes.txt"), std::vector<unsigned char>(text, text + sizeof text - 1)));
    rows.push_back({dir.file("notes.txt"), 0});
    // The extension alone makes no sample: with no content the file is nothing.
    ASSERT_TRUE(doc_test::writeFile(dir.file("empty.wav"), {}));
    rows.push_back({dir.file("empty.wav"), 0});
    expectKinds(rows);
}

TEST(FileIdentificator, PatternAndTrackFilesByHeaderSizeAndExtension)
{
    ScratchDir dir;
    TXMPattern p;
    p.rows = 64;
    p.channum = 32;
    p.effnum = 2;
    // getDataSize is called only after the rows, channels and effect columns are set. The trailing
    // () zeroes all cells, and the two bytes after it fill in the first one.
    p.patdata = new zp_ubyte[p.getDataSize()]();
    p.patdata[0] = 49;
    p.patdata[1] = 1;
    ASSERT_TRUE(p.saveExtendedPattern(dir.file("ours.xp").c_str()));
    ASSERT_TRUE(p.saveExtendedTrack(dir.file("ours.xt").c_str(), 0));
    // Together with upper.XP this shows that the case of the extension does not matter.
    ASSERT_TRUE(p.saveExtendedTrack(dir.file("ours.Xt").c_str(), 0));
    ASSERT_TRUE(p.saveExtendedPattern(dir.file("upper.XP").c_str()));
    // Has to exist before "dir.xp/file" is written. That file has a valid header, but ".xp" is
    // only in its directory's name, so it must not count.
    ASSERT_EQ(mkdir(dir.file("dir.xp").c_str(), 0700), 0);

    struct SizeCase
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int kind; // 0: no pattern, nor anything else
    } cases[] = {
        {"four.xp", words({1, 0}), 4},
        {"four.xt", words({1, 0}), 5},
        {"four.bin", words({1, 0}), 0},
        {"full.xp", words({1, 256}, 4 + 160 * 2), 4},
        {"short.xp", words({1, 0}, 3), 0},
        {"odd.xp", words({1, 1}, 4 + 161), 0},
        {"version2.xp", words({2, 1}, 164), 0},
        {"rows257.xp", words({1, 257}, 164), 0},
        {"dir.xp/file", words({1, 1}, 164), 0},
    };
    std::vector<Row> rows = {{dir.file("ours.xp"), 4}, {dir.file("ours.xt"), 5}, {dir.file("ours.Xt"), 5},
                             {dir.file("upper.XP"), 4}};
    for (const SizeCase& c : cases) {
        ASSERT_TRUE(doc_test::writeFile(dir.file(c.name), c.bytes)) << c.name;
        rows.push_back({dir.file(c.name), c.kind});
    }
    expectKinds(rows);

    // Asks the single questions about a file whose bytes would also do for a pattern, so only the
    // extension separates the two answers.
    FileIdentificator single{KwString(dir.file("four.xt").c_str())};
    EXPECT_FALSE(single.isPattern());
    EXPECT_TRUE(single.isTrack());
    EXPECT_FALSE(single.isInstrument());
}

TEST(FileIdentificator, AMissingPathIsUnknown)
{
    ScratchDir dir;
    EXPECT_EQ(kindOf(dir.file("nothing-here.xm")), 0);
    EXPECT_EQ(kindOf(dir.path()), 0) << "a directory reads as nothing";
    FileIdentificator id{KwString(dir.file("gone").c_str())};
    // The questions are asked here without getFileType before them, and for a path that does not
    // exist each has to answer no.
    EXPECT_FALSE(id.isModule());
    EXPECT_FALSE(id.isPattern());
    EXPECT_FALSE(id.isCompressed());
}

} // namespace
