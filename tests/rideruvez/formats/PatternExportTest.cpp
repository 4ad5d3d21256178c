/*
 * Checks how pattern cells with several effect slots become five-byte XM cells with one volume and
 * one effect column, first for single effects and then for whole patterns. A TWorkBuffers object
 * carries effect memories, tempo, speed and global volume from one conversion to the next, so the
 * order of calls within a test matters and a new object means starting values. When a module is
 * passed, the orders before the pattern are replayed to fill that state. The last tests cover
 * packing the finished cells and sorting part of an array.
 */
#include "formats/PatternExport.h"

#include "support/NativeFormatsSupport.h"

#include <gtest/gtest.h>

using namespace zt_formats;

namespace {

// One unpacked XM cell in the byte order of the output. The fields are int so that failures print
// them as numbers, not characters.
struct Xm
{
    int note, ins, vol, eff, op;
    bool operator==(const Xm& o) const
    {
        return note == o.note && ins == o.ins && vol == o.vol && eff == o.eff && op == o.op;
    }
};

std::ostream& operator<<(std::ostream& os, const Xm& c)
{
    char buf[64];
    snprintf(buf, sizeof buf, "{note %d ins %d vol %02X eff %02X op %02X}", c.note, c.ins, c.vol, c.eff, c.op);
    return os << buf;
}

// Returns the cells row by row, so the cell of a row and channel is at row * channels + channel.
// The buffer starts as zeros, which is why cells the converter leaves alone compare as empty. A
// negative channels takes the pattern's own count.
std::vector<Xm> convert(const XModule* m, const TXMPattern& p, TWorkBuffers& state, int channels = -1)
{
    if (channels < 0)
        channels = p.channum;
    std::vector<zp_ubyte> out((size_t)p.rows * channels * 5, 0);
    convertPattern(m, &p, out.data(), channels, state);
    std::vector<Xm> cells;
    for (size_t i = 0; i < out.size(); i += 5)
        cells.push_back({out[i], out[i + 1], out[i + 2], out[i + 3], out[i + 4]});
    return cells;
}

std::pair<int, int> effect(int e, int op, TWorkBuffers& state, bool it = false, int channel = 0)
{
    // Both outputs start as 0xAA, so one that is never written shows up as a mismatch instead of
    // passing as 0.
    zp_ubyte oe = 0xAA, oo = 0xAA;
    convertEffect((zp_ubyte)e, (zp_ubyte)op, oe, oo, channel, state, it);
    return {oe, oo};
}

} // namespace

TEST(ExportConvertEffect, StatelessTable)
{
    // Operands are rescaled and clamped to the XM ranges. Volume 255 becomes 64 and 128 becomes
    // 32; a fine slide of 20 becomes 20 / 4 = 5, while 200 would give 50 and stops at 15.
    struct Case
    {
        int e, op, outE, outOp;
    } cases[] = {
        {0x00, 0x00, 0, 0},       {0x01, 0x12, 0x01, 0x12}, {0x0E, 0x45, 0x0E, 0x45}, {0x11, 0x0F, 0x11, 0x0F},
        {0x12, 0x34, 0, 0},       {0x0C, 255, 0x0C, 64},    {0x0C, 4, 0x0C, 1},       {0x0C, 128, 0x0C, 32},
        {0x0F, 0x06, 0x0F, 0x06}, {0x0F, 0x80, 0x0F, 0x80}, {0x10, 255, 0x10, 64},    {0x14, 3, 0x14, 3},
        {0x51, 0, 0x14, 0},       {0x15, 9, 0x15, 9},       {0x19, 0x20, 0x19, 0x20}, {0x1B, 0x31, 0x1B, 0x31},
        {0x1D, 0x11, 0x1D, 0x11}, {0x16, 0x05, 0, 0},       {0x16, 150, 0x0F, 150},   {0x1C, 0, 0, 0},
        {0x1C, 7, 0x0F, 7},       {0x1C, 40, 0x0F, 31},     {0x1F, 0x12, 0x09, 0x12}, {0x2B, 3, 0x0B, 3},
        {0x36, 0x0F, 0x0E, 0x6F}, {0x3A, 0x23, 0x0E, 0xA3}, {0x41, 5, 0x21, 0x15},    {0x41, 16, 0x21, 0x1F},
        {0x42, 5, 0x21, 0x25},    {0x42, 99, 0x21, 0x2F},   {0x4B, 20, 0x0E, 0xA5},   {0x4B, 200, 0x0E, 0xAF},
        {0x4C, 8, 0x0E, 0xB2},    {0x4D, 9, 0x01, 2},       {0x4E, 16, 0x02, 4},      {0x52, 125, 0, 0},
        {0x52, 150, 0x0F, 150},   {0x70, 0xF3, 0x0F, 3},    {0x70, 0x13, 0, 0},       {0x70, 0xF0, 0, 0},
        {0x4A, 0x11, 0, 0},
        {0x50, 0x40, 0, 0},       {0x5C, 0x44, 0, 0},
    };
    for (const Case& c : cases) {
        // A new state for each case keeps one row's memory or tempo from changing the result of
        // the next.
        TWorkBuffers state;
        EXPECT_EQ(effect(c.e, c.op, state), std::make_pair(c.outE, c.outOp))
            << "effect " << std::hex << c.e << " operand " << c.op;
    }
}

