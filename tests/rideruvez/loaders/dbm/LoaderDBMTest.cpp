/*
 * Builds DBM modules in memory, loads them through LoaderDBM and compares the resulting XModule
 * with worked-out values. The plain structs describe instruments, samples, patterns and envelopes,
 * with defaults that already make a usable song, and DBMFile turns them into chunks. Its chunk
 * methods return the file itself, so calls chain, and the order of the calls is the order of the
 * chunks on disk. Tests pass the finished bytes to load(), which checks the result code and hands
 * the module back for inspection. The last tests set the loader against a peer decoder, damaged
 * copies and an embedded copy.
 */
#include "loaders/dbm/LoaderDBM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// Sample numbers count from 1, and 0 means that the instrument has no sample. The defaults point
// at the first sample, unlooped, with panning 0, which leaves the loaded sample at pan 128 without
// TakesPanning.
struct DBMInstrument {
    unsigned sample = 1, volume = 64, panning = 0, flags = 0;
    // 8363 is the reference rate: the instrument test doubles it to 16726 and expects a relative
    // note of 12, one octave up.
    uint32_t c4rate = 8363, loopStart = 0, loopLength = 0;
};

// Kind 1 is 8-bit and kind 2 is 16-bit big-endian. The frame count is written as given and not
// derived from the data, so a 16-bit sample must carry two bytes for each frame.
struct DBMSample {
    uint32_t kind = 1, frames = 0;
    std::vector<unsigned char> data;
};

// One packed cell: channel from 0 and the parts present (-1 absent).
struct DBMCell {
    unsigned channel;
    // 0 is a real value here and gets written; only a negative part is left out of the packed
    // cell.
    int note = -1, instrument = -1, e1 = -1, o1 = -1, e2 = -1, o2 = -1;
};

struct DBMPattern {
    // Written to the file independently of how many rows of cells follow, so a test can declare 64
    // rows and supply four, or declare 300 and supply 260.
    unsigned rows = 64;
    std::vector<std::vector<DBMCell>> cells;   // row by row
};

// The field `last` is the index of the last point and not a count: 2 stands for three points. It
// is written as given, so it can disagree with the size of the list.
struct DBMEnvelope {
    unsigned instrument = 1, flags = 1, last = 1, sustain = 0, loopStart = 0, loopEnd = 0;
    std::vector<std::pair<unsigned, unsigned>> points;
};

// A cell becomes its channel plus one, a mask of the parts present, then those parts in mask
// order. {0, 0x1F, 1} has a note (bit 0) and an instrument (bit 1), so it packs to 01 03 1F 01.
std::vector<unsigned char> packPattern(const DBMPattern& p)
{
    std::vector<unsigned char> out;
    for (const auto& row : p.cells) {
        for (const DBMCell& c : row) {
            unsigned char what = 0;
            // The position in this array is both the bit number in the mask and the place of the
            // byte in the cell, so reordering it changes the format.
            const int parts[6] = {c.note, c.instrument, c.e1, c.o1, c.e2, c.o2};
            for (int i = 0; i < 6; i++)
                if (parts[i] >= 0)
                    what |= (unsigned char)(1 << i);
            out.push_back((unsigned char)(c.channel + 1));
            out.push_back(what);
            for (int v : parts)
                if (v >= 0)
                    out.push_back((unsigned char)v);
        }
        // A zero ends the row, which is why channels are stored plus one: channel 0 would
        // otherwise read as a row end. An empty row is this single byte.
        out.push_back(0);
    }
    return out;
}

// A DBM file written chunk by chunk.
struct DBMFile : ModuleBytes {
    // The header takes bytes 0 to 7, so the first chunk starts at 8. The unknown-chunk test relies
    // on that when it splices two files together.
    DBMFile() { text(0, "DBM0").u8(4, 2).u8(5, 0x20).le16(6, 0); }

