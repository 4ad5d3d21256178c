/*
 * Checks the two AMS readers, LoaderAMSv1 for Extreme Tracker and LoaderAMSv2 for Velvet Studio,
 * and the code they share for unpacking, effects and pattern data. The shared functions are called
 * directly with short byte lists. The readers get whole files from V1File and V2File, which write
 * their parts one behind the other without an offset table, so the reader must size each part
 * correctly to find the next. Many tests therefore check something that stands behind the part
 * they are about. Packed samples come from amsPackedBlock, and some are then damaged by hand.
 */
#include "loaders/ams/LoaderAMS.h"
#include "loaders/ams/LoaderAMSv1.h"
#include "loaders/ams/LoaderAMSv2.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/AMSPacker.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
using LoaderSupport::ByteView;
typedef std::vector<unsigned char> Bytes;

namespace {

// The length goes into a single byte, so a string may have 255 characters at most; an empty one
// takes just the byte 0.
void pascal(ModuleBytes& b, const std::string& s)
{
    const size_t at = b.size();
    b.u8(at, s.size()).text(at + 1, s);
}

// The term i >> 4 grows every 16 bytes, so the data does not simply repeat after 256. With step 9,
// byte 29 is 261 + 1 = 262, stored as 6.
Bytes wave(size_t n, int step = 9)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * step + (i >> 4));
    return d;
}

// --- Extreme Tracker -----------------------------------------------------------

struct V1Sample {
    // Lengths count frames, not bytes: a 16-bit sample of 300 frames brings 600 bytes of data. In
    // `flags` the tests use 0x01 for packed and 0x80 for 16-bit data.
    uint32_t length, loopStart = 0, loopEnd = 0;
    unsigned finePan = 0, rate = 8363, volume = 127, flags = 0;
    Bytes data;   // as stored: plain bytes or a packed block
    explicit V1Sample(uint32_t len = 0) : length(len) {}
};

struct V1File : ModuleBytes {
    // The low five bits of `channelByte` hold the channels less one and the top three the effect
    // slots: 0x67 is 8 channels and 3 slots. `extra` is a block whose size stands at offset 16;
    // its default of 3 bytes makes the reader skip it by that size in the tests that do not set
    // it.
    V1File(unsigned channelByte, const std::vector<V1Sample>& samples, const std::vector<Bytes>& patterns,
           const std::vector<unsigned>& orders, const Bytes& message = {}, const Bytes& extra = {1, 2, 3})
    {
        text(0, "Extreme").le16(7, 0x0130).u8(9, channelByte).u8(10, samples.size()).le16(11, patterns.size());
        le16(13, orders.size()).u8(15, 0).le16(16, extra.size()).raw(18, extra);
        // The fixed part is 18 bytes long, and the sample records of 17 bytes each follow directly
        // behind the extra block.
        reserve(18 + extra.size());
        for (const V1Sample& s : samples) {
            const size_t at = size();
            le32(at, s.length).le32(at + 4, s.loopStart).le32(at + 8, s.loopEnd).u8(at + 12, s.finePan);
            le16(at + 13, s.rate).u8(at + 15, s.volume).u8(at + 16, s.flags);
        }
        // The names come in a fixed order: song, samples, channels, patterns. Their lengths vary,
        // so the message and the orders can be found only by reading through them.
        pascal(*this, "ams song");
        for (size_t j = 0; j < samples.size(); j++)
            pascal(*this, "slot " + std::to_string(j));
        for (unsigned c = 0; c < (channelByte & 0x1F) + 1u; c++)
            pascal(*this, "ch");
        for (size_t p = 0; p < patterns.size(); p++)
            pascal(*this, "pat");
        // The message length is written even for an empty message, as the orders start right
        // behind it.
        le16(size(), message.size());
        append(message);
        for (unsigned o : orders)
            le16(size(), o);
        for (const Bytes& p : patterns) {
            le32(size(), p.size());
            append(p);
        }
        // A slot of length 0 adds no data, even if a test gave it some. Packed data is added as it
        // is, with its own header.
        for (const V1Sample& s : samples)
            if (s.length)
                append(s.data);
    }
};

V1Sample v1Sample(uint32_t n)
{
    V1Sample s(n);
    s.data = wave(n);
    return s;
}

// --- Velvet Studio ----------------------------------------------------------------

struct Envelope {
    // Distances count from the point before, not from the envelope's start, and take two bytes in
    // the file; the value takes one.
    unsigned speed = 0, sustain = 0, loopStart = 0, loopEnd = 0;
    std::vector<std::pair<unsigned, unsigned>> points;   // (distance, value)
};

// Differs from V1Sample by the relative note. Here the tests use 0x04 in `flags` for 16-bit data
// and 0x08 for a loop; 0x01 again means packed.
struct V2Sample {
    uint32_t length, loopStart = 0, loopEnd = 0;
    unsigned finePan = 0, rate = 8363, volume = 127, flags = 0;
    int relnote = 0;
    Bytes data;
    explicit V2Sample(uint32_t len = 0) : length(len) {}
};

// `map` gives a sample for each of 120 notes, counted within this instrument. `shadow` is the
// number, from 1, of an instrument whose sample data this one borrows; 0 means it has its own.
struct V2Instrument {
    std::string name = "instrument";
    Bytes map = Bytes(120, 0);
    Envelope envelopes[3];
    unsigned shadow = 0, fade = 0, flags = 0;
    std::vector<V2Sample> samples;
};

struct V2Pattern {
    unsigned rows = 64, channelByte = 0x43;   // 4 channels, 2 slots
    Bytes data;
};

