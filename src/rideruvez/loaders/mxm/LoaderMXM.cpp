/*
 * Turns an XM-like song stored at fixed offsets into the module's own header, instruments, samples
 * and patterns. load() drives the steps: the header fills a Song, the instrument records fill the
 * sample headers and one Place for each sample, the patterns are unpacked, and the two sample
 * blocks are read whole and then cut into samples. The readers seek to their own starts, so they
 * share no stream position, but they build on each other's results. Whether a sample table exists
 * decides where the instruments begin and how positions are read, and the sample count must stand
 * in the header before the blocks are handled.
 */
#include "loaders/mxm/LoaderMXM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <memory>
#include <new>

using namespace LoaderSupport;

namespace {

// The file header.
constexpr zp_uint32 OrderCountField = 4;
constexpr zp_uint32 RestartField = 8;
constexpr zp_uint32 ChannelCountField = 12;
constexpr zp_uint32 PatternCountField = 16;
constexpr zp_uint32 InstrumentCountField = 20;
constexpr zp_uint32 SpeedField = 24;
constexpr zp_uint32 TempoField = 25;
constexpr zp_uint32 OptionsField = 26;           // bit 0 linear, bit 2 data as differences
constexpr zp_uint32 SampleDataField = 28;
constexpr zp_uint32 Block8SizeField = 32;        // bytes
constexpr zp_uint32 Block16SizeField = 36;       // 16-bit words
constexpr zp_uint32 OrderField = 80;
constexpr zp_uint32 PatternTableField = 848;     // 256 offsets
constexpr zp_uint32 LayoutField = 1872;          // the sample table, or the first instrument
// Equal to LayoutField: what follows the header is either the sample table or directly the first
// instrument.
constexpr zp_uint32 HeaderSize = 1872;
constexpr zp_uword OptionLinear = 0x01;
constexpr zp_uword OptionDelta = 0x04;

constexpr zp_uint32 MXMChannels = 32;
constexpr zp_uint32 TableSamples = 2048;
// With the table present, the instruments start at 1872 + 8192 = 10064.
constexpr zp_uint32 TableSize = 4 * TableSamples;
constexpr zp_uint32 SmallestTableMark = 17;
constexpr zp_uint32 MapNotes = 96;

// An instrument record.
constexpr zp_uint32 SampleCountField = 0;
constexpr zp_uint32 MapField = 4;
constexpr zp_uint32 FadeOutField = 100;
constexpr zp_uint32 VibratoTypeField = 102;
constexpr zp_uint32 VibratoSweepField = 103;
constexpr zp_uint32 VibratoDepthField = 104;
constexpr zp_uint32 VibratoRateField = 105;
constexpr zp_uint32 VolumeEnvelopeField = 106;   // last point, sustain, loop start, loop end, 12 points
// Follows directly on the volume envelope: 106 + 4 control bytes + 12 points of 4 bytes = 158.
constexpr zp_uint32 PanningEnvelopeField = 158;
constexpr zp_uint32 InstrumentSize = 256;
constexpr zp_uint32 EnvelopeLastPoint = 0;
constexpr zp_uint32 EnvelopeSustain = 1;
constexpr zp_uint32 EnvelopeLoopStart = 2;
constexpr zp_uint32 EnvelopeLoopEnd = 3;
constexpr zp_uint32 EnvelopePoints = 4;          // (distance, value) word pairs
constexpr zp_uint32 StoredPoints = 12;
// A last point, sustain or loop end of 24 or more switches that part of the envelope off. The
// limit is higher than the 12 points stored, so readEnvelope() cuts the count separately.
constexpr zp_uint32 PointLimit = 24;

// A sample header, with the sample table and without.
constexpr zp_uint32 SampleHeaderSize = 16;
// In this layout the loop start and end count from the sample's own start, which comes from the
// sample table.
constexpr zp_uint32 TableLoopStartField = 0;
constexpr zp_uint32 TableEndField = 4;
constexpr zp_uint32 TableOptionsField = 8;
constexpr zp_uint32 TableVolumeField = 9;
constexpr zp_uint32 TablePanningField = 10;
constexpr zp_uint32 TablePitchField = 11;
// In this layout all three positions count from the start of the block, not from the sample.
constexpr zp_uint32 StartField = 0;              // 24-bit positions: 16 low bits, then 8
constexpr zp_uint32 LoopStartField = 3;
constexpr zp_uint32 EndField = 6;
constexpr zp_uint32 OptionsFieldNoTable = 9;
constexpr zp_uint32 VolumeFieldNoTable = 10;
constexpr zp_uint32 PanningFieldNoTable = 11;
constexpr zp_uint32 PitchFieldNoTable = 12;
constexpr zp_ubyte Sample16Bit = 0x04;
constexpr zp_ubyte SampleLoop = 0x08;
constexpr zp_ubyte SamplePingPong = 0x10;
// Keeps positions worked out from the sample table to the same 24 bits that the other layout
// stores.
constexpr zp_uint32 PositionMask = 0xFFFFFF;

// A pattern: its row count, then the packed cells.
constexpr zp_uint32 RowCountSize = 4;
// The low five bits give channels 0 to 31, so they can index an array of MXMChannels without a
// check.
constexpr zp_ubyte CellChannel = 0x1F;
constexpr zp_ubyte CellNote = 0x20;
constexpr zp_ubyte CellVolume = 0x40;
constexpr zp_ubyte CellEffect = 0x80;
constexpr zp_ubyte KeyOffNote = 97;
constexpr zp_ubyte FirstExtended = 36;
constexpr zp_uint32 DefaultRows = 64;

// What the later steps need from the file header but the module has no field for. load() keeps it
// on the heap for the length of one load.
struct Song {
    zp_uint32 channels, patterns, instruments;
    zp_uint32 dataStart, block8Size;
    // 64 bits wide so that doubling it to bytes in readBlocks() cannot wrap.
    uint64_t block16Words;
    bool delta;
    zp_ubyte patternTable[1024];
};

// Where a sample's frames lie in its block, until its data is copied.
struct Place {
    // In frames, not bytes. makeSamples() moves the 16-bit ones so that they count from the first
    // 16-bit sample.
    zp_uint32 start, loopStart, end;
    // The absolute file offset from the sample table. It stays 0 in a file without one, and
    // readBlocks() uses it when the 16-bit block has to be located again.
    zp_uint32 tableEntry;
};

// The bytes 34 12 01 (hex) give 0x011234.
zp_uint32 position24(const ByteView& b, zp_uint32 at)
{
    return b.le16(at) | (zp_uint32)b.u8(at + 2) << 16;
}

// Fills the module's header and the Song. The counts are checked before anything is stored from
// them, as later loops run to them and index the module's arrays with them.
zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Song& song)
{
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    song.channels = h.le32(ChannelCountField);
    song.patterns = h.le32(PatternCountField);
    song.instruments = h.le32(InstrumentCountField);
    // Counts beyond the format's own tables.
    if (song.channels == 0 || song.channels > MXMChannels || song.patterns > MaxPatterns ||
        song.instruments > MaxInstruments)
        return Results::Corrupt;
    std::memcpy(hdr.sig, raw, 3);
    std::strcpy(hdr.tracker, "..converted..");
    hdr.flags = HeaderFlags::XMDefaults;
    hdr.uppernotebound = 119;
    hdr.mainvol = 255;
    const zp_uword options = h.le16(OptionsField);
    hdr.freqtab = (options & OptionLinear) ? 1 : 0;
    song.delta = (options & OptionDelta) != 0;
    const zp_uint32 orders = h.le32(OrderCountField);
    // More orders than the list can hold are cut rather than refused, unlike the channel, pattern
    // and instrument counts.
    hdr.ordnum = (zp_uword)(orders < MaxOrders ? orders : MaxOrders);
    hdr.restart = (zp_uword)h.le32(RestartField);
    hdr.channum = (zp_uword)song.channels;
    hdr.patnum = (zp_uword)song.patterns;
    hdr.insnum = (zp_uword)song.instruments;
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    h.copy(hdr.ord, OrderField, MaxOrders);
    // The song's channels start in the middle, as in an XM song.
    for (zp_uint32 c = 0; c < song.channels; c++)
        hdr.pan[c] = 128;
    song.dataStart = h.le32(SampleDataField);
    song.block8Size = h.le32(Block8SizeField);
    song.block16Words = h.le32(Block16SizeField);
    h.copy(song.patternTable, PatternTableField, sizeof song.patternTable);
    return Results::Success;
}

