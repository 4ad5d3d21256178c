/*
 * Builds MXM modules in memory in both layouts of the format, with and without a table of sample
 * offsets, loads them with LoaderMXM and checks the XModule field by field. MXMFile first works
 * out where the sample blocks begin, then writes header, instruments and patterns one after
 * another and appends the 8-bit and the 16-bit block. Tests describe a song with the small
 * structs, may overwrite fields of the finished bytes, and pass them to load(), which checks the
 * result code. The conversions of pitch and effects are tested directly, without a file.
 */
#include "loaders/mxm/LoaderMXM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// The defaults describe an envelope that is off: last is the index of the last point with 0 for
// none, and 0xFF as sustain or loop end means that there is none.
struct Envelope {
    unsigned last = 0, sustain = 0xFF, loopStart = 0, loopEnd = 0xFF;
    // The distance runs from a point to the next one, not from the start, so the last point's
    // distance has no effect.
    std::vector<std::pair<unsigned, unsigned>> points;   // (distance, value)
};

struct Sample {
    // The end is exclusive. Frames are bytes in the 8-bit block and words in the 16-bit one, and
    // both blocks count from 0.
    uint32_t start, loopStart = 0, end;   // frames into its block, loop start and end absolute
    // Option bits used here: 0x04 for 16-bit data, 0x08 for a loop, 0x10 for a ping-pong loop.
    unsigned options = 0, volume = 64, pan = 128;
    int pitch = 0;
    Sample(uint32_t s, uint32_t e) : start(s), end(e) {}
};

struct Instrument {
    // One byte for each of 96 notes, the number of a sample within this instrument. The loader
    // turns it into a number across the whole song.
    Bytes map = Bytes(96, 0);
    unsigned fade = 0, vibType = 0, sweep = 0, depth = 0, rate = 0;
    Envelope volume, panning;
    std::vector<Sample> samples;
};

struct Pattern {
    unsigned rows;
    // Packed events as they stand in the file. The data may be empty.
    Bytes data;
};

struct MXMFile : ModuleBytes {
    // Worked out before anything is written, because the header and the table entries need it
    // while the parts before the blocks are still missing.
    uint32_t DataStart;   // the sample blocks follow the patterns