    // A chunk is a four-byte id, a big-endian length and the data. The length leaves out these
    // eight bytes of head.
    DBMFile& chunk(const char* id, const std::vector<unsigned char>& data)
    {
        // Taken before anything is written, since writing the id makes the file longer and size()
        // would then no longer be the start of the chunk.
        const size_t at = size();
        text(at, id).be32(at + 4, data.size());
        append(data);
        return *this;
    }
    // The counts are stored as passed and not checked against the other chunks, so tests can
    // announce instruments or samples that never follow.
    DBMFile& info(unsigned instruments, unsigned samples, unsigned patterns, unsigned channels)
    {
        ModuleBytes b;
        b.be16(0, instruments).be16(2, samples).be16(4, 1).be16(6, patterns).be16(8, channels);
        return chunk("INFO", b.bytes);
    }
    DBMFile& name(const std::string& n) { return chunk("NAME", std::vector<unsigned char>(n.begin(), n.end())); }
    // The name field fills bytes 0 to 43, the order count sits at 44 and the orders follow as
    // words from 46.
    DBMFile& song(const std::vector<unsigned>& orders)
    {
        ModuleBytes b;
        b.text(0, "the song").be16(44, orders.size());
        for (size_t i = 0; i < orders.size(); i++)
            b.be16(46 + 2 * i, orders[i]);
        b.reserve(46 + 2 * orders.size());
        return chunk("SONG", b.bytes);
    }
    DBMFile& instruments(const std::vector<DBMInstrument>& list)
    {
        ModuleBytes b;
        for (size_t i = 0; i < list.size(); i++) {
            // Records have a fixed size of 50 bytes: 30 for the name, then the numbers. The second
            // instrument therefore starts at 50 and its sample number is at 80.
            const size_t at = 50 * i;
            const DBMInstrument& x = list[i];
            b.text(at, "instrument " + std::to_string(i)).be16(at + 30, x.sample).be16(at + 32, x.volume);
            b.be32(at + 34, x.c4rate).be32(at + 38, x.loopStart).be32(at + 42, x.loopLength);
            b.be16(at + 46, x.panning).be16(at + 48, x.flags);
        }
        b.reserve(50 * list.size());
        return chunk("INST", b.bytes);
    }
    DBMFile& samples(const std::vector<DBMSample>& list)
    {
        ModuleBytes b;
        for (const DBMSample& s : list) {
            // Sample records vary in length, so each one starts wherever the previous data ended:
            // eight bytes of head, then the sample bytes.
            const size_t at = b.size();
            b.be32(at, s.kind).be32(at + 4, s.frames);
            b.append(s.data);
        }
        return chunk("SMPL", b.bytes);
    }
    // Each pattern has a six-byte head, the row count and the packed length, before its cells. The
    // length lets a reader find the next pattern without unpacking this one.
    DBMFile& patterns(const std::vector<DBMPattern>& list)
    {
        ModuleBytes b;
        for (const DBMPattern& p : list) {
            const std::vector<unsigned char> packed = packPattern(p);
            const size_t at = b.size();
            b.be16(at, p.rows).be32(at + 2, packed.size());
            b.append(packed);
        }
        return chunk("PATT", b.bytes);
    }
    // Volume and panning envelopes share this layout, so the id alone, VENV or PENV, tells them
    // apart.
    DBMFile& envelopes(const char* id, const std::vector<DBMEnvelope>& list)
    {
        ModuleBytes b;
        b.be16(0, list.size());
        for (size_t i = 0; i < list.size(); i++) {
            // A record is 8 bytes of head plus room for 32 points of 4 bytes, 136 in all, after
            // the two-byte count. Record 1 thus starts at 138. More than 32 points would run into
            // the next record.
            const size_t at = 2 + 136 * i;
            const DBMEnvelope& e = list[i];
            b.be16(at, e.instrument).u8(at + 2, e.flags).u8(at + 3, e.last).u8(at + 4, e.sustain);
            b.u8(at + 5, e.loopStart).u8(at + 6, e.loopEnd).u8(at + 7, 0);
            for (size_t p = 0; p < e.points.size(); p++)
                b.be16(at + 8 + 4 * p, e.points[p].first).be16(at + 10 + 4 * p, e.points[p].second);
            // Pads a short list of points to the full record; without it the last record would end
            // early.
            b.reserve(at + 136);
        }
        return chunk(id, b.bytes);
    }
};

// The result is checked with EXPECT, so a mismatch is reported and the caller still gets a module
// to look at. The default of 0 expects a successful load.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderDBM>(bytes, *m), want);
    return m;
}