// The sample table is there when the word at 1872 is 17 or more, or when a
// first instrument's map would name a sample its count does not have.
bool hasSampleTable(ModuleStream& in)
{
    zp_ubyte raw[4 + MapNotes];
    in.seek(LayoutField);
    in.read(raw, sizeof raw);
    const ByteView b(raw, sizeof raw);
    // This word is the first table offset if there is a table, otherwise the first instrument's
    // sample count. With a count of 2, map bytes 0 and 1 fit an instrument and a byte of 2 or more
    // means a table.
    const zp_uint32 d = b.le32(0);
    if (d >= SmallestTableMark)
        return true;
    // For a count of 0, d - 1 wraps to the largest 32-bit value, so no map byte exceeds it and the
    // answer is no table.
    for (zp_uint32 k = 0; k < MapNotes; k++)
        if (b.u8(4 + k) > d - 1u)
            return true;
    return false;
}

// Converts one stored envelope. Type bit 1 marks points, bit 2 a sustain point and bit 4 a loop,
// and the three are decided independently.
void readEnvelope(const ByteView& b, zp_uint32 at, TEnvelope& e)
{
    std::memset(&e, 0, sizeof e);
    const zp_uint32 last = b.u8(at + EnvelopeLastPoint);
    // A last point of 0 would leave a single point, which counts as no envelope.
    if (last >= 1 && last < PointLimit) {
        // Points beyond the 12 stored are none.
        const zp_uint32 n = last + 1 < StoredPoints ? last + 1 : StoredPoints;
        e.num = (zp_ubyte)n;
        e.type |= 1;
        zp_uint32 x = 0;
        for (zp_uint32 j = 0; j < n; j++) {
            e.env[j][0] = (zp_uword)x;
            // Values are scaled by 4, so a stored 64 becomes 256.
            e.env[j][1] = (zp_uword)(b.le16(at + EnvelopePoints + 4 * j + 2) * 4u);
            // Each pair holds the distance to the next point, so it is added after the point is
            // written. Distances 10, 20, 5 put the points at 0, 10 and 30.
            x += b.le16(at + EnvelopePoints + 4 * j);
        }
    }
    const zp_ubyte sustain = b.u8(at + EnvelopeSustain);
    if (sustain < PointLimit) {
        e.sustain = sustain;
        e.type |= 2;
    }
    const zp_ubyte loopEnd = b.u8(at + EnvelopeLoopEnd);
    if (loopEnd < PointLimit) {
        e.loops = b.u8(at + EnvelopeLoopStart);
        e.loope = loopEnd;
        e.type |= 4;
    }
}