struct V2File : ModuleBytes {
    // `version` picks the header's form but is not checked, so tests can write versions the
    // readers refuse. A `message` is a complete block with its own size field, such as v2Message()
    // makes.
    V2File(const std::vector<V2Instrument>& instruments, const std::vector<V2Pattern>& patterns,
           const std::vector<unsigned>& orders, unsigned version = 0x0202, const Bytes& message = {})
    {
        text(0, "AMShdr").u8(6, 0x1A);
        pascal(*this, "velvet song");
        // The chained calls depend on each size() being taken after the call to its left has
        // written, an order C++ guarantees since C++17.
        le16(size(), version).u8(size(), instruments.size()).le16(size(), patterns.size()).le16(size(), orders.size());
        // Version 0x0202 stores the tempo as a word with the beats in its high byte, then speed, 3
        // unused bytes and a flags word; 0x40 there makes the reader set `freqtab` to 1. The other
        // form has one byte each for tempo, speed and flags.
        if (version == 0x0202)
            le16(size(), 140 << 8).u8(size(), 5).raw(size(), {0, 0, 0}).le16(size(), 0x40);
        else
            u8(size(), 140).u8(size(), 5).u8(size(), 0x00);
        for (const V2Instrument& ins : instruments) {
            pascal(*this, ins.name);
            // An instrument without samples ends here: map, envelopes and flags are not in the
            // file, and a reader that expected them would lose its place.
            u8(size(), ins.samples.size());
            if (ins.samples.empty())
                continue;
            append(ins.map);
            // All three envelopes, volume, panning and vibrato, are written, even without points:
            // 5 bytes, then 3 for each point.
            for (const Envelope& e : ins.envelopes) {
                u8(size(), e.speed).u8(size(), e.sustain).u8(size(), e.loopStart).u8(size(), e.loopEnd);
                u8(size(), e.points.size());
                for (const auto& p : e.points)
                    u8(size(), p.first & 0xFF).u8(size(), p.first >> 8).u8(size(), p.second);
            }
            u8(size(), ins.shadow).le16(size(), ins.fade).le16(size(), ins.flags);
            // Sample names and records stand with their instrument, and the data follows behind
            // all the patterns.
            for (size_t k = 0; k < ins.samples.size(); k++) {
                const V2Sample& s = ins.samples[k];
                pascal(*this, "smp " + std::to_string(k));
                const size_t at = size();
                le32(at, s.length).le32(at + 4, s.loopStart).le32(at + 8, s.loopEnd).le16(at + 12, 0);
                u8(at + 14, s.finePan).le16(at + 15, s.rate).u8(at + 17, (unsigned)s.relnote & 0xFF);
                u8(at + 18, s.volume).u8(at + 19, s.flags);
            }
        }
        pascal(*this, "composer");
        // There are 32 channel names whatever the patterns use; empty ones take a byte each.
        for (int c = 0; c < 32; c++)
            pascal(*this, "");
        // Without text, a message head of its 11 bytes, as the tracker writes it.
        append(message.empty() ? Bytes{11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} : message);
        for (unsigned o : orders)
            le16(size(), o);
        for (const V2Pattern& p : patterns) {
            le32(size(), 3 + 2 + p.data.size());   // behind the size: rows, channels, the name "pa"
            // One less than the row count is stored, so 256 rows fit into the byte as 255.
            u8(size(), p.rows - 1).u8(size(), p.channelByte);
            pascal(*this, "pa");
            append(p.data);
        }
        // Shadow instruments have records but no data here, so their samples need none in the
        // description.
        for (const V2Instrument& ins : instruments)
            for (const V2Sample& s : ins.samples)
                if (!ins.shadow)
                    append(s.data);
    }
};

// A message block: size (counting itself), unpacked length, 3 bytes, the packed text.
Bytes v2Message(const Bytes& packed, uint32_t length)
{
    // The message head is 4 + 4 + 3 = 11 bytes, which the size field includes.
    ModuleBytes b;
    b.le32(0, 11 + packed.size()).le32(4, length).raw(8, {0, 0, 0}).raw(11, packed);
    b.reserve(11 + packed.size());
    return b.bytes;
}

V2Sample v2Sample(uint32_t n)
{
    V2Sample s(n);
    s.data = wave(n);
    return s;
}

// Reader is named explicitly so that a file can be given to either AMS reader without
// identification deciding. A wanted result of 0 is success.
template <class Reader>
std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<Reader>(bytes, *m), want);
    return m;
}

// Unpacks to exactly `e` bytes. The output starts as 0xEE, so a byte the function leaves unwritten
// spoils the comparison with the expected data. Without `ok` the result is not reported.
Bytes unpack(const Bytes& packed, unsigned char marker, uint32_t e, bool* ok = nullptr)
{
    Bytes out(e, 0xEE);
    const bool r = AMS::UnpackMethod1(packed.data(), (zp_uint32)packed.size(), marker, out.data(), e);
    if (ok)
        *ok = r;
    return out;
}

} // namespace

TEST(LoaderAMS, UnpackMethod1)
{
    // 0xFF does not occur in the input, so no run is involved and the result shows the step behind
    // the run expansion alone. The next check puts a run in front of it: the marker 0xEE, the
    // count 3 and the value 0xFF.
    EXPECT_TRUE(unpack({0x12, 0x34, 0x56, 0x78}, 0xFF, 4) == Bytes({0xDF, 0xB2, 0x69, 0x8F}));
    EXPECT_TRUE(unpack({0xEE, 0x03, 0xFF}, 0xEE, 3) == Bytes({0x7F, 0xFE, 0x7D})) << "a run of three 0xFF";
    EXPECT_TRUE(unpack({0x80, 0x00}, 0xAA, 2) == Bytes({0x80, 0x80}));
    // The marker and 0 give one marker byte and use two packed bytes.
    EXPECT_TRUE(unpack({0xAA, 0x00, 0x80}, 0xAA, 2) == unpack({0xAA, 0x80}, 0x00, 2));

    // The packed bytes end before e bytes: a failure, never a read beyond them.
    struct Short {
        // In turn: one byte too few, a marker without its count, a count without its value, and no
        // input at all.
        Bytes packed;
        unsigned char marker;
        uint32_t e;
    } shorts[] = {{{1, 2, 3}, 0xFF, 4}, {{0xFF}, 0xFF, 1}, {{0xFF, 0x05}, 0xFF, 5}, {{}, 0xFF, 1}};
    for (const Short& s : shorts) {
        bool ok = true;
        unpack(s.packed, s.marker, s.e, &ok);
        EXPECT_FALSE(ok) << s.packed.size();
    }
    // A run longer than what is left stops at e bytes.
    bool ok = false;
    // The run claims 255 bytes where only 10 are wanted. Stopping there counts as a success,
    // unlike running out of input.
    unpack({0xFF, 0xFF, 0x00}, 0xFF, 10, &ok);
    EXPECT_TRUE(ok);

    // What the packer makes unpacks to what it was given.
    for (size_t n : {1, 2, 3, 7, 100, 1000, 4099}) {
        // The lengths include odd ones and 4099, so neither a multiple of 8 nor a small size is
        // taken for granted. For 100 bytes the run covers bytes 33 to 49.
        Bytes data = wave(n, 37);
        for (size_t i = n / 3; i < n / 2; i++)
            data[i] = 0x11;   // a run
        const Bytes packed = amsPackBytes(data, 0xE5);
        EXPECT_TRUE(unpack(packed, 0xE5, (uint32_t)n) == data) << n;
    }
    EXPECT_EQ(AMS::mostUnpacked(0), 0u);
    // Three packed bytes can give 255, a full run, while two are too few for a run and give 2 at
    // most. The largest input holds 0x55555555 such groups, and the bound then no longer fits into
    // 32 bits.
    EXPECT_EQ(AMS::mostUnpacked(2), 2u);
    EXPECT_EQ(AMS::mostUnpacked(3), 255u);
    EXPECT_EQ(AMS::mostUnpacked(0xFFFFFFFFu), 0x55555555ull * 255);
}

