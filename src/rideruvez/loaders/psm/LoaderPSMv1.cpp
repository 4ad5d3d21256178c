/*
 * Loads a module whose head points at an order list, a table of sample headers and a run of packed
 * patterns. load reads the head into a Layout, then the orders and the sample headers, and keeps
 * each sample's data offset aside. readPatterns next unpacks every pattern into a shared grid of
 * raw cells and converts it from there. The sample data come last, after the check that the orders
 * name a pattern the file holds, so a file that fails it is refused before any sample data are
 * loaded.
 */
#include "loaders/psm/LoaderPSMv1.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 20;
constexpr zp_uint32 SpeedField = 67;
constexpr zp_uint32 TempoField = 68;
constexpr zp_uint32 OrderCountField = 72;
constexpr zp_uint32 PatternCountField = 74;
constexpr zp_uint32 SampleCountField = 76;
constexpr zp_uint32 OrdersOffsetField = 82;
constexpr zp_uint32 PatternsOffsetField = 90;
constexpr zp_uint32 SamplesOffsetField = 94;
constexpr zp_uint32 HeaderSize = 98;

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 64;
constexpr zp_uint32 SampleNameSize = 12;
constexpr zp_uint32 InstrumentNameField = 13;
constexpr zp_uint32 InstrumentNameSize = 22;
constexpr zp_uint32 DataOffsetField = 37;
constexpr zp_uint32 SampleNumberField = 45;
constexpr zp_uint32 FlagsField = 47;
constexpr zp_uint32 LengthField = 48;
constexpr zp_uint32 LoopStartField = 52;
constexpr zp_uint32 LoopEndField = 56;
constexpr zp_uint32 FinetuneField = 60;
constexpr zp_uint32 VolumeField = 61;
constexpr zp_uint32 C4RateField = 62;
constexpr zp_ubyte SampleLoops = 0x80;

// A pattern: its size (these four bytes included), rows, channels, packed rows.
constexpr zp_uint32 PatternHeadSize = 4;
// A pattern's row count is a single byte, so this grid has room for every row a pattern can keep.
constexpr zp_uint32 GridRows = 256;
constexpr zp_uint32 GridChannels = 32;
// Five bits give channels 0 to 31, so a masked channel always lies inside GridChannels.
constexpr zp_ubyte ChannelBits = 0x1F;
constexpr zp_ubyte HasNote = 0x80;
constexpr zp_ubyte HasVolume = 0x40;
constexpr zp_ubyte HasEffect = 0x20;
constexpr zp_ubyte NoVolume = 255;
constexpr zp_ubyte NoteCut = 254;
constexpr zp_uint32 NoteOffset = 24;
constexpr zp_uint32 Slots = 3;
constexpr zp_uint32 DefaultRows = 64;

// One cell in the file's own codes; nothing is translated before convertCell.
struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
// Volume cannot use 0 for "none", since 0 is a real volume. 255 lies above 64, so convertCell
// writes no volume command for it.
constexpr Cell EmptyCell = {0, 0, NoVolume, 0, 0};

struct Layout {
    zp_uint32 orders, patterns, samples;
    zp_uint32 ordersAt, patternsAt, samplesAt;
};

// Each count is taken from one byte, so none exceeds 255 and the 256 data offsets in load suffice.
// The channel count is not set here: readPatterns raises it to the widest pattern it finds.
void readHeader(const ByteView& h, TXMHeader& hdr, Layout& l)
{
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    hdr.mainvol = 255;
    l.orders = h.u8(OrderCountField);
    l.patterns = h.u8(PatternCountField);
    l.samples = h.u8(SampleCountField);
    l.ordersAt = h.le32(OrdersOffsetField);
    l.patternsAt = h.le32(PatternsOffsetField);
    l.samplesAt = h.le32(SamplesOffsetField);
    hdr.patnum = (zp_uword)l.patterns;
    hdr.smpnum = (zp_uword)l.samples;
}

