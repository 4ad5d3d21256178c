#include "loaders/669/Loader669.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 2;
constexpr zp_uint32 MessageField = 2;
constexpr zp_uint32 MessageLines = 3;
constexpr zp_uint32 MessageLineSize = 36;
constexpr zp_uint32 NameSize = 30;            // the message's first bytes
constexpr zp_uint32 SampleCountField = 110;
constexpr zp_uint32 PatternCountField = 111;
constexpr zp_uint32 RestartField = 112;
constexpr zp_uint32 OrdersField = 113;
constexpr zp_uint32 TemposField = 241;
constexpr zp_uint32 BreaksField = 369;
constexpr zp_uint32 ListSize = 128;
constexpr zp_uint32 HeaderSize = 497;

constexpr zp_uint32 MostSamples = 64;
constexpr zp_uint32 MostPatterns = 128;
constexpr zp_ubyte OrderEnd = 255;   // readOrders ends the list there
constexpr zp_uint32 HighestTempo = 32;
constexpr zp_uint32 LastRow = 63;

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 25;
constexpr zp_uint32 SampleNameSize = 12;      // of the 13 bytes, the last is the terminator
constexpr zp_uint32 LengthField = 13;
constexpr zp_uint32 LoopStartField = 17;
constexpr zp_uint32 LoopEndField = 21;
constexpr zp_uint32 NoLoopEnd = 0xFFFFF;
constexpr zp_uint32 LongestSample = 0x10000000;

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 FileChannels = 8;
constexpr zp_uint32 Channels = FileChannels + 1;   // the tempo channel first
constexpr zp_uint32 CellSize = 3;
constexpr zp_uint32 PatternSize = Rows * FileChannels * CellSize;

constexpr zp_ubyte EmptyCell = 255;
constexpr zp_ubyte VolumeOnly = 254;
constexpr zp_ubyte NoEffect = 255;

bool plausibleHead(const ByteView& h, zp_uint32 fileSize)
{
    if (!h.matches(0, "if") && !h.matches(0, "JN"))
        return false;
    // The format counts 1 to 64 samples and 1 to 128 patterns: a MOD's sample
    // table behind a title beginning "if" gives 0 and 0 where a name is empty.
    const zp_uint32 samples = h.u8(SampleCountField), patterns = h.u8(PatternCountField);
    if (samples < 1 || samples > MostSamples || patterns < 1 || patterns > MostPatterns ||
        h.u8(RestartField) >= ListSize)
        return false;
    // The file holds the sample headers and the patterns its header counts
    // (the sample data may be cut short), as other players ask; so a short text
    // that begins with "if" is no song, whatever zeros would follow it.
    if (fileSize < HeaderSize + samples * SampleHeaderSize + patterns * PatternSize)
        return false;
    for (zp_uint32 i = 0; i < ListSize; i++) {
        const zp_ubyte order = h.u8(OrdersField + i);
        if ((order > MostPatterns && order != OrderEnd) || h.u8(TemposField + i) > HighestTempo ||
            h.u8(BreaksField + i) > LastRow)
            return false;
    }
    // The orders the song plays name patterns the header counts, each played
    // at some tempo (openmpt123 refuses a tempo of 0 there).
    for (zp_uint32 i = 0; i < ListSize && h.u8(OrdersField + i) != OrderEnd; i++) {
        const zp_ubyte pattern = h.u8(OrdersField + i);
        if (pattern >= patterns || h.u8(TemposField + pattern) == 0)
            return false;
    }
    // Nor do other players take a sample longer than this.
    for (zp_uint32 i = 0; i < samples; i++) {
        const zp_uint32 length = HeaderSize + i * SampleHeaderSize + LengthField;
        if (h.contains(length, 4) && h.le32(length) > LongestSample)
            return false;
    }
    return true;
}

void readHeader(const ByteView& h, XModule& m)
{
    TXMHeader& hdr = m.header;
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, MessageField, NameSize);
    zp_ubyte orders[ListSize];
    h.copy(orders, OrdersField, ListSize);
    readOrders(hdr, ByteView(orders, ListSize), ListSize);
    hdr.restart = h.u8(RestartField);
    hdr.insnum = h.u8(SampleCountField);
    hdr.patnum = h.u8(PatternCountField);
    hdr.bpm = 80;
    hdr.tempo = 4;
    hdr.mainvol = 255;
    hdr.channum = Channels;
    hdr.freqtab = 1;

    // Three lines of text, zero bytes read as blanks.
    char text[MessageLines * MessageLineSize];
    h.copy(text, MessageField, sizeof text);
    for (char& c : text)
        if (!c)
            c = ' ';
    for (zp_uint32 line = 0; line < MessageLines; line++) {
        char converted[MessageLineSize + 1];
        XModule::convertStr(converted, text + line * MessageLineSize, MessageLineSize, false);
        m.addSongMessageLine(converted);
    }
}