TEST(LoaderAMS, Effects)
{
    // Given effect and operand, then the converted pair. Operands are rescaled on the way: effect
    // 12 turns 64 into 129 and caps 200 at 255, effect 8 turns 3 into 0x30 but 15 into 255, and
    // effect 24 swaps the nibbles. Effect 42 doubles a nibble and stops at 15: 0x03 gives 0xB6,
    // 0x0C gives 0xBF. Effects without a counterpart become 0, 0.
    struct Case {
        zp_ubyte e, o, effect, operand;
    } cases[] = {
        {0, 0, 0, 0},          {0, 0x37, 0x20, 0x37},  {1, 0x10, 0x01, 0x10},  {3, 0x20, 0x03, 0x20},
        {7, 0x33, 0x07, 0x33}, {9, 0x40, 0x09, 0x40},  {10, 0x0F, 0x0A, 0x0F}, {11, 2, 0x0B, 2},
        {13, 0x12, 0x0D, 0x12}, {15, 0x06, 0x0F, 0x06}, {8, 15, 0x08, 255},    {8, 3, 0x08, 0x30},
        {8, 14, 0x08, 224},    {12, 127, 0x0C, 255},   {12, 64, 0x0C, 129},    {12, 200, 0x0C, 255},
        {14, 0x80, 0x4F, 3},   {14, 0x81, 0x38, 1},    {14, 0x92, 0x39, 2},    {14, 0xC3, 0x3C, 3},
        {16, 2, 0x4F, 2},      {16, 3, 0, 0},          {17, 5, 0x41, 5},       {18, 5, 0x42, 5},
        {19, 0x24, 0x1B, 0x24}, {24, 0x12, 0x18, 0x21}, {26, 0x23, 0x46, 6},    {26, 0x40, 0x45, 8},
        {26, 0, 0x1A, 0},      {28, 127, 0x50, 255},   {30, 0x15, 0x31, 5},    {30, 0x25, 0x32, 5},
        {30, 0xA5, 0x4B, 10},  {30, 0xB5, 0x4C, 10},   {30, 0x35, 0x1E, 0x35}, {32, 3, 0x51, 3},
        {33, 0x10, 0x01, 0x10}, {34, 0x10, 0x02, 0x10}, {42, 0x03, 0x1E, 0xB6}, {42, 0x0C, 0x1E, 0xBF},
        {42, 0x30, 0x1E, 0xA6}, {42, 0x90, 0x1E, 0xAF}, {42, 0, 0x1E, 0},       {44, 64, 0x10, 129},
        {21, 0x44, 0, 0},      {63, 1, 0, 0},          {20, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // convertAMSEffects changes its arguments in place; working on copies keeps the input for
        // the failure message.
        zp_ubyte e = c.e, o = c.o;
        AMS::convertAMSEffects(e, o);
        EXPECT_EQ(e, c.effect) << (int)c.e << " " << std::hex << (int)c.o;
        EXPECT_EQ(o, c.operand) << (int)c.e << " " << std::hex << (int)c.o;
    }
}

namespace {
// Leaves notes as they are, so PatternData compares the stored notes without the mapping that each
// reader applies.
zp_ubyte sameNote(zp_ubyte n)
{
    return n;
}
} // namespace

TEST(LoaderAMS, PatternData)
{
    // A cell starts with its channel in the low bits; 0x40 there means no note and 0x80 the last
    // cell of the row. In the second case 0x01 is channel 1, 0x85 is note 5 with an effect to
    // follow, 3 the instrument and 0x7F a volume of 63, scaled to 253. Then 0xFF closes row 0, and
    // 0x80 opens channel 0 of row 1 and ends it.
    struct Case {
        const char* what;
        Bytes data;
        unsigned slots, rows;
        std::vector<std::pair<std::pair<unsigned, unsigned>, Bytes>> cells;   // (row, channel) -> cell
    } cases[] = {
        {"volume and effect without a note", {0x42, 0xC0, 0x0C, 0x40, 0xFF}, 2, 4, {{{0, 2}, {0, 0, 0x0C, 0, 0x0C, 129}}}},
        {"a note, then the row ends", {0x01, 0x85, 0x03, 0x7F, 0xFF, 0x80, 0x06, 0x02}, 2, 4,
         {{{0, 1}, {5, 3, 0x0C, 253, 0, 0}}, {{1, 0}, {6, 2, 0, 0, 0, 0}}}},
        {"one slot drops the second effect", {0xC0, 0x81, 0x10, 0x0A, 0x04}, 1, 4, {{{0, 0}, {0, 0, 0x01, 0x10}}}},
        {"no slot drops every effect", {0x80, 0x85, 0x01, 0x4A}, 0, 4, {{{0, 0}, {5, 1, 0, 0}}}},
        {"rows past the pattern are dropped", {0x80, 0x07, 0x01, 0x80, 0x08, 0x01, 0x80, 0x09, 0x01}, 2, 2,
         {{{0, 0}, {7, 1, 0, 0, 0, 0}}, {{1, 0}, {8, 1, 0, 0, 0, 0}}}},
        {"channels beyond the pattern's stay out", {0x9F, 0x07, 0x01}, 2, 2, {}},
        {"a cell cut short ends the data", {0x00, 0x07, 0x01, 0x41}, 2, 2, {}},
        {"effect bytes that promise more at the end", {0x40, 0xC0}, 2, 2, {}},
        {"an unfinished row is not stored", {0x00, 0x07, 0x01}, 2, 2, {}},
    };
    for (const Case& c : cases) {
        TXMPattern p;
        // With no slot the pattern still gets one, since a cell needs room for it; decodePattern
        // is told 0 and must leave that slot empty.
        ASSERT_TRUE(LoaderSupport::allocatePattern(p, c.rows, 4, c.slots ? c.slots : 1));
        AMS::decodePattern(ByteView(c.data.data(), (zp_uint32)c.data.size()), p, c.slots, sameNote);
        // The whole pattern is compared with zeros except for the listed cells, so a write to a
        // wrong place fails as well. With 2 slots a cell has 6 bytes, which puts row 1, channel 0
        // at (1 * 4 + 0) * 6 = 24.
        std::vector<zp_ubyte> want(p.getDataSize(), 0);
        for (const auto& cell : c.cells)
            std::copy(cell.second.begin(), cell.second.end(),
                      want.begin() + (cell.first.first * 4 + cell.first.second) * p.getCellSize());
        EXPECT_TRUE(std::vector<zp_ubyte>(p.patdata, p.patdata + p.getDataSize()) == want) << c.what;
    }
}

// A header of zeros (no orders, no pattern) loaded as 7 s (Extreme Tracker)
// or 162 s (Velvet Studio) of silence; xmp refuses both, openmpt123 plays
// 0 s of them. So is a song whose one pattern the file cuts before its rows.
TEST(LoaderAMS, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes v1, v2;
    v1.text(0, "Extreme").le16(7, 0x0130);
    v2.text(0, "AMShdr\x1A").le16(8, 0x0202);
    const Bytes v1Song = V1File(0x03, {}, {{0x80, 0x25, 0x01}}, {0}).bytes;
    const Bytes v2Song = V2File({}, {V2Pattern()}, {0}).bytes;
    // The single pattern is the last thing in both files, so its start is counted from the end. In
    // the first it is 4 size bytes and 3 of data; in the second 4 size bytes, rows, channels and
    // the 3 bytes of its name.
    const size_t v1Head = v1Song.size() - 4 - 3, v2Head = v2Song.size() - 4 - 5;
    // 18 and 23 bytes are the complete headers, the second with an empty song name; at 1000 there
    // is room behind them and the answer must stay the same. The cuts step over the point where a
    // pattern begins to count: one byte behind its size field, or behind its rows and channels.
    struct Case {
        const char* what;
        bool velvet;
        Bytes bytes;
        bool song;
    } cases[] = {
        {"zeros", false, withZeros(v1.bytes, 18), false},
        {"zeros", false, withZeros(v1.bytes, 1000), false},
        {"zeros", true, withZeros(v2.bytes, 23), false},
        {"zeros", true, withZeros(v2.bytes, 1000), false},
        {"no orders", false, V1File(0x03, {}, {{}}, {}).bytes, false},
        {"no orders", true, V2File({}, {V2Pattern()}, {}).bytes, false},
        {"a cut pattern head", false, withZeros(v1Song, v1Head + 3), false},
        {"a pattern head alone", false, withZeros(v1Song, v1Head + 4), false},
        {"a pattern's first byte", false, withZeros(v1Song, v1Head + 5), true},
        {"a cut pattern head", true, withZeros(v2Song, v2Head + 5), false},
        {"a pattern head alone", true, withZeros(v2Song, v2Head + 6), false},
        {"a pattern's first byte", true, withZeros(v2Song, v2Head + 7), true},
    };
    for (const Case& c : cases) {
        const zp_sint32 want = c.song ? Results::Success : Results::Corrupt;
        // The result of the reader is checked exactly, but from the registry only whether the song
        // loads, since a refusal there may come from identification.
        auto m = c.velvet ? load<LoaderAMSv2>(c.bytes, want) : load<LoaderAMSv1>(c.bytes, want);
        EXPECT_EQ(registryLoad(c.bytes) == Results::Success, c.song) << c.what << ", " << c.bytes.size() << " bytes";
    }
}

TEST(LoaderAMSv1, IdentificationAndVersion)
{
    V1File f(0x03, {}, {{}}, {0});
    EXPECT_STREQ(identifyWith<LoaderAMSv1>(f.bytes), "AMSv1");
    EXPECT_STREQ(XModule::identifyModule(f.head().data(), (zp_uint32)f.bytes.size()), "AMSv1");
    V1File g = f;
    // Only the version changes, from 0x0130 to 0x0131: identification drops the file, while the
    // reader called directly reports Unsupported. Seven bytes of signature without a version are
    // not enough either.
    g.le16(7, 0x0131);
    EXPECT_EQ(identifyWith<LoaderAMSv1>(g.bytes), nullptr);
    load<LoaderAMSv1>(g.bytes, Results::Unsupported);
    EXPECT_EQ(identifyWith<LoaderAMSv1>({'E', 'x', 't', 'r', 'e', 'm', 'e'}), nullptr);
}

TEST(LoaderAMSv1, HeaderAndChannels)
{
    // 0xE3 asks for 7 slots and gets 4; 0x03 asks for none and gets 1. The file stores no row
    // count in this format, so patterns have 64 rows.
    struct Case {
        unsigned channelByte, channels, slots;
    } cases[] = {{0x67, 8, 3}, {0xE3, 4, 4}, {0x03, 4, 1}, {0x1F, 32, 1}};
    for (const Case& c : cases) {
        auto m = load<LoaderAMSv1>(V1File(c.channelByte, {}, {{}}, {0}).bytes);
        EXPECT_EQ(m->header.channum, c.channels);
        EXPECT_EQ(m->phead[0].channum, c.channels);
        EXPECT_EQ(m->phead[0].effnum, c.slots) << "no slot: one that stays empty";
        EXPECT_EQ(m->phead[0].rows, 64);
    }
    auto m = load<LoaderAMSv1>(V1File(0x03, {}, {{}}, {0}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "ams song");
    EXPECT_STREQ(h.tracker, "Extreme Tracker");
    EXPECT_EQ(std::string(h.sig, 7), "Extreme");
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.pan[1], 192);

    // 300 orders: 255 kept, all read (the patterns behind them are found).
    std::vector<unsigned> orders(300, 0);
    // Order 254 is the last one kept and order 299 is beyond it. If reading stopped after 255
    // orders, the 45 words left over would be taken for the first pattern's size.
    orders[254] = 1, orders[299] = 1;
    auto n = load<LoaderAMSv1>(V1File(0x03, {}, {{}, {0x80, 0x25, 0x01}}, orders).bytes);
    EXPECT_EQ(n->header.ordnum, 255);
    EXPECT_EQ(n->header.ord[254], 1);
    EXPECT_EQ(cellAt(*n, 1, 0, 0)[0], 49) << "note byte 0x25 gives 49";
    V1File many(0x03, {}, {{}}, {0});
    // Offset 11 is the pattern count, raised here to 257 while the file still holds one pattern.
    many.le16(11, 257);
    load<LoaderAMSv1>(many.bytes, Results::Corrupt);
}

TEST(LoaderAMSv1, Samples)
{
    // The high nibble of `finePan` is the panning and the low one the finetune. Nibble 0 leaves
    // the sample at 128 without a panning of its own, which is why its flags are 0x01 and not
    // 0x03; nibbles 1, 8 and 15 give 0, 134 and 255.
    V1Sample a = v1Sample(100);
    V1Sample b = v1Sample(200);
    b.loopStart = 10, b.loopEnd = 50, b.volume = 64, b.finePan = 0x80;
    V1Sample c = v1Sample(30);
    c.finePan = 0xF3, c.rate = 16726;
    V1Sample d = v1Sample(20);
    d.finePan = 0x10, d.loopStart = 50, d.loopEnd = 40;   // loop end before its start
    auto m = load<LoaderAMSv1>(V1File(0x03, {a, V1Sample(0), b, c, d}, {{}}, {0}).bytes);
    const TXMHeader& h = m->header;
    // All five slots become instruments, but samples are numbered without the empty one, so
    // instrument 2 plays sample 1 on every note up to 119.
    EXPECT_EQ(h.insnum, 5);
    EXPECT_EQ(h.smpnum, 4);
    EXPECT_EQ(m->instr[0].snum[0], 0);
    EXPECT_EQ(m->instr[1].samp, 0) << "a slot of length 0 leaves its instrument empty";
    EXPECT_EQ(m->instr[2].snum[119], 1);
    EXPECT_EQ(std::string(m->instr[2].name, 6), "slot 2");

    const TXMSample& x = m->smp[0];
    EXPECT_EQ(x.finetune, 0);
    EXPECT_EQ(x.relnote, 0);
    EXPECT_EQ(x.type, 0);
    EXPECT_EQ(x.vol, 255);
    EXPECT_EQ(x.pan, 128);
    EXPECT_EQ(x.flags, 0x01);
    EXPECT_EQ(x.sample[99], wave(100)[99]);
    const TXMSample& y = m->smp[1];
    EXPECT_EQ(y.type, 1);
    EXPECT_EQ(y.looplen, 40u);
    EXPECT_EQ(y.vol, 129);
    EXPECT_EQ(y.pan, 134);
    EXPECT_EQ(y.flags, 0x03);
    EXPECT_EQ(y.sample[0], wave(200)[0]) << "the data in slot order";
    const TXMSample& z = m->smp[2];
    EXPECT_EQ(z.pan, 255) << "panning nibble 15 is the right edge";
    signed char fine, rel;
    // The finetune of 0 and the rate combine into one frequency: 16726 is twice 8363, so the
    // reference for note 48 is doubled before it is converted.
    XModule::convertc4spd(16726u * XModule::getc4spd(0, 48) / 8363, &fine, &rel);
    EXPECT_EQ(z.finetune, fine);
    EXPECT_EQ(z.relnote, rel);
    EXPECT_EQ(m->smp[3].pan, 0);
    EXPECT_EQ(m->smp[3].type & 3, 0) << "a loop of no length is none";
    EXPECT_EQ(m->smp[3].looplen, 0u);
}

TEST(LoaderAMSv1, PackedAnd16BitSamples)
{
    const Bytes raw8 = wave(500, 13);
    Bytes raw16(600);
    // Low and high bytes follow different steps, so swapped bytes would show: frame 5 has low byte
    // 35 and high byte 15.
    for (size_t i = 0; i < 300; i++)
        raw16[2 * i] = (unsigned char)(i * 7), raw16[2 * i + 1] = (unsigned char)(i * 3);
    V1Sample packed(500);
    // The same 16-bit data is stored both packed and plain, and both must load alike. The short
    // sample at the end shows that the packed blocks were passed over by their right size.
    packed.flags = 0x01, packed.data = amsPackedBlock(raw8);
    V1Sample packed16(300);
    packed16.flags = 0x81, packed16.data = amsPackedBlock(raw16);
    V1Sample plain16(300);
    plain16.flags = 0x80, plain16.data = raw16;
    V1Sample after = v1Sample(10);
    auto m = load<LoaderAMSv1>(V1File(0x03, {packed, packed16, plain16, after}, {{}}, {0}).bytes);
    ASSERT_EQ(m->smp[0].samplen, 500u);
    // These are the flags of the loaded sample, not those of the file: 0x01 as on any sample here,
    // with 0x80 as the marker.
    EXPECT_EQ(m->smp[0].flags, 0x81) << "the load marker stays";
    EXPECT_EQ(std::memcmp(m->smp[0].sample, raw8.data(), 500), 0);
    for (int k : {1, 2}) {
        const TXMSample& s = m->smp[k];
        ASSERT_EQ(s.samplen, 300u) << k;
        EXPECT_EQ(s.type, 0x10);
        EXPECT_EQ(((const zp_sword*)s.sample)[5], (zp_sword)(35 | 15 << 8)) << k;
    }
    EXPECT_EQ(m->smp[3].sample[9], wave(10)[9]);

    // A block that gives less than it claims: the load fails; one that claims
    // more than its bytes could give leaves its sample empty.
    V1Sample broken(500);
    broken.flags = 0x01, broken.data = amsPackedBlock(raw8);
    // The block begins with its unpacked length, low byte first; 0x01F5 is 501, one more than the
    // packed bytes can deliver.
    broken.data[0] = 0xF5, broken.data[1] = 0x01;   // e = 501
    load<LoaderAMSv1>(V1File(0x03, {broken}, {{}}, {0}).bytes, Results::Corrupt);
    V1Sample huge(500);
    huge.flags = 0x01, huge.data = amsPackedBlock(raw8);
    // Setting the top byte of that length to 0x40 exceeds what so few packed bytes could ever
    // give, so the sample is dropped before any unpacking and the load goes on. The size of the
    // packed data is untouched, which is how the next sample is still found.
    huge.data[3] = 0x40;   // e above 1 GiB
    auto n = load<LoaderAMSv1>(V1File(0x03, {huge, after}, {{}}, {0}).bytes);
    EXPECT_EQ(n->smp[0].samplen, 0u);
    EXPECT_EQ(n->smp[0].sample, nullptr);
    EXPECT_EQ(n->smp[1].sample[9], wave(10)[9]) << "the next sample still follows the block";
}

TEST(LoaderAMSv1, Message)
{
    // A byte from 0x80 up stands for as many blanks as its low seven bits say: 0x83 is three.
    auto m = load<LoaderAMSv1>(V1File(0x03, {}, {{}}, {0}, {0x41, 0x83, 0x42}).bytes);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "A   B");
    // Lines of 76 characters, trailing blanks cut.
    Bytes text(80, 'x');
    // Character 76 is the blank, so it ends the first line and is cut away, leaving 75. The four
    // letters left, five blanks from 0x85 and the final letter make the second line.
    text[75] = ' ';
    text.push_back(0x85);
    text.push_back('y');
    auto n = load<LoaderAMSv1>(V1File(0x03, {}, {{}}, {0}, text).bytes);
    EXPECT_STREQ(n->message, (std::string(75, 'x') + "\r" + "xxxx     y").c_str());
    EXPECT_EQ(load<LoaderAMSv1>(V1File(0x03, {}, {{}}, {0}).bytes)->message, nullptr);
    // What follows the message is found behind it.
    auto behind = load<LoaderAMSv1>(V1File(0x03, {v1Sample(5)}, {{}, {0x80, 0x30, 0x01}}, {1}, {0x41, 0x42}).bytes);
    // Orders, patterns and sample data all stand behind the message, so each of these three checks
    // fails if its length is misread.
    EXPECT_EQ(behind->header.ord[0], 1);
    EXPECT_EQ(cellAt(*behind, 1, 0, 0)[0], 0x30 + 12);
    EXPECT_EQ(behind->smp[0].samplen, 5u);
    // A message of blanks beyond any song's: cut.
    auto o = load<LoaderAMSv1>(V1File(0x03, {}, {{}}, {0}, Bytes(2000, 0xFF)).bytes);
    ASSERT_NE(o->message, nullptr);
    // Each 0xFF asks for 127 blanks, 254000 in all, so the text must be bounded while it is being
    // expanded.
    EXPECT_LE(std::strlen(o->message), AMS::MessageLines::MaxMessage + 1000u);
}

