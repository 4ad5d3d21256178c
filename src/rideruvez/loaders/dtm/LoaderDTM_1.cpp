/*
 * Turns a tree of chunks into an XModule. load() sets defaults, then readChunks() walks the file
 * once, steps into the chunks that hold others and hands known data to its readers, which fill the
 * module or a Song for what has to wait. Patterns come last, in buildPatterns(), because they need
 * the track table and the tracks together. The counts must be read before the table and the
 * tracks, and the sample headers before the sample data. identifyModule() looks at the beginning
 * of the file only.
 */
#include "loaders/dtm/LoaderDTM_1.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <memory>
#include <new>

using namespace LoaderSupport;

namespace {

constexpr ChunkLayout TreeChunks = {4, false};
constexpr zp_uint32 IdentifyStart = 8;           // behind the "SONG" head
constexpr zp_uint32 IdentifyLimit = 2040;

// "INFO": five counts.
constexpr zp_uint32 ChannelCountField = 0;
constexpr zp_uint32 OrderCountField = 2;
constexpr zp_uint32 PatternCountField = 4;
constexpr zp_uint32 TrackCountField = 6;
constexpr zp_uint32 InstrumentCountField = 8;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 SpeedSize = 4;               // "sped": speed, tempo

// "samp" in instrument mode: a sample header.
constexpr zp_uint32 InstrumentNameSize = 32;
constexpr zp_uint32 LengthField = 32;
constexpr zp_uint32 LoopStartField = 36;
constexpr zp_uint32 LoopEndField = 40;
constexpr zp_uint32 RateField = 44;
constexpr zp_uint32 VolumeField = 46;
constexpr zp_uint32 WidthField = 47;
constexpr zp_uint32 SampleNameField = 48;
constexpr zp_uint32 SampleNameSize = 13;
constexpr zp_uint32 SampleHeaderSize = 61;
constexpr zp_ubyte Width16 = 16;

// "trak": a row count, then six arrays of that many bytes.
constexpr zp_uint32 TrackArraysField = 2;
// In the file's order, because an array's start is its index times the row count: with 64 rows
// Volumes begins at 2 + 2 * 64 = 130.
enum TrackArray { Notes, Instruments, Volumes, EffectsArray, Params1, Params2, ArrayCount };
constexpr zp_ubyte KeyOffNote = 0x80;
constexpr zp_uint32 DefaultRows = 64;

constexpr zp_uint32 PanningPoints = 256;

struct Track {
    Bytes data;
    zp_uint32 size;
};

// What the chunks leave for building the patterns.
struct Song {
    bool song = false, info = false, init = false, inst = false, trak = false, samp = false;
    // trackCount is the room in tracks, tracksRead how many are filled; a track number is valid
    // only below tracksRead.
    zp_uint32 channels = 0, patterns = 0, trackCount = 0, tracksRead = 0;
    std::unique_ptr<Track[]> tracks;
    std::unique_ptr<zp_uword[]> table;           // "PATT": channels x patterns track numbers
    zp_uint32 tableEntries = 0;
    bool dataMode = false;
    // instrument and sample restart at 0 with each list; samplesMade keeps the highest sample
    // count reached.
    zp_uint32 instrument = 0, sample = 0, samplesMade = 0;
};

zp_sint32 readInfo(const ByteView& c, ModuleStream& in, XModule& m, Song& s)
{
    TXMHeader& hdr = m.header;
    s.channels = c.le16(ChannelCountField);
    s.patterns = c.le16(PatternCountField);
    const zp_uint32 instruments = c.le16(InstrumentCountField);
    // Checked before anything is stored in the module: buildPatterns() keeps a fixed array of
    // MaxChannels tracks, and patterns and instruments index the module's arrays.
    if (s.channels > MaxChannels || s.patterns > MaxPatterns || instruments > MaxInstruments)
        return Results::Corrupt;
    const zp_uint32 orders = c.le16(OrderCountField);
    hdr.channum = (zp_uword)s.channels;
    hdr.ordnum = (zp_uword)(orders < MaxOrders ? orders : MaxOrders);
    hdr.patnum = (zp_uword)s.patterns;
    hdr.insnum = (zp_uword)instruments;
    // Every track is a chunk of at least a head: no more fit in the file.
    zp_uint32 tracks = c.le16(TrackCountField);
    // With heads of 8 bytes, an 800-byte file has room for 100 tracks, so a count of 65535
    // allocates 100.
    const zp_uint32 room = in.size() / TreeChunks.headSize();
    s.trackCount = tracks < room ? tracks : room;
    s.tracks.reset(new (std::nothrow) Track[s.trackCount ? s.trackCount : 1]());
    s.tracksRead = 0;
    // A pattern table read before these counts no longer fits them.
    s.table.reset();
    s.tableEntries = 0;
    return s.tracks ? Results::Success : Results::OutOfMemory;
}

zp_sint32 readPatternTable(const ByteView& c, Song& s, ChunkWalker& w, const Chunk& chunk)
{
    // A table sized from counts not yet read has no entries to give.
    if (!s.info)
        return Results::Unsupported;
    s.tableEntries = s.channels * s.patterns;
    s.table.reset(new (std::nothrow) zp_uword[s.tableEntries ? s.tableEntries : 1]());
    if (!s.table)
        return Results::OutOfMemory;
    // Entries only from within the chunk.
    zp_uint32 bytes = 2 * s.tableEntries;
    if (bytes > chunk.length)
        bytes = chunk.length;
    // Takes whole 16-bit entries only: of 5 bytes, 4 are used and the odd one is dropped.
    for (zp_uint32 i = 0; 2 * i + 1 < bytes; i++)
        s.table[i] = c.le16(2 * i);
    // The walk resumes right behind the entries used, not at the chunk's stated end: 4 channels by
    // 10 patterns go on 80 bytes after the start.
    w.continueAt(chunk.start + bytes);
    return Results::Success;
}

// Tracks are numbered by their order in the file, which is what the pattern table refers to. One
// that comes before the counts finds trackCount 0 and is refused like a surplus one.
zp_sint32 readTrack(ChunkWalker& w, Song& s)
{
    if (s.tracksRead >= s.trackCount)
        return Results::Unsupported;
    Track& t = s.tracks[s.tracksRead++];
    t.data = w.data(t.size);
    return t.data ? Results::Success : Results::OutOfMemory;
}

zp_sint32 readSampleHeader(const ByteView& c, XModule& m, Song& s)
{
    if (s.instrument >= MaxInstruments)
        return Results::Corrupt;
    TXMInstrument& ins = m.instr[s.instrument];
    TXMSample& x = m.smp[s.sample];
    // The record may hold the remains of a header without length, which did not advance s.sample.
    std::memset(&x, 0, sizeof x);
    copyText(ins.name, sizeof ins.name, c, 0, InstrumentNameSize);
    // Counted in frames, so 16-bit samples are not halved here; readSampleData() compares it with
    // frames too.
    x.samplen = c.le32(LengthField);
    x.loopstart = c.le32(LoopStartField);
    const zp_uint32 loopEnd = c.le32(LoopEndField);
    // The file gives an end, the module wants a length: 100 to 300 becomes 200. An end at or
    // before the start gives 0 instead of wrapping round, and so no loop.
    x.looplen = loopEnd > x.loopstart ? loopEnd - x.loopstart : 0;
    XModule::convertc4spd(c.le16(RateField), &x.finetune, &x.relnote);
    x.vol = XModule::vol64to255(c.u8(VolumeField));
    x.type = c.u8(WidthField) == Width16 ? 0x10 : 0;
    if (x.looplen)
        x.type |= 1;
    x.flags = TXMSample::TakesVolume;
    x.pan = 128;
    copyText(x.name, sizeof x.name, c, SampleNameField, SampleNameSize);
    // A header without length leaves its sample record to the next.
    if (x.samplen) {
        mapAllNotes(ins, (zp_sint32)s.sample);
        s.sample++;
        if (s.sample > s.samplesMade)
            s.samplesMade = s.sample;
    }
    return Results::Success;
}

// The data of the current instrument's sample, cut to its chunk.
zp_sint32 readSampleData(ModuleStream& in, zp_uint32 inFile, XModule& m, Song& s)
{
    // The same instruments advance s.sample here as in the header pass, so the data lands in the
    // record its header filled. A chunk for an instrument without a sample is passed over and
    // leaves the number alone.
    if (s.instrument >= MaxInstruments || m.instr[s.instrument].samp != 1 || s.sample >= MaxSamples)
        return Results::Success;
    TXMSample& x = m.smp[s.sample];
    if (x.sample) {
        m.freeSampleMem(x.sample, false);   // a second data chunk replaces the first
        x.sample = nullptr;
    }
    // A 16-bit frame takes two bytes: 1001 bytes in the file leave at most 500 frames.
    const zp_uint32 frames = x.is16Bit() ? inFile / 2 : inFile;
    if (x.samplen > frames)
        x.samplen = frames;
    if (in.loadSample(m, s.sample, 0, XModule::SampleData16Bit) != 0)
        return Results::Corrupt;
    s.sample++;
    if (s.sample > s.samplesMade)
        s.samplesMade = s.sample;
    return Results::Success;
}

zp_sint32 readChunks(ModuleStream& in, XModule& m, Song& s)
{
    TXMHeader& hdr = m.header;
    ChunkWalker w(in, TreeChunks, 0);
    Chunk c;
    while (w.next(c)) {
        zp_sint32 r = Results::Success;
        switch (c.id) {
        case chunkId("SONG"):
            s.song = true;
            w.continueAt(c.start);   // its chunks follow its head
            continue;
        case chunkId("INIT"):
            s.init = true;
            w.continueAt(c.start);
            continue;
        case chunkId("TRAK"):
            s.trak = true;
            w.continueAt(c.start);
            continue;
        case chunkId("INST"):
        case chunkId("SAMP"):
            // The same "samp" id serves both lists, so the list head decides its meaning; the
            // counters restart so that the first data chunk meets the first header again.
            s.dataMode = c.id == chunkId("SAMP");
            (s.dataMode ? s.samp : s.inst) = true;
            s.instrument = s.sample = 0;
            w.continueAt(c.start);
            continue;
        case chunkId("trak"):
            r = readTrack(w, s);
            break;
        case chunkId("samp"):
            if (s.dataMode) {
                r = readSampleData(in, w.dataInFile(), m, s);
            } else {
                zp_ubyte raw[SampleHeaderSize];
                in.read(raw, SampleHeaderSize < w.dataInFile() ? SampleHeaderSize : w.dataInFile());
                if (w.dataInFile() < SampleHeaderSize)
                    std::memset(raw + w.dataInFile(), 0, SampleHeaderSize - w.dataInFile());
                r = readSampleHeader(ByteView(raw, SampleHeaderSize), m, s);
            }
            // Counts each "samp", with or without length, so that instrument numbers stay the same
            // in both lists.
            s.instrument++;
            break;
        case chunkId("INFO"):
        case chunkId("NAME"):
        case chunkId("sped"):
        case chunkId("PSEQ"):
        case chunkId("PATT"): {
            zp_uint32 size;
            Bytes data = w.data(size);
            if (!data)
                return Results::OutOfMemory;
            const ByteView v(data.get(), size);
            if (c.id == chunkId("INFO")) {
                r = readInfo(v, in, m, s);
                s.info = true;
            } else if (c.id == chunkId("NAME")) {
                copyText(hdr.name, sizeof hdr.name, v, 0, size < NameSize ? size : NameSize);
            } else if (c.id == chunkId("sped")) {
                hdr.tempo = v.le16(0);
                hdr.bpm = v.le16(2);
                w.continueAt(c.start + SpeedSize);
            } else if (c.id == chunkId("PSEQ")) {
                for (zp_uint32 i = 0; i < size && i < MaxOrders; i++)
                    hdr.ord[i] = v.u8(i);
            } else {
                r = readPatternTable(v, s, w, c);
            }
            break;
        }
        default:
            break;
        }
        if (r != Results::Success)
            return r;
    }
    return Results::Success;
}

// A pattern is held when one of its channels names a track the file holds.
zp_sint32 buildPatterns(XModule& m, Song& s, SongContent& content)
{
    TXMHeader& hdr = m.header;
    if (!hdr.channum)
        return Results::Success;   // no pattern is held
    for (zp_uint32 p = 0; p < s.patterns; p++) {
        const Track* tracks[MaxChannels] = {};
        zp_uint32 rows = 0;
        for (zp_uint32 c = 0; c < s.channels; c++) {
            const zp_uint32 number = s.table[p * s.channels + c];
            // A number the track table does not hold is no track.
            if (number >= s.tracksRead)
                continue;
            content.holdPattern(p);
            tracks[c] = &s.tracks[number];
            const zp_uint32 r = ByteView(tracks[c]->data.get(), tracks[c]->size).le16(0);
            if (r > rows)
                rows = r;
        }
        if (rows > MaxRows)
            return Results::Unsupported;
        TXMPattern& pat = m.phead[p];
        // Two effect pairs per cell: bytes 2 and 3 take the volume, 4 and 5 the track's effect.
        if (!allocatePattern(pat, rows ? rows : DefaultRows, hdr.channum, 2))
            return Results::OutOfMemory;
        for (zp_uint32 c = 0; c < s.channels; c++) {
            if (!tracks[c])
                continue;
            const ByteView t(tracks[c]->data.get(), tracks[c]->size);
            // The distance between arrays is the track's own row count, not the pattern's: with 32
            // rows, row 5's volume is at 2 + 2 * 32 + 5 = 71.
            const zp_uint32 r = t.le16(0);
            auto field = [&t, r](TrackArray a, zp_uint32 row) { return t.u8(TrackArraysField + a * r + row); };
            // Testing the last array is enough, since the other five lie before it. With 64 rows
            // it starts at 2 + 5 * 64 = 322, so a track of 300 bytes gives no rows at all.
            for (zp_uint32 row = 0; row < r; row++) {
                // Rows a short track lacks stay empty.
                if (!t.contains(TrackArraysField + Params2 * r + row, 1))
                    break;
                zp_ubyte* cell = patternCell(pat, row, c);
                const zp_ubyte note = field(Notes, row);
                cell[0] = note == KeyOffNote ? (zp_ubyte)Notes::KeyOff : note <= 120 ? note : 0;
                cell[1] = field(Instruments, row);
                // Stored one higher than meant, as 0 says no volume: 1 sets volume 0, and 65 sets
                // 64.
                if (const zp_uint32 v = field(Volumes, row)) {
                    cell[2] = Effects::SetVolume;
                    cell[3] = XModule::vol64to255(v - 1);
                }
                LoaderDTM_1::convertEffect(field(EffectsArray, row), field(Params1, row), field(Params2, row), cell[4],
                                           cell[5]);
            }
        }
    }
    return Results::Success;
}

} // namespace

