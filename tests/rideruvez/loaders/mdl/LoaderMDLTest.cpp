/*
 * Builds MDL modules in memory, loads them with LoaderMDL and compares the resulting XModule with
 * values worked out by hand. The free functions at the top each encode the body of one chunk kind,
 * MDLFile strings the chunks together behind the file head, and load() runs the loader and checks
 * its result code. Most fixtures start from small(), a file with one playable note, and add the
 * chunks under test. The version byte decides between two layouts, so the flag given to patterns()
 * and sampleList() has to match the version given to MDLFile. Two steps, unpackTrack and
 * convertCell, are also tested directly on tables of cases. Further tests work on real modules and
 * skip some checks when the test data is missing.
 */
#include "loaders/mdl/LoaderMDL.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// The head is five bytes, the magic and the version, and the chunks follow directly. The default
// version 0x11 selects layout 1.
struct MDLFile : ModuleBytes {
    explicit MDLFile(unsigned version = 0x11)
    {
        text(0, "DMDL").u8(4, version);
    }
    MDLFile& chunk(const std::string& id, const Bytes& data)
    {
        // The position is taken before anything is written, because size() grows with each write.
        // A chunk is a two-character id, a 32-bit little-endian size that does not count these six
        // bytes, and the body.
        const size_t at = size();
        text(at, id).le32(at + 2, (uint32_t)data.size()).raw(at + 6, data);
        reserve(at + 6 + data.size());
        return *this;
    }
};

// "IN": channel bytes for the channels given, the rest off.
Bytes info(const std::vector<unsigned>& orders, const std::vector<unsigned>& channels, unsigned speed = 6,
           unsigned tempo = 125, unsigned volume = 255, unsigned restart = 0, const std::string& name = "mdl test")
{
    // The 32 channel bytes start at 59, so the orders start at 59 + 32 = 91. The order count is
    // written separately at 52, which lets a test shorten the chunk and leave the count too high.
    ModuleBytes b;
    b.text(0, name).text(32, "composer").le16(52, orders.size()).le16(54, restart);
    b.u8(56, volume).u8(57, speed).u8(58, tempo);
    // Bit 7 switches a channel off and the lower bits are its panning, so 0x80 fills the channels
    // not given.
    for (unsigned c = 0; c < 32; c++)
        b.u8(59 + c, c < channels.size() ? channels[c] : 0x80);
    for (size_t i = 0; i < orders.size(); i++)
        b.u8(91 + i, orders[i]);
    b.reserve(91 + orders.size() + 8 * channels.size());
    return b.bytes;
}

// For layout 1 rows must be 1 to 256. A track number of 0 means no track, and 1 is the first track
// of the "TR" chunk.
struct Pattern {
    unsigned rows;
    std::vector<unsigned> tracks;
};

// "PA", layout 1 (layout 0: 32 track numbers each, rows ignored).
Bytes patterns(const std::vector<Pattern>& list, bool layout1 = true)
{
    ModuleBytes b;
    b.u8(0, list.size());
    size_t at = 1;
    for (const Pattern& p : list) {
        if (layout1) {
            // The row count is stored less one so that 256 fits a byte, as 255. The name takes 16
            // bytes, which puts the track numbers 18 bytes behind the start of the record.
            b.u8(at, p.tracks.size()).u8(at + 1, p.rows - 1).text(at + 2, "pattern");
            at += 18;
            for (unsigned t : p.tracks)
                b.le16(at, t), at += 2;
        } else {
            // Layout 0 has no count of its own per pattern, so unused channels must be written as
            // track 0 to keep each record at 64 bytes.
            for (unsigned c = 0; c < 32; c++)
                b.le16(at + 2 * c, c < p.tracks.size() ? p.tracks[c] : 0);
            at += 64;
        }
    }
    b.reserve(at);
    return b.bytes;
}

// A 16-bit count, then each track behind its own 16-bit length. The tracks carry no number: their
// position gives it, counted from 1.
Bytes tracks(const std::vector<Bytes>& packed)
{
    ModuleBytes b;
    b.le16(0, packed.size());
    for (const Bytes& t : packed) {
        const size_t at = b.size();
        b.le16(at, t.size());
        b.raw(at + 2, t);
    }
    return b.bytes;
}

// The defaults make an entry that covers the whole note range up to 119. In the envelope bytes bit
// 7 switches an envelope on, bit 6 takes over the entry's volume or panning, and the low bits are
// the envelope number. The 0x40 therefore means the entry's volume without an envelope of the
// file.
struct Entry {
    unsigned sample, lastNote = 119, volume = 255, volumeEnvelope = 0x40, pan = 64, panEnvelope = 0;
    unsigned fadeOut = 0, vibSpeed = 0, vibDepth = 0, vibSweep = 0, vibWave = 0, freqEnvelope = 0;
};

struct Instrument {
    unsigned number;
    std::vector<Entry> entries;
};

Bytes instruments(const std::vector<Instrument>& list)
{
    ModuleBytes b;
    b.u8(0, list.size());
    size_t at = 1;
    for (const Instrument& ins : list) {
        // An instrument header is 34 bytes: number, entry count and a 32-byte name. The entries
        // follow it directly, so the reader finds the next instrument only by counting them.
        b.u8(at, ins.number).u8(at + 1, ins.entries.size()).text(at + 2, "instrument " + std::to_string(ins.number));
        at += 34;
        for (const Entry& e : ins.entries) {
            b.u8(at, e.sample).u8(at + 1, e.lastNote).u8(at + 2, e.volume).u8(at + 3, e.volumeEnvelope);
            b.u8(at + 4, e.pan).u8(at + 5, e.panEnvelope).le16(at + 6, e.fadeOut).u8(at + 8, e.vibSpeed);
            // Byte 12 of the 14-byte entry is left at zero; the frequency envelope sits behind it
            // at 13.
            b.u8(at + 9, e.vibDepth).u8(at + 10, e.vibSweep).u8(at + 11, e.vibWave).u8(at + 13, e.freqEnvelope);
            at += 14;
        }
    }
    b.reserve(at);
    return b.bytes;
}

