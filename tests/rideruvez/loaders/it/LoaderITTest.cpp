/*
 * Builds small IT modules in memory, runs LoaderIT over them and compares the resulting XModule
 * fields with values worked out by hand. The helpers make the raw pieces: envelopeBlock and
 * ITInstrument::block give instrument bytes, itCompress gives packed sample data, and ITFile joins
 * these with orders and patterns. Tests then overwrite single header bytes at fixed offsets before
 * calling load, which checks the result code and hands back the module. The note, volume column
 * and effect conversions are tested by calling LoaderIT's static functions directly. A few tests
 * work on real files from the corpus and the test data instead.
 */
#include "loaders/it/LoaderIT.h"

#include "support/ITFile.h"

#include "support/CorpusPeer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// An envelope point: value y at tick x. y is signed because panning and pitch nodes run below
// zero; -32 is stored as the byte 0xE0.
struct Node {
    int y;
    unsigned x;
};

// One 82-byte envelope block.
Bytes envelopeBlock(unsigned flags, const std::vector<Node>& nodes, unsigned lpb = 0, unsigned lpe = 0,
                    unsigned slb = 0, unsigned sle = 0, int count = -1)
{
    // A count of -1 means the real number of nodes. An explicit count may disagree with it, so a
    // test can claim 30 nodes in a block that has room for 25.
    ModuleBytes b;
    b.u8(0, flags).u8(1, count < 0 ? nodes.size() : (unsigned)count).u8(2, lpb).u8(3, lpe).u8(4, slb).u8(5, sle);
    // Nodes take 3 bytes from offset 6, so the 25th fills bytes 78 to 80 and still fits the
    // 82-byte block. Further nodes are dropped.
    for (size_t i = 0; i < nodes.size() && i < 25; i++)
        b.u8(6 + 3 * i, (unsigned char)nodes[i].y).le16(7 + 3 * i, nodes[i].x);
    // The size must not depend on the node count: ITInstrument::block places three of these blocks
    // 82 bytes apart, at 304, 386 and 468.
    b.reserve(82);
    return b.bytes;
}

// The settings of one instrument, which block() turns into a 554-byte IMPI block in either the new
// or the old layout. The defaults describe a plain instrument, so a test sets only what it checks.
struct ITInstrument {
    unsigned action = 0, checkType = 0, checkAction = 0, fadeOut = 256, globalVolume = 128;
    unsigned cutoff = 0, resonance = 0;
    std::vector<std::pair<unsigned, unsigned>> keyboard;   // 120 (note, sample) pairs; default all sample 1
    // An empty envelope is written as a block without flags or nodes, not left out, so the offsets
    // after it hold.
    Bytes volumeEnv, panningEnv, pitchEnv;
    bool old = false;
    Bytes oldNodes;   // old layout: (tick, value) pairs
    // The old layout keeps the envelope flags in byte 17, where the new one has the new note
    // action.
    unsigned oldFlags = 0;

    // Writes the chosen layout's fields, then the name and keyboard table that both share at the
    // same offsets, then the envelopes. The instrument itself is not changed, so one object can
    // give several blocks.
    Bytes block(const std::string& name) const
    {
        ModuleBytes b;
        b.text(0, "IMPI").text(4, "file.iti");
        if (old) {
            // The old layout has no place here for checkAction, globalVolume, cutoff or resonance,
            // so values set for them do not reach the file.
            b.u8(17, oldFlags).le16(24, fadeOut).u8(26, action).u8(27, checkType);
        } else {
            b.u8(17, action).u8(18, checkType).u8(19, checkAction).le16(20, fadeOut).u8(24, globalVolume);
            b.u8(58, cutoff).u8(59, resonance);
        }
        b.text(32, name);
        // The table has 120 entries whatever the length of keyboard. It covers bytes 64 to 303 and
        // so ends right before the volume envelope at 304.
        for (unsigned k = 0; k < 120; k++) {
            const auto pair = k < keyboard.size() ? keyboard[k] : std::make_pair(k, 1u);
            b.u8(64 + 2 * k, pair.first).u8(65 + 2 * k, pair.second);
        }
        if (old) {
            b.reserve(554);
            // Room for 25 (tick, value) pairs in bytes 504 to 553. Unused bytes are 255, and a
            // tick of 255 ends the list, so a short oldNodes needs no terminator of its own.
            for (size_t i = 0; i < 50; i++)
                b.u8(504 + i, i < oldNodes.size() ? oldNodes[i] : 255);
        } else {
            b.raw(304, volumeEnv.empty() ? envelopeBlock(0, {}) : volumeEnv);
            b.raw(386, panningEnv.empty() ? envelopeBlock(0, {}) : panningEnv);
            b.raw(468, pitchEnv.empty() ? envelopeBlock(0, {}) : pitchEnv);
            b.reserve(554);
        }
        return b.bytes;
    }
};

// Loads the bytes into a new module and checks the result code against want, 0 being success. The
// module is returned even when the load failed or the code was unexpected, so callers that expect
// a failure just ignore it.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(loadWith<LoaderIT>(bytes, *m), want);
    return m;
}

// Least significant bit first, as the IT packer stores them.
struct BitWriter {
    Bytes bytes;
    size_t bit = 0;
    // Appends the low n bits of value. Values are not aligned to bytes: a first 9-bit value fills
    // byte 0 and takes the lowest bit of byte 1, and the next one goes on from bit 1 there.
    void put(uint32_t value, int n)
    {
        for (int i = 0; i < n; i++, bit++) {
            // Bytes are added as zero when the first bit falls into them, so only set bits need
            // writing afterwards.
            if (bit / 8 >= bytes.size())
                bytes.push_back(0);
            if (value & (1u << i))
                bytes[bit / 8] |= (unsigned char)(1 << (bit % 8));
        }
    }
};