// The bytes climb in steps of 3 and wrap at 256, so each position up to 85 can be told from its
// neighbours; index 2 holds 6.
DBMSample sample8(uint32_t frames)
{
    DBMSample s;
    s.frames = frames;
    for (uint32_t i = 0; i < frames; i++)
        s.data.push_back((unsigned char)(i * 3));
    return s;
}

// The high byte comes first: frame 0 is 01 80 and frame 1 is 02 81. The two halves differ, so a
// missing or doubled byte swap changes the value.
DBMSample sample16(uint32_t frames)
{
    DBMSample s;
    s.kind = 2, s.frames = frames;
    for (uint32_t i = 0; i < frames; i++) {
        s.data.push_back((unsigned char)(i + 1));
        s.data.push_back((unsigned char)(0x80 + i));
    }
    return s;
}

// A song of one instrument, one sample and one pattern: the usual frame.
DBMFile song(const std::vector<DBMPattern>& patterns, unsigned channels = 4)
{
    DBMFile f;
    // Only pattern 0 is in the order list, while INFO counts all patterns passed in, so the others
    // are loaded without ever being played.
    f.name("dbm test").info(1, 1, patterns.size(), channels).song({0}).instruments({DBMInstrument()});
    f.patterns(patterns).samples({sample8(100)});
    return f;
}

} // namespace

TEST(LoaderDBM, Identification)
{
    EXPECT_STREQ(identifyWith<LoaderDBM>(DBMFile().info(0, 0, 0, 1).bytes), "DBM");
    // Overwrites the signature of a finished file, so that nothing but its last character differs
    // from the case above.
    EXPECT_EQ(identifyWith<LoaderDBM>(DBMFile().info(0, 0, 0, 1).text(0, "DBM1").bytes), nullptr);
    EXPECT_EQ(identifyWith<LoaderDBM>(DBMFile().bytes), nullptr) << "no room for the info chunk";
}

// A head cut before the patterns (openmpt123 plays 0 s of it, xmp refuses
// it), or the info chunk and zeros, loaded as a song; it holds nothing to play.
TEST(LoaderDBM, AFileThatHoldsNothingToPlayIsNoSong)
{
    DBMFile f;
    f.info(1, 1, 1, 4);
    for (size_t size : {f.size(), f.size() + 1000}) {
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderDBM>(withZeros(f.bytes, size), *m), Results::Corrupt) << size;
    }
    // The file grows one chunk at a time. Orders alone are still refused, and adding a pattern
    // makes it a song, even though the instrument and the sample announced by INFO have no chunks.
    f.song({0});
    load(f.bytes, Results::Corrupt);
    f.patterns({DBMPattern()});
    load(f.bytes);

    if (!expectTestdataHeadCuts("dbm", "funkowyhenrykibalbina.dbm", {{500, false}, {901, false}, {1000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderDBM, Header)
{
    DBMFile f;
    // There are two SONG chunks and neither INST nor SMPL. The instrument count therefore has to
    // come from INFO, and the second order list must not replace the first.
    f.name("a song name longer than the thirty-two bytes").info(2, 1, 2, 6).song({1, 0, 1}).song({0});
    f.patterns({DBMPattern(), DBMPattern()});
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "DBM0");
    EXPECT_EQ(std::string(h.name, 32), "a song name longer than the thir");
    EXPECT_EQ(h.insnum, 2);
    EXPECT_EQ(h.smpnum, 2) << "a sample per instrument";
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 6);
    EXPECT_EQ(h.ordnum, 3) << "the first song";
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModePT | HeaderFlags::AutoModePTInstrumentSwap);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Digibooster Pro");
    EXPECT_EQ(h.pan[5], 192);

    // 300 orders are more than the module header takes; the load succeeds and keeps the first 256.
    std::vector<unsigned> orders(300, 0);
    DBMFile longSong;
    longSong.info(1, 0, 1, 4).song(orders).patterns({DBMPattern()});
    EXPECT_EQ(load(longSong.bytes)->header.ordnum, 256);

    DBMFile noInfo;
    noInfo.name("x").song({0});
    load(noInfo.bytes, Results::Corrupt);
    struct Case {
        unsigned instruments, samples, patterns, channels;
    } bad[] = {{257, 1, 1, 4}, {1, 4097, 1, 4}, {1, 1, 257, 4}, {1, 1, 1, 0}, {1, 1, 1, 256}};
    for (const Case& c : bad) {
        DBMFile g;
        g.info(c.instruments, c.samples, c.patterns, c.channels);
        load(g.bytes, Results::Corrupt);
    }
}

