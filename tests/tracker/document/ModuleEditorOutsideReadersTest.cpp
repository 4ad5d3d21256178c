// What outside readers (libopenmpt through tools/xmref and tools/openmptinfo,
// openmpt123) see in the document's saves.
#include "document/ModuleEditor.h"

#include "DocumentTestSupport.h"
#include "formats/XIInstrument.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using doc_test::ScratchDir;

// Corpus XM and MOD songs saved as XM: the order list and every cell the
// outside reader finds in the original are in the save; S3M and IT keep
// their pattern count.
TEST(ModuleEditorOutsideReaders, SavedAsXMSongsKeepOrdersAndCells)
{
    if (!doc_test::toolBuilt("xmref"))
        GTEST_SKIP() << "xmref (libopenmpt) not built";
    // XM songs decide whether the test runs; MOD songs are added when there are some.
    std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    for (const std::string& f : zt_test::corpusFiles("mod"))
        files.push_back(f);
    ScratchDir dir;
    for (const std::string& path : files) {
        ModuleEditor doc;
        if (!doc.openSong(path.c_str())) {
            ADD_FAILURE() << path;
            continue;
        }
        const std::string saved = dir.file("saved.xm");
        ASSERT_TRUE(doc.saveSong(saved.c_str(), ModuleEditor::ModSaveTypeXM)) << path;
        // The same outside reader reads both files, so a mistake in our own loader cannot hide a
        // difference between them.
        const doc_test::XmrefReport original = doc_test::xmref(path), ours = doc_test::xmref(saved);
        ASSERT_TRUE(original.ok) << path;
        ASSERT_TRUE(ours.ok) << path;
        const int orders = doc.getModule()->header.ordnum;
        // The reader may report more orders than the document has, but not fewer. The loop below
        // also stops at the end of the original's list.
        ASSERT_GE((int)ours.orders.size(), orders) << path;
        for (int o = 0; o < orders && o < (int)original.orders.size(); o++)
            EXPECT_EQ(ours.orders[o], original.orders[o]) << path << " order " << o;
        // Cells of the patterns the original holds, in the channels it has.
        std::vector<std::vector<int>> wanted, got;
        // A cell is pattern, row, channel, note, instrument. Cells in patterns that the save does
        // not hold are left out.
        for (const auto& c : original.cells)
            if (c[0] < (int)ours.rows.size())
                wanted.push_back(c);
        // The other direction drops patterns and channels that only the save has, for example
        // channel 5 when the original is a four-channel MOD.
        for (const auto& c : ours.cells)
            if (c[0] < (int)original.rows.size() && c[2] < original.channels)
                got.push_back(c);
        // The vectors are compared in order, so a missing, extra or moved cell fails the check.
        EXPECT_EQ(got, wanted) << path;
    }
}

TEST(ModuleEditorOutsideReaders, ConvertedSongsKeepTheirPatternCount)
{
    std::vector<std::string> files = zt_test::corpusFiles("s3m");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    for (const std::string& f : zt_test::corpusFiles("it"))
        files.push_back(f);
    ScratchDir dir;
    for (const std::string& path : files) {
        ModuleEditor doc;
        ASSERT_TRUE(doc.openSong(path.c_str())) << path;
        const std::string saved = dir.file("saved.xm");
        ASSERT_TRUE(doc.saveSong(saved.c_str(), ModuleEditor::ModSaveTypeXM)) << path;
        ModuleEditor back;
        ASSERT_TRUE(back.openSong(saved.c_str())) << path;
        // The counts are compared with the opened document, not with the S3M or IT file. This
        // checks that saving and reopening loses nothing more after the first conversion.
        EXPECT_EQ(back.getModule()->header.patnum, doc.getModule()->header.patnum) << path;
        EXPECT_EQ(back.getModule()->header.ordnum, doc.getModule()->header.ordnum) << path;
    }
}

} // namespace

namespace {

// openmpt123 --info's "Key....: value" lines.
std::map<std::string, std::string> openmptInfo(const std::string& path)
{
    std::map<std::string, std::string> info;
    const std::string out = doc_test::runOutput("openmpt123 --info '" + path + "' 2>/dev/null");
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // The last line may lack a newline; it then ends with the text, and the step past it ends
        // the loop.
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        // Only the first ": " splits the line, so a title may contain one itself.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            std::string key = line.substr(0, colon);
            // "Title......: built song" is stored under "Title", without the dots that pad the
            // key.
            while (!key.empty() && key.back() == '.')
                key.pop_back();
            info[key] = line.substr(colon + 2);
        }
        start = end + 1;
    }
    return info;
}