    MXMFile(bool table, unsigned channels, const std::vector<Instrument>& instruments,
            const std::vector<Pattern>& patterns, const Bytes& block8, const Bytes& block16, unsigned options = 0,
            const std::vector<unsigned>& orders = {0})
    {
        // The table is 2048 entries of 4 bytes and sits between the header and the first
        // instrument.
        DataStart = 1872 + (table ? 8192 : 0);
        for (const Instrument& ins : instruments)
            DataStart += 256 + 16 * (uint32_t)ins.samples.size();
        for (const Pattern& p : patterns)
            DataStart += 4 + (uint32_t)p.data.size();
        text(0, "MXM").u8(3, 0).le32(4, orders.size()).le32(8, 0).le32(12, channels).le32(16, patterns.size());
        le32(20, instruments.size()).u8(24, 6).u8(25, 125).le16(26, options).le32(28, DataStart);
        le32(32, block8.size()).le32(36, block16.size() / 2);
        for (size_t o = 0; o < orders.size(); o++)
            u8(80 + o, orders[o]);
        // What follows is placed at size(), so the fixed part needs its full length first. The
        // table entries are then written back into this gap.
        reserve(1872 + (table ? 8192 : 0));
        // Counts on across the instruments, since the table is one list for the whole song.
        size_t sampleIndex = 0;
        for (const Instrument& ins : instruments) {
            const size_t at = size();
            le32(at, ins.samples.size()).raw(at + 4, ins.map).le16(at + 100, ins.fade).u8(at + 102, ins.vibType);
            u8(at + 103, ins.sweep).u8(at + 104, ins.depth).u8(at + 105, ins.rate);
            // An envelope takes 4 bytes and 12 points of 4, 52 in all, which is why the second one
            // starts at 158.
            envelope(at + 106, ins.volume);
            envelope(at + 158, ins.panning);
            reserve(at + 256);
            for (const Sample& s : ins.samples) {
                const size_t h = size();
                const bool wide = s.options & 0x04;
                if (table) {
                    // Table entries are offsets from the start of the module. The 16-bit block
                    // lies behind the 8-bit one and its frames are two bytes wide, hence the
                    // doubled start.
                    const uint32_t entry = wide ? DataStart + (uint32_t)block8.size() + 2 * s.start : DataStart + s.start;
                    le32(1872 + 4 * sampleIndex, entry);
                    // With the table, the header holds the loop start relative to the sample, and
                    // a length in place of an end.
                    le32(h, s.loopStart - s.start).le32(h + 4, s.end - s.start).u8(h + 8, s.options);
                    u8(h + 9, s.volume).u8(h + 10, s.pan).le16(h + 11, (unsigned)s.pitch & 0xFFFF);
                } else {
                    // Without the table, start, loop start and end are 24-bit frame numbers
                    // counted from the start of the block, each split into a word and a high byte.
                    le16(h, s.start & 0xFFFF).u8(h + 2, s.start >> 16).le16(h + 3, s.loopStart & 0xFFFF);
                    u8(h + 5, s.loopStart >> 16).le16(h + 6, s.end & 0xFFFF).u8(h + 8, s.end >> 16);
                    u8(h + 9, s.options).u8(h + 10, s.volume).u8(h + 11, s.pan).le16(h + 12, (unsigned)s.pitch & 0xFFFF);
                }
                reserve(h + 16);
                sampleIndex++;
            }
        }
        for (size_t p = 0; p < patterns.size(); p++) {
            const size_t at = size();
            // Patterns are found through the offsets at 848, which count from the start of the
            // module. The row count comes first, then the packed data.
            le32(848 + 4 * p, at).le32(at, patterns[p].rows).raw(at + 4, patterns[p].data);
            reserve(at + 4 + patterns[p].data.size());
        }
        // Checks the sum made at the top against what was really written. If they differed, the
        // sample offsets would point at wrong bytes.
        EXPECT_EQ(size(), DataStart);
        append(block8);
        append(block16);
    }
    void envelope(size_t at, const Envelope& e)
    {
        u8(at, e.last).u8(at + 1, e.sustain).u8(at + 2, e.loopStart).u8(at + 3, e.loopEnd);
        // Points past the twelfth are not written, as they would run into the next field. The
        // stored last index may still claim more.
        for (size_t k = 0; k < e.points.size() && k < 12; k++)
            le16(at + 4 + 4 * k, e.points[k].first).le16(at + 6 + 4 * k, e.points[k].second);
    }
};

std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderMXM>(bytes, *m), want);
    return m;
}

// An odd step gives 256 different bytes before the pattern repeats, so a sample read from a wrong
// offset is noticed.
Bytes wave(size_t n, int step = 7)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * step + 1);
    return d;
}

// The map stays at 0, so all 96 notes play the one sample.
Instrument oneSample(uint32_t start, uint32_t end, unsigned options = 0)
{
    Instrument ins;
    Sample s(start, end);
    s.options = options;
    ins.samples = {s};
    return ins;
}

} // namespace

TEST(LoaderMXM, IdentificationAndLayouts)
{
    for (const char* magic : {"MXM", "MXMX", "MXN"}) {
        ModuleBytes header;
        // Recognition needs the whole 1872 bytes of fixed header. The fourth byte does not matter,
        // so "MXMX" passes as well.
        header.text(0, magic).reserve(1872);
        EXPECT_EQ(identifyWith<LoaderMXM>(header.bytes) != nullptr, magic[2] == 'M') << magic;
    }
    EXPECT_EQ(identifyWith<LoaderMXM>({'M', 'X', 'M', 0}), nullptr) << "the magic alone";

    // Both layouts give the same song: at 1872 a word of 0 (no samples in the
    // first instrument) or of 17 and more (the sample table).
    for (bool table : {false, true}) {
        // Without samples its first word is 0, which marks the layout without a table. With the
        // table, the word at 1872 is the first sample's offset, here 10596.
        Instrument empty;
        MXMFile f(table, 4, {empty, oneSample(0, 100)}, {{64, {}}}, wave(100), {});
        auto m = load(f.bytes);
        EXPECT_EQ(m->header.smpnum, 1) << table;
        EXPECT_EQ(m->smp[0].samplen, 100u) << table;
        EXPECT_EQ(m->smp[0].sample[99], wave(100)[99]) << table;
        EXPECT_EQ(m->instr[0].snum[0], -1) << "no samples: no sample on any note";
        EXPECT_EQ(m->instr[1].snum[0], 0);
    }
    // A word below 17 at 1872, but bytes behind it that no first instrument
    // of that many samples could have in its map: the sample table.
    Instrument two;
    two.samples = {Sample(0, 10), Sample(10, 20)};
    two.map[0] = 5;
    MXMFile t(true, 4, {two}, {{64, {}}}, wave(20), {});
    // Makes the first table entry look like a count of 2. The map would then start at 1876, where
    // the second entry is 10366, or 0x287E: its low byte 0x7E names sample 126 of two, so this
    // cannot be an instrument.
    t.le32(1872, 2);
    EXPECT_EQ(load(t.bytes)->header.smpnum, 2);
}