const char* LoaderDTM_1::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView head = headView(buffer, fileSize);
    if (!head.matches(0, "SONG"))
        return nullptr;
    ChunkWalker w(head, TreeChunks, IdentifyStart, IdentifyLimit);
    Chunk c;
    bool info = false, init = false, orders = false;
    while (w.next(c)) {
        info |= c.id == chunkId("INFO");
        init |= c.id == chunkId("INIT");
        orders |= c.id == chunkId("PSEQ");
        if (info && init && orders)
            return "DTM_1";
    }
    return nullptr;
}

// Doubles both parameters, cut at 64, to coordinates of 0 to 128 and returns the number of the
// nearest of 256 points. p1 = 0 with p2 = 64 is the point (128, 0) and gives 0; 64 with 0 gives
// 255. 64 with 64 lies equally far from points 127 and 128, and the lower one stays.
zp_ubyte LoaderDTM_1::nearestPanning(zp_ubyte p1, zp_ubyte p2)
{
    // Points from (128, 0) up to (128, 128) and on to (0, 128).
    const int x = 2 * (p2 < 64 ? p2 : 64), y = 2 * (p1 < 64 ? p1 : 64);
    zp_uint32 best = 0, bestDistance = 0xFFFFFFFFu;
    for (int k = 0; k < (int)PanningPoints; k++) {
        const int px = 255 - k < 128 ? 255 - k : 128, py = k < 128 ? k : 128;
        const zp_uint32 d = (zp_uint32)((px - x) * (px - x) + (py - y) * (py - y));
        if (d < bestDistance)
            best = (zp_uint32)k, bestDistance = d;
    }
    return (zp_ubyte)best;
}