// Sample i goes to the instrument its number names; returns its data offset
// (0: the slot keeps nothing).
zp_uint32 readSample(const ByteView& b, XModule& m, zp_uint32 i, zp_uint32& instruments)
{
    // Read as signed, so lengths from 0x80000000 up turn negative and are refused along with empty
    // ones.
    const zp_sint32 length = (zp_sint32)b.le32(LengthField);
    const zp_uint32 number = b.u8(SampleNumberField);
    // Number 0 would name no instrument.
    if (length <= 0 || number == 0)
        return 0;
    // Instrument numbers count from 1. When two samples name the same instrument, the later one
    // overwrites its name and note mapping.
    TXMInstrument& ins = m.instr[number - 1];
    copyText(ins.name, sizeof ins.name, b, InstrumentNameField, InstrumentNameSize);
    mapAllNotes(ins, (zp_sint32)i);
    // Tracks the highest number, not how many there are: samples numbered 3 and 5 give 5
    // instruments, of which 1, 2 and 4 stay empty.
    if (number > instruments)
        instruments = number;

    TXMSample& s = m.smp[i];
    copyText(s.name, sizeof s.name, b, 0, SampleNameSize);
    s.samplen = (zp_uint32)length;
    s.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    // The loop end is exclusive here: 100 to 300 is 200 frames. The comparison keeps the unsigned
    // difference from wrapping when the end comes first.
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    if ((zp_sint32)loopEnd > 0 && (b.u8(FlagsField) & SampleLoops))
        s.type = 1;
    clampLoop(s);
    // The finetune scales the rate. A table entry of 8363 leaves it as it is, and a larger one
    // raises it. Multiplying before dividing keeps the fraction.
    const zp_uint32 rate = b.le16(C4RateField) * XModule::sfinetunes[b.u8(FinetuneField) & 15] / 8363;
    XModule::convertc4spd(rate, &s.finetune, &s.relnote);
    return b.le32(DataOffsetField);
}

// Unpacks rows until the data end or the grid's last row; returns the
// highest channel used plus one.
zp_uint32 unpackPattern(const ByteView& packed, Cell (*grid)[GridChannels])
{
    // A zero byte ends a row; any other byte holds a channel and flags for what follows. 0xE3
    // means channel 3 with note and instrument, volume, then effect and operand, five more bytes
    // in all.
    ByteCursor cur(packed);
    zp_uint32 used = 0;
    // The row moves on only at a zero byte, because one row can hold an entry for each of several
    // channels.
    for (zp_uint32 row = 0; row < GridRows && !cur.atEnd();) {
        const zp_ubyte what = cur.next();
        if (!what) {
            row++;
            continue;
        }
        const zp_uint32 ch = what & ChannelBits;
        Cell& c = grid[row][ch];
        if (what & HasNote) {
            c.note = cur.next();
            c.instrument = cur.next();
        }
        if (what & HasVolume)
            c.volume = cur.next();
        if (what & HasEffect) {
            c.effect = cur.next();
            c.operand = cur.next();
        }
        // A channel counts as used even when its byte carries no flags and so brings no values.
        if (ch + 1 > used)
            used = ch + 1;
    }
    return used;
}

void convertCell(const Cell& src, zp_ubyte* dst)
{
    // The cut code must be tested first; as a note number, 254 would fall outside the range and be
    // dropped. Notes 1 to 96 become 25 to 120, and higher ones are left out.
    if (src.note == NoteCut)
        dst[0] = Notes::Cut;
    else if (src.note && src.note + NoteOffset <= 120)
        dst[0] = (zp_ubyte)(src.note + NoteOffset);
    dst[1] = src.instrument;
    // Values from 65 up, NoVolume among them, write no volume command.
    if (src.volume <= 64) {
        dst[2] = Effects::SetVolume;
        dst[3] = XModule::vol64to255(src.volume);
    }
    LoaderPSMv1::convertEffect(src.effect, src.operand, dst);
}

