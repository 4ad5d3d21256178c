/*
 * Turns a "DMDL" song into an XModule: one walk over the chunks fills the header and envelope
 * lists and parks the rest in a Scratch, from which samples and patterns are built once the walk
 * ends. The version's high nibble selects one of two layouts, which differ in pattern records, in
 * list entries and in whether samples come from instruments or straight from the list. The sample
 * list must precede the sample data, since it tells how to split that chunk. Sample memory belongs
 * to the list until attachData hands it to a sample or frees it.
 */
#include "loaders/mdl/LoaderMDL.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <memory>
#include <new>

using namespace LoaderSupport;

namespace {

// "DMDL" and a version byte whose high nibble picks the layout.
constexpr zp_uint32 FileHeadSize = 5;
constexpr zp_uint32 VersionField = 4;
// Versions 0x00 to 0x0F read as layout 0 and 0x10 to 0x1F as layout 1; load turns away anything
// from here up.
constexpr zp_ubyte FirstUnknownVersion = 0x20;
constexpr ChunkLayout MDLChunks = {2, false};

// "IN": the song.
constexpr zp_uint32 SongNameSize = 32;
constexpr zp_uint32 OrderCountField = 52;        // behind the name and a 20-byte composer
constexpr zp_uint32 RestartField = 54;
constexpr zp_uint32 GlobalVolumeField = 56;
constexpr zp_uint32 SpeedField = 57;
constexpr zp_uint32 TempoField = 58;
constexpr zp_uint32 ChannelField = 59;           // 32 bytes: bit 7 off, bits 0-6 panning
constexpr zp_uint32 OrderField = 91;
constexpr zp_uint32 MDLChannels = 32;
constexpr zp_ubyte ChannelOff = 0x80;

// "PA": the patterns, as lists of track numbers.
constexpr zp_uint32 PatternNameSize = 16;
constexpr zp_uint32 Layout0Rows = 64;
constexpr zp_uint32 TracksPerPattern = 32;

// "TR": packed tracks. 256 rows need at most 1792 bytes.
constexpr zp_uint32 MaxPackedTrack = 2048;

// "II": instruments, each with up to 16 entries of 14 bytes.
constexpr zp_uint32 InstrumentNameSize = 32;
constexpr zp_uint32 EntrySize = 14;
constexpr zp_uint32 MaxEntries = 16;
constexpr zp_uint32 EntrySampleField = 0;
constexpr zp_uint32 EntryLastNoteField = 1;
constexpr zp_uint32 EntryVolumeField = 2;
constexpr zp_uint32 EntryVolumeEnvelopeField = 3;
constexpr zp_uint32 EntryPanningField = 4;
constexpr zp_uint32 EntryPanningEnvelopeField = 5;
constexpr zp_uint32 EntryFadeOutField = 6;
constexpr zp_uint32 EntryVibratoSpeedField = 8;
constexpr zp_uint32 EntryVibratoDepthField = 9;
constexpr zp_uint32 EntryVibratoSweepField = 10;
constexpr zp_uint32 EntryVibratoWaveField = 11;
constexpr zp_uint32 EntryFrequencyEnvelopeField = 13;
// An entry's envelope bytes.
constexpr zp_ubyte EnvelopeNumber = 0x3F;
constexpr zp_ubyte EnvelopeTakesOwn = 0x40;      // the sample's volume or panning applies
constexpr zp_ubyte EnvelopeOn = 0x80;
// Entry ranges are cut to this, so a last-note byte of 255 stays within the 120 slots of the note
// map.
constexpr zp_uint32 LastNote = 119;

// "IS": the sample list.
constexpr zp_uint32 SampleNameField = 1;
constexpr zp_uint32 SampleNameSize = 32;
constexpr zp_uint32 FileNameField = 33;
constexpr zp_uint32 FileNameSize = 8;
constexpr zp_uint32 RateField = 41;              // 32 bits in layout 1, 16 in layout 0
// The two sizes differ by the width of the rate: 41 + 4 + 14 bytes here, 41 + 2 + 14 in layout 0.
constexpr zp_uint32 SampleEntrySize1 = 59;
constexpr zp_uint32 SampleEntrySize0 = 57;
// Behind the rate: length, loop start, loop length, volume, flags.
constexpr zp_uint32 LengthAfterRate = 0;
constexpr zp_uint32 LoopStartAfterRate = 4;
constexpr zp_uint32 LoopLengthAfterRate = 8;
constexpr zp_uint32 VolumeAfterRate = 12;
constexpr zp_uint32 FlagsAfterRate = 13;
constexpr zp_ubyte Sample16Bit = 0x01;
constexpr zp_ubyte SamplePingPong = 0x02;
// The packing kind sits in bits 2 and 3 of the flags: 0x09 is 16-bit with packing 2.
constexpr zp_uint32 PackingShift = 2;
constexpr zp_ubyte PackingPlain = 0;
constexpr zp_ubyte Packing8Bit = 1;
constexpr zp_ubyte Packing16Bit = 2;
constexpr zp_ubyte PackingNoData = 3;

// "VE", "PE", "FE": envelope records.
constexpr zp_uint32 EnvelopeRecordSize = 33;
constexpr zp_uint32 EnvelopePoints = 15;
constexpr zp_uint32 EnvelopeSustainField = 31;   // low nibble point, bit 4 sustain, bit 5 loop
constexpr zp_uint32 EnvelopeLoopField = 32;      // low nibble start, high nibble end
constexpr zp_ubyte EnvelopeSustainOn = 0x10;
constexpr zp_ubyte EnvelopeLoopOn = 0x20;

// The most an 8-bit count can give, so the list needs no further bound when it is read.
constexpr zp_uint32 MaxListSamples = 255;

// The track cell's fields.
constexpr zp_uint32 TrackNote = 0;
constexpr zp_uint32 TrackInstrument = 1;
constexpr zp_uint32 TrackVolume = 2;
constexpr zp_uint32 TrackEffects = 3;
constexpr zp_uint32 TrackOperand1 = 4;
constexpr zp_uint32 TrackOperand2 = 5;

struct SampleEntry {
    zp_ubyte number;
    char name[SampleNameSize];
    char fileName[FileNameSize];
    zp_uint32 rate, length, loopStart, loopLength;
    zp_ubyte volume, flags;
    zp_ubyte* data;      // module sample memory once "SA" is read
    zp_uint32 dataBytes;
    bool taken;          // a sample holds the data itself
};

struct TrackRef {
    zp_uint32 offset, length;
};

// What the chunks leave for the end of the load.
struct Scratch {
    // Instrument numbers in the file start at 1; this table and the next are indexed by number -
    // 1.
    zp_ubyte entries[MaxInstruments][MaxEntries][EntrySize];
    zp_ubyte entryCount[MaxInstruments];
    SampleEntry list[MaxListSamples];
    zp_uint32 listCount;
    // Track numbers as the file gives them, counted from 1, with 0 for an empty channel.
    zp_uword tracks[MaxPatterns][TracksPerPattern];
    zp_uword rows[MaxPatterns];
    zp_uint32 patterns;
    Bytes trackData;                     // the "TR" chunk, as far as the file holds it
    zp_uint32 trackDataSize;
    std::unique_ptr<TrackRef[]> trackRefs;
    zp_uint32 trackCount;
    zp_sword source[MaxSamples];         // the list entry each sample came from, -1 none
};

// Spreads 1 to 255 over 0 to 255: 1 gives 0, 128 gives 127 and 255 gives 255. A stored 0 also
// gives 0, so callers that treat it as "no volume" must test for it first.
zp_ubyte scaleVolume(zp_uint32 v)
{
    return v ? (zp_ubyte)(((v - 1) * 65795) >> 16) : 0;
}

// Stretches 0 to 127 onto 0 to 255: 64 gives 128 and 127 gives 255. Some callers pass a whole
// byte, and from 128 on the product exceeds 255, hence the cap.
zp_ubyte scalePanning(zp_uint32 p)
{
    const zp_uint32 v = (p * 131589) >> 16;
    return v > 255 ? 255 : (zp_ubyte)v;
}

void readInfo(const ByteView& c, TXMHeader& hdr)
{
    copyText(hdr.name, sizeof hdr.name, c, 0, SongNameSize);
    hdr.restart = c.le16(RestartField);
    hdr.mainvol = c.u8(GlobalVolumeField);
    hdr.tempo = c.u8(SpeedField);
    hdr.bpm = c.u8(TempoField);

    // Up to the last channel that is on.
    zp_uint32 channels = 0;
    for (zp_uint32 ch = 0; ch < MDLChannels; ch++)
        if (!(c.u8(ChannelField + ch) & ChannelOff))
            channels = ch + 1;
    // A switched-off channel before the last active one still counts: with channels 0, 1 and 5 on,
    // the song gets 6. With none on this is 0 until fillPatterns raises it to 1.
    hdr.channum = (zp_uword)channels;
    for (zp_uint32 ch = 0; ch < channels; ch++)
        hdr.pan[ch] = scalePanning(c.u8(ChannelField + ch) & 0x7F);

    zp_uint32 orders = c.le16(OrderCountField);
    // Bounds the order count by the bytes behind the fixed fields: a 100-byte chunk holds at most
    // 9 orders, whatever its count says. The comparison comes first because the unsigned
    // subtraction would wrap for a shorter chunk.
    const zp_uint32 present = c.size() > OrderField ? c.size() - OrderField : 0;
    if (orders > present)
        orders = present;
    if (orders > MaxOrders)
        orders = MaxOrders;
    for (zp_uint32 i = 0; i < orders; i++)
        hdr.ord[i] = c.u8(OrderField + i);
    hdr.ordnum = (zp_uword)orders;
}

zp_sint32 readMessage(ChunkWalker& w, XModule& m)
{
    zp_uint32 length;
    Bytes text = w.data(length);
    if (!text)
        return Results::OutOfMemory;
    char* message = m.allocateSongMessage(length + 1);
    if (!message)
        return Results::OutOfMemory;
    std::memcpy(message, text.get(), length);
    return Results::Success;
}

// A pattern is held when its record begins within the chunk: its track
// count and rows in layout 1, its first track number in layout 0.
void readPatterns(const ByteView& c, bool layout1, Scratch& s, SongContent& content)
{
    // A repeated chunk must not inherit track numbers from an earlier one, because a record with
    // fewer than 32 tracks writes only its own slots.
    std::memset(s.tracks, 0, sizeof s.tracks);
    s.patterns = c.u8(0);
    zp_uint32 at = 1;
    for (zp_uint32 p = 0; p < s.patterns; p++) {
        if (c.contains(at, layout1 ? 2 : 1))
            content.holdPattern(p);
        zp_uint32 count = TracksPerPattern;
        if (layout1) {
            count = c.u8(at);
            // The byte holds the last row's index: 63 gives 64 rows and 255 gives 256.
            s.rows[p] = (zp_uword)(c.u8(at + 1) + 1u);
            at += 2 + PatternNameSize;
        } else {
            s.rows[p] = Layout0Rows;
        }
        // Tracks beyond the module's channels are read and dropped.
        for (zp_uint32 k = 0; k < count && k < TracksPerPattern; k++)
            s.tracks[p][k] = c.le16(at + 2 * k);
        // Steps over the whole list, kept or not: a pattern with 40 tracks stores 32 numbers but
        // moves on 80 bytes, otherwise the next record would be read from the middle of this one.
        at += 2 * count;
    }
}

// Keeps the chunk packed and notes where each track lies, but unpacks every track once as a test.
// fillPatterns relies on that and unpacks the same bytes again without looking at the result.
// Scratch changes only after the last track has passed.
zp_sint32 readTracks(ChunkWalker& w, Scratch& s)
{
    zp_uint32 size;
    Bytes data = w.data(size);
    if (!data)
        return Results::OutOfMemory;
    const ByteView c(data.get(), size);
    // Each track takes at least its 2-byte length: no more can be present.
    zp_uint32 count = c.le16(0);
    // A 10-byte chunk has room for 4 length fields behind the count, so a claimed 1000 tracks
    // shrinks to 4 before the table is allocated.
    const zp_uint32 present = size >= 2 ? (size - 2) / 2 : 0;
    if (count > present)
        count = present;
    std::unique_ptr<TrackRef[]> refs(new (std::nothrow) TrackRef[count ? count : 1]);
    if (!refs)
        return Results::OutOfMemory;

    zp_ubyte packed[MaxPackedTrack];
    zp_ubyte cells[LoaderMDL::TrackRows * LoaderMDL::TrackCellSize];
    uint64_t at = 2;
    for (zp_uint32 k = 0; k < count; k++) {
        const zp_uint32 length = c.le16((zp_uint32)(at < size ? at : size));
        at += 2;
        if (length > MaxPackedTrack)
            return Results::Unsupported;
        const zp_uint32 offset = (zp_uint32)(at < size ? at : size);
        c.copy(packed, offset, length);
        if (!LoaderMDL::unpackTrack(packed, length, cells))
            return Results::Unsupported;
        refs[k] = {offset, length};
        at += length;
    }
    s.trackData = std::move(data);
    s.trackDataSize = size;
    s.trackRefs = std::move(refs);
    s.trackCount = count;
    return Results::Success;
}

// Records may come in any number order and leave gaps; insnum ends up as the highest number seen.
// When a number appears twice, the later record's entries stand.
zp_sint32 readInstruments(const ByteView& c, Scratch& s, XModule& m)
{
    const zp_uint32 count = c.u8(0);
    zp_uint32 at = 1;
    for (zp_uint32 i = 0; i < count; i++) {
        const zp_uint32 number = c.u8(at);
        const zp_uint32 entries = c.u8(at + 1);
        // The tables are indexed by number - 1, which for 0 would wrap to a huge unsigned index.
        if (number == 0)
            return Results::Unsupported;
        TXMInstrument& ins = m.instr[number - 1];
        copyText(ins.name, sizeof ins.name, c, at + 2, InstrumentNameSize);
        at += 2 + InstrumentNameSize;
        // Entries beyond an instrument's 16 are read and dropped.
        const zp_uint32 kept = entries < MaxEntries ? entries : MaxEntries;
        for (zp_uint32 k = 0; k < kept; k++)
            c.copy(s.entries[number - 1][k], at + EntrySize * k, EntrySize);
        s.entryCount[number - 1] = (zp_ubyte)kept;
        ins.samp = (zp_uword)kept;
        // Advances by the claimed count: 20 entries take 280 bytes though only 16 are stored.
        at += EntrySize * entries;
        if (number > m.header.insnum)
            m.header.insnum = (zp_uword)number;
    }
    return Results::Success;
}

// Frees the data no sample took (a list or data chunk read again, or the end
// of the load).
void freeListData(Scratch& s, XModule& m)
{
    for (zp_uint32 i = 0; i < s.listCount; i++) {
        SampleEntry& e = s.list[i];
        // A taken entry's memory belongs to a module sample. Its pointer stays in the list so that
        // attachData can still copy from it.
        if (e.taken)
            continue;
        if (e.data)
            m.freeSampleMem(e.data, false);
        e.data = nullptr;
        e.dataBytes = 0;
    }
}

void readSampleList(const ByteView& c, bool layout1, Scratch& s, XModule& m)
{
    // Has to come before the entries are cleared below, which would wipe the pointers to data
    // already loaded. It also means that a list arriving after its data chunk discards that data.
    freeListData(s, m);
    s.listCount = c.u8(0);
    const zp_uint32 entrySize = layout1 ? SampleEntrySize1 : SampleEntrySize0;
    // Everything behind the rate shifts with its width: the volume is byte 57 of an entry in
    // layout 1 and byte 55 in layout 0.
    const zp_uint32 afterRate = RateField + (layout1 ? 4 : 2);
    for (zp_uint32 i = 0; i < s.listCount; i++) {
        const zp_uint32 at = 1 + entrySize * i;
        SampleEntry& e = s.list[i];
        std::memset(&e, 0, sizeof e);
        e.number = c.u8(at);
        c.copy(e.name, at + SampleNameField, SampleNameSize);
        c.copy(e.fileName, at + FileNameField, FileNameSize);
        e.rate = layout1 ? c.le32(at + RateField) : c.le16(at + RateField);
        e.length = c.le32(at + afterRate + LengthAfterRate);
        e.loopStart = c.le32(at + afterRate + LoopStartAfterRate);
        e.loopLength = c.le32(at + afterRate + LoopLengthAfterRate);
        e.volume = c.u8(at + afterRate + VolumeAfterRate);
        e.flags = c.u8(at + afterRate + FlagsAfterRate);
    }
}

// The data of every list entry in list order, each cut to what the file holds
// and to the load's budget.
zp_sint32 readSampleData(ModuleStream& in, const Chunk& chunk, Scratch& s, XModule& m)
{
    freeListData(s, m);
    // Lengths are full 32-bit values, so the position is kept in 64 bits: an entry claiming nearly
    // 4 GB moves it past the stream's end and stops the loop, where 32 bits could wrap to an
    // earlier place.
    uint64_t at = chunk.start;
    for (zp_uint32 i = 0; i < s.listCount && at < in.size(); i++) {
        SampleEntry& e = s.list[i];
        const zp_ubyte packing = (e.flags >> PackingShift) & 3;
        // Such an entry takes no bytes in the chunk, not even a size field, so the position stays
        // put.
        if (packing == PackingNoData)
            continue;
        in.seek((zp_uint32)at);
        zp_uint32 packedSize = 0;
        if (packing != PackingPlain) {
            packedSize = in.readLE32();
            at += 4;
        }
        // For packed data the packing kind decides the frame width; the 16-bit flag is consulted
        // for plain data only.
        const bool wide = packing == Packing16Bit || (packing == PackingPlain && (e.flags & Sample16Bit));
        // A throwaway sample that carries just width and frame count to fitSample. The entry keeps
        // its claimed length, and attachData cuts the real sample later.
        TXMSample fit = {};
        fit.type = wide ? 0x10 : 0;
        fit.samplen = wide ? e.length / 2 : e.length;
        const zp_uint32 frames = in.fitSample(fit, packing == PackingPlain ? SampleStorage::Plain : SampleStorage::Packed);
        // Moves by the size the file claims, and does so before the empty case is skipped, so the
        // next entry is found even when this one is shortened or dropped.
        at += packing == PackingPlain ? e.length : packedSize;
        if (!frames)
            continue;
        const zp_uint32 bytes = frames * (wide ? 2 : 1);
        e.data = m.allocSampleMem(bytes);
        if (!e.data)
            return Results::OutOfMemory;
        e.dataBytes = bytes;
        int flags = wide ? XModule::SampleData16Bit : 0;
        if (packing == Packing8Bit || packing == Packing16Bit)
            flags |= XModule::SampleDataMDLPacked;
        if (!XModule::loadSample(in.file(), e.data, packing == PackingPlain ? bytes : packedSize, frames, flags))
            return Results::Corrupt;
    }
    return Results::Success;
}

// One of the three envelope lists and its header count.
struct EnvelopeList {
    // References, so that writing through the struct updates the module's own pointers and
    // counters.
    TEnvelope*& list;
    zp_uint32& allocated;
    zp_uint32& used;
    zp_uword& count;
};

EnvelopeList envelopeList(XModule& m, zp_uint32 id)
{
    if (id == chunkId("VE"))
        return {m.venvs, m.numVEnvsAllocated, m.numVEnvs, m.header.volenvnum};
    if (id == chunkId("PE"))
        return {m.penvs, m.numPEnvsAllocated, m.numPEnvs, m.header.panenvnum};
    return {m.fenvs, m.numFEnvsAllocated, m.numFEnvs, m.header.frqenvnum};
}

// An envelope chunk replaces its list by one record per envelope number up to
// the highest the chunk gives.
zp_sint32 readEnvelopes(const ByteView& c, zp_uint32 id, XModule& m)
{
    const zp_uint32 records = c.u8(0);
    zp_uint32 highest = 0;
    for (zp_uint32 r = 0; r < records; r++) {
        const zp_uint32 number = c.u8(1 + EnvelopeRecordSize * r);
        if (number > highest)
            highest = number;
    }
    // Slots are addressed by number: records 0 and 5 give six slots, with 1 to 4 left zeroed and
    // so switched off. A chunk without records still makes one empty slot.
    const zp_uint32 size = highest + 1;
    // Allocated before the old list goes, so running out of memory here leaves the module's
    // envelopes as they were.
    TEnvelope* fresh = new (std::nothrow) TEnvelope[size]();
    if (!fresh)
        return Results::OutOfMemory;
    for (zp_uint32 r = 0; r < records; r++) {
        const zp_uint32 at = 1 + EnvelopeRecordSize * r;
        TEnvelope& e = fresh[c.u8(at)];
        // A number given twice has to start afresh, or points of the earlier record would remain
        // behind a shorter later one.
        std::memset(&e, 0, sizeof e);
        zp_uint32 tick = 0, n = 0;
        while (n < EnvelopePoints) {
            const zp_uint32 distance = c.u8(at + 1 + 2 * n);
            if (!distance)
                break;
            tick += distance;
            // The first distance counts from one tick before the start: distances 1, 10 and 20
            // give ticks 0, 10 and 30. A distance of 0 ends the list early.
            e.env[n][0] = (zp_uword)(tick - 1);
            // Stretches 0 to 63 onto 0 to 256: 63 gives 256 and 32 gives 130.
            e.env[n][1] = (zp_uword)((c.u8(at + 2 + 2 * n) * 266306u) >> 16);
            n++;
        }
        e.num = (zp_ubyte)n;
        const zp_ubyte sustain = c.u8(at + EnvelopeSustainField);
        const zp_ubyte loop = c.u8(at + EnvelopeLoopField);
        e.sustain = sustain & 0x0F;
        e.loops = loop & 0x0F;
        e.loope = loop >> 4;
        // Bit 0 is on, bit 1 sustain, bit 2 loop. A sustain byte of 0x35 means point 5 with both
        // sustain and loop, so type 7; a loop byte of 0x52 loops from point 2 to point 5.
        e.type = 1 | ((sustain & EnvelopeSustainOn) ? 2 : 0) | ((sustain & EnvelopeLoopOn) ? 4 : 0);
    }
    EnvelopeList l = envelopeList(m, id);
    delete[] l.list;   // a second chunk of the kind replaces the first
    l.list = fresh;
    l.allocated = l.used = size;
    l.count = (zp_uword)size;
    return Results::Success;
}

// The common part of a sample made from a list entry.
void takeEntry(TXMSample& s, const SampleEntry& e)
{
    std::memcpy(s.name, e.name, SampleNameSize);
    s.samplen = e.length;
    s.loopstart = e.loopStart;
    s.looplen = e.loopLength;
    s.type = 0;
    if (e.flags & Sample16Bit) {
        // The list counts in bytes, the module in frames: a 16-bit entry of 1000 bytes becomes 500
        // frames, and its loop shrinks along with it.
        s.samplen /= 2, s.loopstart /= 2, s.looplen /= 2;
        s.type = 0x10;
    }
    // A loop length of 0 means no loop, whatever the ping-pong flag says. The test follows the
    // halving, so a 1-byte loop in 16-bit data counts as none.
    if (s.looplen)
        s.type |= (e.flags & SamplePingPong) ? 2 : 1;
    XModule::convertc4spd(e.rate, &s.finetune, &s.relnote);
}

// Adds a volume envelope that stays at 256 and loops from tick 0 to 128, for samples whose entry
// switches none on. It must run after the last chunk, because a later "VE" would delete the list
// with this envelope in it.
zp_sint32 addDefaultEnvelope(XModule& m, zp_uword& number)
{
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    e.env[0][0] = 0, e.env[0][1] = 256;
    e.env[1][0] = 128, e.env[1][1] = 256;
    e.num = 2;
    e.loops = 0;
    e.loope = 1;
    e.type = 5;
    if (!XModule::addEnvelope(m.venvs, e, m.numVEnvsAllocated, m.numVEnvs))
        return Results::OutOfMemory;
    // The raised count doubles as the new envelope's number, counted from 1: behind five envelopes
    // from the file this one is 6.
    number = ++m.header.volenvnum;
    return Results::Success;
}

// Layout 1: each instrument's entries cover note ranges; every list entry of
// an entry's sample number becomes the next sample.
zp_uint32 buildFromInstruments(Scratch& s, XModule& m, zp_uword defaultEnvelope)
{
    zp_uint32 made = 0;
    for (zp_uint32 i = 0; i < m.header.insnum; i++) {
        TXMInstrument& ins = m.instr[i];
        if (!ins.samp)
            continue;
        // -1 marks a note without a sample and remains for notes above the last entry's range.
        for (zp_uint32 k = 0; k < 120; k++)
            ins.snum[k] = -1;
        // Runs on across the entries, so a range starts where the one before ended: last notes 47
        // and 119 give 0 to 47 and 48 to 119. An entry whose last note is already covered gets no
        // notes.
        zp_uint32 note = 0;
        for (zp_uint32 k = 0; k < s.entryCount[i]; k++) {
            const ByteView e(s.entries[i][k], EntrySize);
            const zp_uint32 last = e.u8(EntryLastNoteField) < LastNote ? e.u8(EntryLastNoteField) : LastNote;
            // Points at the next free slot, which the list search below fills with its first
            // match. Further matches of the same number become samples that these notes do not
            // reach.
            for (; note <= last; note++)
                ins.snum[note] = made < MaxSamples ? (zp_sword)made : -1;
            for (zp_uint32 j = 0; j < s.listCount && made < MaxSamples; j++) {
                const SampleEntry& entry = s.list[j];
                if (entry.number != e.u8(EntrySampleField))
                    continue;
                TXMSample& x = m.smp[made];
                takeEntry(x, entry);
                const zp_ubyte volumeEnvelope = e.u8(EntryVolumeEnvelopeField);
                const zp_ubyte panningEnvelope = e.u8(EntryPanningEnvelopeField);
                const zp_ubyte frequencyEnvelope = e.u8(EntryFrequencyEnvelopeField);
                x.flags = ((volumeEnvelope & EnvelopeTakesOwn) ? TXMSample::TakesVolume : 0) |
                          ((panningEnvelope & EnvelopeTakesOwn) ? TXMSample::TakesPanning : 0);
                // Envelope numbers in a sample count from 1, with 0 for none, hence the + 1: 0x83
                // is on with record 3 and gives 4.
                x.venvnum = (volumeEnvelope & EnvelopeOn) ? (zp_uword)((volumeEnvelope & EnvelopeNumber) + 1)
                                                          : defaultEnvelope;
                x.penvnum = (panningEnvelope & EnvelopeOn) ? (zp_uword)((panningEnvelope & EnvelopeNumber) + 1) : 0;
                x.fenvnum =
                    (frequencyEnvelope & EnvelopeOn) ? (zp_uword)((frequencyEnvelope & EnvelopeNumber) + 1) : 0;
                x.vol = scaleVolume(e.u8(EntryVolumeField));
                x.pan = scalePanning(e.u8(EntryPanningField));
                x.vibtype = e.u8(EntryVibratoWaveField);
                x.vibsweep = e.u8(EntryVibratoSweepField);
                x.vibdepth = e.u8(EntryVibratoDepthField);
                x.vibrate = e.u8(EntryVibratoSpeedField);
                x.volfade = e.le16(EntryFadeOutField);
                // Entries may share a sample number, so several samples can have the same source;
                // attachData settles which one owns the data.
                s.source[made++] = (zp_sword)j;
            }
        }
    }
    return made;
}

// Layout 0: every list entry is one sample and the instrument of its number.
zp_uint32 buildFromSamples(Scratch& s, XModule& m)
{
    // In this layout the list alone numbers the instruments, so a count left by an "II" chunk is
    // dropped.
    m.header.insnum = 0;
    for (zp_uint32 i = 0; i < s.listCount; i++) {
        const SampleEntry& e = s.list[i];
        TXMSample& x = m.smp[i];
        takeEntry(x, e);
        // takeEntry copied the long name, which goes to the instrument here while the sample gets
        // the 8-character file name. Clearing first removes the tail of the long one.
        std::memset(x.name, 0, sizeof x.name);
        std::memcpy(x.name, e.fileName, FileNameSize);
        x.flags = TXMSample::TakesVolume;
        x.vol = scaleVolume(e.volume);
        x.pan = 128;
        s.source[i] = (zp_sword)i;
        // The sample exists either way, but number 0 has no instrument slot. When two entries
        // share a number, the later one's mapping and name stand.
        if (!e.number)
            continue;
        if (e.number > m.header.insnum)
            m.header.insnum = e.number;
        TXMInstrument& ins = m.instr[e.number - 1];
        mapAllNotes(ins, (zp_sint32)i);
        std::memcpy(ins.name, e.name, SampleNameSize);
    }
    return s.listCount;
}

// Gives every sample its entry's data: the first sample of an entry the data
// itself, further ones a copy (within the load's budget); data no sample
// takes is freed. A sample is cut to the frames its data holds.
zp_sint32 attachData(ModuleStream& in, Scratch& s, XModule& m, zp_uint32 samples)
{
    // Ownership is settled for all samples before any copying. The free that follows can then
    // release what nobody took, while taken entries keep their pointers for the second loop.
    for (zp_uint32 t = 0; t < samples; t++) {
        SampleEntry& e = s.list[s.source[t]];
        if (e.data && !e.taken) {
            m.smp[t].sample = e.data;
            e.taken = true;
        }
    }
    freeListData(s, m);
    for (zp_uint32 t = 0; t < samples; t++) {
        TXMSample& x = m.smp[t];
        const SampleEntry& e = s.list[s.source[t]];
        // Only later users of an entry get here with data to copy, as the first already holds the
        // memory. If the budget grants less than the whole size, no copy is made and the sample
        // ends with length 0.
        if (!x.sample && e.data && in.takeSampleBudget(e.dataBytes) == e.dataBytes) {
            x.sample = m.allocSampleMem(e.dataBytes);
            if (!x.sample)
                return Results::OutOfMemory;
            std::memcpy(x.sample, e.data, e.dataBytes);
        }
        const zp_uint32 frames = x.sample ? e.dataBytes / (x.is16Bit() ? 2 : 1) : 0;
        if (x.samplen > frames)
            x.samplen = frames;
        // Comes after the cut, so that the loop is fitted to the final length: with 1000 bytes of
        // 16-bit data a claimed 800 frames has just become 500.
        clampLoop(x);
    }
    return Results::Success;
}

zp_sint32 fillPatterns(Scratch& s, XModule& m)
{
    TXMHeader& hdr = m.header;
    if (hdr.channum == 0)
        hdr.channum = 1;
    zp_ubyte cells[LoaderMDL::TrackRows * LoaderMDL::TrackCellSize];
    zp_ubyte packed[MaxPackedTrack];
    const ByteView trackData(s.trackData.get(), s.trackDataSize);
    for (zp_uint32 p = 0; p < s.patterns; p++) {
        TXMPattern& pat = m.phead[p];
        const zp_uint32 rows = s.rows[p];
        // Three effects per cell: one for the track's volume and one for each of its two effect
        // columns.
        if (!allocatePattern(pat, rows, hdr.channum, 3))
            return Results::OutOfMemory;
        for (zp_uint32 c = 0; c < hdr.channum && c < TracksPerPattern; c++) {
            const zp_uint32 t = s.tracks[p][c];
            // A track the file does not hold leaves its channel empty.
            if (t == 0 || t > s.trackCount)
                continue;
            const TrackRef& ref = s.trackRefs[t - 1];
            trackData.copy(packed, ref.offset, ref.length);
            // The result needs no look, and the copy above fits its buffer, because readTracks has
            // already refused tracks that are too long or fail to unpack.
            LoaderMDL::unpackTrack(packed, ref.length, cells);
            for (zp_uint32 r = 0; r < rows; r++)
                LoaderMDL::convertCell(cells + r * LoaderMDL::TrackCellSize, patternCell(pat, r, c));
        }
    }
    hdr.patnum = (zp_uword)s.patterns;
    return Results::Success;
}

// Column 1 or 2's effect into its own slot (1 or 2).
void convertColumn(zp_uint32 column, zp_ubyte e, zp_ubyte o, zp_ubyte other, zp_ubyte* cell)
{
    // A cell is note, instrument and three pairs of effect and operand: volume at bytes 2 and 3,
    // column 1 at 4 and 5, column 2 at 6 and 7.
    zp_ubyte* slot = cell + 2 + 2 * column;
    const bool first = column == 1;
    auto set = [slot](zp_ubyte effect, zp_ubyte operand) { slot[0] = effect, slot[1] = operand; };
    // Numbers 1 to 5 depend on the column, those from 7 up do not. A number without a case leaves
    // the slot untouched.
    switch (e) {
    case 1: set(first ? Effects::SharedPortamentoUp : Effects::SharedVolumeSlideUp, o); break;
    case 2: set(first ? Effects::SharedPortamentoDown : Effects::SharedVolumeSlideDown, o); break;
    case 3: set(first ? Effects::TonePortamento : Effects::MultiRetrigger, o); break;
    case 4: set(first ? Effects::Vibrato : Effects::Tremolo, o); break;
    case 5:
        if (first)
            set(Effects::Arpeggio, o);
        break;
    case 7: set(Effects::SetTempo, o); break;
    case 8: set(Effects::SetPanning, scalePanning(o)); break;
    case 11: set(Effects::PositionJump, o); break;
    case 12: set(Effects::SetGlobalVolume, scaleVolume(o)); break;
    case 13: set(Effects::PatternBreak, o); break;
    case 15: set(Effects::SetTicksPerRow, o); break;
    case 14: {
        const zp_ubyte y = o & 0x0F;
        switch (o >> 4) {
        // These keep the whole operand, since its high nibble tells the slides apart; the cases
        // below pass on only the low nibble.
        case 0x1: case 0x2: case 0xA: case 0xB: set(Effects::PerTickSlides, o); break;
        case 0x6: set(Effects::PatternLoop, y); break;
        case 0x7: set(Effects::TremoloWaveform, y); break;
        case 0x9: set(Effects::Retrigger, y); break;
        case 0xC: set(Effects::NoteCut, y); break;
        case 0xD: set(Effects::NoteDelay, y); break;
        case 0xE: set(Effects::PatternDelay, y); break;
        case 0xF:
            // The sample offset's high byte, whichever column it stands in.
            cell[4] = Effects::SampleOffsetHigh, cell[5] = other;
            // The offset needs both pairs: operands 0xF2 and 0x34 put 0x34 at byte 5 and 2 at byte
            // 7, the latter with no effect of its own.
            cell[6] = Effects::None, cell[7] = y;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

} // namespace

const char* LoaderMDL::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // A song has its "IN" chunk, which other players ask for before its orders;
    // a file too short for it is none.
    return headView(buffer, fileSize).matches(0, "DMDL") && fileSize >= FileHeadSize + MDLChunks.headSize() + OrderField
               ? "MDL"
               : nullptr;
}

// The two low bits of a code byte choose the action and the upper six are its argument: 0x0C means
// four empty rows, 0x09 repeats the previous row three times. Rows beyond TrackRows are counted
// but not stored, so only the byte count decides success. The caller's buffer must hold TrackRows
// cells.
bool LoaderMDL::unpackTrack(const zp_ubyte* packed, zp_uint32 length, zp_ubyte* cells)
{
    // Empty rows are merely skipped below, so they depend on this zeroing, as do references to
    // rows not yet written.
    std::memset(cells, 0, TrackRows * TrackCellSize);
    const ByteView v(packed, length);
    zp_uint32 at = 0, row = 0;
    auto cell = [cells](zp_uint32 r) { return cells + r * TrackCellSize; };
    while (at < length) {
        const zp_ubyte b = v.u8(at++);
        const zp_uint32 a = b >> 2;
        switch (b & 3) {
        case 0:   // a + 1 empty rows
            row += a + 1;
            break;
        case 1:   // the row before, a + 1 times; before row 0 stands an empty row
            for (zp_uint32 k = 0; k <= a; k++, row++)
                if (row > 0 && row < TrackRows)
                    std::memcpy(cell(row), cell(row - 1), TrackCellSize);
            break;
        case 2:   // row a once more
            if (row < TrackRows)
                std::memcpy(cell(row), cell(a), TrackCellSize);
            row++;
            break;
        default: {   // a new cell: the fields a's bits name, in order
            zp_ubyte fields[TrackCellSize] = {};
            // An argument of 3 reads note and instrument and leaves the other four fields 0, so
            // nothing carries over from the row before.
            for (zp_uint32 f = 0; f < TrackCellSize; f++)
                if (a & (1u << f))
                    fields[f] = v.u8(at++);
            if (row < TrackRows)
                std::memcpy(cell(row), fields, TrackCellSize);
            row++;
            break;
        }
        }
    }
    // The position passes length only when the last cell's field bytes were cut off.
    return at == length;
}

void LoaderMDL::convertCell(const zp_ubyte* t, zp_ubyte* cell)
{
    const zp_ubyte note = t[TrackNote];
    // Notes up to 120 pass through unchanged, 0 included; anything higher becomes a key-off.
    cell[0] = note > 120 ? (zp_ubyte)Notes::KeyOff : note;
    cell[1] = t[TrackInstrument];
    // A stored 0 means that no volume is given, while 1 is silence, which scaleVolume turns into
    // 0.
    if (t[TrackVolume] && cell[0] != Notes::KeyOff) {
        cell[2] = Effects::SetVolume;
        cell[3] = scaleVolume(t[TrackVolume]);
    }
    const zp_ubyte effects = t[TrackEffects];
    // The order matters: a sample offset writes both slots, so column 2, converted second, can
    // replace part or all of what column 1 set. The other column's operand is passed along for
    // that case.
    convertColumn(1, effects & 0x0F, t[TrackOperand1], t[TrackOperand2], cell);
    convertColumn(2, effects >> 4, t[TrackOperand2], t[TrackOperand1], cell);
}

zp_sint32 LoaderMDL::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;

    zp_ubyte head[FileHeadSize];
    in.seek(0);
    in.read(head, FileHeadSize);
    const ByteView h(head, FileHeadSize);
    const zp_ubyte version = h.u8(VersionField);
    if (!h.matches(0, "DMDL") || version >= FirstUnknownVersion)
        return Results::Unsupported;
    const bool layout1 = (version >> 4) == 1;
    std::memcpy(hdr.sig, "DMDL", 4);
    hdr.ver = version;
    std::strcpy(hdr.tracker, "Digitracker 3");
    // A song without its "IN" chunk plays at the usual pace.
    hdr.tempo = 6;
    hdr.bpm = 125;
    hdr.mainvol = 255;

    // The parentheses zero the structure, so a song lacking a chunk finds counts of 0 and null
    // pointers.
    std::unique_ptr<Scratch> s(new (std::nothrow) Scratch());
    if (!s)
        return Results::OutOfMemory;

    SongContent content;
    ChunkWalker w(in, MDLChunks, FileHeadSize);
    Chunk c;
    while (w.next(c)) {
        // An id without a branch below keeps this value, so unknown chunks are passed over.
        zp_sint32 r = Results::Success;
        // Read from the stream entry by entry instead of being buffered whole, so only the frames
        // that fit take up memory.
        if (c.id == chunkId("SA")) {
            r = readSampleData(in, c, *s, m);
        } else if (c.id == chunkId("TR")) {
            r = readTracks(w, *s);
        } else if (c.id == chunkId("ME")) {
            r = readMessage(w, m);
        } else if (c.id == chunkId("IN") || c.id == chunkId("PA") || c.id == chunkId("II") ||
                   c.id == chunkId("IS") || c.id == chunkId("VE") || c.id == chunkId("PE") ||
                   c.id == chunkId("FE")) {
            zp_uint32 size;
            Bytes data = w.data(size);
            if (!data)
                return Results::OutOfMemory;
            const ByteView v(data.get(), size);
            switch (c.id) {
            case chunkId("IN"): readInfo(v, hdr); break;
            case chunkId("PA"): readPatterns(v, layout1, *s, content); break;
            case chunkId("II"): r = readInstruments(v, *s, m); break;
            case chunkId("IS"): readSampleList(v, layout1, *s, m); break;
            default: r = readEnvelopes(v, c.id, m); break;
            }
        }
        if (r != Results::Success)
            return r;
    }

    // The chunks may come in varying order, so anything that combines several of them waits until
    // here. The default envelope comes first because the samples store its number, and attachData
    // follows because it needs their sources.
    zp_uint32 samples;
    if (layout1) {
        zp_uword defaultEnvelope = 0;
        if (const zp_sint32 r = addDefaultEnvelope(m, defaultEnvelope))
            return r;
        samples = buildFromInstruments(*s, m, defaultEnvelope);
    } else {
        samples = buildFromSamples(*s, m);
    }
    hdr.smpnum = (zp_uword)samples;
    if (const zp_sint32 r = attachData(in, *s, m, samples))
        return r;
    // Needs the channel count from "IN", the track numbers from "PA" and the data from "TR"
    // together.
    if (const zp_sint32 r = fillPatterns(*s, m))
        return r;
    // A song whose orders name none of the patterns the file holds (a head
    // cut before them, a signature and zeros) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    m.postProcessSamples(false);
    return Results::Success;
}