// Reads each instrument record and the sample headers right behind it in one sequential pass, so
// every header must be consumed for the next record to be found. `samples` has to come in as 0. It
// is the running index into the module's samples, the places and the offset table, and goes back
// as the total.
zp_sint32 readInstruments(ModuleStream& in, XModule& m, const Song& song, bool table, const ByteView& offsets,
                          Place* places, zp_uint32& samples)
{
    in.seek(LayoutField + (table ? TableSize : 0));
    for (zp_uint32 i = 0; i < song.instruments; i++) {
        zp_ubyte raw[InstrumentSize];
        in.read(raw, InstrumentSize);
        const ByteView b(raw, InstrumentSize);
        const zp_uint32 n = b.le32(SampleCountField);
        // Subtracting on the limit's side cannot wrap, because this test kept the earlier total
        // within the limit. With a table the limit is its number of entries, since each sample
        // header uses up the next one.
        if (n > (table ? TableSamples : MaxSamples) - samples)
            return Results::Corrupt;
        TXMInstrument& ins = m.instr[i];
        ins.samp = (zp_uword)n;
        // A map byte the instrument's samples do not have names no sample.
        for (zp_uint32 k = 0; k < 120; k++) {
            const zp_uint32 own = k < MapNotes ? b.u8(MapField + k) : n;
            // `samples` still stands at this instrument's first sample here. If that is 5 and the
            // instrument has 2 samples, map byte 1 gives 6 and map byte 2 gives -1. Notes from 96
            // on have no map byte and get -1 through own = n.
            ins.snum[k] = own < n ? (zp_sword)(samples + own) : -1;
        }
        TEnvelope volume, panning;
        readEnvelope(b, VolumeEnvelopeField, volume);
        readEnvelope(b, PanningEnvelopeField, panning);
        // Both envelopes are handed over for every instrument, even without points, so that the
        // number i + 1 given to its samples and the envelope counts set in load() keep to one per
        // instrument.
        if (!XModule::addEnvelope(m.venvs, volume, m.numVEnvsAllocated, m.numVEnvs) ||
            !XModule::addEnvelope(m.penvs, panning, m.numPEnvsAllocated, m.numPEnvs))
            return Results::OutOfMemory;

        // Maps stored vibrato types to the module's: 1 becomes 3, 2 becomes 1 and 3 becomes 2.
        // Types above 3 fall back to 0.
        static const zp_ubyte waves[4] = {0, 3, 1, 2};
        const zp_ubyte wave = b.u8(VibratoTypeField);
        // Fade-out counts only together with a volume envelope. Like the depth, it is doubled in
        // 32 bits and cut when stored, so a depth of 100 becomes 200 and one of 200 becomes 255
        // instead of wrapping.
        const zp_uint32 fade = (volume.type & 1) ? b.le16(FadeOutField) * 2u : 0;
        const zp_uint32 depth = b.u8(VibratoDepthField) * 2u;
        for (zp_uint32 k = 0; k < n; k++) {
            zp_ubyte rawSample[SampleHeaderSize];
            in.read(rawSample, SampleHeaderSize);
            const ByteView h(rawSample, SampleHeaderSize);
            TXMSample& s = m.smp[samples];
            Place& at = places[samples];
            s.flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
            s.venvnum = s.penvnum = (zp_uword)(i + 1);
            s.vibtype = wave < 4 ? waves[wave] : 0;
            s.vibsweep = b.u8(VibratoSweepField);
            s.vibdepth = (zp_ubyte)(depth < 255 ? depth : 255);
            s.vibrate = b.u8(VibratoRateField);
            s.volfade = (zp_uword)(fade < 65535 ? fade : 65535);
            const zp_ubyte options = h.u8(table ? TableOptionsField : OptionsFieldNoTable);
            s.vol = XModule::vol64to255(h.u8(table ? TableVolumeField : VolumeFieldNoTable));
            s.pan = h.u8(table ? TablePanningField : PanningFieldNoTable);
            // Ping-pong is tested first, so it wins when both loop bits are set. The low two bits
            // hold the loop kind and 0x10 the sample width.
            s.type = (options & SamplePingPong) ? 2 : (options & SampleLoop) ? 1 : 0;
            if (options & Sample16Bit)
                s.type |= 0x10;
            LoaderMXM::convertPitch(h.le16(table ? TablePitchField : PitchFieldNoTable), s.relnote, s.finetune);
            if (table) {
                at.tableEntry = offsets.le32(4 * samples);
                // A table entry is a file offset. With the data at 10000 and an 8-bit block of 500
                // bytes, entry 10700 is frame 700 for an 8-bit sample, and frame (700 - 500) / 2 =
                // 100 of the 16-bit block for a 16-bit one. The type must be set before this, as
                // the width decides.
                zp_uint32 start = at.tableEntry - song.dataStart;
                if (s.is16Bit())
                    start = (start - song.block8Size) / 2;
                at.start = start & PositionMask;
                at.loopStart = (start + h.le32(TableLoopStartField)) & PositionMask;
                at.end = (start + h.le32(TableEndField)) & PositionMask;
            } else {
                at.start = position24(h, StartField);
                at.loopStart = position24(h, LoopStartField);
                at.end = position24(h, EndField);
            }
            samples++;
        }
    }
    return Results::Success;
}

