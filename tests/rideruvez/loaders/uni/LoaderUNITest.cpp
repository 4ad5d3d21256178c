/*
 * Assembles UNI modules in memory, loads them with LoaderUNI and checks song header, instruments,
 * envelopes, samples and patterns. The helpers build from the inside out: entry and join make the
 * opcode stream of a track, sample and oneSample make instruments, and UNIFile writes it all in
 * file order, with a table that says which track a channel plays in a pattern. Tracks are decoded
 * directly, row by row, and also through whole files, where the width of a pattern's cells follows
 * from its fullest row. The last tests load damaged copies and an embedded one.
 */
#include "loaders/uni/LoaderUNI.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

void text16(ModuleBytes& b, const std::string& s)
{
    const size_t at = b.size();
    b.le16(at, s.size()).text(at + 2, s);
}

struct Envelope {
    // count is written as given and need not match points, so a test can claim more points than
    // the file stores.
    unsigned flags = 0, count = 0, sustain = 0, loopStart = 0, loopEnd = 0;
    std::vector<std::pair<unsigned, unsigned>> points;
};

struct Sample {
    unsigned pitch = 8363, transpose = 0, volume = 64, pan = 128, flags = 0;
    // length counts frames and is written as given, whatever data holds; a test shortens data to
    // get a sample cut by the end of the file.
    uint32_t length, loopStart = 0, loopEnd = 0;
    Bytes data;
    explicit Sample(uint32_t len = 0) : length(len) {}
};

struct Instrument {
    Bytes map = Bytes(96, 0);
    Envelope volume, panning;
    unsigned vibType = 0, sweep = 0, depth = 0, rate = 0, fade = 0;
    std::vector<Sample> samples;
};

struct UNIFile : ModuleBytes {
    UNIFile(char version, unsigned channels, const std::vector<Instrument>& instruments,
            const std::vector<unsigned>& rowCounts, const std::vector<std::vector<unsigned>>& table,
            const std::vector<Bytes>& tracks, unsigned flags = 0, const std::vector<unsigned>& orders = {0})
    {
        text(0, "UN0").u8(3, version).u8(4, channels).le16(5, orders.size());
        size_t at = 7;
        // Version 5 has an extra word, the restart position, here 1. It moves all later fields by
        // two bytes, so positions from here on are relative to at.
        if (version == '5')
            le16(at, 1), at += 2;
        le16(at, rowCounts.size()).le16(at + 2, tracks.size()).le16(at + 4, instruments.size());
        u8(at + 6, 6).u8(at + 7, 125);
        // Orders are bytes in a field of 256 that keeps its size whatever their number; the song
        // flags follow 32 bytes behind it.
        for (size_t o = 0; o < orders.size(); o++)
            u8(at + 8 + o, orders[o]);
        u8(at + 8 + 256 + 32, flags);
        // Brings the header to 304 bytes, or 306 in version 5, before the texts of variable length
        // are appended.
        reserve(at + 8 + 256 + 32 + 1);
        text16(*this, "uni song");
        text16(*this, "converted MOD type text");
        text16(*this, "a comment");
        for (size_t i = 0; i < instruments.size(); i++) {
            const Instrument& ins = instruments[i];
            u8(size(), ins.samples.size());
            append(ins.map);
            for (const Envelope* e : {&ins.volume, &ins.panning}) {
                const size_t h = size();
                u8(h, e->flags).u8(h + 1, e->count).u8(h + 2, e->sustain).u8(h + 3, e->loopStart).u8(h + 4, e->loopEnd);
                for (size_t k = 0; k < e->points.size() && k < 12; k++)
                    le16(h + 5 + 4 * k, e->points[k].first).le16(h + 7 + 4 * k, e->points[k].second);
                reserve(h + 53);
            }
            u8(size(), ins.vibType).u8(size(), ins.sweep).u8(size(), ins.depth).u8(size(), ins.rate);
            le16(size(), ins.fade);
            text16(*this, "instrument " + std::to_string(i));
            for (size_t k = 0; k < ins.samples.size(); k++) {
                const Sample& s = ins.samples[k];
                const size_t h = size();
                le16(h, s.pitch).u8(h + 2, s.transpose).u8(h + 3, s.volume).u8(h + 4, s.pan).le32(h + 5, s.length);
                le32(h + 9, s.loopStart).le32(h + 13, s.loopEnd).le16(h + 17, s.flags);
                text16(*this, "sample " + std::to_string(k));
            }
        }
        // Row counts, then for each pattern one track number per channel, then the tracks, each
        // with its length in front. Numbers count from 0, so 0 is the first track and not an empty
        // one.
        for (unsigned r : rowCounts)
            le16(size(), r);
        for (const auto& p : table)
            for (unsigned c = 0; c < channels; c++)
                le16(size(), c < p.size() ? p[c] : 0);
        for (const Bytes& t : tracks) {
            le16(size(), t.size());
            append(t);
        }
        for (const Instrument& ins : instruments)
            for (const Sample& s : ins.samples)
                append(s.data);
    }
};