TEST(LoaderAMSv1, FixturesAreGenuineFiles)
{
    V1Sample s = v1Sample(64);
    s.loopStart = 0, s.loopEnd = 64;
    // 0x23 gives 4 channels and 1 slot. The loop spans the whole first sample, from 0 to 64, and
    // the order list repeats a pattern.
    V1File f(0x23, {s, v1Sample(32)}, {{0x00, 0x25, 0x01, 0x81, 0x31, 0x02, 0x42, 0xFF}, {0x80, 0x40, 0x02}}, {0, 1, 0});
    expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeAMS, PeerFormat::AMS1);
}

TEST(LoaderAMSv1, DamagedFixturesLoadOrFailCleanly)
{
    // A packed sample, a message with blanks and a cell with two effects sit in one file, so that
    // damage can hit each of these decoders.
    V1Sample packed(300);
    packed.flags = 0x01, packed.data = amsPackedBlock(wave(300));
    V1File f(0x43, {packed, v1Sample(100)}, {{0x00, 0x25, 0x01, 0xC1, 0xC0, 0x0C, 0x40, 0xFF}}, {0}, {0x41, 0x85});
    loadDamagedCopies(f.bytes, "AMSv1 fixture", 321);
}

TEST(LoaderAMSv1, LoadsAloneOrInsideALargerFileAlike)
{
    V1Sample packed(300);
    packed.flags = 0x01, packed.data = amsPackedBlock(wave(300));
    // A packed sample stands before the looped one, so an offset taken from the wrong start would
    // spoil both.
    V1Sample looped = v1Sample(100);
    looped.loopStart = 20, looped.loopEnd = 90, looped.finePan = 0x52;
    V1File f(0x43, {packed, looped}, {{0x00, 0x25, 0x01, 0xC1, 0xC0, 0x0C, 0x40, 0xFF}, {0x80, 0x30, 0x02}}, {0, 1},
             {0x41, 0x85, 0x42});
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeAMS);
    // Rules out that the comparison above was passed by a silent song.
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
}

