/*
 * Turns a PolyTracker file held in an XMFileBase into an XModule's header, instruments, samples
 * and patterns. Loading runs in a fixed order: song header, sample headers, patterns, then sample
 * data. The sample headers come before the patterns because the last pattern's size is measured
 * against the first sample's data offset. The sample data comes last, after a check that the
 * orders name a pattern with stored data. Packed patterns pass through a fixed 64 by 32 work grid
 * before they become module cells.
 */
#include "loaders/ptm/LoaderPTM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 NameSize = 28;
constexpr zp_uint32 EofMarkField = 28;
constexpr zp_uint32 VersionField = 29;
constexpr zp_uword Version = 0x0203;
constexpr zp_uint32 OrderCountField = 32;
constexpr zp_uint32 SampleCountField = 34;
constexpr zp_uint32 PatternCountField = 36;
constexpr zp_uint32 ChannelCountField = 38;
constexpr zp_uint32 SignatureField = 44;
constexpr zp_uint32 SignatureSize = 4;
constexpr zp_uint32 OrdersField = 96;
constexpr zp_uint32 PatternPointersField = 352;
constexpr zp_uint32 HeaderSize = 608;

// The tables abut: 256 order bytes from 96 end at 352, and 128 two-byte pointers from there end at
// 608, the header size. Counts within these limits keep the reads inside the header.
constexpr zp_uint32 MostOrders = 256;
constexpr zp_uint32 MostPatterns = 128;       // the pointer table's entries
constexpr zp_uint32 MostChannels = 32;        // a packed cell's channel field

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 80;
constexpr zp_uint32 SampleFlagsField = 0;
constexpr zp_uint32 FileNameField = 1;
constexpr zp_uint32 FileNameSize = 12;
constexpr zp_uint32 VolumeField = 13;
constexpr zp_uint32 C4RateField = 14;
constexpr zp_uint32 DataOffsetField = 18;
constexpr zp_uint32 LengthField = 22;
constexpr zp_uint32 LoopStartField = 26;
constexpr zp_uint32 LoopEndField = 30;
constexpr zp_uint32 SampleNameField = 48;
constexpr zp_uint32 SampleNameSize = 28;

constexpr zp_ubyte SampleTypeBits = 0x03;     // 0: no sample
constexpr zp_ubyte SampleLoops = 0x04;
constexpr zp_ubyte SamplePingPong = 0x08;
constexpr zp_ubyte Sample16Bit = 0x10;

constexpr zp_uint32 Paragraph = 16;
constexpr zp_uint32 Rows = 64;
// Shorter blocks are not unpacked at all; their pattern stays empty.
constexpr zp_uint32 SmallestPackedPattern = 16;
constexpr zp_ubyte NoteCut = 254;
constexpr zp_ubyte NoVolume = 255;

struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
// The volume cannot start at 0, since 0 is a real volume that would silence the note; 255 lies
// above 64 and so writes no volume command.
constexpr Cell EmptyCell = {0, 0, NoVolume, 0, 0};
typedef Cell Grid[Rows][MostChannels];

struct Counts {
    zp_uint32 orders, samples, patterns, channels;
};

// Any result but Success ends the load. Excess samples, patterns or channels are refused because
// those counts later index fixed tables or the grid, while an overlong order count is merely cut
// to 256.
zp_sint32 readHeader(const ByteView& h, TXMHeader& hdr, Counts& counts)
{
    if (h.le16(VersionField) != Version)
        return Results::Unsupported;
    counts.orders = h.le16(OrderCountField);
    counts.samples = h.le16(SampleCountField);
    counts.patterns = h.le16(PatternCountField);
    counts.channels = h.le16(ChannelCountField);
    if (counts.samples > MaxInstruments || counts.patterns > MostPatterns || counts.channels > MostChannels)
        return Results::Corrupt;
    if (counts.orders > MostOrders)
        counts.orders = MostOrders;

    copyText(hdr.name, sizeof hdr.name, h, 0, NameSize);
    hdr.whitespace = h.u8(EofMarkField);
    h.copy(hdr.sig, SignatureField, SignatureSize);
    hdr.ordnum = (zp_uword)counts.orders;
    for (zp_uint32 i = 0; i < counts.orders; i++)
        hdr.ord[i] = h.u8(OrdersField + i);
    hdr.insnum = (zp_uword)counts.samples;
    hdr.patnum = (zp_uword)counts.patterns;
    hdr.channum = (zp_uword)counts.channels;
    hdr.flags = HeaderFlags::AutoModeST3Instruments;
    // Global volume, speed and tempo are not read from the file, so each song starts from these
    // constants.
    hdr.mainvol = 255;
    hdr.tempo = 6;
    hdr.bpm = 125;
    return Results::Success;
}

