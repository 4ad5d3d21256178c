/*
 * Reads a song whose pattern blocks lie at free row positions and channels, and flattens it into
 * consecutive patterns. load checks the head, reads the order and offset tables as one block, then
 * the pattern blocks and the samples, and only then calls layOut, which needs the row and channel
 * counts of the blocks. layOut finds the order entry that owns each output cell and passes the
 * cell to convertCell together with that entry's index, because jumps are resolved against the
 * entry list. readSample and layOut report through Results codes, and load hands on the first that
 * is not zero.
 */
#include "loaders/plm/LoaderPLM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <vector>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 HeaderSizeField = 4;
constexpr zp_uint32 VersionField = 5;
constexpr zp_ubyte Version = 0x10;
constexpr zp_uint32 NameField = 6;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 ChannelCountField = 54;
constexpr zp_uint32 TempoField = 58;
constexpr zp_uint32 SpeedField = 59;
constexpr zp_uint32 PanningsField = 60;
constexpr zp_uint32 PanningsSize = 32;
constexpr zp_uint32 SampleCountField = 92;
constexpr zp_uint32 PatternCountField = 93;
constexpr zp_uint32 OrderCountField = 94;
constexpr zp_uint32 HeaderSize = 96;

// An order entry: row position, first channel, pattern.
constexpr zp_uint32 OrderEntrySize = 4;

// A pattern block: its size, then rows, channels, 26 bytes and the cells.
constexpr zp_uint32 BlockSizeSize = 4;
constexpr zp_uint32 BlockRowsField = 0;
constexpr zp_uint32 BlockChannelsField = 1;
constexpr zp_uint32 BlockCellsField = 28;
constexpr zp_uint32 BlockCellSize = 5;

// A sample record; the data follow it.
constexpr zp_uint32 SampleRecordSize = 71;
constexpr zp_uint32 InstrumentNameField = 6;
constexpr zp_uint32 InstrumentNameSize = 32;
constexpr zp_uint32 SampleNameField = 38;
constexpr zp_uint32 SampleNameSize = 12;
constexpr zp_uint32 PanningField = 50;
constexpr zp_uint32 VolumeField = 51;
constexpr zp_uint32 FlagsField = 52;
constexpr zp_uint32 C4RateField = 53;
constexpr zp_uint32 LoopStartField = 59;
constexpr zp_uint32 LoopEndField = 63;
constexpr zp_uint32 LengthField = 67;
constexpr zp_ubyte Sample16Bit = 0x01;
constexpr zp_ubyte SamplePingPong = 0x02;
// Sample pannings from this value up mean the sample has none of its own. The channel pannings in
// the head are converted without this limit.
constexpr zp_ubyte NoPanning = 16;

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 Slots = 3;
constexpr zp_ubyte NoVolume = 255;
constexpr zp_ubyte JumpToOrder = 11;
constexpr zp_ubyte JumpAfterBlock = 12;
constexpr zp_uint32 NoBlock = 255;

// x counts rows along the whole song, not within a pattern. pattern indexes the block list and
// becomes NoBlock when the file has no such pattern.
struct Entry {
    zp_uint32 x, y, pattern;
};

// data stays null for a pattern whose offset is 0, and that null is what makes layOut skip an
// entry. rows and channels are the block's own claims and may describe more cells than size holds.
struct Block {
    Bytes data;
    zp_uint32 size = 0;
    zp_uint32 rows = 0, channels = 0;
};

// 0..15 pannings in steps of 16, 15 fully right.
zp_ubyte panning(zp_ubyte p)
{
    // 14 gives 224, but 15 gives 255 rather than 240, and larger values end at 255 too.
    return p < 15 ? (zp_ubyte)(p * 16) : 255;
}

