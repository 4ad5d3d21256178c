/*
 * Reads an Extreme Tracker module in one pass through the stream: header, sample slots, names,
 * message, orders, patterns, sample data. Each step leaves the stream where the next one begins,
 * so the calls in load stand in file order and can't be swapped. The counts from the header drive
 * the later loops. Sample slots and sample data lie far apart, so the flags set from a slot are
 * what the data reader goes by at the end.
 */
#include "loaders/ams/LoaderAMSv1.h"

#include "loaders/ams/LoaderAMS.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The header; sample headers follow the extra bytes.
constexpr zp_uint32 SignatureSize = 7;
// Read as a little-endian word, so the bytes 0x30 0x01 in the file give 0x0130.
constexpr zp_uint32 VersionField = 7;
constexpr zp_uword Version = 0x0130;
constexpr zp_uint32 ChannelField = 9;            // bits 0-4 channels - 1, bits 5-7 effect slots
constexpr zp_uint32 SampleCountField = 10;
constexpr zp_uint32 PatternCountField = 11;
constexpr zp_uint32 OrderCountField = 13;
constexpr zp_uint32 ExtraLengthField = 16;
constexpr zp_uint32 HeaderSize = 18;

// A sample slot.
constexpr zp_uint32 LengthField = 0;
constexpr zp_uint32 LoopStartField = 4;
constexpr zp_uint32 LoopEndField = 8;
constexpr zp_uint32 FinetunePanningField = 12;   // low nibble finetune, high nibble panning
constexpr zp_uint32 RateField = 13;
constexpr zp_uint32 VolumeField = 15;
constexpr zp_uint32 SampleFlagsField = 16;
constexpr zp_uint32 SlotSize = 17;
constexpr zp_ubyte SlotPacked = 0x01;
constexpr zp_ubyte Slot16Bit = 0x80;

constexpr zp_uint32 MessageWidth = 76;
constexpr zp_uint32 MaxAMSOrders = 255;
constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 PatternSizeSize = 4;

// `orders` is the count as stored, not cut, since readOrders must step over every word; `slots`
// may be 0, which drops the effects.
struct Counts {
    zp_uint32 samples, patterns, orders, slots;
};

// Byte 1 becomes 13 and byte 108 becomes 120; 0 and everything from 109 up give no note.
zp_ubyte convertNote(zp_ubyte n)
{
    // No key-off in this format; notes stand an octave above the byte.
    return n && n + 12u <= 120 ? (zp_ubyte)(n + 12) : 0;
}

// Fills the song header and leaves the stream at the first sample slot, behind the extra bytes.
zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Counts& counts)
{
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    // Checked before anything is written to the song header.
    if (h.le16(VersionField) != Version)
        return Results::Unsupported;
    h.copy(hdr.sig, 0, SignatureSize);
    const zp_ubyte c = h.u8(ChannelField);
    hdr.channum = (zp_uword)((c & 0x1F) + 1);
    // A channel byte of 0x47 means 8 channels (7 + 1) and 2 effect slots.
    counts.slots = c >> 5 < MaxEffectSlots ? c >> 5 : MaxEffectSlots;
    counts.samples = h.u8(SampleCountField);
    counts.patterns = h.le16(PatternCountField);
    counts.orders = h.le16(OrderCountField);
    // readPatterns indexes the pattern array by this count without a check of its own.
    if (counts.patterns > MaxPatterns)
        return Results::Corrupt;
    // None of the fields read here gives a volume, speed or BPM, so every song starts with these.
    hdr.mainvol = 255;
    hdr.tempo = 6;
    hdr.bpm = 125;
    in.skip(h.le16(ExtraLengthField));
    return Results::Success;
}

// Every slot with a length is one sample, of the instrument of its number.
void readSamples(ModuleStream& in, XModule& m, zp_uint32 slots)
{
    // Runs behind j once a slot is empty: with lengths 0, 500, 800 the instruments 1 and 2 get
    // samples 0 and 1, and instrument 0 gets none.
    zp_uint32 made = 0;
    for (zp_uint32 j = 0; j < slots; j++) {
        zp_ubyte raw[SlotSize];
        in.read(raw, SlotSize);
        const ByteView b(raw, SlotSize);
        const zp_uint32 length = b.le32(LengthField);
        if (!length)
            continue;
        mapAllNotes(m.instr[j], (zp_sint32)made);
        TXMSample& s = m.smp[made++];
        s.samplen = length;
        s.loopstart = b.le32(LoopStartField);
        const zp_uint32 loopEnd = b.le32(LoopEndField);
        // An end at or before the start gives length 0 instead of an unsigned wrap.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        const zp_ubyte flags = b.u8(SampleFlagsField);
        s.type = (loopEnd ? 1 : 0) | ((flags & Slot16Bit) ? 0x10 : 0);
        // Scales 0-127 to 0-255 in 16.16 fixed point, rounding up: 0 stays 0, 1 gives 3, 64 gives
        // 129, 127 and above give 255.
        s.vol = (zp_ubyte)(((b.u8(VolumeField) < 127 ? b.u8(VolumeField) : 127u) * 131588 + 65535) >> 16);
        const zp_ubyte finePan = b.u8(FinetunePanningField);
        const int finetune = XModule::modfinetunes[finePan & 0x0F];
        // The stored rate times the finetune's rate over 8363; multiplying first, in 64 bits,
        // keeps the precision and can't wrap.
        const uint64_t rate = (uint64_t)b.le16(RateField) * (zp_uint32)XModule::getc4spd(0, finetune) / 8363;
        XModule::convertc4spd((zp_uint32)rate, &s.finetune, &s.relnote);
        s.flags = TXMSample::TakesVolume | ((flags & SlotPacked) ? AMS::SamplePacked : 0);
        // A panning nibble of 0 is none; 15 is the right edge.
        const zp_uint32 p = finePan >> 4;
        if (p) {
            // Fourteen steps of about 19.2: nibble 1 gives 0, 8 gives 134, 14 gives 249, and 15
            // gives 269, which the next line cuts to 255.
            const zp_uint32 pan = ((p - 1) * 1259226) >> 16;
            s.pan = (zp_ubyte)(pan < 255 ? pan : 255);
            s.flags |= TXMSample::TakesPanning;
        } else {
            s.pan = 128;
        }
    }
    // Counts only the slots with a length; loadAMSSamples reads the data blocks in this same
    // numbering.
    m.header.smpnum = (zp_uword)made;
}

