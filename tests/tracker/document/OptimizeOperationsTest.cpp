#include "document/OptimizeOperations.h"

#include "DocumentTestSupport.h"
#include "document/ModuleEditor.h"
#include "player/PlayerGeneric.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using doc_test::ScratchDir;
namespace Opt = OptimizeOperations;

std::vector<std::string> lines(const KwSimpleVector<KwString>& log)
{
    std::vector<std::string> out;
    for (kw_int32 i = 0; i < log.size(); i++)
        out.push_back(log.get(i)->getStrBuffer());
    return out;
}

TEST(OptimizeOperations, EffectBoxesMapOntoTheToolsParameters)
{
    // Box bits in id order: 1xx 2xx 3xx 4xx A/5/6xx Hxx 7xx E1x E2x EAx EBx Pxx Rxx X1x X2x.
    const int hxxBit = 5, sevenBit = 6;
    EXPECT_TRUE(Opt::operandFamily(1u << hxxBit, 10)) << "Hxx is family 10";
    EXPECT_TRUE(Opt::operandFamily(1u << sevenBit, 5)) << "7xx is family 5";
    for (kw_uint32 i = 0; i < Opt::NumOperandFamilies; i++) {
        int set = 0;
        for (kw_uint32 bit = 0; bit < 15; bit++)
            set += Opt::operandFamily(1u << bit, i);
        EXPECT_EQ(set, 1) << i;
        EXPECT_FALSE(Opt::operandFamily(0x7FFFFFu & ~0x7FFFu, i));
    }
    // Only Axx (box 8049, bit 19) checked: index 4, not 3.
    const kw_uint32 onlyAxx = 1u << 19;
    for (kw_uint32 i = 0; i < Opt::NumRelocatedEffects; i++)
        EXPECT_EQ(Opt::relocatedEffect(onlyAxx, i), i == 4) << i;
    EXPECT_FALSE(Opt::operandFamily(0x7FFFFF, 15));
    EXPECT_FALSE(Opt::relocatedEffect(0x7FFFFF, 8));
}

// A small song with one unused pattern, one unused instrument with a sample,
// and one unreached sample of a used instrument; one looped 16-bit sample
// with data past its loop.
void buildSong(ModuleEditor& doc)
{
    XModule* m = doc.getModule();
    for (int p = 0; p < 3; p++)
        doc.getPattern(p, false);
    m->header.ordnum = 2;
    m->header.ord[0] = 0;
    m->header.ord[1] = 2;
    TXMPattern* p0 = &m->phead[0];
    p0->patdata[0] = 49;                 // instrument 1, slot 0
    p0->patdata[1] = 1;
    for (int k = 0; k < 2; k++) {
        TXMSample& s = m->smp[k];
        s.samplen = 1000;
        s.type = 0x11;
        s.loopstart = 100;
        s.looplen = 200;
        s.sample = m->allocSampleMem(2000);
        std::memset(s.sample, 0x21, 2000);
    }
    TXMSample& other = m->smp[16 * 3];   // instrument 4, never named
    other.samplen = 50;
    other.sample = m->allocSampleMem(50);
    while (m->header.insnum > 5)
        doc.freeInstrument();
}

TEST(OptimizeOperations, AnalyzeCountsWhatOptimizeDoesAndChangesNothing)
{
    ScratchDir dir;
    ModuleEditor doc;
    buildSong(doc);
    doc.setChanged(false);
    ASSERT_EQ(doc.saveBackup(dir.file("before.xm").c_str()), 0);
    KwSimpleVector<KwString> analysis(16, true);
    Opt::cleanUp(doc, 0xFF, true, analysis);
    EXPECT_EQ(lines(analysis), (std::vector<std::string>{"Unused patterns: 1", "Unused instruments: 4",
                                                          "Unused samples: 1", "Minimized samples: 1",
                                                          "Converted samples: 1"}));
    EXPECT_FALSE(doc.hasChanged());
    ASSERT_EQ(doc.saveBackup(dir.file("after.xm").c_str()), 0);
    EXPECT_EQ(doc_test::readFile(dir.file("before.xm")), doc_test::readFile(dir.file("after.xm")));

    KwSimpleVector<KwString> real(16, true);
    Opt::cleanUp(doc, 0xFF, false, real);
    EXPECT_EQ(lines(real), lines(analysis));
    XModule* m = doc.getModule();
    EXPECT_EQ(m->header.patnum, 2);
    EXPECT_EQ(m->header.insnum, 1);
    EXPECT_EQ(m->smp[1].sample, nullptr);
    EXPECT_EQ(m->smp[0].samplen, 300u);
    EXPECT_FALSE(m->smp[0].is16Bit());
    EXPECT_TRUE(doc.hasChanged());
}