// Rows give the file's effect and operand, then the converted pair; 0, 0 means the effect is
// dropped. Volumes are scaled by 4 and capped: 0x20 is 32 and gives 128, while 0x50 is 80 and
// would give 320, so it becomes 255. A slide up of 0xF3 turns into the fine slide 0x31 with
// operand 3.
TEST(LoaderDBM, Effects)
{
    struct Case {
        zp_ubyte effect, operand, eff, op;
    } cases[] = {
        {0, 0, 0, 0},          {0, 0x37, 0x20, 0x37}, {1, 0xF3, 0x31, 3},    {1, 0x23, 0x01, 0x23},
        {2, 0xF3, 0x32, 3},    {2, 0x23, 0x02, 0x23}, {3, 0x10, 0x03, 0x10}, {4, 0x44, 0x04, 0x44},
        {5, 0x0F, 0, 0},       {5, 0xF2, 0, 0},       {5, 0x12, 0x05, 0x12}, {6, 0x1F, 0, 0},
        {6, 0x21, 0x06, 0x21}, {7, 0x33, 0x07, 0x33}, {8, 0x80, 0x08, 0x80}, {9, 0x10, 0x09, 0x10},
        {10, 0x0F, 0x49, 0x0F}, {11, 2, 0x0B, 2},     {12, 0x20, 0x0C, 128}, {12, 0x50, 0x0C, 255},
        {13, 0x10, 0x0D, 0x10}, {14, 0x35, 0x4F, 1},  {14, 0x02, 0, 0},      {14, 0x45, 0, 0},
        {14, 0x7F, 0, 0},      {14, 0x62, 0, 0},   {14, 0x13, 0x31, 3},   {14, 0xD4, 0x3D, 4},
        {15, 0x7D, 0x0F, 0x7D}, {16, 0x40, 0x10, 255}, {17, 0x12, 0x11, 0x12}, {18, 0x12, 0, 0},
        {19, 0x12, 0, 0},      {20, 0, 0x51, 0},      {20, 5, 0x14, 5},      {21, 9, 0x15, 9},
        {22, 1, 0, 0},         {27, 1, 0, 0},         {28, 0x20, 0x52, 0x20}, {29, 1, 0, 0},
        {255, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The converter rewrites both arguments in place, so it works on copies and the originals
        // remain for the failure message.
        zp_ubyte eff = c.effect, op = c.operand;
        LoaderDBM::convertDBMffects(eff, op);
        EXPECT_EQ(eff, c.eff) << (int)c.effect << " " << std::hex << (int)c.operand;
        EXPECT_EQ(op, c.op) << (int)c.effect << " " << std::hex << (int)c.operand;
    }
}

TEST(LoaderDBM, Patterns)
{
    DBMPattern p;
    p.rows = 40;
    // Four of the 40 rows have cells. The second has only the second effect pair, the third is
    // empty, and the fourth starts with a fifth channel that a four-channel module has no place
    // for.
    p.cells = {{{0, 0x1F, 1}, {2, 0x31, 2, 1, 0xF3, 12, 0x20}},
               {{3, -1, -1, -1, -1, 14, 0x35}},
               {},
               {{4, 0x40, 1}, {1, 0x9F, 1}}};
    DBMPattern big;
    // Row 255 is the last one that fits and must arrive. Row 259 lies beyond the 256 kept and must
    // be read past without being stored.
    big.rows = 300;
    big.cells.resize(260);
    big.cells[255] = {{0, 0x40, 1}};
    big.cells[259] = {{0, 0x40, 1}};
    DBMPattern none;
    none.rows = 0;
    auto m = load(song({p, big, none}).bytes);
    const TXMPattern& a = m->phead[0];
    EXPECT_EQ(a.rows, 40);
    EXPECT_EQ(a.channum, 4);
    // Two effects make a cell six bytes: note, instrument, then an effect and operand pair at 2
    // and another at 4.
    EXPECT_EQ(a.effnum, 2);
    const zp_ubyte* c = cellAt(*m, 0, 0, 0);
    EXPECT_EQ(c[0], 121) << "0x1F is key-off";
    EXPECT_EQ(c[1], 1);
    c = cellAt(*m, 0, 0, 2);
    // The high nibble is the octave and the low one the semitone, counted from 1: 0x31 gives 3 *
    // 12 + 1 + 1 = 38, and 0x40 gives 49.
    EXPECT_EQ(c[0], 38) << "octave 3, semitone 1";
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 0x31);
    EXPECT_EQ(c[3], 3);
    EXPECT_EQ(c[4], 0x0C);
    EXPECT_EQ(c[5], 128);
    c = cellAt(*m, 0, 1, 3);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[4], 0x4F);
    EXPECT_EQ(c[5], 1);
    EXPECT_EQ(cellAt(*m, 0, 3, 1)[0], 0) << "semitone 15 of octave 9 is beyond the notes";
    EXPECT_EQ(cellAt(*m, 0, 3, 1)[1], 1);
    // The dropped cell held note 0x40, which would show up as 49 if its channel number had been
    // wrapped or clamped into the row.
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(cellAt(*m, 0, 3, ch)[0] == 49, false) << "channel 5 of 4 is dropped";
    EXPECT_EQ(m->phead[1].rows, 256);
    EXPECT_EQ(cellAt(*m, 1, 255, 0)[0], 49);
    EXPECT_EQ(m->phead[2].patdata, nullptr) << "no rows, no cells";
}