std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderUNI>(bytes, *m), want);
    return m;
}

Bytes wave(size_t n)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 5 + 2);
    return d;
}

// The flag 0x04 means signed only in version 4. In a version 5 file the same bit marks data stored
// as differences.
Sample sample(uint32_t n)
{
    Sample s(n);
    s.data = wave(n);
    s.flags = 0x04;   // version 4: signed
    return s;
}

Instrument oneSample(uint32_t n)
{
    Instrument ins;
    ins.samples = {sample(n)};
    return ins;
}

// An entry: its header byte (length, repeats) and opcodes.
Bytes entry(unsigned repeats, const Bytes& opcodes)
{
    Bytes e(1 + opcodes.size());
    // The low five bits count the header byte itself along with the opcodes, so 31 is the largest
    // length; the top three bits give up to 7 repeats. Two repeats of three bytes make 2 * 32 + 4
    // = 0x44 and fill three rows.
    e[0] = (unsigned char)((repeats << 5) | (1 + opcodes.size()));
    std::copy(opcodes.begin(), opcodes.end(), e.begin() + 1);
    return e;
}

Bytes join(const std::vector<Bytes>& parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

} // namespace

TEST(LoaderUNI, IdentificationAndVersions)
{
    for (const char* id : {"UN04", "UN05", "UN06", "UN14"}) {
        ModuleBytes header;
        header.text(0, id).reserve(306);
        EXPECT_EQ(identifyWith<LoaderUNI>(header.bytes) != nullptr, id[2] == '0' && id[3] < '6') << id;
    }
    EXPECT_EQ(identifyWith<LoaderUNI>({'U', 'N', '0', '5'}), nullptr) << "the id alone";
    // An unknown version is Unsupported on loading, not Corrupt.
    UNIFile bad('6', 4, {}, {64}, {{0}}, {{}});
    load(bad.bytes, Results::Unsupported);

    auto v4 = load(UNIFile('4', 4, {}, {64}, {{0}}, {{}}).bytes);
    EXPECT_EQ(v4->header.restart, 0);
    auto v5 = load(UNIFile('5', 4, {}, {64}, {{0}}, {{}}, 0x02).bytes);
    EXPECT_EQ(v5->header.restart, 1) << "version 5 reads it";
    const TXMHeader& h = v5->header;
    EXPECT_STREQ(h.name, "uni song");
    EXPECT_EQ(std::string(h.sig, 16), "converted MOD ty");
    EXPECT_STREQ(h.tracker, "..converted..");
    EXPECT_EQ(h.freqtab, 1);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.pan[1], 192);

    load(UNIFile('4', 0, {}, {64}, {{0}}, {{}}).bytes, Results::Corrupt);
    UNIFile many('4', 4, {}, {64}, {{0}}, {{}});
    // In version 4 the pattern count stands at offset 7, where version 5 has the restart word.
    many.le16(7, 257);
    load(many.bytes, Results::Corrupt);
}

// No other player reads this format; as in the others, a song without
// orders, or whose patterns name no track the file holds, has nothing to
// play and is no song (it loaded as seconds of silence).
TEST(LoaderUNI, AFileThatHoldsNothingToPlayIsNoSong)
{
    const Bytes track = join({entry(0, {1, 48}), {0}});
    load(UNIFile('5', 2, {}, {64}, {{0, 0}}, {track}).bytes);
    load(UNIFile('5', 2, {}, {64}, {{0, 0}}, {track}, 0, {}).bytes, Results::Corrupt);
    load(UNIFile('5', 2, {}, {64}, {{0, 0}}, {}).bytes, Results::Corrupt);
    load(UNIFile('5', 2, {}, {64}, {{3, 4}}, {track}).bytes, Results::Corrupt);
    const Bytes whole = UNIFile('4', 2, {}, {64}, {{0, 0}}, {track}).bytes;
    // There are no samples, so the file ends with the track. Cutting one byte more than its
    // content splits the length word and leaves no track; keeping the length word with nothing
    // behind it still counts as one and loads.
    load(Bytes(whole.begin(), whole.end() - (long)track.size() - 1), Results::Corrupt);
    load(Bytes(whole.begin(), whole.end() - (long)track.size()));
}