TEST(OptimizeOperations, OnlyTheEnabledChecksRunAndLog)
{
    struct Case
    {
        kw_uint32 flags;
        std::vector<std::string> prefixes;
    } cases[] = {
        {0, {}},
        {Opt::RemovePatterns | Opt::RemoveInstruments | Opt::RemoveSamples, {}},   // master switch off
        {Opt::MinimizeSamples | Opt::ConvertSamplesTo8Bit, {"Minimized", "Converted"}},
        {Opt::RemoveUnused | Opt::RemoveSamples, {"Unused samples"}},
        {Opt::RemoveUnused | Opt::RemovePatterns | Opt::ConvertSamplesTo8Bit, {"Unused patterns", "Converted"}},
    };
    for (const Case& c : cases) {
        for (bool evaluate : {true, false}) {
            ModuleEditor doc;
            buildSong(doc);
            KwSimpleVector<KwString> log(16, true);
            Opt::cleanUp(doc, c.flags, evaluate, log);
            const std::vector<std::string> got = lines(log);
            ASSERT_EQ(got.size(), c.prefixes.size()) << c.flags;
            for (size_t i = 0; i < got.size(); i++)
                EXPECT_EQ(got[i].compare(0, c.prefixes[i].size(), c.prefixes[i]), 0) << got[i];
        }
    }
}

// When an instrument cannot be moved down (no sample memory left), it and
// every later one stay; the count ends at the highest used one.
TEST(OptimizeOperations, AnInstrumentThatCannotMoveStaysWithTheOnesAfterIt)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    while (m->header.insnum > 6)
        doc.freeInstrument();
    TXMPattern* p = doc.getPattern(0, false);
    const int named[] = {1, 3, 5};       // instruments 0, 2, 4 used
    for (int r = 0; r < 3; r++) {
        p->patdata[r * p->channum * p->getCellSize()] = 49;
        p->patdata[r * p->channum * p->getCellSize() + 1] = (zp_ubyte)named[r];
    }
    for (int i : {0, 2, 4}) {
        std::snprintf(m->instr[i].name, 22, "used %d", i);
        TXMSample& s = m->smp[16 * i];
        s.samplen = 10;
        s.sample = m->allocSampleMem(10);
    }
    // Fill the sample-memory table so that no copy can be made.
    std::vector<zp_ubyte*> filler;
    while (zp_ubyte* block = m->allocSampleMem(1))
        filler.push_back(block);
    EXPECT_EQ(doc.removeUnusedInstruments(false, true), 1);
    EXPECT_EQ(m->header.insnum, 5);
    EXPECT_STREQ(m->instr[0].name, "used 0");
    EXPECT_STREQ(m->instr[2].name, "used 2") << "stayed";
    EXPECT_STREQ(m->instr[4].name, "used 4") << "stayed";
    EXPECT_EQ(m->smp[32].samplen, 10u);
    EXPECT_NE(m->smp[32].sample, nullptr);
    EXPECT_EQ(p->patdata[p->channum * p->getCellSize() + 1], 3) << "cells keep naming it";
    for (zp_ubyte* block : filler)
        m->freeSampleMem(block);
}

// Renders the first orders of a song: no interpolation, 48000 Hz.
std::vector<unsigned char> render(XModule* module, const std::string& path)
{
    PlayerGeneric player(48000);
    player.setBufferSize(1024);
    player.setResamplerType((MixerSettings::ResamplerTypes)0);
    const int last = module->header.ordnum > 2 ? 1 : module->header.ordnum - 1;
    if (player.exportToWAV(path.c_str(), module, 0, last) < 0)
        return {};
    return doc_test::readFile(path);
}

int firstPlayedInstrument(XModule* m)
{
    for (int o = 0; o < m->header.ordnum; o++) {
        const TXMPattern& pt = m->phead[m->header.ord[o]];
        if (!pt.patdata)
            continue;
        const zp_uint32 cells = (zp_uint32)pt.rows * pt.channum;
        for (zp_uint32 c = 0; c < cells; c++)
            if (pt.patdata[c * pt.getCellSize() + 1] &&
                pt.patdata[c * pt.getCellSize() + 1] <= m->header.insnum)
                return pt.patdata[c * pt.getCellSize() + 1] - 1;
    }
    return -1;
}

