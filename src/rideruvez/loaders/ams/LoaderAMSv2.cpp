/*
 * Reads a Velvet Studio module in one pass through the stream, then fills in the samples that
 * share another instrument's data. The pass takes header, instruments, names, message, orders,
 * patterns and sample data in file order, each step leaving the stream where the next begins.
 * Instruments carry their envelopes and sample headers with them. Song remembers which samples
 * each instrument owns and whose data it shadows; copyShadows needs both, and must come last
 * because it copies data already loaded.
 */
#include "loaders/ams/LoaderAMSv2.h"

#include "loaders/ams/LoaderAMS.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <memory>
#include <new>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 SignatureSize = 6;
// The byte before it, 0x1A, ends the signature; identifyModule compares it, but the header's copy
// of the signature leaves it out.
constexpr zp_uint32 NameLengthField = 7;
constexpr zp_uword Version1 = 0x0201;
constexpr zp_uword Version2 = 0x0202;
// Behind the name: version, instrument count, pattern and order counts, then
// speed and flags.
constexpr zp_uint32 CountsSize = 7;
constexpr zp_uint32 TailSize = 8;               // BPM word, speed, 3 bytes, flags word
constexpr zp_uint32 OldTailSize = 3;            // BPM, speed, flags
constexpr zp_uint32 SongFlagLinear = 0x40;

// An instrument, behind its name and sample count.
constexpr zp_uint32 MapSize = 120;
constexpr zp_uint32 EnvelopeHeadSize = 5;        // speed, sustain, loop start, loop end, points
constexpr zp_uint32 PointSize = 3;               // distance low byte, bit 8 in bit 0, value
constexpr zp_uint32 EnvelopeKinds = 3;           // volume, panning, vibrato
constexpr zp_uint32 MaxOwnSamples = 16;

// The envelope flags word: on, sustain, loop and loop-while-held bits per kind.
struct EnvelopeBits {
    zp_uword on, sustain, loop, held;
};
// Indexed by the same kind number as envelopeList, so the rows must stay in the order volume,
// panning, vibrato.
constexpr EnvelopeBits Bits[EnvelopeKinds] = {
    {0x0004, 0x0002, 0x0001, 0x0200},
    {0x0020, 0x0010, 0x0008, 0x0400},
    {0x0100, 0x0080, 0x0040, 0x0800},
};
// One word holds both values: 0x2100 is a fade-out of 0x100 and vibrato wave 2.
constexpr zp_uword FadeOutMask = 0x0FFF;
constexpr zp_uint32 VibratoWaveShift = 12;

// A sample header, behind its name.
constexpr zp_uint32 LengthField = 0;
constexpr zp_uint32 LoopStartField = 4;
constexpr zp_uint32 LoopEndField = 8;
constexpr zp_uint32 FinetunePanningField = 14;
constexpr zp_uint32 RateField = 15;
constexpr zp_uint32 RelativeNoteField = 17;
constexpr zp_uint32 VolumeField = 18;
constexpr zp_uint32 SampleFlagsField = 19;
constexpr zp_uint32 SampleHeaderSize = 20;
constexpr zp_ubyte SamplePacked = 0x01;
constexpr zp_ubyte Sample16Bit = 0x04;
constexpr zp_ubyte SampleLoop = 0x08;
constexpr zp_ubyte SamplePingPong = 0x10;
constexpr zp_ubyte SampleBackwards = 0x40;

constexpr zp_uint32 ChannelNames = 32;
constexpr zp_uint32 MessageWidth = 74;
constexpr zp_uint32 MessageHeadSize = 11;        // size, unpacked length, 3 bytes
constexpr zp_ubyte MessageRun = 0xFF;
constexpr zp_uint32 MaxAMSOrders = 255;

// A pattern's head: its size (not counting these four bytes), rows - 1, channels and slots.
constexpr zp_uint32 PatternSizeSize = 4;
constexpr zp_uint32 PatternHeadSize = PatternSizeSize + 2;

