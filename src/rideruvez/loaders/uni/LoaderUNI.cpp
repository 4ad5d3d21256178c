/*
 * Turns a UNI file into the module's header, instruments, samples and patterns in one forward pass
 * over the stream. The header's counts drive everything behind it: instruments with their sample
 * headers, row counts, a table of track numbers, the tracks, and last the raw sample data.
 * Instruments share one running sample counter, and each sample's storage format waits in its
 * flags until the data is reached. Patterns hold no cells of their own: each channel names a
 * track, which is decoded to rows and copied into the pattern's cells. A file is refused when its
 * orders name no pattern with a track that is present.
 */
#include "loaders/uni/LoaderUNI.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <memory>
#include <new>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 IdSize = 4;
constexpr zp_uint32 VersionField = 3;
constexpr zp_uint32 CountsSize = 11;              // channels, orders, patterns, tracks, instruments, speed, tempo
constexpr zp_uint32 RestartSize = 2;              // in version 5, behind the order count
constexpr zp_uint32 OrderListSize = 256;
constexpr zp_uint32 UnusedSize = 32;
constexpr zp_uint32 FlagsSize = 1;
constexpr zp_ubyte FlagRelativePitch = 0x01;     // pitch words are 128 + finetune
constexpr zp_ubyte FlagLinear = 0x02;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 TypeSize = 16;

// An instrument.
constexpr zp_uint32 MapNotes = 96;
constexpr zp_uint32 EnvelopePoints = 12;
constexpr zp_uint32 EnvelopeSize = 5 + 4 * EnvelopePoints;   // flags, count, sustain, loop start, loop end, points

// A sample, behind its instrument.
constexpr zp_uint32 PitchField = 0;
constexpr zp_uint32 TransposeField = 2;
constexpr zp_uint32 VolumeField = 3;
constexpr zp_uint32 PanningField = 4;
constexpr zp_uint32 LengthField = 5;
constexpr zp_uint32 LoopStartField = 9;
constexpr zp_uint32 LoopEndField = 13;
constexpr zp_uint32 SampleFlagsField = 17;
constexpr zp_uint32 SampleHeaderSize = 19;
constexpr zp_ubyte MarkNotDelta = 0x80;            // kept in flags: how the data is stored
constexpr zp_ubyte MarkUnsigned = 0x40;

// A track: its length word, then its rows' entries.
constexpr zp_uint32 TrackLengthSize = 2;

// Opcodes of a row entry.
constexpr zp_ubyte OpEnd = 0;
constexpr zp_ubyte OpNote = 1;
constexpr zp_ubyte OpInstrument = 2;
constexpr zp_ubyte OpVolume = 15;
constexpr zp_ubyte KeyOffNote = 96;

// What the header decides for the later steps. The track count is kept as the file gives it;
// readTracks bounds it by the bytes that are left.
struct Song {
    bool version5;
    zp_uint32 channels, patterns, tracks, instruments;
    bool relativePitch;
};

// How the version's sample flag bits read.
struct SampleFlags {
    bool wide, isSigned, delta;
    zp_ubyte loop;
};

// The two versions place the same properties on different bits. In version 5 bits 4 and 5 form a
// number: 0x10 gives loop 1 (forward), 0x30 gives 2 (ping-pong), and 0x20 gives no loop. In
// version 4 they are separate bits and ping-pong wins, so 0x10 and 0x18 both give 2.
SampleFlags sampleFlags(zp_uword f, bool version5)
{
    SampleFlags s;
    s.wide = f & 0x01;
    if (version5) {
        s.isSigned = f & 0x02;
        s.delta = f & 0x04;
        const zp_uword loop = (f >> 4) & 3;
        s.loop = loop == 1 ? 1 : loop == 3 ? 2 : 0;
    } else {
        s.isSigned = f & 0x04;
        s.delta = f & 0x20;
        s.loop = (f & 0x10) ? 2 : (f & 0x08) ? 1 : 0;
    }
    return s;
}