// IT 2.14/2.15 compression at the widest bit width (9 or 17 bits a value),
// which every decoder reads as a plain value.
Bytes itCompress(const std::vector<int>& samples, bool is16, bool is215)
{
    // Both sizes come to 32 KB of unpacked data. The decoder starts afresh at these borders, so a
    // different block size would give it wrong values.
    const size_t perBlock = is16 ? 16384 : 32768;
    const int width = is16 ? 17 : 9;
    // One bit narrower than the width, so the top bit of each stored value stays clear. At the
    // widest width a set top bit would mean a change of width and not a sample. A delta of -1 in 8
    // bits is thus stored as 0x0FF in 9 bits.
    const uint32_t mask = is16 ? 0xFFFF : 0xFF;
    Bytes out;
    for (size_t start = 0; start < samples.size(); start += perBlock) {
        // Bits and predictors start anew with each block, so the first value of a block is the
        // sample itself and not a difference to the block before.
        BitWriter w;
        int last = 0, lastDelta = 0;
        for (size_t i = start; i < samples.size() && i < start + perBlock; i++) {
            const int delta = samples[i] - last;
            last = samples[i];
            // 2.14 stores differences, 2.15 differences of differences. Samples 10, 13, 18 become
            // 10, 3, 5 in the first and 10, -7, 2 in the second. Differences too large for the
            // sample width wrap under the mask and wrap back when the decoder adds them.
            const int value = is215 ? delta - lastDelta : delta;
            lastDelta = delta;
            w.put((uint32_t)value & mask, width);
        }
        // Each block is led by its byte length, low byte first. The largest is 32768 * 9 / 8 =
        // 36864 bytes for 8-bit data and 34816 for 16-bit, so two bytes are enough.
        out.push_back((unsigned char)(w.bytes.size() & 0xFF));
        out.push_back((unsigned char)(w.bytes.size() >> 8));
        out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    return out;
}

} // namespace

TEST(LoaderIT, Identification)
{
    const ITFile f({0}, {}, {}, {{}});
    EXPECT_STREQ(identifyWith<LoaderIT>(f.bytes), "IT");
    // Near misses of "IMPM": the comparison must respect case and look at all four letters.
    for (const char* magic : {"IMPm", "impm", "XMPM", "IMP "}) {
        ITFile g = f;
        g.text(0, magic);
        EXPECT_EQ(identifyWith<LoaderIT>(g.bytes), nullptr) << magic;
    }
    EXPECT_EQ(identifyWith<LoaderIT>({'I', 'M', 'P', 'M'}), nullptr) << "the magic alone";
    // A header that counts no pattern is no song, with or without orders.
    EXPECT_EQ(identifyWith<LoaderIT>(ITFile({0}, {}, {}, {}).bytes), nullptr) << "no pattern";
    EXPECT_STREQ(identifyWith<LoaderIT>(ITFile({}, {}, {}, {{}}).bytes), "IT") << "no order";
    // Nor are counts the module cannot hold, which the load refuses.
    for (unsigned field : {34u, 38u}) {
        for (unsigned count : {256u, 257u}) {
            ITFile g({0}, {}, {}, {{}});
            // The file is stretched past the 4-byte table entries that the count calls for. With
            // 256 and 257 both backed by enough bytes, the count alone decides.
            g.le16(field, count).reserve(192 + 1 + 4 * 2 * count);
            EXPECT_EQ(identifyWith<LoaderIT>(g.bytes) != nullptr, count == 256) << field << " = " << count;
        }
    }
}

TEST(LoaderIT, Header)
{
    // Order 254 is a marker that stays in the list, while 255 ends it. Four orders remain, and the
    // 3 after the end is dropped, so ord[4] is 0.
    ITFile f({0, 1, 254, 2, 255, 3}, {}, {}, {{}, {}, {}, {}});
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.ordnum, 4);
    EXPECT_EQ(m->header.ord[2], 254);
    EXPECT_EQ(m->header.ord[3], 2);
    EXPECT_EQ(m->header.ord[4], 0);
    EXPECT_EQ(m->header.patnum, 4);
    EXPECT_EQ(m->header.mainvol, 255);
    EXPECT_EQ(m->header.tempo, 6);
    EXPECT_EQ(m->header.bpm, 125);
    EXPECT_EQ(m->header.freqtab, 1);
    EXPECT_EQ(m->header.relnoteshift, -12);
    EXPECT_EQ(std::string(m->header.sig, 4), "IMPM");
    EXPECT_STREQ(m->header.name, "it test");
    EXPECT_STREQ(m->header.tracker, "Impulse Tracker");
    using namespace HeaderFlags;
    // The flags an IT module gets whatever its song flags are; the cases below add those that do
    // depend on them.
    const zp_uint32 always = TempoSlides | GlobalVolumeSlidesBy2 | AutoModeST3Instruments | SharedSlotMemory |
                             ST3VolumeSlides;
    EXPECT_EQ(m->header.flags, always | HalvedModulationFromFirstTick | NoEnvelopeRestartOnPortamento);

    // Three song flag bits matter here. 0x08 gives freqtab 1, a clear 0x10 gives
    // HalvedModulationFromFirstTick, and 0x20 swaps NoEnvelopeRestartOnPortamento for
    // SharedPortamentoMemory. Global volume runs to 128 in the file and to 255 in the module: 64
    // becomes 128, and 200 is cut to 255.
    struct Case {
        unsigned songFlags, globalVolume;
        zp_uint32 flags;
        zp_uword mainvol, freqtab;
    } cases[] = {
        {0x10, 200, always | NoEnvelopeRestartOnPortamento, 255, 0},
        {0x20, 64, always | HalvedModulationFromFirstTick | SharedPortamentoMemory, 128, 0},
        {0x38, 0, always | SharedPortamentoMemory, 0, 1},
    };
    for (const Case& c : cases) {
        ITFile g({0}, {}, {}, {{}}, c.songFlags);
        g.u8(48, c.globalVolume);
        auto n = load(g.bytes);
        EXPECT_EQ(n->header.flags, c.flags) << std::hex << c.songFlags;
        EXPECT_EQ(n->header.mainvol, c.mainvol);
        EXPECT_EQ(n->header.freqtab, c.freqtab);
    }
}