// Links the instruments to their samples until copyShadows has run. load creates it zeroed, and
// that matters: an instrument without samples returns early from readInstrument and leaves its
// shadow at 0, which means none.
struct Song {
    zp_uint32 instruments, patterns, orders;
    zp_uword table[MaxInstruments][MaxOwnSamples];   // each instrument's samples
    zp_ubyte shadow[MaxInstruments];                 // 1-based instrument whose data they copy
    zp_ubyte own[MaxInstruments];                    // samples of each instrument
};

// Scales 0-127 to 0-255, rounding up, for sample volumes and volume envelope points: 1 gives 3, 64
// gives 129, 127 and above give 255.
zp_ubyte volume127(zp_uint32 v)
{
    return (zp_ubyte)(((v < 127 ? v : 127) * 131588 + 65535) >> 16);
}

// 0 is no note and 1 a key-off, so the notes start at 2: byte 2 becomes 1, byte 121 becomes 120,
// and 122 up give none.
zp_ubyte convertNote(zp_ubyte n)
{
    if (n == 0)
        return 0;
    if (n == 1)
        return Notes::KeyOff;
    return n - 1u <= 120 ? (zp_ubyte)(n - 1) : 0;
}

// Leaves the stream at the first instrument. The name has no fixed length, so everything behind it
// is read in sequence, not at fixed offsets.
zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Song& song)
{
    zp_ubyte sig[SignatureSize];
    in.seek(0);
    in.read(sig, SignatureSize);
    std::memcpy(hdr.sig, sig, SignatureSize);
    in.seek(NameLengthField);
    AMS::readPascalText(in, hdr.name, sizeof hdr.name);
    const zp_uword version = in.readLE16();
    if (version != Version1 && version != Version2)
        return Results::Unsupported;
    hdr.mainvol = 255;
    song.instruments = in.readByte();
    song.patterns = in.readLE16();
    song.orders = in.readLE16();
    // readPatterns indexes the pattern array by this count without a check of its own.
    if (song.patterns > MaxPatterns)
        return Results::Corrupt;
    zp_uint32 flags;
    if (version == Version2) {
        // The high byte is the whole BPM and the low byte a fraction that is dropped: 0x7D80 gives
        // 125.
        hdr.bpm = in.readLE16() >> 8;
        hdr.tempo = in.readByte();
        in.skip(3);
        flags = in.readLE16();
    } else {
        hdr.bpm = in.readByte();
        hdr.tempo = in.readByte();
        flags = in.readByte();
    }
    hdr.freqtab = (flags & SongFlagLinear) ? 1 : 0;
    return Results::Success;
}

// References into the module, so that a list and counters changed by addEnvelope are changed in
// the module itself.
struct ListRef {
    TEnvelope*& list;
    zp_uint32& allocated;
    zp_uint32& used;
};

ListRef envelopeList(XModule& m, zp_uint32 kind)
{
    if (kind == 0)
        return {m.venvs, m.numVEnvsAllocated, m.numVEnvs};
    if (kind == 1)
        return {m.penvs, m.numPEnvsAllocated, m.numPEnvs};
    return {m.vibenvs, m.numVibEnvsAllocated, m.numVibEnvs};
}