// The message: a byte with bit 7 set stands for that many blanks.
bool readMessage(ModuleStream& in, XModule& m)
{
    zp_uint32 length = in.readLE16();
    Bytes packed = in.readBlock(in.pos(), length);   // the stream stands behind it
    if (!packed)
        return false;
    AMS::MessageLines lines(m, MessageWidth);
    for (zp_uint32 i = 0; i < length; i++) {
        // 0x85 gives five blanks and 0x80 none; any byte below 0x80 is a character itself.
        const zp_ubyte b = packed[i];
        if (b & 0x80)
            for (zp_uint32 k = 0; k < (b & 0x7Fu); k++)
                lines.put(' ');
        else
            lines.put((char)b);
    }
    return lines.finish();
}

void readOrders(ModuleStream& in, TXMHeader& hdr, zp_uint32 count)
{
    // Every order word is read even when it isn't kept, because the patterns start right behind
    // the last one.
    for (zp_uint32 i = 0; i < count; i++) {
        const zp_ubyte o = (zp_ubyte)in.readLE16();
        if (i < MaxAMSOrders)
            hdr.ord[i] = o;
    }
    hdr.ordnum = (zp_uword)(count < MaxAMSOrders ? count : MaxAMSOrders);
}

zp_sint32 readPatterns(ModuleStream& in, XModule& m, const Counts& counts, SongContent& content)
{
    // The start of the current pattern, advanced by the stored sizes and not by what was read: a
    // pattern at 1000 with 50 bytes puts the next at 1054. In 64 bits even the largest stored
    // length can't wrap it.
    uint64_t at = in.pos();
    for (zp_uint32 p = 0; p < counts.patterns; p++) {
        in.seek(in.offsetWithin(at));
        zp_uint32 length = in.readLE32();
        // Noted for every pattern, empty ones too; load asks `content` afterwards whether the
        // orders name a pattern that is there.
        content.holdStored(p, at, PatternSizeSize, length, in.size());
        at += PatternSizeSize + (uint64_t)length;
        TXMPattern& pat = m.phead[p];
        // A pattern without slots has one that stays empty.
        if (!allocatePattern(pat, Rows, m.header.channum, counts.slots ? counts.slots : 1))
            return Results::OutOfMemory;
        if (!length)
            continue;
        Bytes data = in.readBlock(in.pos(), length);
        if (!data)
            return Results::OutOfMemory;
        // Gets the slot count from the file, not the one slot allocated in its place, so that with
        // 0 the effects are dropped.
        AMS::decodePattern(ByteView(data.get(), length), pat, counts.slots, convertNote);
    }
    m.header.patnum = (zp_uword)counts.patterns;
    // The sample data begins here, whether or not the last pattern had bytes to decode.
    in.seek(in.offsetWithin(at));
    return Results::Success;
}

} // namespace

const char* LoaderAMSv1::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // Nine bytes: the signature and, right behind it, the version word that readHeader checks
    // again.
    if (!h.matches(0, "Extreme\x30\x01"))
        return nullptr;
    // The header, its extra bytes and the sample slots are all there.
    const zp_uint32 tables = HeaderSize + h.le16(ExtraLengthField) + SlotSize * h.u8(SampleCountField);
    // At most 18 + 65535 + 17 * 255 = 69888 bytes, so the sum can't overflow.
    return fileSize >= tables ? "AMSv1" : nullptr;
}

zp_sint32 LoaderAMSv1::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    Counts counts;
    // Success is zero, so any other result ends the load here; the later steps use the same form.
    if (const zp_sint32 r = readHeader(in, hdr, counts))
        return r;
    std::strcpy(hdr.tracker, "Extreme Tracker");

    readSamples(in, m, counts.samples);
    // Counts empty slots as well, so it can exceed the sample number; each slot has a name below,
    // with or without a sample.
    hdr.insnum = (zp_uword)counts.samples;
    AMS::readPascalText(in, hdr.name, sizeof hdr.name);
    for (zp_uint32 j = 0; j < counts.samples; j++)
        AMS::readPascalText(in, m.instr[j].name, sizeof m.instr[j].name);
    // Channel and pattern names aren't kept, but each must be read, since its length byte is the
    // only way to find the next one.
    for (zp_uint32 c = 0; c < hdr.channum; c++)
        AMS::readPascalText(in, nullptr, 0);
    for (zp_uint32 p = 0; p < counts.patterns; p++)
        AMS::readPascalText(in, nullptr, 0);
    if (!readMessage(in, m))
        return Results::OutOfMemory;
    readOrders(in, hdr, counts.orders);
    SongContent content;
    if (const zp_sint32 r = readPatterns(in, m, counts, content))
        return r;
    // A song whose orders name none of the patterns the file holds (a header
    // of zeros, a head cut before the patterns) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    if (const zp_sint32 r = AMS::loadAMSSamples(m, in))
        return r;

    m.setDefaultPanning();
    m.postProcessSamples(false);
    return Results::Success;
}