// Which headers say a ModPlug tracker saved the file, as openmpt123 and xmp
// both name the tracker: created-with 0x217 (Impulse Tracker 2.14p3),
// compatible with 0x200 and the reserved word 0, whatever the channel
// pannings; and created-with 0x888 (OpenMPT 1.17), whatever the other two
// words. Any other is Impulse Tracker's own save or another tracker's: so
// OpenMPT's compatibility exports (0x5xxx), which openmpt123 plays by Impulse
// Tracker's rules, and two headers that openmpt123 alone takes for ModPlug's,
// compatible-with 0x888 under another created-with version and 0x202 under
// 0x214.
TEST(LoaderIT, AModPlugSaveIsToldByItsHeader)
{
    const struct {
        const char* what;
        unsigned createdWith, compatibleWith;
        uint32_t reserved;
        unsigned unusedPan;
        bool modPlug;
    } cases[] = {
        {"ModPlug Tracker 1.09 to 1.16", 0x217, 0x200, 0, 0xFF, true},
        {"its pannings as OpenMPT 1.17 writes them", 0x217, 0x200, 0, 0xA0, true},
        {"the same with pannings of used channels", 0x217, 0x200, 0, 32, true},
        {"Impulse Tracker 2.14p3, reserved word filled", 0x217, 0x200, 0x3E9E1CE5, 0xFF, false},
        {"Impulse Tracker 2.14p3", 0x217, 0x214, 0, 32, false},
        {"Impulse Tracker 2.14", 0x214, 0x200, 0, 0xFF, false},
        {"Impulse Tracker 2.10", 0x210, 0x200, 0, 32, false},
        {"Impulse Tracker 1.03", 0x103, 0x100, 0, 32, false},
        {"Schism Tracker", 0x1020, 0x214, 0, 32, false},
        {"OpenMPT 1.17", 0x888, 0x888, 0, 32, true},
        {"OpenMPT 1.17 compatible with 2.00", 0x888, 0x200, 0, 0xFF, true},
        {"OpenMPT 1.17 compatible with 2.14", 0x888, 0x214, 0, 32, true},
        {"OpenMPT 1.17 compatible with 0.00", 0x888, 0, 0, 32, true},
        {"OpenMPT 1.17, reserved word filled", 0x888, 0x888, 0x3E9E1CE5, 32, true},
        {"OpenMPT 1.23 compatibility export", 0x5123, 0x214, 0, 32, false},
        {"a compatibility export compatible with 8.88", 0x5000, 0x888, 0, 32, false},
        {"Impulse Tracker 2.14 compatible with 8.88", 0x214, 0x888, 0, 32, false},
        {"Impulse Tracker 2.14p3 compatible with 8.88", 0x217, 0x888, 0, 0xFF, false},
        {"Schism Tracker compatible with 8.88", 0x1020, 0x888, 0, 32, false},
        {"Impulse Tracker 2.14 compatible with 2.02", 0x214, 0x202, 0, 32, false},
    };
    // Song flags and contents stay the same, so a different outcome can come only from the version
    // words, the reserved word at 60 or the pannings.
    for (const auto& c : cases) {
        ITFile f({0}, {}, {}, {{}}, 0x0C, c.createdWith, c.compatibleWith);
        f.le32(60, c.reserved);
        // Channels 0 and 1 keep the pannings ITFile gave them; the remaining 62 take the value
        // under test, which must not sway the result.
        for (unsigned ch = 2; ch < 64; ch++)
            f.u8(64 + ch, c.unusedPan);
        auto m = load(f.bytes);
        EXPECT_EQ((m->header.flags & HeaderFlags::ModPlugPatternLoops) != 0, c.modPlug) << c.what;
    }
}

// The real files: every corpus song openmpt123 names a ModPlug Tracker 1.09 to
// 1.16 save (the eight biniax songs) and the test data's ModPlug-made loop
// test, and no other.
TEST(LoaderIT, RealModPlugSavesAreToldFromImpulseTrackerOnes)
{
    std::vector<std::string> files = corpusFiles("it");
    const std::vector<std::string> testdata = testdataModules("it");
    // The two lists are joined before the check for emptiness, so either source alone is enough to
    // run the test.
    files.insert(files.end(), testdata.begin(), testdata.end());
    if (files.empty())
        GTEST_SKIP() << "neither the corpus nor the test data";
    for (const std::string& path : files) {
        // A path without a slash works too: rfind then gives npos, and adding 1 wraps to 0, the
        // start of the string.
        const std::string name = path.substr(path.rfind('/') + 1);
        const bool modPlug = name.find("biniax") == 0 || name == "pattern_loop_mpt.it";
        auto m = std::make_unique<XModule>();
        // An ASSERT, since the flags of a module that failed to load would say nothing about its
        // tracker.
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << name;
        EXPECT_EQ((m->header.flags & HeaderFlags::ModPlugPatternLoops) != 0, modPlug) << name;
    }
}

TEST(LoaderIT, ChannelPanningsAndWidth)
{
    // Channel 11 (byte 12) is the highest used anywhere: every pattern is 12 wide.
    ITFile f({0, 1}, {}, {}, {{{0x8C, 0x01, 60, 0}}, {{0x81, 0x01, 60, 0}}});
    // 0, 32 and 64 are left, middle and right and become 0, 128 and 255. Values above 64 come out
    // in the middle: 128 gives 128, not 0, even though its low seven bits are 0.
    const unsigned pans[] = {0, 32, 64, 100, 160, 128, 200};
    for (unsigned c = 0; c < 7; c++)
        f.u8(64 + c, pans[c]);
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.channum, 12);
    EXPECT_EQ(m->phead[0].channum, 12);
    EXPECT_EQ(m->phead[1].channum, 12);
    const zp_ubyte want[] = {0, 128, 255, 128, 128, 128, 128};
    for (unsigned c = 0; c < 7; c++)
        EXPECT_EQ(m->header.pan[c], want[c]) << c;
    EXPECT_EQ(m->header.pan[12], 0) << "only the song's channels";
}