// An envelope with points joins its list; `added` says whether it did.
zp_sint32 readEnvelope(ModuleStream& in, XModule& m, zp_uint32 kind, bool& added)
{
    zp_ubyte head[EnvelopeHeadSize];
    in.read(head, EnvelopeHeadSize);
    const zp_uint32 points = head[4];
    // The point count is one byte, so at most 255 points are read and this holds them all.
    zp_ubyte raw[256 * PointSize];
    in.read(raw, points * PointSize);
    added = points > 0;
    // Leaves only after the head has been read, so the stream stands at the next envelope in
    // either case.
    if (!added)
        return Results::Success;
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    zp_uint32 x = 0;
    for (zp_uint32 k = 0; k < points; k++) {
        // Points store the distance from the one before, nine bits wide: bytes 0x10 0x01 mean 272.
        // 255 points of up to 511 can pass 16 bits, hence the cap at 0xFFFF below.
        x += raw[PointSize * k] | (raw[PointSize * k + 1] & 1) << 8;
        const zp_ubyte value = raw[PointSize * k + 2];
        e.env[k][0] = (zp_uword)(x < 0xFFFF ? x : 0xFFFF);
        // Only volume points are rescaled; panning and vibrato points keep the byte.
        e.env[k][1] = kind == 0 ? volume127(value) : value;
    }
    e.num = (zp_ubyte)points;
    e.speed = head[0];
    e.sustain = head[1];
    e.loops = head[2];
    e.loope = head[3];
    ListRef l = envelopeList(m, kind);
    return XModule::addEnvelope(l.list, e, l.allocated, l.used) ? Results::Success : Results::OutOfMemory;
}

// Reads one instrument with its sample headers. `made` is the number of samples of all instruments
// so far, and so the index of the next free one.
zp_sint32 readInstrument(ModuleStream& in, XModule& m, Song& song, zp_uint32 i, zp_uint32& made)
{
    TXMInstrument& ins = m.instr[i];
    AMS::readPascalText(in, ins.name, sizeof ins.name);
    const zp_uint32 count = in.readByte();
    // A row of song.table holds no more than this.
    if (count > MaxOwnSamples)
        return Results::Corrupt;
    if (made + count > MaxSamples)
        return Results::Corrupt;
    ins.samp = (zp_uword)count;
    song.own[i] = (zp_ubyte)count;
    // Nothing follows the count of an instrument without samples: no map, no envelopes, no shadow
    // byte. Reading on would take bytes of the next instrument.
    if (!count)
        return Results::Success;

    // Map bytes name the instrument's own samples; one it does not have is none.
    zp_ubyte map[MapSize];
    in.read(map, MapSize);
    // With made 10 and count 3, map byte 2 gives sample 12 and map byte 3 gives -1.
    for (zp_uint32 k = 0; k < MapSize; k++)
        ins.snum[k] = map[k] < count ? (zp_sword)(made + map[k]) : -1;

    // The envelopes come before the flags word that describes them, so which were added is kept
    // here until the flags are known.
    bool added[EnvelopeKinds];
    for (zp_uint32 kind = 0; kind < EnvelopeKinds; kind++)
        if (const zp_sint32 r = readEnvelope(in, m, kind, added[kind]))
            return r;
    song.shadow[i] = in.readByte();
    const zp_uword fade = in.readLE16();
    const zp_uword flags = in.readLE16();

    // The flags act on the envelopes this instrument added; an on bit for an
    // envelope without points switches nothing on.
    zp_uword numbers[EnvelopeKinds] = {};
    for (zp_uint32 kind = 0; kind < EnvelopeKinds; kind++) {
        if (!added[kind])
            continue;
        ListRef l = envelopeList(m, kind);
        // readEnvelope adds at most one envelope per kind, so the last in the list is this
        // instrument's.
        TEnvelope& e = l.list[l.used - 1];
        const EnvelopeBits& b = Bits[kind];
        e.type = ((flags & b.on) ? 1 : 0) | ((flags & b.sustain) ? 2 : 0) | ((flags & b.loop) ? 4 : 0) |
                 ((flags & b.held) ? 8 : 0);
        // The vibrato wave, 0 to 3, goes into the top two bits of the type: wave 2 sets 0x80.
        if (kind == 2 && (flags & b.on))
            e.type |= (zp_ubyte)(((fade >> VibratoWaveShift) & 3) << 6);
        // Numbers count from 1, and 0 means none. An envelope that is switched off stays in the
        // list, but no sample refers to it.
        if (flags & b.on)
            numbers[kind] = (zp_uword)l.used;
    }

    // The envelope numbers and the fade-out belong to the instrument in the file but to the sample
    // in the module, so each sample gets its own copy.
    for (zp_uint32 k = 0; k < count; k++) {
        TXMSample& s = m.smp[made];
        song.table[i][k] = (zp_uword)made++;
        AMS::readPascalText(in, s.name, sizeof s.name);
        zp_ubyte raw[SampleHeaderSize];
        in.read(raw, SampleHeaderSize);
        const ByteView b(raw, SampleHeaderSize);
        s.samplen = b.le32(LengthField);
        s.loopstart = b.le32(LoopStartField);
        const zp_uint32 loopEnd = b.le32(LoopEndField);
        // An end at or before the start gives length 0 instead of an unsigned wrap.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        s.venvnum = numbers[0];
        s.penvnum = numbers[1];
        s.vibenvnum = numbers[2];
        s.volfade = (zp_uword)((fade & FadeOutMask) * 2);
        const zp_ubyte finePan = b.u8(FinetunePanningField);
        const int finetune = XModule::modfinetunes[finePan & 0x0F];
        const int relnote = (zp_sbyte)b.u8(RelativeNoteField);
        // The stored rate times the rate of the relative note and finetune over 8363. The product
        // needs 64 bits, and the quotient is capped before it goes back to 32.
        const uint64_t rate =
            (uint64_t)b.le16(RateField) * (zp_uint32)XModule::getc4spd(relnote, finetune) / 8363;
        XModule::convertc4spd((zp_uint32)(rate < 0xFFFFFFFFu ? rate : 0xFFFFFFFFu), &s.finetune, &s.relnote);
        s.vol = volume127(b.u8(VolumeField));
        const zp_ubyte sf = b.u8(SampleFlagsField);
        // Ping-pong wins when both loop bits are set.
        s.type = (sf & SamplePingPong) ? 2 : (sf & SampleLoop) ? 1 : 0;
        s.type |= ((sf & Sample16Bit) ? 0x10 : 0) | ((sf & SampleBackwards) ? 0x80 : 0);
        // A shadow byte marks all samples of the instrument: loadAMSSamples then takes nothing
        // from the stream for them, and copyShadows looks for their data.
        s.flags = TXMSample::TakesVolume | ((sf & SamplePacked) ? AMS::SamplePacked : 0) |
                  (song.shadow[i] ? AMS::SampleNoData : 0);
        const zp_uint32 p = finePan >> 4;
        if (p) {
            // Nibble 1 gives 0, 8 gives 134, 14 gives 249, and 15 gives 269, cut to 255 below.
            const zp_uint32 pan = ((p - 1) * 1259226) >> 16;
            s.pan = (zp_ubyte)(pan < 255 ? pan : 255);
            s.flags |= TXMSample::TakesPanning;
        } else {
            s.pan = 128;
        }
    }
    return Results::Success;
}

