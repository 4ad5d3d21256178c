#include "loaders/okt/LoaderOKT.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 SignatureSize = 8;
constexpr zp_uint32 ChunkIdSize = 4;

constexpr zp_uint32 AmigaVoices = 4;
constexpr zp_uint32 ChannelModesSize = 2 * AmigaVoices;   // a word per voice: not 0, two channels
constexpr zp_uint32 WordChunkSize = 2;
constexpr zp_uint32 OrderListSize = 256;

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 32;
constexpr zp_uint32 SampleNameSize = 20;
constexpr zp_uint32 LengthField = 20;
constexpr zp_uint32 LoopStartField = 24;      // in words
constexpr zp_uint32 LoopLengthField = 26;     // in words
constexpr zp_uint32 VolumeField = 28;         // a word; the volume stands in its low byte
constexpr zp_uint32 ModeField = 30;           // a word: 0 and 2 7-bit data, others 8-bit
constexpr zp_uint32 ShortestLoop = 2;         // bytes; a loop must be longer

// A pattern body: its row count, then the cells.
constexpr zp_uint32 RowCountSize = 2;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 EmptyPatternRows = 64;

// What the chunks have given so far.
struct State {
    zp_uint32 channels = 0, patterns = 0, samples = 0;
    bool channelModes = false, sampleHeaders = false;
    bool hasData[MaxSamples] = {};
    bool sevenBit[MaxSamples] = {};
};

bool is(const zp_ubyte* id, const char* name)
{
    return std::memcmp(id, name, ChunkIdSize) == 0;
}

void readSampleHeaders(const ByteView& chunk, XModule& m, State& st)
{
    TXMHeader& hdr = m.header;
    hdr.insnum = (zp_uword)(chunk.size() / SampleHeaderSize);
    for (zp_uint32 i = 0; i < hdr.insnum; i++) {
        const zp_uint32 at = i * SampleHeaderSize;
        TXMInstrument& ins = m.instr[i];
        copyText(ins.name, sizeof ins.name, chunk, at, SampleNameSize);
        const zp_uint32 length = chunk.be32(at + LengthField);
        if (!length)
            continue;
        TXMSample& s = m.smp[st.samples];
        copyText(s.name, sizeof s.name, chunk, at, SampleNameSize);
        s.samplen = length;
        s.loopstart = chunk.be16(at + LoopStartField) * 2u;
        s.looplen = chunk.be16(at + LoopLengthField) * 2u;
        if (s.looplen > ShortestLoop)
            s.type = 1;
        else
            s.looplen = 0;
        s.vol = XModule::vol64to255(chunk.be16(at + VolumeField));
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        const zp_uword mode = chunk.be16(at + ModeField);
        st.sevenBit[st.samples] = mode == 0 || mode == 2;
        mapAllNotes(ins, (zp_sint32)st.samples++);
    }
    hdr.smpnum = (zp_uword)st.samples;
}

// Rows the chunk does not hold stay empty; `length` is the chunk's as stored.
zp_sint32 readPattern(const ByteView& chunk, zp_uint32 length, XModule& m, zp_uint32 index, zp_uint32 channels,
                      SongContent& content)
{
    TXMPattern& pat = m.phead[index];
    zp_uint32 rows = chunk.size() ? chunk.be16(0) : EmptyPatternRows;
    if (rows > MaxRows)
        rows = MaxRows;
    if (!rows || !channels)
        return Results::Success;   // a pattern without rows or channels has no cells
    if (!allocatePattern(pat, rows, channels, 1))
        return Results::OutOfMemory;
    content.holdStored(index, 0, RowCountSize, length > RowCountSize ? length - RowCountSize : 0, chunk.size());
    for (zp_uint32 r = 0; r < rows; r++)
        for (zp_uint32 c = 0; c < channels; c++) {
            const zp_uint32 at = RowCountSize + (r * channels + c) * CellSize;
            if (!chunk.contains(at, CellSize))
                return Results::Success;
            zp_ubyte cell[CellSize];
            chunk.copy(cell, at, CellSize);
            LoaderOKT::convertCell(cell, patternCell(pat, r, c));
        }
    return Results::Success;
}

// 7-bit data (for the voices Oktalyzer mixes in pairs) plays at the level of
// 8-bit data, as libxmp plays it; values outside 7 bits stay at the limits.
void widenSevenBits(zp_ubyte* data, zp_uint32 count)
{
    for (zp_uint32 i = 0; i < count; i++) {
        const int v = (zp_sbyte)data[i] * 2;
        data[i] = (zp_ubyte)(zp_sbyte)(v > 127 ? 127 : v < -128 ? -128 : v);
    }
}

// The data of sample `s`: the memory is what the chunk holds, the length at
// most that.
zp_sint32 readSampleData(ModuleStream& in, XModule& m, zp_uint32 s, zp_uint32 length, bool sevenBit)
{
    TXMSample& x = m.smp[s];
    const zp_uint32 held = length < in.remaining() ? length : in.remaining();
    if (!held)
        return Results::Success;
    zp_ubyte* data = m.allocSampleMem(held);
    if (!data)
        return Results::OutOfMemory;
    if (!XModule::loadSample(in.file(), data, held, held, 0))
        return Results::Corrupt;
    if (sevenBit)
        widenSevenBits(data, held);
    x.sample = data;
    if (x.samplen > held)
        x.samplen = held;
    clampLoop(x);
    return Results::Success;
}

} // namespace

