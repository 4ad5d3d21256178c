// Songs written by the XM writer read back through the XM reader: unit cases
// and a sweep over the real-module corpus, checked against openmpt123 too.
#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"
#include "support/Corpus.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

// Uses EXPECT because it returns a value, so a failed save is still followed by a load attempt and
// the result is never null. The file lives only until the return; the module handed back must not
// depend on it.
std::unique_ptr<XModule> roundTrip(XModule& m)
{
    TempFile f(".xm");
    EXPECT_EQ(m.saveExtendedModule(f.path()), 0);
    auto back = std::make_unique<XModule>();
    EXPECT_EQ(back->loadModule(f.path()), 0);
    return back;
}

// Turns a fixed-length name field into a string for comparison. The buffer holds 40 characters, so
// len has to stay below that; the callers pass 20 and 22.
std::string name(const char* field, int len)
{
    char t[40];
    XModule::convertStr(t, field, len, false);
    return t;
}

// A pattern without cell data counts as empty too.
bool patternIsEmpty(const TXMPattern& p)
{
    for (zp_uint32 i = 0; p.patdata && i < p.getDataSize(); i++)
        if (p.patdata[i])
            return false;
    return true;
}

// The lowest and highest note each instrument plays, as the writer counts them.
void noteOffsets(const XModule& m, int patterns, int offset[256])
{
    int lo[256], hi[256], last[256] = {};
    for (int k = 0; k < 256; k++) {
        // The start values lie outside the note range, so the first note sets both; an instrument
        // that plays nothing keeps hi at 0 and gets no offset.
        lo[k] = 121;
        hi[k] = 0;
        offset[k] = 0;
    }
    for (int p = 0; p < patterns; p++) {
        const TXMPattern& pat = m.phead[p];
        // Limited by both counts, so neither cells beyond the pattern's row nor channels the song
        // does not have are counted.
        const int chans = pat.channum < m.header.channum ? pat.channum : m.header.channum;
        for (int r = 0; pat.patdata && r < pat.rows; r++)
            for (int c = 0; c < chans; c++) {
                const zp_ubyte* cell = pat.patdata + ((size_t)r * pat.channum + c) * pat.getCellSize();
                // A cell without an instrument number plays the last one named in its channel.
                // Numbers count from 1, the tables from 0, and notes before the first number
                // belong to no instrument.
                if (cell[1])
                    last[c] = cell[1];
                if (last[c] && cell[0] >= 1 && cell[0] <= 120) {
                    lo[last[c] - 1] = std::min(lo[last[c] - 1], (int)cell[0]);
                    hi[last[c] - 1] = std::max(hi[last[c] - 1], (int)cell[0]);
                }
            }
    }
    // Shifts only if the lowest note stays at 1 or above. With notes 10 to 100 the offset is -4,
    // which gives 6 to 96; with a lowest note of 4 the range does not fit and the offset stays 0.
    for (int k = 0; k < 256; k++)
        if (hi[k] > 96 && hi[k] - 96 < lo[k])
            offset[k] = -(hi[k] - 96);
}