// Writes the six bytes of a module cell: note, instrument, then two effect pairs. The volume
// column becomes the first pair, so it does not compete with the cell's own effect.
void convertCell(zp_ubyte note, zp_ubyte instrument, zp_ubyte volume, zp_ubyte effect, zp_ubyte operand,
                 zp_ubyte* cell)
{
    cell[0] = note == KeyOffNote ? (zp_ubyte)Notes::KeyOff : note;
    cell[1] = instrument;
    XModule::convertXMVolumeEffects(volume, cell[2], cell[3]);
    LoaderMXM::convertEffect(effect, operand, cell[4], cell[5]);
}

// Unpacks every pattern through the header's offset table. Patterns may lie anywhere in the file
// and in any order, since each is sought separately.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const Song& song, SongContent& content)
{
    const ByteView table(song.patternTable, sizeof song.patternTable);
    for (zp_uint32 p = 0; p < song.patterns; p++) {
        const zp_uint32 at = in.offsetWithin(table.le32(4 * p));
        in.seek(at);
        const zp_uint32 rows = in.readLE32();
        // Held: its row count is there (no other player asks for more).
        content.holdStored(p, table.le32(4 * p), RowCountSize, 0, in.size());
        // Must come before the allocation and the size product below, which both grow with the row
        // count.
        if (rows > MaxRows)
            return Results::Unsupported;
        TXMPattern& pat = m.phead[p];
        // A pattern without rows is an empty one of the usual length.
        if (!allocatePattern(pat, rows ? rows : DefaultRows, song.channels, 2))
            return Results::OutOfMemory;
        // Rows hold at most every channel's whole cell and their end: what
        // lies further, or beyond the file, reads as zero.
        zp_uint32 size = rows * (MXMChannels * 6 + 1);
        Bytes data = in.readBlock(in.offsetWithin((uint64_t)at + RowCountSize), size);
        if (!data)
            return Results::OutOfMemory;
        ByteCursor cur(ByteView(data.get(), size));
        for (zp_uint32 r = 0; r < rows; r++) {
            // Cleared for each row, so channels the row does not mention come out empty. It covers
            // all 32 channels because a packed cell may name one the song does not have; such a
            // cell is decoded to keep the cursor in step and then dropped.
            zp_ubyte cells[MXMChannels][5] = {};
            // A zero byte ends the row, as do reads past the data, so the loop stops on a cut
            // file. Flags 0xE3 mean channel 3 with note, instrument, volume, effect and operand:
            // five bytes follow, in that order. If a channel comes twice, the later cell replaces
            // just the fields it carries.
            while (zp_ubyte b = cur.next()) {
                zp_ubyte* c = cells[b & CellChannel];
                if (b & CellNote)
                    c[0] = cur.next(), c[1] = cur.next();
                if (b & CellVolume)
                    c[2] = cur.next();
                if (b & CellEffect)
                    c[3] = cur.next(), c[4] = cur.next();
            }
            for (zp_uint32 ch = 0; ch < song.channels; ch++)
                convertCell(cells[ch][0], cells[ch][1], cells[ch][2], cells[ch][3], cells[ch][4],
                            patternCell(pat, r, ch));
        }
    }
    return Results::Success;
}

