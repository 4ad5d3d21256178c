/*
 * Checks the conversions around a module: note and finetune to sample rate and back, Amiga periods
 * to notes, pattern packing, what a song would lose as a MOD file, and the analysis that sets
 * playback flags after loading. The MOD tests start from a small song that passes the
 * compatibility check and alter it until a given reason appears. That check returns one reason
 * code with loss bits added, while the loss report collects the reasons as a bit set together with
 * pitch shifts per instrument.
 */
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

TEST(Conversions, C4Rate)
{
    // Twelve semitones double or halve the rate, and fractions are cut off: 8363 / 2 is 4181.5 and
    // gives 4181. The last case is 129 semitones down, since finetune -128 is a whole semitone:
    // 8363 / 2^10.75 is about 4.9 and gives 4.
    struct Case
    {
        int relnote, finetune, rate;
    } cases[] = {
        {0, 0, 8363},   {12, 0, 16726}, {-12, 0, 4181}, {1, 0, 8860},
        {-97, 0, 30},   {-108, 0, 16},  {-109, 0, 15},  {-128, -128, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XModule::getc4spd(c.relnote, c.finetune), c.rate) << c.relnote << " " << c.finetune;
    EXPECT_EQ(XModule::getc4spd(0, -128), XModule::getc4spd(-1, 0));
    EXPECT_EQ(XModule::getc4spd(-96, -128), XModule::getc4spd(-97, 0)) << "across the octave below the table";
    // Every note a signed byte can hold stays in range and ordered.
    for (int r = -128; r < 127; r++)
        EXPECT_LE(XModule::getc4spd(r, 0), XModule::getc4spd(r + 1, 0)) << r;
}

TEST(Conversions, NearestNoteAndFinetune)
{
    // 99 is not an expected result, so outputs that are never written show up.
    signed char ft = 99, rn = 99;
    XModule::convertc4spd(8363, &ft, &rn);
    EXPECT_EQ(rn, 0);
    EXPECT_EQ(ft, 0);
    XModule::convertc4spd(16726, &ft, &rn);
    EXPECT_EQ(rn, 12);
    EXPECT_EQ(ft, 0);
    for (int r : {-40, -13, -1, 5, 24, 40})
        for (int f : {0, 1, 37, 100, 127}) {
            // Rates are compared instead of the note and finetune, because two pairs can mean the
            // same rate: note 0 with finetune -128 equals note -1 with finetune 0.
            const int rate = XModule::getc4spd(r, f);
            XModule::convertc4spd((unsigned)rate, &ft, &rn);
            EXPECT_EQ(XModule::getc4spd(rn, ft), rate) << r << " " << f;
        }
}

TEST(Conversions, AmigaPeriodToNote)
{
    // Note 1 is period 6848, and each octave halves the period: 1712 is a quarter of it, hence
    // note 25. One below an exact period already counts as the next note, longer periods stay at
    // note 1, and 0 and 6 give no note.
    struct Case
    {
        unsigned period;
        int note;
    } cases[] = {{6848, 1}, {6847, 2}, {1712, 25}, {428, 49}, {0, 0}, {100000, 1}, {13, 109}, {7, 118}, {6, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(XModule::amigaPeriodToNote(c.period), c.note) << c.period;
}

TEST(Conversions, PatternPacking)
{
    TXMPattern p;
    p.rows = 64;
    p.channum = 4;
    p.effnum = 2;
    p.patdata = new zp_ubyte[1536]();
    std::vector<zp_ubyte> packed(2000);
    // 64 rows * 4 channels * 6 bytes make 1536 zeros. A run byte is 0x80 plus its count, at most
    // 125 here: twelve 0xFD bytes cover 1500 and 0xA4 the remaining 36.
    ASSERT_EQ(p.compress(packed.data()), 13);
    // With a null destination compress just measures, so a caller can size its buffer first.
    EXPECT_EQ(p.compress(nullptr), 13);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(packed[i], 0xFD);
    EXPECT_EQ(packed[12], 0xA4);

    TXMPattern small;
    small.rows = 1;
    small.channum = 1;
    small.effnum = 2;
    const zp_ubyte cells[] = {5, 0, 7, 0x90, 0, 0};
    small.patdata = new zp_ubyte[6];
    std::memcpy(small.patdata, cells, sizeof cells);
    // A single zero stays as it is, two become the run byte 0x82, and 0x90 gets the prefix 0xFF
    // because alone it would read as a run of 16 zeros.
    const zp_ubyte expected[] = {5, 0x00, 7, 0xFF, 0x90, 0x82};
    ASSERT_EQ(small.compress(packed.data()), 6);
    EXPECT_EQ(std::memcmp(packed.data(), expected, 6), 0);

    // Each fifth byte holds the low byte of its index and the rest are zero, which mixes short
    // runs with plain values and with values that need the prefix.
    for (zp_uint32 i = 0; i < 1536; i++)
        p.patdata[i] = (zp_ubyte)((i * 7919) % 5 == 0 ? i : 0);
    std::vector<zp_ubyte> original(p.patdata, p.patdata + 1536);
    const zp_sint32 len = p.compress(packed.data());
    // Overwrites the cells so that a byte decompress fails to write cannot match by keeping its
    // old content.
    std::memset(p.patdata, 0xAA, 1536);
    EXPECT_EQ(p.decompress(packed.data(), len), 0);
    EXPECT_EQ(std::vector<zp_ubyte>(p.patdata, p.patdata + 1536), original);
}

TEST(ConversionsDeathTest, UnpackingARunPastTheCellsAsserts)
{
    // This style starts the test program afresh for the dying statement instead of continuing from
    // a bare fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TXMPattern p;
    p.rows = 1;
    p.channum = 1;
    p.effnum = 2;
    p.patdata = new zp_ubyte[6]();
    // A run of seven zeros for a pattern of six bytes, so the last one would land past the end.
    zp_ubyte bad[] = {0x87};
    EXPECT_DEATH(p.decompress(bad, 1), "Assertion failed");
}

namespace {

// An empty four-channel song that isPTCompatible accepts with 0 at the default 64 rows. The cases
// below build on that, so a nonzero answer comes from what they change.
struct Song
{
    std::unique_ptr<XModule> m = std::make_unique<XModule>();
    Song(int rows = 64)
    {
        m->createEmptySong(true, true, 4);
        m->header.freqtab = 0;
        m->header.patnum = 1;
        TXMPattern& p = m->phead[0];
        p.rows = (zp_uword)rows;
        p.channum = 4;
        p.effnum = 2;
        // The data size depends on the rows, channels and effects, so these have to be set before
        // the block is allocated. The parentheses clear it.
        p.patdata = new zp_ubyte[p.getDataSize()]();
    }
    // Byte 0 is the note, 1 the instrument, 2 and 3 the first effect slot, 4 and 5 the second. The
    // factors match the four channels and two effects set above: cell(3, 2) starts at (3 * 4 + 2)
    // * 6 = 84.
    zp_ubyte* cell(int row, int channel) { return m->phead[0].patdata + (row * 4 + channel) * 6; }
};

} // namespace

TEST(Conversions, ProTrackerCompatibility)
{
    {
        Song s;
        s.m->header.freqtab = 1;
        EXPECT_EQ(s.m->isPTCompatible(), 2) << "linear frequencies";
    }
    EXPECT_EQ(Song().m->isPTCompatible(), 0);
    {
        Song s;
        // A name alone makes the instrument count, though it has no sample data.
        std::strcpy(s.m->instr[40].name, "lead");
        EXPECT_EQ(s.m->isPTCompatible(), 1) << "more than 31 instruments";
    }
    {
        Song s;
        s.m->instr[3].snum[10] = 48;   // differs from its neighbours, samples unused
        EXPECT_EQ(s.m->isPTCompatible(), 4);
    }
    {
        // A new song's instruments map the 96 notes to their first slot, the
        // entries behind them to sample 0: one sample each.
        Song s;
        for (int n = 0; n < 96; n++)
            s.m->instr[3].snum[n] = 48;
        EXPECT_EQ(s.m->isPTCompatible(), 0);
    }
    {
        Song s;
        s.m->smp[5].samplen = 10;
        s.m->smp[5].type = 0x10;
        EXPECT_EQ(s.m->isPTCompatible(), 3) << "16-bit";
    }
    {
        Song s;
        // 131072 bytes is two more than the 65535 words a MOD sample header can count.
        s.m->smp[5].samplen = 0x20000;
        EXPECT_EQ(s.m->isPTCompatible(), 3) << "too long";
    }
    {
        Song s;
        TEnvelope e{};
        e.type = 1;
        XModule::addEnvelope(s.m->venvs, e, s.m->numVEnvsAllocated, s.m->numVEnvs);
        s.m->smp[2].venvnum = 1;
        EXPECT_EQ(s.m->isPTCompatible(), 4) << "volume envelope";
    }
    EXPECT_EQ(Song(32).m->isPTCompatible(), 5) << "rows";
    {
        Song s;
        // The three octaves span notes 37 to 72, so 73 is the first one above them. Note 37 is
        // accepted in the next case.
        s.cell(3, 2)[0] = 73;
        EXPECT_EQ(s.m->isPTCompatible(), 5) << "note beyond three octaves";
    }
    {
        Song s;
        s.cell(3, 2)[0] = 37;
        s.cell(3, 2)[4] = 0x3A;
        EXPECT_EQ(s.m->isPTCompatible(), 0);
        s.cell(3, 2)[4] = 0x10;
        EXPECT_EQ(s.m->isPTCompatible(), 5) << "global volume";
    }
    {
        Song s;
        s.cell(0, 0)[2] = 0x0C;
        EXPECT_EQ(s.m->isPTCompatible(), 5) << "anything in the volume column";
    }
}

// Values a MOD file cannot keep come as bits beside the first reason.
TEST(Conversions, ProTrackerCompatibilityLosses)
{
    {
        Song s;
        // In a MOD the tempo has to be set by an effect, and operands below 32 set the speed
        // instead, so 31 cannot be expressed while 126 can.
        s.m->header.bpm = 31;
        EXPECT_EQ(s.m->isPTCompatible(), PTCompatibility::InitialTempoLost);
        s.m->header.freqtab = 1;
        // The reason code and the loss bits share one return value, so callers must separate them
        // before comparing codes.
        EXPECT_EQ(s.m->isPTCompatible(), 2 | PTCompatibility::InitialTempoLost);
        s.m->header.bpm = 126;
        EXPECT_EQ(s.m->isPTCompatible(), 2) << "kept on the first row";
    }
    {
        Song s;
        s.m->header.ordnum = 3;
        s.m->header.restart = 2;
        EXPECT_EQ(s.m->isPTCompatible(), PTCompatibility::RepeatPositionLost);
        s.cell(0, 0)[2] = 0x0C;
        EXPECT_EQ(s.m->isPTCompatible(), 5 | PTCompatibility::RepeatPositionLost);
    }
    {
        // A sample header holds the instrument's name: a sample of another
        // name loses it, an unnamed one or one of the same name does not.
        Song s;
        TXMInstrument& ins = s.m->instr[2];
        ins.samp = 1;
        // Notes without a sample (-1) do not count as a second sample, so this instrument still
        // fits MOD's one sample each.
        for (int n = 0; n < 120; n++)
            ins.snum[n] = n < 40 ? -1 : 7;
        std::strcpy(ins.name, "Bass");
        EXPECT_EQ(s.m->isPTCompatible(), 0);
        // Trailing spaces do not make the names differ.
        std::strcpy(s.m->smp[7].name, "Bass  ");
        EXPECT_EQ(s.m->isPTCompatible(), 0);
        std::strcpy(s.m->smp[7].name, "Bass drum");
        EXPECT_EQ(s.m->isPTCompatible(), PTCompatibility::SampleNamesLost);
        std::strcpy(ins.name, "Bass drum");
        EXPECT_EQ(s.m->isPTCompatible(), 0);

        // MOD's sixteen finetunes are steps of 16; one between them is
        // rounded (a sample without data writes none).
        TXMSample& smp = s.m->smp[7];
        smp.finetune = -48;
        EXPECT_EQ(s.m->isPTCompatible(), 0);
        smp.finetune = 5;
        EXPECT_EQ(s.m->isPTCompatible(), 0);
        smp.sample = s.m->allocSampleMem(8);
        smp.samplen = 8;
        EXPECT_EQ(s.m->isPTCompatible(), PTCompatibility::FinetunesRounded);
        smp.finetune = -48;
        EXPECT_EQ(s.m->isPTCompatible(), 0);
    }
}

// All a MOD file would lose at once: every reason, the first of them still
// isPTCompatible's answer, and how far each MOD sample's notes move. The
// file's finetune is the one nearest the sample's C-4 rate, within a
// semitone of 8363 Hz, and it has no relative note.
TEST(Conversions, ProTrackerLossesNameEveryReasonAndPitch)
{
    {
        Song s(32);
        s.m->header.freqtab = 1;
        std::strcpy(s.m->instr[40].name, "lead");
        s.m->smp[5].samplen = 10;
        s.m->smp[5].type = 0x10;
        s.m->header.restart = 1;
        const PTCompatibility::Losses lost = s.m->lossesAsMOD();
        // Bit n stands for reason code n: 1 for instruments, 2 for linear frequencies, 3 for the
        // 16-bit sample and 5 for the rows. The single answer below is 2 although code 1 applies
        // too, so it follows the order of the checks, not the lowest number.
        EXPECT_EQ(lost.reasons, 1 << 1 | 1 << 2 | 1 << 3 | 1 << 5);
        EXPECT_EQ(lost.values, PTCompatibility::RepeatPositionLost);
        EXPECT_EQ(s.m->isPTCompatible(), 2 | PTCompatibility::RepeatPositionLost) << "the first found";
    }
    EXPECT_EQ(Song().m->lossesAsMOD().reasons, 0);

    // MOD finetune reaches from -1 to +7/8 of a semitone, and what is left is rounded to whole
    // semitones. 22050 Hz lies about 16.8 semitones up, less 0.875 leaves 15.9, hence -16. An
    // octave down keeps one semitone and so moves up by 11.
    const struct
    {
        const char* what;
        int relnote, finetune;
        bool data;
        int instrument;
        zp_sint32 moved;
    } samples[] = {
        {"8363 Hz", 0, 0, true, 1, 0},
        {"a finetune MOD rounds", 0, 20, true, 1, 0},
        {"22050 Hz", 16, 100, true, 1, -16},
        {"an octave up: the finetune keeps 7/8 of a semitone", 12, 0, true, 1, -11},
        {"an octave down", -12, 0, true, 1, 11},
        {"one semitone up: the finetune holds it but for a fifth", 1, 0, true, 1, 0},
        {"two semitones up", 2, 0, true, 1, -1},
        {"the 31st instrument", 16, 100, true, 31, -16},
        {"the 32nd, which no MOD holds", 16, 100, true, 32, 0},
        {"no data, which the file does not hold", 16, 100, false, 1, 0},
    };
    for (const auto& c : samples) {
        SCOPED_TRACE(c.what);
        Song s;
        // Keeps instruments 31 and 32 within the song's count, so the 32nd gives 0 for lying
        // beyond MOD's 31 and not for being outside the song.
        s.m->header.insnum = 40;
        TXMInstrument& ins = s.m->instr[c.instrument - 1];
        ins.samp = 1;
        for (int n = 0; n < 120; n++)
            ins.snum[n] = 9;
        TXMSample& smp = s.m->smp[9];
        smp.relnote = (zp_sbyte)c.relnote;
        smp.finetune = (zp_sbyte)c.finetune;
        if (c.data) {
            smp.sample = s.m->allocSampleMem(8);
            smp.samplen = 8;
        }
        const PTCompatibility::Losses lost = s.m->lossesAsMOD();
        // For the 32nd instrument no index matches, so the whole array must be zero. The query by
        // index below must then also answer 0 for index 31, which has no entry in it.
        for (int i = 0; i < 31; i++)
            EXPECT_EQ(lost.semitones[i], i == c.instrument - 1 ? c.moved : 0) << i;
        EXPECT_EQ(s.m->semitonesMovedAsMOD(c.instrument - 1), c.moved);
    }
}

TEST(Conversions, PostLoadAnalyser)
{
    {
        Song s;
        s.cell(0, 1)[1] = 1;
        s.cell(1, 1)[1] = 2;
        s.cell(2, 1)[1] = 3;   // three instrument changes without notes
        s.m->postLoadAnalyser();
        // Comparing with the mask itself requires every bit of the constant to be set.
        EXPECT_EQ(s.m->header.flags & HeaderFlags::AutoModePTInstrumentSwap, HeaderFlags::AutoModePTInstrumentSwap);
    }
    {
        Song s;
        s.cell(0, 1)[0] = 40, s.cell(0, 1)[1] = 1;
        s.cell(4, 1)[0] = 42, s.cell(4, 1)[1] = 2, s.cell(4, 1)[2] = Effects::TonePortamento;
        s.m->postLoadAnalyser();
        EXPECT_EQ(s.m->header.flags & HeaderFlags::AutoModePTInstrumentSwap, HeaderFlags::AutoModePTInstrumentSwap)
            << "instrument swap under tone portamento";
    }
    {
        Song s;
        s.cell(0, 1)[0] = 40, s.cell(0, 1)[1] = 1;
        // One instrument change without a note is not enough to set the flag, nor is a new
        // instrument arriving with a note but no tone portamento.
        s.cell(1, 1)[1] = 2;
        s.cell(4, 1)[0] = 42, s.cell(4, 1)[1] = 2;
        s.m->postLoadAnalyser();
        EXPECT_EQ(s.m->header.flags & HeaderFlags::AutoModePTInstrumentSwap, 0u);
    }
}