// The message: its size counts itself; the text is run-length packed (0xFF,
// value, count) and as long as its header says.
bool readMessage(ModuleStream& in, XModule& m)
{
    const zp_uint32 at = in.pos();
    const zp_uint32 size = in.readLE32();
    const zp_uint32 length = in.readLE32();
    // Done before the size is judged, so that a message too short still leaves the stream behind
    // it. A size of 4 steps back over the second word, which then belongs to what follows; a size
    // below 4 counts as 4, the size field itself.
    in.seek(in.offsetWithin((uint64_t)at + (size > 4 ? size : 4)));
    if (size < MessageHeadSize)
        return true;   // too short for a message
    zp_uint32 packedSize = size - MessageHeadSize;
    Bytes packed = in.readBlock(at + MessageHeadSize, packedSize);
    if (!packed)
        return false;
    in.seek(in.offsetWithin((uint64_t)at + size));
    AMS::MessageLines lines(m, MessageWidth);
    zp_uint32 written = 0;
    // Ends at whichever comes first, the packed bytes or the unpacked length; a run is cut in the
    // middle when the length is reached.
    for (zp_uint32 i = 0; i < packedSize && written < length; i++) {
        const zp_ubyte b = packed[i];
        // 0xFF 0x2D 0x05 gives five dashes. A 0xFF with fewer than two bytes behind it can't be a
        // run and is put as a character.
        if (b == MessageRun && i + 2 < packedSize) {
            const zp_ubyte value = packed[i + 1], count = packed[i + 2];
            for (zp_uint32 k = 0; k < count && written < length; k++, written++)
                lines.put((char)value);
            // The loop's own step adds the third byte of the run.
            i += 2;
        } else {
            lines.put((char)b);
            written++;
        }
    }
    return lines.finish();
}

