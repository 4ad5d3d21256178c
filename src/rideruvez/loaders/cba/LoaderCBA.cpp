/*
 * Recognises CBA songs and turns them into the module. load reads header, instrument records,
 * patterns, sample data and message in that order from one stream, so each stage has to consume
 * exactly its own bytes for the next to start in the right place. Samples are numbered as the
 * records are read, and the later sample pass follows that numbering. Patterns are read raw and
 * passed cell by cell through convertCell, while SongContent notes which of them the file held, to
 * refuse a song with nothing to play.
 */
#include "loaders/cba/LoaderCBA.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 MessageLengthField = 37;
constexpr zp_uint32 ChannelCountField = 39;
constexpr zp_uint32 LastPatternField = 40;
constexpr zp_uint32 OrderCountField = 41;
constexpr zp_uint32 InstrumentCountField = 42;
constexpr zp_uint32 SpeedField = 43;
constexpr zp_uint32 TempoField = 44;
constexpr zp_uint32 PanningsField = 45;
constexpr zp_uint32 PanningsSize = 32;
constexpr zp_uint32 OrdersField = 77;
constexpr zp_uint32 OrderListSize = 255;
// The order list closes the header: 77 + 255 = 332, and the instrument records start right there.
constexpr zp_uint32 HeaderSize = 332;

// An instrument record.
constexpr zp_uint32 InstrumentSize = 48;
constexpr zp_uint32 InstrumentNameSize = 32;
constexpr zp_uint32 FlagsField = 32;
constexpr zp_uint32 VolumeField = 33;
constexpr zp_uint32 C4RateField = 34;
constexpr zp_uint32 LengthField = 36;
constexpr zp_uint32 LoopStartField = 40;
constexpr zp_uint32 LoopEndField = 44;
constexpr zp_ubyte HasSample = 0x02;
constexpr zp_ubyte SampleLoops = 0x08;

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 CellSize = 5;
constexpr zp_ubyte NoteCut = 255;

} // namespace

// Byte 1 is the note and byte 0 the instrument, swapped on the way. The volume takes the first
// effect pair and the effect the second. Pairs without a value are not written, so dst has to be
// zeroed beforehand.
void LoaderCBA::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // Notes 1 to 120 keep their number; 121 to 254 become no note.
    dst[0] = src[1] == NoteCut ? (zp_ubyte)Notes::Cut : src[1] <= 120 ? src[1] : 0;
    dst[1] = src[0];
    // The volume byte is the volume plus one; 0 is none.
    if (src[2]) {
        dst[2] = Effects::SetVolume;
        dst[3] = XModule::vol64to255(src[2] - 1u);
    }
    // Indexed by the file's effect number; a 0 marks one that is dropped, operand included.
    static const zp_ubyte codes[33] = {
        0,                            Effects::Arpeggio,          Effects::S3MPortamentoUp,
        Effects::S3MPortamentoDown,   Effects::TonePortamento,    Effects::Vibrato,
        Effects::TonePortamentoVolumeSlide, Effects::VibratoVolumeSlide, Effects::Tremolo,
        Effects::SetPanning,          Effects::SampleOffset,      Effects::S3MVolumeSlide,
        Effects::PositionJump,        0,                          Effects::PatternBreak,
        0,                            Effects::FinePortamentoUp,  Effects::FinePortamentoDown,
        Effects::Glissando,           Effects::VibratoWaveform,   Effects::SetFinetune,
        Effects::PatternLoop,         Effects::TremoloWaveform,   Effects::SetPanning,
        Effects::MultiRetrigger,      Effects::FineVolumeSlideUp, Effects::FineVolumeSlideDown,
        Effects::NoteCut,             Effects::NoteDelay,         Effects::PatternDelay,
        0,                            Effects::SetTicksPerRow,    Effects::SetTempo,
    };
    const zp_ubyte e = src[3], x = src[4];
    if (e >= sizeof codes || !codes[e])
        return;
    dst[4] = codes[e];
    // Effects 9 and 23 both set the panning, but 23 has a coarse operand: 15 becomes 240.
    dst[5] = e == 23 ? (zp_ubyte)(x * 16) : x;
}