// Fills instrument j and sample j from the record at offset, then loads the data. A record without
// its signature ends the load with Unsupported; one of length 0 keeps its names and settings and
// counts as success.
zp_sint32 readSample(ModuleStream& in, XModule& m, zp_uint32 j, zp_uint32 offset)
{
    zp_ubyte raw[SampleRecordSize] = {};
    in.seek(in.offsetWithin(offset));
    in.read(raw, SampleRecordSize);
    const ByteView b(raw, SampleRecordSize);
    if (!b.matches(0, "PLS\x1A"))
        return Results::Unsupported;
    TXMInstrument& ins = m.instr[j];
    TXMSample& s = m.smp[j];
    copyText(ins.name, sizeof ins.name, b, InstrumentNameField, InstrumentNameSize);
    copyText(s.name, sizeof s.name, b, SampleNameField, SampleNameSize);
    s.flags = TXMSample::TakesChannelVolume;
    const zp_ubyte pan = b.u8(PanningField);
    if (pan < NoPanning) {
        s.pan = panning(pan);
        s.flags |= TXMSample::TakesPanning;
    } else {
        s.pan = 128;
    }
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    const zp_ubyte flags = b.u8(FlagsField);
    const bool wide = flags & Sample16Bit;
    // 0x10 marks 16-bit frames. The loop kind is added to the low bits further down, 1 for forward
    // and 2 for ping-pong.
    s.type = wide ? 0x10 : 0;
    XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
    // Loop positions count bytes; the loop end names the loop's last frame.
    const zp_uint32 width = wide ? 2 : 1;
    const zp_uint32 length = b.le32(LengthField);
    s.loopstart = b.le32(LoopStartField) / width;
    // Taken in 64 bits so that an end before the start gives a negative length, and thus no loop,
    // instead of wrapping. A 16-bit loop from byte 100 to byte 300 has (300 - 100 - 2) / 2 = 99
    // frames.
    const int64_t loopLength = ((int64_t)b.le32(LoopEndField) - b.le32(LoopStartField) - width) / width;
    s.looplen = loopLength > 0 ? (zp_uint32)loopLength : 0;
    if (s.looplen)
        s.type |= (flags & SamplePingPong) ? 2 : 1;
    s.samplen = length / width;
    clampLoop(s);
    // Returning ahead of the mapping keeps the instrument's notes from being pointed at a sample
    // without data.
    if (!length)
        return Results::Success;
    mapAllNotes(ins, (zp_sint32)j);
    // No seek is needed: reading the record left the stream at the first data byte.
    if (in.loadSample(m, j, XModule::SampleDataUnsigned, XModule::SampleDataUnsigned | XModule::SampleData16Bit) !=
        Results::Success)
        return Results::Corrupt;
    // The first frame of 8-bit data repeats the second.
    if (!wide && s.sample && s.samplen >= 2)
        s.sample[0] = s.sample[1];
    return Results::Success;
}

// Translates the five-byte cell at the given offset. picked is the index of the entry that placed
// the cell, which a jump behind the block needs. A missing volume or effect leaves its bytes of
// dst untouched.
void convertCell(const ByteView& src, zp_uint32 at, const std::vector<Entry>& entries, size_t picked, zp_ubyte* dst)
{
    const zp_ubyte note = src.u8(at), volume = src.u8(at + 2), e = src.u8(at + 3), x = src.u8(at + 4);
    if (note) {
        // The high nibble counts octaves and the low one semitones: 0x45 becomes 4 * 12 + 5 + 1 =
        // 54. Results over 120 are stored as no note.
        const zp_uint32 n = (note >> 4) * 12u + (note & 15u) + 1;
        dst[0] = n <= 120 ? (zp_ubyte)n : 0;
    }
    dst[1] = src.u8(at + 1);
    if (volume != NoVolume) {
        dst[2] = Effects::SetVolume;
        dst[3] = XModule::vol64to255(volume);
    }
    // Indexed by the file's effect number; a zero entry drops the effect. The two jumps are
    // written separately below, yet their entries must stay nonzero or the test behind the table
    // would drop them.
    static const zp_ubyte codes[23] = {
        0,
        Effects::S3MPortamentoUp,
        Effects::S3MPortamentoDown,
        Effects::TonePortamento,
        Effects::S3MVolumeSlide,
        Effects::Tremolo,
        Effects::Vibrato,
        Effects::TremoloWaveform,
        Effects::VibratoWaveform,
        Effects::SetTempo,
        Effects::SetTicksPerRow,
        Effects::PositionJumpWithRow,
        Effects::PositionJumpWithRow,
        Effects::SampleOffset,
        Effects::SetPanning,
        Effects::MultiRetrigger,
        Effects::NoteDelay,
        Effects::NoteCut,
        Effects::PatternDelay,
        Effects::FineVibrato,
        Effects::VibratoVolumeSlide,
        Effects::TonePortamentoVolumeSlide,
        Effects::SetPanning,
    };
    if (e >= sizeof codes || !codes[e])
        return;
    if (e == JumpToOrder || e == JumpAfterBlock) {
        // A jump names a timeline row through an order entry; one the list lacks is none.
        const size_t target = e == JumpToOrder ? x : picked + 1;
        if (target >= entries.size())
            return;
        // For a jump behind the block, the operand is a row offset into the next entry. A target
        // row of 200 becomes position 200 / 64 = 3 and row 200 % 64 = 8, the row travelling in the
        // last byte of the cell.
        const zp_uint32 row = entries[target].x + (e == JumpAfterBlock ? x : 0u);
        dst[4] = Effects::PositionJumpWithRow;
        dst[5] = (zp_ubyte)(row / Rows);
        dst[7] = (zp_ubyte)(row % Rows);
        return;
    }
    dst[4] = codes[e];
    // Effect 14 counts 0..15 and is widened here. Effect 22 shares its code but passes its operand
    // on unchanged.
    dst[5] = e == 14 ? panning(x) : x;
}