zp_sint32 readPatterns(ModuleStream& in, XModule& m, const Song& song, SongContent& content)
{
    TXMHeader& hdr = m.header;
    // Each pattern has its own channel count; the song takes the largest.
    hdr.channum = 0;
    uint64_t at = in.pos();
    for (zp_uint32 p = 0; p < song.patterns; p++) {
        in.seek(in.offsetWithin(at));
        const zp_uint32 size = in.readLE32();
        const zp_uint32 counted = PatternHeadSize - PatternSizeSize;   // rows and channels, which the size counts
        // The head passed here already includes the rows and channels bytes, so they come off the
        // size: 50 leaves 48, and a size of 0 to 2 leaves nothing.
        content.holdStored(p, at, PatternHeadSize, size > counted ? size - counted : 0, in.size());
        // Goes by the stored size, whatever was read of the pattern: one at 1000 with size 50 puts
        // the next at 1054.
        at += PatternSizeSize + (uint64_t)size;
        const zp_uint32 rows = in.readByte() + 1u;
        const zp_ubyte c = in.readByte();
        // A byte of 0x63 means 4 channels (3 + 1) and 3 effect slots before the cap.
        const zp_uint32 channels = (c & 0x1F) + 1u;
        const zp_uint32 slots = c >> 5 < MaxEffectSlots ? c >> 5 : MaxEffectSlots;
        if (channels > hdr.channum)
            hdr.channum = (zp_uword)channels;
        TXMPattern& pat = m.phead[p];
        // A pattern without slots has one that stays empty.
        if (!allocatePattern(pat, rows, channels, slots ? slots : 1))
            return Results::OutOfMemory;
        const zp_uint32 nameLength = in.readByte();
        in.skip(nameLength);
        // The size also covers the rows, channels and name length bytes and the name itself; only
        // what is left is packed data. With nothing left the pattern stays as allocated.
        const uint64_t used = 3 + (uint64_t)nameLength;
        if (size <= used)
            continue;
        zp_uint32 length = (zp_uint32)(size - used);
        Bytes data = in.readBlock(in.pos(), length);
        if (!data)
            return Results::OutOfMemory;
        AMS::decodePattern(ByteView(data.get(), length), pat, slots, convertNote);
    }
    hdr.patnum = (zp_uword)song.patterns;
    in.seek(in.offsetWithin(at));
    return Results::Success;
}