// Length and loop count bytes, for 16-bit samples too. In flags, bit 0 means 16 bits, bit 1 a loop
// of type 2 and bits 2 and 3 the packing: 0x09 is a 16-bit sample of packing 2.
struct Sample {
    unsigned number;
    uint32_t length, loopStart, loopLength, rate;
    unsigned volume, flags = 0;
    Bytes data;   // as stored in "SA" (packed: behind its 32-bit size)
    Sample(unsigned n, uint32_t len, uint32_t start = 0, uint32_t loop = 0, uint32_t c4 = 8363, unsigned vol = 255)
        : number(n), length(len), loopStart(start), loopLength(loop), rate(c4), volume(vol)
    {
    }
};

// Both layouts share the first 41 bytes: number, 32-byte name and 8-byte file name. The rate then
// takes four bytes in layout 1 and two in layout 0, which makes records of 59 and 57 bytes and
// shifts the fields behind it.
Bytes sampleList(const std::vector<Sample>& list, bool layout1 = true)
{
    ModuleBytes b;
    b.u8(0, list.size());
    size_t at = 1;
    for (const Sample& s : list) {
        b.u8(at, s.number).text(at + 1, "sample " + std::to_string(s.number)).text(at + 33, "file.wav");
        size_t r = at + 41;
        if (layout1)
            b.le32(r, s.rate), r += 4;
        else
            b.le16(r, s.rate), r += 2;
        b.le32(r, s.length).le32(r + 4, s.loopStart).le32(r + 8, s.loopLength).u8(r + 12, s.volume);
        b.u8(r + 13, s.flags);
        at = r + 14;
    }
    b.reserve(at);
    return b.bytes;
}

// The blocks carry no sample number and are told apart by order alone, so this must get the same
// list, in the same order, as sampleList().
Bytes sampleData(const std::vector<Sample>& list)
{
    ModuleBytes b;
    for (const Sample& s : list) {
        // The shift binds tighter than the mask: 0x09 >> 2 is 2, and 2 & 3 stays 2. Packing 3
        // means that nothing is stored, not even a size.
        const unsigned packing = s.flags >> 2 & 3;
        if (packing == 3)
            continue;
        if (packing)
            b.le32(b.size(), s.data.size());
        b.append(s.data);
    }
    return b.bytes;
}

// Least significant bit first, as the packer stores them.
struct BitWriter {
    Bytes bytes;
    size_t bit = 0;
    void put(uint32_t value, int n)
    {
        // A new byte is started when the bit position reaches the end, so the last byte is filled
        // up with zero bits.
        for (int i = 0; i < n; i++, bit++) {
            if (bit / 8 >= bytes.size())
                bytes.push_back(0);
            if (value & (1u << i))
                bytes[bit / 8] |= (unsigned char)(1 << (bit % 8));
        }
    }
    // One coded byte: sign, then three bits or a count of 16s and four bits.
    void code(unsigned char d)
    {
        const bool sign = d & 0x80;
        // The complement maps -1 to 0 and -128 to 127, so seven bits of magnitude are enough and
        // zero has a single code.
        const unsigned v = sign ? (unsigned char)~d : d;
        put(sign, 1);
        if (v < 8) {
            put(1, 1), put(v, 3);
            return;
        }
        put(0, 1);
        // Example for 37: 37 - 8 is 29, that is one 16 and a rest of 13. The bits are sign 0, long
        // form 0, one 0 for the 16, a closing 1, then 13 in four bits. Read back: 8 + 16 + 13 =
        // 37.
        for (unsigned k = 0; k < (v - 8) / 16; k++)
            put(0, 1);
        put(1, 1), put((v - 8) % 16, 4);
    }
};

Bytes mdlPack8(const std::vector<int>& values)
{
    BitWriter w;
    unsigned char last = 0;
    for (int v : values) {
        // The difference is taken modulo 256, so a step from 100 to -100 is stored as 56 and the
        // reader's byte addition wraps back to the right value.
        w.code((unsigned char)(v - last));
        last = (unsigned char)v;
    }
    return w.bytes;
}

// The low byte goes out as eight plain bits and just the high byte is coded as a difference. For a
// first value of -1000, which is 0xFC18, that is 0x18 plain and then 0xFC, whose complement 3
// takes the short form.
Bytes mdlPack16(const std::vector<int>& values)
{
    BitWriter w;
    unsigned char last = 0;
    for (int v : values) {
        const unsigned u = (unsigned)v & 0xFFFF;
        w.put(u & 0xFF, 8);
        w.code((unsigned char)((u >> 8) - last));
        last = (unsigned char)(u >> 8);
    }
    return w.bytes;
}

// Records of 33 bytes: number, 15 (distance, value) points, sustain, loop.
Bytes envelopes(const std::vector<Bytes>& records)
{
    ModuleBytes b;
    b.u8(0, records.size());
    for (size_t i = 0; i < records.size(); i++) {
        b.raw(1 + 33 * i, records[i]);
        b.reserve(1 + 33 * (i + 1));
    }
    return b.bytes;
}

// At most 15 points fit before the sustain byte at 31. Points not given stay zero and are expected
// not to be counted. The low four bits of sustain name the sustain point; loop holds the start
// point in its low and the end point in its high four bits.
Bytes envelopeRecord(unsigned number, const std::vector<std::pair<unsigned, unsigned>>& points, unsigned sustain = 0,
                     unsigned loop = 0)
{
    ModuleBytes b;
    b.u8(0, number);
    for (size_t k = 0; k < points.size(); k++)
        b.u8(1 + 2 * k, points[k].first).u8(2 + 2 * k, points[k].second);
    b.u8(31, sustain).u8(32, loop);
    return b.bytes;
}

// A song plays a pattern the file holds: `count` empty ones, for a fixture
// about other parts.
MDLFile& played(MDLFile& f, unsigned count = 1)
{
    // The patterns are written in layout 1, so f needs a version of 0x10 or above. The count must
    // exceed the highest order number that a test wants to keep.
    return f.chunk("PA", patterns(std::vector<Pattern>(count, Pattern{64, {}})));
}

std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    // The module is returned even when loading was meant to fail. A wrong result is recorded
    // without ending the test, so a caller may still go on to read the module.
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderMDL>(bytes, *m), want);
    return m;
}

// One pattern of one track: the cell's note 49 and instrument 1 on row 0.
MDLFile small(unsigned version = 0x11)
{
    MDLFile f(version);
    f.chunk("IN", info({0}, {0x40, 0x40}));
    // Versions from 0x10 on take layout 1. In layout 0 the 64 given here is not written, as its
    // patterns have 64 rows anyway.
    f.chunk("PA", patterns({{64, {1}}}, version >= 0x10));
    // 0x0F is a cell command: its low two bits are 3, and the remaining 3 is a mask naming the
    // first two fields, note and instrument.
    f.chunk("TR", tracks({{0x0F, 49, 1}}));
    return f;
}

