// Extended Module files, versions 0x0102 to 0x0104. Versions 0x0102 and
// 0x0103 store every instrument with its sample headers before the patterns
// and all sample data behind them; 0x0104 stores the patterns first, then
// each instrument followed by its sample data. Every count and size the file
// gives is bounded before it is used: a hostile file gets Results::Corrupt or
// loads what it validly holds, never more.
#include "loaders/xm/LoaderXM.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The fixed head of the file; the header size at its end counts itself too.
constexpr zp_uint32 SignatureSize = 17;
constexpr zp_uint32 NameOffset = 17;
constexpr zp_uint32 NameSize = 20;
constexpr zp_uint32 TrackerOffset = 38;
constexpr zp_uint32 TrackerSize = 20;
constexpr zp_uint32 VersionOffset = 58;
constexpr zp_uint32 FixedHeadSize = 60;

// The song header behind its size; a shorter one leaves the rest 0, a longer
// one is skipped.
constexpr zp_uint32 SongLengthField = 0;
constexpr zp_uint32 RestartField = 2;
constexpr zp_uint32 ChannelsField = 4;
constexpr zp_uint32 PatternsField = 6;
constexpr zp_uint32 InstrumentsField = 8;
constexpr zp_uint32 FlagsField = 10;
constexpr zp_uint32 SpeedField = 12;
constexpr zp_uint32 BPMField = 14;
constexpr zp_uint32 OrdersField = 16;
constexpr zp_uint32 SongHeaderSize = 272;

// An instrument header: its size, then name, type and sample count (a header
// of version 0x0104 may stop inside them), the sample header size and the
// instrument area.
constexpr zp_uint32 InstrumentNameSize = 22;
constexpr zp_uint32 InstrumentTypeField = 22;
constexpr zp_uint32 InstrumentSamplesField = 23;
constexpr zp_uint32 InstrumentHeadSize = 25;
constexpr zp_uint32 InstrumentAreaStart = 33;   // counted from the size field
constexpr zp_uint32 InstrumentAreaSize = 230;

// The instrument area, from offset 33 of the instrument header.
constexpr zp_uint32 NoteSamplesField = 0;        // 96 bytes, notes 1 to 96
constexpr zp_uint32 VolumePointsField = 96;      // 12 points of (x, y), 16-bit
constexpr zp_uint32 PanningPointsField = 144;
constexpr zp_uint32 VolumeCountField = 192;
constexpr zp_uint32 PanningCountField = 193;
constexpr zp_uint32 VolumeSustainField = 194;
constexpr zp_uint32 VolumeLoopStartField = 195;
constexpr zp_uint32 VolumeLoopEndField = 196;
constexpr zp_uint32 PanningSustainField = 197;
constexpr zp_uint32 PanningLoopStartField = 198;
constexpr zp_uint32 PanningLoopEndField = 199;
constexpr zp_uint32 VolumeTypeField = 200;
constexpr zp_uint32 PanningTypeField = 201;
constexpr zp_uint32 VibratoTypeField = 202;
constexpr zp_uint32 VibratoSweepField = 203;
constexpr zp_uint32 VibratoDepthField = 204;
constexpr zp_uint32 VibratoRateField = 205;
constexpr zp_uint32 FadeOutField = 206;
constexpr zp_uint32 EnvelopePoints = 12;
constexpr zp_uint32 NoteSampleCount = 96;

// A sample header.
constexpr zp_uint32 SampleLengthField = 0;       // lengths in bytes
constexpr zp_uint32 SampleLoopStartField = 4;
constexpr zp_uint32 SampleLoopLengthField = 8;
constexpr zp_uint32 SampleVolumeField = 12;
constexpr zp_uint32 SampleFinetuneField = 13;
constexpr zp_uint32 SampleTypeField = 14;
constexpr zp_uint32 SamplePanningField = 15;
constexpr zp_uint32 SampleRelativeNoteField = 16;
constexpr zp_uint32 SampleReservedField = 17;    // 0xAD: 4-bit ADPCM data (0x0104)
constexpr zp_uint32 SampleNameField = 18;
constexpr zp_uint32 SampleNameSize = 22;
constexpr zp_uint32 SampleHeaderSize = 40;