TEST(LoaderIT, Instruments)
{
    ITInstrument a;
    // Each key first plays note 60 with sample 3, then the first three keys get the special cases.
    // Sample numbers are 1-based in the file and 0-based in snum, so 3 is expected as 2.
    a.keyboard.assign(120, {60, 3});
    a.keyboard[0] = {255, 5};
    a.keyboard[1] = {12, 0};
    a.keyboard[2] = {200, 3};
    // The action and the fade-out are too large on purpose, to reach the limits checked below.
    a.action = 7, a.checkType = 2, a.checkAction = 3, a.fadeOut = 2000, a.globalVolume = 64;
    a.cutoff = 0x90, a.resonance = 0x20;
    ITInstrument b;
    b.keyboard.clear();
    for (unsigned k = 0; k < 120; k++)
        b.keyboard.push_back({k, k % 4 + 1});
    b.action = 2, b.fadeOut = 1000, b.globalVolume = 200;
    ITInstrument old;
    old.old = true, old.action = 1, old.checkType = 5, old.fadeOut = 500;

    std::vector<Bytes> blocks = {a.block("alpha"), b.block("beta")};
    auto m = load(ITFile({0}, blocks, {}, {{}}).bytes);
    EXPECT_EQ(m->header.insnum, 2);
    const TXMInstrument& x = m->instr[0];
    // samp counts the different samples the keyboard really uses. Sample 5 on key 0 does not
    // count, because that key's note byte of 255 makes it silent.
    EXPECT_EQ(x.samp, 1);
    EXPECT_EQ(x.snum[0], -1) << "note byte 255: nothing";
    EXPECT_EQ(x.notemap[0], 0xFF);
    EXPECT_EQ(x.snum[1], -1) << "sample byte 0: nothing";
    EXPECT_EQ(x.notemap[1], 12);
    EXPECT_EQ(x.snum[2], 2);
    EXPECT_EQ(x.notemap[2], 0xFF) << "a note beyond the 120 plays unchanged";
    EXPECT_EQ(x.snum[119], 2);
    EXPECT_EQ(x.notemap[119], 60);
    // The new note action sits at bit 4, the check type at bit 6 and the check action at bit 8,
    // above the 0x000F that the other instruments here have as well. With 0, 2 and 3 this makes
    // 0x038F.
    EXPECT_EQ(x.flags, 0x000F | 0 << 4 | 2 << 6 | 3 << 8) << "an action above 3 is 0";
    EXPECT_EQ(x.volfade, 65535) << "2000 * 64 is cut";
    // 64 of 128 in the file is 128 of 255 in the module; the second instrument's 200 is beyond 128
    // and ends at 255.
    EXPECT_EQ(x.vol, 128);
    EXPECT_EQ(x.ifc, 0x90);
    EXPECT_EQ(x.ifr, 0x20);
    // Names are padded with spaces to 26 characters, not ended by a zero.
    EXPECT_EQ(std::string(x.name, 26), "alpha" + std::string(21, ' '));

    const TXMInstrument& y = m->instr[1];
    EXPECT_EQ(y.samp, 4);
    EXPECT_EQ(y.notemap[119], 119);
    EXPECT_EQ(y.snum[5], 1);
    EXPECT_EQ(y.flags, 0x000F | 2 << 4);
    EXPECT_EQ(y.volfade, 1000 * 64);
    EXPECT_EQ(y.vol, 255);

    // The version words of 0x100 make the loader read the block in the old layout; with later ones
    // the same bytes would be taken for other fields.
    ITFile oldFile({0}, {old.block("old")}, {}, {{}}, 0x0C, 0x100, 0x100);
    auto o = load(oldFile.bytes);
    EXPECT_EQ(o->instr[0].flags, 0x000F | 1 << 4) << "old layout: check type 5 is 0, no check action";
    // The old fade-out is scaled by 128 where the new one takes 64, so 500 becomes 64000.
    EXPECT_EQ(o->instr[0].volfade, 500 * 128);
    EXPECT_EQ(o->instr[0].vol, 255);
    EXPECT_EQ(o->instr[0].ifc, 0);
    // An old instrument brings a volume envelope only, so no panning envelopes are counted.
    EXPECT_EQ(o->header.volenvnum, 1);
    EXPECT_EQ(o->header.panenvnum, 0);
}

