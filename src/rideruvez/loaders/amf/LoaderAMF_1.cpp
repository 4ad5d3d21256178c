/*
 * Recognises a song by its signature and pattern table, then converts it to the module's
 * structures. Identification and loading share one test of the header's counts, so both refuse a
 * file whose patterns are incomplete. Loading goes front to back through header, instrument
 * records, patterns and sample data. The instrument pass also notes each slot's stored length and
 * whether it became a sample; the sample pass depends on those notes to stay in step with the
 * file. Samples are numbered without gaps, so an instrument's number and its sample's number can
 * differ.
 */
#include "loaders/amf/LoaderAMF_1.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 6;
constexpr zp_uint32 SpeedField = 32;
constexpr zp_uint32 TempoField = 33;
constexpr zp_uint32 InstrumentCountField = 34;
constexpr zp_uint32 PatternCountField = 35;
constexpr zp_uint32 OrderCountField = 36;
constexpr zp_uint32 OrdersField = 38;
constexpr zp_uint32 OrderListSize = 256;
constexpr zp_uint32 HeaderSize = 294;

// The files hold 64 instrument records whatever the count in use.
constexpr zp_uint32 InstrumentSlots = 64;
constexpr zp_uint32 InstrumentSize = 37;
constexpr zp_uint32 NameSize = 22;
constexpr zp_uint32 FinetuneField = 22;
constexpr zp_uint32 VolumeField = 23;
constexpr zp_uint32 LengthField = 25;
constexpr zp_uint32 LoopStartField = 29;
constexpr zp_uint32 LoopLengthField = 33;
constexpr zp_uint32 ShortestSample = 3;   // shorter ones are dropped
constexpr zp_uint32 ShortestLoop = 3;

constexpr zp_uint32 PatternsField = HeaderSize + InstrumentSlots * InstrumentSize;   // 2662
constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 Channels = 8;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 PatternSize = Rows * Channels * CellSize;

// Other players take a file only when it holds every pattern the header
// counts (the sample data behind them may be cut) and an order names one of
// them; a header of zeros names none.
bool holdsItsSong(const ByteView& h, uint64_t fileSize)
{
    // A count of 2 asks for 2662 + 2 * 2048 = 6758 bytes. A count of 0 passes this test, but no
    // order can then lie below it, so the result is still false.
    const zp_uint32 patterns = h.u8(PatternCountField);
    if (fileSize < PatternsField + (uint64_t)patterns * PatternSize)
        return false;
    // Orders at or above the pattern count are passed over, not refused: one usable order is
    // enough. The count is a byte, so the index stays within the 256 stored orders.
    for (zp_uint32 i = 0; i < h.u8(OrderCountField); i++)
        if (h.u8(OrdersField + i) < patterns)
            return true;
    return false;
}

// The whole order list is copied, entries behind the order count included. Main volume, channel
// count and flags have no field here and are fixed for the format.
void readHeader(const ByteView& h, TXMHeader& hdr)
{
    h.copy(hdr.sig, 0, SignatureSize);
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    hdr.insnum = h.u8(InstrumentCountField);
    hdr.patnum = h.u8(PatternCountField);
    hdr.ordnum = h.u8(OrderCountField);
    h.copy(hdr.ord, OrdersField, OrderListSize);
    hdr.mainvol = 255;
    hdr.channum = Channels;
    hdr.flags = HeaderFlags::AutoModePT;
}

// Returns the slot's data length in the file (kept or not).
zp_uint32 readInstrument(const ByteView& b, XModule& m, zp_uint32 j, zp_uint32& numSamples)
{
    TXMInstrument& ins = m.instr[j];
    copyText(ins.name, sizeof ins.name, b, 0, NameSize);
    const zp_uint32 length = b.le32(LengthField);
    // A dropped slot keeps its instrument name but takes no sample number; the unchanged
    // numSamples is how load recognises it. Its length is still returned, because those bytes
    // occupy the file.
    if (length < ShortestSample)
        return length;
    TXMSample& s = m.smp[numSamples];
    copyText(s.name, sizeof s.name, b, 0, NameSize);
    s.samplen = length;
    s.loopstart = b.le32(LoopStartField);
    s.looplen = b.le32(LoopLengthField);
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    // The mask keeps the table index within 0 to 15 whatever the byte holds.
    XModule::convertc4spd(XModule::sfinetunes[b.u8(FinetuneField) & 15], &s.finetune, &s.relnote);
    // The sum is made in 64 bits so that two large fields cannot wrap and pass. With length 1000,
    // start 900 and loop 200, the loop is cut to 100; a start at or behind the end leaves no loop.
    if ((uint64_t)s.loopstart + s.looplen > length)
        s.looplen = s.loopstart < length ? length - s.loopstart : 0;
    // A start of 1 or 2 moves to 0 with the loop length unchanged. As this follows the cut above,
    // the moved loop still ends within the sample.
    if (s.loopstart < ShortestLoop)
        s.loopstart = 0;
    if (s.looplen < ShortestLoop)
        s.looplen = 0;
    else
        s.type = 1;
    clampLoop(s);
    mapAllNotes(ins, (zp_sint32)numSamples++);
    return length;
}

} // namespace