// A MOD loop that starts at 0 or 1 and ends short of the sample (0x20):
// ProTracker plays such a sample through once before it loops, so cutting it
// at the loop end changes the sound.
bool hasShortProtrackerLoop(XModule* m)
{
    for (int s = 0; s < m->header.smpnum; s++)
        if ((m->smp[s].type & 0x20) && (m->smp[s].type & 3) &&
            (uint64_t)m->smp[s].loopstart + m->smp[s].looplen < m->smp[s].samplen)
            return true;
    return false;
}

bool usesSampleOffset(XModule* m)
{
    for (int p = 0; p < m->header.patnum; p++) {
        const TXMPattern& pt = m->phead[p];
        if (!pt.patdata)
            continue;
        const zp_uint32 cells = (zp_uint32)pt.rows * pt.channum;
        for (zp_uint32 c = 0; c < cells; c++)
            for (int slot = 0; slot < pt.effnum; slot++)
                if (pt.patdata[c * pt.getCellSize() + 2 + 2 * slot] == Effects::SampleOffset)
                    return true;
    }
    return false;
}

// Every corpus XM and MOD with an unused pattern, instrument and sample added:
// the analysis counts what the clean-up removes, and the song sounds the same
// after removing and after minimising.
TEST(OptimizeOperations, CorpusCleanUpsCountAndSoundTheSame)
{
    std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    for (const std::string& f : zt_test::corpusFiles("mod"))
        files.push_back(f);
    ScratchDir dir;
    const kw_uint32 removeAll = Opt::RemoveUnused | Opt::RemovePatterns | Opt::RemoveInstruments |
                                Opt::RemoveSamples | Opt::RemapInstruments;
    for (const std::string& path : files) {
        ModuleEditor doc;
        ASSERT_TRUE(doc.openSong(path.c_str())) << path;
        XModule* m = doc.getModule();
        // The additions: a pattern no order names, an instrument no cell
        // names, a sample no note reaches.
        if (m->header.patnum < 255)
            doc.getPattern(m->header.patnum, false)->patdata[0] = 49;
        if (m->header.insnum < 255) {
            doc.allocateInstrument();
            TXMSample& s = m->smp[16 * (m->header.insnum - 1)];
            s.samplen = 64;
            s.sample = m->allocSampleMem(64);
        }
        // The stray sample goes into a free slot of an instrument the song plays.
        const int played = firstPlayedInstrument(m);
        ASSERT_GE(played, 0) << path;
        for (int slot = 15; slot > 0; slot--) {
            TXMSample& stray = m->smp[16 * played + slot];
            if (!stray.sample) {
                stray.samplen = 32;
                stray.sample = m->allocSampleMem(32);
                break;
            }
        }
        doc.finishSamples();
        const std::vector<unsigned char> before = render(m, dir.file("before.wav"));
        ASSERT_FALSE(before.empty()) << path;

        KwSimpleVector<KwString> counted(8, true), removed(8, true);
        Opt::cleanUp(doc, removeAll, true, counted);
        Opt::cleanUp(doc, removeAll, false, removed);
        EXPECT_EQ(lines(removed), lines(counted)) << path;
        EXPECT_NE(lines(counted)[0], "Unused patterns: 0") << path;
        EXPECT_NE(lines(counted)[2], "Unused samples: 0") << path;
        KwSimpleVector<KwString> again(8, true);
        Opt::cleanUp(doc, removeAll, true, again);
        EXPECT_EQ(lines(again), (std::vector<std::string>{"Unused patterns: 0", "Unused instruments: 0",
                                                           "Unused samples: 0"}))
            << path;
        EXPECT_EQ(render(m, dir.file("removed.wav")), before) << path << ": removing changed the sound";

        const bool exempt = usesSampleOffset(m) || hasShortProtrackerLoop(m);
        KwSimpleVector<KwString> minimized(8, true);
        Opt::cleanUp(doc, Opt::MinimizeSamples, false, minimized);
        if (!exempt) {
            EXPECT_EQ(render(m, dir.file("minimized.wav")), before) << path << ": minimising changed the sound";
        }
    }
}

} // namespace