TEST(LoaderIT, Envelopes)
{
    ITInstrument a;
    // Flag 1 is on, 2 is loop and 4 is sustain loop. The loop runs from node 1 to 3, and the
    // sustain loop starts and ends at node 2. The last value, 70, is above the limit of 64.
    a.volumeEnv = envelopeBlock(0x07, {{0, 0}, {64, 10}, {32, 20}, {70, 30}}, 1, 3, 2, 2);
    a.panningEnv = envelopeBlock(0x05, {{-32, 0}, {0, 5}, {32, 9}}, 0, 0, 0, 2);
    // Bit 0x80 makes a pitch envelope a filter envelope and is kept in the module's type.
    a.pitchEnv = envelopeBlock(0x81, {{16, 0}}, 0, 0, 0, 0);
    ITInstrument b;
    std::vector<Node> many;
    for (unsigned i = 0; i < 25; i++)
        many.push_back({(int)i, i * 2});
    // Claims 30 nodes and loops from 40 to 50 while only 25 nodes exist, so the count and both
    // loop points must be cut.
    b.volumeEnv = envelopeBlock(0x02, many, 40, 50, 0, 0, 30);

    auto m = load(ITFile({0}, {a.block("a"), b.block("b")}, {}, {{}}).bytes);
    EXPECT_EQ(m->header.volenvnum, 2);
    // Counted by instrument: the second one has an empty panning envelope and still takes a slot,
    // whose num is 0. Envelope numbers in the instruments start at 1, so venvnum 2 means venvs[1].
    EXPECT_EQ(m->header.panenvnum, 2);
    EXPECT_EQ(m->header.pfenvnum, 2);
    EXPECT_EQ(m->instr[0].venvnum, 1);
    EXPECT_EQ(m->instr[0].penvnum, 1);
    EXPECT_EQ(m->instr[0].pfenvnum, 1);
    EXPECT_EQ(m->instr[1].venvnum, 2);
    EXPECT_EQ(m->smp[0].venvnum, 0) << "envelopes belong to the instruments";

    const TEnvelope& v = m->venvs[0];
    EXPECT_EQ(v.num, 4);
    EXPECT_EQ(v.env[1][0], 10);
    // Volume values are multiplied by 4, so 64 becomes 256 and 32 becomes 128.
    EXPECT_EQ(v.env[1][1], 256);
    EXPECT_EQ(v.env[2][1], 128);
    EXPECT_EQ(v.env[3][1], 256) << "values above 64 are taken as 64";
    EXPECT_EQ(v.loops, 1);
    EXPECT_EQ(v.loope, 3);
    EXPECT_EQ(v.sustain, 2);
    EXPECT_EQ(v.sustainEnd, 2);
    EXPECT_EQ(v.type, 0x01 | 0x04 | 0x02) << "a sustain loop of one point is a sustain point";
    EXPECT_EQ(v.speed, 0);

    const TEnvelope& p = m->penvs[0];
    // Panning and pitch values are moved up by 32 before the same scaling: -32 gives 0, 0 gives
    // 128, 32 gives 256, and the pitch node of 16 gives (16 + 32) * 4 = 192.
    EXPECT_EQ(p.env[0][1], 0);
    EXPECT_EQ(p.env[1][1], 128);
    EXPECT_EQ(p.env[2][1], 256);
    EXPECT_EQ(p.type, 0x01 | 0x10) << "a sustain loop";
    EXPECT_EQ(p.sustainEnd, 2);

    const TEnvelope& f = m->pfenvs[0];
    EXPECT_EQ(f.type, 0x81) << "a filter envelope";
    EXPECT_EQ(f.env[0][1], 192);

    const TEnvelope& w = m->venvs[1];
    EXPECT_EQ(w.num, 25) << "the block holds 25 nodes";
    EXPECT_EQ(w.loops, 24) << "loop points name nodes that exist";
    EXPECT_EQ(w.loope, 24);
    EXPECT_EQ(w.type, 0x04) << "off, but looped";
    EXPECT_EQ(m->penvs[1].num, 0);

    // The old layout: nodes up to the first tick of 255.
    ITInstrument old;
    old.old = true, old.oldFlags = 0x03;
    // Three pairs, then a tick of 255. The 40 behind it must not become a fourth node.
    old.oldNodes = {0, 64, 10, 32, 20, 0, 255, 40};
    auto o = load(ITFile({0}, {old.block("old")}, {}, {{}}, 0x0C, 0x100, 0x100).bytes);
    const TEnvelope& e = o->venvs[0];
    EXPECT_EQ(e.num, 3);
    EXPECT_EQ(e.env[0][1], 256);
    EXPECT_EQ(e.env[1][0], 10);
    EXPECT_EQ(e.env[1][1], 128);
    EXPECT_EQ(e.type, 0x05);
    EXPECT_EQ(o->instr[0].venvnum, 1);
}

TEST(LoaderIT, BrokenBlocksAndCounts)
{
    ITFile noIMPI({0}, {ITInstrument().block("x")}, {}, {{}});
    // Header of 192 bytes, one order byte, then one 4-byte offset each for the instrument and the
    // pattern: the block starts at 201.
    noIMPI.text(192 + 1 + 4 + 4, "IMPX");   // the block follows the tables
    load(noIMPI.bytes, Results::Unsupported);

    ITSample s;
    s.length = 4, s.data = {1, 2, 3, 4};
    ITFile noIMPS({0}, {}, {s}, {{}});
    noIMPS.text(192 + 1 + 4 + 4, "XXXX");   // the first sample block follows the tables
    load(noIMPS.bytes, Results::Unsupported);

    ITFile farSample({0}, {}, {s}, {{}});
    // Without instruments the sample table comes right after the single order byte, so this
    // replaces the offset of the first sample.
    farSample.le32(192 + 1, 0x7FFFFFF0);
    load(farSample.bytes, Results::Unsupported);   // a block past the end of the file

    ITFile tooMany({0}, {}, {}, {{}});
    tooMany.le16(34, 257);
    load(tooMany.bytes, Results::Corrupt);
    // The first count goes back to a valid value, so that only the one at 38 can make this load
    // fail.
    tooMany.le16(34, 0).le16(38, 257);
    load(tooMany.bytes, Results::Corrupt);
}

