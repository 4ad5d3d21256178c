/*
 * Checks LoaderDTM_2 on chunked big-endian files built in memory, and on real files where test
 * data is present. Small builders make the content of single chunks, DTMFile strings them together
 * in call order, and load() runs the loader and checks its result code. load() does not depend on
 * identification, so a fixture may leave out the D.T. chunk. A song meant to load still needs a
 * DAPT chunk for a pattern its orders name, and played() adds a minimal one. PATT stands before
 * DAPT in the fixtures, since a pattern's channel count and cell layout come from there.
 */
#include "loaders/dtm/LoaderDTM_2.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// Appends at the end of the file. The length is big-endian and leaves out the 8-byte head, so the
// next chunk starts 8 plus the length further on.
struct DTMFile : ModuleBytes {
    DTMFile& chunk(const std::string& id, const Bytes& data)
    {
        const size_t at = size();
        text(at, id).be32(at + 4, (uint32_t)data.size()).raw(at + 8, data);
        reserve(at + 8 + data.size());
        return *this;
    }
};

// Offsets are within the chunk's data. The name area opens with a 4-byte number, 0x20D0 by
// default, and the title follows it. With an empty area the chunk ends after the tempo, and a
// `type` of 1 is refused.
Bytes song(unsigned speed = 0, unsigned tempo = 0, const Bytes& nameArea = {0, 0, 0x20, 0xD0, 'd', 't', 'm'},
           unsigned type = 0)
{
    ModuleBytes b;
    b.be16(0, type).be16(6, speed).be16(8, tempo).raw(10, nameArea);
    b.reserve(10 + nameArea.size());
    return b.bytes;
}

Bytes orders(const std::vector<unsigned>& list, unsigned restart = 0, size_t room = 128)
{
    ModuleBytes b;
    // The count is the list's own size even when `room` cuts what is stored. That makes a chunk
    // that promises more than it holds: 200 orders counted, 100 stored.
    b.be16(0, list.size()).be16(2, restart);
    for (size_t i = 0; i < list.size() && i < room; i++)
        b.u8(8 + i, list[i]);
    b.reserve(8 + room);
    return b.bytes;
}

// The version text decides how the cells in DAPT are read: "2.04" selects the note layout, while
// "2.05" and "2.0" are refused.
Bytes patt(unsigned channels, unsigned patterns, const std::string& version)
{
    ModuleBytes b;
    b.be16(0, channels).be16(2, patterns).text(4, version);
    b.reserve(8);
    return b.bytes;
}

// Length and loop count bytes, also with 16 bits, where the loader halves them into frames. Only
// the low nibble of `finetune` counts: 0xF5 acts as 5.
struct Instrument {
    uint32_t length, loopStart = 0, loopLength = 0, rate = 8363;
    unsigned finetune = 0, volume = 64, bits = 8;
    explicit Instrument(uint32_t len = 0) : length(len) {}
};

Bytes inst(const std::vector<Instrument>& list)
{
    ModuleBytes b;
    b.be16(0, list.size());
    for (size_t i = 0; i < list.size(); i++) {
        const Instrument& x = list[i];
        // Records of 50 bytes follow the 2-byte count, so record 1 starts at 52.
        const size_t at = 2 + 50 * i;
        b.be32(at + 4, x.length).u8(at + 8, x.finetune).u8(at + 9, x.volume).be32(at + 10, x.loopStart);
        b.be32(at + 14, x.loopLength).text(at + 18, "ins " + std::to_string(i)).be16(at + 40, x.bits);
        b.be32(at + 46, x.rate);
    }
    b.reserve(2 + 50 * list.size());
    return b.bytes;
}

// A row takes 4 bytes per channel, but the channel count stands in PATT and not here. `cells` may
// hold fewer bytes than `rows` needs, and the rest of the pattern then stays empty.
Bytes dapt(unsigned number, unsigned rows, const Bytes& cells)
{
    ModuleBytes b;
    b.be16(4, number).be16(6, rows).raw(8, cells);
    b.reserve(8 + cells.size());
    return b.bytes;
}

// `number` is the instrument's index in INST. It differs from the sample's index as soon as an
// earlier instrument has no length, because that one takes no sample.
Bytes dait(unsigned number, const Bytes& data)
{
    ModuleBytes b;
    b.be16(0, number).raw(2, data);
    b.reserve(2 + data.size());
    return b.bytes;
}