// A shadow's samples copy the data of the same samples of the instrument it
// names, as many bytes as each holds of its own length (within the load's
// budget); a shadow without such a source leaves its sample without data.
zp_sint32 copyShadows(ModuleStream& in, XModule& m, const Song& song)
{
    // Goes in instrument order, so a shadow can also copy from an earlier shadow, which has its
    // data by then.
    for (zp_uint32 i = 0; i < song.instruments; i++) {
        const zp_uint32 u = song.shadow[i];
        for (zp_uint32 k = 0; k < song.own[i]; k++) {
            TXMSample& s = m.smp[song.table[i][k]];
            if (!(s.flags & AMS::SampleNoData))
                continue;
            const TXMSample* from = nullptr;
            // The shadow number counts from 1, and the source must own a sample at the same place
            // k.
            if (u >= 1 && u <= song.instruments && k < song.own[u - 1])
                from = &m.smp[song.table[u - 1][k]];
            const zp_uint32 width = s.is16Bit() ? 2 : 1;
            const uint64_t wanted = (uint64_t)s.samplen * width;
            // The budget is asked only when there is data to copy. It may grant less than wanted,
            // and the sample is then shortened: 1001 bytes for a 16-bit sample leave 500 values.
            const uint64_t granted = from && from->sample ? in.takeSampleBudget(wanted) : 0;
            s.samplen = (zp_uint32)(granted / width);
            if (!s.samplen) {
                clampLoop(s);
                continue;
            }
            const zp_uint32 bytes = s.samplen * width;
            s.sample = m.allocSampleMem(bytes);
            if (!s.sample)
                return Results::OutOfMemory;
            // The source can hold fewer bytes than the copy: with 6000 there and 8000 granted,
            // 6000 are copied and the other 2000 zeroed.
            const zp_uint32 have = from->samplen * (from->is16Bit() ? 2 : 1);
            const zp_uint32 n = have < bytes ? have : bytes;
            std::memcpy(s.sample, from->sample, n);
            std::memset(s.sample + n, 0, bytes - n);
            clampLoop(s);
        }
    }
    return Results::Success;
}

} // namespace

const char* LoaderAMSv2::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "AMShdr\x1A"))
        return nullptr;
    // The whole header is there; it ends behind the name.
    const zp_uint32 versionAt = NameLengthField + 1 + h.u8(NameLengthField);
    // A version other than 0x0202 is measured with the shorter tail; readHeader is what refuses an
    // unknown one.
    const zp_uint32 size = versionAt + CountsSize + (h.le16(versionAt) == Version2 ? TailSize : OldTailSize);
    return fileSize >= size ? "AMSv2" : nullptr;
}

zp_sint32 LoaderAMSv2::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    // Allocated without exceptions, so a failure shows as null and ends the load with a result
    // like the others.
    std::unique_ptr<Song> song(new (std::nothrow) Song());
    if (!song)
        return Results::OutOfMemory;
    if (const zp_sint32 r = readHeader(in, hdr, *song))
        return r;
    std::strcpy(hdr.tracker, "Velvet Studio");

    // Runs on across all instruments, numbering samples in the order in which their data follows
    // the patterns.
    zp_uint32 made = 0;
    for (zp_uint32 i = 0; i < song->instruments; i++)
        if (const zp_sint32 r = readInstrument(in, m, *song, i, made))
            return r;
    hdr.insnum = (zp_uword)song->instruments;
    hdr.smpnum = (zp_uword)made;
    hdr.volenvnum = (zp_uword)m.numVEnvs;
    hdr.panenvnum = (zp_uword)m.numPEnvs;
    hdr.vibenvnum = (zp_uword)m.numVibEnvs;

    AMS::readPascalText(in, nullptr, 0);   // the composer
    // The file has 32 channel names however many channels the patterns use; the patterns come
    // later, so the channel count isn't even known here.
    for (zp_uint32 c = 0; c < ChannelNames; c++)
        AMS::readPascalText(in, nullptr, 0);
    if (!readMessage(in, m))
        return Results::OutOfMemory;
    for (zp_uint32 i = 0; i < song->orders; i++) {
        // Words beyond the kept orders are read too, since the patterns start behind the last one.
        const zp_ubyte o = (zp_ubyte)in.readLE16();
        if (i < MaxAMSOrders)
            hdr.ord[i] = o;
    }
    hdr.ordnum = (zp_uword)(song->orders < MaxAMSOrders ? song->orders : MaxAMSOrders);
    SongContent content;
    if (const zp_sint32 r = readPatterns(in, m, *song, content))
        return r;
    // A song whose orders name none of the patterns the file holds (a header
    // of zeros, a head cut before the patterns) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    if (const zp_sint32 r = AMS::loadAMSSamples(m, in))
        return r;
    if (const zp_sint32 r = copyShadows(in, m, *song))
        return r;

    hdr.flags = HeaderFlags::EnvelopesPerBeat;
    m.setDefaultPanning();
    m.postProcessSamples(false);
    return Results::Success;
}