// Patterns follow one another, each as long as its size says.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const Layout& l, SongContent& content)
{
    // One grid of 256 by 32 cells serves all patterns. It is about 40 KB, so it lives on the heap.
    std::unique_ptr<Cell[][GridChannels]> grid(new (std::nothrow) Cell[GridRows][GridChannels]);
    if (!grid)
        return Results::OutOfMemory;
    TXMHeader& hdr = m.header;
    // 64 bits wide, so that adding up sizes from a large start offset cannot wrap.
    uint64_t at = l.patternsAt;
    for (zp_uint32 p = 0; p < l.patterns; p++) {
        zp_ubyte head[PatternHeadSize] = {};
        in.seek(in.offsetWithin(at));
        in.read(head, PatternHeadSize);
        const ByteView h(head, PatternHeadSize);
        const zp_uint32 size = h.le16(0);
        zp_uint32 rows = h.u8(2);
        const zp_uint32 channels = h.u8(3);
        // unpackPattern writes only the values its flags announce, so without this reset a cell
        // would keep what the previous pattern left there.
        for (zp_uint32 r = 0; r < GridRows; r++)
            for (zp_uint32 c = 0; c < GridChannels; c++)
                grid[r][c] = EmptyCell;
        // The size counts the head; the bytes it claims past the data read as row ends.
        zp_uint32 count = size > PatternHeadSize ? size - PatternHeadSize : 0;
        Bytes packed = in.readBlock(in.offsetWithin(at + PatternHeadSize), count);
        if (!packed)
            return Results::OutOfMemory;
        content.holdStored(p, at, PatternHeadSize, size > PatternHeadSize ? size - PatternHeadSize : 0, in.size());
        const zp_uint32 used = unpackPattern(ByteView(packed.get(), count), grid.get());
        // Channels beyond the stated count or beyond the last one used are dropped: 8 stated and 5
        // used give 5. An empty pattern still gets one channel.
        zp_uint32 width = channels < used ? channels : used;
        if (width == 0)
            width = 1;
        if (width > hdr.channum)
            hdr.channum = (zp_uword)width;
        // A pattern without rows is an empty one of the usual length.
        if (rows == 0)
            rows = DefaultRows;
        TXMPattern& pat = m.phead[p];
        if (!allocatePattern(pat, rows, width, Slots))
            return Results::OutOfMemory;
        for (zp_uint32 r = 0; r < rows; r++)
            for (zp_uint32 c = 0; c < width; c++)
                convertCell(grid[r][c], patternCell(pat, r, c));
        // Moves by the stored size, which includes the head: a pattern at 1000 with size 300 has
        // 296 packed bytes from 1004, and the next begins at 1300.
        at += size;
    }
    return Results::Success;
}

} // namespace

// The effect goes to bytes 4 and 5 of the cell; bytes 6 and 7 are written only for effects that
// need two commands. Bytes 2 and 3 belong to the volume and are not touched.
void LoaderPSMv1::convertEffect(zp_ubyte effect, zp_ubyte x, zp_ubyte* cell)
{
    zp_ubyte& e1 = cell[4];
    zp_ubyte& o1 = cell[5];
    zp_ubyte& e2 = cell[6];
    zp_ubyte& o2 = cell[7];
    e1 = effect;
    o1 = x;
    switch (effect) {
    case 1: e1 = Effects::FineVolumeSlideUp; break;
    // Volumes of 0..64 in the file span 0..255 in the module, so volume slides are scaled by 4: an
    // operand of 5 becomes 20.
    case 2: e1 = Effects::SharedVolumeSlideUp, o1 = (zp_ubyte)(x * 4); break;
    case 3: e1 = Effects::FineVolumeSlideDown; break;
    case 4: e1 = Effects::SharedVolumeSlideDown, o1 = (zp_ubyte)(x * 4); break;
    case 10: e1 = Effects::FinePortamentoUp; break;
    case 11: e1 = Effects::PortamentoUp; break;
    case 12: e1 = Effects::FinePortamentoDown; break;
    case 13: e1 = Effects::PortamentoDown; break;
    case 14: e1 = Effects::TonePortamento; break;
    case 15: e1 = Effects::Glissando; break;
    case 16:
    case 17:
        // One file effect does two things here. Its single operand belongs to the slide, so the
        // portamento gets 0 and the slide goes to the second slot.
        e1 = Effects::TonePortamento, o1 = 0;
        e2 = effect == 16 ? Effects::SharedVolumeSlideUp : Effects::SharedVolumeSlideDown, o2 = (zp_ubyte)(x * 4);
        break;
    case 20: e1 = Effects::Vibrato; break;
    case 21: e1 = Effects::VibratoWaveform; break;
    case 22:
    case 23:
        e1 = Effects::Vibrato, o1 = 0;
        e2 = effect == 22 ? Effects::SharedVolumeSlideUp : Effects::SharedVolumeSlideDown, o2 = (zp_ubyte)(x * 4);
        break;
    case 30: e1 = Effects::Tremolo; break;
    case 31: e1 = Effects::TremoloWaveform; break;
    case 40: e1 = Effects::SampleOffset; break;
    case 41: e1 = Effects::MultiRetrigger; break;
    case 42: e1 = Effects::NoteCut; break;
    case 43: e1 = Effects::NoteDelay; break;
    case 50: e1 = Effects::PositionJump; break;
    case 51: e1 = Effects::PatternBreak; break;
    case 52: e1 = Effects::PatternLoop; break;
    case 53: e1 = Effects::PatternDelay; break;
    case 60: e1 = Effects::SetTicksPerRow; break;
    case 61: e1 = Effects::SetTempo; break;
    case 70: e1 = Effects::Arpeggio; break;
    case 71: e1 = Effects::SetFinetune; break;
    // Spreads 0..15 over the full range: 8 becomes 136 and 15 becomes 255.
    case 72: e1 = Effects::SetPanning, o1 = (zp_ubyte)(x * 17); break;
    default: break;   // passed through as the module's own code
    }
}