// Every note cell carries its volume, so a sample's own volume is not taken.
void readSample(const ByteView& b, XModule& m, zp_uint32 i, zp_uint32& numSamples)
{
    TXMInstrument& ins = m.instr[i];
    copyText(ins.name, sizeof ins.name, b, 0, SampleNameSize);
    const zp_uint32 length = b.le32(LengthField);
    if (!length)
        return;
    TXMSample& s = m.smp[numSamples];
    copyText(s.name, sizeof s.name, b, 0, SampleNameSize);
    s.samplen = length;
    s.flags = 0;
    s.pan = 128;
    const zp_uint32 loopStart = b.le32(LoopStartField), loopEnd = b.le32(LoopEndField);
    if (loopEnd != NoLoopEnd && loopEnd <= length && loopEnd > loopStart) {
        s.loopstart = loopStart;
        s.looplen = loopEnd - loopStart;
        s.type = 1;
    }
    mapAllNotes(ins, (zp_sint32)numSamples++);
}

zp_sint32 readPattern(ModuleStream& in, TXMPattern& pat, zp_uint32 offset, zp_ubyte tempo, zp_ubyte breakRow)
{
    zp_ubyte raw[PatternSize];
    std::memset(raw, EmptyCell, sizeof raw);
    // A cell the file cuts short is empty.
    zp_uint32 size = PatternSize;
    Bytes stored = in.readBlock(offset, size);
    if (!stored)
        return Results::OutOfMemory;
    std::memcpy(raw, stored.get(), size);
    for (zp_uint32 i = size - size % CellSize; i < size; i++)
        raw[i] = EmptyCell;

    const zp_uint32 rows = (breakRow > LastRow ? LastRow : breakRow) + 1u;
    if (!allocatePattern(pat, rows, Channels, 2))
        return Results::OutOfMemory;
    if (tempo) {
        zp_ubyte* first = patternCell(pat, 0, 0);
        first[4] = Effects::Composer669;
        first[5] = (zp_ubyte)(0xF0 | (tempo & 0x0F));
    }
    for (zp_uint32 r = 0; r < rows; r++)
        for (zp_uint32 c = 0; c < FileChannels; c++)
            Loader669::convertCell(raw + (r * FileChannels + c) * CellSize, patternCell(pat, r, c + 1));
    return Results::Success;
}

} // namespace

void Loader669::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    const zp_ubyte a = src[0], b = src[1], c = src[2];
    if (c != NoEffect) {
        // The player leaves these to the XM writer, which makes speeds of 0xFx.
        static const zp_ubyte commands[6] = {0x10, 0x20, 0x30, 0, 0x40, 0xF0};
        const zp_ubyte effect = c >> 4;
        if (effect < 6 && commands[effect]) {
            dst[4] = Effects::Composer669;
            dst[5] = (zp_ubyte)(commands[effect] | (c & 0x0F));
        }
    }
    if (a == EmptyCell)
        return;
    const zp_ubyte v = b & 0x0F;
    dst[2] = Effects::SetVolume;
    dst[3] = v == 15 ? 255 : (zp_ubyte)((v + 1) * 16);
    if (a == VolumeOnly)
        return;
    dst[0] = (zp_ubyte)((a >> 2) + 25);
    dst[1] = (zp_ubyte)((((a & 3) << 4) | (b >> 4)) + 1);
}

const char* Loader669::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    return plausibleHead(headView(buffer, fileSize), fileSize) ? "669" : nullptr;
}

zp_sint32 Loader669::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize];
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    readHeader(h, *module);
    // The tempo and break lists hold 128 patterns.
    if (hdr.patnum > MostPatterns)
        return Results::Corrupt;

    zp_uint32 tableSize = hdr.insnum * SampleHeaderSize;
    Bytes table = in.readBlock(HeaderSize, tableSize);
    if (!table)
        return Results::OutOfMemory;
    zp_uint32 numSamples = 0;
    for (zp_uint32 i = 0; i < hdr.insnum; i++) {
        zp_ubyte raw[SampleHeaderSize];
        const ByteView t(table.get(), tableSize);
        t.copy(raw, i * SampleHeaderSize, SampleHeaderSize);
        readSample(ByteView(raw, SampleHeaderSize), *module, i, numSamples);
    }
    hdr.smpnum = (zp_uword)numSamples;

    const zp_uint32 patterns = HeaderSize + hdr.insnum * SampleHeaderSize;
    for (zp_uint32 p = 0; p < hdr.patnum; p++)
        if (const zp_sint32 r = readPattern(in, module->phead[p], patterns + p * PatternSize,
                                            h.u8(TemposField + p), h.u8(BreaksField + p)))
            return r;

    in.seek(patterns + hdr.patnum * PatternSize);
    for (zp_uint32 s = 0; s < numSamples; s++)
        if (in.loadSample(*module, s, XModule::SampleDataUnsigned, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    std::strcpy(hdr.tracker, "Composer669");
    module->setDefaultPanning();
    module->postProcessSamples(true);
    return Results::Success;
}