// Everything the XM reader gives that the writer keeps, with the writer's
// documented conversions: odd channel counts rounded up, patterns after the
// last used one and trailing unused sample slots not written, notes beyond
// the XM range moved down with the relative notes moved up.
void expectSameSong(const XModule& a, const XModule& b, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(name(a.header.name, 20), name(b.header.name, 20));
    EXPECT_EQ(a.header.ordnum, b.header.ordnum);
    EXPECT_EQ(a.header.restart, b.header.restart);
    EXPECT_EQ(a.header.tempo, b.header.tempo);
    EXPECT_EQ(a.header.bpm, b.header.bpm);
    EXPECT_EQ(a.header.freqtab & 1, b.header.freqtab & 1);
    EXPECT_EQ(b.header.channum, (a.header.channum + 1) & ~1);
    EXPECT_EQ(0, memcmp(a.header.ord, b.header.ord, a.header.ordnum));

    ASSERT_LE(b.header.patnum, a.header.patnum);
    // Leaving a pattern out is allowed only if it has no content and the order list does not name
    // it.
    for (int p = b.header.patnum; p < a.header.patnum; p++) {
        EXPECT_TRUE(patternIsEmpty(a.phead[p])) << "pattern " << p << " was used but not written";
        for (int o = 0; o < a.header.ordnum; o++)
            EXPECT_NE(a.header.ord[o], p);
    }
    int offset[256];
    // Counts only the patterns that were written.
    noteOffsets(a, b.header.patnum, offset);
    for (int p = 0; p < b.header.patnum; p++) {
        const TXMPattern& x = a.phead[p];
        const TXMPattern& y = b.phead[p];
        ASSERT_EQ(x.rows, y.rows) << "pattern " << p;
        int last[256] = {};
        for (int r = 0; r < x.rows; r++)
            for (int c = 0; c < y.channum; c++) {
                const zp_ubyte* cy = y.patdata + ((size_t)r * y.channum + c) * y.getCellSize();
                // The channel added to make the count even has no counterpart in the source and
                // must be blank.
                if (c >= x.channum) {
                    ASSERT_EQ(Bytes(cy, cy + 6), Bytes(6, 0));
                    continue;
                }
                const zp_ubyte* cx = x.patdata + ((size_t)r * x.channum + c) * x.getCellSize();
                if (cx[1])
                    last[c] = cx[1];
                Bytes want(cx, cx + 6);
                // Only real notes are shifted; 121 and above pass unchanged. A note still outside
                // 1 to 96 after the shift is expected to be dropped, as with 100 in an instrument
                // whose range could not be moved, while the rest of the cell stays.
                if (want[0] >= 1 && want[0] <= 120) {
                    const int n = want[0] + (last[c] ? offset[last[c] - 1] : 0);
                    want[0] = (zp_ubyte)(n >= 1 && n <= 96 ? n : 0);
                }
                ASSERT_EQ(Bytes(cy, cy + 6), want) << "pattern " << p << " row " << r << " channel " << c;
            }
    }

    const int instruments = b.header.insnum;
    ASSERT_LE(instruments, a.header.insnum);
    for (int i = 0; i < instruments; i++) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        const TXMInstrument& x = a.instr[i];
        const TXMInstrument& y = b.instr[i];
        EXPECT_EQ(name(x.name, 22), name(y.name, 22));
        EXPECT_LE(y.samp, x.samp);
        // The note map is compared only for instruments that still have samples in the copy.
        for (int n = 0; y.samp && n < 96; n++)
            ASSERT_EQ(x.snum[n], y.snum[n]) << "note " << n;
        for (int j = 0; j < 16; j++) {
            const TXMSample& s = a.smp[i * 16 + j];
            const TXMSample& t = b.smp[i * 16 + j];
            // A slot missing from the copy must have had neither data nor a name in the source.
            if (j >= y.samp) {
                EXPECT_TRUE(!s.samplen && name(s.name, 22).empty()) << "sample " << j << " dropped";
                continue;
            }
            SCOPED_TRACE("sample " + std::to_string(j));
            EXPECT_EQ(name(s.name, 22), name(t.name, 22));
            EXPECT_EQ(s.samplen, t.samplen);
            EXPECT_EQ(valuesOf(s), valuesOf(t));
            EXPECT_EQ(s.type, t.type);
            EXPECT_EQ(s.loopstart, t.loopstart);
            EXPECT_EQ(s.looplen, t.looplen);
            EXPECT_EQ(s.vol, t.vol);
            EXPECT_EQ(s.pan, t.pan);
            EXPECT_EQ(s.finetune, t.finetune);
            // Offsets are zero or negative, so this raises the relative note by as much as the
            // notes went down: with -4, note 100 becomes 96 and the sample sounds at the same
            // pitch.
            EXPECT_EQ(s.relnote - offset[i], t.relnote);
            EXPECT_EQ(s.vibtype, t.vibtype);
            EXPECT_EQ(s.vibsweep, t.vibsweep);
            EXPECT_EQ(s.vibdepth, t.vibdepth);
            EXPECT_EQ(s.vibrate, t.vibrate);
            EXPECT_EQ(s.volfade, t.volfade);
            // The first pass compares venvs, the second penvs, with the same rules for both.
            for (int kind = 0; kind < 2; kind++) {
                const int ex = kind ? s.penvnum : s.venvnum, ey = kind ? t.penvnum : t.venvnum;
                // The numbers count from 1. The copy must have an envelope even where the source
                // has none, and a 0 here would index before the array, hence ASSERT.
                ASSERT_NE(ey, 0);
                const TEnvelope& f = (kind ? b.penvs : b.venvs)[ey - 1];
                if (!ex) {
                    EXPECT_EQ(f.num, 0) << "a missing envelope comes back empty";
                    EXPECT_EQ(f.type, 0);
                    continue;
                }
                const TEnvelope& e = (kind ? a.penvs : a.venvs)[ex - 1];
                EXPECT_EQ(e.num, f.num);
                EXPECT_EQ(e.type, f.type);
                EXPECT_EQ(e.sustain, f.sustain);
                EXPECT_EQ(e.loops, f.loops);
                EXPECT_EQ(e.loope, f.loope);
                // Compares all twelve points, including those beyond num.
                EXPECT_EQ(0, memcmp(e.env, f.env, sizeof(e.env[0]) * 12));
            }
        }
    }
}