// In the file several instruments may name one sample, but the loaded module gives instrument j
// sample slot j. That lets volume, loop and panning, which the file keeps per instrument, live in
// the sample.
TEST(LoaderDBM, InstrumentsGetTheirOwnSamples)
{
    DBMFile f;
    DBMInstrument a, b, none, beyond, pan, wide, pingPong, kind3;
    a.sample = 1, a.volume = 32, a.c4rate = 16726, a.loopStart = 10, a.loopLength = 50, a.flags = 1;
    b.sample = 1, b.volume = 80;
    none.sample = 0;
    beyond.sample = 9;
    pan.sample = 2, pan.panning = 1;
    wide.sample = 3, wide.loopStart = 4, wide.loopLength = 8, wide.flags = 3;
    // The panning word is stored plus one so that 0 can mean unset: 1 gives pan 0 and 256 gives
    // 255.
    pingPong.sample = 2, pingPong.panning = 256, pingPong.loopLength = 20, pingPong.flags = 2;
    kind3.sample = 4;
    // Carries 40 bytes of data under a kind the loader does not read, so its instrument must end
    // up without a sample.
    DBMSample odd = sample8(40);
    odd.kind = 3;
    // The position in this list is the index used for both m->instr and m->smp in the checks
    // below.
    f.info(8, 4, 1, 4).song({0}).instruments({a, b, none, beyond, pan, wide, pingPong, kind3});
    f.patterns({DBMPattern()}).samples({sample8(100), sample8(60), sample16(20), odd});
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.smpnum, 8);
    for (int j = 0; j < 8; j++)
        EXPECT_EQ(m->instr[j].snum[50], j) << j;
    EXPECT_STREQ(m->instr[2].name, "instrument 2");
    const TXMSample& sa = m->smp[0];
    const TXMSample& sb = m->smp[1];
    EXPECT_EQ(m->instr[0].samp, 1);
    EXPECT_EQ(sa.samplen, 100u);
    EXPECT_EQ(sb.samplen, 100u);
    ASSERT_NE(sa.sample, nullptr);
    ASSERT_NE(sb.sample, nullptr);
    EXPECT_NE(sa.sample, sb.sample) << "two copies";
    for (unsigned i = 0; i < 100; i++)
        ASSERT_EQ(sa.getSampleValue(i), sb.getSampleValue(i)) << "of equal data, at " << i;
    EXPECT_EQ(((const zp_sbyte*)sa.sample)[2], 6);
    // Volume is multiplied by 4 and capped: 32 gives 128, and 80 would give 320 but stops at 255.
    EXPECT_EQ(sa.vol, 128);
    EXPECT_EQ(sb.vol, 255);
    EXPECT_EQ(sa.relnote, 12);
    EXPECT_EQ(sa.type, 1);
    EXPECT_EQ(sa.loopstart, 10u);
    EXPECT_EQ(sa.looplen, 50u);
    EXPECT_EQ(sa.flags, TXMSample::TakesVolume);
    EXPECT_EQ(sa.pan, 128);
    EXPECT_EQ(sb.type, 0) << "no loop flag";
    EXPECT_EQ(m->instr[2].samp, 0) << "sample number 0";
    EXPECT_EQ(m->smp[2].sample, nullptr);
    EXPECT_EQ(m->instr[3].samp, 0) << "a sample number above the samples";
    const TXMSample& sp = m->smp[4];
    EXPECT_EQ(sp.flags, TXMSample::TakesVolume | TXMSample::TakesPanning);
    EXPECT_EQ(sp.pan, 0) << "panning word 1 is 0";
    // Bit 0x10 marks 16-bit data and the low bits the loop: 1 is forward, 2 ping-pong. With both
    // loop flags set the ping-pong one wins.
    const TXMSample& sw = m->smp[5];
    EXPECT_EQ(sw.type, 0x10 | 2) << "16-bit; flags 3 is not a forward loop";
    // The length counts frames, although the data is 40 bytes long.
    EXPECT_EQ(sw.samplen, 20u);
    const zp_sword* d = (const zp_sword*)sw.sample;
    EXPECT_EQ(d[0], (zp_sword)0x0180) << "big-endian words";
    EXPECT_EQ(d[1], (zp_sword)0x0281);
    EXPECT_EQ(m->smp[6].type, 2);
    EXPECT_EQ(m->smp[6].pan, 255);
    EXPECT_EQ(m->instr[7].samp, 0) << "a sample of another kind has no data";
    EXPECT_EQ(m->smp[7].samplen, 0u);
}