// A 16-bit length and that many bytes: the first `capacity` go to `dst`.
void readText(ModuleStream& in, char* dst, zp_uint32 capacity)
{
    const zp_uint32 length = in.readLE16();
    const zp_uint32 n = length < capacity ? length : capacity;
    if (dst) {
        // Clearing first pads a shorter text with zeros. A text of `capacity` bytes or more fills
        // the field and leaves no zero inside it.
        std::memset(dst, 0, capacity);
        in.read(dst, n);
    }
    // The rest of the text is skipped so that the next field is read from its right place: a
    // 40-byte name with room for 32 reads 32 and skips 8. Without a destination the whole text is
    // skipped.
    in.skip(length - (dst ? n : 0));
}

// Reads the fields strictly in file order, since their positions depend on the version and on the
// lengths of the texts. On success the stream stands at the first instrument.
zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Song& song)
{
    zp_ubyte id[IdSize];
    in.seek(0);
    in.read(id, IdSize);
    if (id[VersionField] != '4' && id[VersionField] != '5')
        return Results::Unsupported;
    song.version5 = id[VersionField] == '5';
    song.channels = in.readByte();
    const zp_uint32 orders = in.readLE16();
    // Only version 5 has this word. Reading it for version 4 would shift every count behind it by
    // two bytes.
    hdr.restart = song.version5 ? in.readLE16() : 0;
    song.patterns = in.readLE16();
    song.tracks = in.readLE16();
    song.instruments = in.readLE16();
    // These bounds come before any use of the counts, because load and buildPatterns index the
    // instrument and pattern arrays with them unchecked.
    if (!song.channels || song.patterns > MaxPatterns || song.instruments > MaxInstruments)
        return Results::Corrupt;
    hdr.channum = (zp_uword)song.channels;
    hdr.ordnum = (zp_uword)(orders < MaxOrders ? orders : MaxOrders);
    hdr.patnum = (zp_uword)song.patterns;
    hdr.insnum = (zp_uword)song.instruments;
    hdr.tempo = in.readByte();
    hdr.bpm = in.readByte();
    // The file stores all 256 order entries whatever the order count says, so the full table is
    // read to stay in step.
    in.read(hdr.ord, OrderListSize);
    in.skip(UnusedSize);
    const zp_ubyte flags = in.readByte();
    song.relativePitch = flags & FlagRelativePitch;
    hdr.freqtab = (flags & FlagLinear) ? 1 : 0;
    hdr.mainvol = 255;
    readText(in, hdr.name, NameSize);
    readText(in, hdr.sig, TypeSize);
    readText(in, nullptr, 0);   // the comment
    return Results::Success;
}

void readEnvelope(const ByteView& b, zp_uint32 at, TEnvelope& e)
{
    std::memset(&e, 0, sizeof e);
    e.type = b.u8(at);
    const zp_uint32 count = b.u8(at + 1);
    // A count above 12 is cut to the points that exist; the file stores room for all 12 in any
    // case, so the size never varies.
    e.num = (zp_ubyte)(count < EnvelopePoints ? count : EnvelopePoints);
    e.sustain = b.u8(at + 2);
    e.loops = b.u8(at + 3);
    e.loope = b.u8(at + 4);
    for (zp_uint32 k = 0; k < EnvelopePoints; k++) {
        e.env[k][0] = b.le16(at + 5 + 4 * k);
        e.env[k][1] = b.le16(at + 7 + 4 * k);
    }
}