TEST(LoaderIT, SampleHeaders)
{
    ITSample a;
    // Flags 0x01 for data present, 0x02 for 16 bits and 0x10 for a loop. The length is in samples,
    // so 4 of them need 8 bytes.
    a.flags = 0x13, a.length = 4, a.loopStart = 1, a.loopEnd = 3, a.data = {0, 0x80, 0xFF, 0x7F, 1, 0, 2, 0};
    a.volume = 32, a.globalVolume = 48, a.pan = 0xA0, a.c4 = 16726;
    a.vibSpeed = 5, a.vibDepth = 10, a.vibRate = 7, a.vibWave = 1;
    ITSample b;
    // 0x40 asks for a ping-pong loop, but the loop starts at 6 and ends at 2.
    b.flags = 0x51, b.length = 8, b.loopStart = 6, b.loopEnd = 2, b.data = Bytes(8, 0x80);
    b.pan = 0xFF, b.vibWave = 3, b.vibDepth = 200;
    ITSample c;
    // Bit 0x01 is clear, so the length and loop given here must be ignored.
    c.flags = 0x50, c.length = 100, c.loopStart = 0, c.loopEnd = 50, c.vibWave = 2;
    auto m = load(ITFile({0}, {}, {a, b, c}, {{}}, 0x0C, 0x200, 0x200).bytes);
    EXPECT_EQ(m->header.smpnum, 3);

    const TXMSample& x = m->smp[0];
    EXPECT_EQ(x.type, 0x11);
    EXPECT_EQ(x.samplen, 4u);
    EXPECT_EQ(x.loopstart, 1u);
    // The module stores a loop length where the file has an end: 3 - 1 = 2.
    EXPECT_EQ(x.looplen, 2u);
    EXPECT_EQ(x.vol, 128);
    EXPECT_EQ(x.res, XModule::vol64to255(48));
    // The top bit of 0xA0 says that the panning is in use, and the rest is 32, which becomes 2 *
    // 32 + 1 = 65. In the same way the limit of 64 gives 129 for the next sample.
    EXPECT_EQ(x.pan, 65);
    EXPECT_EQ(x.flags, 0x1B);
    // 16726 is twice 8363, the usual rate of middle C, so the sample is tuned one octave, 12
    // notes, up.
    EXPECT_EQ(x.relnote, 12);
    // The waveform numbers differ between file and module: 1 and 2 trade places, and 3 becomes 0.
    EXPECT_EQ(x.vibtype, 2);
    // Depth is doubled and limited to a byte: 10 gives 20, while 200 would give 400 and is held at
    // 255.
    EXPECT_EQ(x.vibdepth, 20);
    // The names cross here: the file's vibRate becomes the sweep and its vibSpeed the rate.
    EXPECT_EQ(x.vibsweep, 7);
    EXPECT_EQ(x.vibrate, 5);
    EXPECT_EQ(std::string(x.name, 26), "sample 0" + std::string(18, ' '));
    // Created with a version below 0x202: unsigned 16-bit words.
    const zp_sword* d = (const zp_sword*)x.sample;
    EXPECT_EQ(d[0], 0x8000 - 32768);
    EXPECT_EQ(d[1], 0x7FFF - 32768);
    EXPECT_EQ(d[2], 1 - 32768);

    const TXMSample& y = m->smp[1];
    EXPECT_EQ(y.type & 3, 0) << "a loop that ends before it starts is none";
    EXPECT_EQ(y.looplen, 0u);
    EXPECT_EQ(y.pan, 129) << "pan values above 64 are taken as 64";
    EXPECT_EQ(y.vibtype, 0);
    EXPECT_EQ(y.vibdepth, 255);
    EXPECT_EQ(((const zp_sbyte*)y.sample)[0], 0x80 - 128);

    const TXMSample& z = m->smp[2];
    EXPECT_EQ(z.samplen, 0u) << "no data present";
    EXPECT_EQ(z.sample, nullptr);
    EXPECT_EQ(z.type & 3, 0);
    EXPECT_EQ(z.pan, 128);
    EXPECT_EQ(z.flags, 0x19);
    EXPECT_EQ(z.vibtype, 1);

    // From version 0x202 on the data is signed; a ping-pong loop.
    ITSample p;
    p.flags = 0x51, p.length = 4, p.loopStart = 0, p.loopEnd = 4, p.data = {0x80, 1, 2, 3};
    auto n = load(ITFile({0}, {}, {p}, {{}}, 0x0C, 0x214, 0x214).bytes);
    EXPECT_EQ(n->smp[0].type, 2);
    // The byte 0x80 is -128 as signed data; in the 0x200 file above the same byte stood for 0.
    EXPECT_EQ(((const zp_sbyte*)n->smp[0].sample)[0], -128);
}

TEST(LoaderIT, CompressedSamples)
{
    // Both waves are longer than one compression block (32768 and 16384 samples), so the restart
    // at the second block is tested too. The casts wrap the values into the sample's range.
    std::vector<int> wave8, wave16;
    for (int i = 0; i < 40000; i++)
        wave8.push_back((zp_sbyte)(i * 7 + (i >> 5)));
    for (int i = 0; i < 20000; i++)
        wave16.push_back((zp_sword)(i * 301 - (i >> 3) * 17));
    struct Case {
        bool is16, is215;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        const std::vector<int>& wave = c.is16 ? wave16 : wave8;
        ITSample s;
        // 0x08 marks the data as compressed, 0x02 as 16-bit.
        s.flags = c.is16 ? 0x0B : 0x09;
        s.length = (uint32_t)wave.size();
        s.data = itCompress(wave, c.is16, c.is215);
        const unsigned version = c.is215 ? 0x215 : 0x214;
        auto m = load(ITFile({0}, {}, {s}, {{}}, 0x0C, version, version).bytes);
        const TXMSample& x = m->smp[0];
        // An ASSERT, because the loop below reads wave.size() samples from the module.
        ASSERT_EQ(x.samplen, wave.size()) << c.is16 << c.is215;
        bool same = true;
        for (size_t i = 0; i < wave.size() && same; i++)
            same = (c.is16 ? ((const zp_sword*)x.sample)[i] : ((const zp_sbyte*)x.sample)[i]) == wave[i];
        EXPECT_TRUE(same) << "16-bit " << c.is16 << ", 2.15 " << c.is215;
        // Read as the other variant, the same bytes give other values.
        const unsigned other = c.is215 ? 0x214 : 0x215;
        // Proves that the version really picks the variant. The 8-bit wave starts 0, 7, 14; its
        // 2.14 data read as 2.15 gives 0, 7, 21, so the first 64 bytes are enough to see it.
        auto n = load(ITFile({0}, {}, {s}, {{}}, 0x0C, other, other).bytes);
        EXPECT_NE(std::memcmp(n->smp[0].sample, x.sample, 64), 0);
    }
}

TEST(LoaderIT, CompressedDataCutShortFails)
{
    std::vector<int> wave(1000, 5);
    ITSample s;
    s.flags = 0x09;
    s.length = 1000;
    s.data = itCompress(wave, false, false);
    // 1000 values of 9 bits make 1125 bytes plus 2 for the length. Halving leaves 563, so the
    // length word still promises 1125 bytes with only 561 of them left.
    s.data.resize(s.data.size() / 2);
    ITFile f({0}, {}, {s}, {{}});
    load(f.bytes, Results::Corrupt);
}