TEST(LoaderUNI, InstrumentsAndEnvelopes)
{
    Instrument a;
    a.samples = {sample(10), sample(20)};
    a.map.assign(96, 1);
    a.map[0] = 0, a.map[1] = 7;
    a.volume.flags = 0x07, a.volume.count = 3, a.volume.sustain = 1, a.volume.loopEnd = 2;
    a.volume.points = {{0, 64}, {10, 32}, {30, 0}};
    a.panning.flags = 0x01, a.panning.count = 20;
    // Depth 150 ends at the limit of 255, and the fade of 500 is doubled.
    a.vibType = 2, a.sweep = 3, a.depth = 150, a.rate = 9, a.fade = 500;
    Instrument b = oneSample(4);
    auto m = load(UNIFile('4', 4, {a, b}, {64}, {{0}}, {{}}).bytes);
    EXPECT_EQ(m->header.insnum, 2);
    EXPECT_EQ(m->header.smpnum, 3);
    EXPECT_EQ(m->header.volenvnum, 2);
    EXPECT_EQ(m->header.panenvnum, 2);
    EXPECT_EQ(std::string(m->instr[0].name, 12), "instrument 0");
    EXPECT_EQ(m->instr[0].snum[0], 0);
    EXPECT_EQ(m->instr[0].snum[1], -1) << "a map byte beyond the instrument's samples";
    EXPECT_EQ(m->instr[0].snum[95], 1);
    EXPECT_EQ(m->instr[0].snum[96], -1) << "notes beyond the map";
    // Sample numbers run on through the song: the first instrument has 0 and 1, so the second
    // starts at 2. The envelope numbers checked below count from 1 instead.
    EXPECT_EQ(m->instr[1].snum[0], 2);
    const TEnvelope& v = m->venvs[0];
    EXPECT_EQ(v.num, 3);
    EXPECT_EQ(v.env[1][0], 10);
    EXPECT_EQ(v.env[1][1], 32) << "points as stored";
    EXPECT_EQ(v.type, 0x07);
    EXPECT_EQ(v.sustain, 1);
    EXPECT_EQ(v.loope, 2);
    EXPECT_EQ(m->penvs[0].num, 12) << "the 12 points stored";
    const TXMSample& s = m->smp[1];
    EXPECT_EQ(std::string(s.name), "sample 1");
    EXPECT_EQ(s.vibtype, 2);
    EXPECT_EQ(s.vibsweep, 3);
    EXPECT_EQ(s.vibdepth, 255);
    EXPECT_EQ(s.vibrate, 9);
    EXPECT_EQ(s.volfade, 1000);
    EXPECT_EQ(s.venvnum, 1);
    EXPECT_EQ(s.penvnum, 1);
    EXPECT_EQ(m->smp[2].venvnum, 2);

    Instrument huge;
    // 17 * 255 = 4335 samples, all of length 0, pass the limit of 4096, while 16 such instruments
    // with 4080 would stay under it.
    huge.samples.assign(255, Sample(0));
    std::vector<Instrument> list(17, huge);
    load(UNIFile('4', 4, list, {64}, {{0}}, {{}}).bytes, Results::Corrupt);   // beyond 4096 samples
}