TEST(ExportConvertEffect, MemoriesAndTrackedValues)
{
    TWorkBuffers s;
    // Portamento memory shared by 0x43, 0x44, 0x47 and 0x48, per channel.
    EXPECT_EQ(effect(0x43, 0, s), std::make_pair(0, 0));
    // The operand 0x20 is remembered here and used by 0x48 with operand 0 on the next line, this
    // time as a slide down.
    EXPECT_EQ(effect(0x43, 0x20, s), std::make_pair(0x01, 0x20));
    EXPECT_EQ(effect(0x48, 0, s), std::make_pair(0x02, 0x20));
    // The memory now holds 0xE6. The same nibble 6 gives an extra fine step of 3 down here and of
    // 6 up through 0x47 below.
    EXPECT_EQ(effect(0x44, 0xE6, s), std::make_pair(0x21, 0x23));
    EXPECT_EQ(effect(0x47, 0, s), std::make_pair(0x21, 0x16));
    EXPECT_EQ(effect(0x48, 0xF3, s), std::make_pair(0x0E, 0x23));
    EXPECT_EQ(effect(0x43, 0, s, false, 1), std::make_pair(0, 0)) << "other channel, empty memory";

    // Volume slides on the 0..255 scale.
    EXPECT_EQ(effect(0x45, 0x40, s), std::make_pair(0x0A, 0xF0));
    // Operand 0 reuses the 0x40 of the line before. A quarter of 0x40 is 16, one more than a
    // nibble holds, so both slides come out as 15.
    EXPECT_EQ(effect(0x46, 0, s), std::make_pair(0x0A, 0x0F));
    EXPECT_EQ(effect(0x46, 0x08, s), std::make_pair(0x0A, 0x02));
    EXPECT_EQ(effect(0x45, 0xE8, s), std::make_pair(0x0E, 0xA2));
    EXPECT_EQ(effect(0x46, 0xF3, s), std::make_pair(0x0E, 0xB3));

    // Scream Tracker volume slides with their fine forms.
    const struct
    {
        // A nibble of F next to a nonzero one marks a fine slide: 0x3F is 3 up and 0xF4 is 4 down.
        // With two ordinary nibbles, as in 0x35, the upward one wins and the other is cleared.
        int op, e, o;
    } d[] = {{0x0F, 0x0A, 0x0F}, {0x3F, 0x0E, 0xA3}, {0xF0, 0x0A, 0xF0}, {0xF4, 0x0E, 0xB4},
             {0x50, 0x0A, 0x50}, {0x06, 0x0A, 0x06}, {0x35, 0x0A, 0x30}};
    for (auto& c : d)
        EXPECT_EQ(effect(0x49, c.op, s), std::make_pair(c.e, c.o)) << c.op;

    // Arpeggio without operand takes the remembered one.
    EXPECT_EQ(effect(0x20, 0, s), std::make_pair(0, 0));
    EXPECT_EQ(effect(0x20, 0x37, s), std::make_pair(0x00, 0x37));
    EXPECT_EQ(effect(0x20, 0, s), std::make_pair(0x00, 0x37));

    // Impulse Tracker tempo slide at speed 6, BPM 125; none for other songs.
    TWorkBuffers t;
    // The slide acts on every tick but the first: 5 * 5 = 25 off 125 leaves 100. Operand 0 repeats
    // it down to 75, and 0x1F then adds 15 * 5 to reach 150.
    EXPECT_EQ(effect(0x16, 0x05, t, true), std::make_pair(0x0F, 100));
    EXPECT_EQ(effect(0x16, 0x00, t, true), std::make_pair(0x0F, 75));
    EXPECT_EQ(effect(0x16, 0x1F, t, true), std::make_pair(0x0F, 150));
    EXPECT_EQ(effect(0x16, 0x05, t, false), std::make_pair(0, 0));

    // Global volume slides follow the tracked volume.
    TWorkBuffers g;
    // The fine slides count once: 60 + 3 = 63, then 63 - 2 = 61. The ordinary ones count on five
    // ticks: 61 + 10 is held at 64, then 64 - 15 gives 49.
    g.globalVolume = 60;
    EXPECT_EQ(effect(0x59, 0x3F, g), std::make_pair(0x10, 63));
    EXPECT_EQ(effect(0x59, 0xF2, g), std::make_pair(0x10, 61));
    EXPECT_EQ(effect(0x59, 0x20, g), std::make_pair(0x11, 0x20));
    EXPECT_EQ(g.globalVolume, 64) << "clamped";
    EXPECT_EQ(effect(0x59, 0x03, g), std::make_pair(0x11, 0x03));
    EXPECT_EQ(g.globalVolume, 49);

    // The tempo reference scales every BPM written after it.
    TWorkBuffers f;
    // A reference of 100 scales later tempos by 100 / 125, so 200 is written as 160 and 40 as 32.
    // The state keeps the unscaled 40.
    EXPECT_EQ(effect(0x52, 100, f), std::make_pair(0x0F, 100));
    EXPECT_EQ(effect(0x0F, 200, f), std::make_pair(0x0F, 160));
    EXPECT_EQ(effect(0x16, 40, f), std::make_pair(0x0F, 32));
    EXPECT_EQ(f.bpm, 40);
}