TEST(LoaderIT, SamplesWithoutInstruments)
{
    std::vector<ITSample> five(5);
    for (auto& s : five)
        s.length = 2, s.data = {1, 2};
    ITInstrument ignored;
    // Song flag 0x04 is missing, so the song plays samples directly. The loader makes one
    // instrument for each of the five samples, with each key mapped to the sample of the same
    // index, in place of the single one in the file.
    auto m = load(ITFile({0}, {ignored.block("ignored")}, five, {{}}, 0x08).bytes);
    EXPECT_EQ(m->header.insnum, 5);
    EXPECT_EQ(m->header.smpnum, 5);
    EXPECT_EQ(m->instr[3].samp, 1);
    EXPECT_EQ(m->instr[3].snum[0], 3);
    EXPECT_EQ(m->instr[3].snum[119], 3);
    EXPECT_EQ(std::string(m->instr[3].name, 8), "sample 3");
    EXPECT_EQ(m->instr[0].flags, 0x000F) << "the instrument read first keeps its fields";
}

TEST(LoaderIT, PackedPatterns)
{
    // Bit 7 of the channel byte says that a new mask follows; without it the channel's last mask
    // applies. The low mask bits read note, instrument, volume and command, the high bits repeat
    // the channel's last values. A zero byte ends the row.
    const Bytes rows = {
        0x81, 0x0F, 0x3C, 0x05, 0x20, 0x11, 0x22, 0x00,   // row 0: everything, mask remembered
        0x01, 0x3E, 0x05, 0x20, 0x11, 0x22, 0x00,         // row 1: remembered mask 0x0F, new bytes
        0x81, 0xF0, 0x00,                                 // row 2: all values remembered
        0x82, 0x03, 0xFF, 0x00, 0x00,                     // row 3: channel 1 key-off, instrument 0
    };
    auto m = load(ITFile({0}, {}, {}, {{rows, 32}}).bytes);
    EXPECT_EQ(m->phead[0].rows, 32);
    EXPECT_EQ(m->phead[0].channum, 2);
    // A cell is note, instrument and two effect pairs. Note 0x3C = 60 becomes 61, volume 0x20
    // becomes effect 0x0C with 128, and command 0x11, the letter Q, becomes 0x1B.
    const zp_ubyte want0[6] = {61, 5, 0x0C, 128, 0x1B, 0x22};
    const zp_ubyte want2[6] = {63, 5, 0x0C, 128, 0x1B, 0x22};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 0, 0), want0, 6), 0);
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 1, 0), want2, 6), 0);
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 2, 0), want2, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 3, 1)[0], 121);
    EXPECT_EQ(cellAt(*m, 0, 3, 1)[1], 0);
    // Channel 0 has no entry in this row, and remembered values must not leak into it.
    EXPECT_EQ(cellAt(*m, 0, 3, 0)[0], 0);

    // More row ends than rows: decoding stops at the last row.
    Bytes longer;
    for (int r = 0; r < 10; r++)
        longer.insert(longer.end(), {0x81, 0x01, (unsigned char)r, 0x00});
    auto n = load(ITFile({0}, {}, {}, {{longer, 4}}).bytes);
    EXPECT_EQ(n->phead[0].rows, 4);
    // Row r holds note r, stored as r + 1, so the last row that fits, 3, shows 4.
    EXPECT_EQ(cellAt(*n, 0, 3, 0)[0], 4);

    // Absent patterns and row counts outside the module.
    auto o = load(ITFile({0}, {}, {}, {{{}, 64, true}, {{0x81, 0x01, 1, 0}, 0}, {{0x81, 0x01, 1, 0}, 400}}).bytes);
    EXPECT_EQ(o->phead[0].rows, 64);
    EXPECT_EQ(o->phead[0].channum, 1);
    EXPECT_EQ(o->phead[1].rows, 64) << "no rows: an empty pattern";
    EXPECT_EQ(cellAt(*o, 1, 0, 0)[0], 0);
    // 400 rows are cut to 256, but the pattern's data is still read.
    EXPECT_EQ(o->phead[2].rows, 256);
    EXPECT_EQ(cellAt(*o, 2, 0, 0)[0], 2);
}

TEST(LoaderIT, Notes)
{
    // Notes 0 to 119 move up by one, since 0 means no note in the module. 255 is key-off, 254 is
    // note cut, and the values from 120 to 253 share one code.
    struct Case {
        zp_ubyte in, out;
    } cases[] = {{0, 1}, {59, 60}, {119, 120}, {120, 123}, {130, 123}, {253, 123}, {254, 122}, {255, 121}};
    for (const Case& c : cases)
        EXPECT_EQ(LoaderIT::convertNote(c.in), c.out) << (int)c.in;
}

