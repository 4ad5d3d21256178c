/*
 * Loads a song whose patterns, instruments and samples follow the header one behind the other
 * without a table of offsets. Each reader therefore has to leave the stream at the start of the
 * next record, even when it keeps nothing of its own. load takes the counts from readHeader, calls
 * readPattern for the patterns and then readInstrument, which reads the envelopes first and then
 * its samples through readSample. A running sample count turns the numbers an instrument uses for
 * its own samples into numbers of the whole module. SongContent notes what the file holds and what
 * it declares, and load refuses a song with nothing to play.
 */
#include "loaders/imf/LoaderIMF.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 OrderCountField = 32;
constexpr zp_uint32 PatternCountField = 34;
constexpr zp_uint32 InstrumentCountField = 36;
constexpr zp_uint32 FlagsField = 38;             // bit 0: linear frequencies
constexpr zp_uint32 SpeedField = 48;
constexpr zp_uint32 TempoField = 49;
constexpr zp_uint32 MasterVolumeField = 50;
constexpr zp_uint32 SignatureField = 60;
constexpr zp_uint32 ChannelField = 64;           // 32 entries of 16 bytes
constexpr zp_uint32 ChannelEntrySize = 16;
constexpr zp_uint32 ChannelStatusField = 15;     // 0 on, 1 muted, 2 off
constexpr zp_uint32 OrderField = 576;            // 256 bytes
constexpr zp_uint32 HeaderSize = 832;            // the patterns follow

constexpr zp_uint32 IMFChannels = 32;
constexpr zp_ubyte ChannelOff = 2;
constexpr zp_ubyte EndMarker = 255;
constexpr zp_ubyte SkipMarker = 254;

// A pattern: its length (these four bytes included), rows, packed data.
constexpr zp_uint32 PatternHeadSize = 4;
constexpr zp_uint32 DefaultRows = 64;
// The first byte of a packed cell holds the channel in its low five bits; the three bits above say
// which byte pairs follow.
constexpr zp_ubyte CellChannel = 0x1F;
constexpr zp_ubyte CellNote = 0x20;
constexpr zp_ubyte CellEffect1 = 0x40;
constexpr zp_ubyte CellEffect2 = 0x80;
constexpr zp_ubyte NoNote = 0xFF;
constexpr zp_ubyte KeyOffNote = 0xA0;

// An instrument block.
constexpr zp_uint32 InstrumentNameSize = 32;
constexpr zp_uint32 MapField = 32;               // 120 bytes
constexpr zp_uint32 VolumePointsField = 160;     // 16 (tick, value) word pairs
constexpr zp_uint32 PanningPointsField = 224;
constexpr zp_uint32 VolumeEnvelopeField = 352;   // 8-byte headers: count, sustain, loop start, loop end, flags
constexpr zp_uint32 PanningEnvelopeField = 360;
constexpr zp_uint32 FadeOutField = 376;
constexpr zp_uint32 SampleCountField = 378;
constexpr zp_uint32 InstrumentSize = 384;
// Offsets within one of the 8-byte envelope headers, the same for volume and panning.
constexpr zp_uint32 EnvelopeCount = 0;
constexpr zp_uint32 EnvelopeSustain = 1;
constexpr zp_uint32 EnvelopeLoopStart = 2;
constexpr zp_uint32 EnvelopeLoopEnd = 3;
constexpr zp_uint32 EnvelopeFlags = 4;
constexpr zp_uint32 EnvelopePoints = 16;

// A sample header; the data follows it.
constexpr zp_uint32 FileNameSize = 13;
constexpr zp_uint32 LengthField = 16;
constexpr zp_uint32 LoopStartField = 20;
constexpr zp_uint32 LoopEndField = 24;
constexpr zp_uint32 RateField = 28;
constexpr zp_uint32 VolumeField = 32;
constexpr zp_uint32 PanningField = 33;
constexpr zp_uint32 SampleFlagsField = 48;
constexpr zp_uint32 SampleHeaderSize = 64;
constexpr zp_ubyte SampleLoop = 0x01;
constexpr zp_ubyte SamplePingPong = 0x02;
constexpr zp_ubyte Sample16Bit = 0x04;
constexpr zp_ubyte SampleUsesPanning = 0x08;