Bytes wave(size_t n, int step = 3)
{
    Bytes d(n);
    // The values wrap at 256. With the default step, byte 3 is 9, which the tests use to see that
    // data arrived in place.
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * step);
    return d;
}

} // namespace

TEST(LoaderMDL, IdentificationAndVersions)
{
    EXPECT_STREQ(identifyWith<LoaderMDL>(small().bytes), "MDL");
    EXPECT_EQ(identifyWith<LoaderMDL>(small().text(0, "DMDM").bytes), nullptr);
    EXPECT_EQ(identifyWith<LoaderMDL>(small().text(0, "dmdl").bytes), nullptr);
    EXPECT_EQ(identifyWith<LoaderMDL>({'D', 'M', 'D', 'L', 0x11}), nullptr) << "the magic alone";

    // The high four bits of the version choose the layout and the low four are merely kept: 0x05
    // is read as layout 0 and 0x1F as layout 1. From 0x20 on the file is refused.
    for (unsigned v : {0x00u, 0x05u, 0x10u, 0x11u, 0x1Fu}) {
        auto m = load(small(v).bytes);
        EXPECT_EQ(m->header.ver, v);
        EXPECT_EQ(std::string(m->header.sig, 4), "DMDL");
        EXPECT_STREQ(m->header.tracker, "Digitracker 3");
    }
    for (unsigned v : {0x20u, 0x21u, 0xFFu})
        load(small(v).bytes, Results::Unsupported);
}

