/*
 * Loads a song whose order list, sample headers, patterns and sample data are found through
 * offsets in a fixed header. load first has readHeader fill the Layout with those offsets and the
 * counts, then reads orders, sample headers and patterns, and the sample data last. readSample
 * hands out sample numbers without gaps and leaves out very short slots, so load remembers the
 * stored length of each slot to step over the data of the dropped ones. Patterns are unpacked into
 * a grid with room for the largest cell and then copied into cells just wide enough for the effect
 * slots they use. A SongContent collects which patterns the file holds, and load refuses the song
 * at the end if its orders name none of them.
 */
#include "loaders/gdm/LoaderGDM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 ChannelTableField = 81;
constexpr zp_uint32 ChannelTableSize = 32;
constexpr zp_ubyte ChannelListEnd = 0xFF;
constexpr zp_uint32 MasterVolumeField = 113;
constexpr zp_uint32 SpeedField = 114;
constexpr zp_uint32 TempoField = 115;
constexpr zp_uint32 OrdersOffsetField = 118;
constexpr zp_uint32 LastOrderField = 122;
constexpr zp_uint32 PatternsOffsetField = 123;
constexpr zp_uint32 LastPatternField = 127;
constexpr zp_uint32 SampleHeadersOffsetField = 128;
constexpr zp_uint32 SampleDataOffsetField = 132;
constexpr zp_uint32 LastSampleField = 136;
constexpr zp_uint32 HeaderSize = 137;

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 62;
constexpr zp_uint32 InstrumentNameSize = 30;
constexpr zp_uint32 SampleNameField = 32;
constexpr zp_uint32 SampleNameSize = 12;
constexpr zp_uint32 LengthField = 45;
constexpr zp_uint32 LoopStartField = 49;
constexpr zp_uint32 LoopEndField = 53;
constexpr zp_uint32 C4RateField = 58;
constexpr zp_uint32 VolumeField = 60;
constexpr zp_uint32 ShortestSample = 3;   // shorter ones are dropped
constexpr zp_uint32 ShortestLoop = 3;

// Packed rows: flags (channel, note, effects), effect pairs (slot, number, more).
constexpr zp_uint32 LengthSize = 2;          // a pattern's length word, which it counts
constexpr zp_uint32 Rows = 64;
constexpr zp_ubyte ChannelBits = 0x1F;
constexpr zp_ubyte HasNote = 0x20;
constexpr zp_ubyte HasEffects = 0x40;
constexpr zp_ubyte EffectBits = 0x1F;
constexpr zp_ubyte MoreEffects = 0x20;
constexpr zp_uint32 SlotShift = 6;
// Note, instrument, then an effect and operand pair for each slot. The packed slot number has two
// bits, 0 to 3, so MaxEffectSlots must not fall below 4, or unpackPattern would write behind its
// cell.
constexpr zp_uint32 GridCellSize = 2 + 2 * MaxEffectSlots;

// Offsets count from the start of the file and are kept as stored, so readers pass them through
// offsetWithin. The counts have their one added already and run from 1 to 256.
struct Layout {
    zp_uint32 ordersAt, patternsAt, headersAt, dataAt;
    zp_uint32 orders, patterns, samples;
};