// With 3 instrument records the file needs at least 332 + 3 * 48 = 476 bytes.
const char* LoaderCBA::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "CBA") || h.u8(3) != 0xF9)
        return nullptr;
    // The header and the instrument records are there.
    return fileSize >= HeaderSize + InstrumentSize * h.u8(InstrumentCountField) ? "CBA" : nullptr;
}

zp_sint32 LoaderCBA::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    // Zeroed so that a short file yields zero fields; a missing channel count then fails the test
    // below.
    zp_ubyte head[HeaderSize] = {};
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    const zp_uint32 messageLength = h.le16(MessageLengthField);
    const zp_uint32 channels = h.u8(ChannelCountField);
    // The grid further down and the panning table are both sized for 32 channels.
    if (channels == 0 || channels > PanningsSize)
        return Results::Corrupt;
    hdr.channum = (zp_uword)channels;
    hdr.patnum = (zp_uword)(h.u8(LastPatternField) + 1u);
    hdr.ordnum = h.u8(OrderCountField);
    hdr.insnum = h.u8(InstrumentCountField);
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    hdr.mainvol = 255;
    hdr.flags = HeaderFlags::AutoModeST3Instruments;
    h.copy(hdr.pan, PanningsField, PanningsSize);
    h.copy(hdr.ord, OrdersField, OrderListSize);

    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < hdr.insnum; j++) {
        zp_ubyte raw[InstrumentSize] = {};
        in.read(raw, InstrumentSize);
        const ByteView b(raw, InstrumentSize);
        TXMInstrument& ins = module->instr[j];
        copyText(ins.name, sizeof ins.name, b, 0, InstrumentNameSize);
        const zp_ubyte flags = b.u8(FlagsField);
        const zp_uint32 length = b.le32(LengthField);
        // A record without a sample still names its instrument but uses up no sample number, so
        // instrument and sample numbers can drift apart.
        if (!(flags & HasSample) || length == 0)
            continue;
        TXMSample& s = module->smp[numSamples];
        copyText(s.name, sizeof s.name, b, 0, InstrumentNameSize);
        s.samplen = length;
        s.loopstart = b.le32(LoopStartField);
        const zp_uint32 loopEnd = b.le32(LoopEndField);
        // The file stores the loop's end, the module its length: 100 to 300 becomes 200, and an
        // end not behind the start gives 0 instead of wrapping.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        s.vol = XModule::vol64to255(b.u8(VolumeField));
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        if (flags & SampleLoops)
            s.type = 1;
        clampLoop(s);
        XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
        mapAllNotes(ins, (zp_sint32)numSamples++);
    }
    hdr.smpnum = (zp_uword)numSamples;

    const zp_uint32 gridSize = channels * Rows * CellSize;
    // Room for the widest pattern, 32 * 64 * 5 = 10240 bytes; gridSize is what one pattern of this
    // song takes.
    zp_ubyte grid[PanningsSize * Rows * CellSize];
    SongContent content;
    for (zp_uint32 p = 0; p < hdr.patnum; p++) {
        // Without this a pattern cut short would keep cells of the one before it.
        std::memset(grid, 0, sizeof grid);
        if (in.read(grid, gridSize))
            content.holdPattern(p);
        TXMPattern& pat = module->phead[p];
        if (!allocatePattern(pat, Rows, channels, 2))
            return Results::OutOfMemory;
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < channels; c++)
                LoaderCBA::convertCell(grid + (r * channels + c) * CellSize, patternCell(pat, r, c));
    }

    // No other player reads this format; as in the others, a song without
    // orders, or whose patterns the file lacks, has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // The data lies in the order the records were read, so the samples have to be loaded in rising
    // number.
    for (zp_uint32 s = 0; s < numSamples; s++)
        if (in.loadSample(*module, s, XModule::SampleDataDelta, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    // A message that cannot be allocated is left out.
    if (char* text = module->allocateSongMessage(messageLength + 1)) {
        // The extra byte stays zero and ends the text, also when the file holds less than the
        // stated length.
        std::memset(text, 0, messageLength + 1);
        in.read(text, messageLength);
    }

    std::strcpy(hdr.tracker, "..converted..");
    module->postProcessSamples(false);
    return Results::Success;
}