// Bytes up to 51 have values of their own; 51 * 5 is 255, and byte 52 wraps to 4.
Bytes wave(size_t n)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 5);
    return d;
}

// Two channels, one pattern of four rows, one instrument of 16 bytes.
DTMFile small(const std::string& version = "2.04")
{
    DTMFile f;
    f.chunk("D.T.", song(5, 130));
    f.chunk("S.Q.", orders({0}));
    f.chunk("PATT", patt(2, 1, version));
    f.chunk("INST", inst({Instrument(16)}));
    // C-4 with instrument 1 in either cell layout; in the period layout, beside
    // it with bits 6 and 7 of the first byte set, which are not the instrument's.
    const Bytes cell = version == "2.04" ? Bytes{0x41, 0xFC, 0x10, 0x00}
                                         : Bytes{0x01, 0xAC, 0x10, 0x00, 0xC1, 0xAC, 0x10, 0x00};
    f.chunk("DAPT", dapt(0, 4, cell));
    f.chunk("DAIT", dait(0, wave(16)));
    return f;
}

// A song plays a pattern the file holds: one row of `pattern` for a fixture
// about other parts (its S.Q. and PATT chunks name and count it).
DTMFile& played(DTMFile& f, unsigned pattern = 0)
{
    // Four zero bytes are one empty cell. With more channels the rest of the row is missing, which
    // the loader accepts.
    return f.chunk("DAPT", dapt(pattern, 1, Bytes(4, 0)));
}

std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderDTM_2>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderDTM_2, Identification)
{
    DTMFile f;
    f.chunk("D.T.", Bytes(14, 0));   // the walk starts at 22
    f.chunk("S.Q.", orders({0})).chunk("PATT", patt(4, 1, "2.04")).chunk("INST", inst({}));
    EXPECT_STREQ(identifyWith<LoaderDTM_2>(f.bytes), "DTM_2");
    EXPECT_STREQ(XModule::identifyModule(f.head().data(), (zp_uint32)f.bytes.size()), "DTM_2");

    DTMFile noInst;
    noInst.chunk("D.T.", Bytes(14, 0)).chunk("S.Q.", orders({0})).chunk("PATT", patt(4, 1, "2.04"));
    EXPECT_EQ(identifyWith<LoaderDTM_2>(noInst.bytes), nullptr);

    // INST starting at 2040 lies beyond the walk.
    DTMFile far;
    far.chunk("D.T.", Bytes(14, 0)).chunk("S.Q.", orders({0})).chunk("PATT", patt(4, 1, "2.04"));
    // The chunks before the filler take 22 + 144 + 16 = 182 bytes. The filler is sized to put
    // INST's head at exactly 2040 here and at 2039 in `near`, the last place where it is found.
    far.chunk("XXXX", Bytes(2040 - far.size() - 8, 0)).chunk("INST", inst({}));
    EXPECT_EQ(far.size() > 2040, true);
    EXPECT_EQ(identifyWith<LoaderDTM_2>(far.bytes), nullptr);
    DTMFile near;
    near.chunk("D.T.", Bytes(14, 0)).chunk("S.Q.", orders({0})).chunk("PATT", patt(4, 1, "2.04"));
    near.chunk("XXXX", Bytes(2039 - near.size() - 8, 0)).chunk("INST", inst({}));
    EXPECT_STREQ(identifyWith<LoaderDTM_2>(near.bytes), "DTM_2");

    // Lengths that would move a 32-bit walk back or hold it in place end it.
    struct Case {
        uint32_t first, second;
    } cases[] = {{0xFFFFFFF8u, 0}, {14, 0xFFFFFFF8u}, {14, 0xFFFFFFE0u}, {0x7FFFFFFFu, 0}, {2032, 0}};
    for (const Case& c : cases) {
        DTMFile g;
        g.chunk("D.T.", Bytes(14, 0)).chunk("S.Q.", orders({0}));
        // Offset 4 is D.T.'s length and 26 is S.Q.'s, whose head starts at 22. There 0xFFFFFFF8
        // plus the 8-byte head adds 0 in 32 bits, and 0xFFFFFFE0 goes 24 bytes back. A first
        // length of 2032 puts the next head at 2040, out of reach.
        g.be32(4, c.first).be32(26, c.second);
        EXPECT_EQ(identifyWith<LoaderDTM_2>(g.bytes), nullptr) << std::hex << c.first << " " << c.second;
    }
    EXPECT_EQ(identifyWith<LoaderDTM_2>({'D', '.', 'T', '.'}), nullptr);
}