// Header i fills record s; only a slot with a sample type and a length keeps it.
// Returns the slot's data offset.
zp_uint32 readSample(const ByteView& b, XModule& m, zp_uint32 i, zp_uint32& numSamples)
{
    // The instrument keeps its name even when its sample is dropped, so the instrument numbers in
    // pattern cells still match the header slots.
    TXMInstrument& ins = m.instr[i];
    copyText(ins.name, sizeof ins.name, b, SampleNameField, SampleNameSize);
    const zp_ubyte flags = b.u8(SampleFlagsField);
    const bool wide = flags & Sample16Bit;

    // This is the next free record. A dropped slot resets it and leaves numSamples alone, so the
    // following slot reuses it and kept samples stay consecutive.
    TXMSample& s = m.smp[numSamples];
    s = TXMSample();
    copyText(s.name, sizeof s.name, b, FileNameField, FileNameSize);
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
    s.samplen = b.le32(LengthField);
    s.loopstart = b.le32(LoopStartField);
    // The loop end names the loop's last byte.
    const int64_t loopLength = (int64_t)b.le32(LoopEndField) - s.loopstart - 1 - (wide ? 1 : 0);
    // The 64-bit signed difference goes negative when the end lies before the start, giving length
    // 0 where unsigned arithmetic would wrap to a huge value.
    s.looplen = loopLength > 0 ? (zp_uint32)loopLength : 0;
    s.pan = 128;
    s.flags = TXMSample::TakesVolume;
    if (flags & SampleLoops)
        s.type = (flags & SamplePingPong) ? 2 : 1;
    if (wide) {
        s.type |= 0x10;
        // The file counts bytes and the module counts frames: 1000 bytes become 500. The loop
        // length has to be worked out in bytes before this halving.
        s.samplen /= 2;
        s.loopstart /= 2;
        s.looplen /= 2;
    }
    clampLoop(s);
    // Tested after the halving, so a 16-bit sample of a single byte counts as empty. The
    // post-increment maps the notes to this record and then moves on to the next.
    if ((flags & SampleTypeBits) && s.samplen)
        mapAllNotes(ins, (zp_sint32)numSamples++);
    else
        s = TXMSample();
    // Returned for dropped slots too; load may still use it as the end of the last pattern.
    return b.le32(DataOffsetField);
}

// Unpacks one pattern's bytes into the grid; returns the channels its data uses.
zp_uint32 unpackPattern(const ByteView& packed, Grid& grid)
{
    ByteCursor cur(packed);
    zp_sint32 highest = -1;
    for (zp_uint32 row = 0; row < Rows && !cur.atEnd();) {
        // A zero byte ends the row. Otherwise the low five bits give the channel and the top three
        // say which fields follow: 0xE3 is channel 3 with note, instrument, effect, operand and
        // volume. The fields must be read in this order or the rest of the pattern falls out of
        // step.
        const zp_ubyte what = cur.next();
        if (!what) {
            row++;
            continue;
        }
        const zp_uint32 ch = what & 0x1F;
        // Five bits reach at most 31, inside the grid's 32 columns. A channel named twice in a row
        // keeps its earlier fields unless the later entry replaces them.
        Cell& c = grid[row][ch];
        if (what & 0x20) {
            c.note = cur.next();
            c.instrument = cur.next();
        }
        if (what & 0x40) {
            c.effect = cur.next();
            c.operand = cur.next();
        }
        if (what & 0x80)
            c.volume = cur.next();
        if ((zp_sint32)ch > highest)
            highest = (zp_sint32)ch;
    }
    // With no cells, highest is still -1 and this gives 0, which the next line raises to the
    // minimum of two channels.
    const zp_uint32 used = highest + 1;
    return used > 2 ? used : 2;
}