constexpr zp_ubyte ADPCMMark = 0xAD;
constexpr zp_ubyte TypeStereo = 0x20;
constexpr zp_uint32 SamplesPerInstrument = XModule::MAXSAMPLESPERINSTRUMENT;
constexpr zp_uint32 DefaultRows = 64;
constexpr zp_uint32 CellBytes = 5;
constexpr zp_uint32 DefaultPannedChannels = 32;

// What one instrument left for its sample data.
struct InstrumentData {
    zp_uint32 numSamples;          // kept, at most 16
    uint64_t skippedDataBytes;     // data of sample headers beyond the 16th
};

// One load: the stream, the module and what the steps hand on.
struct XMLoad {
    ModuleStream& in;
    XModule& m;
    zp_uword version = 0;
    zp_uword instrumentsWithSamples = 0;
    zp_uint32 patternsInFile = 0;   // the first ones, which the file holds whole
    InstrumentData instruments[MaxInstruments] = {};
};

enum InstrumentResult {
    InstrumentRead,
    InstrumentStop,   // the file holds no further instrument we can read
    InstrumentFailed
};

zp_sint32 readHeader(XMLoad& x)
{
    TXMHeader& h = x.m.header;
    zp_ubyte head[FixedHeadSize];
    x.in.seek(0);
    x.in.read(head, FixedHeadSize);
    const ByteView b(head, FixedHeadSize);
    b.copy(h.sig, 0, SignatureSize);
    b.copy(h.name, NameOffset, NameSize);
    b.copy(h.tracker, TrackerOffset, TrackerSize);
    h.whitespace = 0;   // the byte behind the name is not kept
    x.version = b.le16(VersionOffset);
    h.ver = x.version;
    if (x.version < 0x0102 || x.version > 0x0104)
        return Results::Unsupported;

    const zp_uint32 headerSize = x.in.readLE32();
    if (headerSize < 4)
        return Results::Corrupt;
    h.hdrsize = headerSize - 4;
    zp_ubyte song[SongHeaderSize] = {};
    x.in.read(song, headerSize - 4 < SongHeaderSize ? headerSize - 4 : SongHeaderSize);
    // The next block starts after the whole header, however long it says it is.
    x.in.seek(FixedHeadSize);
    x.in.skip(headerSize);

    const ByteView s(song, SongHeaderSize);
    const zp_uint32 ordnum = s.le16(SongLengthField);
    const zp_uint32 channels = s.le16(ChannelsField);
    const zp_uint32 patterns = s.le16(PatternsField);
    const zp_uint32 insnum = s.le16(InstrumentsField);
    // The order table has 256 entries; patterns beyond 256 or more channels
    // than a pattern record holds cannot be followed or stored, and a song
    // without channels has no cells to play.
    if (patterns > MaxPatterns || channels == 0 || channels > MaxChannels)
        return Results::Corrupt;
    h.ordnum = (zp_uword)(ordnum < MaxOrders ? ordnum : MaxOrders);
    h.restart = s.le16(RestartField);
    h.channum = (zp_uword)channels;
    h.patnum = (zp_uword)patterns;
    h.insnum = (zp_uword)(insnum < MaxInstruments ? insnum : MaxInstruments);
    h.freqtab = s.le16(FlagsField);
    h.tempo = s.le16(SpeedField);
    h.bpm = s.le16(BPMField);
    s.copy(h.ord, OrdersField, MaxOrders);

    h.mainvol = 255;
    h.flags = HeaderFlags::XMDefaults;
    h.uppernotebound = 119;
    for (zp_uint32 c = 0; c < DefaultPannedChannels; c++)
        h.pan[c] = 128;
    return Results::Success;
}