TEST(LoaderAMSv2, IdentificationAndVersions)
{
    V2File f({}, {{}}, {0});
    EXPECT_STREQ(identifyWith<LoaderAMSv2>(f.bytes), "AMSv2");
    EXPECT_STREQ(XModule::identifyModule(f.head().data(), (zp_uint32)f.bytes.size()), "AMSv2");
    // The seventh byte is part of the signature: 0x1B in place of 0x1A is refused.
    EXPECT_EQ(identifyWith<LoaderAMSv2>({'A', 'M', 'S', 'h', 'd', 'r', 0x1B}), nullptr);

    auto m = load<LoaderAMSv2>(f.bytes);
    EXPECT_EQ(m->header.bpm, 140) << "the tempo word's high byte";
    EXPECT_EQ(m->header.tempo, 5);
    EXPECT_EQ(m->header.freqtab, 1);
    EXPECT_EQ(m->header.flags, HeaderFlags::EnvelopesPerBeat);
    EXPECT_STREQ(m->header.name, "velvet song");
    EXPECT_STREQ(m->header.tracker, "Velvet Studio");
    // In version 0x0201 the tempo is a plain byte, and with its flags byte at 0 `freqtab` is 0
    // instead of 1.
    auto n = load<LoaderAMSv2>(V2File({}, {{}}, {0}, 0x0201).bytes);
    EXPECT_EQ(n->header.bpm, 140);
    EXPECT_EQ(n->header.tempo, 5);
    EXPECT_EQ(n->header.freqtab, 0);
    // The supported versions are 0x0201 and 0x0202; these are their neighbours and the version of
    // the other AMS format.
    for (unsigned v : {0x0200u, 0x0203u, 0x0130u})
        load<LoaderAMSv2>(V2File({}, {{}}, {0}, v).bytes, Results::Unsupported);
    // 0x7D00 as the tempo word is 125.
    V2File g({}, {{}}, {0});
    // The tempo word lies behind signature (7), song name with its length byte (12), version (2),
    // instruments (1), patterns (2) and orders (2), at offset 26.
    g.le16(6 + 1 + 12 + 2 + 1 + 2 + 2, 0x7D00);
    EXPECT_EQ(load<LoaderAMSv2>(g.bytes)->header.bpm, 125);
}