// Measures the song, then for each 64-row window picks the owning entry of every cell and converts
// the picked cells. Pattern t holds the timeline rows from t * 64, so the order list simply counts
// up.
zp_sint32 layOut(XModule& m, const std::vector<Entry>& entries, const std::vector<Block>& blocks, zp_uint32 channels)
{
    uint64_t songRows = 0;
    for (const Entry& e : entries)
        if (blocks[e.pattern].data && e.x + (uint64_t)blocks[e.pattern].rows > songRows)
            songRows = e.x + (uint64_t)blocks[e.pattern].rows;
    // Rounds up: 130 rows need (130 + 63) / 64 = 3 patterns, the last partly empty. Rows beyond
    // the cap below are left out.
    uint64_t patterns = (songRows + Rows - 1) / Rows;
    if (patterns > MaxPatterns - 1)
        patterns = MaxPatterns - 1;
    TXMHeader& hdr = m.header;
    hdr.patnum = hdr.ordnum = (zp_uword)patterns;
    for (zp_uint32 t = 0; t < patterns; t++)
        hdr.ord[t] = (zp_ubyte)t;

    const size_t none = (size_t)-1;
    // Holds the index of the owning entry for each cell of the current window. Choosing first and
    // converting afterwards keeps a losing block from leaving parts of its cell, such as a volume,
    // under the winner's.
    std::vector<size_t> pick(Rows * channels);
    for (zp_uint32 t = 0; t < patterns; t++) {
        const uint64_t first = (uint64_t)t * Rows;
        std::fill(pick.begin(), pick.end(), none);
        // Later entries take a cell from an earlier one at another row
        // position; at the same position the higher pattern number wins.
        for (size_t i = 0; i < entries.size(); i++) {
            const Entry& e = entries[i];
            const Block& b = blocks[e.pattern];
            // Skips entries without a block and blocks that lie wholly before or behind the
            // window; a block's end row is exclusive.
            if (!b.data || e.x + (uint64_t)b.rows <= first || e.x >= first + Rows)
                continue;
            for (zp_uint32 r = 0; r < Rows; r++) {
                const uint64_t S = first + r;
                if (S < e.x || S >= e.x + (uint64_t)b.rows)
                    continue;
                for (zp_uint32 c = e.y; c < channels && c < e.y + b.channels; c++) {
                    size_t& p = pick[r * channels + c];
                    // If entry 3 places pattern 9 and entry 5 places pattern 2 at the same row,
                    // entry 3 keeps the cell, because 2 is not above 9. Had entry 5 started two
                    // rows later, it would take the cells both cover. Equal patterns keep the
                    // earlier entry.
                    if (p == none || entries[p].x != e.x || e.pattern > entries[p].pattern)
                        p = i;
                }
            }
        }
        TXMPattern& pat = m.phead[t];
        if (!allocatePattern(pat, Rows, channels, Slots))
            return Results::OutOfMemory;
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < channels; c++) {
                const size_t p = pick[r * channels + c];
                if (p == none)
                    continue;
                const Entry& e = entries[p];
                const Block& b = blocks[e.pattern];
                // Converts song coordinates to the block's own. With first 64, r 10, a block of 4
                // channels at row 70 and channel 2, and c 3, this is (74 - 70) * 4 + 1 = 17, so
                // the cell starts at byte 28 + 17 * 5 = 113.
                const uint64_t cell = (first + r - e.x) * b.channels + (c - e.y);
                const uint64_t at = BlockCellsField + cell * BlockCellSize;
                // A block shorter than its row count claims leaves the missing cells empty and
                // does not fail the load.
                if (at + BlockCellSize > b.size)
                    continue;
                convertCell(ByteView(b.data.get(), b.size), (zp_uint32)at, entries, p, patternCell(pat, r, c));
            }
    }
    return Results::Success;
}

} // namespace