void buildEnvelope(TEnvelope& env, const ByteView& area, zp_uint32 points, zp_uint32 count, zp_uint32 sustain,
                   zp_uint32 loopStart, zp_uint32 loopEnd, zp_uint32 type)
{
    std::memset(&env, 0, sizeof env);
    for (zp_uint32 k = 0; k < EnvelopePoints; k++) {
        env.env[k][0] = area.le16(points + k * 4);
        env.env[k][1] = (zp_uword)(area.le16(points + k * 4 + 2) * 4);
    }
    env.num = (zp_ubyte)(area.u8(count) < EnvelopePoints ? area.u8(count) : EnvelopePoints);
    env.sustain = area.u8(sustain);
    env.loops = area.u8(loopStart);
    env.loope = area.u8(loopEnd);
    env.type = area.u8(type);
    // A sustain or loop point the envelope does not have switches that part off.
    if (env.sustain >= env.num)
        env.type &= ~2;
    if (env.loops >= env.num || env.loope >= env.num)
        env.type &= ~4;
}

void noSamples(TXMInstrument& ins)
{
    for (int n = 0; n < 120; n++)
        ins.snum[n] = -1;
}

// A kept sample's header; lengths stay in bytes until its data is read.
void readSampleHeader(XMLoad& x, TXMSample& s, zp_uword envelope, const ByteView& area)
{
    zp_ubyte raw[SampleHeaderSize];
    x.in.read(raw, SampleHeaderSize);
    const ByteView b(raw, SampleHeaderSize);
    s.flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
    s.venvnum = s.penvnum = envelope;
    s.vibtype = area.u8(VibratoTypeField);
    s.vibsweep = area.u8(VibratoSweepField);
    s.vibrate = area.u8(VibratoRateField);
    s.vibdepth = (zp_ubyte)(area.u8(VibratoDepthField) * 2);
    s.volfade = (zp_uword)(area.le16(FadeOutField) * 2);
    s.samplen = b.le32(SampleLengthField);
    s.loopstart = b.le32(SampleLoopStartField);
    s.looplen = b.le32(SampleLoopLengthField);
    const zp_ubyte vol = b.u8(SampleVolumeField);
    s.vol = XModule::vol64to255(vol > 64 ? 64 : vol);
    s.finetune = (zp_sbyte)b.u8(SampleFinetuneField);
    s.type = b.u8(SampleTypeField);
    s.pan = b.u8(SamplePanningField);
    s.relnote = (zp_sbyte)b.u8(SampleRelativeNoteField);
    s.res = b.u8(SampleReservedField);
    b.copy(s.name, SampleNameField, SampleNameSize);
    // The sample names make the song message unless the file has a text.
    char line[40];
    XModule::convertStr(line, s.name, 23, false);
    if (line[0])
        x.m.addSongMessageLine(line);
}

// A sample header beyond the 16 an instrument keeps: only its data's size.
uint64_t skipSampleHeader(XMLoad& x)
{
    zp_ubyte raw[SampleHeaderSize];
    x.in.read(raw, SampleHeaderSize);
    const ByteView b(raw, SampleHeaderSize);
    const zp_uint32 length = b.le32(SampleLengthField);
    if (length == 0)
        return 0;
    const bool adpcm = x.version == 0x0104 && b.u8(SampleReservedField) == ADPCMMark &&
                       !(b.u8(SampleTypeField) & 0x10);
    return adpcm ? 16 + ((uint64_t)length + 1) / 2 : length;
}