// XM speeds end at 31 ticks a row (F20 and above set the BPM): a song that
// asks for more is written with 31 and plays shorter.
bool slowerThanXMCanPlay(const XModule& m)
{
    if (m.header.tempo > 31)
        return true;
    for (int p = 0; p < m.header.patnum; p++) {
        const TXMPattern& pat = m.phead[p];
        for (zp_uint32 i = 0; pat.patdata && i < (zp_uint32)pat.rows * pat.channum; i++) {
            const zp_ubyte* cell = pat.patdata + i * pat.getCellSize();
            for (int s = 0; s < pat.effnum; s++)
                if (cell[2 + 2 * s] == 0x1C && cell[3 + 2 * s] > 31)
                    return true;
        }
    }
    return false;
}

// Returns the tool's line from "Duration" to its end as plain text, which is enough for an
// equality check, or an empty string if there is no such line. Without a line break the cut runs
// to the end of the output.
std::string openmptDuration(const std::string& path)
{
    const std::string out = run("openmpt123 --info '" + path + "' 2>/dev/null");
    const size_t at = out.find("Duration");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

} // namespace

TEST(XMRoundTrip, EmptySongAndEdgeCells)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong(true, true, 4);
    auto b = roundTrip(*m);
    EXPECT_EQ(b->header.patnum, 1);
    EXPECT_EQ(b->header.insnum, 1);

    auto s = makeSong(3, 16);
    memcpy(s->header.name, "round trip", 10);
    // These rows probe the edges of the note column: 121, then 96 as the highest note XM can hold,
    // 1 as the lowest, and a cell with effects but no note.
    setCell(s->phead[0], 0, 0, 121, 1, {{0x0C, 255}, {0x0F, 0x20}});
    setCell(s->phead[0], 1, 1, 96, 2, {{0x08, 255}, {0x36, 0x0F}});
    setCell(s->phead[0], 2, 2, 1, 0, {{0x3B, 5}, {0x42, 5}});
    setCell(s->phead[0], 3, 0, 0, 0, {{0x04, 0}, {0x20, 0x37}});
    s->instr[1].samp = 1;
    // The second instrument owns the samples from 16 on, and the note map holds such song-wide
    // numbers, not slots.
    for (int n = 0; n < 120; n++)
        s->instr[1].snum[n] = 16;
    setSampleData(*s, 16, {1, 2, 3, 4, 5, 6}, true);
    s->smp[16].type |= 1;
    s->smp[16].loopstart = 1;
    s->smp[16].looplen = 3;
    // 252 is 63 * 4, an exact step of the file's 0..64 volume, so it can be compared for equality
    // after the trip.
    s->smp[16].vol = 252;
    s->smp[16].volfade = 0x400;
    s->postProcessSamples();
    s->addSongMessageLine("not carried");
    auto back = roundTrip(*s);
    expectSameSong(*s, *back, "edge cells");
    EXPECT_EQ(back->header.channum, 4);
    EXPECT_EQ(back->message, nullptr) << "no song message without sample names";
}

// The parameter is the number of the shard, which lets the corpus be run in separate pieces.
class XMRoundTripCorpus : public ::testing::TestWithParam<int>
{
};

