/*
 * Builds chunked PSM modules in memory, loads them with LoaderPSMv2 and checks the XModule that
 * results. PSM2Body, PSM2Song and PSM2Sample describe the content, bodyData() packs a pattern, and
 * PSM2File wraps everything in chunks, writing sizes once the bytes behind them are known. The
 * length of the first pattern name selects one of two variants, which changes the sample header
 * layout and the way notes are read. The tests also cover several songs in one file, refused
 * files, effect conversion and agreement with a peer player.
 */
#include "loaders/psm/LoaderPSMv2.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// One entry of a row: channel and the parts present (-1 absent); `extra`
// follows the effect's operand (the further parameter bytes of some effects).
struct PSM2Cell {
    int channel;
    // Instruments count from 0 here, so absence has to be -1, and an instrument may stand without
    // a note.
    int note = -1, instrument = -1, volume = -1, effect = -1, operand = 0;
    std::vector<unsigned char> extra = {};
};

struct PSM2Body {
    // Four characters make the short variant and eight the long one. The names of all bodies and
    // orders in a file should have the same length, because PSM2File looks at the first body's
    // alone.
    std::string name;   // "P0  " or "PATT0   "
    unsigned rows = 64;
    std::vector<std::vector<PSM2Cell>> cells;   // by row; rows beyond are empty
};

struct PSM2Song {
    unsigned speed = 6, tempo = 125, channels = 4;
    std::vector<std::string> orders;
    // When false, the order data goes from the channel entries straight to the pattern names, with
    // no speed or tempo before them.
    bool speedAndTempo = true;
};

struct PSM2Sample {
    // In a file loopEnd names the last frame inside the loop, so 100 to 199 is a loop of 100
    // frames.
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    // The finetune reaches the file in the long-name variant only; the short sample header written
    // below has no place for it.
    unsigned flags = 0, volume = 127, c4rate = 8448, finetune = 0;
    std::vector<unsigned char> data;   // as stored (deltas)
    // Counts the whole chunk with its 96 header bytes, so a value below 96 cuts into the header
    // itself.
    int chunkSize = -1;                // -1: 96 + data
};

// Deltas of 2, -1, -1 decode to 2, 1, 0 and return to zero every three frames, so the wave does
// not drift however long it is.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i % 3 == 0 ? 2 : 0xFF);
    return d;
}

// Lays out a body as total size, name, row count and rows. Unlike the older layout, every row
// carries its own size, and both kinds of size include their own bytes. An empty row is therefore
// 2, 0, and a body of 64 empty rows with a short name takes 4 + 4 + 2 + 128 = 138 bytes.
std::vector<unsigned char> bodyData(const PSM2Body& b)
{
    std::vector<unsigned char> d(4, 0);
    d.insert(d.end(), b.name.begin(), b.name.end());
    d.push_back((unsigned char)(b.rows & 0xFF));
    d.push_back((unsigned char)(b.rows >> 8));
    for (unsigned r = 0; r < b.rows; r++) {
        std::vector<unsigned char> row(2, 0);
        if (r < b.cells.size())
            for (const PSM2Cell& c : b.cells[r]) {
                unsigned char flags = 0;
                flags |= c.note >= 0 ? 0x80 : 0;
                flags |= c.instrument >= 0 ? 0x40 : 0;
                flags |= c.volume >= 0 ? 0x20 : 0;
                flags |= c.effect >= 0 ? 0x10 : 0;
                row.push_back(flags);
                row.push_back((unsigned char)c.channel);
                // The parts have a fixed order that the flag bits announce from the top down:
                // note, instrument, volume, then the effect with its operand and any further
                // bytes.
                for (int v : {c.note, c.instrument, c.volume})
                    if (v >= 0)
                        row.push_back((unsigned char)v);
                if (c.effect >= 0) {
                    row.push_back((unsigned char)c.effect);
                    row.push_back((unsigned char)c.operand);
                    row.insert(row.end(), c.extra.begin(), c.extra.end());
                }
            }
        row[0] = (unsigned char)(row.size() & 0xFF);
        row[1] = (unsigned char)(row.size() >> 8);
        d.insert(d.end(), row.begin(), row.end());
    }
    // The total is known only now; it goes into the four bytes set aside at the start, low byte
    // first.
    const size_t n = d.size();
    for (int i = 0; i < 4; i++)
        d[i] = (unsigned char)(n >> (8 * i));
    return d;
}