void LoaderAMF_1::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // Note 0 means none. Stored notes 1 to 119 go up by one, so 48 becomes 49; from 120 on they
    // are dropped.
    dst[0] = src[0] && src[0] < 120 ? (zp_ubyte)(src[0] + 1) : 0;
    dst[1] = src[1];
    const zp_ubyte e = src[2], x = src[3];
    dst[2] = e, dst[3] = x;
    // Commands without a case here keep their number and operand.
    switch (e) {
    case 0:
        dst[2] = x ? Effects::Arpeggio : 0;
        break;
    case 1:
    case 2:
    case 10:
        // ProTracker keeps no memory for these three slides, so a zero operand moves nothing and
        // the command is removed.
        if (!x)
            dst[2] = 0;
        break;
    case 5:
        // Without a volume slide only the continued portamento is left of the combined command;
        // case 6 does the same for vibrato.
        if (!x)
            dst[2] = Effects::TonePortamento;
        break;
    case 6:
        if (!x)
            dst[2] = Effects::Vibrato;
        break;
    case 12:
        dst[3] = XModule::vol64to255(x);
        break;
    case 14:
        // E8y pans in steps of 16, so 15 gives 240.
        if ((x >> 4) == 8)
            dst[2] = Effects::SetPanning, dst[3] = (zp_ubyte)((x & 0x0F) << 4);
        else
            dst[2] = (zp_ubyte)(Effects::Extended + (x >> 4)), dst[3] = x & 0x0F;
        break;
    default:
        break;
    }
}

// The header and the 64 instrument records stand before the patterns; a file
// that lacks them, or the patterns, is no song.
const char* LoaderAMF_1::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    return fileSize >= PatternsField && h.matches(0, "ASYLUM Music Format") && holdsItsSong(h, fileSize) ? "AMF_1"
                                                                                                         : nullptr;
}

zp_sint32 LoaderAMF_1::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    if (in.size() < PatternsField)
        return Results::Corrupt;

    zp_uint32 tableSize = PatternsField;
    Bytes tables = in.readBlock(0, tableSize);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView h(tables.get(), tableSize);
    if (!holdsItsSong(h, in.size()))
        return Results::Corrupt;
    readHeader(h, hdr);
    // The file has 64 records and the two arrays below have 64 entries, so a larger count would
    // run past both.
    if (hdr.insnum > InstrumentSlots)
        return Results::Corrupt;

    zp_uint32 stored[InstrumentSlots] = {};
    bool kept[InstrumentSlots] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < hdr.insnum; j++) {
        zp_ubyte raw[InstrumentSize];
        h.copy(raw, HeaderSize + j * InstrumentSize, InstrumentSize);
        const zp_uint32 before = numSamples;
        stored[j] = readInstrument(ByteView(raw, InstrumentSize), *module, j, numSamples);
        kept[j] = numSamples != before;
    }
    hdr.smpnum = (zp_uword)numSamples;

    for (zp_uint32 p = 0; p < hdr.patnum; p++) {
        zp_uint32 size = PatternSize;
        Bytes stored = in.readBlock(in.offsetWithin(PatternsField + (uint64_t)p * PatternSize), size);
        if (!stored)
            return Results::OutOfMemory;
        // Starting from zeros, any cell bytes the copy does not cover convert to empty cells.
        zp_ubyte raw[PatternSize] = {};
        std::memcpy(raw, stored.get(), size);
        TXMPattern& pat = module->phead[p];
        if (!allocatePattern(pat, Rows, Channels, 1))
            return Results::OutOfMemory;
        // Cells are stored row by row: row 2, channel 3 starts at byte (2 * 8 + 3) * 4 = 76.
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < Channels; c++)
                LoaderAMF_1::convertCell(raw + (r * Channels + c) * CellSize, patternCell(pat, r, c));
    }

    // The data of every slot follow the patterns, those of dropped samples too.
    in.seek(in.offsetWithin(PatternsField + (uint64_t)hdr.patnum * PatternSize));
    // Here j counts slots and s counts kept samples. With lengths 500, 2 and 800, slots 0 and 2
    // load as samples 0 and 1, and the 2 bytes between them are skipped; otherwise sample 1 would
    // start too early.
    for (zp_uint32 j = 0, s = 0; j < hdr.insnum; j++) {
        if (!kept[j]) {
            in.skip(stored[j]);
            continue;
        }
        if (in.loadSample(*module, s++, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }

    std::strcpy(hdr.tracker, "..converted..");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