// "DMDL" and zeros, or a head cut before the patterns, made 7 s of silence;
// xmp refuses them, openmpt123 plays 0 s of them.
TEST(LoaderMDL, AFileThatHoldsNothingToPlayIsNoSong)
{
    for (size_t size : {102, 500, 4096}) {
        const std::vector<unsigned char> zeros = withZeros({'D', 'M', 'D', 'L', 0x11}, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderMDL>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    MDLFile f;
    f.chunk("IN", info({0}, {0x40}));
    // Order 0 names a pattern that is absent at this point. The check has to come before the call
    // of played(), which adds the pattern to this same f.
    load(f.bytes, Results::Corrupt);
    load(played(f).bytes);

    // This stays last because GTEST_SKIP leaves the test at once; the checks above then run even
    // without test data.
    if (!expectTestdataHeadCuts("mdl", "breaking.mdl", {{500, false}, {973, false}, {1200, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderMDL, SongChunk)
{
    MDLFile f;
    f.chunk("IN", info({0, 2, 1, 255}, {0x40, 0x7F, 0x00, 0x10}, 5, 140, 200, 2, "Song"));
    auto m = load(played(f).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "Song");
    EXPECT_EQ(h.ordnum, 4);
    EXPECT_EQ(h.ord[1], 2);
    EXPECT_EQ(h.ord[3], 255) << "orders as stored; validation drops those without a pattern";
    EXPECT_EQ(h.restart, 2);
    EXPECT_EQ(h.mainvol, 200) << "unscaled";
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.channum, 4);
    // Stored panning is doubled, so 0x10 gives 32 and 0x40 gives 128, but 0x7F must reach the
    // right edge at 255 instead of 254.
    const zp_ubyte pans[] = {128, 255, 0, 32};
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(h.pan[c], pans[c]) << c;

    // The count runs up to the last channel that is on, and channels that are off before it still
    // count: 0x80, 0, 0x80 gives 2.
    struct Case {
        std::vector<unsigned> channels;
        unsigned want;
    } cases[] = {
        {std::vector<unsigned>(32, 0x40), 32},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
        {{0x80, 0, 0x80}, 2},
        {{0x80}, 1},   // every channel off: one silent channel, as validation gives
    };
    for (const Case& c : cases) {
        MDLFile g;
        g.chunk("IN", info({0}, c.channels));
        EXPECT_EQ(load(played(g).bytes)->header.channum, c.want) << c.channels.size();
    }
    // The 32nd byte on counts 32 whatever the others say.
    std::vector<unsigned> last(32, 0x80);
    last[31] = 0x40;
    MDLFile g;
    g.chunk("IN", info({0}, last));
    EXPECT_EQ(load(played(g).bytes)->header.channum, 32);

    // More orders than the chunk holds or the list takes.
    MDLFile cut;
    Bytes in = info(std::vector<unsigned>(300, 1), {0x40});
    // The chunk now ends after 20 order bytes while its count still says 300, so the bytes present
    // must set the limit. The orders all name pattern 1, which is why two patterns are added
    // below.
    in.resize(91 + 20);
    cut.chunk("IN", in);
    EXPECT_EQ(load(played(cut, 2).bytes)->header.ordnum, 20);
    MDLFile many;
    many.chunk("IN", info(std::vector<unsigned>(300, 1), {0x40}));
    EXPECT_EQ(load(played(many, 2).bytes)->header.ordnum, 256);
}

TEST(LoaderMDL, UnpackingTracks)
{
    struct Row {
        unsigned row;
        Bytes cell;
    };
    // The low two bits of a packed byte choose the command and the upper six, x, are its argument:
    // 0 leaves x + 1 rows empty, 1 repeats the previous row x + 1 times, 2 copies row x, 3 reads
    // the fields whose bits are set in x. So 0x0C skips four rows, 0x05 repeats twice, 0x0E copies
    // row 3, and 0x63 with x = 24 reads fields 3 and 4.
    struct Case {
        const char* what;
        Bytes packed;
        bool ok;
        std::vector<Row> rows;   // every other row is empty
    } cases[] = {
        {"note and instrument", {0x0F, 0x31, 0x05}, true, {{0, {0x31, 5, 0, 0, 0, 0}}}},
        {"a field beyond the packed bytes", {0x0F, 0x31, 0x05, 0x07}, false, {}},
        {"repeat twice", {0x0F, 0x31, 0x05, 0x05}, true,
         {{0, {0x31, 5, 0, 0, 0, 0}}, {1, {0x31, 5, 0, 0, 0, 0}}, {2, {0x31, 5, 0, 0, 0, 0}}}},
        {"four empty rows, then a cell", {0x0C, 0xFF, 1, 2, 3, 4, 5, 6}, true, {{4, {1, 2, 3, 4, 5, 6}}}},
        {"row 3 copied", {0x0C, 0x07, 9, 0x0E}, true, {{4, {9, 0, 0, 0, 0, 0}}, {5, {0, 0, 0, 0, 0, 0}}}},
        {"row 3 copied where it stands", {0x08, 0x07, 9, 0x0E}, true, {{3, {9, 0, 0, 0, 0, 0}}, {4, {9, 0, 0, 0, 0, 0}}}},
        {"a repeat at row 0 repeats an empty row", {0x09, 0x07, 7}, true, {{3, {7, 0, 0, 0, 0, 0}}}},
        {"only the fields named, in order", {0x63, 0x21, 0x40}, true, {{0, {0, 0, 0, 0x21, 0x40, 0}}}},
        {"nothing", {}, true, {}},
        {"empty rows", {0xFC, 0xFC, 0xFC, 0xFC, 0x07, 1}, true, {{256, {}}}},
        {"rows past 255 dropped", {0xFC, 0xFC, 0xFC, 0xF8, 0x07, 1, 0x07, 2, 0x07, 3}, true, {{255, {1, 0, 0, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        // The buffer starts out as 0xEE, not zero, so a row that unpackTrack leaves untouched
        // shows up as a difference.
        std::vector<zp_ubyte> cells(LoaderMDL::TrackRows * LoaderMDL::TrackCellSize, 0xEE);
        EXPECT_EQ(LoaderMDL::unpackTrack(c.packed.data(), (zp_uint32)c.packed.size(), cells.data()), c.ok) << c.what;
        if (!c.ok)
            continue;
        std::vector<zp_ubyte> want(cells.size(), 0);
        // Row 256 appears in the table for a cell that falls behind the track. It is left out here
        // because it would lie beyond the end of the buffer.
        for (const Row& r : c.rows)
            if (r.row < 256)
                std::copy(r.cell.begin(), r.cell.end(), want.begin() + r.row * 6);
        EXPECT_TRUE(cells == want) << c.what;
    }

    // Through a load: a track that runs past its bytes, or packs more than any
    // 256 rows need, refuses the file.
    MDLFile over = small();
    over.chunk("TR", tracks({{0x0F, 0x31, 0x05, 0x07}}));
    load(over.bytes, Results::Unsupported);
    MDLFile big = small();
    // A row needs at most a command byte and six fields, so 256 rows need no more than 1792 bytes.
    // The limit tested is 2048, which still loads, and 2049 is refused.
    big.chunk("TR", tracks({Bytes(2049, 0)}));
    load(big.bytes, Results::Unsupported);
    MDLFile most = small();
    most.chunk("TR", tracks({Bytes(2048, 0)}));
    load(most.bytes);

    // A track the end of the file cuts: what is missing reads as zeros (empty
    // rows), never as bytes behind the data (a fuzz finding).
    MDLFile cut = small();
    cut.chunk("TR", tracks({{0x07, 50, 0x7C}}));
    // The last byte, 0x7C, is gone while the track's length still says three. A zero in its place
    // is the command for one empty row, so note 50 on row 0 survives.
    cut.bytes.resize(cut.size() - 1);
    auto m = load(cut.bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 50);
}

TEST(LoaderMDL, Cells)
{
    // Notes above 120 become the key off, 121, and the volume beside one is dropped. A volume of 0
    // gives no command, 1 gives silence and 255 stays 255.
    struct Case {
        // The effects byte holds two effects: the low four bits go with operand 1, the high four
        // with operand 2. Numbers 1 and 2 mean different things in each place: 0x12 becomes 0x44
        // and 0x45, while 0x21 would not simply swap them.
        Bytes track;   // note, instrument, volume, effects, operand 1, operand 2
        // The slots are pairs of effect and operand: volume first, then the two effects. A sample
        // offset, effect 0x0E with an operand of 0xF0 and above, needs the other operand as well:
        // 0xF3 with 0x40 gives 0x1F 0x40 in the second slot and the 3 in the third, unless the
        // other effect keeps that slot.
        Bytes cell;    // note, instrument, three slots
    } cases[] = {
        {{255, 0, 40, 0, 0, 0}, {121, 0, 0, 0, 0, 0, 0, 0}},
        {{121, 3, 0, 0, 0, 0}, {121, 3, 0, 0, 0, 0, 0, 0}},
        {{120, 3, 1, 0, 0, 0}, {120, 3, 0x0C, 0, 0, 0, 0, 0}},
        {{0, 0, 255, 0, 0, 0}, {0, 0, 0x0C, 255, 0, 0, 0, 0}},
        {{0, 0, 0, 0x08, 127, 0}, {0, 0, 0, 0, 0x08, 255, 0, 0}},
        {{0, 0, 0, 0x08, 200, 0}, {0, 0, 0, 0, 0x08, 255, 0, 0}},
        {{0, 0, 0, 0x80, 0, 64}, {0, 0, 0, 0, 0, 0, 0x08, 128}},
        {{0, 0, 0, 0x0C, 1, 0}, {0, 0, 0, 0, 0x10, 0, 0, 0}},
        {{0, 0, 0, 0x0C, 0, 0}, {0, 0, 0, 0, 0x10, 0, 0, 0}},
        {{0, 0, 0, 0xC0, 0, 255}, {0, 0, 0, 0, 0, 0, 0x10, 255}},
        {{0, 0, 0, 0xF1, 0x10, 0x06}, {0, 0, 0, 0, 0x43, 0x10, 0x1C, 0x06}},
        {{0, 0, 0, 0x12, 0x11, 0x22}, {0, 0, 0, 0, 0x44, 0x11, 0x45, 0x22}},
        {{0, 0, 0, 0x23, 0x11, 0x22}, {0, 0, 0, 0, 0x03, 0x11, 0x46, 0x22}},
        {{0, 0, 0, 0x34, 0x11, 0x22}, {0, 0, 0, 0, 0x04, 0x11, 0x1B, 0x22}},
        {{0, 0, 0, 0x45, 0x11, 0x22}, {0, 0, 0, 0, 0x20, 0x11, 0x07, 0x22}},
        {{0, 0, 0, 0x56, 0x11, 0x22}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0x77, 0x11, 0x22}, {0, 0, 0, 0, 0x16, 0x11, 0x16, 0x22}},
        {{0, 0, 0, 0xA9, 0x11, 0x22}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0xDB, 0x11, 0x22}, {0, 0, 0, 0, 0x0B, 0x11, 0x0D, 0x22}},
        {{0, 0, 0, 0x0F, 0x11, 0}, {0, 0, 0, 0, 0x1C, 0x11, 0, 0}},
        {{0, 0, 0, 0xE0, 0x40, 0xF3}, {0, 0, 0, 0, 0x1F, 0x40, 0, 3}},
        {{0, 0, 0, 0x0E, 0xF3, 0x40}, {0, 0, 0, 0, 0x1F, 0x40, 0, 3}},
        {{0, 0, 0, 0x1E, 0xF3, 0x40}, {0, 0, 0, 0, 0x1F, 0x40, 0x45, 0x40}},
        {{0, 0, 0, 0xE1, 0x40, 0xF3}, {0, 0, 0, 0, 0x1F, 0x40, 0, 3}},
        {{0, 0, 0, 0x0E, 0x62, 0}, {0, 0, 0, 0, 0x36, 2, 0, 0}},
        {{0, 0, 0, 0x0E, 0x12, 0}, {0, 0, 0, 0, 0x1E, 0x12, 0, 0}},
        {{0, 0, 0, 0x0E, 0xB5, 0}, {0, 0, 0, 0, 0x1E, 0xB5, 0, 0}},
        {{0, 0, 0, 0x0E, 0x82, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0xE0, 0, 0x73}, {0, 0, 0, 0, 0, 0, 0x37, 3}},
        {{0, 0, 0, 0xE0, 0, 0x94}, {0, 0, 0, 0, 0, 0, 0x39, 4}},
        {{0, 0, 0, 0xE0, 0, 0xC5}, {0, 0, 0, 0, 0, 0, 0x3C, 5}},
        {{0, 0, 0, 0xE0, 0, 0xD6}, {0, 0, 0, 0, 0, 0, 0x3D, 6}},
        {{0, 0, 0, 0xE0, 0, 0xE7}, {0, 0, 0, 0, 0, 0, 0x3E, 7}},
        {{0, 0, 0, 0xE0, 0, 0x01}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The cell starts at zero, so slots that a case leaves empty compare equal to the zeros in
        // the table.
        zp_ubyte cell[8] = {};
        LoaderMDL::convertCell(c.track.data(), cell);
        EXPECT_TRUE(Bytes(cell, cell + 8) == c.cell)
            << std::hex << (int)c.track[0] << " " << (int)c.track[3] << " " << (int)c.track[4] << " " << (int)c.track[5];
    }
}

TEST(LoaderMDL, PatternsNameTracks)
{
    MDLFile f;
    f.chunk("IN", info({0, 1}, std::vector<unsigned>(6, 0x40)));
    // Pattern 0: tracks on channels 0-3 only; pattern 1: a track the file does
    // not hold, a track of number 0, and more than 32 names.
    std::vector<unsigned> many(40, 2);
    many[0] = 9, many[1] = 0;
    f.chunk("PA", patterns({{32, {1, 2, 1, 2}}, {256, many}}));
    // In track 1, 0x7C skips 32 rows after row 0, so note 50 stands on row 33. That is outside the
    // 32 rows of pattern 0 and must not be written there.
    f.chunk("TR", tracks({{0x0F, 49, 1, 0x7C, 0x07, 50}, {0x07, 60}}));
    auto m = load(f.bytes);
    ASSERT_EQ(m->header.patnum, 2);
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.rows, 32);
    EXPECT_EQ(p.channum, 6);
    // One slot for the volume column and two for the effects, the same three that convertCell
    // fills.
    EXPECT_EQ(p.effnum, 3);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 60);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 0, 4)[0], 0) << "no track listed";
    EXPECT_EQ(cellAt(*m, 0, 0, 5)[0], 0);
    EXPECT_EQ(cellAt(*m, 0, 31, 0)[0], 0) << "row 32 lies beyond the pattern";
    EXPECT_EQ(m->phead[1].rows, 256);
    EXPECT_EQ(cellAt(*m, 1, 32, 0)[0], 0) << "track 9 does not exist";
    EXPECT_EQ(cellAt(*m, 1, 0, 1)[0], 0) << "track 0 is none";
    // Channel 5 names track 2, so the two unusable names in front of it and the surplus names
    // behind do not shift the others.
    EXPECT_EQ(cellAt(*m, 1, 0, 5)[0], 60);

    // Layout 0: 64 rows, 32 track numbers each.
    MDLFile g(0x00);
    g.chunk("IN", info({0}, {0x40, 0x40}));
    g.chunk("PA", patterns({{0, {0, 1}}}, false));
    g.chunk("TR", tracks({{0x07, 30}}));
    auto n = load(g.bytes);
    EXPECT_EQ(n->phead[0].rows, 64);
    EXPECT_EQ(cellAt(*n, 0, 0, 1)[0], 30);

    // The chunks may come in any order.
    MDLFile h;
    // Tracks come before the patterns that name them, and the channel count comes last. Cells can
    // therefore not be built while the pattern chunk is being read.
    h.chunk("TR", tracks({{0x07, 30}}));
    h.chunk("PA", patterns({{64, {1}}}));
    h.chunk("IN", info({0}, {0x40, 0x40}));
    EXPECT_EQ(cellAt(*load(h.bytes), 0, 0, 0)[0], 30);
}

TEST(LoaderMDL, Envelopes)
{
    MDLFile f = small();
    f.chunk("VE", envelopes({envelopeRecord(3, {{1, 63}, {4, 0}}, 0x31, 0x21),
                             envelopeRecord(1, {{2, 32}, {1, 10}, {3, 20}}, 0x02)}));
    f.chunk("FE", envelopes({}));
    f.chunk("PE", envelopes({envelopeRecord(0, std::vector<std::pair<unsigned, unsigned>>(15, {1, 32}))}));
    auto m = load(f.bytes);
    // Layout 1 adds the default envelope behind the file's.
    EXPECT_EQ(m->header.volenvnum, 5);
    ASSERT_EQ(m->numVEnvs, 5u);
    const TEnvelope& e = m->venvs[3];
    EXPECT_EQ(e.num, 2);
    // Times are the running sum of the distances less one. The first record gives 1 - 1 = 0 and 1
    // + 4 - 1 = 4; the second ends at 2 + 1 + 3 - 1 = 5.
    EXPECT_EQ(e.env[0][0], 0);
    EXPECT_EQ(e.env[0][1], 256);
    EXPECT_EQ(e.env[1][0], 4);
    EXPECT_EQ(e.env[1][1], 0);
    EXPECT_EQ(e.sustain, 1);
    EXPECT_EQ(e.loops, 1);
    EXPECT_EQ(e.loope, 2);
    // Bits 0x10 and 0x20 of the sustain byte switch sustain and loop on, and the lowest type bit
    // is set regardless. So 0x31 gives type 7 with sustain point 1, while 0x02 gives type 1.
    EXPECT_EQ(e.type, 0x07);
    const TEnvelope& d = m->venvs[1];
    EXPECT_EQ(d.num, 3);
    EXPECT_EQ(d.env[2][0], 5);
    // Values 0 to 63 are scaled to 0 to 256 in 16-bit fixed point. The factor is 256 / 63 rounded
    // up, so that 63 reaches 256 after the shift; 10 gives 40.
    EXPECT_EQ(d.env[1][1], (10 * 266306) >> 16);
    EXPECT_EQ(d.type, 0x01) << "always on";
    EXPECT_EQ(m->venvs[0].num, 0) << "numbers no record gives stay empty";
    const TEnvelope& def = m->venvs[4];
    EXPECT_EQ(def.num, 2);
    EXPECT_EQ(def.env[1][0], 128);
    EXPECT_EQ(def.env[1][1], 256);
    // Type 5 is on plus loop, without sustain.
    EXPECT_EQ(def.loope, 1);
    EXPECT_EQ(def.type, 5);
    EXPECT_EQ(m->header.frqenvnum, 1) << "a chunk without records leaves one empty envelope";
    EXPECT_EQ(m->numFEnvs, 1u);
    EXPECT_EQ(m->fenvs[0].num, 0);
    EXPECT_EQ(m->header.panenvnum, 1);
    // With 15 points the next byte is already the sustain byte, so a reader that looked for one
    // more point would take sustain and loop as its values.
    EXPECT_EQ(m->penvs[0].num, 15) << "at most 15 points";

    // A second chunk of a kind replaces the list (the old one is freed).
    MDLFile g = small(0x00);
    g.chunk("VE", envelopes({envelopeRecord(7, {{1, 10}})}));
    g.chunk("VE", envelopes({envelopeRecord(0, {{1, 20}})}));
    auto n = load(g.bytes);
    // Were the two lists merged, number 7 of the first chunk would make this 8.
    EXPECT_EQ(n->header.volenvnum, 1) << "layout 0 has no default envelope";
    EXPECT_EQ(n->venvs[0].env[0][1], (20 * 266306) >> 16);
}

TEST(LoaderMDL, InstrumentsAndTheirSamples)
{
    MDLFile f = small();
    Entry low{1};
    // 0xC5 switches envelope 5 on and takes over the entry's volume, and 0x85 further down does
    // the first without the second. The loaded numbers count from 1 with 0 for none, so both are
    // expected as 6.
    low.lastNote = 59, low.volumeEnvelope = 0xC5, low.panEnvelope = 0xC2, low.pan = 127, low.volume = 128;
    low.fadeOut = 0x1234, low.vibSpeed = 1, low.vibDepth = 2, low.vibSweep = 3, low.vibWave = 4, low.freqEnvelope = 0x81;
    Entry high{2};
    high.lastNote = 119, high.volumeEnvelope = 0x85, high.volume = 0, high.pan = 200;
    Entry plain{3};
    plain.lastNote = 200, plain.volumeEnvelope = 0x00;
    f.chunk("II", instruments({{1, {low, high}}, {3, {plain}}}));
    Sample a{1, 10};
    a.data = wave(10);
    Sample b{2, 2000, 400, 800};
    b.flags = 0x01;
    b.data = wave(2000);
    Sample c{3, 20, 4, 8, 16726};
    c.flags = 0x02;
    c.data = wave(20, 5);
    std::vector<Sample> list = {a, b, c};
    f.chunk("IS", sampleList(list));
    f.chunk("SA", sampleData(list));
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 3);
    EXPECT_EQ(h.smpnum, 3);
    EXPECT_EQ(std::string(m->instr[0].name, 12), "instrument 1");
    EXPECT_EQ(m->instr[0].samp, 2);
    // Samples are numbered in the order in which the entries name them. The first entry ends at
    // note 59, so the next one starts at 60 and runs up to its own last note.
    EXPECT_EQ(m->instr[0].snum[0], 0);
    EXPECT_EQ(m->instr[0].snum[59], 0);
    EXPECT_EQ(m->instr[0].snum[60], 1);
    EXPECT_EQ(m->instr[0].snum[119], 1);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(m->instr[2].snum[119], 2) << "a last note above 119 counts as 119";

    const zp_uword defaultEnvelope = h.volenvnum;
    // There is no volume envelope chunk here, so the default is the sole one. Entries with bit 7
    // clear get it, whereas their panning and frequency envelopes stay 0.
    EXPECT_EQ(defaultEnvelope, 1);
    const TXMSample& x = m->smp[0];
    EXPECT_EQ(x.venvnum, 6);
    EXPECT_EQ(x.flags, 0x03);
    EXPECT_EQ(x.penvnum, 3);
    EXPECT_EQ(x.fenvnum, 2);
    // Stored volumes come out one lower, 128 as 127, and 0 must stay 0 rather than wrap around.
    EXPECT_EQ(x.vol, 127);
    EXPECT_EQ(x.pan, 255);
    EXPECT_EQ(x.volfade, 0x1234);
    EXPECT_EQ(x.vibrate, 1);
    EXPECT_EQ(x.vibdepth, 2);
    EXPECT_EQ(x.vibsweep, 3);
    EXPECT_EQ(x.vibtype, 4);
    EXPECT_EQ(std::string(x.name, 8), "sample 1");
    ASSERT_NE(x.sample, nullptr);
    EXPECT_EQ(x.samplen, 10u);
    EXPECT_EQ(x.sample[3], 9);

    const TXMSample& y = m->smp[1];
    EXPECT_EQ(y.venvnum, 6);
    EXPECT_EQ(y.flags, 0) << "bit 6 clear: the sample's volume is not taken";
    EXPECT_EQ(y.vol, 0) << "volume 0 is silence, not 254";
    EXPECT_EQ(y.pan, 255) << "panning above 127 is the right edge, not a wrap";
    // Bytes become sample frames for 16 bits: 2000 gives 1000, and the loop of 400 and 800 gives
    // 200 and 400. Type 0x11 is the 16-bit bit plus a forward loop.
    EXPECT_EQ(y.samplen, 1000u);
    EXPECT_EQ(y.loopstart, 200u);
    EXPECT_EQ(y.looplen, 400u);
    EXPECT_EQ(y.type, 0x11);

    const TXMSample& z = m->smp[2];
    EXPECT_EQ(z.venvnum, defaultEnvelope);
    EXPECT_EQ(z.penvnum, 0);
    EXPECT_EQ(z.type, 0x02);
    // 16726 is exactly twice 8363, one octave, hence twelve semitones and no finetune.
    EXPECT_EQ(z.relnote, 12);
    EXPECT_EQ(z.finetune, 0);

    // Instrument number 0 refuses the file.
    MDLFile bad = small();
    bad.chunk("II", instruments({{0, {low}}}));
    load(bad.bytes, Results::Unsupported);
}

TEST(LoaderMDL, OneSampleForSeveralEntries)
{
    // Two instruments use sample 1: each gets a sample of its own, the second
    // a copy of the data. A list entry no instrument names is dropped.
    MDLFile f = small();
    Entry whole{1};
    Entry low{1};
    low.lastNote = 59;
    // Instrument 2 splits its range: sample 1 up to note 59 and sample 4 from 60 on. With
    // instrument 1's entry that makes samples 0, 1 and 2, and the second list entry of number 4
    // makes sample 3.
    f.chunk("II", instruments({{1, {whole}}, {2, {low, Entry{4}}}}));
    Sample a{1, 8};
    a.data = wave(8);
    Sample unused{2, 100};
    unused.data = wave(100);
    Sample twice{4, 3};
    twice.data = {5, 6, 7};
    Sample twice2{4, 2};
    twice2.data = {8, 9};
    std::vector<Sample> list = {a, unused, twice, twice2};
    f.chunk("IS", sampleList(list));
    f.chunk("SA", sampleData(list));
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.smpnum, 4);
    ASSERT_NE(m->smp[0].sample, nullptr);
    ASSERT_NE(m->smp[1].sample, nullptr);
    EXPECT_NE(m->smp[0].sample, m->smp[1].sample) << "no two samples share memory";
    EXPECT_EQ(std::memcmp(m->smp[0].sample, m->smp[1].sample, 8), 0);
    EXPECT_EQ(m->instr[1].snum[0], 1);
    EXPECT_EQ(m->smp[2].samplen, 3u) << "each list entry of a number is a sample";
    EXPECT_EQ(m->smp[3].samplen, 2u);
    EXPECT_EQ(m->smp[3].sample[1], 9);
    EXPECT_EQ(m->instr[1].snum[119], 2) << "the note range points at the first sample made";
    int blocks = 0;
    // One block remains for each of the four samples, including the copy. A fifth would be the
    // data of list entry 2, which has to be read to reach what follows but has no user.
    for (int i = 0; i < m->samplePoolCount; i++)
        blocks += m->samplePool[i] != nullptr;
    EXPECT_EQ(blocks, 4) << "the unused entry's data is freed";
}

TEST(LoaderMDL, Layout0)
{
    MDLFile f = small(0x05);
    // Layout 0 has no instrument chunk in this file: the list itself makes the instruments. Sample
    // number 5 fills instrument 5 over the whole note range and gives it its name, while the
    // sample takes the file name.
    Sample a{5, 6, 0, 0, 8363, 129};
    a.data = wave(6);
    Sample b{2, 4, 1, 2, 16726, 1};
    b.data = wave(4);
    // Number 0 still yields a sample, so three are counted, but no instrument belongs to it.
    Sample none{0, 4};
    none.data = wave(4);
    std::vector<Sample> list = {a, b, none};
    f.chunk("IS", sampleList(list, false));
    f.chunk("SA", sampleData(list));
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 5);
    EXPECT_EQ(h.smpnum, 3);
    EXPECT_EQ(m->instr[4].samp, 1);
    EXPECT_EQ(m->instr[4].snum[0], 0);
    EXPECT_EQ(m->instr[4].snum[119], 0);
    EXPECT_EQ(std::string(m->instr[4].name, 8), "sample 5");
    EXPECT_EQ(m->instr[1].snum[60], 1);
    EXPECT_EQ(m->instr[0].samp, 0);
    EXPECT_EQ(std::string(m->smp[0].name), "file.wav");
    EXPECT_EQ(m->smp[0].vol, 128);
    EXPECT_EQ(m->smp[0].flags, 1);
    EXPECT_EQ(m->smp[1].vol, 0);
    EXPECT_EQ(m->smp[1].relnote, 12);
    EXPECT_EQ(m->smp[1].type, 1);
    EXPECT_EQ(m->smp[1].loopstart, 1u);
    EXPECT_EQ(m->smp[1].looplen, 2u);
    EXPECT_EQ(m->header.volenvnum, 0);
}

TEST(LoaderMDL, SampleData)
{
    std::vector<int> v8, v16;
    for (int i = 0; i < 300; i++) {
        // The 8-bit values rise by 37 or 38 modulo 256, so after the first their differences take
        // the packer's long form. The high bytes of the 16-bit values rise by 3 or 4 and take the
        // short form.
        v8.push_back((zp_sbyte)(i * 37 + (i >> 3)));
        v16.push_back((zp_sword)(i * 997 - (i >> 2) * 5));
    }
    Bytes plain16(600);
    for (int i = 0; i < 300; i++)
        plain16[2 * i] = (unsigned char)(v16[i] & 0xFF), plain16[2 * i + 1] = (unsigned char)((v16[i] >> 8) & 0xFF);
    Bytes plain8(v8.begin(), v8.end());
    Sample s8{1, 300};
    s8.data = plain8;
    Sample s16{2, 600};
    s16.flags = 0x01, s16.data = plain16;
    Sample p8{3, 300};
    p8.flags = 0x04, p8.data = mdlPack8(v8);
    Sample p16{4, 600};
    p16.flags = 0x09, p16.data = mdlPack16(v16);
    Sample none{5, 100};
    none.flags = 0x0C;
    Sample after{6, 3};
    after.data = {1, 2, 3};
    // Samples are found by list position, not number: the data-less sample 5 is at index 3 and
    // packed sample 4 at index 4. It stands before two samples with data, so reading any bytes for
    // it would spoil both.
    std::vector<Sample> list = {s8, s16, p8, none, p16, after};
    MDLFile f = small(0x05);
    f.chunk("IS", sampleList(list, false));
    f.chunk("SA", sampleData(list));
    auto m = load(f.bytes);
    for (int k : {0, 2}) {
        const TXMSample& s = m->smp[k];
        ASSERT_EQ(s.samplen, 300u) << k;
        bool same = true;
        for (int i = 0; i < 300; i++)
            same = same && ((const zp_sbyte*)s.sample)[i] == v8[i];
        EXPECT_TRUE(same) << k;
    }
    for (int k : {1, 4}) {
        const TXMSample& s = m->smp[k];
        ASSERT_EQ(s.samplen, 300u) << k;
        ASSERT_TRUE(s.is16Bit());
        bool same = true;
        for (int i = 0; i < 300; i++)
            same = same && ((const zp_sword*)s.sample)[i] == v16[i];
        EXPECT_TRUE(same) << k;
    }
    EXPECT_EQ(m->smp[3].samplen, 0u) << "packing 3: no data";
    EXPECT_EQ(m->smp[3].sample, nullptr);
    ASSERT_EQ(m->smp[5].samplen, 3u);
    EXPECT_EQ(m->smp[5].sample[2], 3) << "the data behind a data-less sample";

    // A sample the file cuts short keeps what is there; one with nothing left
    // has no data and length 0.
    Sample longer{1, 100, 10, 200};
    longer.data = wave(40);
    Sample missing{2, 50};
    std::vector<Sample> cut = {longer, missing};
    MDLFile g = small(0x05);
    g.chunk("IS", sampleList(cut, false));
    g.chunk("SA", sampleData(cut));
    auto n = load(g.bytes);
    EXPECT_EQ(n->smp[0].samplen, 40u);
    EXPECT_EQ(n->smp[0].loopstart, 10u);
    // The loop is cut with the data: 40 bytes less the start at 10 leave 30 of the 200 asked for.
    EXPECT_EQ(n->smp[0].looplen, 30u);
    EXPECT_EQ(n->smp[1].samplen, 0u);
    EXPECT_EQ(n->smp[1].sample, nullptr);
}

TEST(LoaderMDL, MessageAndOtherChunks)
{
    MDLFile f = small();
    f.chunk("ME", {'H', 'e', 'l', 'l', 'o', 13, 'x'});
    f.chunk("ZZ", Bytes(100, 0xFF));
    f.chunk("PN", {'a', 'b'});
    auto m = load(f.bytes);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "Hello\rx");
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49) << "unknown chunks are skipped";

    // A message longer than the file: cut to it.
    MDLFile g = small();
    const size_t at = g.size();
    // Written by hand, because chunk() would store the true size.
    g.text(at, "ME").le32(at + 2, 0x7FFFFFFF).text(at + 6, "abc");
    EXPECT_STREQ(load(g.bytes)->message, "abc");
}