// Fills instrument i and its samples. `made` is the number of sample slots taken by the
// instruments before it and grows by this one's samples, so slots are packed without gaps.
// Instruments must be read in ascending order, as both `made` and the envelope numbers depend on
// it.
zp_sint32 readInstrument(ModuleStream& in, XModule& m, const Song& song, zp_uint32 i, zp_uint32& made)
{
    zp_ubyte raw[1 + MapNotes + 2 * EnvelopeSize + 6];
    in.read(raw, sizeof raw);
    const ByteView b(raw, sizeof raw);
    const zp_uint32 n = b.u8(0);
    // Written as a subtraction so that the test cannot overflow; `made` never passes MaxSamples
    // because this check precedes every increase.
    if (n > MaxSamples - made)
        return Results::Corrupt;
    TXMInstrument& ins = m.instr[i];
    ins.samp = (zp_uword)n;
    // A map byte the instrument's samples do not have names no sample.
    for (zp_uint32 k = 0; k < 120; k++) {
        // Notes beyond the 96 mapped ones get n, which is never a valid own number, and so end up
        // as -1. With two samples made earlier, a map byte of 1 names slot 3. This must run before
        // the loop below advances `made`.
        const zp_uint32 own = k < MapNotes ? b.u8(1 + k) : n;
        ins.snum[k] = own < n ? (zp_sword)(made + own) : -1;
    }
    TEnvelope volume, panning;
    readEnvelope(b, 1 + MapNotes, volume);
    readEnvelope(b, 1 + MapNotes + EnvelopeSize, panning);
    // Both envelopes are added even for an instrument without samples. That keeps one of each per
    // instrument, which is what lets the samples below use i + 1 as their envelope number.
    if (!XModule::addEnvelope(m.venvs, volume, m.numVEnvsAllocated, m.numVEnvs) ||
        !XModule::addEnvelope(m.penvs, panning, m.numPEnvsAllocated, m.numPEnvs))
        return Results::OutOfMemory;
    const zp_uint32 vib = 1 + MapNotes + 2 * EnvelopeSize;
    // Depth and fade are doubled in a wider type and capped when stored: a depth of 200 becomes
    // 400 and is kept as 255, where a plain cast would leave 144.
    const zp_uint32 depth = b.u8(vib + 2) * 2u;
    const zp_uint32 fade = b.le16(vib + 4) * 2u;
    readText(in, ins.name, NameSize);

    for (zp_uint32 k = 0; k < n; k++) {
        zp_ubyte rs[SampleHeaderSize];
        in.read(rs, SampleHeaderSize);
        const ByteView h(rs, SampleHeaderSize);
        TXMSample& s = m.smp[made++];
        readText(in, s.name, NameSize);
        s.vibtype = b.u8(vib);
        s.vibsweep = b.u8(vib + 1);
        s.vibdepth = (zp_ubyte)(depth < 255 ? depth : 255);
        s.vibrate = b.u8(vib + 3);
        s.volfade = (zp_uword)(fade < 65535 ? fade : 65535);
        s.venvnum = s.penvnum = (zp_uword)(i + 1);
        s.vol = XModule::vol64to255(h.u8(VolumeField));
        s.pan = h.u8(PanningField);
        s.samplen = h.le32(LengthField);
        s.loopstart = h.le32(LoopStartField);
        const zp_uint32 loopEnd = h.le32(LoopEndField);
        // The file gives the loop's end, the module wants its length: 100 to 500 gives 400. An end
        // at or before the start gives 0 instead of wrapping to a huge length.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        const SampleFlags f = sampleFlags(h.le16(SampleFlagsField), song.version5);
        s.type = (zp_ubyte)(f.loop | (f.wide ? 0x10 : 0));
        // The marks are set for the absence of delta and of sign; readSampleData turns them back
        // into load flags once the headers of all instruments have been passed.
        s.flags = TXMSample::TakesVolume | TXMSample::TakesPanning | (f.delta ? 0 : MarkNotDelta) |
                  (f.isSigned ? 0 : MarkUnsigned);
        const zp_uword pitch = h.le16(PitchField);
        // With relative pitch the word is a biased finetune: 128 gives 0, 0 gives -128 and 255
        // gives 127. Otherwise it is a rate, looked up among the exact finetune steps first and
        // converted to finetune and relative note only when it is none of them.
        if (song.relativePitch) {
            s.finetune = (zp_sbyte)(zp_ubyte)(pitch - 128);
            s.relnote = (zp_sbyte)h.u8(TransposeField);
        } else if (LoaderUNI::finetuneOfRate(pitch, s.finetune)) {
            s.relnote = 0;
        } else {
            XModule::convertc4spd(pitch, &s.finetune, &s.relnote);
        }
    }
    return Results::Success;
}

