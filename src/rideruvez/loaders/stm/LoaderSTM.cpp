#include "loaders/stm/LoaderSTM.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 NameSize = 20;
constexpr zp_uint32 TagField = 20;
constexpr zp_uint32 TagSize = 8;
constexpr zp_uint32 StmikSignatureField = 60;
constexpr zp_uint32 TempoField = 32;          // speed in the high nibble
constexpr zp_uint32 PatternCountField = 33;
constexpr zp_uint32 GlobalVolumeField = 34;
constexpr zp_uint32 HeaderSize = 48;

// 31 sample headers follow the song header.
constexpr zp_uint32 SampleSlots = 31;
constexpr zp_uint32 SampleHeaderSize = 32;
constexpr zp_uint32 SampleNameSize = 12;
constexpr zp_uint32 DataParagraphField = 14;
constexpr zp_uint32 LengthField = 16;
constexpr zp_uint32 LoopStartField = 18;
constexpr zp_uint32 LoopEndField = 20;
constexpr zp_uint32 VolumeField = 22;
constexpr zp_uint32 C4RateField = 24;

constexpr zp_uint32 OrdersField = HeaderSize + SampleSlots * SampleHeaderSize;   // 1040
constexpr zp_uint32 OrderListSize = 128;
constexpr zp_uint32 PatternsField = OrdersField + OrderListSize;                 // 1168

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 Channels = 4;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 PatternSize = Rows * Channels * CellSize;
constexpr zp_uint32 Paragraph = 16;

constexpr zp_ubyte OrderEnd = 99;
constexpr zp_ubyte NoNote = 255;
constexpr zp_uint32 ShortestSample = 32;       // shorter ones are dropped
constexpr zp_uword NoLoopEnd = 0xFFFF;
// The tracker's C-4 rate word counts against 8448 Hz where the module counts 8363.
constexpr zp_uint32 FileC4Rate = 8448;
constexpr zp_uint32 ModuleC4Rate = 8363;
// An empty cell as the tracker writes it: no note, no instrument, volume 65.
constexpr zp_ubyte EmptyCell[CellSize] = {0xFF, 0x01, 0x80, 0x00};

} // namespace

void LoaderSTM::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // The players bound what they play, so octaves past the table pass unchecked.
    dst[0] = src[0] == NoNote ? 0 : (zp_ubyte)((src[0] >> 4) * 12 + (src[0] & 0x0F) + 25);
    dst[1] = src[1] >> 3;
    const zp_uint32 volume = (src[2] >> 4) * 8u + (src[1] & 7u);
    if (volume <= 64) {
        dst[2] = Effects::SetVolume;
        dst[3] = XModule::vol64to255(volume);
    }
    // B jumps to an order, as in Scream Tracker 3 (pattern_jump_st2_break.stm
    // plays B02 beside C00).
    static const zp_ubyte codes[16] = {
        Effects::Arpeggio,        Effects::SetTicksPerRow,    Effects::PositionJump,
        Effects::PatternBreak,    Effects::S3MVolumeSlide,    Effects::S3MPortamentoDown,
        Effects::S3MPortamentoUp, Effects::TonePortamento,    Effects::Vibrato,
        Effects::Tremor,          Effects::Arpeggio,          Effects::VibratoVolumeSlide,
        Effects::TonePortamentoVolumeSlide, Effects::Tremolo, Effects::SampleOffset,
        Effects::SampleOffset,
    };
    const zp_ubyte effect = src[2] & 0x0F, operand = src[3];
    if (effect == 0 && operand == 0)
        return;
    dst[4] = codes[effect];
    dst[5] = effect == 1 ? (zp_ubyte)(operand >> 4) : operand;
}

