#include "loaders/s3m/LoaderS3M.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header; the order list and the paragraph pointers follow it.
constexpr zp_uint32 NameSize = 28;
constexpr zp_uint32 WhitespaceField = 28;
constexpr zp_uint32 FileTypeField = 29;       // 16: a module
constexpr zp_uint32 OrderCountField = 32;
constexpr zp_uint32 InstrumentCountField = 34;
constexpr zp_uint32 PatternCountField = 36;
constexpr zp_uint32 SongFlagsField = 38;
constexpr zp_uint32 CreatedWithField = 40;
constexpr zp_uint32 SignatureField = 44;
constexpr zp_uint32 GlobalVolumeField = 48;
constexpr zp_uint32 SpeedField = 49;
constexpr zp_uint32 TempoField = 50;
constexpr zp_uint32 ChannelSettingsField = 64;   // 32 bytes, 255 ends the list
constexpr zp_uint32 HeaderSize = 96;

constexpr zp_ubyte ModuleFileType = 16;
constexpr zp_uword SongFastSlides = 0x40;
constexpr zp_uword FastSlidesVersion = 0x1300;  // Scream Tracker 3.00 slid on tick 0 always
constexpr zp_ubyte UnusedChannel = 255;

// An instrument record, found at its paragraph pointer.
constexpr zp_uint32 InstrumentTypeField = 0;     // 0 empty, 1 sample, above: AdLib
constexpr zp_uint32 FileNameField = 1;
constexpr zp_uint32 FileNameSize = 12;
constexpr zp_uint32 DataParagraphHighField = 13;
constexpr zp_uint32 DataParagraphField = 14;
constexpr zp_uint32 LengthField = 16;
constexpr zp_uint32 LoopStartField = 20;
constexpr zp_uint32 LoopEndField = 24;
constexpr zp_uint32 VolumeField = 28;
constexpr zp_uint32 PackingField = 30;           // 4: ADPCM
constexpr zp_uint32 SampleFlagsField = 31;
constexpr zp_uint32 C4SpeedField = 32;
constexpr zp_uint32 InstrumentNameField = 48;
constexpr zp_uint32 InstrumentNameSize = 28;
constexpr zp_uint32 InstrumentSize = 80;

constexpr zp_ubyte InstrumentEmpty = 0;
constexpr zp_ubyte InstrumentSample = 1;
constexpr zp_ubyte PackingADPCM = 4;
constexpr zp_ubyte SampleLoops = 0x01;
constexpr zp_ubyte Sample16Bit = 0x04;
constexpr zp_ubyte ADPCMMark = 0xAD;

constexpr zp_uint32 Paragraph = 16;
constexpr zp_uint32 PackedSizeSize = 2;      // a pattern's packed size, which counts itself
constexpr zp_uint32 MaxS3MChannels = 32;
constexpr zp_uint32 Rows = 64;
// The most 64 rows of 32 cells take when packed: a channel byte and five
// more per cell, and each row's end.
constexpr zp_uint32 MaxPackedPattern = Rows * (MaxS3MChannels * 6 + 1);

// The song header's counts the later steps need.
struct Counts {
    zp_uint32 orders, instruments, patterns, channels;
};

// Where an instrument slot's sample data lies and the sample it became (-1 none).
struct SampleSlot {
    zp_uint32 dataOffset;
    zp_sint32 sample;
};

// One unpacked cell of the work grid.
struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
constexpr Cell EmptyCell = {255, 0, 255, 255, 0};
typedef Cell Grid[Rows][MaxS3MChannels];

zp_ubyte convertNote(zp_ubyte n)
{
    if (n == 254)
        return Notes::Cut;
    if (n == 255)
        return 0;
    const zp_uint32 note = (n >> 4) * 12u + (n & 0x0F) + 1u;
    return note > 120 ? 0 : (zp_ubyte)note;
}

zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Counts& counts)
{
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    if (h.u8(FileTypeField) != ModuleFileType)
        return Results::Unsupported;
    counts.orders = h.le16(OrderCountField);
    counts.instruments = h.le16(InstrumentCountField);
    counts.patterns = h.le16(PatternCountField);
    if (counts.instruments > MaxInstruments || counts.patterns > MaxPatterns)
        return Results::Corrupt;

    copyText(hdr.name, sizeof hdr.name, h, 0, NameSize);
    hdr.whitespace = h.u8(WhitespaceField);
    // Volume slides act on tick 0 in files of Scream Tracker 3.00 or with the song's flag.
    const bool fastSlides =
        h.le16(CreatedWithField) == FastSlidesVersion || (h.le16(SongFlagsField) & SongFastSlides);
    hdr.flags = HeaderFlags::AutoModeST3Instruments | HeaderFlags::ST3VolumeSlides | HeaderFlags::NoteCutZeroIgnored;
    if (fastSlides)
        hdr.flags |= HeaderFlags::VolumeSlidesOnFirstTick;
    h.copy(hdr.sig, SignatureField, 4);
    hdr.mainvol = XModule::vol64to255(h.u8(GlobalVolumeField));
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);

    zp_uint32 channels = 0;
    while (channels < MaxS3MChannels && h.u8(ChannelSettingsField + channels) != UnusedChannel)
        channels++;
    counts.channels = channels;
    hdr.channum = (zp_uword)channels;
    return Results::Success;
}

// Instrument slot j: only those with sample data make samples, numbered
// consecutively; AdLib voices have nothing to play.
void readInstrument(ModuleStream& in, XModule& m, zp_uint32 j, zp_uint32 pointer, SampleSlot& slot,
                    zp_uint32& numSamples)
{
    slot.sample = -1;
    if (!pointer)
        return;
    zp_ubyte raw[InstrumentSize];
    in.seek(pointer * Paragraph);
    in.read(raw, InstrumentSize);
    const ByteView b(raw, InstrumentSize);
    TXMInstrument& ins = m.instr[j];
    const zp_ubyte type = b.u8(InstrumentTypeField);
    if (type > InstrumentSample)
        return;
    copyText(ins.name, sizeof ins.name, b, InstrumentNameField, InstrumentNameSize);
    if (type == InstrumentEmpty)
        return;

    TXMSample s = TXMSample();
    copyText(s.name, sizeof s.name, b, FileNameField, FileNameSize);
    s.pan = 128;
    s.flags = TXMSample::TakesVolume;
    s.samplen = b.le32(LengthField);
    s.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    s.res = b.u8(PackingField) == PackingADPCM ? ADPCMMark : 0;
    const zp_ubyte flags = b.u8(SampleFlagsField);
    s.type = (flags & SampleLoops) ? 1 : 0;
    // 16-bit lengths and loops count frames, as the files hold them.
    if (flags & Sample16Bit)
        s.type |= 0x10;
    XModule::convertc4spd(b.le32(C4SpeedField), &s.finetune, &s.relnote);
    slot.dataOffset = ((zp_uint32)b.u8(DataParagraphHighField) << 16 | b.le16(DataParagraphField)) * Paragraph;
    if (slot.dataOffset && s.samplen) {
        m.smp[numSamples] = s;
        mapAllNotes(ins, (zp_sint32)numSamples);
        slot.sample = (zp_sint32)numSamples++;
    }
}