TEST(LoaderAMSv2, InstrumentsAndSamples)
{
    V2Instrument a;
    a.samples = {v2Sample(10), v2Sample(20)};
    a.map.assign(120, 1);
    // Map bytes count within the instrument: 2 is one past its two samples and must become -1, not
    // the first sample of the next instrument.
    a.map[0] = 0, a.map[1] = 2;   // the second names a sample it does not have
    V2Instrument b;
    b.samples = {v2Sample(30), v2Sample(40), v2Sample(50)};
    b.map.assign(120, 1);
    V2Sample flagged = v2Sample(64);
    // 0x1C combines 16-bit data with a loop that runs both ways, type 0x12 after loading. Its 64
    // frames need 128 bytes of data.
    flagged.flags = 0x1C, flagged.loopStart = 4, flagged.loopEnd = 30, flagged.finePan = 0x10;
    flagged.data = wave(128);
    V2Sample backwards = v2Sample(16);
    // 0x48 is a loop on a sample played backwards. The high nibble 8 of `finePan` gives the same
    // 134 as in LoaderAMSv1.
    backwards.flags = 0x48, backwards.loopEnd = 16, backwards.finePan = 0x83, backwards.relnote = 12;
    backwards.volume = 64;
    b.samples.push_back(flagged);
    b.samples.push_back(backwards);
    auto m = load<LoaderAMSv2>(V2File({a, b, V2Instrument()}, {{}}, {0}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 3);
    // Samples are numbered through the whole song: the first instrument has 0 and 1, the second 2
    // to 6. Map byte 1 of the second is therefore sample 2 + 1 = 3.
    EXPECT_EQ(h.smpnum, 7);
    EXPECT_EQ(m->instr[0].samp, 2);
    EXPECT_EQ(m->instr[0].snum[0], 0);
    EXPECT_EQ(m->instr[0].snum[1], -1) << "a map byte beyond the instrument's samples";
    EXPECT_EQ(m->instr[0].snum[2], 1);
    EXPECT_EQ(m->instr[1].snum[0], 3) << "the second instrument's map byte 1";
    EXPECT_EQ(m->instr[2].samp, 0);
    EXPECT_EQ(std::string(m->smp[2].name), "smp 0");
    EXPECT_EQ(m->smp[2].sample[29], wave(30)[29]);
    const TXMSample& f = m->smp[5];
    EXPECT_EQ(f.type, 0x12);
    EXPECT_EQ(f.flags, 0x03) << "bit 1 from the panning nibble";
    EXPECT_EQ(f.pan, 0);
    EXPECT_EQ(f.looplen, 26u);
    EXPECT_EQ(((const zp_sword*)f.sample)[1], (zp_sword)(wave(128)[2] | wave(128)[3] << 8));
    const TXMSample& g = m->smp[6];
    EXPECT_EQ(g.type, 0x81) << "played backwards";
    EXPECT_EQ(g.pan, 134);
    EXPECT_EQ(g.vol, 129);
    EXPECT_EQ(g.relnote, 12);

    // 17 samples in one instrument are more than the reader takes; it refuses the file instead of
    // dropping the last.
    V2Instrument many;
    for (int k = 0; k < 17; k++)
        many.samples.push_back(v2Sample(4));
    load<LoaderAMSv2>(V2File({many}, {{}}, {0}).bytes, Results::Corrupt);
}

TEST(LoaderAMSv2, Envelopes)
{
    V2Instrument a;
    a.samples = {v2Sample(8)};
    // Distances are summed, so the second point lies at 0x110 = 272, beyond a single byte. Volume
    // values are scaled, 64 to 129 and 127 to 255, while panning values stay as stored.
    a.envelopes[0].points = {{0, 64}, {0x110, 127}};
    a.envelopes[0].speed = 3, a.envelopes[0].sustain = 1, a.envelopes[0].loopEnd = 1;
    a.envelopes[1].points = {{0, 32}, {5, 200}};
    a.envelopes[2].points = {{2, 10}};
    // For the volume envelope 0x0004 is on, 0x0001 the loop and 0x0200 the loop while held; 0x0020
    // and 0x0008 are on and loop for panning, and 0x0100 turns vibrato on.
    a.flags = 0x0204 | 0x0028 | 0x0100;
    // The top nibble, 2, is the vibrato waveform; the remaining 0x123 is the fade-out and doubles
    // to 0x246.
    a.fade = 0x2123;
    V2Instrument b;   // on bits for volume and panning, points for panning only
    b.samples = {v2Sample(8)};
    b.envelopes[1].points = {{1, 1}};
    b.flags = 0x0005 | 0x0020;
    V2Instrument c;   // an envelope with points but its on bit clear
    c.samples = {v2Sample(8)};
    c.envelopes[0].points = {{4, 4}};
    c.flags = 0x0001;
    auto m = load<LoaderAMSv2>(V2File({a, b, c}, {{}}, {0}).bytes);
    const TXMHeader& h = m->header;
    // An envelope with points takes a place even if it is switched off, so the volume envelopes
    // are those of the first and the third instrument.
    EXPECT_EQ(h.volenvnum, 2);
    EXPECT_EQ(h.panenvnum, 2);
    EXPECT_EQ(h.vibenvnum, 1);
    const TEnvelope& v = m->venvs[0];
    EXPECT_EQ(v.num, 2);
    EXPECT_EQ(v.env[0][0], 0);
    EXPECT_EQ(v.env[0][1], 129);
    EXPECT_EQ(v.env[1][0], 272);
    EXPECT_EQ(v.env[1][1], 255);
    EXPECT_EQ(v.speed, 3);
    EXPECT_EQ(v.sustain, 1);
    EXPECT_EQ(v.loope, 1);
    EXPECT_EQ(v.type, 0x09) << "on, and the loop-while-held bit without the loop bit";
    EXPECT_EQ(m->penvs[0].env[1][1], 200) << "panning values as stored";
    EXPECT_EQ(m->penvs[0].type, 0x05);
    EXPECT_EQ(m->vibenvs[0].type, 0x81) << "on, waveform 2 from the fade-out word";
    // Envelope numbers in a sample count from 1, and 0 means none.
    EXPECT_EQ(m->smp[0].venvnum, 1);
    EXPECT_EQ(m->smp[0].penvnum, 1);
    EXPECT_EQ(m->smp[0].vibenvnum, 1);
    EXPECT_EQ(m->smp[0].volfade, 0x246);

    // The second instrument's volume on bit finds no envelope of its own: it
    // switches nothing on, and leaves the first instrument's alone.
    EXPECT_EQ(m->smp[1].venvnum, 0);
    EXPECT_EQ(m->venvs[0].type, 0x09);
    EXPECT_EQ(m->smp[1].penvnum, 2);
    EXPECT_EQ(m->penvs[1].type, 0x01);
    // The envelope is stored as venvs[1] with only its loop bit, but the sample does not refer to
    // it.
    EXPECT_EQ(m->smp[2].venvnum, 0) << "an envelope that is off";
    EXPECT_EQ(m->venvs[1].type, 0x04);
}

TEST(LoaderAMSv2, Patterns)
{
    V2Pattern wide;
    // 0x5F is 32 channels and 2 slots. The data fills row 0 in channels 0 and 1, skips row 1 with
    // 0xFF and puts a note into channel 31 of row 2.
    wide.channelByte = 0x5F, wide.rows = 16;
    wide.data = {0x00, 0x01, 0x01, 0x81, 0x32, 0x02, 0xFF, 0x9F, 0x33, 0x03};
    V2Pattern narrow;
    // 0x01 is 2 channels and no slot, so the effect 0x0C that follows the note has to be read but
    // not stored. Each pattern keeps its own width; the header takes the largest.
    narrow.channelByte = 0x01, narrow.rows = 256;
    narrow.data = {0x80, 0x85, 0x01, 0x0C, 0x20};
    std::vector<unsigned> orders(256, 1);
    auto m = load<LoaderAMSv2>(V2File({}, {wide, narrow}, orders).bytes);
    EXPECT_EQ(m->header.ordnum, 255);
    EXPECT_EQ(m->header.channum, 32) << "the widest pattern";
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.channum, 32);
    EXPECT_EQ(p.effnum, 2);
    EXPECT_EQ(p.rows, 16);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 121) << "note 1 is key-off";
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 49) << "50 is 49";
    EXPECT_EQ(cellAt(*m, 0, 2, 31)[0], 50) << "behind an empty row";
    EXPECT_EQ(m->phead[1].channum, 2);
    EXPECT_EQ(m->phead[1].effnum, 1) << "no slot: one that stays empty";
    EXPECT_EQ(m->phead[1].rows, 256);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[0], 4);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[2], 0) << "effects dropped";
}