namespace {

void readHeader(const ByteView& h, TXMHeader& hdr)
{
    copyText(hdr.name, sizeof hdr.name, h, 0, NameSize);
    h.copy(hdr.sig, TagField, TagSize);
    hdr.tempo = h.u8(TempoField) >> 4;
    hdr.bpm = 124;
    hdr.mainvol = XModule::vol64to255(h.u8(GlobalVolumeField));
    hdr.patnum = h.u8(PatternCountField);
    hdr.flags = HeaderFlags::VolumeSlidesOnFirstTick | HeaderFlags::ArpeggioSetsPeriod;
    hdr.channum = Channels;
    hdr.insnum = SampleSlots;
}

// Slot j makes a sample when it is long enough to play; returns its data offset (0 none).
zp_uint32 readSample(const ByteView& h, XModule& m, zp_uint32 j, zp_uint32& numSamples)
{
    const zp_uint32 at = HeaderSize + j * SampleHeaderSize;
    TXMInstrument& ins = m.instr[j];
    copyText(ins.name, sizeof ins.name, h, at, SampleNameSize);
    const zp_uword length = h.le16(at + LengthField);
    if (length < ShortestSample)
        return 0;

    TXMSample& s = m.smp[numSamples];
    copyText(s.name, sizeof s.name, h, at, SampleNameSize);
    XModule::convertc4spd(h.le16(at + C4RateField) * ModuleC4Rate / FileC4Rate, &s.finetune, &s.relnote);
    s.vol = XModule::vol64to255(h.u8(at + VolumeField));
    s.samplen = length;
    s.loopstart = h.le16(at + LoopStartField);
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    // The word holds where the loop ends; 0 and 0xFFFF mean none.
    const zp_uword loopEnd = h.le16(at + LoopEndField);
    if (loopEnd != 0 && loopEnd != NoLoopEnd && loopEnd > s.loopstart) {
        s.looplen = loopEnd - s.loopstart;
        s.type = 1;
        clampLoop(s);
    }
    mapAllNotes(ins, (zp_sint32)numSamples++);
    return h.le16(at + DataParagraphField) * Paragraph;
}

void readOrderList(const ByteView& h, TXMHeader& hdr)
{
    zp_uint32 n = 0;
    while (n < OrderListSize && h.u8(OrdersField + n) != OrderEnd) {
        hdr.ord[n] = h.u8(OrdersField + n);
        n++;
    }
    hdr.ordnum = (zp_uword)n;
}

// Rows the file cuts short stay empty.
zp_sint32 readPattern(ModuleStream& in, TXMPattern& pat, zp_uint32 index)
{
    zp_ubyte raw[PatternSize];
    for (zp_uint32 i = 0; i < PatternSize; i += CellSize)
        std::memcpy(raw + i, EmptyCell, CellSize);
    zp_uint32 size = PatternSize;
    const zp_uint32 at = PatternsField + index * PatternSize;
    Bytes stored = in.readBlock(at, size);
    if (!stored)
        return Results::OutOfMemory;
    std::memcpy(raw, stored.get(), size);
    if (!allocatePattern(pat, Rows, Channels, 2))
        return Results::OutOfMemory;
    for (zp_uint32 r = 0; r < Rows; r++)
        for (zp_uint32 c = 0; c < Channels; c++)
            LoaderSTM::convertCell(raw + (r * Channels + c) * CellSize, patternCell(pat, r, c));
    return Results::Success;
}

} // namespace

const char* LoaderSTM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // Scream Tracker Music Interface Kit files carry the same tag, and "SCRM" at 60.
    if (h.matches(StmikSignatureField, "SCRM"))
        return nullptr;
    if (!h.matches(TagField, "!Scream!") && !h.matches(TagField, "BMOD2STM"))
        return nullptr;
    // The header, the 31 sample headers, the order list and the patterns the
    // header counts are there; the samples' data lies behind them, so a file
    // that ends sooner holds nothing its song plays. Other players take one
    // that ends at its last pattern (xmp asks no more, openmpt123 a quarter of
    // the patterns); a header that counts no pattern is no song.
    const zp_uint32 patterns = h.u8(PatternCountField);
    return patterns && fileSize >= PatternsField + (patterns - 1) * PatternSize ? "STM" : nullptr;
}

zp_sint32 LoaderSTM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_uint32 tableSize = PatternsField;
    Bytes tables = in.readBlock(0, tableSize);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView h(tables.get(), tableSize);
    readHeader(h, hdr);

    zp_uint32 dataOffsets[SampleSlots] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < SampleSlots; j++) {
        const zp_uint32 before = numSamples;
        const zp_uint32 offset = readSample(h, *module, j, numSamples);
        if (numSamples != before)
            dataOffsets[before] = offset;
    }
    hdr.smpnum = (zp_uword)numSamples;
    readOrderList(h, hdr);

    for (zp_uint32 p = 0; p < hdr.patnum; p++)
        if (const zp_sint32 r = readPattern(in, module->phead[p], p))
            return r;

    // A sample without a data pointer has nothing to play.
    for (zp_uint32 s = 0; s < numSamples; s++) {
        if (!dataOffsets[s] || !in.seek(dataOffsets[s])) {
            TXMSample& x = module->smp[s];
            x.samplen = x.loopstart = x.looplen = 0;
            x.type &= ~3;
            continue;
        }
        if (in.loadSample(*module, s, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }

    std::strcpy(hdr.tracker, "Screamtracker 2");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