InstrumentResult readInstrument(XMLoad& x, zp_uint32 i)
{
    TXMInstrument& ins = x.m.instr[i];
    InstrumentData& data = x.instruments[i];
    data = InstrumentData();
    const bool v104 = x.version == 0x0104;

    const zp_uint32 size = x.in.readLE32();
    ins.size = size;
    if (size < 4)
        return v104 ? InstrumentStop : InstrumentFailed;
    zp_ubyte head[InstrumentHeadSize] = {};
    // Version 0x0104 headers may end inside name, type and sample count.
    x.in.read(head, v104 && size < 4 + InstrumentHeadSize ? size - 4 : InstrumentHeadSize);
    const ByteView h(head, InstrumentHeadSize);
    h.copy(ins.name, 0, InstrumentNameSize);
    ins.type = h.u8(InstrumentTypeField);
    const zp_uint32 numSamples = h.le16(InstrumentSamplesField);
    if ((v104 && size < 30) || (!v104 && size == 29)) {
        ins.samp = (zp_uword)numSamples;
        noSamples(ins);
        return InstrumentRead;
    }

    ins.shsize = x.in.readLE32();
    if (size < InstrumentAreaStart || size - InstrumentAreaStart > InstrumentAreaSize)
        return v104 ? InstrumentStop : InstrumentFailed;
    zp_ubyte raw[InstrumentAreaSize] = {};
    x.in.read(raw, size - InstrumentAreaStart);
    const ByteView area(raw, InstrumentAreaSize);

    // At most 16 samples belong to an instrument; headers beyond them are
    // read past, never into the next instrument's slots.
    const zp_uint32 kept = numSamples < SamplesPerInstrument ? numSamples : SamplesPerInstrument;
    ins.samp = (zp_uword)kept;
    if (kept == 0) {
        noSamples(ins);
        return InstrumentRead;
    }

    const zp_uword envelope = ++x.instrumentsWithSamples;
    TEnvelope venv, penv;
    buildEnvelope(venv, area, VolumePointsField, VolumeCountField, VolumeSustainField, VolumeLoopStartField,
                  VolumeLoopEndField, VolumeTypeField);
    buildEnvelope(penv, area, PanningPointsField, PanningCountField, PanningSustainField, PanningLoopStartField,
                  PanningLoopEndField, PanningTypeField);
    XModule& m = x.m;
    if (!XModule::addEnvelope(m.venvs, venv, m.numVEnvsAllocated, m.numVEnvs) ||
        !XModule::addEnvelope(m.penvs, penv, m.numPEnvsAllocated, m.numPEnvs))
        return InstrumentFailed;

    const zp_uint32 first = SamplesPerInstrument * i;
    for (zp_uint32 j = 0; j < kept; j++)
        readSampleHeader(x, m.smp[first + j], envelope, area);
    for (zp_uint32 j = kept; j < numSamples; j++)
        data.skippedDataBytes += skipSampleHeader(x);

    for (zp_uint32 n = 0; n < NoteSampleCount; n++) {
        const zp_ubyte b = area.u8(NoteSamplesField + n);
        ins.snum[n] = (zp_sword)(first + (b < kept ? b : 0));
    }
    data.numSamples = kept;
    return InstrumentRead;
}

// The data of instrument i's samples, in their order, from the stream position.
zp_sint32 readSampleData(XMLoad& x, zp_uint32 i)
{
    const InstrumentData& data = x.instruments[i];
    for (zp_uint32 j = 0; j < data.numSamples; j++) {
        const zp_uint32 slot = SamplesPerInstrument * i + j;
        TXMSample& s = x.m.smp[slot];
        if (s.samplen) {
            const zp_uint32 bytes = s.samplen;
            if (s.is16Bit()) {
                s.samplen /= 2;
                s.loopstart /= 2;
                s.looplen /= 2;
            }
            // 16-bit ADPCM does not exist; such data is read as plain deltas so
            // the stream stays in step.
            const bool adpcm = x.version == 0x0104 && s.res == ADPCMMark && !s.is16Bit();
            const int flags8 = adpcm ? XModule::SampleDataADPCM : XModule::SampleDataDelta;
            const int flags16 = XModule::SampleData16Bit | XModule::SampleDataDelta;
            if (x.in.loadStoredSample(x.m, slot, flags8, flags16, bytes) != Results::Success)
                return Results::Corrupt;
            if (adpcm)
                s.res = 0;
        }
        if (slot == MaxSamples - 1)
            return Results::Corrupt;
    }
    if (data.skippedDataBytes)
        x.in.skip(data.skippedDataBytes);
    return Results::Success;
}