const char* LoaderPSMv1::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The byte 0xFE behind "PSM" tells this layout from the chunked one, which has a blank there.
    return h.matches(0, "PSM") && h.u8(3) == 0xFE && fileSize >= HeaderSize ? "PSMv1" : nullptr;
}

zp_sint32 LoaderPSMv1::load(XMFileBase& f, XModule* module)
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
    hdr.ordnum = (zp_uword)l.orders;
    ByteView(list.get(), orders).copy(hdr.ord, 0, l.orders);

    zp_uint32 tableSize = l.samples * SampleHeaderSize;
    Bytes table = in.readBlock(in.offsetWithin(l.samplesAt), tableSize);
    if (!table)
        return Results::OutOfMemory;
    const ByteView t(table.get(), tableSize);
    zp_uint32 dataOffsets[256] = {};
    zp_uint32 instruments = 0;
    for (zp_uint32 i = 0; i < l.samples; i++) {
        zp_ubyte raw[SampleHeaderSize];
        t.copy(raw, i * SampleHeaderSize, SampleHeaderSize);
        dataOffsets[i] = readSample(ByteView(raw, SampleHeaderSize), *module, i, instruments);
    }
    // At least one instrument is reported, even when no sample header was usable.
    hdr.insnum = (zp_uword)(instruments ? instruments : 1);

    SongContent content;
    if (const zp_sint32 r = readPatterns(in, *module, l, content))
        return r;
    // Other players refuse a file that holds none of the patterns its orders
    // name, or play nothing of it; they take one that lacks its sample data.
    if (!content.ordersNameHeldPattern(hdr, orders))
        return Results::Corrupt;

    // Data offsets past the file leave their samples without data.
    for (zp_uint32 i = 0; i < l.samples; i++) {
        TXMSample& s = module->smp[i];
        if (!s.samplen)
            continue;
        // Offset 0 means no data. Such a sample is emptied and loses its loop bits, so nothing
        // loops over frames that are not there, and the load goes on.
        if (!dataOffsets[i] || !in.seek(dataOffsets[i])) {
            s.samplen = s.loopstart = s.looplen = 0;
            s.type &= ~3;
            continue;
        }
        if (in.loadSample(*module, i, XModule::SampleDataDelta, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }

    // Called only now, when the channel count has its final value from readPatterns.
    module->setDefaultPanning();
    module->postProcessSamples(false);
    std::strcpy(hdr.tracker, "Epic Megagames MASI <old>");
    return Results::Success;
}