void LoaderOKT::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    const zp_ubyte note = src[0] ? (zp_ubyte)(src[0] + 36) : 0;
    dst[0] = note;
    dst[1] = note ? (zp_ubyte)(src[1] + 1) : 0;
    const zp_ubyte op = src[3];
    zp_ubyte& eff = dst[2];
    zp_ubyte& val = dst[3];
    eff = val = 0;
    switch (src[2]) {
    case 1: eff = Effects::PortamentoDown, val = op; break;
    case 2: eff = Effects::PortamentoUp, val = op; break;
    case 10: eff = Effects::OktalyzerArpeggio1, val = op; break;
    case 11: eff = Effects::OktalyzerArpeggio2, val = op; break;
    case 12: eff = Effects::OktalyzerArpeggio3, val = op; break;
    case 13:
    case 21: eff = Effects::TransposeDown, val = op; break;
    case 17:
    case 30: eff = Effects::TransposeUp, val = op; break;
    case 25: eff = Effects::PositionJump, val = op; break;
    case 27: eff = Effects::PlaybackControl, val = 3; break;   // the voice's loop off
    case 28: eff = Effects::SetSpeedOrBPM, val = op; break;
    case 31:
        if (op <= 64)
            eff = Effects::SetVolume, val = XModule::vol64to255(op);
        else if (op <= 80)
            eff = Effects::VolumeSlide, val = (zp_ubyte)(op - 64);
        else if (op <= 96)
            eff = Effects::VolumeSlide, val = (zp_ubyte)((op & 0x0F) << 4);
        else if (op <= 112)
            eff = Effects::FineVolumeSlideDown, val = (zp_ubyte)(op - 96);
        else if (op <= 128)
            eff = Effects::FineVolumeSlideUp, val = (zp_ubyte)(op - 112);
        break;
    default:
        break;
    }
}

const char* LoaderOKT::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // A song has its channel modes ("CMOD", first in every Oktalyzer song),
    // which other players ask for; a file too short for them is none.
    return headView(buffer, fileSize).matches(0, "OKTASONG") &&
                   fileSize >= SignatureSize + ChunkIdSize + 4 + ChannelModesSize
               ? "OKT"
               : nullptr;
}

zp_sint32 LoaderOKT::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    in.seek(0);
    in.read(hdr.sig, SignatureSize);
    hdr.bpm = 125;
    hdr.tempo = 6;
    hdr.mainvol = 255;

    State st;
    SongContent content;
    zp_uint32 sampleData = 0;
    for (;;) {
        zp_ubyte id[ChunkIdSize];
        if (in.read(id, ChunkIdSize) < ChunkIdSize)
            break;
        // Any other four bytes are passed over, four at a time (not a whole
        // head, as LoaderSupport's chunk walker steps, so the loop is its own).
        const bool known = is(id, "CMOD") || is(id, "SAMP") || is(id, "SPEE") || is(id, "SLEN") || is(id, "PLEN") ||
                           is(id, "PATT") || is(id, "PBOD") || is(id, "SBOD");
        if (!known)
            continue;
        const zp_uint32 length = in.readBE32();
        const zp_uint32 at = in.pos();
        const zp_uint32 next = in.offsetWithin((uint64_t)at + length);

        if (is(id, "CMOD")) {
            if (length != ChannelModesSize)
                return Results::Unsupported;
            // Only the first counts: another would take the channels past 8.
            if (!st.channelModes) {
                st.channelModes = true;
                for (zp_uint32 v = 0; v < AmigaVoices; v++)
                    st.channels += in.readBE16() ? 2 : 1;
                hdr.channum = (zp_uword)st.channels;
            }
        } else if (is(id, "SAMP")) {
            if (length / SampleHeaderSize > MaxInstruments)
                return Results::Corrupt;
            if (!st.sampleHeaders) {
                st.sampleHeaders = true;
                zp_uint32 size = length;
                Bytes chunk = in.readBlock(at, size);
                if (!chunk)
                    return Results::OutOfMemory;
                readSampleHeaders(ByteView(chunk.get(), size), *module, st);
            }
        } else if (is(id, "SPEE") || is(id, "SLEN") || is(id, "PLEN")) {
            if (length != WordChunkSize)
                return Results::Unsupported;
            const zp_uword value = in.readBE16();
            if (is(id, "SPEE"))
                hdr.tempo = value;
            else if (is(id, "SLEN"))
                hdr.patnum = value;
            else
                hdr.ordnum = value < OrderListSize ? value : OrderListSize;
            if (hdr.patnum > MaxPatterns)
                return Results::Corrupt;
        } else if (is(id, "PATT")) {
            if (length > OrderListSize)
                return Results::Unsupported;
            in.read(hdr.ord, length);
        } else if (is(id, "PBOD")) {
            // The pattern table holds 256; the song's channels are those known now.
            if (st.patterns < MaxPatterns) {
                zp_uint32 size = length;
                Bytes chunk = in.readBlock(at, size);
                if (!chunk)
                    return Results::OutOfMemory;
                if (const zp_sint32 r = readPattern(ByteView(chunk.get(), size), length, *module, st.patterns,
                                                    st.channels, content))
                    return r;
                st.patterns++;
            }
        } else if (is(id, "SBOD")) {
            // Data for a sample the headers did not make is passed over.
            if (sampleData < st.samples) {
                if (const zp_sint32 r = readSampleData(in, *module, sampleData, length, st.sevenBit[sampleData]))
                    return r;
                st.hasData[sampleData] = true;
            }
            sampleData++;
        }
        in.seek(next);
    }

    // Other players take a song that ends before its sample data, but play
    // nothing of one that holds none of the patterns its orders name, or
    // refuse it.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    // A sample that got no data has nothing to play.
    for (zp_uint32 s = 0; s < st.samples; s++)
        if (!st.hasData[s] || !module->smp[s].sample) {
            TXMSample& x = module->smp[s];
            x.samplen = x.loopstart = x.looplen = 0;
            x.type &= ~3;
        }

    std::strcpy(hdr.tracker, "Oktalyzer");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