// A chunked PSM as the tracker writes it: title, bodies, songs, samples.
struct PSM2File : ModuleBytes {
    // The stored size covers the data alone, without the 8 bytes of id and size before it.
    void chunk(const char* id, const std::vector<unsigned char>& data)
    {
        const size_t at = size();
        text(at, id).le32(at + 4, (uint32_t)data.size());
        append(data);
    }

    PSM2File(const std::vector<PSM2Body>& bodies, const std::vector<PSM2Song>& songs,
             const std::vector<PSM2Sample>& samples)
    {
        // Without bodies there is no name to go by, and the short sample header is used.
        const bool longNames = !bodies.empty() && bodies[0].name.size() == 8;
        text(0, "PSM ").text(8, "FILE");
        chunk("TITL", {'p', 's', 'm', '2', ' ', 't', 'e', 's', 't'});
        chunk("SDFT", {'M', 'A', 'I', 'N', 'S', 'O', 'N', 'G'});
        for (const PSM2Body& b : bodies)
            chunk("PBOD", bodyData(b));
        for (const PSM2Song& s : songs) {
            // A song holds further chunks, so chunk() cannot write it in one go. Its start is
            // remembered and the size follows once DATE and OPLH are in place.
            const size_t song = size();
            text(song, "SONG").text(song + 8, "MAINSONG").u8(song + 16, 0x20).u8(song + 17, 1).u8(song + 18, s.channels);
            chunk("DATE", {'9', '4', '0', '5', '0', '6'});
            // Two bytes for the entry count, then the first entry, which is 0x0C with its six
            // parameter bytes. One 0x0D entry per channel follows, then speed, tempo and the
            // pattern names.
            std::vector<unsigned char> o = {0, 0, 0x0C, 0x00, 0xFF, 0x00, 0x00, 0x01, 0x00};
            for (unsigned c = 0; c < s.channels; c++)
                o.insert(o.end(), {0x0D, (unsigned char)c, (unsigned char)(c % 3 ? 0xC1 : 0x3F), 0});
            if (s.speedAndTempo)
                o.insert(o.end(), {0x07, (unsigned char)s.speed, 0x08, (unsigned char)s.tempo});
            for (const std::string& name : s.orders) {
                o.push_back(0x01);
                o.insert(o.end(), name.begin(), name.end());
            }
            o.push_back(0);
            // Every command counts as one entry whatever its length, the closing 0 included. Four
            // channels, speed, tempo and one pattern name make 1 + 4 + 2 + 1 + 1 = 9. Only the low
            // byte is written, so a song must stay within 255 entries.
            const unsigned entries = 1 + s.channels + (s.speedAndTempo ? 2 : 0) + (unsigned)s.orders.size() + 1;
            o[0] = (unsigned char)entries;
            chunk("OPLH", o);
            // Everything behind the song's own id and size counts, the nested chunks with their
            // heads too. For the nine entries above with a short name that is 11 + 14 + 43 = 68
            // bytes.
            le32(song + 4, (uint32_t)(size() - song - 8));
        }
        for (size_t i = 0; i < samples.size(); i++) {
            const PSM2Sample& s = samples[i];
            std::vector<unsigned char> head(96, 0);
            ModuleBytes h;
            h.reserve(96);
            h.u8(0, s.flags).text(1, "FIXTURE1").text(9, "INS" + std::to_string(i));
            const size_t name = longNames ? 17 : 13;
            h.text(name, "sample " + std::to_string(i));
            // The sample's number stands before its length.
            h.le16(longNames ? 56 : 52, (unsigned)i);
            // The four extra name bytes move the number, length and loop fields by 4. The finetune
            // byte then stands before the volume, so volume and rate move by 5.
            if (longNames)
                h.le32(58, s.length).le32(62, s.loopStart).le32(66, s.loopEnd).u8(72, s.finetune).u8(73, s.volume).le16(78, s.c4rate);
            else
                h.le32(54, s.length).le32(58, s.loopStart).le32(62, s.loopEnd).u8(68, s.volume).le16(73, s.c4rate);
            std::vector<unsigned char> data = h.bytes;
            data.insert(data.end(), s.data.begin(), s.data.end());
            if (s.chunkSize >= 0)
                data.resize((size_t)s.chunkSize);
            chunk("DSMP", data);
        }
        le32(4, (uint32_t)(size() - 12));   // counted from behind "FILE"
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderPSMv2>(bytes, *m), want);
    return m;
}