// Its chunks of zeros, or a head cut before the pattern data, loaded as a
// silent song; both peers refuse them.
TEST(LoaderDTM_2, AFileThatHoldsNothingToPlayIsNoSong)
{
    DTMFile f;
    f.chunk("D.T.", Bytes(14, 0)).chunk("S.Q.", orders({0})).chunk("PATT", patt(4, 1, "2.04"));
    f.chunk("INST", inst({Instrument(16)}));
    load(f.bytes, Results::Corrupt);
    const size_t head = f.size();
    played(f);
    // DAPT has an 8-byte head and then 8 bytes that end with the row count. At 15 bytes the row
    // count is cut in half; at 16 the pattern exists and the song loads, although its cells are
    // missing.
    load(Bytes(f.bytes.begin(), f.bytes.begin() + (long)head + 15), Results::Corrupt);
    load(Bytes(f.bytes.begin(), f.bytes.begin() + (long)head + 16));

    if (!expectTestdataHeadCuts("dtm", "call_me.dtm", {{1000, false}, {3369, false}, {4000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderDTM_2, SongAndOrders)
{
    auto m = load(small().bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 130);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModePT | HeaderFlags::AutoModePTInstrumentSwap);
    EXPECT_EQ(std::string(h.sig, 4), "D.T.");
    EXPECT_STREQ(h.tracker, "Digital Tracker");
    // The loader fills the name with blanks to 32 characters, so it is compared by length. The
    // number in front of the title must not show up in it.
    EXPECT_EQ(std::string(h.name, 32), "dtm" + std::string(29, ' ')) << "behind the 4-byte sample rate";
    EXPECT_EQ(h.ordnum, 1);
    EXPECT_EQ(h.channum, 2);
    EXPECT_EQ(h.pan[1], 192);

    DTMFile f;
    // Speed and tempo of 0 leave the defaults of 6 and 125. Zero bytes and blanks before the title
    // are skipped.
    f.chunk("D.T.", song(0, 0, {0x00, 0x00, 0x00, 0x00, 0, 0, ' ', ' ', ' ', 'S', 'o', 'n', 'g'}));
    f.chunk("S.Q.", orders({3, 1, 2}, 1)).chunk("PATT", patt(1, 4, "2.04"));
    auto n = load(played(f, 1).bytes);
    EXPECT_EQ(n->header.tempo, 6) << "speed 0 keeps 6";
    EXPECT_EQ(n->header.bpm, 125);
    EXPECT_EQ(std::string(n->header.name, 32), "Song" + std::string(28, ' '));
    // Orders 3 and 2 name patterns the file does not hold, yet they stay in the list: pattern 1
    // alone gives the song something to play.
    EXPECT_EQ(n->header.ordnum, 3);
    EXPECT_EQ(n->header.ord[0], 3);
    EXPECT_EQ(n->header.restart, 1);

    DTMFile cut;
    cut.chunk("S.Q.", orders(std::vector<unsigned>(200, 1), 0, 100)).chunk("PATT", patt(1, 2, "2.04"));
    EXPECT_EQ(load(played(cut, 1).bytes)->header.ordnum, 100) << "cut to the chunk";
    DTMFile many;
    many.chunk("S.Q.", orders(std::vector<unsigned>(300, 1), 0, 300)).chunk("PATT", patt(1, 2, "2.04"));
    EXPECT_EQ(load(played(many, 1).bytes)->header.ordnum, 256);

    DTMFile type;
    type.chunk("D.T.", song(0, 0, {}, 1));
    load(type.bytes, Results::Unsupported);
    DTMFile shortHead;
    // Three bytes end before the speed. A short D.T. chunk is no reason to refuse the song.
    shortHead.chunk("D.T.", {0, 0, 0}).chunk("S.Q.", orders({0})).chunk("PATT", patt(1, 1, "2.04"));
    load(played(shortHead).bytes);
}

// These files hold nothing but PATT. An unknown version is Unsupported, while counts that are too
// large, 256 channels or 257 patterns, are Corrupt.
TEST(LoaderDTM_2, PatternInfo)
{
    for (const char* v : {"2.05", "2.0", "\x01\x00\x00\x00"}) {
        DTMFile f;
        f.chunk("PATT", patt(4, 1, v));
        load(f.bytes, Results::Unsupported);
    }
    DTMFile wide;
    wide.chunk("PATT", patt(256, 1, "2.04"));
    load(wide.bytes, Results::Corrupt);
    DTMFile many;
    many.chunk("PATT", patt(4, 257, "2.04"));
    load(many.bytes, Results::Corrupt);
}

TEST(LoaderDTM_2, Instruments)
{
    Instrument wide(1000);
    // In frames the loop starts at 100 and is 50 long, half of the byte values given here.
    wide.bits = 16, wide.loopStart = 200, wide.loopLength = 100, wide.volume = 32;
    Instrument shortLoop(1000);
    shortLoop.bits = 16, shortLoop.loopLength = 4;
    Instrument tuned(10);
    tuned.finetune = 0xF5, tuned.rate = 16726;   // low nibble 5: 8651 Hz at C-4
    DTMFile f;
    f.chunk("S.Q.", orders({0})).chunk("PATT", patt(1, 1, "2.04"));
    f.chunk("INST", inst({Instrument(0), wide, shortLoop, tuned}));
    // Instrument 0 has no length and takes no sample, so the data for instruments 1, 2 and 3 ends
    // up in samples 0, 1 and 2.
    played(f).chunk("DAIT", dait(1, wave(1000))).chunk("DAIT", dait(2, wave(1000))).chunk("DAIT", dait(3, wave(10)));
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 4);
    EXPECT_EQ(h.smpnum, 3);
    EXPECT_EQ(m->instr[0].samp, 0) << "no length: no sample";
    EXPECT_EQ(m->instr[1].samp, 1);
    EXPECT_EQ(m->instr[1].snum[0], 0);
    EXPECT_EQ(m->instr[3].snum[119], 2);
    EXPECT_EQ(std::string(m->instr[1].name, 5), "ins 1");

    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 500u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 50u);
    EXPECT_EQ(a.type, 0x11);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.flags, 1);
    EXPECT_EQ(a.pan, 128);
    const TXMSample& b = m->smp[1];
    EXPECT_EQ(b.looplen, 2u);
    EXPECT_EQ(b.type, 0x10) << "a loop of 2 frames or fewer is none";
    // 16-bit data is big-endian.
    EXPECT_EQ(((const zp_sword*)b.sample)[1], (zp_sword)(10 << 8 | 15));
    const TXMSample& c = m->smp[2];
    signed char fine, rel;
    // The rate is scaled by the finetune before it is split: 16726 * 8651 / 8363 = 17302 Hz, which
    // convertc4spd turns into semitones and a fine part.
    XModule::convertc4spd(16726u * 8651 / 8363, &fine, &rel);
    EXPECT_EQ(c.relnote, rel);
    EXPECT_EQ(c.finetune, fine);
    EXPECT_NE(c.finetune, 0);

    DTMFile many;
    // Just the count, 0x0101 or 257, with no record behind it.
    many.chunk("INST", {0x01, 0x01});
    load(many.bytes, Results::Corrupt);
}