TEST_P(XMRoundTripCorpus, Songs)
{
    const std::vector<std::string> files = shardOf(zt_test::corpusFiles("xm"), GetParam());
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    // The outside player is only an extra check here, so the comparison of the songs also runs
    // without it.
    const bool openmpt = haveTool("openmpt123");
    for (const std::string& path : files) {
        auto a = std::make_unique<XModule>();
        ASSERT_EQ(a->loadModule(path.c_str()), 0) << path;
        TempFile out(".xm");
        ASSERT_EQ(a->saveExtendedModule(out.path()), 0) << path;
        auto b = std::make_unique<XModule>();
        ASSERT_EQ(b->loadModule(out.path()), 0) << path;
        expectSameSong(*a, *b, path);
        if (openmpt) {
            const std::string d = openmptDuration(path);
            // If the tool failed on both files, two empty strings would compare equal; this
            // catches it.
            EXPECT_FALSE(d.empty()) << path;
            EXPECT_EQ(openmptDuration(out.path()), d) << path;
        }
    }
}

// Songs of other formats saved as XM, as the document converts them: the
// effect conversion keeps the song's timing as an outside player measures it.
TEST_P(XMRoundTripCorpus, OtherFormatsKeepTheirLength)
{
    if (!haveTool("openmpt123"))
        GTEST_SKIP() << "openmpt123 is not installed";
    std::vector<std::string> files = zt_test::corpusFiles("it");
    for (const std::string& f : zt_test::corpusFiles("s3m"))
        files.push_back(f);
    // Split after both lists are joined, so the shards divide the files of both formats between
    // them.
    files = shardOf(files, GetParam());
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    for (const std::string& path : files) {
        auto a = std::make_unique<XModule>();
        ASSERT_EQ(a->loadModule(path.c_str()), 0) << path;
        TempFile out(".xm");
        ASSERT_EQ(a->saveExtendedModule(out.path()), 0) << path;
        auto b = std::make_unique<XModule>();
        ASSERT_EQ(b->loadModule(out.path()), 0) << path;
        EXPECT_EQ(a->header.ordnum, b->header.ordnum) << path;
        // Validation joins the tunes of a song with several into one order
        // list; the outside player times only the first of them.
        const std::string info = run("openmpt123 --info '" + path + "' 2>/dev/null");
        // The line break after the 1 keeps counts such as 12 out only because it ends the number;
        // output without this line, as from a failed run, skips the song too.
        if (info.find("Subsongs...: 1\n") == std::string::npos || slowerThanXMCanPlay(*a))
            continue;
        EXPECT_EQ(openmptDuration(out.path()), openmptDuration(path)) << path;
    }
}

// The end of Range is exclusive, so the shards are numbered 0 to corpusShards - 1.
INSTANTIATE_TEST_SUITE_P(Shard, XMRoundTripCorpus, ::testing::Range(0, corpusShards));

TEST(XMRoundTrip, ModtoolSave)
{
    const char* env = std::getenv("ZT_BIN");
    // ZT_BIN from the environment takes precedence over the directory fixed at build time.
    const std::string bin = env ? env : ZT_BINARY_DIR "/bin";
    auto m = makeSong(4, 8);
    setCell(m->phead[0], 0, 0, 49, 1, {});
    // The two saves differ only in the target's name, so the suffix selects the format, and upper
    // case has to work as well.
    TempFile in(".xm"), xm(".xm"), mod(".MOD");
    ASSERT_EQ(m->saveExtendedModule(in.path()), 0);
    const std::string tool = "'" + bin + "/modtool' save '" + in.path() + "' ";
    ASSERT_EQ(run(tool + "'" + xm.path() + "'"), "result: 0\n");
    ASSERT_GE(xm.read().size(), 17u);
    EXPECT_EQ(text(xm.read(), 0, 17), "Extended Module: ");
    ASSERT_EQ(run(tool + "'" + mod.path() + "'"), "result: 0\n");
    // Makes sure that the four characters at 1080 exist before they are read.
    ASSERT_GE(mod.read().size(), 1084u);
    EXPECT_EQ(text(mod.read(), 1080, 4), "M.K.");
    // The tool has to print the failed result rather than report success or stay silent.
    EXPECT_EQ(run(tool + "/nonexistent/x.xm"), "result: -1\n");
}