// One sample block in memory. `bytes` is what was really read, and makeSamples() checks each
// sample against it.
struct Block {
    Bytes data;
    zp_uint32 bytes = 0;
};

// Reads the two sample blocks, each cut to what the file holds.
zp_sint32 readBlocks(ModuleStream& in, XModule& m, const Song& song, bool table, const Place* places, Block& b8,
                     Block& b16)
{
    const zp_uint32 samples = m.header.smpnum;
    uint64_t size8 = song.block8Size;
    uint64_t start16 = (uint64_t)song.dataStart + song.block8Size;
    uint64_t words16 = song.block16Words;
    // Declared sizes are questioned just for files with a sample table, whose entries show where
    // the samples really begin.
    if (table) {
        zp_sint32 first16 = -1;
        bool past8 = false, past16 = false;
        for (zp_uint32 i = 0; i < samples; i++) {
            if (m.smp[i].is16Bit()) {
                if (first16 < 0)
                    first16 = (zp_sint32)i;
                past16 |= places[i].start > words16;
            } else {
                past8 |= (zp_sint32)places[i].start > (int64_t)size8;
            }
        }
        // Blocks whose samples lie beyond their declared sizes run to the end of the file.
        if (past8)
            size8 = in.size() > song.dataStart ? in.size() - song.dataStart : 0;
        if (past16 && first16 >= 0) {
            // The block then begins at the first 16-bit sample itself, the same origin from which
            // makeSamples() counts 16-bit positions.
            start16 = places[first16].tableEntry;
            words16 = in.size() > start16 ? (in.size() - start16) / 2 : 0;
        }
    }
    zp_uint32 n8 = (zp_uint32)(size8 < 0xFFFFFFFFu ? size8 : 0xFFFFFFFFu);
    b8.data = in.readBlock(in.offsetWithin(song.dataStart), n8);
    b8.bytes = n8;
    const uint64_t want16 = words16 * 2;
    // The cap is even, and the odd byte a cut file may leave is dropped below, so the block always
    // holds whole words.
    zp_uint32 n16 = (zp_uint32)(want16 < 0xFFFFFFFFu ? want16 : 0xFFFFFFFEu);
    b16.data = in.readBlock(in.offsetWithin(start16), n16);
    b16.bytes = n16 & ~1u;
    if (!b8.data || !b16.data)
        return Results::OutOfMemory;
    // The differences run through the whole block without restarting at a sample, so they must be
    // undone here, before samples are copied out. Bytes 5, 3, 254 become 5, 8, 6, as sums wrap at
    // 256. The 16-bit block has its own sum over little-endian words.
    if (song.delta) {
        zp_ubyte sum = 0;
        for (zp_uint32 i = 0; i < b8.bytes; i++)
            b8.data[i] = sum = (zp_ubyte)(sum + b8.data[i]);
        zp_uword wsum = 0;
        for (zp_uint32 i = 0; i < b16.bytes; i += 2) {
            wsum = (zp_uword)(wsum + (b16.data[i] | b16.data[i + 1] << 8));
            b16.data[i] = (zp_ubyte)wsum, b16.data[i + 1] = (zp_ubyte)(wsum >> 8);
        }
    }
    return Results::Success;
}