// Unpacks pattern p, at the pointer, into the grid; returns the width its
// data uses (at least 1, at most the song's channels). A pattern without
// pointer is one channel of empty rows, and not one the file holds.
zp_sint32 unpackPattern(ModuleStream& in, zp_uint32 p, zp_uint32 pointer, zp_uint32 channels, Grid& grid,
                        zp_uint32& width, SongContent& content)
{
    for (auto& row : grid)
        for (Cell& c : row)
            c = EmptyCell;
    width = 1;
    if (!pointer)
        return Results::Success;
    in.seek(pointer * Paragraph);
    // Many writers store the packed size short, some by whole cells, so the
    // rows are read until the 64th ends (within the file), whatever it says.
    const zp_uint32 packedSize = in.readLE16();   // counts itself
    zp_uint32 bodySize = packedSize > PackedSizeSize ? packedSize - PackedSizeSize : 0;
    content.holdStored(p, (uint64_t)pointer * Paragraph, PackedSizeSize, bodySize, in.size());
    if (bodySize < MaxPackedPattern)
        bodySize = MaxPackedPattern;
    Bytes body = in.readBlock(pointer * Paragraph + PackedSizeSize, bodySize);
    if (!body)
        return Results::OutOfMemory;
    ByteCursor cur(ByteView(body.get(), bodySize));
    zp_sint32 highest = -1;
    for (zp_uint32 row = 0; row < Rows && !cur.atEnd();) {
        const zp_ubyte what = cur.next();
        if (!what) {
            row++;
            continue;
        }
        const zp_uint32 ch = what & 0x1F;
        Cell& c = grid[row][ch];
        if (what & 0x20) {
            c.note = cur.next();
            c.instrument = cur.next();
        }
        if (what & 0x40)
            c.volume = cur.next();
        if (what & 0x80) {
            c.effect = cur.next();
            c.operand = cur.next();
        }
        if ((what & 0xE0) && (zp_sint32)ch > highest)
            highest = (zp_sint32)ch;
    }
    // A body without cells gives two channels.
    width = highest >= 0 ? (zp_uint32)highest + 1 : 2;
    if (width > channels)
        width = channels;
    if (width == 0)
        width = 1;
    return Results::Success;
}

void convertPattern(const Grid& grid, TXMPattern& pat)
{
    for (zp_uint32 r = 0; r < Rows; r++)
        for (zp_uint32 c = 0; c < pat.channum; c++) {
            const Cell& src = grid[r][c];
            zp_ubyte* dst = patternCell(pat, r, c);
            dst[0] = convertNote(src.note);
            dst[1] = src.instrument;
            if (src.volume <= 64) {
                dst[2] = Effects::SetVolume;
                dst[3] = XModule::vol64to255(src.volume);
            }
            LoaderS3M::convertEffect(src.effect, src.operand, dst[4], dst[5]);
        }
}

// Every pattern is as wide as its data; the song as wide as its widest pattern.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const ByteView& t, zp_uint32 pointers, const Counts& counts,
                       SongContent& content)
{
    Grid grid;
    zp_uint32 widest = 0;
    for (zp_uint32 p = 0; p < counts.patterns; p++) {
        zp_uint32 width;
        if (const zp_sint32 r = unpackPattern(in, p, t.le16(pointers + 2 * p), counts.channels, grid, width, content))
            return r;
        if (width > widest)
            widest = width;
        TXMPattern& pat = m.phead[p];
        if (!allocatePattern(pat, Rows, width, 2))
            continue;   // without cells the pattern plays as silence
        convertPattern(grid, pat);
    }
    TXMHeader& hdr = m.header;
    if (widest < hdr.channum)
        hdr.channum = (zp_uword)widest;
    hdr.patnum = (zp_uword)counts.patterns;
    return Results::Success;
}

// Unsigned data, or ADPCM behind its table.
zp_sint32 readSampleData(ModuleStream& in, XModule& m, const SampleSlot* slots, zp_uint32 count)
{
    for (zp_uint32 j = 0; j < count; j++) {
        if (slots[j].sample < 0)
            continue;
        TXMSample& s = m.smp[slots[j].sample];
        const bool adpcm = s.res == ADPCMMark;
        in.seek(slots[j].dataOffset);
        const int flags8 = adpcm ? XModule::SampleDataADPCM : XModule::SampleDataUnsigned;
        const int flags16 = flags8 | XModule::SampleData16Bit;
        if (in.loadSample(m, (zp_uint32)slots[j].sample, flags8, flags16,
                          adpcm ? SampleStorage::ADPCM : SampleStorage::Plain) != Results::Success)
            return Results::Corrupt;
        s.res = 0;
    }
    return Results::Success;
}

} // namespace