// The decoded patterns refer to tracks by index, so all tracks are kept in memory while patterns
// are built. `held` never exceeds `count`.
struct Tracks {
    std::unique_ptr<Bytes[]> data;
    std::unique_ptr<zp_uint32[]> sizes;
    zp_uint32 count = 0;
    zp_uint32 held = 0;   // the first tracks, whose length words the file holds
};

zp_sint32 readTracks(ModuleStream& in, const Song& song, Tracks& t)
{
    // Every track takes at least its length word: no more can be present.
    const zp_uint32 room = in.remaining() / TrackLengthSize;
    t.count = song.tracks < room ? song.tracks : room;
    t.data.reset(new (std::nothrow) Bytes[t.count ? t.count : 1]);
    t.sizes.reset(new (std::nothrow) zp_uint32[t.count ? t.count : 1]());
    if (!t.data || !t.sizes)
        return Results::OutOfMemory;
    for (zp_uint32 k = 0; k < t.count; k++) {
        // Track bodies use up bytes too, so the stream can run out before `count` is reached. From
        // then on `held` stays put, and the tracks behind it do not make a pattern count as
        // present.
        if (in.remaining() >= TrackLengthSize)
            t.held = k + 1;
        zp_uint32 length = in.readLE16();
        t.data[k] = in.readBlock(in.pos(), length);
        if (!t.data[k])
            return Results::OutOfMemory;
        t.sizes[k] = length;
    }
    return Results::Success;
}

// A pattern is held when one of its channels names a track the file holds.
zp_sint32 buildPatterns(XModule& m, const Song& song, const ByteView& rowCounts, const ByteView& table,
                        const Tracks& t, SongContent& content)
{
    // One buffer serves every track in turn. Each track is therefore decoded twice per use, once
    // to measure the pattern's width and once to fill it, as the cells cannot be allocated before
    // the width is known.
    std::unique_ptr<LoaderUNI::Row[]> rows(new (std::nothrow) LoaderUNI::Row[LoaderUNI::TrackRows]);
    if (!rows)
        return Results::OutOfMemory;
    for (zp_uint32 p = 0; p < song.patterns; p++) {
        // As many slots as the fullest row of the pattern's tracks takes.
        zp_uint32 slots = 1;
        for (zp_uint32 c = 0; c < song.channels; c++) {
            // The table runs pattern by pattern, one word per channel: with 4 channels, pattern 2
            // and channel 1 use entry 9, at byte 18.
            const zp_uint32 k = table.le16(2 * (p * song.channels + c));
            if (k < t.held)
                content.holdPattern(p);
            if (k >= t.count)
                continue;
            LoaderUNI::decodeTrack(t.data[k].get(), t.sizes[k], rows.get());
            for (zp_uint32 r = 0; r < LoaderUNI::TrackRows; r++)
                if (1 + rows[r].slots > slots)
                    slots = 1 + rows[r].slots;
        }
        if (slots > MaxEffectSlots)
            slots = MaxEffectSlots;   // further effects of a row are dropped
        const zp_uint32 count = rowCounts.le16(2 * p);
        if (count > MaxRows)
            return Results::Unsupported;
        TXMPattern& pat = m.phead[p];
        // A pattern with no rows gets 64 empty ones; the copy below runs to `count`, so it writes
        // nothing there.
        if (!allocatePattern(pat, count ? count : 64, song.channels, slots))
            return Results::OutOfMemory;
        for (zp_uint32 c = 0; c < song.channels; c++) {
            const zp_uint32 k = table.le16(2 * (p * song.channels + c));
            // A track the file does not have leaves its channel empty.
            if (k >= t.count)
                continue;
            LoaderUNI::decodeTrack(t.data[k].get(), t.sizes[k], rows.get());
            for (zp_uint32 r = 0; r < count; r++) {
                zp_ubyte* cell = patternCell(pat, r, c);
                cell[0] = rows[r].note;
                cell[1] = rows[r].instrument;
                // Slot 0 is the volume, the effects follow from slot 1. A row with three effects
                // thus needs four slots, and rows with fewer leave zeros in the others.
                for (zp_uint32 s = 0; s < slots; s++)
                    cell[2 + 2 * s] = rows[r].slot[s][0], cell[3 + 2 * s] = rows[r].slot[s][1];
            }
        }
    }
    return Results::Success;
}