// readHeader refuses counts above MaxPatterns and MaxInstruments, so load can use them as bounds
// for the module's arrays.
struct Counts {
    zp_uint32 patterns, instruments;
};

zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Counts& counts)
{
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    counts.patterns = h.le16(PatternCountField);
    counts.instruments = h.le16(InstrumentCountField);
    if (counts.patterns > MaxPatterns || counts.instruments > MaxInstruments)
        return Results::Corrupt;

    copyText(hdr.name, sizeof hdr.name, h, 0, NameSize);
    std::memcpy(hdr.sig, "IM10", 4);
    hdr.freqtab = h.le16(FlagsField) & 1;
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    hdr.mainvol = XModule::vol64to255(h.u8(MasterVolumeField));
    hdr.flags = HeaderFlags::ST3VolumeSlides;

    // All 32 channels, unless the last is off: then up to the last one that is not.
    auto status = [&h](zp_uint32 c) { return h.u8(ChannelField + ChannelEntrySize * c + ChannelStatusField); };
    zp_uint32 channels = IMFChannels;
    // A muted channel still counts, as its status differs from off. With channels 0 to 7 on and
    // the others off the song gets 8; with all 32 off it still gets 1.
    if (status(IMFChannels - 1) == ChannelOff) {
        channels = 1;
        for (zp_uint32 c = 0; c < IMFChannels; c++)
            if (status(c) != ChannelOff)
                channels = c + 1;
    }
    hdr.channum = (zp_uword)channels;

    // The order list keeps its length; its end markers become skips.
    const zp_uint32 orders = h.le16(OrderCountField);
    hdr.ordnum = (zp_uword)(orders < MaxOrders ? orders : MaxOrders);
    for (zp_uint32 i = 0; i < MaxOrders; i++) {
        const zp_ubyte o = h.u8(OrderField + i);
        hdr.ord[i] = o == EndMarker ? SkipMarker : o;
    }
    // The first pattern begins here, and readPattern takes the stream position as its start.
    in.seek(HeaderSize);
    return Results::Success;
}

zp_sint32 readPattern(ModuleStream& in, XModule& m, zp_uint32 index, SongContent& content)
{
    // The start is kept because the next pattern is found from it and the stored length, not from
    // where unpacking ends.
    const zp_uint32 at = in.pos();
    const zp_uint32 length = in.readLE16();
    const zp_uint32 rows = in.readLE16();
    // A length below 4 would wrap to a huge size when the head is subtracted below, so it has to
    // be refused first.
    if (length < PatternHeadSize || rows > MaxRows)
        return Results::Unsupported;
    content.holdStored(index, at, PatternHeadSize, length - PatternHeadSize, in.size());
    TXMPattern& pat = m.phead[index];
    // A pattern without rows is an empty one of the usual length.
    if (!allocatePattern(pat, rows ? rows : DefaultRows, m.header.channum, 2))
        return Results::OutOfMemory;
    zp_uint32 size = length - PatternHeadSize;
    Bytes data = in.readBlock(at + PatternHeadSize, size);
    if (!data)
        return Results::OutOfMemory;
    // The stream moves to the next pattern before any cell is unpacked, so the early return for a
    // pattern without rows leaves it in the right place too.
    in.seek(in.offsetWithin((uint64_t)at + length));
    if (!rows)
        return Results::Success;

    ByteCursor cur(ByteView(data.get(), size));
    zp_uint32 row = 0;
    // The data and not the row count end this loop. Rows beyond the pattern are still decoded, and
    // patternCell then gives no cell for them.
    while (!cur.atEnd()) {
        // A byte of 0 ends the row. 0x65, for example, is channel 5 with a note pair and the first
        // effect pair, so four more bytes belong to it.
        const zp_ubyte mask = cur.next();
        if (!mask) {
            row++;
            continue;
        }
        // The note starts as NoNote and not as 0, because convertNote takes 0 for the lowest note
        // and would add one to a cell that holds effects alone.
        zp_ubyte note = NoNote, instrument = 0, e1 = 0, o1 = 0, e2 = 0, o2 = 0;
        if (mask & CellNote)
            note = cur.next(), instrument = cur.next();
        if (mask & CellEffect1)
            e1 = cur.next(), o1 = cur.next();
        if (mask & CellEffect2)
            e2 = cur.next(), o2 = cur.next();
        // The cell is looked up after all bytes of the record are read; leaving earlier would make
        // the next flag byte come from the middle of this record.
        zp_ubyte* cell = patternCell(pat, row, mask & CellChannel);
        if (!cell)
            continue;   // a channel or row the pattern does not have
        cell[0] = LoaderIMF::convertNote(note);
        cell[1] = instrument;
        LoaderIMF::convertEffect(e1, o1);
        LoaderIMF::convertEffect(e2, o2);
        cell[2] = e1, cell[3] = o1;
        cell[4] = e2, cell[5] = o2;
    }
    return Results::Success;
}