// Four stored bytes become six: note, instrument, volume effect and its operand, then the effect
// and its operand. In the note layout the first byte is octave and note, so 0x9C is 9 * 12 + 12 =
// 120, and a zero in either nibble is no note. The second byte has the volume in its upper six
// bits and the instrument's top two bits below: 0x85 is volume 33 and, with the 1 of 0x13,
// instrument 0x11. Volumes 1, 33 and 63 load as 0, 131 and 255.
TEST(LoaderDTM_2, Cells)
{
    // A zero operand changes some effects: 1, 2 and 0x0A are dropped, 5 becomes 3 and 6 becomes 4.
    // Effect 0x0E is unpacked, 0x93 giving effect 0x39 with operand 3, and effect 0 with an
    // operand becomes 0x20. Effect 0x0C clamps at 64 before scaling, so 0x50 gives 255.
    struct Case {
        Bytes stored;
        bool period;
        Bytes cell;
    } cases[] = {
        {{0x01, 0xAC, 0x00, 0x00}, true, {49, 0, 0, 0, 0, 0}},
        {{0x00, 0x00, 0x00, 0x00}, true, {0, 0, 0, 0, 0, 0}},
        {{0x11, 0xAC, 0x23, 0x45}, true, {49, 0x12, 0, 0, 0x03, 0x45}},
        {{0x61, 0xAC, 0x53, 0x45}, true, {49, 0x25, 0, 0, 0x03, 0x45}},   // bits 4 and 5 are the instrument's,
        {{0xD1, 0xAC, 0x53, 0x45}, true, {49, 0x15, 0, 0, 0x03, 0x45}},   // bits 6 and 7 are not
        {{0x41, 0x85, 0x13, 0x20}, false, {49, 0x11, 0x0C, 131, 0x03, 0x20}},
        {{0x40, 0x04, 0x10, 0x00}, false, {0, 1, 0x0C, 0, 0, 0}},
        {{0x0C, 0xFF, 0x20, 0x00}, false, {0, 0x32, 0x0C, 255, 0, 0}},
        {{0xFF, 0x00, 0x00, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0x9C, 0x00, 0x00, 0x00}, false, {120, 0, 0, 0, 0, 0}},
        {{0xA1, 0x00, 0x00, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0x0E, 0x93}, false, {0, 0, 0, 0, 0x39, 3}},
        {{0, 0, 0x0E, 0x00}, false, {0, 0, 0, 0, 0x30, 0}},
        {{0, 0, 0x00, 0x37}, false, {0, 0, 0, 0, 0x20, 0x37}},
        {{0, 0, 0x00, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0x01, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0x01, 0x05}, false, {0, 0, 0, 0, 0x01, 5}},
        {{0, 0, 0x02, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0x0A, 0x00}, false, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0x0A, 0x40}, false, {0, 0, 0, 0, 0x0A, 0x40}},
        {{0, 0, 0x05, 0x00}, false, {0, 0, 0, 0, 0x03, 0}},
        {{0, 0, 0x05, 0x01}, false, {0, 0, 0, 0, 0x05, 1}},
        {{0, 0, 0x06, 0x00}, false, {0, 0, 0, 0, 0x04, 0}},
        {{0, 0, 0x0C, 0x50}, false, {0, 0, 0, 0, 0x0C, 255}},
        {{0, 0, 0x0C, 0x20}, false, {0, 0, 0, 0, 0x0C, 128}},
        {{0, 0, 0x0F, 0x7D}, false, {0, 0, 0, 0, 0x0F, 0x7D}},
        {{0, 0, 0x0B, 0x02}, false, {0, 0, 0, 0, 0x0B, 0x02}},
        {{0, 0, 0x09, 0x10}, true, {0, 0, 0, 0, 0x09, 0x10}},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[6] = {};
        LoaderDTM_2::convertCell(c.stored.data(), c.period, cell);
        EXPECT_TRUE(Bytes(cell, cell + 6) == c.cell) << std::hex << (int)c.stored[0] << " " << (int)c.stored[1] << " "
                                                     << (int)c.stored[2] << " " << (int)c.stored[3];
    }
}