TEST(LoaderUNI, SamplePitchAndFlags)
{
    // The flag bits differ between the versions. Version 4 has 0x04 signed, 0x08 loop, 0x10
    // ping-pong and 0x20 differences; version 5 has 0x02 signed, 0x04 differences, 0x10 loop and
    // 0x20 ping-pong; 0x01 is 16 bits in both. Ping-pong alone makes a loop in version 4 (0x14)
    // but needs the loop bit in version 5 (0x22).
    struct Case {
        char version;
        unsigned flags;
        zp_ubyte type, sflags;
    } cases[] = {
        {'4', 0x04, 0x00, 0x83}, {'4', 0x00, 0x00, 0xC3}, {'4', 0x24, 0x00, 0x03}, {'4', 0x0D, 0x11, 0x83},
        {'4', 0x1C, 0x02, 0x83}, {'4', 0x14, 0x02, 0x83}, {'5', 0x02, 0x00, 0x83}, {'5', 0x06, 0x00, 0x03},
        {'5', 0x13, 0x11, 0x83}, {'5', 0x32, 0x02, 0x83}, {'5', 0x22, 0x00, 0x83}, {'5', 0x00, 0x00, 0xC3},
    };
    for (const Case& c : cases) {
        Instrument ins;
        Sample s(16);
        // 32 bytes serve 16 frames in either width, and the loop 2..10 is valid, so only the flags
        // decide the type.
        s.flags = c.flags, s.loopStart = 2, s.loopEnd = 10, s.data = wave(32);
        ins.samples = {s};
        auto m = load(UNIFile(c.version, 4, {ins}, {64}, {{0}}, {{}}).bytes);
        EXPECT_EQ(m->smp[0].type, c.type) << c.version << std::hex << c.flags;
        EXPECT_EQ(m->smp[0].flags, c.sflags) << c.version << std::hex << c.flags;
    }

    // Without song flag 0x01 the word is a rate that gives a finetune (8651 is 96), and the
    // transpose is ignored. With it the word is a finetune raised by 128, so 148 is 20 and 0 is
    // -128, and the transpose is a signed byte, 0xFE being -2.
    struct Pitch {
        unsigned flags, word, transpose;
        int finetune, relnote;
    } pitches[] = {{0, 8651, 0, 96, 0}, {0, 8363, 5, 0, 0}, {0, 7895, 0, -128, 0}, {0, 8757, 0, 127, 0},
                   {0x01, 128 + 20, 3, 20, 3}, {0x01, 0, 0xFE, -128, -2}};
    for (const Pitch& p : pitches) {
        Instrument ins;
        Sample s = sample(4);
        s.pitch = p.word, s.transpose = p.transpose;
        ins.samples = {s};
        auto m = load(UNIFile('4', 4, {ins}, {64}, {{0}}, {{}}, p.flags).bytes);
        EXPECT_EQ(m->smp[0].finetune, p.finetune) << p.word;
        EXPECT_EQ(m->smp[0].relnote, p.relnote) << p.word;
    }
    Instrument ins;
    Sample s = sample(4);
    s.pitch = 10000;
    ins.samples = {s};
    auto m = load(UNIFile('4', 4, {ins}, {64}, {{0}}, {{}}).bytes);
    signed char fine, rel;
    XModule::convertc4spd(10000, &fine, &rel);
    EXPECT_EQ(m->smp[0].finetune, fine);
    EXPECT_EQ(m->smp[0].relnote, rel);
}