// No other player reads this format; as in the others, a header of zeros
// (no orders, no pattern), or a song whose one pattern lies past the file's
// end, holds nothing to play and is no song (it loaded as 8 s of silence).
TEST(LoaderMXM, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    header.text(0, "MXM").le32(12, 4);
    load(withZeros(header.bytes, 1872), Results::Corrupt);
    load(withZeros(header.bytes, 4096), Results::Corrupt);
    // One pattern is stored, but the empty order list never reaches it.
    load(MXMFile(false, 4, {}, {{64, {}}}, {}, {}, 0, {}).bytes, Results::Corrupt);
    MXMFile f(false, 4, {}, {{64, {}}}, {}, {});
    load(f.bytes);
    // The same file loads while its pattern offset is valid. It is 1876 bytes long, so 0x10000
    // lies well past its end.
    f.le32(848, 0x10000);
    load(f.bytes, Results::Corrupt);
}

TEST(LoaderMXM, HeaderAndCounts)
{
    // Option 0x01 is what freqtab shows below. The restart position at 8 is patched in, as the
    // builder writes 0 there.
    MXMFile f(false, 5, {oneSample(0, 10)}, {{64, {}}, {64, {}}}, wave(10), {}, 0x01, {1, 0, 1});
    f.le32(8, 2);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig, 3), "MXM");
    EXPECT_STREQ(h.tracker, "..converted..");
    EXPECT_EQ(h.flags, HeaderFlags::XMDefaults);
    EXPECT_EQ(h.uppernotebound, 119);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.freqtab, 1);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.restart, 2);
    EXPECT_EQ(h.channum, 5);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.insnum, 1);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.pan[4], 128);
    EXPECT_EQ(h.volenvnum, 1);
    EXPECT_EQ(h.panenvnum, 1);

    struct Case {
        size_t field;
        uint32_t value;
    } cases[] = {{12, 33}, {12, 0}, {16, 257}, {20, 257}};
    // Fields 12, 16 and 20 are the counts of channels, patterns and instruments. Too large a
    // value, or no channels, refuses the file.
    for (const Case& c : cases) {
        MXMFile g(false, 4, {}, {{64, {}}}, {}, {});
        g.le32(c.field, c.value);
        load(g.bytes, Results::Corrupt);
    }
    MXMFile orders(false, 4, {}, {{64, {}}}, {}, {});
    // Too many orders are cut to 256, unlike the counts above.
    orders.le32(4, 1000);
    EXPECT_EQ(load(orders.bytes)->header.ordnum, 256);

    // The table holds 2048 samples.
    Instrument many;
    many.samples.assign(2049, Sample(0, 0));
    MXMFile tooMany(true, 4, {many}, {{64, {}}}, {}, {});
    load(tooMany.bytes, Results::Corrupt);
}

