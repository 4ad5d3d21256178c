/*
 * Loads a module that is one continuous stream: header, channel pannings, orders, track names,
 * instrument records, patterns, sample data. After the first seek nothing is positioned again, so
 * each step must read or skip exactly its own bytes or all that follows shifts. The pattern count
 * is not taken from the header but from the orders, and it sets how much to read. While reading
 * the instrument records, load notes which samples are kept and how many bytes each has stored,
 * and the last loop uses this to load or skip the data. convertCell translates the cells one at a
 * time.
 */
#include "loaders/dsm/LoaderDSm.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 VersionField = 4;
constexpr zp_ubyte Version = 0x20;
constexpr zp_uint32 NameField = 5;
constexpr zp_uint32 NameSize = 20;
constexpr zp_uint32 ChannelCountField = 45;
constexpr zp_uint32 InstrumentCountField = 46;
constexpr zp_uint32 OrderCountField = 47;
constexpr zp_uint32 GlobalVolumeField = 49;
constexpr zp_uint32 PanningsField = 64;
constexpr zp_uint32 FullVolume = 100;
constexpr zp_uint32 TrackNameSize = 8;    // per pattern and channel, not read

// An instrument record.
constexpr zp_uint32 InstrumentSize = 32;
constexpr zp_uint32 InstrumentNameSize = 22;
constexpr zp_uint32 WidthField = 22;
constexpr zp_uint32 LengthField = 23;
constexpr zp_uint32 FinetuneField = 25;
constexpr zp_uint32 VolumeField = 26;
constexpr zp_uint32 LoopStartField = 27;
constexpr zp_uint32 LoopLengthField = 29;
constexpr zp_ubyte NoSample = 0;
constexpr zp_ubyte Wide = 16;
constexpr zp_uint32 ShortestSample = 3;   // shorter ones are dropped
constexpr zp_uint32 ShortestLoop = 3;

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 NoteOffset = 24;

// 0..15 pannings in steps of 16, 15 and above fully right.
zp_ubyte panning(zp_ubyte p)
{
    // 7 gives 112 and 14 gives 224; 15 would give only 240 by the same steps, so it is set to 255.
    return p < 15 ? (zp_ubyte)(p * 16) : 255;
}

} // namespace

void LoaderDSm::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // The note is stored doubled: 74 is 37, plus 24 makes 61. The highest that passes is 192,
    // which gives 120; 194 gives 121 and leaves no note.
    const zp_uint32 note = src[1] ? (src[1] >> 1) + NoteOffset : 0;
    dst[0] = note <= 120 ? (zp_ubyte)note : 0;
    dst[1] = src[0];
    const zp_ubyte e = src[2], x = src[3];
    zp_ubyte& oe = dst[2];
    zp_ubyte& ox = dst[3];
    oe = ox = 0;
    switch (e) {
    case 0:
        if (x)
            oe = Effects::Arpeggio, ox = x;
        break;
    case 1:
    case 2:
    case 10:
        // Without an operand these three are dropped, while the group below keeps its effect even
        // with an operand of 0.
        if (x)
            oe = e, ox = x;
        break;
    case 3:
    case 4:
    case 7:
    case 9:
    case 11:
    case 13:
    case 15: oe = e, ox = x; break;
    case 5: oe = x ? e : (zp_ubyte)Effects::TonePortamento, ox = x; break;
    case 6: oe = x ? e : (zp_ubyte)Effects::Vibrato, ox = x; break;
    case 8:
        // The high digit chooses: 0x35 is a fine slide up by 5, 0x45 one down by 5. Otherwise it
        // is a panning, where 0 to 15 are coarse steps (8 gives 128) and larger values are used as
        // they are.
        if ((x >> 4) == 3)
            oe = Effects::FinePortamentoUp, ox = x & 0x0F;
        else if ((x >> 4) == 4)
            oe = Effects::FinePortamentoDown, ox = x & 0x0F;
        else
            oe = Effects::SetPanning, ox = x <= 15 ? panning(x) : x;
        break;
    case 12: oe = Effects::SetVolume, ox = XModule::vol64to255(x); break;
    case 14: oe = (zp_ubyte)(Effects::Extended + (x >> 4)), ox = x & 0x0F; break;
    case 17:
    case 18:
        if (x)
            oe = e == 17 ? Effects::PortamentoUp : Effects::PortamentoDown, ox = x;
        break;
    default: break;   // 16 and 19 on have no meaning here
    }
}

const char* LoaderDSm::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The version is at offset 4, behind the fourth signature byte.
    if (!h.matches(0, "DSm\x1A") || h.u8(VersionField) != Version)
        return nullptr;
    // The header, the channel pannings and the order list are there.
    return fileSize >= PanningsField + h.u8(ChannelCountField) + h.u8(OrderCountField) ? "DSm" : nullptr;
}