TEST(LoaderUNI, Tracks)
{
    // Slot 0 is the volume, slots 1 to 6 the effects in the order they appear. A row's slots is
    // the highest effect slot used, and a volume does not raise it.
    struct Slot {
        unsigned row, slot, effect, operand;
    };
    struct Case {
        const char* what;
        // An opcode is followed by its operand. Note and instrument numbers are raised by one,
        // note 96 turns into the key-off 121, the break row 23 becomes 0x23, and opcodes from 28
        // on give the opcode less 3. A volume given twice keeps the last, and opcode 13 with
        // operand 0 uses up a slot but leaves it empty.
        Bytes track;
        std::vector<Slot> slots;
        unsigned note = 0, noteRow = 0;
    } cases[] = {
        {"three rows alike", entry(2, {4, 0x10, 0}), {{0, 1, 0x01, 0x10}, {1, 1, 0x01, 0x10}, {2, 1, 0x01, 0x10}}},
        {"a break in decimal", entry(0, {16, 23}), {{0, 1, 0x0D, 0x23}}},
        {"an empty slot and a volume", entry(0, {13, 0, 15, 32, 15, 64, 26, 5}), {{0, 0, 0x0C, 255}, {0, 2, 0x0A, 5}}},
        {"arpeggio with 0", entry(0, {3, 0}), {{0, 1, 0x20, 0}}},
        {"extended and speed", entry(0, {17, 0x93, 18, 6, 19, 0x80, 25, 3}),
         {{0, 1, 0x39, 3}, {0, 2, 0x0F, 6}, {0, 3, 0x0F, 0x80}, {0, 4, 0x0F, 3}}},
        {"the slides", entry(0, {20, 1, 21, 2, 22, 3, 23, 4, 24, 5, 27, 6}),
         {{0, 1, 0x49, 1}, {0, 2, 0x48, 2}, {0, 3, 0x47, 3}, {0, 4, 0x33, 4}, {0, 5, 0x1B, 5}, {0, 6, 0x14, 6}}},
        {"beyond six effects", entry(0, {4, 1, 5, 2, 6, 3, 7, 4, 8, 5, 9, 6, 10, 7}),
         {{0, 1, 1, 1}, {0, 2, 2, 2}, {0, 3, 3, 3}, {0, 4, 4, 4}, {0, 5, 5, 5}, {0, 6, 6, 6}}},
        {"opcodes from 28 on", entry(0, {12, 9, 28, 1, 40, 2}), {{0, 1, 0x09, 9}, {0, 2, 25, 1}, {0, 3, 37, 2}}},
        {"a note and key-off", join({entry(0, {1, 48, 2, 4}), entry(0, {1, 96})}), {}, 49, 0},
        {"a first byte of 0", {0x00, 0x43, 4, 1}, {}},
        {"empty rows, then an entry", join({{0x41}, entry(0, {4, 9})}), {{3, 1, 0x01, 9}}},
        {"an opcode without its operand", {0x03, 4}, {}},
        {"bytes that end early", {0x0F, 4, 1}, {{0, 1, 0x01, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<LoaderUNI::Row> rows(LoaderUNI::TrackRows);
        LoaderUNI::decodeTrack(c.track.data(), (zp_uint32)c.track.size(), rows.data());
        std::vector<LoaderUNI::Row> want(LoaderUNI::TrackRows);
        // Expected rows begin as zeros, so the comparison also finds anything written to a row or
        // slot that the case does not name.
        std::memset(want.data(), 0, sizeof(LoaderUNI::Row) * want.size());
        for (const Slot& s : c.slots) {
            want[s.row].slot[s.slot][0] = (zp_ubyte)s.effect, want[s.row].slot[s.slot][1] = (zp_ubyte)s.operand;
            if (s.slot > 0 && s.slot > want[s.row].slots)
                want[s.row].slots = s.slot;
        }
        if (!strcmp(c.what, "an empty slot and a volume"))
            want[0].slots = 2;
        if (c.note)
            want[c.noteRow].note = (zp_ubyte)c.note, want[c.noteRow].instrument = 5, want[1].note = 121;
        for (unsigned r = 0; r < LoaderUNI::TrackRows; r++) {
            EXPECT_EQ(rows[r].note, want[r].note) << c.what << " row " << r;
            EXPECT_EQ(rows[r].instrument, want[r].instrument) << c.what << " row " << r;
            EXPECT_EQ(rows[r].slots, want[r].slots) << c.what << " row " << r;
            EXPECT_EQ(std::memcmp(rows[r].slot, want[r].slot, sizeof rows[r].slot), 0) << c.what << " row " << r;
        }
    }
    // Repeats past row 255 stop there.
    Bytes longTrack;
    // Each entry fills 8 rows, so 40 entries ask for 320. Entry 31 covers rows 248 to 255 and must
    // be the last to leave a mark.
    for (int k = 0; k < 40; k++) {
        const Bytes e = entry(7, {4, (unsigned char)k});
        longTrack.insert(longTrack.end(), e.begin(), e.end());
    }
    std::vector<LoaderUNI::Row> rows(LoaderUNI::TrackRows);
    LoaderUNI::decodeTrack(longTrack.data(), (zp_uint32)longTrack.size(), rows.data());
    EXPECT_EQ(rows[255].slot[1][1], 31);
}

TEST(LoaderUNI, Patterns)
{
    const Bytes one = entry(0, {1, 48, 4, 0x10});
    const Bytes three = entry(0, {4, 1, 5, 2, 6, 3});
    const Bytes many = entry(0, {4, 1, 5, 2, 6, 3, 7, 4, 8, 5});
    const Bytes none = entry(0, {1, 50, 15, 32});
    auto m = load(UNIFile('4', 3, {}, {64, 32, 16, 100}, {{0, 1, 9}, {2, 0, 0}, {3, 3, 3}, {4, 4, 4}},
                          {one, three, many, none, {}})
                      .bytes);
    EXPECT_EQ(m->phead[0].effnum, 4) << "the fullest row: three effects and the volume";
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    // A cell is note, instrument and two bytes per slot, so slot 1 starts at byte 4 and slot 3 at
    // byte 8.
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[4], 0x01);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[8], 0x03);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[0], 0) << "track 9 does not exist";
    // Five effects and the volume would need six slots, but the cell stops at four, so the fourth
    // and fifth effects are lost.
    EXPECT_EQ(m->phead[1].effnum, 4) << "further effects of a row are dropped";
    EXPECT_EQ(m->phead[1].rows, 32);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[8], 0x03);
    // Slot 0 is there in any case and holds the volume, 32 of 64 as 128, so these cells stay at
    // four bytes.
    EXPECT_EQ(m->phead[2].effnum, 1) << "a volume takes no slot";
    const zp_ubyte cell[4] = {51, 0, 0x0C, 128};
    EXPECT_EQ(std::memcmp(cellAt(*m, 2, 0, 1), cell, 4), 0);
    EXPECT_EQ(m->phead[3].effnum, 1);
    EXPECT_EQ(m->phead[3].rows, 100);

    // One effect a row at most: 6-byte cells.
    auto n = load(UNIFile('4', 2, {}, {64}, {{0, 0}}, {one}).bytes);
    EXPECT_EQ(n->phead[0].effnum, 2);
    EXPECT_EQ(n->phead[0].getCellSize(), 6u);
    load(UNIFile('4', 2, {}, {257}, {{0, 0}}, {one}).bytes, Results::Unsupported);
}