TEST(LoaderMXM, InstrumentsAndEnvelopes)
{
    Instrument a;
    a.samples = {Sample(0, 10), Sample(10, 20)};
    a.map[0] = 1, a.map[95] = 0;   // (a byte of 2 here would make the layout detection see a table)
    a.fade = 300, a.vibType = 1, a.sweep = 5, a.depth = 200, a.rate = 7;
    // Three points at 0, 4 and 10: the distances 4 and 6 add up, and the last one is not used.
    a.volume.last = 2, a.volume.points = {{4, 64}, {6, 32}, {0, 0}};
    a.volume.sustain = 1, a.volume.loopStart = 0, a.volume.loopEnd = 2;
    a.panning.last = 13;
    for (unsigned k = 0; k < 12; k++)
        a.panning.points.push_back({1, k});
    Instrument b;   // its volume envelope off, yet with sustain and loop
    b.samples = {Sample(20, 30)};
    b.fade = 100, b.vibType = 2;
    b.map[0] = 5;
    b.volume.sustain = 3, b.volume.loopStart = 1, b.volume.loopEnd = 23;
    Instrument c;
    c.samples = {Sample(0, 4)};
    c.vibType = 3;
    // The highest index accepted for sustain and loop end is 23, as in the instrument before. 24
    // switches them off, and as a last point it turns the envelope itself off.
    c.volume.last = 24, c.volume.sustain = 24, c.volume.loopEnd = 24;
    MXMFile f(false, 4, {a, b, c}, {{64, {}}}, wave(30), {});
    auto m = load(f.bytes);
    const TXMInstrument& x = m->instr[0];
    EXPECT_EQ(x.samp, 2);
    EXPECT_EQ(x.snum[0], 1);
    EXPECT_EQ(x.snum[1], 0);
    EXPECT_EQ(x.snum[95], 0);
    EXPECT_EQ(x.snum[96], -1) << "notes beyond the map";
    EXPECT_EQ(m->instr[1].snum[0], -1) << "the instrument has no sixth sample";
    // The first instrument has two samples, so sample 0 of the second one is number 2 in the song.
    EXPECT_EQ(m->instr[1].snum[1], 2);

    const TEnvelope& v = m->venvs[0];
    EXPECT_EQ(v.num, 3);
    EXPECT_EQ(v.env[0][0], 0);
    EXPECT_EQ(v.env[1][0], 4);
    EXPECT_EQ(v.env[2][0], 10);
    // Values are multiplied by 4: 64 gives 256 and 32 gives 128. The panning envelope follows the
    // same rule, 11 giving 44.
    EXPECT_EQ(v.env[0][1], 256);
    EXPECT_EQ(v.env[1][1], 128);
    // Bit 1 means on, 2 sustain and 4 loop. The bits are independent, as the second instrument
    // shows with 6.
    EXPECT_EQ(v.type, 0x07);
    EXPECT_EQ(v.sustain, 1);
    EXPECT_EQ(v.loope, 2);
    const TEnvelope& p = m->penvs[0];
    EXPECT_EQ(p.num, 12) << "a last point beyond the 12 stored keeps the 12";
    EXPECT_EQ(p.env[11][0], 11);
    EXPECT_EQ(p.env[11][1], 44);
    EXPECT_EQ(p.type, 0x01);
    const TEnvelope& w = m->venvs[1];
    EXPECT_EQ(w.num, 0);
    EXPECT_EQ(w.type, 0x06) << "off, with sustain and loop";
    EXPECT_EQ(w.loope, 23);
    EXPECT_EQ(m->venvs[2].type, 0) << "24: no point, no sustain, no loop";

    // The envelopes, fade and vibrato belong to the instrument in the file but are stored with the
    // sample here, so the second sample has to carry them too.
    const TXMSample& s = m->smp[1];
    EXPECT_EQ(s.venvnum, 1);
    EXPECT_EQ(s.penvnum, 1);
    EXPECT_EQ(s.flags, 3);
    // Twice the stored 300.
    EXPECT_EQ(s.volfade, 600);
    // The vibrato types are renumbered: 1 becomes 3, 2 becomes 1 and 3 becomes 2.
    EXPECT_EQ(s.vibtype, 3);
    EXPECT_EQ(s.vibsweep, 5);
    EXPECT_EQ(s.vibdepth, 255);
    EXPECT_EQ(s.vibrate, 7);
    EXPECT_EQ(m->smp[2].venvnum, 2);
    EXPECT_EQ(m->smp[2].volfade, 0) << "no fade-out without the volume envelope";
    EXPECT_EQ(m->smp[2].vibtype, 1);
    EXPECT_EQ(m->smp[3].vibtype, 2);
}