TEST(LoaderDBM, Envelopes)
{
    DBMEnvelope v;
    v.instrument = 2, v.flags = 7, v.last = 2, v.sustain = 1, v.loopStart = 0, v.loopEnd = 2;
    v.points = {{0, 64}, {10, 32}, {20, 0}};
    DBMEnvelope flat;
    flat.instrument = 1, flat.flags = 7, flat.last = 0;
    DBMEnvelope stranger;
    stranger.instrument = 5;
    DBMEnvelope many;
    // A last index of 40 would mean 41 points, more than a record can hold.
    many.instrument = 1, many.last = 40;
    for (unsigned i = 0; i < 32; i++)
        many.points.push_back({i, i});
    DBMEnvelope nobody;
    // Instrument 0 belongs to no one, yet the envelope is kept and counted. With `last` at 1,
    // sustain point 2 and loop end 5 do not exist, so of the flags 7 only the on bit is left.
    nobody.instrument = 0, nobody.flags = 7, nobody.last = 1, nobody.sustain = 2, nobody.loopEnd = 5;
    nobody.points = {{0, 300}, {5, 64}};
    DBMFile f;
    // Both envelope chunks stand before SMPL, so the link from a sample to its envelope must hold
    // although the sample data comes later.
    f.info(2, 1, 1, 4).song({0}).instruments({DBMInstrument(), DBMInstrument()}).envelopes("VENV", {v, stranger, nobody});
    f.envelopes("PENV", {flat, many}).patterns({DBMPattern()}).samples({sample8(10)});
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.volenvnum, 2) << "the envelope of a fifth instrument is left out";
    EXPECT_EQ(m->header.panenvnum, 2);
    const TEnvelope& e = m->venvs[0];
    EXPECT_EQ(e.type, 7);
    EXPECT_EQ(e.num, 3);
    EXPECT_EQ(e.sustain, 1);
    EXPECT_EQ(e.loope, 2);
    EXPECT_EQ(e.env[1][0], 10);
    // Values are scaled by 4: 32 gives 128 and 64 gives 256. The 300 in the other envelope is
    // limited to 64 first and also ends at 256.
    EXPECT_EQ(e.env[1][1], 128);
    EXPECT_EQ(e.env[0][1], 256);
    EXPECT_EQ(m->venvs[1].type, 1) << "a sustain and a loop beyond the points are switched off";
    EXPECT_EQ(m->venvs[1].env[0][1], 256) << "values stay on the 0..64 scale";
    // Envelope numbers in a sample count from 1 and 0 means none, so 1 here is venvs[0], which was
    // written for instrument 2.
    EXPECT_EQ(m->smp[1].venvnum, 1);
    EXPECT_EQ(m->smp[0].venvnum, 0);
    EXPECT_EQ(m->penvs[0].type, 6) << "no last point: the on bit goes";
    EXPECT_EQ(m->penvs[0].num, 0);
    EXPECT_EQ(m->penvs[1].num, 32) << "a record holds 32 points";
    EXPECT_EQ(m->penvs[1].env[31][0], 31);
    EXPECT_EQ(m->smp[0].penvnum, 2) << "the later envelope for the instrument";
}