const char* LoaderPLM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "PLM\x1A") || fileSize < HeaderSize)
        return nullptr;
    // The order, pattern and sample tables behind the header are there too.
    const zp_uint32 tables = h.u8(HeaderSizeField) + h.le16(OrderCountField) * OrderEntrySize +
                             (h.u8(PatternCountField) + h.u8(SampleCountField)) * 4u;
    return fileSize >= tables ? "PLM" : nullptr;
}

zp_sint32 LoaderPLM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize] = {};
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    // identifyModule does not look at the version, so other versions are turned away here.
    if (h.u8(VersionField) != Version)
        return Results::Unsupported;
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    const zp_uint32 channels = h.u8(ChannelCountField);
    if (channels == 0 || channels > PanningsSize)
        return Results::Corrupt;
    hdr.channum = (zp_uword)channels;
    hdr.bpm = h.u8(TempoField);
    hdr.tempo = h.u8(SpeedField);
    hdr.mainvol = 255;
    for (zp_uint32 c = 0; c < PanningsSize; c++)
        hdr.pan[c] = panning(h.u8(PanningsField + c));
    const zp_uint32 samples = h.u8(SampleCountField);
    const zp_uint32 patterns = h.u8(PatternCountField);
    const zp_uint32 orders = h.le16(OrderCountField);
    hdr.smpnum = hdr.insnum = (zp_uword)samples;

    zp_uint32 tablesSize = orders * OrderEntrySize + (patterns + samples) * 4;
    // The tables start where the head's size byte says, not at a fixed 96, and follow one another:
    // orders, pattern offsets, sample offsets.
    Bytes tables = in.readBlock(in.offsetWithin(h.u8(HeaderSizeField)), tablesSize);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView t(tables.get(), tablesSize);
    std::vector<Entry> entries(orders);
    for (zp_uint32 i = 0; i < orders; i++) {
        const zp_uint32 at = i * OrderEntrySize;
        entries[i] = {t.le16(at), t.u8(at + 2), t.u8(at + 3)};
    }
    const zp_uint32 patternOffsets = orders * OrderEntrySize;
    const zp_uint32 sampleOffsets = patternOffsets + patterns * 4;

    // A block is held when the file holds all of it, as other players ask.
    std::vector<Block> blocks(256);
    SongContent content;
    for (zp_uint32 p = 0; p < patterns; p++) {
        // Offset 0 marks a pattern without data. Entries may still name it and then place nothing.
        const zp_uint32 offset = t.le32(patternOffsets + 4 * p);
        if (!offset)
            continue;
        in.seek(in.offsetWithin(offset));
        zp_uint32 size = in.readLE32();
        // Summed in 64 bits so that a huge size cannot wrap round to one that fits. A block cut
        // off by the file's end does not count as held, but what there is of it is still laid out.
        if ((uint64_t)offset + BlockSizeSize + size <= in.size())
            content.holdPattern(p);
        Block& b = blocks[p];
        b.data = in.readBlock(in.offsetWithin((uint64_t)offset + BlockSizeSize), size);
        if (!b.data)
            return Results::OutOfMemory;
        b.size = size;
        const ByteView v(b.data.get(), size);
        b.rows = v.u8(BlockRowsField);
        b.channels = v.u8(BlockChannelsField);
    }
    // An entry naming a pattern the file lacks places no block (there are at most 255).
    bool placesHeldBlock = false;
    for (Entry& e : entries) {
        // Pattern numbers end at 254, so blocks[NoBlock] stays empty and layOut can index the list
        // with it without a special case.
        if (e.pattern >= patterns)
            e.pattern = NoBlock;
        placesHeldBlock |= e.pattern != NoBlock && content.holdsPattern(e.pattern);
    }
    // A song whose orders place none of the blocks the file holds has nothing
    // to play; other players play none of it.
    if (!placesHeldBlock)
        return Results::Corrupt;

    for (zp_uint32 j = 0; j < samples; j++) {
        const zp_uint32 offset = t.le32(sampleOffsets + 4 * j);
        if (!offset)
            continue;
        if (const zp_sint32 r = readSample(in, *module, j, offset))
            return r;
    }

    if (const zp_sint32 r = layOut(*module, entries, blocks, channels))
        return r;

    std::strcpy(hdr.tracker, "DisorderTracker 2");
    module->postProcessSamples(true);
    return Results::Success;
}