zp_sint32 readSampleData(ModuleStream& in, XModule& m)
{
    // Sample data lies back to back in slot order. The position is summed here from the header
    // lengths, so a sample's start does not depend on where the previous load left the stream. The
    // sum is 64-bit because several 32-bit lengths can exceed 32 bits.
    uint64_t at = in.pos();
    for (zp_uint32 i = 0; i < m.header.smpnum; i++) {
        TXMSample& s = m.smp[i];
        const zp_uint32 width = s.is16Bit() ? 2 : 1;
        // The length counts sample values, so 16-bit data takes twice as many bytes: 1000 values
        // occupy 2000.
        const uint64_t stored = (uint64_t)s.samplen * width;
        int flags = s.is16Bit() ? XModule::SampleData16Bit : 0;
        if (!(s.flags & MarkNotDelta))
            flags |= XModule::SampleDataDelta;
        if (s.flags & MarkUnsigned)
            flags |= XModule::SampleDataUnsigned;
        in.seek(in.offsetWithin(at));
        if (in.loadSample(m, i, flags, flags) != 0)
            return Results::Corrupt;
        at += stored;
    }
    return Results::Success;
}

} // namespace

const char* LoaderUNI::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView head = headView(buffer, fileSize);
    const zp_ubyte version = head.u8(VersionField);
    if (!head.matches(0, "UN0") || (version != '4' && version != '5'))
        return nullptr;
    // The header up to its texts is there.
    const zp_uint32 size =
        IdSize + CountsSize + (version == '5' ? RestartSize : 0) + OrderListSize + UnusedSize + FlagsSize;
    return fileSize >= size ? "UNI" : nullptr;
}

// Only exact rates match: 8413 gives 16, while 8400 gives false and leaves `finetune` untouched.
bool LoaderUNI::finetuneOfRate(zp_uint32 rate, zp_sbyte& finetune)
{
    static const struct {
        zp_uword rate;
        zp_sbyte finetune;
    } table[] = {
        {7895, -128}, {7941, -112}, {7985, -96}, {8046, -80}, {8107, -64}, {8169, -48}, {8232, -32}, {8280, -16},
        {8363, 0},    {8413, 16},   {8463, 32},  {8529, 48},  {8581, 64},  {8651, 96},  {8723, 112}, {8757, 127},
    };
    for (const auto& e : table)
        if (e.rate == rate) {
            finetune = e.finetune;
            return true;
        }
    return false;
}