PSM2Sample sample(uint32_t length)
{
    PSM2Sample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

PSM2Body body(const std::string& name, std::vector<std::vector<PSM2Cell>> cells = {}, unsigned rows = 64)
{
    PSM2Body b;
    b.name = name;
    b.rows = rows;
    b.cells = cells;
    return b;
}

PSM2Song song(std::vector<std::string> orders, unsigned speed = 6, unsigned tempo = 125)
{
    PSM2Song s;
    s.orders = orders;
    s.speed = speed;
    s.tempo = tempo;
    return s;
}

} // namespace

TEST(LoaderPSMv2, Identification)
{
    PSM2File f({body("P0  ")}, {song({"P0  "})}, {});
    EXPECT_STREQ(identifyWith<LoaderPSMv2>(f.bytes), "PSMv2");
    // Turns the signature into that of the older layout, which this reader must leave alone.
    f.u8(3, 0xFE);
    EXPECT_EQ(identifyWith<LoaderPSMv2>(f.bytes), nullptr);
}

// "PSM ", "FILE" and zeros, or the head of ep-song1.psm before its song
// chunk (32 to 10,511 bytes: 162 s and no sample), made minutes of silence;
// openmpt123 refuses them, xmp those its chunks do not end exactly.
TEST(LoaderPSMv2, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes signature;
    signature.text(0, "PSM ").text(8, "FILE");
    // Twelve bytes are the signature, the size and "FILE" with no chunk behind them.
    for (size_t size : {12, 300, 4096}) {
        const std::vector<unsigned char> zeros = withZeros(signature.bytes, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderPSMv2>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    if (!expectTestdataHeadCuts("psm", "ep-song1.psm", {{32, false}, {5000, false}, {10511, false}, {13100, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderPSMv2, PatternNames)
{
    struct Case {
        const char* text;
        bool ok;
        zp_uint32 length;
    } cases[] = {
        {"P0  ", true, 4}, {"P12 ", true, 4},      {"P999", true, 4},      {"PATT0   ", true, 8},
        {"PATT012 ", true, 8}, {"P 1  ", false, 0}, {"PA1 ", false, 0}, {"Q0  ", false, 0},
    };
    for (const Case& c : cases) {
        zp_uint32 length = 0;
        // The added blanks make sure that a refusal comes from the characters and not from too few
        // bytes; the case below the loop tests the shortage by itself.
        const std::string t = std::string(c.text) + "        ";
        EXPECT_EQ(LoaderPSMv2::PATTTest((const zp_ubyte*)t.data(), (zp_uint32)t.size(), length), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
    zp_uint32 length = 0;
    EXPECT_FALSE(LoaderPSMv2::PATTTest((const zp_ubyte*)"P1", 2, length)) << "names stay inside their bytes";
}

TEST(LoaderPSMv2, ShortNamesOneSong)
{
    PSM2Sample looped = sample(300);
    looped.flags = 0x80, looped.loopStart = 100, looped.loopEnd = 199, looped.volume = 64, looped.c4rate = 16896;
    PSM2Sample plain = sample(50);
    plain.volume = 200;
    PSM2Cell a{0, 0x45, 0, 128};
    PSM2Cell b{1, 0xFF, 1, 129};
    PSM2Cell c{2};
    c.effect = 73, c.operand = 0x30;
    // Orders refer to bodies by name and the module numbers bodies in file order, so "P1  "
    // becomes order 1 and "P0  " order 0.
    auto m = load(PSM2File({body("P0  ", {{a, b, c}}), body("P1  ", {}, 32)}, {song({"P1  ", "P0  ", "P7  ", "P1  "}, 4, 99)},
                           {looped, plain})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "psm2 test");
    EXPECT_EQ(std::string(h.sig, 3), "PSM");
    EXPECT_EQ(h.tempo, 4);
    EXPECT_EQ(h.bpm, 99);
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.patnum, 2);
    ASSERT_EQ(h.ordnum, 4);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.ord[1], 0);
    EXPECT_EQ(h.ord[2], 0) << "a name without its body plays pattern 0";
    EXPECT_EQ(h.insnum, 2);
    EXPECT_EQ(h.smpnum, 2);
    EXPECT_STREQ(h.tracker, "Epic Megagames MASI <new>");

    const TXMSample& s = m->smp[0];
    EXPECT_EQ(s.samplen, 300u);
    EXPECT_EQ(s.loopstart, 100u);
    // From 100 to 199 with both ends included: 199 - 100 + 1.
    EXPECT_EQ(s.looplen, 100u) << "the loop end is its last frame";
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.vol, 129) << "0..127 on the module's scale";
    // 16896 is twice 8448, one octave up, hence 12 semitones.
    EXPECT_EQ(s.relnote, 12) << "the rate counts against 8448 Hz";
    EXPECT_STREQ(s.name, "sample 0");
    EXPECT_STREQ(m->instr[0].name, "sample 0");
    EXPECT_EQ(m->instr[1].snum[70], 1);
    EXPECT_EQ(m->smp[1].vol, 255) << "volumes above 127 count as 127";
    ASSERT_NE(s.sample, nullptr);
    EXPECT_EQ(((const signed char*)s.sample)[2], 0) << "deltas summed: 2, 1, 0";

    EXPECT_EQ(m->phead[0].effnum, 3);
    // The pattern is as wide as its data, channels 0 to 2, although the song declares four. The
    // empty second body still gets one channel.
    EXPECT_EQ(m->phead[0].channum, 3);
    EXPECT_EQ(m->phead[1].rows, 32);
    EXPECT_EQ(m->phead[1].channum, 1);
    const zp_ubyte* x = cellAt(*m, 0, 0, 0);
    // 0x45 is octave 4, semitone 5, and module notes count from 1: 4 * 12 + 5 + 1 = 54.
    EXPECT_EQ(x[0], 54) << "octave and semitone nibbles";
    EXPECT_EQ(x[1], 1) << "instruments count from 0";
    EXPECT_EQ(x[2], 0x0C);
    EXPECT_EQ(x[3], 255) << "volume 128";
    const zp_ubyte* y = cellAt(*m, 0, 0, 1);
    EXPECT_EQ(y[0], Notes::Cut);
    EXPECT_EQ(y[2], 0) << "volume 129 is none";
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[4], 0x08);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[5], 0x30) << "the panning operand stands as stored";
}

TEST(LoaderPSMv2, LongNamesAndSampleChunkSizes)
{
    PSM2Sample tuned = sample(64);
    tuned.finetune = 0x12;
    tuned.c4rate = 8448;
    PSM2Sample headOnly = sample(0);
    PSM2Sample cutShort = sample(0);
    cutShort.chunkSize = 95;
    PSM2Sample overlong = sample(40);
    overlong.length = 1000;   // holds 40
    PSM2Cell n{0, 36, 2};
    PSM2Cell cut{1, 0xFF};
    // Five sample chunks give four instruments and three samples. The head-only chunk takes an
    // instrument but no sample, and the 95-byte one takes neither. From there the two numberings
    // part: the last chunk is instrument index 3 but sample index 2.
    auto m = load(PSM2File({body("PATT0   ", {{n, cut}})}, {song({"PATT0   "})}, {tuned, headOnly, cutShort, overlong, sample(10)})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.ordnum, 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 60) << "a long-name body's notes stand 24 above";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 3);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], Notes::Cut);

    signed char ft, rn;
    // The low nibble 2 of finetune 0x12 selects 8463 in the place of 8448, and as the stored rate
    // is 8448 the result is 8463 itself.
    XModule::convertc4spd(8448u * 8463u / 8448u, &ft, &rn);
    EXPECT_EQ(m->smp[0].finetune, ft) << "the long-name variant has a finetune nibble";
    EXPECT_EQ(m->smp[0].relnote, rn);
    EXPECT_EQ(h.insnum, 4) << "a 96-byte chunk names an instrument; a 95-byte one nothing";
    EXPECT_STREQ(m->instr[1].name, "sample 1");
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(h.smpnum, 3);
    EXPECT_EQ(m->smp[1].samplen, 40u) << "a chunk shorter than its sample keeps what it holds";
    EXPECT_EQ(m->smp[2].samplen, 10u) << "and the walk goes on at the chunk's end";
    EXPECT_EQ(m->instr[3].snum[0], 2);
}