TEST(LoaderAMSv2, Message)
{
    // 0xFF is followed by the character to repeat and then the count, so `i` appears three times.
    // The length 5 ends the text before the `x`.
    V2File f({}, {{}}, {0}, 0x0202, v2Message({'H', 0xFF, 'i', 3, '!', 'x'}, 5));
    auto m = load<LoaderAMSv2>(f.bytes);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "Hiii!") << "the unpacked length ends the text";
    Bytes long80(80, 'z');
    auto n = load<LoaderAMSv2>(V2File({}, {{}}, {0}, 0x0202, v2Message(long80, 80)).bytes);
    // Lines break after 74 characters here, not 76 as in LoaderAMSv1.
    EXPECT_STREQ(n->message, (std::string(74, 'z') + "\r" + std::string(6, 'z')).c_str());
    // A size below 11 has no message, and the orders behind it are found.
    ModuleBytes small;
    // The block is 8 bytes long by its own size and claims 100 characters. The reader has to skip
    // those 8 bytes and not the 11 of a usual head.
    small.le32(0, 8).le32(4, 100);
    auto o = load<LoaderAMSv2>(V2File({}, {{}, {}}, {1}, 0x0202, small.bytes).bytes);
    EXPECT_EQ(o->message, nullptr);
    EXPECT_EQ(o->header.ord[0], 1);
}