TEST(ExportConvertPattern, PlacesSlotsIntoTheTwoColumns)
{
    TXMPattern p;
    makePattern(p, 2, 3, 2);
    setCell(p, 0, 0, 49, 1, {{0x0C, 255}, {0x0F, 3}});
    setCell(p, 0, 1, 0, 0, {{0x03, 0x35}, {0x0B, 2}});
    setCell(p, 0, 2, 0, 0, {{0x04, 0x48}, {0x0C, 128}});
    setCell(p, 1, 0, 0, 0, {{0x03, 0x40}, {0x0A, 0x20}});
    setCell(p, 1, 1, 0, 0, {{0x19, 0x30}, {0x08, 0x80}});
    TWorkBuffers s;
    auto c = convert(nullptr, p, s);
    // The volume moves to the volume column as 0x10 + 64 = 0x50, which leaves the effect column
    // free for the speed.
    EXPECT_EQ(c[0], (Xm{49, 1, 0x50, 0x0F, 0x03}));
    EXPECT_EQ(c[1], (Xm{0, 0, 0, 0x03, 0x35})) << "tone portamento with a low nibble takes the effect column";
    EXPECT_EQ(c[2], (Xm{0, 0, 0x30, 0x04, 0x48})) << "vibrato with both nibbles keeps the effect column";
    // With a low nibble of 0, tone portamento 0x40 fits the volume column as 0xF4, and the volume
    // slide gets the effect column.
    EXPECT_EQ(c[3], (Xm{0, 0, 0xF4, 0x0A, 0x20}));
    EXPECT_EQ(c[4], (Xm{0, 0, 0xE3, 0x08, 0x80}));
    // Cell 5 is row 1, channel 2. All effect columns between the jump's own cell and this one are
    // taken, so this is the first place for it.
    EXPECT_EQ(c[5], (Xm{0, 0, 0, 0x0B, 0x02})) << "the jump is carried until an effect column is free";
}

TEST(ExportConvertPattern, MergesPortamentoWithVolumeSlideAndCarriesSpeed)
{
    TXMPattern p;
    makePattern(p, 2, 2, 3);
    // Tone portamento with operand 0 and a volume slide merge into the single effect 0x05, so the
    // speed is the one left without a column.
    setCell(p, 0, 0, 0, 0, {{0x03, 0}, {0x0A, 0x20}, {0x0F, 6}});
    setCell(p, 0, 1, 0, 0, {{0x04, 0}, {0x0A, 0x05}, {0x0E, 0xE2}});
    TWorkBuffers s;
    auto c = convert(nullptr, p, s, 3);
    EXPECT_EQ(c[0], (Xm{0, 0, 0, 0x05, 0x20}));
    EXPECT_EQ(c[1], (Xm{0, 0, 0, 0x06, 0x05}));
    EXPECT_EQ(c[2], (Xm{0, 0, 0, 0, 0})) << "output channels beyond the pattern's stay as they were";
    // Speed and pattern delay have no volume form; they wait, in their
    // order, for the next free effect columns (across rows).
    EXPECT_EQ(c[3], (Xm{0, 0, 0, 0x0E, 0xE2}));
    // The two waiting effects swap sides: the delay from channel 1 lands in channel 0, and the
    // speed from channel 0 lands in channel 1.
    EXPECT_EQ(c[4], (Xm{0, 0, 0, 0x0F, 0x06}));
}