// An envelope of the instrument block, appended when its flags say it is used.
zp_sint32 readEnvelope(XModule& m, const ByteView& b, zp_uint32 header, zp_uint32 points, bool volume, bool& present)
{
    // The caller needs this result to know whether the samples of the instrument link to an
    // envelope.
    present = b.u8(header + EnvelopeFlags) != 0;
    if (!present)
        return Results::Success;
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    const zp_uint32 count = b.u8(header + EnvelopeCount);
    // The count is held to the 16 points the block has room for; all 16 are copied whatever it
    // says.
    e.num = (zp_ubyte)(count < EnvelopePoints ? count : EnvelopePoints);
    for (zp_uint32 k = 0; k < EnvelopePoints; k++) {
        e.env[k][0] = b.le16(points + 4 * k);
        const zp_uint32 y = b.le16(points + 4 * k + 2);
        // A volume point is multiplied by 4, so 64 becomes 256, while a panning point keeps its
        // value.
        e.env[k][1] = (zp_uword)(volume ? y * 4 : y);
    }
    e.sustain = b.u8(header + EnvelopeSustain);
    e.loops = b.u8(header + EnvelopeLoopStart);
    e.loope = b.u8(header + EnvelopeLoopEnd);
    e.type = b.u8(header + EnvelopeFlags);
    const bool ok = volume ? XModule::addEnvelope(m.venvs, e, m.numVEnvsAllocated, m.numVEnvs)
                           : XModule::addEnvelope(m.penvs, e, m.numPEnvsAllocated, m.numPEnvs);
    return ok ? Results::Success : Results::OutOfMemory;
}

// One sample header and its data, which follows it at once.
zp_sint32 readSample(ModuleStream& in, XModule& m, zp_uint32 index, zp_uint32 fadeOut, bool volumeEnvelope,
                     bool panningEnvelope, SongContent& content)
{
    // The fade-out and both envelopes belong to the instrument, but the module keeps them with the
    // sample, so the caller passes the same values for each of its samples.
    zp_ubyte raw[SampleHeaderSize];
    const bool whole = in.read(raw, SampleHeaderSize) == SampleHeaderSize;
    const ByteView b(raw, SampleHeaderSize);
    TXMSample& s = m.smp[index];
    copyText(s.name, sizeof s.name, b, 0, FileNameSize);
    const zp_uint32 bytes = b.le32(LengthField);
    // A header cut short counts as declaring data even if its length reads as 0, so that a file
    // that ends here can be refused as one without sound.
    if (bytes || !whole)
        content.declareSampleData();
    s.samplen = bytes;
    s.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    const zp_ubyte flags = b.u8(SampleFlagsField);
    s.flags = TXMSample::TakesVolume | ((flags & SampleUsesPanning) ? TXMSample::TakesPanning : 0);
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    s.pan = b.u8(PanningField);
    // The fade-out is doubled and held to what 16 bits can store: 1000 becomes 2000, and 40000
    // becomes 65535.
    s.volfade = (zp_uword)(fadeOut * 2 < 65535 ? fadeOut * 2 : 65535);
    // Envelope numbers start at 1, with 0 for none. The count names the envelope added last, which
    // is this instrument's, because readInstrument reads its envelopes just before its samples.
    s.venvnum = volumeEnvelope ? (zp_uword)m.numVEnvs : 0;
    s.penvnum = panningEnvelope ? (zp_uword)m.numPEnvs : 0;
    XModule::convertc4spd(b.le32(RateField), &s.finetune, &s.relnote);
    // Ping-pong wins when both loop bits are set.
    s.type = (flags & SamplePingPong) ? 2 : (flags & SampleLoop) ? 1 : 0;
    // Length and loop are stored in bytes, so a 16-bit sample has half as many frames. The byte
    // count in its own variable stays whole for finding the next header.
    if (flags & Sample16Bit) {
        s.type |= 0x10;
        s.samplen /= 2, s.loopstart /= 2, s.looplen /= 2;
    }
    // This is worked out before loadSample moves the stream, and in 64 bits because the position
    // plus a 32-bit length may exceed 32 bits.
    const uint64_t next = (uint64_t)in.pos() + bytes;
    if (in.loadSample(m, index, 0, XModule::SampleData16Bit) != 0)
        return Results::Corrupt;
    // The next header follows the data as stored, whatever the sample kept.
    in.seek(in.offsetWithin(next));
    return Results::Success;
}

