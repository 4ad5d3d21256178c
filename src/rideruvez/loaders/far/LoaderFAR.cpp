#include "loaders/far/LoaderFAR.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;        // "FAR", without the 0xFE
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 EndOfNameField = 44;      // CR LF ^Z, which the composer writes behind the name
constexpr zp_uint32 HeaderLengthField = 47;
constexpr zp_uint32 TempoField = 75;
constexpr zp_ubyte DefaultTempo = 4;
constexpr zp_ubyte HighestTempo = 15;
constexpr zp_uint32 TextLengthField = 96;
constexpr zp_uint32 HeaderSize = 98;
constexpr zp_uint32 TextLineSize = 132;

// The tables behind the song text.
constexpr zp_uint32 OrderListSize = 256;
constexpr zp_uint32 SongLengthField = OrderListSize + 1;
constexpr zp_uint32 RestartField = OrderListSize + 2;
constexpr zp_uint32 PatternSizesField = OrderListSize + 3;
constexpr zp_uint32 PatternSlots = 256;
constexpr zp_uint32 TablesSize = PatternSizesField + 2 * PatternSlots;   // 771: from 98 + L to 869 + L

// A pattern: break row, a byte not used, then rows of 16 cells.
constexpr zp_uint32 PatternHeadSize = 2;
constexpr zp_uint32 Channels = 16;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 RowSize = Channels * CellSize;

// The sample slots: a bitmap, then a header and the data of each used slot.
constexpr zp_uint32 SampleSlots = 64;
constexpr zp_uint32 BitmapSize = SampleSlots / 8;
constexpr zp_uint32 SampleHeaderSize = 48;
constexpr zp_uint32 SampleNameSize = 32;
constexpr zp_uint32 LengthField = 32;
constexpr zp_uint32 VolumeField = 37;
constexpr zp_uint32 LoopStartField = 38;
constexpr zp_uint32 LoopEndField = 42;
constexpr zp_uint32 SampleTypeField = 46;
constexpr zp_uint32 LoopModeField = 47;
constexpr zp_ubyte Sample16Bit = 0x01;
constexpr zp_ubyte SampleLoops = 0x08;

void readText(const ByteView& text, XModule& m)
{
    for (zp_uint32 at = 0; at < text.size(); at += TextLineSize) {
        const zp_uint32 n = text.size() - at < TextLineSize ? text.size() - at : TextLineSize;
        char line[TextLineSize], converted[TextLineSize + 1];
        text.copy(line, at, n);
        for (zp_uint32 i = 0; i < n; i++)
            if (!line[i])
                line[i] = ' ';
        XModule::convertStr(converted, line, (int)n, false);
        m.addSongMessageLine(converted);
    }
}

// A pattern plays to its break row (at most the rows it stores); one
// without rows has no cells.
zp_sint32 readPattern(ModuleStream& in, TXMPattern& pat, zp_uint32 index, zp_uint32 at, zp_uint32 size,
                      SongContent& content)
{
    if (size < PatternHeadSize)
        return Results::Success;
    Bytes stored = in.readBlock(at, size);
    if (!stored)
        return Results::OutOfMemory;
    if (size > PatternHeadSize)
        content.holdPattern(index);
    const ByteView p(stored.get(), size);
    zp_uint32 rows = (size - PatternHeadSize) / RowSize;
    const zp_uint32 breakRows = p.u8(0) + 2u;
    if (rows > breakRows)
        rows = breakRows;
    if (rows > MaxRows)
        rows = MaxRows;
    if (!rows)
        return Results::Success;
    if (!allocatePattern(pat, rows, Channels, 2))
        return Results::OutOfMemory;
    for (zp_uint32 r = 0; r < rows; r++)
        for (zp_uint32 c = 0; c < Channels; c++) {
            zp_ubyte cell[CellSize];
            p.copy(cell, PatternHeadSize + r * RowSize + c * CellSize, CellSize);
            LoaderFAR::convertCell(cell, patternCell(pat, r, c));
        }
    return Results::Success;
}

void readSampleHeader(const ByteView& b, XModule& m, zp_uint32 slot, zp_uint32 s)
{
    TXMInstrument& ins = m.instr[slot];
    TXMSample& x = m.smp[s];
    copyText(ins.name, sizeof ins.name, b, 0, SampleNameSize);
    copyText(x.name, sizeof x.name, b, 0, SampleNameSize);
    mapAllNotes(ins, (zp_sint32)s);
    x.samplen = b.le32(LengthField);
    const zp_uint32 volume = b.u8(VolumeField) * 16u;
    x.vol = volume > 255 ? 255 : (zp_ubyte)volume;
    x.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    x.looplen = loopEnd > x.loopstart ? loopEnd - x.loopstart : 0;
    x.flags = TXMSample::TakesVolume;
    x.pan = 128;
    if (b.u8(LoopModeField) & SampleLoops)
        x.type = 1;
    if (b.u8(SampleTypeField) & Sample16Bit) {
        x.type |= 0x10;
        x.samplen /= 2;
        x.loopstart /= 2;
        x.looplen /= 2;
    }
    clampLoop(x);
}