const char* LoaderS3M::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(SignatureField, "SCRM"))
        return nullptr;
    // The header, the order list and the paragraph pointers are there.
    const zp_uint32 tables =
        HeaderSize + h.le16(OrderCountField) + 2u * (h.le16(InstrumentCountField) + h.le16(PatternCountField));
    return fileSize >= tables ? "S3M" : nullptr;
}

void LoaderS3M::convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand)
{
    // By letter, A = 1; M, N and P (channel volume and panning slides of
    // later trackers) have no meaning here.
    static const zp_ubyte codes[24] = {
        Effects::None,           Effects::SetTicksPerRow,    Effects::PositionJump,
        Effects::PatternBreak,   Effects::S3MVolumeSlide,    Effects::S3MPortamentoDown,
        Effects::S3MPortamentoUp, Effects::TonePortamento,   Effects::Vibrato,
        Effects::Tremor,         Effects::Arpeggio,          Effects::VibratoVolumeSlide,
        Effects::TonePortamentoVolumeSlide, Effects::None,   Effects::None,
        Effects::SampleOffset,   Effects::None,              Effects::MultiRetrigger,
        Effects::Tremolo,        Effects::None,              Effects::SetTempo,
        Effects::FineVibrato,    Effects::SetGlobalVolume,   Effects::S3MGlobalVolumeSlide,
    };
    outEffect = Effects::None;
    outOperand = 0;
    if (effect >= sizeof codes)
        return;
    if (effect == 19) {   // S: the high nibble picks the command
        const zp_ubyte y = operand & 0x0F;
        switch (operand >> 4) {
        case 0x8: outEffect = Effects::SetPanning, outOperand = y == 15 ? 255 : (zp_ubyte)(y * 16); break;
        case 0xB: outEffect = Effects::PatternLoop, outOperand = y; break;
        case 0xC: outEffect = Effects::NoteCut, outOperand = y; break;
        case 0xD: outEffect = Effects::NoteDelay, outOperand = y; break;
        case 0xE: outEffect = Effects::PatternDelay, outOperand = y; break;
        default: break;
        }
        return;
    }
    if (codes[effect] == Effects::None)
        return;
    outEffect = codes[effect];
    outOperand = effect == 22 ? XModule::vol64to255(operand) : operand;
}

zp_sint32 LoaderS3M::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    Counts counts;
    if (const zp_sint32 r = readHeader(in, hdr, counts))
        return r;

    // Orders, then the instrument and pattern paragraph pointers.
    zp_uint32 tableBytes = counts.orders + 2 * counts.instruments + 2 * counts.patterns;
    Bytes tables = in.readBlock(HeaderSize, tableBytes);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView t(tables.get(), tableBytes);
    readOrders(hdr, t, counts.orders);
    const zp_uint32 insPointers = counts.orders;
    const zp_uint32 patPointers = counts.orders + 2 * counts.instruments;

    SampleSlot slots[MaxInstruments] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < counts.instruments; j++)
        readInstrument(in, *module, j, t.le16(insPointers + 2 * j), slots[j], numSamples);
    hdr.insnum = (zp_uword)counts.instruments;

    SongContent content;
    if (const zp_sint32 r = readPatterns(in, *module, t, patPointers, counts, content))
        return r;
    // A song whose orders name none of the patterns the file holds (a header
    // of zeros, a head cut before the patterns) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    if (const zp_sint32 r = readSampleData(in, *module, slots, counts.instruments))
        return r;
    hdr.smpnum = (zp_uword)numSamples;

    std::strcpy(hdr.tracker, "Screamtracker 3");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