TEST(ExportConvertPattern, OneSlotAndNoSlot)
{
    TXMPattern one, none;
    makePattern(one, 1, 1, 1);
    // With a single slot the volume stays in the effect column as 0x0C 64 and the volume column
    // remains empty. Note 121 becomes the XM key-off, 97.
    setCell(one, 0, 0, 121, 2, {{0x0C, 255}});
    makePattern(none, 1, 1, 0);
    none.patdata[0] = 60;
    TWorkBuffers s;
    EXPECT_EQ(convert(nullptr, one, s)[0], (Xm{97, 2, 0, 0x0C, 64}));
    EXPECT_EQ(convert(nullptr, none, s)[0], (Xm{60, 0, 0, 0, 0}));
}

TEST(ExportConvertPattern, NoteRangeAndOffsets)
{
    TXMPattern p;
    makePattern(p, 5, 1);
    setCell(p, 0, 0, 110, 1, {});
    setCell(p, 1, 0, 110, 2, {});
    setCell(p, 2, 0, 122, 0, {});
    setCell(p, 3, 0, 123, 0, {});
    setCell(p, 4, 0, 30, 0, {}); // counts for instrument 2, the last one given
    TWorkBuffers s;
    // The offsets are indexed by instrument number minus one. 110 - 14 = 96 is just the highest XM
    // note, while 110 - 4 = 106 is dropped; the special notes 122 and 123 are not shifted.
    s.insNoteOffset[0] = -14;
    s.insNoteOffset[1] = -4;
    auto c = convert(nullptr, p, s);
    EXPECT_EQ(c[0].note, 96);
    EXPECT_EQ(c[1].note, 0) << "106 is beyond the XM range";
    EXPECT_EQ(c[2].note, 97) << "note cut becomes key-off";
    EXPECT_EQ(c[3].note, 0) << "note fade has no XM form";
    EXPECT_EQ(c[4].note, 26);
}

TEST(ExportConvertPattern, ReplaysEarlierOrdersForMemories)
{
    auto m = makeSong(2, 4);
    makePattern(m->phead[1], 4, 2);
    m->header.patnum = 2;
    m->header.ordnum = 3;
    m->header.ord[0] = 0;
    m->header.ord[1] = 1;
    m->header.ord[2] = 0;
    setCell(m->phead[0], 0, 1, 0, 0, {{0, 0}, {0x20, 0x47}});
    setCell(m->phead[0], 1, 0, 0, 0, {{0, 0}, {0x16, 0x90}});
    setCell(m->phead[1], 0, 1, 0, 0, {{0, 0}, {0x20, 0}});
    setCell(m->phead[1], 1, 1, 0, 0, {{0, 0}, {0x59, 0x0F}});

    TWorkBuffers s;
    // Pattern 1 is first played at order 1, so order 0 is replayed before it. That supplies the
    // operand 0x47 and the tempo 0x90.
    auto c = convert(m.get(), m->phead[1], s);
    EXPECT_EQ(c[1], (Xm{0, 0, 0, 0x00, 0x47})) << "the arpeggio operand of the order before";
    EXPECT_EQ(s.bpm, 0x90);

    // Without a module nothing is replayed.
    TWorkBuffers fresh;
    EXPECT_EQ(convert(nullptr, m->phead[1], fresh)[1], (Xm{0, 0, 0, 0, 0}));

    // The first order resets the state and replays nothing.
    TWorkBuffers used;
    used.arpeggioMemory[1] = 0x11;
    convert(m.get(), m->phead[0], used);
    EXPECT_EQ(used.arpeggioMemory[1], 0x47);
    EXPECT_EQ(used.bpm, 0x90) << "from the pattern's own cells";
}