// The high byte is the note and the low byte the fine part, halved. A low byte of 0 is the special
// case: the note goes up by one and the finetune is -128, so 0 gives 1 and -128. In each case
// relnote * 128 + finetune equals half the pitch, rounded down: 12 * 256 gives 13 * 128 - 128 =
// 1536.
TEST(LoaderMXM, RelativePitch)
{
    struct Case {
        int pitch, relnote, finetune;
    } cases[] = {{0, 1, -128}, {256, 2, -128}, {2, 0, 1}, {-2, -1, 127}, {1, 0, 0},
                 {254, 0, 127}, {-256, 0, -128}, {12 * 256, 13, -128}, {0x7FFE, 0x7F, 127}};
    for (const Case& c : cases) {
        zp_sbyte rel = 99, fine = 99;
        LoaderMXM::convertPitch((zp_uword)(c.pitch & 0xFFFF), rel, fine);
        EXPECT_EQ(rel, (zp_sbyte)c.relnote) << c.pitch;
        EXPECT_EQ(fine, c.finetune) << c.pitch;
    }
}

TEST(LoaderMXM, Samples)
{
    Instrument a;
    Sample loop(0, 100);
    loop.options = 0x08, loop.loopStart = 20, loop.volume = 32, loop.pan = 200, loop.pitch = 2;
    // Has both loop bits set, to show which one decides.
    Sample pingPong(100, 150);
    pingPong.options = 0x18, pingPong.loopStart = 110;
    Sample wide(0, 40);
    wide.options = 0x04;
    Sample wide2(40, 50);
    wide2.options = 0x0C, wide2.loopStart = 45;
    // Ends at 200 while the 8-bit block has 150 bytes. The sample stays in the list but loses its
    // data; the file is not refused.
    Sample outside(140, 200);
    a.samples = {loop, pingPong, wide, wide2, outside};
    Bytes w16 = wave(100, 3);
    for (bool table : {false, true}) {
        // The empty first instrument puts a 0 at 1872 in the layout without a table, so detection
        // does not depend on the maps. Both layouts must give the same samples.
        auto m = load(MXMFile(table, 4, {Instrument(), a}, {{64, {}}}, wave(150), w16).bytes);
        const TXMSample& x = m->smp[0];
        EXPECT_EQ(x.samplen, 100u) << table;
        EXPECT_EQ(x.loopstart, 20u);
        EXPECT_EQ(x.looplen, 80u);
        EXPECT_EQ(x.type, 1);
        EXPECT_EQ(x.vol, 128);
        EXPECT_EQ(x.pan, 200);
        EXPECT_EQ(x.finetune, 1);
        const TXMSample& y = m->smp[1];
        EXPECT_EQ(y.type, 2) << "ping-pong wins";
        EXPECT_EQ(y.samplen, 50u);
        EXPECT_EQ(y.sample[0], wave(150)[100]);
        const TXMSample& z = m->smp[2];
        EXPECT_EQ(z.type, 0x10);
        ASSERT_EQ(z.samplen, 40u);
        // Frame 3 of the 16-bit block is bytes 6 and 7, low byte first.
        EXPECT_EQ(((const zp_sword*)z.sample)[3], (zp_sword)(w16[6] | w16[7] << 8));
        const TXMSample& u = m->smp[3];
        EXPECT_EQ(u.type, 0x11);
        EXPECT_EQ(u.samplen, 10u);
        // The absolute loop start 45 less the sample's start 40.
        EXPECT_EQ(u.loopstart, 5u);
        EXPECT_EQ(((const zp_sword*)u.sample)[0], (zp_sword)(w16[80] | w16[81] << 8));
        EXPECT_EQ(m->smp[4].samplen, 0u) << "outside its block: no data";
        EXPECT_EQ(m->smp[4].sample, nullptr);
    }

    // Data stored as differences.
    auto d = load(MXMFile(false, 4, {oneSample(0, 4), oneSample(0, 2, 0x04)}, {{64, {}}}, {1, 1, 1, 0xFE},
                          {0x10, 0, 0x10, 0}, 0x04).bytes);
    // Each value is added to the one before, and the sum wraps at the width of the data: 3 + 0xFE
    // is 257, which leaves 1 in a byte. The 16-bit words 16 and 16 give 16 and 32.
    EXPECT_EQ(Bytes(d->smp[0].sample, d->smp[0].sample + 4), Bytes({1, 2, 3, 1}));
    EXPECT_EQ(((const zp_sword*)d->smp[1].sample)[1], 32);

    // A loop outside its sample refuses the file.
    Instrument bad;
    Sample b(10, 20);
    // 5 lies before the sample's start at 10. The sample itself is inside its block, so the loop
    // alone causes the refusal.
    b.options = 0x08, b.loopStart = 5;
    bad.samples = {b};
    load(MXMFile(false, 4, {bad}, {{64, {}}}, wave(30), {}).bytes, Results::Unsupported);
    // An empty sample of a width that has no block loads.
    load(MXMFile(false, 4, {oneSample(0, 0, 0x04)}, {{64, {}}}, wave(4), {}).bytes);
}