void readHeader(const ByteView& h, TXMHeader& hdr, Layout& l)
{
    std::memcpy(hdr.sig, "GDM", SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    std::strcpy(hdr.tracker, "..converted..");
    hdr.mainvol = XModule::vol64to255(h.u8(MasterVolumeField));
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    l.ordersAt = h.le32(OrdersOffsetField);
    l.patternsAt = h.le32(PatternsOffsetField);
    l.headersAt = h.le32(SampleHeadersOffsetField);
    l.dataAt = h.le32(SampleDataOffsetField);
    // The header names the last entry and not the number of entries: 0 stands for one order, 255
    // for 256. The same holds for patterns and samples below.
    l.orders = h.u8(LastOrderField) + 1u;
    l.patterns = h.u8(LastPatternField) + 1u;
    l.samples = h.u8(LastSampleField) + 1u;
    hdr.ordnum = (zp_uword)l.orders;
    hdr.patnum = (zp_uword)l.patterns;
    hdr.insnum = (zp_uword)l.samples;
    // A table without its end marker holds 32 channels.
    zp_uint32 channels = ChannelTableSize;
    // The search begins at entry 1, so a song has at least one channel even if its table starts
    // with the end marker. A marker at entry 4 gives 4 channels.
    for (zp_uint32 i = 1; i < ChannelTableSize; i++)
        if (h.u8(ChannelTableField + i) == ChannelListEnd) {
            channels = i;
            break;
        }
    hdr.channum = (zp_uword)channels;
}

// Returns the slot's data length in the file (kept or not).
zp_uint32 readSample(const ByteView& b, XModule& m, zp_uint32 j, zp_uint32& numSamples)
{
    // Slot j fills instrument j, but its sample takes the next free number. A slot that is too
    // short returns before numSamples moves, and load tells by that count whether the slot was
    // kept.
    const zp_uint32 length = b.le32(LengthField);
    if (length < ShortestSample)
        return length;
    TXMInstrument& ins = m.instr[j];
    copyText(ins.name, sizeof ins.name, b, 0, InstrumentNameSize);
    mapAllNotes(ins, (zp_sint32)numSamples);
    TXMSample& s = m.smp[numSamples++];
    copyText(s.name, sizeof s.name, b, SampleNameField, SampleNameSize);
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    s.samplen = length;
    s.loopstart = b.le32(LoopStartField);
    // The loop end is one past the last looped frame.
    const uint64_t lastLooped = (uint64_t)b.le32(LoopEndField) - 1;
    // An end of 0 wraps to the largest 64-bit value above and would pass the comparison, so it is
    // ruled out first. A start of 100 and an end of 201 give 200 - 100, a loop of 100 frames.
    s.looplen = b.le32(LoopEndField) && lastLooped > s.loopstart ? (zp_uint32)(lastLooped - s.loopstart) : 0;
    XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    if (s.looplen >= ShortestLoop)
        s.type = 1;
    clampLoop(s);
    return length;
}

// Unpacks up to 64 rows into the grid; returns the effect slots the pattern uses.
zp_uint32 unpackPattern(const ByteView& packed, zp_ubyte* grid, zp_uint32 channels)
{
    // A flag byte of 0 ends a row. Data that run out before 64 rows leave the other rows as the
    // caller cleared them.
    ByteCursor cur(packed);
    zp_uint32 slots = 0;
    for (zp_uint32 row = 0; row < Rows && !cur.atEnd();) {
        const zp_ubyte what = cur.next();
        if (!what) {
            row++;
            continue;
        }
        // The whole cell is copied to the grid, so a channel that comes twice in a row keeps its
        // last record alone.
        zp_ubyte cell[GridCellSize] = {};
        if (what & HasNote) {
            const zp_ubyte n = cur.next();
            // The octave is in bits 4 to 6 and the semitone, counted from 1, in the low four bits:
            // 0x35 gives 3 * 12 + 5 = 41.
            cell[0] = (zp_ubyte)(((n >> 4) & 7) * 12 + (n & 15));
            cell[1] = cur.next();
        }
        if (what & HasEffects) {
            for (;;) {
                // One byte holds slot, more flag and effect number: 0x6C is slot 1, another pair
                // to follow, effect 12, which lands in cell[4] and cell[5].
                const zp_ubyte e = cur.next();
                const zp_ubyte x = cur.next();
                const zp_uint32 slot = e >> SlotShift;
                LoaderGDM::convertEffect(e & EffectBits, x, cell[2 + 2 * slot], cell[3 + 2 * slot]);
                // This is the highest slot plus one and not a count of effects: a pattern that
                // uses slot 2 alone needs three, because cells are copied from slot 0 on.
                if (slot + 1 > slots)
                    slots = slot + 1;
                // The test for the end stops data that are cut off while the more flag is still
                // set.
                if (!(e & MoreEffects) || cur.atEnd())
                    break;
            }
        }
        // A channel beyond the song's has no place in its patterns.
        const zp_uint32 ch = what & ChannelBits;
        if (ch < channels)
            std::memcpy(grid + (row * channels + ch) * GridCellSize, cell, GridCellSize);
    }
    return slots;
}

// Patterns lie one behind the other, so each length word is needed to find the next pattern. The
// channel count must already be in the header, as it sets the size of the grid and its rows.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const Layout& l, SongContent& content)
{
    const zp_uint32 channels = m.header.channum;
    Bytes grid = allocBytes(Rows * channels * GridCellSize);
    if (!grid)
        return Results::OutOfMemory;
    // 64 bits keep the sum of a stored 32-bit offset and the pattern lengths from wrapping round
    // to the start of the file.
    uint64_t at = l.patternsAt;
    for (zp_uint32 p = 0; p < l.patterns; p++) {
        in.seek(in.offsetWithin(at));
        const zp_uint32 length = in.readLE16();
        content.holdStored(p, at, LengthSize, length > LengthSize ? length - LengthSize : 0, in.size());
        // The length counts its own two bytes.
        zp_uint32 count = length > 2 ? length - 2 : 0;
        Bytes packed = in.readBlock(in.offsetWithin(at + 2), count);
        if (!packed)
            return Results::OutOfMemory;
        // The grid serves all patterns in turn and unpackPattern writes just the cells it meets,
        // so notes of the pattern before would show through without this.
        std::memset(grid.get(), 0, Rows * channels * GridCellSize);
        zp_uint32 slots = unpackPattern(ByteView(packed.get(), count), grid.get(), channels);
        // Cells hold one to four effect slots; a pattern without effects gets one empty slot.
        if (slots == 0)
            slots = 1;
        TXMPattern& pat = m.phead[p];
        if (!allocatePattern(pat, Rows, channels, slots))
            return Results::OutOfMemory;
        const zp_uint32 cellSize = 2 + 2 * slots;
        // A grid cell and a pattern cell begin alike, so the shorter copy leaves out unused slots
        // at the end: 4 bytes for one slot, 10 for four.
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < channels; c++)
                std::memcpy(patternCell(pat, r, c), grid.get() + (r * channels + c) * GridCellSize, cellSize);
        // A length of 0 or 1 is less than the length word itself; the step of 2 still moves past
        // that word.
        at += length < 2 ? 2 : length;
    }
    return Results::Success;
}

} // namespace