zp_sint32 LoaderDSm::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    std::strcpy(hdr.tracker, "Dynamic Studio");

    zp_ubyte head[PanningsField] = {};
    in.seek(0);
    in.read(head, PanningsField);
    const ByteView h(head, PanningsField);
    if (h.u8(VersionField) != Version)
        return Results::Unsupported;
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    const zp_uint32 channels = h.u8(ChannelCountField);
    const zp_uint32 instruments = h.u8(InstrumentCountField);
    const zp_uint32 orders = h.u8(OrderCountField);
    // Zero channels would make every pattern empty, and the upper limit bounds the pannings
    // written to the header below.
    if (channels == 0 || channels > MaxChannels)
        return Results::Corrupt;
    hdr.channum = (zp_uword)channels;
    hdr.insnum = (zp_uword)instruments;
    // Volumes run to 100; beyond it they count as 100.
    const zp_uint32 volume = h.u8(GlobalVolumeField);
    // Multiplied before dividing to keep precision: 50 gives 12750 / 100 = 127, and 100 gives 255.
    hdr.mainvol = (zp_ubyte)((volume > FullVolume ? FullVolume : volume) * 255 / FullVolume);
    hdr.tempo = 6;
    hdr.bpm = 125;

    zp_ubyte pans[256] = {};
    in.read(pans, channels);
    for (zp_uint32 c = 0; c < channels; c++)
        hdr.pan[c] = panning(pans[c]);
    in.read(hdr.ord, orders);
    hdr.ordnum = (zp_uword)orders;
    // The highest pattern number in the orders plus one: orders 0, 3, 1 mean 4 patterns in the
    // file. Without orders one pattern is assumed.
    zp_uint32 patterns = 0;
    for (zp_uint32 i = 0; i < orders; i++)
        if (hdr.ord[i] + 1u > patterns)
            patterns = hdr.ord[i] + 1u;
    if (patterns == 0)
        patterns = 1;
    hdr.patnum = (zp_uword)patterns;
    // The names must be passed over to reach the instruments: 4 patterns of 8 channels take 8 * 4
    // * 8 = 256 bytes.
    in.skip((uint64_t)TrackNameSize * patterns * channels);

    // These three are indexed by instrument, the module's samples by numSamples, which counts kept
    // ones only.
    zp_uint32 stored[256] = {};
    bool wide[256] = {};
    bool kept[256] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < instruments; j++) {
        zp_ubyte raw[InstrumentSize] = {};
        in.read(raw, InstrumentSize);
        const ByteView b(raw, InstrumentSize);
        TXMInstrument& ins = module->instr[j];
        copyText(ins.name, sizeof ins.name, b, 0, InstrumentNameSize);
        const zp_ubyte width = b.u8(WidthField);
        const zp_uint32 length = b.le16(LengthField);
        wide[j] = width == Wide;
        // Counted in bytes, while the length counts sample points: 100 points of width 16 take 200
        // bytes. This is set before the test below because a dropped sample's bytes are in the
        // file all the same.
        stored[j] = width == NoSample ? 0 : length * (wide[j] ? 2 : 1);
        if (length < ShortestSample || width == NoSample)
            continue;
        kept[j] = true;
        TXMSample& s = module->smp[numSamples];
        copyText(s.name, sizeof s.name, b, 0, InstrumentNameSize);
        s.samplen = length;
        s.vol = XModule::vol64to255(b.u8(VolumeField));
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        s.loopstart = b.le16(LoopStartField);
        s.looplen = b.le16(LoopLengthField);
        if (s.looplen >= ShortestLoop)
            s.type = 1;
        // Marks the data as 16-bit, so it has to be set before loadSample runs; samplen stays in
        // sample points.
        if (wide[j])
            s.type |= 0x10;
        clampLoop(s);
        XModule::convertc4spd(XModule::sfinetunes[b.u8(FinetuneField) & 15], &s.finetune, &s.relnote);
        mapAllNotes(ins, (zp_sint32)numSamples++);
    }
    hdr.smpnum = (zp_uword)numSamples;

    const zp_uint32 gridSize = channels * Rows * CellSize;
    SongContent content;
    for (zp_uint32 p = 0; p < patterns; p++) {
        Bytes grid = allocBytes(gridSize);
        if (!grid)
            return Results::OutOfMemory;
        // Only a pattern that could be read counts as held; one that could not still gets its
        // cells allocated.
        if (in.read(grid.get(), gridSize))
            content.holdPattern(p);
        TXMPattern& pat = module->phead[p];
        if (!allocatePattern(pat, Rows, channels, 1))
            return Results::OutOfMemory;
        // Cells are stored row by row: in a song of 4 channels, row 2, channel 1 is at (2 * 4 + 1)
        // * 4 = 36.
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < channels; c++)
                LoaderDSm::convertCell(grid.get() + (r * channels + c) * CellSize, patternCell(pat, r, c));
    }

    // No other player reads this format; as in the others, a song without
    // orders, or whose patterns the file lacks, has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // The data of every instrument with a width follow, those of dropped samples too.
    for (zp_uint32 j = 0, s = 0; j < instruments; j++) {
        if (!kept[j]) {
            in.skip(stored[j]);
            continue;
        }
        if (in.loadSample(*module, s++, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }

    // The channels keep the pannings read from the file, so no default panning is set.
    module->postProcessSamples(false);
    return Results::Success;
}