TEST(LoaderMXM, TableLayoutBlocksRunToTheEnd)
{
    // Samples lying beyond the declared block sizes: the blocks run to the end
    // of the file, the 16-bit one from the first 16-bit sample.
    Instrument a;
    a.samples = {Sample(0, 8), Sample(8, 16)};
    Instrument b;
    Sample w(0, 4);
    w.options = 0x04;
    Sample w2(4, 8);
    w2.options = 0x04;
    b.samples = {w, w2};
    const Bytes b8 = wave(16), b16 = wave(16, 5);
    MXMFile f(true, 4, {a, b}, {{64, {}}}, b8, b16);
    // The table entries were written from the true block sizes and still point at the right
    // places. Just the two declared sizes are now too small.
    f.le32(32, 4);   // declares 4 bytes of 8-bit data
    f.le32(36, 1);   // and 1 word of 16-bit data
    auto m = load(f.bytes);
    EXPECT_EQ(m->smp[1].samplen, 8u);
    EXPECT_EQ(m->smp[1].sample[7], b8[15]);
    ASSERT_EQ(m->smp[3].samplen, 4u);
    // The second 16-bit sample starts at frame 4, so its frame 3 is the last word of the block,
    // bytes 14 and 15.
    EXPECT_EQ(((const zp_sword*)m->smp[3].sample)[3], (zp_sword)(b16[14] | b16[15] << 8));
}

TEST(LoaderMXM, Patterns)
{
    // An event starts with a byte that holds the channel in its low five bits. 0x20 announces note
    // and instrument, 0x40 a volume and 0x80 an effect with operand, in that order; a byte of 0
    // ends the row. The event for channel 31 still has to be read past, or its operands would be
    // taken for events.
    const Bytes rows = {
        0x20 | 0, 49, 1, 0x40 | 1, 0x30, 0x80 | 2, 37, 0x05, 0x00,   // row 0
        0x20 | 3, 97, 0, 0xE0 | 1, 50, 2, 0x50, 0x0C, 0x40, 0x00,    // row 1
        0x80 | 0, 0x00, 0x12, 0x80 | 2, 0x21, 0x15, 0x00,            // row 2
        0x80 | 31, 0x0F, 0x06, 0x00,                                 // row 3: a channel beyond the song's
    };
    auto m = load(MXMFile(false, 4, {}, {{4, rows}}, {}, {}).bytes);
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.rows, 4);
    EXPECT_EQ(p.channum, 4);
    EXPECT_EQ(p.effnum, 2);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 1);
    // A cell is note, instrument and two effects with operands. The volume column fills the first
    // effect: 0x30 less 0x10 is 32, times 4 gives 128.
    const zp_ubyte volume[6] = {0, 0, 0x0C, 128, 0, 0};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 0, 1), volume, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[4], 0x31) << "37 is E1x";
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[5], 5);
    EXPECT_EQ(cellAt(*m, 0, 1, 3)[0], 121) << "97 is key-off";
    // All three groups at once. Volume 0x50 means 64, and 64 * 4 is held at 255, both in the
    // volume column and in effect 0x0C.
    const zp_ubyte full[6] = {50, 2, 0x0C, 255, 0x0C, 255};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 1, 1), full, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 2, 0)[4], 0x20) << "0 with an operand is an arpeggio";
    EXPECT_EQ(cellAt(*m, 0, 2, 2)[4], 0x41) << "X1y";
    EXPECT_EQ(cellAt(*m, 0, 2, 2)[5], 5);

    // 257 rows refuse the whole file, while 0 rows are accepted and replaced by 64.
    load(MXMFile(false, 4, {}, {{257, {}}}, {}, {}).bytes, Results::Unsupported);
    auto n = load(MXMFile(false, 4, {}, {{0, {}}}, {}, {}).bytes);
    EXPECT_EQ(n->phead[0].rows, 64) << "no rows: an empty pattern";
}