// An order naming a pattern the file does not store plays nothing, so it is
// passed over.
void skipUnstoredPatterns(XModule& m, const zp_uint32* sizes, zp_uint32 patterns)
{
    TXMHeader& hdr = m.header;
    auto stored = [&](zp_ubyte p) { return p < patterns && sizes[p] && m.phead[p].patdata; };
    zp_uint32 kept = 0, restart = hdr.restart;
    for (zp_uint32 o = 0; o < hdr.ordnum; o++) {
        if (stored(hdr.ord[o]))
            hdr.ord[kept++] = hdr.ord[o];
        else if (o < hdr.restart && restart)
            restart--;
    }
    for (zp_uint32 o = kept; o < hdr.ordnum; o++)
        hdr.ord[o] = 0;
    hdr.ordnum = (zp_uword)kept;
    hdr.restart = (zp_uword)(restart < kept ? restart : 0);
}

} // namespace

void LoaderFAR::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    const zp_ubyte note = src[0], instrument = src[1], volume = src[2], command = src[3];
    dst[0] = note ? (zp_ubyte)(note + 36) : 0;
    // An instrument byte without a note is kept as it stands.
    dst[1] = note ? (zp_ubyte)(instrument + 1) : instrument;
    if (volume) {
        dst[2] = Effects::SetVolume;
        dst[3] = XModule::vol64to255(volume * 4u);
    }
    // The Farandole player reads the command; the XM writer makes speeds of 0xFx.
    dst[4] = Effects::Composer669;
    dst[5] = command;
}

const char* LoaderFAR::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // Every file the composer writes holds the end-of-text bytes behind its
    // name; a Soundtracker song titled "FAR" 0xFE does not. The header, the
    // song text and the order and pattern tables are there.
    return h.matches(0, "FAR\xFE") && h.matches(EndOfNameField, "\r\n\x1A")
        && fileSize >= HeaderSize + h.le16(TextLengthField) + TablesSize ? "FAR" : nullptr;
}

zp_sint32 LoaderFAR::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize];
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    hdr.freqtab = 1;
    hdr.mainvol = 255;
    hdr.bpm = 80;
    // The song starts at the tempo it was saved with (far_effect1.far at 6).
    const zp_ubyte tempo = h.u8(TempoField);
    hdr.tempo = tempo && tempo <= HighestTempo ? tempo : DefaultTempo;
    hdr.channum = Channels;

    zp_uint32 textSize = h.le16(TextLengthField);
    Bytes text = in.readBlock(HeaderSize, textSize);
    if (!text)
        return Results::OutOfMemory;
    readText(ByteView(text.get(), textSize), *module);

    const zp_uint32 tablesAt = HeaderSize + h.le16(TextLengthField);
    zp_ubyte raw[TablesSize];
    in.seek(tablesAt);
    in.read(raw, TablesSize);
    const ByteView t(raw, TablesSize);
    t.copy(hdr.ord, 0, OrderListSize);
    hdr.ordnum = t.u8(SongLengthField);
    hdr.restart = t.u8(RestartField);
    zp_uint32 sizes[PatternSlots];
    zp_uint32 patterns = 0;
    for (zp_uint32 p = 0; p < PatternSlots; p++) {
        sizes[p] = t.le16(PatternSizesField + 2 * p);
        if (sizes[p])
            patterns = p + 1;
    }
    hdr.patnum = (zp_uword)patterns;

    // The patterns start where the header says, never inside the tables.
    uint64_t at = tablesAt + TablesSize;
    if (h.le16(HeaderLengthField) > at)
        at = h.le16(HeaderLengthField);
    SongContent content;
    for (zp_uint32 p = 0; p < patterns; p++) {
        if (!sizes[p])
            continue;
        if (const zp_sint32 r = readPattern(in, module->phead[p], p, in.offsetWithin(at), sizes[p], content))
            return r;
        at += sizes[p];
    }
    skipUnstoredPatterns(*module, sizes, patterns);
    // A song whose orders name none of the patterns the file holds (none
    // stored, or a head cut before them) has nothing to play; other players
    // refuse it or play nothing.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    zp_ubyte bitmap[BitmapSize];
    in.seek(in.offsetWithin(at));
    in.read(bitmap, BitmapSize);
    at += BitmapSize;
    zp_uint32 numSamples = 0, slots = 0;
    for (zp_uint32 j = 0; j < SampleSlots; j++) {
        if (!(bitmap[j / 8] & (1 << (j % 8))))
            continue;
        slots = j + 1;
        zp_ubyte sh[SampleHeaderSize];
        in.seek(in.offsetWithin(at));
        in.read(sh, SampleHeaderSize);
        const ByteView b(sh, SampleHeaderSize);
        readSampleHeader(b, *module, j, numSamples);
        at += SampleHeaderSize;
        if (in.loadSample(*module, numSamples, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
        numSamples++;
        at += b.le32(LengthField);
    }
    hdr.insnum = (zp_uword)slots;
    hdr.smpnum = (zp_uword)numSamples;

    std::strcpy(hdr.tracker, "Farandole Composer");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