void LoaderDTM_1::convertEffect(zp_ubyte e, zp_ubyte p1, zp_ubyte p2, zp_ubyte& effect, zp_ubyte& operand)
{
    effect = operand = 0;
    switch (e) {
    case 8:
        effect = Effects::Tremolo;
        // Each parameter is cut to four bits, not wrapped: 3 and 20 give 0x3F.
        operand = (zp_ubyte)((p1 < 16 ? p1 << 4 : 0xF0) + (p2 < 15 ? p2 : 15));
        break;
    case 10:
        effect = Effects::SampleOffset;
        // The middle eight bits of the 16-bit value p1 and p2 form: 0x12 and 0x34 give 0x23. The
        // cast drops the top four bits of p1.
        operand = (zp_ubyte)(p1 << 4 | p2 >> 4);
        break;
    // A p1 of 0 or 255 counts as no upward slide, and the same values of p2 as no downward one.
    // Amounts above 15 become 15.
    case 11:
        // Up by the first parameter, else down by the second.
        if (p1 >= 1 && p1 <= 15)
            effect = Effects::VolumeSlide, operand = (zp_ubyte)(p1 << 4);
        else if (p1 >= 16 && p1 <= 254)
            effect = Effects::VolumeSlide, operand = 0xF0;
        else if (p2 >= 1 && p2 <= 254)
            effect = Effects::VolumeSlide, operand = p2 < 15 ? p2 : 15;
        break;
    case 17:
        effect = Effects::SetTempo;
        operand = p2;
        break;
    case 18:
        effect = Effects::SetPanning;
        operand = nearestPanning(p1, p2);
        break;
    default:
        break;
    }
}

zp_sint32 LoaderDTM_1::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    // Set before the chunks are read, so a song without "sped" keeps speed 6 and tempo 125.
    hdr.mainvol = 255;
    hdr.tempo = 6;
    hdr.bpm = 125;

    Song s;
    if (const zp_sint32 r = readChunks(in, m, s))
        return r;
    // The table is tested by itself because counts that follow it drop it again, and
    // buildPatterns() indexes it without a test.
    if (!s.song || !s.info || !s.init || !s.inst || !s.trak || !s.samp || !s.table)
        return Results::Unsupported;
    hdr.smpnum = (zp_uword)s.samplesMade;
    SongContent content;
    if (const zp_sint32 r = buildPatterns(m, s, content))
        return r;
    // No other player reads this format; as in the others, a song whose
    // orders name none of the patterns the file holds has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // A sample whose data chunk never came has nothing to play.
    for (zp_uint32 i = 0; i < hdr.smpnum; i++)
        if (!m.smp[i].sample)
            m.smp[i].samplen = 0;
    std::strcpy(hdr.tracker, "Digitrekker");
    m.setDefaultPanning();
    m.postProcessSamples(false);
    return Results::Success;
}