TEST(LoaderUNI, SampleData)
{
    Instrument a;
    Sample signedPlain = sample(4);
    signedPlain.data = {1, 2, 0x80, 0xFF};
    Sample deltaUnsigned(4);
    deltaUnsigned.flags = 0x20, deltaUnsigned.data = {0x80, 1, 1, 0xFE};
    Sample wide(2);
    // Little-endian differences of 16 and 16 sum to the samples 16 and 32; summed byte by byte
    // they would come out wrong.
    wide.flags = 0x01 | 0x04 | 0x20, wide.data = {0x10, 0x00, 0x10, 0x00};
    // It has to be the last sample, since an earlier one would take the missing 70 bytes from its
    // successor.
    Sample cut(100);
    cut.flags = 0x04, cut.data = wave(30);
    a.samples = {signedPlain, deltaUnsigned, wide, cut};
    auto m = load(UNIFile('4', 4, {a}, {64}, {{0}}, {{}}).bytes);
    EXPECT_EQ(Bytes(m->smp[0].sample, m->smp[0].sample + 4), Bytes({1, 2, 0x80, 0xFF}));
    // Differences summed, then taken as unsigned: 0x80, 0x81, 0x82, 0x80, each less 128.
    EXPECT_EQ(Bytes(m->smp[1].sample, m->smp[1].sample + 4), Bytes({0, 1, 2, 0}));
    EXPECT_EQ(((const zp_sword*)m->smp[2].sample)[1], 32);
    EXPECT_EQ(m->smp[3].samplen, 30u) << "cut to the file";
}

TEST(LoaderUNI, DamagedFixturesLoadOrFailCleanly)
{
    Instrument a = oneSample(64);
    a.volume.flags = 1, a.volume.count = 2, a.volume.points = {{0, 64}, {10, 0}};
    // Header bytes, opcodes, operands and the closing 0 all occur, so damage can hit lengths as
    // well as values.
    const Bytes t = join({entry(1, {1, 48, 2, 0, 4, 0x10}), entry(0, {15, 20}), {0x00}});
    loadDamagedCopies(UNIFile('5', 2, {a, oneSample(10)}, {16}, {{0, 1}}, {t, t}).bytes, "UNI fixture", 555);
}

TEST(LoaderUNI, LoadsAloneOrInsideALargerFileAlike)
{
    Instrument a = oneSample(64);
    a.samples[0].loopStart = 4, a.samples[0].loopEnd = 60, a.samples[0].flags = 0x0C;
    a.volume.flags = 1, a.volume.count = 2, a.volume.points = {{0, 64}, {10, 0}};
    Instrument b = oneSample(10);
    const Bytes t = join({entry(1, {1, 48, 2, 0, 4, 0x10}), entry(0, {15, 20}), {0x00}});
    // The first entry has no opcodes and repeats three times, so four rows stay empty and the note
    // falls in row 4, on the second instrument.
    const Bytes u = join({entry(3, {}), entry(0, {1, 60, 2, 1, 16, 12})});
    UNIFile f('5', 2, {a, b}, {16, 8}, {{0, 1}, {1, 0}}, {t, u}, 0x02, {0, 1});
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeUNI);
    // Two silent modules would also compare as equal, so this checks that there is something to
    // hear.
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
}