TEST(LoaderDTM_2, Patterns)
{
    DTMFile f;
    f.chunk("S.Q.", orders({1})).chunk("PATT", patt(2, 4, "\0\0\0\0"));
    f.chunk("DAPT", dapt(7, 4, Bytes(32, 0x11)));   // beyond the song's 4: skipped
    // Three rows of two channels need 24 bytes. The 8 stored fill row 0 and leave rows 1 and 2
    // empty. The period 0x1AC is note 49 and 0x194 is note 50.
    f.chunk("DAPT", dapt(1, 3, {0x01, 0xAC, 0x10, 0x00, 0x01, 0x94, 0x00, 0x00}));   // cut short
    f.chunk("DAPT", dapt(2, 0, {}));
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.patnum, 4);
    EXPECT_EQ(m->phead[7].patdata, nullptr);
    EXPECT_EQ(m->phead[0].patdata, nullptr) << "no data: validation makes it";
    const TXMPattern& p = m->phead[1];
    EXPECT_EQ(p.rows, 3);
    EXPECT_EQ(p.channum, 2);
    EXPECT_EQ(p.effnum, 2);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 1, 0, 1)[0], 50);
    EXPECT_EQ(cellAt(*m, 1, 1, 0)[0], 0);
    EXPECT_EQ(m->phead[2].rows, 64) << "no rows: an empty pattern";

    DTMFile rows;
    // 257 rows are refused rather than cut; the fixture below shows that 256 still load, even
    // without any cells.
    rows.chunk("PATT", patt(1, 1, "2.04")).chunk("DAPT", dapt(0, 257, {}));
    load(rows.bytes, Results::Unsupported);
    DTMFile most;
    most.chunk("S.Q.", orders({0})).chunk("PATT", patt(1, 1, "2.04")).chunk("DAPT", dapt(0, 256, {}));
    EXPECT_EQ(load(most.bytes)->phead[0].rows, 256);
}