TEST(LoaderDBM, CopiesDrawOnTheSampleBudget)
{
    // 200 instruments share a sample of 256 KiB: the copies stop at the budget.
    const uint32_t frames = 256 * 1024;
    // The file is about 272,000 bytes, so the limit checked below, 32 times its size plus 1 MiB,
    // is near 9.8 million bytes. That is room for at most 37 full copies, where 200 would need
    // over 52 million.
    DBMFile f;
    f.info(200, 1, 1, 4).song({0}).instruments(std::vector<DBMInstrument>(200)).patterns({DBMPattern()});
    f.samples({sample8(frames)});
    auto m = load(f.bytes);
    uint64_t total = 0;
    for (int j = 0; j < 200; j++)
        total += m->smp[j].samplen;
    EXPECT_LT(total, 200ull * frames);
    EXPECT_LE(total, 32ull * f.size() + (1u << 20));
    // Running out of budget does not fail the load: the first instrument has the whole sample and
    // the last one has none.
    EXPECT_EQ(m->smp[0].samplen, frames);
    EXPECT_EQ(m->smp[199].samplen, 0u);
}

TEST(LoaderDBM, UnknownChunksAndCutFiles)
{
    DBMFile f = song({DBMPattern()});
    DBMFile g;
    g.chunk("DSPE", std::vector<unsigned char>(18, 1));
    // Leaves out the first eight bytes of f, because g already has a file header; a second one
    // would be read as a chunk.
    g.bytes.insert(g.bytes.end(), f.bytes.begin() + 8, f.bytes.end());
    auto m = load(g.bytes);
    EXPECT_EQ(m->smp[0].samplen, 100u) << "an unknown chunk is skipped by its length";
    // SMPL is the last chunk, so the cut takes 40 of the 100 sample bytes while the lengths still
    // promise all of them. The loader keeps the 60 that are there.
    std::vector<unsigned char> cut(f.bytes.begin(), f.bytes.end() - 40);
    EXPECT_EQ(load(cut)->smp[0].samplen, 60u);
}

TEST(LoaderDBM, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("dbm", XModule::ModuleTypeDBM, PeerFormat::DBM, true);
}

// One file combines what the tests above take apart: two effects in a cell, an empty row, a
// key-off, a sample shared by instruments 1 and 3, 16-bit data and a pattern played twice.
TEST(LoaderDBM, FixturesAreGenuineFiles)
{
    DBMPattern p;
    p.cells = {{{0, 0x31, 1}, {2, 0x40, 2, 1, 0xF3}}, {}, {{3, 0x1F}}, {{1, 0x25, 1, 12, 0x20}}};
    DBMInstrument a, b, shared;
    a.sample = 1, a.loopLength = 50, a.flags = 1;
    b.sample = 2;
    shared.sample = 1, shared.panning = 100;
    DBMFile f;
    f.name("dbm fixture").info(3, 2, 2, 4).song({0, 1, 0}).instruments({a, b, shared});
    f.patterns({p, DBMPattern()}).samples({sample8(300), sample16(100)});
    expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeDBM, PeerFormat::DBM, true);
}

TEST(LoaderDBM, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("dbm");
}

TEST(LoaderDBM, LoadsAloneOrInsideALargerFileAlike)
{
    DBMPattern p;
    p.cells = {{{0, 0x31, 1}}};
    expectSameWhenEmbedded(song({p}).bytes, XModule::ModuleTypeDBM);
}