zp_sint32 readInstrument(ModuleStream& in, XModule& m, zp_uint32 index, zp_uint32& samples, SongContent& content)
{
    zp_ubyte raw[InstrumentSize];
    if (in.read(raw, InstrumentSize) < InstrumentSize)
        content.declareSampleData();
    const ByteView b(raw, InstrumentSize);
    TXMInstrument& ins = m.instr[index];
    copyText(ins.name, sizeof ins.name, b, 0, InstrumentNameSize);
    const zp_uint32 count = b.le16(SampleCountField);
    // The total is checked before the map or a sample is written, so the numbers given out below
    // stay within the module's samples.
    if (samples + count > MaxSamples)
        return Results::Corrupt;
    ins.samp = (zp_uword)count;
    // Map bytes name the instrument's own samples; one it does not have is none.
    for (zp_uint32 k = 0; k < 120; k++) {
        // With 10 samples read so far and 2 in this instrument, map byte 1 gives sample 11 and map
        // byte 2 gives -1. The running count must not move before the map is done.
        const zp_uint32 own = b.u8(MapField + k);
        ins.snum[k] = own < count ? (zp_sword)(samples + own) : -1;
    }
    bool volume, panning;
    if (const zp_sint32 r = readEnvelope(m, b, VolumeEnvelopeField, VolumePointsField, true, volume))
        return r;
    if (const zp_sint32 r = readEnvelope(m, b, PanningEnvelopeField, PanningPointsField, false, panning))
        return r;
    const zp_uint32 fadeOut = b.le16(FadeOutField);
    // The running count goes up with each sample, so the next instrument's samples start where
    // these end.
    for (zp_uint32 k = 0; k < count; k++)
        if (const zp_sint32 r = readSample(in, m, samples++, fadeOut, volume, panning, content))
            return r;
    return Results::Success;
}

} // namespace

// The signature lies at 60, behind the name and the counts. The size test makes sure that
// readHeader finds its full 832 bytes.
const char* LoaderIMF::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    return headView(buffer, fileSize).matches(SignatureField, "IM10") && fileSize >= HeaderSize ? "IMF" : nullptr;
}

zp_ubyte LoaderIMF::convertNote(zp_ubyte note)
{
    if (note == NoNote)
        return 0;
    if (note == KeyOffNote)
        return Notes::KeyOff;
    // The octave is in the high four bits and the semitone in the low four, and the module counts
    // notes from 1: 0x4A gives 4 * 12 + 10 + 1 = 59. The key-off byte 0xA0 would come out as 121
    // and be dropped as too high, so it is tested before.
    const zp_uint32 n = (note >> 4) * 12u + (note & 0x0F) + 1u;
    return n > 120 ? 0 : (zp_ubyte)n;
}