TEST(LoaderDTM_2, SampleData)
{
    DTMFile f;
    f.chunk("S.Q.", orders({0})).chunk("PATT", patt(1, 1, "2.04"));
    f.chunk("INST", inst({Instrument(16), Instrument(0), Instrument(100), Instrument(8)}));
    // Data for instrument 9, which does not exist, and for instrument 1, which has no length, must
    // be passed over without reaching the samples of the others.
    played(f).chunk("DAIT", dait(9, wave(16)));    // no such instrument
    f.chunk("DAIT", dait(1, wave(16)));    // an instrument without a sample
    f.chunk("DAIT", dait(0, wave(16)));
    f.chunk("DAIT", dait(2, wave(40)));    // cut to its chunk
    f.chunk("XXXX", Bytes(100, 0x77));
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.smpnum, 3);
    ASSERT_NE(m->smp[0].sample, nullptr);
    EXPECT_EQ(m->smp[0].samplen, 16u);
    EXPECT_EQ(m->smp[0].sample[15], 75);
    // Sample 1 belongs to instrument 2, which claims 100 bytes. The length follows the data held,
    // so playback stays within it.
    EXPECT_EQ(m->smp[1].samplen, 40u) << "the chunk holds 40 bytes";
    EXPECT_EQ(m->smp[2].samplen, 0u) << "no data chunk: nothing to play";
    EXPECT_EQ(m->smp[2].sample, nullptr);

    // A file may end right after a chunk head.
    DTMFile ends = small();
    ends.text(ends.size(), "XXXX").be32(ends.size() + 4, 100);
    load(ends.bytes);
}

TEST(LoaderDTM_2, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("dtm", XModule::ModuleTypeDTM2, PeerFormat::DTM);
    // The peer comparison above takes the files as a group. This loop adds the exact title of one
    // of them, and checks nothing when that file is absent.
    const std::vector<std::string> files = testdataModules("dtm");
    for (const std::string& path : files) {
        if (path.find("format_dtm_2015") == std::string::npos)
            continue;
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0);
        EXPECT_EQ(std::string(m->header.name, 16), "DTM 2.015 Format");
    }
}

TEST(LoaderDTM_2, FixturesAreGenuineFiles)
{
    // Covers both cell layouts: a version other than "2.04" makes small() write periods. The
    // fixture format is thereby held against a second reader and not only against this loader.
    for (const char* version : {"2.04", ""}) {
        DTMFile f = small(version);
        expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeDTM2, PeerFormat::DTM);
    }
}

TEST(LoaderDTM_2, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("dtm");
}

TEST(LoaderDTM_2, LoadsAloneOrInsideALargerFileAlike)
{
    DTMFile f = small();
    Instrument wide(64);
    wide.bits = 16, wide.loopStart = 8, wide.loopLength = 40;
    // small() has already written an INST and a DAIT chunk; this longer list adds a 16-bit
    // instrument. The DAIT chunks then come in reverse, since the number and not the place ties
    // data to its instrument.
    f.chunk("INST", inst({Instrument(16), wide}));
    f.chunk("DAIT", dait(1, wave(64)));
    f.chunk("DAIT", dait(0, wave(16)));
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeDTM2);
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
}