TEST(LoaderPSMv2, TwoSongsBecomeSubSongs)
{
    // Two bodies and three orders go in, three patterns and four orders come out. The reader adds
    // pattern 2 and one order before the second song, giving the order list 0, 0, 2, 1.
    PSM2File f({body("P0  ", {{{0, 0x40, 0}}}), body("P1  ", {{{0, 0x42, 0}}})},
               {song({"P0  ", "P0  "}, 6, 125), song({"P1  "}, 3, 150)}, {sample(20)});
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    ASSERT_EQ(h.patnum, 3);
    ASSERT_EQ(h.ordnum, 4);
    EXPECT_EQ(h.ord[2], 2) << "the inserted start of the second song";
    EXPECT_EQ(h.ord[3], 1);
    EXPECT_EQ(h.tempo, 6) << "the first song's speed";
    EXPECT_EQ(h.bpm, 125);
    // The header has room for the first song's speed and tempo alone, so the inserted row carries
    // the second song's: tempo 150 in channel 0 and speed 3 in channel 1.
    const TXMPattern& p = m->phead[2];
    EXPECT_EQ(p.rows, 1);
    EXPECT_EQ(p.channum, 2);
    const zp_ubyte* c0 = cellAt(*m, 2, 0, 0);
    EXPECT_EQ(c0[2], 0x1E);
    EXPECT_EQ(c0[3], 0xFF);
    EXPECT_EQ(c0[4], 0x16);
    EXPECT_EQ(c0[5], 150);
    EXPECT_EQ(cellAt(*m, 2, 0, 1)[4], 0x1C);
    EXPECT_EQ(cellAt(*m, 2, 0, 1)[5], 3);

    auto sub = std::make_unique<XModule>();
    // This time the file goes through XModule::loadModule, and the sub-songs are read from the
    // module it fills. Order 2 holds the inserted row, so the second song begins at order 3.
    MemoryFile mf(f.bytes);
    ASSERT_EQ(sub->loadModule(mf, true), 0);
    ASSERT_EQ(sub->numSubSongs, 2);
    EXPECT_EQ(sub->getSubSongPosStart(0), 0);
    EXPECT_EQ(sub->getSubSongPosStart(1), 3) << "the stop row closes the first song";
}