// Effects from 36 on carry their subcommand in the number: 37 is one above 36 and becomes 0x31, 51
// becomes 0x3F, and 52 lands on 0x30 again. 0x0E and 0x21 take theirs from the high nibble of the
// operand, so 0x93 gives 0x39 with 3. Effects without a counterpart, such as 0x12, are dropped
// together with their operand.
TEST(LoaderMXM, Effects)
{
    struct Case {
        zp_ubyte e, x, effect, operand;
    } cases[] = {
        {0x00, 0x00, 0, 0},       {0x00, 0x37, 0x20, 0x37}, {0x01, 0x10, 0x01, 0x10}, {0x0C, 0x40, 0x0C, 255},
        {0x0C, 0x20, 0x0C, 128},  {0x10, 0x20, 0x10, 128},  {0x0E, 0x93, 0x39, 3},    {0x21, 0x15, 0x41, 5},
        {0x0F, 0x7D, 0x0F, 0x7D}, {0x11, 0x0F, 0x11, 0x0F}, {0x14, 0x03, 0x14, 0x03}, {0x15, 0x05, 0x15, 0x05},
        {0x19, 0xF0, 0x19, 0xF0}, {0x1B, 0x32, 0x1B, 0x32}, {0x1D, 0x11, 0x1D, 0x11}, {0x12, 0x01, 0, 0},
        {0x13, 0x01, 0, 0},       {0x16, 0x01, 0, 0},       {0x22, 0x01, 0, 0},       {36, 0x0A, 0x30, 0x0A},
        {37, 0x05, 0x31, 5},      {50, 0x02, 0x3E, 2},      {51, 0x0F, 0x3F, 0x0F},   {52, 0x03, 0x30, 3},
    };
    for (const Case& c : cases) {
        // Both start at a value that no case expects, so a result left unset fails the comparison.
        zp_ubyte effect = 0xEE, operand = 0xEE;
        LoaderMXM::convertEffect(c.e, c.x, effect, operand);
        EXPECT_EQ(effect, c.effect) << (int)c.e << " " << std::hex << (int)c.x;
        EXPECT_EQ(operand, c.operand) << (int)c.e << " " << std::hex << (int)c.x;
    }
}

TEST(LoaderMXM, DamagedFixturesLoadOrFailCleanly)
{
    Instrument a;
    a.samples = {Sample(0, 100), Sample(100, 120)};
    a.volume.last = 1, a.volume.points = {{4, 64}, {4, 0}};
    // The table layout with looped-free 8-bit samples, a 16-bit one and an envelope gives the
    // damage many offsets and counts to hit.
    MXMFile f(true, 4, {a, oneSample(0, 30, 0x04)}, {{4, {0x20, 49, 1, 0x00, 0x00, 0xE0, 50, 2, 0x50, 0x0C, 0x40}}},
              wave(120), wave(60));
    loadDamagedCopies(f.bytes, "MXM fixture", 987);
}

TEST(LoaderMXM, LoadsAloneOrInsideALargerFileAlike)
{
    // Pattern offsets, table entries and the start of the blocks count from the module's first
    // byte. Inside a larger file they are right only if the loader adds the place where the module
    // begins.
    for (bool table : {false, true}) {
        Instrument a;
        Sample s(0, 100);
        s.options = 0x08, s.loopStart = 10, s.pitch = -2;
        a.samples = {s, Sample(100, 120)};
        a.volume.last = 1, a.volume.points = {{4, 64}, {4, 0}};
        MXMFile f(table, 4, {a, oneSample(0, 30, 0x04)},
                  {{4, {0x20, 49, 1, 0x00, 0x00, 0xE0, 50, 2, 0x50, 0x0C, 0x40}}, {2, {0x80 | 3, 0x0F, 0x06}}},
                  wave(120), wave(60), 0x01, {0, 1});
        expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeMXM);
        // Two silent songs would also compare as equal, so the fixture has to produce sound.
        EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
    }
}