// Lengths and loops from the positions; the data copied from the blocks.
zp_sint32 makeSamples(ModuleStream& in, XModule& m, Place* places, const Block& b8, const Block& b16)
{
    const zp_uint32 samples = m.header.smpnum;
    // 16-bit positions count from the first 16-bit sample.
    zp_uint32 first16 = 0;
    for (zp_uint32 i = 0; i < samples; i++)
        if (m.smp[i].is16Bit()) {
            first16 = places[i].start;
            break;
        }
    for (zp_uint32 i = 0; i < samples; i++) {
        TXMSample& s = m.smp[i];
        Place& at = places[i];
        if (s.is16Bit())
            at.start -= first16, at.loopStart -= first16, at.end -= first16;
        // Start 100, loop start 140 and end 200 give a length of 100, a loop start of 40 and a
        // loop length of 60.
        s.samplen = at.end - at.start;
        s.loopstart = at.loopStart - at.start;
        if (s.type & 3) {
            s.looplen = at.end - at.loopStart;
            // A loop outside its sample is a file this reader does not take.
            if (s.samplen < s.looplen || s.samplen < s.loopstart)
                return Results::Unsupported;
        } else {
            s.loopstart = s.looplen = 0;
        }
    }
    for (zp_uint32 i = 0; i < samples; i++) {
        TXMSample& s = m.smp[i];
        const zp_uint32 width = s.is16Bit() ? 2 : 1;
        const Block& block = s.is16Bit() ? b16 : b8;
        // Frames become byte offsets in 64 bits, so neither the products nor their sum can wrap
        // and slip past the block check.
        const uint64_t from = (uint64_t)places[i].start * width;
        const uint64_t bytes = (uint64_t)s.samplen * width;
        // A sample outside its block, or beyond the load's budget, has no data.
        if (!s.samplen || from + bytes > block.bytes || in.takeSampleBudget(bytes) != bytes) {
            s.samplen = 0;
            clampLoop(s);
            continue;
        }
        s.sample = m.allocSampleMem((zp_uint32)bytes);
        if (!s.sample)
            return Results::OutOfMemory;
        if (width == 1) {
            std::memcpy(s.sample, block.data.get() + from, (size_t)bytes);
        } else {
            zp_sword* words = (zp_sword*)s.sample;
            const zp_ubyte* src = block.data.get() + from;
            // Words are put together from little-endian bytes, so the result does not depend on
            // the machine's byte order.
            for (zp_uint32 k = 0; k < s.samplen; k++)
                words[k] = (zp_sword)(src[2 * k] | src[2 * k + 1] << 8);
        }
    }
    return Results::Success;
}

} // namespace

// Asks for a whole header besides the three letters, as readHeader() takes its fields from all
// over it.
const char* LoaderMXM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    return headView(buffer, fileSize).matches(0, "MXM") && fileSize >= HeaderSize ? "MXM" : nullptr;
}