TEST(LoaderIT, VolumeColumn)
{
    // The column packs its commands into ranges, and the parameter is the distance from the start
    // of the range. 70 is 5 into the fine slide up from 65 and gives 0x5F; 80 is 5 into the fine
    // slide down from 75 and gives 0xF5. The portamento values from 193 go through a table of
    // speeds: 1, 4, up to 255. The rows with 0, 0 are values without a command.
    struct Case {
        zp_ubyte v, eff, op;
    } cases[] = {
        {0, 0x0C, 0},     {32, 0x0C, 128},  {64, 0x0C, 255},  {65, 0x49, 0},    {70, 0x49, 0x5F},
        {74, 0x49, 0x9F}, {75, 0x49, 0},    {80, 0x49, 0xF5}, {85, 0x49, 0},    {90, 0x49, 0x50},
        {95, 0x49, 0},    {100, 0x49, 5},   {105, 0x48, 0},   {112, 0x48, 0x70}, {115, 0x47, 0},
        {120, 0x47, 5},   {124, 0x47, 9},   {125, 0, 0},      {127, 0, 0},      {128, 0x08, 0},
        {160, 0x08, 128}, {192, 0x08, 255}, {193, 0x03, 0},   {194, 0x03, 1},   {195, 0x03, 4},
        {201, 0x03, 128}, {202, 0x03, 255}, {203, 0x04, 0},   {205, 0x04, 2},   {212, 0x04, 9},
        {213, 0, 0},      {255, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start from a value that is in no expected result, so a conversion that leaves one
        // of them unwritten fails.
        zp_ubyte eff = 0xEE, op = 0xEE;
        LoaderIT::convertVolumeColumn(c.v, eff, op);
        EXPECT_EQ(eff, c.eff) << (int)c.v;
        EXPECT_EQ(op, c.op) << (int)c.v;
    }
}

TEST(LoaderIT, Effects)
{
    // Most parameters pass unchanged. M and V are scaled to 255, so M 0x40 and V 0x80 both give
    // 255. S picks its effect by the upper digit: 0xB3 becomes 0x36 with 3, and 0x83 becomes
    // panning 0x30, with 0x8F reaching the full 255. Subcommands without a counterpart give 0, 0.
    struct Case {
        char letter;
        zp_ubyte o, eff, op;
    } cases[] = {
        {'A', 3, 0x1C, 3},       {'B', 4, 0x0B, 4},       {'C', 0x12, 0x0D, 0x12}, {'D', 0xF1, 0x49, 0xF1},
        {'E', 0x10, 0x48, 0x10}, {'F', 0xE1, 0x47, 0xE1}, {'G', 0x20, 0x03, 0x20}, {'H', 0x44, 0x04, 0x44},
        {'I', 0x11, 0x1D, 0x11}, {'J', 0x47, 0x20, 0x47}, {'K', 0x02, 0x06, 0x02}, {'L', 0x20, 0x05, 0x20},
        {'M', 0x40, 0x50, 255},  {'M', 0x20, 0x50, 128},  {'N', 0x12, 0x5A, 0x12}, {'O', 0x40, 0x09, 0x40},
        {'P', 0x21, 0x5B, 0x21}, {'Q', 0x22, 0x1B, 0x22}, {'R', 0x33, 0x07, 0x33}, {'T', 0x80, 0x16, 0x80},
        {'T', 0x05, 0x16, 0x05}, {'U', 0x12, 0x4A, 0x12}, {'V', 0x80, 0x10, 255},  {'V', 0x40, 0x10, 128},
        {'V', 0xFF, 0x10, 255},  {'W', 0x01, 0x59, 0x01}, {'X', 0x80, 0x08, 0x80}, {'Y', 0x12, 0x5C, 0x12},
        {'Z', 0x12, 0, 0},
        {'S', 0x8F, 0x08, 255},  {'S', 0x83, 0x08, 0x30}, {'S', 0x31, 0, 0},       {'S', 0x71, 0x1E, 0x71},
        {'S', 0xA2, 0x1E, 0xF2}, {'S', 0xB3, 0x36, 3},    {'S', 0xC4, 0x3C, 4},    {'S', 0xD5, 0x3D, 5},
        {'S', 0xE6, 0x3E, 6},    {'S', 0x91, 0, 0},       {'S', 0xF1, 0, 0},       {'S', 0x01, 0, 0},
    };
    for (const Case& c : cases) {
        zp_ubyte eff = 0xEE, op = 0xEE;
        // Commands are stored as numbers from 1 for A, so 0 means no command.
        LoaderIT::convertEffect((zp_ubyte)(c.letter - 'A' + 1), c.o, eff, op);
        EXPECT_EQ(eff, c.eff) << c.letter << std::hex << (int)c.o;
        EXPECT_EQ(op, c.op) << c.letter << std::hex << (int)c.o;
    }
    zp_ubyte eff = 0xEE, op = 0xEE;
    LoaderIT::convertEffect(0, 5, eff, op);
    EXPECT_EQ(eff, 0);
    EXPECT_EQ(op, 0);
    LoaderIT::convertEffect(200, 5, eff, op);
    EXPECT_EQ(eff, 0);
}

TEST(LoaderIT, SongMessage)
{
    ITFile f({0}, {}, {}, {{}});
    const size_t at = f.append({'H', 'i', 13, 'y', 'o'});
    // The message length is at 54 and its offset in the file at 56.
    f.le16(54, 5).le32(56, (uint32_t)at);
    auto m = load(f.bytes);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "Hi\ryo");

    // The message is the last thing in the file, so a length far too large still yields the same
    // five characters.
    f.le16(54, 60000);
    auto n = load(f.bytes);
    EXPECT_STREQ(n->message, "Hi\ryo") << "cut to the file";
    // An offset past the end costs only the message; the load itself must still succeed.
    f.le32(56, 0x7FFFFFFF);
    EXPECT_EQ(load(f.bytes)->message, nullptr);
}

TEST(LoaderIT, CorpusAgreesWithLibopenmpt)
{
    expectCorpusAgreesWithPeer("it", XModule::ModuleTypeIT, PeerFormat::IT);
}

TEST(LoaderIT, DamagedCorpusCopiesLoadOrFailCleanly)
{
    loadDamagedCorpusCopies("it");
}

TEST(LoaderIT, LoadsAloneOrInsideALargerFileAlike)
{
    // The file has each kind of part that is found through an offset: an instrument, a plain and a
    // packed sample, two patterns and a message. An offset counted from the wrong start would show
    // up in one of them when the module lies inside a larger file.
    ITInstrument ins;
    ins.volumeEnv = envelopeBlock(0x01, {{0, 0}, {64, 10}});
    ITSample plain;
    plain.length = 50, plain.loopStart = 5, plain.loopEnd = 45, plain.flags = 0x11, plain.data = Bytes(50, 3);
    ITSample packed;
    packed.flags = 0x09, packed.length = 300;
    // Packed as 2.15, which must match the version 0x215 given to the file.
    packed.data = itCompress(std::vector<int>(300, 7), false, true);
    ITFile f({0, 1}, {ins.block("ins")}, {plain, packed}, {{{0x81, 0x03, 60, 1, 0}}, {{0x83, 0x0C, 40, 0x13, 0x81, 0}}},
             0x0C, 0x215, 0x215);
    const size_t at = f.append({'m', 's', 'g'});
    f.le16(54, 3).le32(56, (uint32_t)at);
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeIT);
}
