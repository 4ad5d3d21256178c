/*
 * Loads a chunked module: readHeader takes the song's counts and orders from a fixed head, then
 * load walks the chunks from offset 212 and hands each to readInstrument or readPattern. Both work
 * out the next chunk's start from the lengths inside their own data, and the walker continues
 * there. Counts carries the announced totals and the running indices through these calls, so
 * chunks are numbered in the order they appear, whichever kinds are mixed. The walk ends when both
 * totals are reached or no chunk is left, after which the orders are checked against the patterns
 * found.
 */
#include "loaders/dsm/LoaderDSMv2.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"
#include "loaders/dsm/DSMPatterns.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song chunk, from offset 8.
constexpr zp_uint32 SongField = 8;
constexpr zp_uint32 SignatureSize = 4;
constexpr zp_uint32 SongSizeField = 16;
constexpr zp_uint32 SongSize = 192;
constexpr zp_uint32 NameField = 20;
constexpr zp_uint32 NameSize = 28;
constexpr zp_uint32 OrderCountField = 56;
constexpr zp_uint32 InstrumentCountField = 58;
constexpr zp_uint32 PatternCountField = 60;
constexpr zp_uint32 ChannelCountField = 62;
constexpr zp_uint32 GlobalVolumeField = 64;
constexpr zp_uint32 SpeedField = 66;
constexpr zp_uint32 TempoField = 67;
constexpr zp_uint32 OrdersField = 84;
constexpr zp_uint32 OrderListSize = 128;
constexpr zp_uint32 FirstChunk = OrdersField + OrderListSize;   // 212

constexpr ChunkLayout Layout = {4, false};

// A pattern chunk: its size (these two bytes included), then the packed rows.
constexpr zp_uint32 PatternSizeSize = 2;

// An instrument chunk's head; the sample's bytes follow it.
constexpr zp_uint32 InstrumentHeadSize = 64;
constexpr zp_uint32 SampleNameSize = 13;
constexpr zp_uint32 FlagsField = 13;
constexpr zp_uint32 VolumeField = 15;
constexpr zp_uint32 LengthField = 16;
constexpr zp_uint32 LoopStartField = 20;
constexpr zp_uint32 LoopEndField = 24;
constexpr zp_uint32 C4RateField = 32;
constexpr zp_uint32 InstrumentNameField = 36;
constexpr zp_uint32 InstrumentNameSize = 28;
constexpr zp_uword SampleLoops = 0x01;
constexpr zp_uword SampleSigned = 0x02;

// The first two are the header's totals, set by readHeader before use. The others are the next
// free indices; `sample` falls behind `instrument` when an instrument has no data, so it is also
// the final sample count.
struct Counts {
    zp_uint32 instruments, patterns;
    zp_uint32 instrument = 0, sample = 0, pattern = 0;
};

zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Counts& n)
{
    zp_ubyte head[FirstChunk] = {};
    in.seek(0);
    in.read(head, FirstChunk);
    const ByteView h(head, FirstChunk);
    // Only this size fits the fixed offsets: the song's data start at 20, and 20 + 192 = 212,
    // where the order list ends and the first chunk begins.
    if (h.le32(SongSizeField) != SongSize)
        return Results::Unsupported;
    h.copy(hdr.sig, SongField, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    n.instruments = h.le16(InstrumentCountField);
    n.patterns = h.le16(PatternCountField);
    const zp_uint32 channels = h.le16(ChannelCountField);
    // These are 16-bit counts and later bound the indices into the module's instruments and
    // patterns, so they are checked before anything is stored by them.
    if (n.instruments > MaxInstruments || n.patterns > MaxPatterns || channels > MaxChannels)
        return Results::Corrupt;
    hdr.insnum = (zp_uword)n.instruments;
    hdr.patnum = (zp_uword)n.patterns;
    hdr.channum = (zp_uword)(channels ? channels : 1);
    hdr.mainvol = XModule::vol64to255(h.u8(GlobalVolumeField));
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    // The order list holds 128 entries.
    const zp_uint32 orders = h.le16(OrderCountField);
    hdr.ordnum = (zp_uword)(orders < OrderListSize ? orders : OrderListSize);
    h.copy(hdr.ord, OrdersField, hdr.ordnum);
    return Results::Success;
}

// Returns where the next chunk starts: behind the sample's bytes.
uint64_t readInstrument(ModuleStream& in, const Chunk& c, XModule& m, Counts& n, zp_sint32& result)
{
    zp_ubyte raw[InstrumentHeadSize] = {};
    in.seek(in.offsetWithin(c.start));
    in.read(raw, InstrumentHeadSize);
    const ByteView b(raw, InstrumentHeadSize);
    const zp_uint32 length = b.le32(LengthField);
    // Added up in 64 bits, as the length can fill 32: a length of 1000 puts the next chunk 1064
    // bytes behind c.start.
    const uint64_t next = c.start + InstrumentHeadSize + length;
    // Instruments beyond the announced number are passed over, which can happen while patterns are
    // still awaited.
    if (n.instrument >= n.instruments)
        return next;
    TXMInstrument& ins = m.instr[n.instrument++];
    copyText(ins.name, sizeof ins.name, b, InstrumentNameField, InstrumentNameSize);
    // An instrument without data keeps its name and uses up an instrument index, but no sample
    // index.
    if (!length)
        return next;
    const zp_uint32 index = n.sample++;
    mapAllNotes(ins, (zp_sint32)index);
    TXMSample& s = m.smp[index];
    const zp_uword flags = b.le16(FlagsField);
    s.flags = TXMSample::TakesVolume;
    copyText(s.name, sizeof s.name, b, 0, SampleNameSize);
    s.samplen = length;
    s.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    // The flag decides about looping here, not the loop's length.
    if (flags & SampleLoops)
        s.type = 1;
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    s.pan = 128;
    XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
    clampLoop(s);
    // Data are taken as unsigned unless the flag says they are signed.
    const int flags8 = (flags & SampleSigned) ? 0 : XModule::SampleDataUnsigned;
    // There is no seek, because reading the 64-byte head left the stream at the first sample byte.
    // A failure goes out through `result`, while the return value still names the next chunk.
    if (in.loadSample(m, index, flags8, XModule::SampleData16Bit) != Results::Success)
        result = Results::Corrupt;
    return next;
}

// Returns where the next chunk starts: behind the pattern's data.
uint64_t readPattern(ModuleStream& in, const Chunk& c, XModule& m, Counts& n, DSMPatterns::Grid& grid,
                     SongContent& content, zp_sint32& result)
{
    in.seek(in.offsetWithin(c.start));
    const zp_uint32 size = in.readLE16();
    // The size counts its own two bytes.
    zp_uint32 count = size > PatternSizeSize ? size - PatternSizeSize : 0;
    // A size of 0 or 1 counts as no data, so the walk moves on by at least the two size bytes.
    const uint64_t next = c.start + PatternSizeSize + count;
    if (n.pattern >= n.patterns)
        return next;
    // Uses the index before it is raised below, so the content record and the converted pattern
    // agree on the number.
    content.holdStored(n.pattern, c.start, PatternSizeSize, count, in.size());
    Bytes packed = in.readBlock(in.offsetWithin(c.start + PatternSizeSize), count);
    if (!packed) {
        result = Results::OutOfMemory;
        return next;
    }
    DSMPatterns::clearGrid(grid);
    // Flags bytes are plain in this layout, and the notes need no offset, hence false here and 0
    // in the conversion.
    const zp_uint32 used = DSMPatterns::unpack(ByteView(packed.get(), count), false, grid);
    // Two channels at least, even for an empty pattern, then cut to the song's channel count: 7
    // used in a song of 6 give 6.
    zp_uint32 width = used ? (used > 2 ? used : 2) : 2;
    if (width > m.header.channum)
        width = m.header.channum;
    if (!DSMPatterns::convertDSMPattern(m.phead[n.pattern++], grid, width, 0))
        result = Results::OutOfMemory;
    return next;
}

} // namespace

const char* LoaderDSMv2::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The song chunk's size is there; its fields may be cut, as other players
    // take such a file too.
    return h.matches(0, "RIFF") && h.matches(SongField, "DSMFSONG") && fileSize >= SongSizeField + 4 ? "DSMv2"
                                                                                                      : nullptr;
}

zp_sint32 LoaderDSMv2::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    Counts n;
    // Success is zero, so anything else ends the load here; the same holds for `result` after each
    // chunk.
    if (const zp_sint32 r = readHeader(in, hdr, n))
        return r;

    std::unique_ptr<DSMPatterns::Grid> grid(new (std::nothrow) DSMPatterns::Grid);
    if (!grid)
        return Results::OutOfMemory;
    SongContent content;
    ChunkWalker walk(in, Layout, FirstChunk);
    Chunk c;
    while ((n.pattern < n.patterns || n.instrument < n.instruments) && walk.next(c)) {
        // Set anew for each chunk, since the readers write to it only when they fail.
        zp_sint32 result = Results::Success;
        switch (c.id) {
        case chunkId("INST"):
            walk.continueAt(readInstrument(in, c, *module, n, result));
            break;
        case chunkId("PATT"):
            walk.continueAt(readPattern(in, c, *module, n, *grid, content, result));
            break;
        default:
            // Only the identifier and its size are passed over.
            walk.continueAt(c.start);
            break;
        }
        if (result)
            return result;
    }

    // Known only now, as the header gives instruments but not how many of them have data.
    hdr.smpnum = (zp_uword)n.sample;
    // A song whose orders name none of the patterns the file holds (a header
    // of zeros, a head cut before the patterns) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    std::strcpy(hdr.tracker, "Digisound Interface Kit");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