TEST(LoaderMDL, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("mdl", XModule::ModuleTypeMDL, PeerFormat::MDL);
}

TEST(LoaderMDL, RealFiles)
{
    const std::vector<std::string> files = testdataModules("mdl");
    if (files.empty())
        GTEST_SKIP() << "no test data";
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        // The checks go by file name. Any other module in the directory is expected to be version
        // 0x00 with 17 samples, so a file of another kind needs a branch of its own.
        if (path.find("PERIOD") != std::string::npos) {
            // Layout 1 with volume, panning and frequency envelopes and packed samples.
            EXPECT_EQ(m->header.ver, 0x11);
            EXPECT_EQ(m->header.volenvnum, 3) << "two of the file's and the default";
            EXPECT_EQ(m->header.panenvnum, 2);
            EXPECT_EQ(m->header.frqenvnum, 1);
            EXPECT_EQ(m->smp[0].samplen, 66u);
            EXPECT_EQ(m->smp[0].venvnum, 3) << "the default envelope";
        } else {
            EXPECT_EQ(m->header.ver, 0x00);
            EXPECT_EQ(m->header.smpnum, 17);
        }
    }
}

TEST(LoaderMDL, FixturesAreIdentifiedThroughTheRegistry)
{
    MDLFile f = small();
    Sample a{1, 10};
    a.data = wave(10);
    f.chunk("II", instruments({{1, {Entry{1}}}}));
    f.chunk("IS", sampleList({a}));
    f.chunk("SA", sampleData({a}));
    // The whole size is passed beside the head, so identification can judge the file's length
    // without having all its bytes.
    EXPECT_STREQ(XModule::identifyModule(f.head().data(), (zp_uint32)f.bytes.size()), "MDL");
    auto m = std::make_unique<XModule>();
    MemoryFile file(f.bytes);
    ASSERT_EQ(m->loadModule(file), 0);
    EXPECT_EQ(m->type, XModule::ModuleTypeMDL);
    checkLoadedModule(*m, "fixture");
}

TEST(LoaderMDL, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("mdl");
}

TEST(LoaderMDL, LoadsAloneOrInsideALargerFileAlike)
{
    MDLFile f;
    f.chunk("IN", info({0, 0}, {0x40, 0x20}));
    f.chunk("ME", {'m', 's', 'g'});
    f.chunk("PA", patterns({{16, {1, 2}}}));
    f.chunk("TR", tracks({{0x3F, 49, 1, 60, 0x1E, 0x13, 0xF2}, {0x07, 61}}));
    Entry e{1};
    e.volumeEnvelope = 0x80;
    f.chunk("II", instruments({{1, {e}}}));
    Sample a{1, 200, 20, 100};
    a.flags = 0x04;
    std::vector<int> v(200);
    for (int i = 0; i < 200; i++)
        v[i] = i * 3;
    a.data = mdlPack8(v);
    f.chunk("IS", sampleList({a}));
    f.chunk("SA", sampleData({a}));
    // The envelope chunk comes after the instrument that names envelope 0, so that reference has
    // to hold whichever chunk is read first.
    f.chunk("VE", envelopes({envelopeRecord(0, {{1, 63}, {10, 0}})}));
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeMDL);
    // A silent fixture would prove little about equal playback, so it must be audible as well.
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
}