// An Impulse Tracker song at BPM 145 that slides its tempo down (T01, at speed
// 6 five BPM a row) in the first and the second order: the BPMs written count
// from the song's own tempo and speed, not from 125 and 6.
TEST(ExportConvertPattern, TempoSlidesCountFromTheSongsTempo)
{
    auto m = makeSong(2, 4);
    makePattern(m->phead[1], 4, 2);
    m->type = XModule::ModuleTypeIT;
    m->header.patnum = 2;
    m->header.ordnum = 2;
    m->header.ord[0] = 0;
    m->header.ord[1] = 1;
    m->header.bpm = 145;
    m->header.tempo = 3;
    // The slide takes 1 BPM on each tick but the first: 145 - 2 = 143 at speed 3, then 143 - 5 =
    // 138 once the speed is 6.
    setCell(m->phead[0], 0, 0, 0, 0, {{0, 0}, {0x16, 0x01}});
    setCell(m->phead[0], 1, 0, 0, 0, {{0, 0}, {0x1C, 6}});
    setCell(m->phead[0], 2, 0, 0, 0, {{0, 0}, {0x16, 0x01}});
    setCell(m->phead[1], 0, 0, 0, 0, {{0, 0}, {0x16, 0x12}});

    TWorkBuffers s;
    auto first = convert(m.get(), m->phead[0], s);
    EXPECT_EQ(first[0], (Xm{0, 0, 0, 0x0F, 143})) << "two later ticks at the song's speed 3";
    EXPECT_EQ(first[2], (Xm{0, 0, 0, 0x0F, 6}));
    EXPECT_EQ(first[4], (Xm{0, 0, 0, 0x0F, 138})) << "five later ticks after the speed change";
    // The same state is used again, so the replay has to restart from the song's tempo: 145 to
    // 138, then 2 * 5 up to 148. Going on from 138 would end at 141.
    EXPECT_EQ(convert(m.get(), m->phead[1], s)[0], (Xm{0, 0, 0, 0x0F, 148})) << "replayed from BPM 145";
}

TEST(ExportConvertPattern, FormatFixes)
{
    // A PLM jump gets its row as a pattern break in the first free channel.
    auto plm = makeSong(3, 1);
    plm->type = XModule::ModuleTypePLM;
    setCell(plm->phead[0], 0, 2, 0, 0, {{0x2B, 3}, {0, 12}});
    TWorkBuffers s;
    auto c = convert(plm.get(), plm->phead[0], s);
    EXPECT_EQ(c[0], (Xm{0, 0, 0, 0x0B, 0x03}));
    // Row 12 is written as 0x12, because the operand of an XM pattern break holds two decimal
    // digits.
    EXPECT_EQ(c[2], (Xm{0, 0, 0, 0x0D, 0x12}));

    // Scream Tracker instrument handling: an instrument alone sets its sample's volume.
    auto s3m = makeSong(1, 1);
    s3m->header.flags |= HeaderFlags::AutoModeST3Instruments;
    assignSample(*s3m, 0, 5);
    s3m->smp[5].vol = 128;
    setCell(s3m->phead[0], 0, 0, 0, 1, {});
    TWorkBuffers t;
    // Sample volume 128 becomes 32, stored in the volume column as 0x10 + 32. The cell has no note
    // and no volume of its own.
    EXPECT_EQ(convert(s3m.get(), s3m->phead[0], t)[0], (Xm{0, 1, 0x10 + 32, 0, 0}));

    // MTM sample offsets without a note repeat the last note.
    auto mtm = makeSong(1, 2);
    mtm->type = XModule::ModuleTypeMTM;
    setCell(mtm->phead[0], 0, 0, 40, 1, {});
    setCell(mtm->phead[0], 1, 0, 0, 0, {{0, 0}, {0x09, 0x10}});
    TWorkBuffers u;
    // Only the note 40 is repeated from row 0; the instrument stays 0.
    EXPECT_EQ(convert(mtm.get(), mtm->phead[0], u)[1], (Xm{40, 0, 0, 0x09, 0x10}));
}

TEST(ExportPackPattern, MasksAndWholeCells)
{
    const zp_ubyte cells[15] = {49, 1, 0x40, 0x0F, 6, 0, 0, 0, 0, 0, 0, 2, 0, 0x0C, 0};
    zp_ubyte out[15];
    const int n = packPattern(cells, out, 1, 3);
    // A full cell is stored as its five bytes without a mask. An empty one shrinks to 0x80, and
    // the third gets 0x80 | 0x02 | 0x08 = 0x8A, followed by its instrument and effect; its zero
    // operand is left out.
    const std::vector<zp_ubyte> expect = {49, 1, 0x40, 0x0F, 6, 0x80, 0x8A, 2, 0x0C};
    EXPECT_EQ(std::vector<zp_ubyte>(out, out + n), expect);
    // Zero rows give zero bytes.
    EXPECT_EQ(packPattern(cells, out, 0, 3), 0);
}

TEST(ExportSort, SortsInclusiveRange)
{
    short v[] = {9, 3, 7, 3, -1, 12, 0};
    // Both bounds belong to the range, so indexes 1 to 5 are sorted. The 9 in front and the 0
    // behind stay in place, although a full sort would move them.
    sort(v, 1, 5);
    EXPECT_EQ(std::vector<short>(v, v + 7), (std::vector<short>{9, -1, 3, 3, 7, 12, 0}));
}