// Turns "instrument 1 xi lead" into the entry "instrument 1" with value "xi lead", and "title
// built song" into "title". Lines with other beginnings are passed over.
std::map<std::string, std::string> openmptinfoNames(const std::string& path)
{
    std::map<std::string, std::string> names;
    const std::string out = doc_test::runOutput("'" + doc_test::toolPath("openmptinfo") + "' '" + path + "' 2>/dev/null");
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        for (const char* key : {"title ", "instrument ", "sample "}) {
            const std::string k(key);
            if (line.compare(0, k.size(), k) == 0) {
                const std::string rest = line.substr(k.size());
                // A title has no number, so the whole rest is its text. For the others the first
                // space ends the number, and a line without a name after it gives no entry.
                const size_t space = rest.find(' ');
                if (k == "title ")
                    names["title"] = rest;
                else if (space != std::string::npos)
                    names[k + rest.substr(0, space)] = rest.substr(space + 1);
            }
        }
        start = end + 1;
    }
    return names;
}

// Cells lie row by row, and the step between rows is the pattern's own width. In a 32-channel
// pattern row 8, channel 11 is cell 8 * 32 + 11 = 267. The pattern must already have its memory.
zp_ubyte* cellOf(TXMPattern* p, int row, int channel)
{
    return p->patdata + ((zp_uint32)row * p->channum + channel) * p->getCellSize();
}

bool writeTestXI(const std::string& path)
{
    XIInstrument ins;
    std::strcpy(ins.name, "xi lead");
    ins.numsamples = 2;
    for (int k = 0; k < 2; k++) {
        TXMSample& s = ins.samples[k];
        // The lengths are 300 and 400 in sample units, not bytes, so the two can be told apart
        // after loading.
        s.samplen = 300 + 100 * k;
        s.vol = 200;
        s.pan = 128;
        // The second sample is 16-bit (0x10) without a loop, the first 8-bit with a forward loop
        // (0x01).
        s.type = k ? 0x10 : 0x01;
        s.looplen = 100;
        std::snprintf(s.name, sizeof s.name, "xi sample %d", k);
        // A 16-bit sample needs two bytes per unit: 400 units take 800 bytes, the amount compared
        // after the song is read back.
        const zp_uint32 bytes = s.samplen * (k ? 2 : 1);
        s.sample = TXMSample::allocPaddedMem(bytes);
        for (zp_uint32 i = 0; i < bytes; i++)
            s.sample[i] = (zp_ubyte)(i * (k + 3));
    }
    // The lower 48 keys play the first sample and the upper 48 the second.
    for (int n = 0; n < 96; n++)
        ins.notemap[n] = n < 48 ? 0 : 1;
    // Two envelope points, both at level 64 and the second at position 10, give a flat volume
    // line.
    ins.venv.num = 2;
    ins.venv.env[1][0] = 10;
    ins.venv.env[0][1] = ins.venv.env[1][1] = 64;
    ins.venv.type = 1;
    ins.owner = true;
    return ins.save(path.c_str()) == 0;
}