// Changes the pair in place. Most numbers just get another effect code and keep their operand; the
// cases that rewrite the operand return at once, so that the end of the method does not put the
// old one back.
void LoaderIMF::convertEffect(zp_ubyte& effect, zp_ubyte& operand)
{
    const zp_ubyte o = operand;
    const zp_ubyte y = o & 0x0F;
    zp_ubyte e = Effects::None;
    switch (effect) {
    case 1: e = Effects::SetTicksPerRow; break;
    case 2: e = Effects::SetTempo; break;
    case 3: e = Effects::TonePortamento; break;
    case 4: e = Effects::TonePortamentoVolumeSlide; break;
    case 5: e = Effects::Vibrato; break;
    case 6: e = Effects::VibratoVolumeSlide; break;
    case 7: e = Effects::FineVibrato; break;
    case 8: e = Effects::Tremolo; break;
    case 9: e = Effects::Arpeggio; break;
    case 10: e = Effects::SetPanning; break;
    case 11: e = Effects::PanningSlide; break;
    case 12:
        effect = Effects::SetVolume, operand = XModule::vol64to255(o);
        return;
    case 13: e = Effects::VolumeSlide; break;
    case 14:
        // A plain slide: 0x0y up to 0xFy fine down, 0xx0 up to 0xxF fine up.
        effect = Effects::S3MVolumeSlide;
        // An operand of 0 stays 0. 0x05 becomes 0xF5, and both 0x30 and 0x35 become 0x3F, as the
        // upper four bits decide once they are not 0.
        operand = o == 0 ? 0 : o < 16 ? (zp_ubyte)(o | 0xF0) : (zp_ubyte)(o | 0x0F);
        return;
    case 15: e = Effects::SetFinetune; break;
    case 18: e = Effects::PortamentoUp; break;
    case 19: e = Effects::PortamentoDown; break;
    case 20: e = Effects::ExtraFinePortamentoUp; break;
    case 21: e = Effects::ExtraFinePortamentoDown; break;
    case 24: e = Effects::SampleOffset; break;
    case 26: e = Effects::KeyOffTickZero; break;
    case 27: e = Effects::MultiRetrigger; break;
    case 29: e = Effects::PositionJump; break;
    case 30: e = Effects::PatternBreak; break;
    case 31:
        effect = Effects::SetGlobalVolume, operand = XModule::vol64to255(o);
        return;
    case 32: e = Effects::GlobalVolumeSlide; break;
    case 33:
        // The upper four bits choose the command and the lower four are its operand: 0xC3 is a
        // note cut with operand 3. Other values end up as no effect.
        switch (o >> 4) {
        case 0xA: effect = Effects::PatternLoop, operand = y; return;
        case 0xB: effect = Effects::PatternDelay, operand = y; return;
        case 0xC: effect = Effects::NoteCut, operand = y; return;
        case 0xD: effect = Effects::NoteDelay, operand = y; return;
        default: break;
        }
        break;
    default: break;
    }
    effect = e;
    // An effect without a counterpart loses its operand too, which leaves the slot empty.
    operand = e == Effects::None ? 0 : o;
}

zp_sint32 LoaderIMF::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    Counts counts;
    if (const zp_sint32 r = readHeader(in, hdr, counts))
        return r;

    SongContent content;
    for (zp_uint32 p = 0; p < counts.patterns; p++)
        if (const zp_sint32 r = readPattern(in, m, p, content))
            return r;
    hdr.patnum = (zp_uword)counts.patterns;

    // This total runs through all instruments: it is the number of the next sample and in the end
    // the module's sample count.
    zp_uint32 samples = 0;
    for (zp_uint32 i = 0; i < counts.instruments; i++)
        if (const zp_sint32 r = readInstrument(in, m, i, samples, content))
            return r;
    hdr.insnum = (zp_uword)counts.instruments;
    hdr.smpnum = (zp_uword)samples;
    // Other players refuse a file that holds none of the patterns its orders
    // name, or none of the sample data its instruments declare (a file cut
    // inside the records declares what it may have held).
    if (!content.holdsSomethingToPlay(m, hdr.ordnum))
        return Results::Corrupt;
    // Envelopes are added while the instruments are read, so their counts are final only here.
    hdr.volenvnum = (zp_uword)m.numVEnvs;
    hdr.panenvnum = (zp_uword)m.numPEnvs;

    std::strcpy(hdr.tracker, "Imago Orpheus");
    m.setDefaultPanning();
    m.postProcessSamples(false);
    return Results::Success;
}