// Pitch 300 gives note 1 and finetune 22, as 256 + 44 = 300. Pitch 0 first matches note 0 with
// finetune 0, then ends as note 1 with -128, which is the same pitch.
void LoaderMXM::convertPitch(zp_uword pitch, zp_sbyte& relnote, zp_sbyte& finetune)
{
    // The note r and finetune f with 256r + 2f = pitch (mod 65536): the first
    // note from -96 up that has one; a later note that matches with f = -128
    // takes its place.
    bool found = false;
    int note = 0, fine = 0;
    // These 256 notes cover each multiple of 256 modulo 65536 once, so every even pitch finds a
    // note. An odd one finds none, as 256r + 2f is even, and gives 0 and 0.
    for (int r = -96; r <= 159; r++) {
        if (found) {
            if (((256 * r - 256) & 0xFFFF) == pitch)
                note = r, fine = -128;
            continue;
        }
        const int t = (pitch - 256 * r) & 0xFFFF;
        if (t & 1)
            continue;
        if (t <= 254)
            fine = t / 2;
        else if (t >= 65280)
            fine = (t - 65536) / 2;
        else
            continue;
        note = r;
        found = true;
    }
    // Notes above 127 wrap to negative ones of the same pitch modulo 65536: 159 becomes -97.
    relnote = (zp_sbyte)(zp_ubyte)note;
    finetune = (zp_sbyte)fine;
}

void LoaderMXM::convertEffect(zp_ubyte e, zp_ubyte x, zp_ubyte& effect, zp_ubyte& operand)
{
    // Effects from 36 up carry the extended command in the number: 37 with operand 3 becomes 0x0E
    // with 0x13, which the switch splits into Extended + 1 and operand 3.
    if (e >= FirstExtended) {
        x = (zp_ubyte)((e - FirstExtended) * 16 | x);
        e = 0x0E;
    }
    // Set first, so that an effect no case and no list entry accepts leaves an empty pair.
    effect = operand = 0;
    switch (e) {
    case 0x00:
        // Effect 0 with operand 0 is an empty cell, not an arpeggio.
        if (x)
            effect = Effects::Arpeggio, operand = x;
        return;
    case 0x0C:
    case 0x10:
        effect = e, operand = XModule::vol64to255(x);
        return;
    case 0x0E:
        effect = (zp_ubyte)(Effects::Extended + (x >> 4)), operand = x & 0x0F;
        return;
    case 0x21:
        effect = (zp_ubyte)(Effects::ExtraFineBase + (x >> 4)), operand = x & 0x0F;
        return;
    default:
        break;
    }
    // Other numbers pass unchanged, but only when they are in the module's list of valid XM
    // effects.
    for (zp_uint32 k = 0; k < XModule::numValidXMEffects; k++)
        if (XModule::validXMEffects[k] == e) {
            effect = e, operand = x;
            return;
        }
}

zp_sint32 LoaderMXM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    std::unique_ptr<Song> song(new (std::nothrow) Song());
    // Value-initialised, so places start out as zeros.
    std::unique_ptr<Place[]> places(new (std::nothrow) Place[MaxSamples]());
    if (!song || !places)
        return Results::OutOfMemory;
    if (const zp_sint32 r = readHeader(in, hdr, *song))
        return r;

    const bool table = hasSampleTable(in);
    // Without a table the block is empty, and readInstruments() does not look into it.
    zp_uint32 tableBytes = table ? TableSize : 0;
    Bytes offsets = in.readBlock(LayoutField, tableBytes);
    if (!offsets)
        return Results::OutOfMemory;
    zp_uint32 samples = 0;
    if (const zp_sint32 r =
            readInstruments(in, m, *song, table, ByteView(offsets.get(), tableBytes), places.get(), samples))
        return r;
    // readBlocks() and makeSamples() take their sample count from this field, so it must be set
    // before them.
    hdr.smpnum = (zp_uword)samples;
    hdr.volenvnum = hdr.panenvnum = (zp_uword)song->instruments;

    SongContent content;
    if (const zp_sint32 r = readPatterns(in, m, *song, content))
        return r;
    // No other player reads this format; as in the others, a song whose
    // orders name none of the patterns the file holds has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    Block b8, b16;
    if (const zp_sint32 r = readBlocks(in, m, *song, table, places.get(), b8, b16))
        return r;
    if (const zp_sint32 r = makeSamples(in, m, places.get(), b8, b16))
        return r;
    m.postProcessSamples(false);
    return Results::Success;
}