// Numbers that mean the same in the module pass unchanged with their operand. Volumes are scaled
// from 64 to 255 steps, and the rest are mapped one by one.
void LoaderGDM::convertEffect(zp_ubyte effect, zp_ubyte x, zp_ubyte& outEffect, zp_ubyte& outOperand)
{
    outEffect = outOperand = 0;
    switch (effect) {
    case 0:
        // Number 0 with operand 0 is an empty slot, whereas 16 gives an arpeggio even with operand
        // 0.
        if (x)
            outEffect = Effects::Arpeggio, outOperand = x;
        return;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 13: outEffect = effect; break;
    case 12: outEffect = Effects::SetVolume, outOperand = XModule::vol64to255(x); return;
    // The high four bits choose the subcommand: 0x93 becomes Extended + 9 with operand 3.
    case 14: outEffect = (zp_ubyte)(Effects::Extended + (x >> 4)), outOperand = x & 0x0F; return;
    case 15: outEffect = Effects::SetTicksPerRow; break;
    case 16: outEffect = Effects::Arpeggio; break;
    case 18: outEffect = Effects::Retrigger; break;
    case 19: outEffect = Effects::SetGlobalVolume, outOperand = XModule::vol64to255(x); return;
    case 20: outEffect = Effects::FineVibrato; break;
    case 31: outEffect = Effects::SetTempo; break;
    default: return;   // 8, 17 and 21 to 30 have no meaning here
    }
    outOperand = x;
}

const char* LoaderGDM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    return h.matches(0, "GDM") && h.u8(3) == 0xFE && fileSize >= HeaderSize ? "GDM" : nullptr;
}

zp_sint32 LoaderGDM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize] = {};
    in.seek(0);
    in.read(head, HeaderSize);
    Layout l;
    readHeader(ByteView(head, HeaderSize), hdr, l);

    zp_uint32 orders = l.orders;
    Bytes list = in.readBlock(in.offsetWithin(l.ordersAt), orders);
    if (!list)
        return Results::OutOfMemory;
    ByteView(list.get(), orders).copy(hdr.ord, 0, l.orders);
    SongContent content;

    zp_uint32 tableSize = l.samples * SampleHeaderSize;
    Bytes table = in.readBlock(in.offsetWithin(l.headersAt), tableSize);
    if (!table)
        return Results::OutOfMemory;
    const ByteView t(table.get(), tableSize);
    // Both arrays go by slot and not by sample number; the slot count comes from one byte plus
    // one, so 256 entries are enough.
    zp_uint32 stored[256] = {};
    bool kept[256] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < l.samples; j++) {
        zp_ubyte raw[SampleHeaderSize];
        t.copy(raw, j * SampleHeaderSize, SampleHeaderSize);
        const zp_uint32 before = numSamples;
        stored[j] = readSample(ByteView(raw, SampleHeaderSize), *module, j, numSamples);
        kept[j] = numSamples != before;
    }
    hdr.smpnum = (zp_uword)numSamples;

    if (const zp_sint32 r = readPatterns(in, *module, l, content))
        return r;

    // The data of every slot follow one another, those of dropped samples too.
    in.seek(in.offsetWithin(l.dataAt));
    // j walks the slots and s the kept samples, in the order readSample numbered them. With
    // lengths 100, 2 and 50, slots 0 and 2 fill samples 0 and 1, and the 2 bytes between are
    // skipped.
    for (zp_uint32 j = 0, s = 0; j < l.samples; j++) {
        if (!kept[j]) {
            in.skip(stored[j]);
            continue;
        }
        if (in.loadSample(*module, s++, XModule::SampleDataUnsigned, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }
    // Other players take a song whose sample data the file lacks, but play
    // nothing of one whose orders name no pattern it holds, or refuse it.
    if (!content.ordersNameHeldPattern(hdr, orders))
        return Results::Corrupt;

    std::strcpy(hdr.tracker, "General Digimusic");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