TEST(LoaderAMSv2, ShadowInstruments)
{
    V2Instrument source;
    source.samples = {v2Sample(40), v2Sample(10)};
    V2Instrument shadow;
    shadow.shadow = 1;
    // These samples have lengths but no data. The borrowed sample is matched by its position in
    // the instrument, so the third finds no partner among the source's two.
    shadow.samples = {V2Sample(40), V2Sample(30), V2Sample(5)};   // the third has no source
    V2Instrument orphan;
    orphan.shadow = 9;
    orphan.samples = {V2Sample(10)};
    V2Instrument after;
    after.samples = {v2Sample(12)};
    auto m = load<LoaderAMSv2>(V2File({source, shadow, orphan, after}, {{}}, {0}).bytes);
    ASSERT_EQ(m->header.smpnum, 7);
    const TXMSample& a = m->smp[2];
    EXPECT_EQ(a.flags & 0x40, 0x40) << "the marker stays";
    // The copy must not share memory with the source, and a change to one sample cannot then reach
    // the other.
    ASSERT_NE(a.sample, nullptr);
    EXPECT_NE(a.sample, m->smp[0].sample) << "memory of its own";
    EXPECT_EQ(std::memcmp(a.sample, m->smp[0].sample, 40), 0);
    const TXMSample& b = m->smp[3];
    // The source has 10 frames and the shadow claims 30: the first 10 are copied and the other 20
    // stay zero.
    ASSERT_EQ(b.samplen, 30u) << "its own length";
    EXPECT_EQ(std::memcmp(b.sample, m->smp[1].sample, 10), 0);
    EXPECT_EQ(b.sample[29], 0) << "beyond the source's data: silence";
    EXPECT_EQ(m->smp[4].sample, nullptr) << "no third sample to copy";
    EXPECT_EQ(m->smp[4].samplen, 0u);
    EXPECT_EQ(m->smp[5].sample, nullptr) << "no instrument 9";
    EXPECT_EQ(m->smp[6].sample[11], wave(12)[11]) << "shadows take no bytes of the file";
}

TEST(LoaderAMSv2, FixturesAreGenuineFiles)
{
    V2Instrument a;
    a.samples = {v2Sample(64), v2Sample(32)};
    a.map.assign(120, 1);
    // Note 48 plays the first sample and the others the second, so a map read one position off
    // would be heard against the peer.
    a.map[48] = 0;
    V2Pattern p;
    p.data = {0x00, 0x32, 0x01, 0x81, 0x3E, 0x01, 0xFF, 0x82, 0x01, 0x01};
    V2Pattern q;
    q.channelByte = 0x21, q.rows = 32;
    q.data = {0x80, 0x40, 0x01};
    V2File f({a, a}, {p, q}, {1, 0, 1});
    expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeAMS, PeerFormat::AMS2);
}

TEST(LoaderAMSv2, DamagedFixturesLoadOrFailCleanly)
{
    V2Instrument a;
    V2Sample packed(200);
    packed.flags = 0x01, packed.data = amsPackedBlock(wave(200));
    a.samples = {packed, v2Sample(50)};
    a.envelopes[0].points = {{0, 64}, {10, 0}};
    a.flags = 0x0004;
    V2Instrument shadow;
    shadow.shadow = 1;
    // The shadow borrows from a packed sample, so damage to the block can also reach the copy made
    // from it.
    shadow.samples = {V2Sample(200)};
    V2Pattern p;
    p.data = {0x00, 0x32, 0x01, 0x81, 0x3E, 0x01, 0xFF};
    loadDamagedCopies(V2File({a, shadow}, {p}, {0}, 0x0202, v2Message({'a', 'b'}, 2)).bytes, "AMSv2 fixture", 654);
}

TEST(LoaderAMSv2, LoadsAloneOrInsideALargerFileAlike)
{
    V2Instrument a;
    V2Sample packed(200);
    packed.flags = 0x01, packed.data = amsPackedBlock(wave(200));
    V2Sample looped = v2Sample(100);
    looped.flags = 0x08, looped.loopStart = 10, looped.loopEnd = 90;
    a.samples = {packed, looped};
    a.envelopes[0].points = {{0, 64}, {10, 0}};
    a.envelopes[2].points = {{0, 3}, {4, 60}};
    // 0x0100 and 0x0004 turn on the vibrato and volume envelopes given above; the panning envelope
    // has no points and stays off.
    a.flags = 0x0104;
    V2Instrument shadow;
    shadow.shadow = 1;
    shadow.samples = {V2Sample(200)};
    V2Pattern p;
    p.data = {0x00, 0x32, 0x01, 0x81, 0x3E, 0x01, 0xFF, 0x41, 0xC5, 0x03, 0x10};
    // The message unpacks to 3 characters, the last two from a run, and stands before orders,
    // patterns and samples, whose positions depend on it.
    V2File f({a, shadow}, {p}, {0}, 0x0202, v2Message({'m', 0xFF, 'g', 2}, 3));
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeAMS);
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
}