// The width comes from the allocated pattern, so grid cells beyond it are dropped. The volume
// column goes to the first effect pair and the PTM effect to the second.
void convertPattern(const Grid& grid, TXMPattern& pat)
{
    for (zp_uint32 r = 0; r < Rows; r++)
        for (zp_uint32 c = 0; c < pat.channum; c++) {
            const Cell& src = grid[r][c];
            zp_ubyte* dst = patternCell(pat, r, c);
            dst[0] = src.note == NoteCut ? (zp_ubyte)Notes::Cut : src.note;
            dst[1] = src.instrument;
            if (src.volume <= 64) {
                dst[2] = Effects::SetVolume;
                dst[3] = XModule::vol64to255(src.volume);
            }
            LoaderPTM::convertEffect(src.effect, src.operand, dst[4], dst[5]);
        }
}

// A pattern runs to the next one's pointer, the last to the first sample's
// data; sizes the pointers cannot give run to the end of the file.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const ByteView& h, const Counts& counts, zp_uint32 endPointer,
                       SongContent& content)
{
    Grid grid;
    for (zp_uint32 p = 0; p < counts.patterns; p++) {
        // The grid is shared by all patterns and unpacking writes just the fields present in the
        // data, so without this reset notes would leak from one pattern into the next.
        for (auto& row : grid)
            for (Cell& c : row)
                c = EmptyCell;
        const zp_uint32 pointer = h.le16(PatternPointersField + 2 * p);
        // A pattern without a pointer stays one channel of empty rows and is not reported to
        // content.
        zp_uint32 channels = 1;
        if (pointer) {
            const zp_uint32 next = p + 1 < counts.patterns ? h.le16(PatternPointersField + 2 * (p + 1)) : endPointer;
            const zp_uint32 at = pointer * Paragraph;
            // Pointers 40 and 43 give 3 * 16 = 48 bytes, read from byte 640. A next pointer that
            // is zero or not above this one cannot give a size.
            zp_uint32 size = next > pointer ? (next - pointer) * Paragraph : in.availableAt(at);
            content.holdStored(p, at, 0, size, in.size());
            Bytes packed = in.readBlock(at, size);
            if (!packed)
                return Results::OutOfMemory;
            channels = size >= SmallestPackedPattern ? unpackPattern(ByteView(packed.get(), size), grid) : 2;
            // The header's channel count caps the width; a count of zero still leaves one channel.
            if (channels > counts.channels)
                channels = counts.channels ? counts.channels : 1;
        }
        TXMPattern& pat = m.phead[p];
        if (!allocatePattern(pat, Rows, channels, 2))
            continue;   // without cells the pattern plays as silence
        convertPattern(grid, pat);
    }
    return Results::Success;
}

} // namespace