// A pattern's cells: a leading byte with bit 7 is a mask naming the bytes
// that follow, any other is the note of a full five-byte cell. Data cut short
// decodes as zeros; nothing is taken from beyond the packed size.
void unpackPattern(const ByteView& packed, TXMPattern& pat)
{
    ByteCursor cur(packed);
    const zp_uint32 numCells = (zp_uint32)pat.rows * pat.channum;
    for (zp_uint32 c = 0; c < numCells && !cur.atEnd(); c++) {
        zp_ubyte xm[CellBytes] = {};
        const zp_ubyte first = cur.next();
        if (first & 0x80) {
            for (zp_uint32 k = 0; k < CellBytes; k++)
                if (first & (1 << k))
                    xm[k] = cur.next();
        } else {
            xm[0] = first;
            for (zp_uint32 k = 1; k < CellBytes; k++)
                xm[k] = cur.next();
        }
        XModule::convertXMCell(xm, pat.patdata + c * pat.getCellSize());
    }
}

zp_sint32 readPatterns(XMLoad& x)
{
    const TXMHeader& h = x.m.header;
    const zp_uint32 headSize = x.version == 0x0102 ? 8 : 9;
    for (zp_uint32 p = 0; p < h.patnum; p++) {
        TXMPattern& pat = x.m.phead[p];
        pat.clear();
        const zp_uint32 left = x.in.remaining();
        pat.len = x.in.readLE32();   // not used to find the data
        pat.ptype = x.in.readByte();
        zp_uint32 rows = x.version == 0x0102 ? x.in.readByte() + 1u : x.in.readLE16();
        if (rows > MaxRows)
            return Results::Corrupt;
        if (rows == 0)
            rows = DefaultRows;
        const zp_uword packedSize = x.in.readLE16();
        if (left >= headSize + packedSize && x.patternsInFile == p)
            x.patternsInFile = p + 1;
        if (!allocatePattern(pat, rows, h.channum, 2))
            return Results::OutOfMemory;
        pat.patsize = packedSize;
        if (packedSize == 0)
            continue;
        Bytes packed = allocBytes(packedSize);
        if (!packed)
            return Results::OutOfMemory;
        x.in.read(packed.get(), packedSize);
        unpackPattern(ByteView(packed.get(), packedSize), pat);
    }
    return Results::Success;
}

zp_sint32 readInstrumentsAndData(XMLoad& x, zp_uint32& instrumentsRead)
{
    const zp_uint32 insnum = x.m.header.insnum;
    instrumentsRead = 0;
    // The header's instrument count stays as read when the file ends early.
    while (x.in.pos() < x.in.size() && instrumentsRead < insnum) {
        const InstrumentResult r = readInstrument(x, instrumentsRead);
        if (r == InstrumentFailed)
            return Results::Corrupt;
        if (r == InstrumentStop)
            break;
        if (const zp_sint32 s = readSampleData(x, instrumentsRead))
            return s;
        instrumentsRead++;
    }
    return Results::Success;
}

// Stereo samples keep the mean of their two halves; a sample with both loop
// bits keeps the ping-pong one.
void mixStereoSamples(XModule& m)
{
    for (zp_uint32 i = 0; i < m.header.smpnum; i++) {
        TXMSample& s = m.smp[i];
        if (s.type & TypeStereo) {
            s.type &= 0x13;
            if (s.sample) {
                s.samplen /= 2;
                s.loopstart /= 2;
                s.looplen /= 2;
                if (s.is16Bit()) {
                    zp_sword* v = reinterpret_cast<zp_sword*>(s.sample);
                    for (zp_uint32 k = 0; k < s.samplen; k++)
                        v[k] = (zp_sword)((v[k] + v[s.samplen + k]) >> 1);
                } else {
                    zp_sbyte* v = reinterpret_cast<zp_sbyte*>(s.sample);
                    for (zp_uint32 k = 0; k < s.samplen; k++)
                        v[k] = (zp_sbyte)((v[k] + v[s.samplen + k]) >> 1);
                }
            }
        }
        if ((s.type & 3) == 3)
            s.type &= ~1;
    }
}