TEST(LoaderPSMv2, Refusals)
{
    // A song whose order data never sets speed and tempo is refused as Unsupported, not loaded
    // with default values.
    PSM2Song noSpeed = song({"P0  "});
    noSpeed.speedAndTempo = false;
    load(PSM2File({body("P0  ")}, {noSpeed}, {}).bytes, Results::Unsupported);
    // Order data without a name.
    load(PSM2File({body("P0  ")}, {song({})}, {}).bytes, Results::Unsupported);
    PSM2File unknown({body("P0  ")}, {song({"P0  "})}, {});
    unknown.text(unknown.size(), "ABCD").le32(unknown.size() + 4, 0);
    unknown.le32(4, (uint32_t)unknown.size() - 12);
    load(unknown.bytes, Results::Unsupported);
    PSM2File badName({body("X0  ")}, {song({"P0  "})}, {});
    // A body without a pattern name.
    load(badName.bytes, Results::Corrupt);
}

TEST(LoaderPSMv2, Effects)
{
    // The effect numbers and scales differ from the older layout, so the two tables cannot be
    // shared. Slide operands are doubled here, 3 giving 6, where LoaderPSMv1 multiplies by 4, and
    // the panning of effect 73 is taken as stored. Numbers without a conversion, such as 5 and
    // 200, pass through unchanged.
    struct Case {
        unsigned effect, operand;
        zp_ubyte e1, o1, e2, o2;
    } cases[] = {
        {1, 3, 0x4B, 6, 0, 0},       {2, 3, 0x45, 6, 0, 0},       {3, 3, 0x4C, 6, 0, 0},
        {4, 3, 0x46, 6, 0, 0},       {11, 2, 0x31, 2, 0, 0},      {12, 9, 0x4D, 9, 0, 0},
        {13, 2, 0x32, 2, 0, 0},      {14, 9, 0x4E, 9, 0, 0},      {15, 7, 0x03, 7, 0, 0},
        {16, 3, 0x03, 0, 0x45, 6},   {17, 3, 0x03, 0, 0x46, 6},   {21, 0x44, 0x04, 0x44, 0, 0},
        {23, 2, 0x04, 0, 0x45, 4},   {24, 2, 0x04, 0, 0x46, 4},   {31, 0x33, 0x07, 0x33, 0, 0},
        {41, 8, 0x09, 8, 0, 0},      {42, 3, 0x1B, 3, 0, 0},      {43, 3, 0x3C, 3, 0, 0},
        {44, 3, 0x3D, 3, 0, 0},      {50, 4, 0x0B, 4, 0, 0},      {52, 0, 0x0D, 0, 0, 0},
        {53, 2, 0x36, 2, 0, 0},      {54, 2, 0x3E, 2, 0, 0},      {61, 3, 0x1C, 3, 0, 0},
        {62, 150, 0x16, 150, 0, 0},  {71, 0x37, 0x20, 0x37, 0, 0}, {73, 200, 0x08, 200, 0, 0},
        {5, 7, 5, 7, 0, 0},          {200, 1, 200, 1, 0, 0},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[8] = {};
        LoaderPSMv2::convertEffect((zp_ubyte)c.effect, (zp_ubyte)c.operand, cell);
        EXPECT_EQ(cell[4], c.e1) << c.effect;
        EXPECT_EQ(cell[5], c.o1) << c.effect;
        EXPECT_EQ(cell[6], c.e2) << c.effect;
        EXPECT_EQ(cell[7], c.o2) << c.effect;
    }
}