// Each entry starts with a byte holding its length, itself included, in the low five bits and its
// repeats in the top three. 0x45 is an entry of 5 bytes, so up to two opcode and operand pairs,
// that fills 3 rows. Rows not reached stay empty from the initial clearing. `rows` must have room
// for TrackRows rows.
void LoaderUNI::decodeTrack(const zp_ubyte* data, zp_uint32 length, Row* rows)
{
    std::memset(rows, 0, sizeof(Row) * TrackRows);
    const ByteView v(data, length);
    zp_uint32 at = 0, row = 0;
    while (row < TrackRows && at < length) {
        const zp_ubyte h = v.u8(at);
        const zp_uint32 entryLength = h & 0x1F, repeats = h >> 5;
        // An entry of no length ends the track: every row left is empty.
        if (!entryLength)
            break;
        Row r;
        std::memset(&r, 0, sizeof r);
        const zp_uint32 end = at + entryLength < length ? at + entryLength : length;
        // A pair is taken only when both its bytes lie inside the entry and the data, so a lone
        // opcode at the end is ignored.
        for (zp_uint32 q = at + 1; q + 1 < end;) {
            const zp_ubyte op = v.u8(q++);
            if (op == OpEnd)
                break;
            const zp_ubyte x = v.u8(q++);
            auto slot = [&r](zp_ubyte effect, zp_ubyte operand) {
                // Beyond six effects a row has no room.
                if (r.slots + 1 < RowSlots) {
                    r.slot[r.slots + 1][0] = effect, r.slot[r.slots + 1][1] = operand;
                    r.slots++;
                }
            };
            switch (op) {
            case OpNote:
                // Notes move up by one because 0 means no note: 48 becomes 49. 96 is the key off,
                // and anything above 119 becomes no note.
                r.note = x == KeyOffNote ? (zp_ubyte)Notes::KeyOff : x + 1u <= 120 ? (zp_ubyte)(x + 1) : 0;
                break;
            case OpInstrument: r.instrument = (zp_ubyte)(x + 1); break;
            case 3: slot(Effects::Arpeggio, x); break;
            case 13:
                if (x)
                    slot(Effects::VolumeSlide, x);
                else
                    slot(Effects::None, 0);
                break;
            case 14: slot(Effects::PositionJump, x); break;
            case OpVolume:
                r.slot[0][0] = Effects::SetVolume, r.slot[0][1] = XModule::vol64to255(x);
                break;
            // The row number is stored as decimal digits in two nibbles: row 25 becomes 0x25.
            case 16: slot(Effects::PatternBreak, (zp_ubyte)((x / 10) * 16 + x % 10)); break;
            // The high nibble selects the extended effect and the low one is its operand: 0xC3
            // gives Extended + 12 with operand 3.
            case 17: slot((zp_ubyte)(Effects::Extended + (x >> 4)), x & 0x0F); break;
            case 18: case 19: case 25: slot(Effects::SetSpeedOrBPM, x); break;
            case 20: slot(Effects::S3MVolumeSlide, x); break;
            case 21: slot(Effects::S3MPortamentoDown, x); break;
            case 22: slot(Effects::S3MPortamentoUp, x); break;
            case 23: slot(Effects::Glissando, x); break;
            case 24: slot(Effects::MultiRetrigger, x); break;
            case 26: slot(Effects::VolumeSlide, x); break;
            case 27: slot(Effects::KeyOff, x); break;
            default: slot((zp_ubyte)(op - 3), x); break;   // 4..12: 0x01..0x09; 28 and up
            }
        }
        // An entry below two bytes describes empty rows.
        for (zp_uint32 k = 0; k <= repeats && row < TrackRows; k++)
            rows[row++] = entryLength >= 2 ? r : Row();
        // Advances by the stated length even if OpEnd stopped the pairs early, so the next entry
        // is found in either case.
        at += entryLength;
    }
}

// The steps follow the file's layout, each starting where the one before left the stream, so they
// cannot be reordered. A nonzero result from a step ends the load and is passed on.
zp_sint32 LoaderUNI::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    Song song;
    if (const zp_sint32 r = readHeader(in, hdr, song))
        return r;

    zp_uint32 made = 0;
    for (zp_uint32 i = 0; i < song.instruments; i++)
        if (const zp_sint32 r = readInstrument(in, m, song, i, made))
            return r;
    // Must be set before readSampleData, which loops over this count.
    hdr.smpnum = (zp_uword)made;

    zp_uint32 rowBytes = 2 * song.patterns;
    Bytes rowCounts = in.readBlock(in.pos(), rowBytes);
    // At most 65535 patterns times 255 channels times 2 bytes, about 33 million, so the product
    // fits 32 bits.
    zp_uint32 tableBytes = 2 * song.patterns * song.channels;
    Bytes table = rowCounts ? in.readBlock(in.pos(), tableBytes) : Bytes();
    if (!rowCounts || !table)
        return Results::OutOfMemory;
    Tracks tracks;
    if (const zp_sint32 r = readTracks(in, song, tracks))
        return r;
    SongContent content;
    if (const zp_sint32 r = buildPatterns(m, song, ByteView(rowCounts.get(), rowBytes),
                                          ByteView(table.get(), tableBytes), tracks, content))
        return r;
    // No other player reads this format; as in the others, a song whose
    // orders name none of the patterns the file holds has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    if (const zp_sint32 r = readSampleData(in, m))
        return r;

    hdr.volenvnum = (zp_uword)m.numVEnvs;
    hdr.panenvnum = (zp_uword)m.numPEnvs;
    std::strcpy(hdr.tracker, "..converted..");
    m.setDefaultPanning();
    m.postProcessSamples(false);
    return Results::Success;
}