// An order naming a pattern the file does not have makes the patterns up to
// it; those without cells are empty ones of the usual length.
zp_sint32 addOrderedPatterns(XModule& m)
{
    TXMHeader& h = m.header;
    int highest = -1;
    for (zp_uint32 i = 0; i < h.ordnum; i++)
        if (h.ord[i] >= h.patnum && h.ord[i] > highest)
            highest = h.ord[i];
    if (highest < 0)
        return Results::Success;
    h.patnum = (zp_uword)(highest + 1);
    for (zp_uint32 p = 0; p < h.patnum; p++) {
        TXMPattern& pat = m.phead[p];
        if (pat.patdata)
            continue;
        pat.clear();
        if (!allocatePattern(pat, DefaultRows, h.channum, 2))
            return Results::OutOfMemory;
    }
    return Results::Success;
}

// Whether an order the song plays names a pattern the file holds whole (with
// no order, validation plays pattern 0).
bool playsAStoredPattern(const TXMHeader& h, zp_uint32 patternsInFile)
{
    if (h.ordnum == 0)
        return patternsInFile > 0;
    for (zp_uint32 i = 0; i < h.ordnum; i++)
        if (h.ord[i] < patternsInFile)
            return true;
    return false;
}

// A "text" chunk behind the last sample data replaces the message.
zp_sint32 readSongText(XMLoad& x)
{
    if (x.in.remaining() < 8)
        return Results::Success;
    zp_ubyte id[4];
    if (x.in.read(id, 4) != 4 || !ByteView(id, 4).matches(0, "text"))
        return Results::Success;
    zp_uint32 length = x.in.readLE32();
    if (length > x.in.remaining())
        length = x.in.remaining();
    char* text = x.m.allocateSongMessage(length + 1);
    if (!text)
        return Results::OutOfMemory;
    x.in.read(text, length);
    return Results::Success;
}

} // namespace

const char* LoaderXM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "Extended Module:"))
        return nullptr;
    // The fixed head, the header's size and the song values are there, and
    // the orders the song plays, as other players ask.
    const zp_uint32 orders = h.le16(FixedHeadSize + 4 + SongLengthField);
    return fileSize >= FixedHeadSize + 4 + OrdersField + (orders < MaxOrders ? orders : MaxOrders) ? "XM" : nullptr;
}

zp_sint32 LoaderXM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XMLoad x{in, *module};
    TXMHeader& h = module->header;

    if (const zp_sint32 r = readHeader(x))
        return r;
    zp_uint32 instrumentsRead = 0;
    if (x.version < 0x0104) {
        for (; instrumentsRead < h.insnum; instrumentsRead++)
            if (readInstrument(x, instrumentsRead) != InstrumentRead)
                return Results::Corrupt;
    }
    if (const zp_sint32 r = readPatterns(x))
        return r;
    // A file cut before the end of every pattern its song plays (or one whose
    // header counts none) holds nothing to play, however many its orders
    // name; the instruments and their samples lie behind the patterns.
    if (!playsAStoredPattern(h, x.patternsInFile))
        return Results::Corrupt;
    if (x.version == 0x0104) {
        if (const zp_sint32 r = readInstrumentsAndData(x, instrumentsRead))
            return r;
    } else {
        for (zp_uint32 i = 0; i < instrumentsRead; i++)
            if (const zp_sint32 r = readSampleData(x, i))
                return r;
    }
    h.smpnum = (zp_uword)(SamplesPerInstrument * instrumentsRead);
    h.volenvnum = h.panenvnum = x.instrumentsWithSamples;

    mixStereoSamples(*module);
    if (const zp_sint32 r = addOrderedPatterns(*module))
        return r;
    if (const zp_sint32 r = readSongText(x))
        return r;
    module->postProcessSamples(false);
    return Results::Success;
}