TEST(LoaderPSMv2, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("psm", XModule::ModuleTypePSM, PeerFormat::PSM, true, "ep-song");
}

TEST(LoaderPSMv2, FixturesAreGenuineFiles)
{
    PSM2Sample s = sample(200);
    s.flags = 0x80, s.loopStart = 10, s.loopEnd = 150;
    // Sample offset carries two further parameter bytes, effect 45 none; the cells behind them stay in place.
    PSM2Cell offset{0, 0x30, 0};
    // The entry ends in 41, 0, 0x12, 0. A reader that took the operand alone would go on at 0x12
    // as the flags of the next cell, and the note on channel 1 would be lost.
    offset.effect = 41, offset.operand = 0, offset.extra = {0x12, 0};
    PSM2Cell long45{2, 0x32, 1};
    long45.effect = 45, long45.operand = 1;
    PSM2Cell after{1, 0x41, 1};
    PSM2Cell last{3, 0x33, 0};
    expectFixtureAgreesWithPeer(PSM2File({body("P0  ", {{offset, after}, {long45, last}, {}, {{1, 0x20, 1}}}),
                                          body("P1  ", {{}, {{2, 0x51, 0}}}, 48)},
                                         {song({"P1  ", "P0  ", "P1  "})}, {sample(100), s})
                                    .bytes,
                                XModule::ModuleTypePSM, PeerFormat::PSM, true);
}

TEST(LoaderPSMv2, LoadsAloneOrInsideALargerFileAlike)
{
    PSM2Sample s = sample(300);
    s.flags = 0x80, s.loopStart = 100, s.loopEnd = 200;
    // Both songs play the same body. With two of them the comparison also covers the inserted row
    // and the order list that the reader builds.
    const std::vector<unsigned char> bytes =
        PSM2File({body("P0  ", {{{0, 0x40, 0, 60}}})}, {song({"P0  "}), song({"P0  "})}, {s}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypePSM);
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}