// Both outputs are cleared first, so an effect without a counterpart leaves an empty pair. Cases
// that rescale or split the operand return at once; those that break pass it on unchanged.
void LoaderPTM::convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand)
{
    outEffect = outOperand = 0;
    switch (effect) {
    case 0:
        // Effect 0 with operand 0 is an empty cell, not an arpeggio.
        if (operand)
            outEffect = Effects::Arpeggio, outOperand = operand;
        return;
    case 1: outEffect = Effects::S3MPortamentoUp; break;
    case 2: outEffect = Effects::S3MPortamentoDown; break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: outEffect = effect; break;
    case 9: outEffect = Effects::SampleOffset; break;
    case 10: outEffect = Effects::S3MVolumeSlide; break;
    case 11: outEffect = Effects::PositionJump; break;
    case 12: outEffect = Effects::SetVolume, outOperand = XModule::vol64to255(operand); return;
    case 13: outEffect = Effects::PatternBreak; break;
    case 14:
        // The high nibble picks the subcommand: 0x8A sets panning to 0xA0, while 0xC3 becomes
        // Extended + 12 with operand 3.
        if ((operand >> 4) == 8)
            outEffect = Effects::SetPanning, outOperand = (zp_ubyte)((operand & 0x0F) << 4);
        else
            outEffect = (zp_ubyte)(Effects::Extended + (operand >> 4)), outOperand = operand & 0x0F;
        return;
    case 15: outEffect = Effects::SetSpeedOrBPM; break;
    case 16: outEffect = Effects::SetGlobalVolume, outOperand = XModule::vol64to255(operand); return;
    case 17: outEffect = Effects::MultiRetrigger; break;
    case 18: outEffect = Effects::FineVibrato; break;
    default: return;   // 8 and 19 on have no meaning here
    }
    outOperand = operand;
}

const char* LoaderPTM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // Ten samples need 608 + 10 * 80 = 1408 bytes. The version is not tested here, so a file of
    // another version is recognised and then refused by load.
    const ByteView h = headView(buffer, fileSize);
    // The header and the sample headers are there.
    return h.matches(SignatureField, "PTMF") && fileSize >= HeaderSize + SampleHeaderSize * h.le16(SampleCountField)
               ? "PTM"
               : nullptr;
}

zp_sint32 LoaderPTM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize];
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    Counts counts;
    if (const zp_sint32 r = readHeader(h, hdr, counts))
        return r;

    zp_uint32 tableSize = counts.samples * SampleHeaderSize;
    Bytes table = in.readBlock(HeaderSize, tableSize);
    if (!table)
        return Results::OutOfMemory;
    const ByteView t(table.get(), tableSize);
    // Indexed by kept sample, not by header slot, to match the numbering in module->smp.
    zp_uint32 dataOffsets[MaxInstruments] = {};
    zp_uint32 numSamples = 0, firstData = 0;
    for (zp_uint32 i = 0; i < counts.samples; i++) {
        zp_ubyte raw[SampleHeaderSize];
        t.copy(raw, i * SampleHeaderSize, SampleHeaderSize);
        const zp_uint32 kept = numSamples;
        const zp_uint32 offset = readSample(ByteView(raw, SampleHeaderSize), *module, i, numSamples);
        // A grown count is the sign that readSample kept the slot.
        if (numSamples != kept)
            dataOffsets[kept] = offset;
        if (!firstData)
            firstData = offset;
    }
    hdr.smpnum = (zp_uword)numSamples;

    SongContent content;
    // The byte offset becomes a paragraph number to compare with the pattern pointers. Without any
    // sample offset it is 0, and the last pattern runs to the end of the file.
    if (const zp_sint32 r = readPatterns(in, *module, h, counts, firstData / Paragraph, content))
        return r;
    // A song whose orders name none of the patterns the file holds (a header
    // of zeros, a head cut before the patterns) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // A sample whose data lies nowhere has nothing to play.
    for (zp_uint32 s = 0; s < numSamples; s++) {
        TXMSample& x = module->smp[s];
        // The seek also places the stream for loadSample below, so it must stay directly before
        // it.
        if (!dataOffsets[s] || !in.seek(dataOffsets[s])) {
            x.samplen = x.loopstart = x.looplen = 0;
            // Clears the loop bits but keeps the 16-bit flag. The record itself remains, since
            // instruments already refer to it by number.
            x.type &= ~3;
            continue;
        }
        // The first flag set is for 8-bit data, the second for 16-bit data, whose deltas run from
        // byte to byte. One failed sample fails the whole load.
        if (in.loadSample(*module, s, XModule::SampleDataDelta, XModule::SampleDataByteDelta | XModule::SampleData16Bit) !=
            Results::Success)
            return Results::Corrupt;
    }

    std::strcpy(hdr.tracker, "Polytracker");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