// An empty result means that no patch was found, and the caller then skips its test.
std::string firstFreepat()
{
    const std::string dir = "/usr/share/midi/freepats/Tone_000";
    for (const std::string& name : doc_test::listDir(dir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pat") == 0)
            return dir + "/" + name;
    return "";
}

} // namespace

// A song made only through the document's operations reads back alike through
// our reader and three outside ones.
TEST(ModuleEditorOutsideReaders, ABuiltSongReadsBackEverywhere)
{
    if (!doc_test::haveTool("sox") || !doc_test::haveTool("openmpt123") || !doc_test::toolBuilt("xmref") ||
        !doc_test::toolBuilt("openmptinfo"))
        GTEST_SKIP() << "sox, openmpt123 or the libopenmpt tools missing";
    const std::string patch = firstFreepat();
    if (patch.empty())
        GTEST_SKIP() << "freepats not installed";
    ScratchDir dir;
    ModuleEditor doc;
    XModule* m = doc.getModule();

    doc.setTitle("built song", 20);
    doc.setNumChannels(12);
    ASSERT_TRUE(doc.insertNewOrderPosition(0));          // 0 0
    ASSERT_TRUE(doc.seqCurrentOrderPosition(1, false));  // 0 0 1
    // getPattern makes sure the patterns exist before cells are written straight into phead.
    for (int p = 0; p < 2; p++)
        ASSERT_NE(doc.getPattern(p, false), nullptr);
    TXMPattern* p1 = &m->phead[1];
    // In a cell, byte 0 is the note, 1 the instrument, 4 the effect and 5 its operand.
    cellOf(p1, 0, 0)[0] = 49;
    cellOf(p1, 0, 0)[1] = 1;
    cellOf(p1, 8, 11)[0] = 61;
    cellOf(p1, 8, 11)[1] = 2;
    cellOf(p1, 8, 11)[4] = 0x38;                           // E84: becomes 8xx
    cellOf(p1, 8, 11)[5] = 4;
    // The copy is made after pattern 1 is filled, so pattern 2 gets both notes and the E84 as
    // well.
    ASSERT_TRUE(doc.seqCurrentOrderPosition(2, true));   // 0 0 1 2, pattern 2 a copy of 1
    ASSERT_NE(doc.getPattern(2, false), nullptr);
    // This note is in the copy alone and shows that the two patterns do not share memory.
    cellOf(&m->phead[2], 16, 3)[0] = 37;
    cellOf(&m->phead[2], 16, 3)[1] = 3;
    doc.increaseSongLength();                            // 0 0 1 2 0
    // Each call raises the pattern number at order 4 by one, from 0 to 3.
    for (int i = 0; i < 3; i++)
        doc.increaseOrderPosition(4);                    // 0 0 1 2 3
    ASSERT_NE(doc.getPattern(3, false), nullptr);
    cellOf(&m->phead[3], 63, 7)[0] = 121;                 // key off
    doc.increaseRepeatPos();
    // Two cells change, the E84 in pattern 1 and its copy in pattern 2. The operand 4 becomes
    // 0x40, which the read-back below checks.
    EXPECT_EQ(doc.panConvertSong(ModuleEditor::PanConversionE8xTo8xx), 2);

    ASSERT_TRUE(writeTestXI(dir.file("lead.xi")));
    ASSERT_TRUE(doc.loadInstrument(dir.file("lead.xi").c_str(), 0));
    ASSERT_TRUE(doc.loadInstrument(patch.c_str(), 1));
    const std::string wav = dir.file("tone.wav");
    // A tenth of a second at 22050 Hz is about 2205 samples, which is why the length is later
    // expected to be over 2000.
    ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -c 1 '" + wav + "' synth 0.1 sine 330 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(doc.loadSample(wav.c_str(), 2, 0, -1, nullptr));
    // The destination comes first: instrument 0 is copied to 3, so its first sample appears in
    // slot 48.
    ASSERT_TRUE(ModuleEditor::copyInstrument(doc, 3, doc, 0));
    // Slots 64 and 32 change places. The tone moves to instrument 4 and leaves instrument 2
    // without a sample, while the instrument names are set separately below.
    ASSERT_TRUE(ModuleEditor::swapSamples(doc, 4, 0, doc, 2, 0));
    doc.setInstrumentName(2, "sox tone", 22);
    doc.setInstrumentName(3, "copied lead", 22);
    doc.setInstrumentName(4, "swapped in", 22);
    doc.setSampleName(4, 0, "tone sample", 22);
    // The remaining instruments are dropped so that the file holds exactly the five that every
    // reader is asked about.
    while (m->header.insnum > 5)
        doc.freeInstrument();

    const std::string xm = dir.file("built.xm");
    ASSERT_TRUE(doc.saveSong(xm.c_str(), ModuleEditor::ModSaveTypeXM));

    // Our reader.
    XModule back;
    // XModule is used directly because openSong widens patterns to 32 channels, which would hide
    // the 12 that were saved.
    ASSERT_EQ(back.loadModule(xm.c_str()), 0);
    EXPECT_EQ(std::string(back.header.name, 10), "built song");
    EXPECT_EQ(back.header.channum, 12);
    ASSERT_EQ(back.header.ordnum, 5);
    const int orders[] = {0, 0, 1, 2, 3};
    for (int o = 0; o < 5; o++)
        EXPECT_EQ(back.header.ord[o], orders[o]);
    EXPECT_EQ(back.header.restart, 1);
    EXPECT_EQ(back.header.insnum, 5);
    EXPECT_STREQ(back.instr[0].name, "xi lead");
    EXPECT_STREQ(back.instr[3].name, "copied lead");
    EXPECT_EQ(back.smp[0].samplen, 300u);
    EXPECT_EQ(back.smp[1].samplen, 400u);
    EXPECT_EQ(back.smp[48].samplen, 300u);
    EXPECT_EQ(back.smp[64].samplen, m->smp[64].samplen);
    EXPECT_GT(back.smp[64].samplen, 2000u);
    EXPECT_EQ(back.smp[32].samplen, 0u) << "swapped away";
    EXPECT_GT(back.smp[16].samplen, 0u) << "the GF1 patch";
    EXPECT_EQ(std::memcmp(back.smp[1].sample, m->smp[1].sample, 800), 0);
    // The row step is now the saved width: 8 * 12 + 11 = cell 107, where the document had a wider
    // pattern.
    const zp_ubyte* converted = back.phead[1].patdata + (8 * back.phead[1].channum + 11) * back.phead[1].getCellSize();
    EXPECT_EQ(converted[4], 0x08);
    EXPECT_EQ(converted[5], 0x40);

    // openmpt123.
    std::map<std::string, std::string> info = openmptInfo(xm);
    // Looking up a key the tool did not print gives an empty string, so a missing line fails the
    // comparison.
    EXPECT_EQ(info["Title"], "built song");
    EXPECT_EQ(info["Channels"], "12");
    EXPECT_EQ(info["Orders"], "5");
    EXPECT_EQ(info["Patterns"], "4");
    EXPECT_EQ(info["Instruments"], "5");

    // xmref: orders and cells, notes 12 higher, key-off 255.
    const doc_test::XmrefReport ref = doc_test::xmref(xm);
    ASSERT_TRUE(ref.ok);
    EXPECT_EQ(ref.orders, std::vector<int>({0, 0, 1, 2, 3}));
    // Each entry is pattern, row, channel, note, instrument. Note 49 comes back as 61, and the
    // key-off 121 as 255 with instrument 0.
    const std::vector<std::vector<int>> cells = {{1, 0, 0, 61, 1}, {1, 8, 11, 73, 2}, {2, 0, 0, 61, 1},
                                                 {2, 8, 11, 73, 2}, {2, 16, 3, 49, 3}, {3, 63, 7, 255, 0}};
    EXPECT_EQ(ref.cells, cells);

    // openmptinfo: the names.
    std::map<std::string, std::string> names = openmptinfoNames(xm);
    EXPECT_EQ(names["title"], "built song");
    // The tool counts from 1, so the document's instrument 0 is "instrument 1". Number 2 is not
    // checked, as its name comes from whichever patch was found.
    EXPECT_EQ(names["instrument 1"], "xi lead");
    EXPECT_EQ(names["instrument 3"], "sox tone");
    EXPECT_EQ(names["instrument 4"], "copied lead");
    EXPECT_EQ(names["instrument 5"], "swapped in");
    EXPECT_EQ(names["sample 1"], "xi sample 0");

    // The same song as a MOD: four channels of 8-bit samples.
    ModuleEditor mod;
    XModule* mm = mod.getModule();
    mod.setTitle("mod song", 20);
    mod.setNumChannels(4);
    ASSERT_TRUE(mod.insertNewOrderPosition(0));
    ASSERT_TRUE(mod.seqCurrentOrderPosition(1, false));
    ASSERT_NE(mod.getPattern(1, false), nullptr);
    cellOf(&mm->phead[1], 4, 2)[0] = 37;
    cellOf(&mm->phead[1], 4, 2)[1] = 1;
    const std::string wav8 = dir.file("tone8.wav");
    // At 8363 Hz a tenth of a second is about 836 samples, small enough for a MOD and already
    // 8-bit.
    ASSERT_EQ(std::system(("sox -n -r 8363 -b 8 -c 1 '" + wav8 + "' synth 0.1 sine 330 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(mod.loadSample(wav8.c_str(), 0, 0, -1, "/x/kick.wav"));
    mod.setInstrumentName(0, "kick", 22);     // a MOD sample's name is its instrument's
    mod.setFrequency(ModuleEditor::FrequenciesAmiga);
    // A MOD has room for 31 samples, one for each instrument.
    while (mm->header.insnum > 31)
        mod.freeInstrument();
    const std::string modPath = dir.file("built.mod");
    ASSERT_TRUE(mod.saveSong(modPath.c_str(), ModuleEditor::ModSaveTypeMOD));
    EXPECT_STREQ(mod.getModuleFileName().getStrBuffer(), "built.mod");
    XModule modBack;
    ASSERT_EQ(modBack.loadModule(modPath.c_str()), 0);
    EXPECT_EQ(modBack.type, XModule::ModuleTypeMOD);
    EXPECT_EQ(std::string(modBack.header.name, 8), "mod song");
    EXPECT_EQ(modBack.header.ordnum, 3);
    EXPECT_EQ(modBack.header.ord[2], 1);
    // MOD lengths count words of two bytes, so the lowest bit is masked on both sides: 837 and 836
    // are taken as equal.
    EXPECT_EQ(modBack.smp[0].samplen & ~1u, mm->smp[0].samplen & ~1u);
    // The map is replaced as a whole, so no value from the XM can answer for the MOD.
    info = openmptInfo(modPath);
    EXPECT_EQ(info["Title"], "mod song");
    EXPECT_EQ(info["Channels"], "4");
    EXPECT_EQ(info["Orders"], "3");
    const doc_test::XmrefReport modRef = doc_test::xmref(modPath);
    EXPECT_EQ(modRef.orders, std::vector<int>({0, 0, 1}));
    EXPECT_EQ(modRef.cells, std::vector<std::vector<int>>({{1, 4, 2, 49, 1}}));
    names = openmptinfoNames(modPath);
    EXPECT_EQ(names["sample 1"], "kick");
    // The file carries the instrument's name, but saving must leave the sample's own name in the
    // document as it was.
    EXPECT_STREQ(mm->smp[0].name, "kick.wav");
}
