/*
 * Loads a module made of nested chunks. walkChunks goes through the file once and collects its
 * findings in a State: pattern bodies with their names, instruments, samples and the order list.
 * Orders refer to bodies by name, so readOrderData looks each name up among the bodies met so far
 * and stores an index. convertBodies then turns the collected bodies into patterns with the same
 * indexes, once the widest channel count of all songs is known. Each later song in the file gets
 * an inserted one-row pattern that sets its tempo and speed.
 */
#include "loaders/psm/LoaderPSMv2.h"

#include "loaders/LoaderSupport.h"

#include <cstdio>
#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr ChunkLayout Layout = {4, false};
constexpr zp_uint32 TitleSize = 32;
constexpr zp_uint32 FileIdSize = 4;   // "FILE", the one identifier without a size

// A song chunk's head before its sub-chunks: name, two bytes, channel count.
constexpr zp_uint32 SongHeadSize = 11;
constexpr zp_uint32 SongChannelsField = 10;

// A sample chunk's head; the delta-coded frames follow it.
constexpr zp_uint32 SampleHeadSize = 96;
constexpr zp_uint32 SampleFlagsField = 0;
constexpr zp_ubyte SampleLoops = 0x80;
constexpr zp_uint32 SampleNameSize = 24;
// Offsets into a sample chunk's head, which differ between files with eight-byte and four-byte
// pattern names. State::longNames selects the set.
struct SampleFields {
    zp_uint32 name, length, loopStart, loopEnd, finetune, volume, c4rate;
    bool hasFinetune;
};
constexpr SampleFields LongNameFields = {17, 58, 62, 66, 72, 73, 78, true};
// The finetune offset of 0 is only a filler; hasFinetune keeps it from being read.
constexpr SampleFields ShortNameFields = {13, 54, 58, 62, 0, 68, 73, false};
constexpr zp_uint32 FileC4Rate = 8448;

// A pattern body: 4 bytes (all 0xFF in a body the reader inserts), the name,
// the row count, then rows that each begin with their byte count.
constexpr zp_uint32 BodyNameField = 4;
constexpr zp_ubyte InsertedMark = 0xFF;
constexpr zp_uint32 RowHeadSize = 2;
constexpr zp_ubyte HasNote = 0x80;
constexpr zp_ubyte HasInstrument = 0x40;
constexpr zp_ubyte HasVolume = 0x20;
constexpr zp_ubyte HasEffect = 0x10;
constexpr zp_ubyte NoValue = 0xFF;
constexpr zp_ubyte StoredCut = 0xFE;
constexpr zp_uint32 GridRows = 256;
constexpr zp_uint32 GridChannels = 32;
constexpr zp_uint32 Slots = 3;
constexpr zp_uint32 DefaultRows = 64;
// Sample offset carries three bytes, of which the middle one is used; the
// row goes on behind them. Every other effect has one operand byte.
constexpr zp_ubyte OffsetEffect = 41;

// The order data's speed and tempo commands.
constexpr zp_ubyte SpeedCommand = 7;
constexpr zp_ubyte TempoCommand = 8;

constexpr zp_uint32 MostBodies = 1024;
constexpr zp_uint32 LongName = 8;

// One pattern body, which owns its bytes. Its index in the list is also the index of the pattern
// made from it.
struct Body {
    Bytes data;
    zp_uint32 size = 0;
};

// Everything the chunk walk gathers. names and nameLengths run in parallel to the bodies and reach
// further, up to MostBodies, so that an order naming a body past MaxPatterns can be told from one
// naming a body that does not exist.
struct State {
    std::unique_ptr<Body[]> bodies;       // the first MaxPatterns keep their data
    std::unique_ptr<zp_ubyte[][LongName]> names;
    std::unique_ptr<zp_ubyte[]> nameLengths;
    zp_uint32 numBodies = 0, numInstruments = 0, numSamples = 0;
    bool longNames = false;
    bool namesBody = false;               // an order names a body the file holds
};

// Takes the body over and records its name. An unrecognised name gets length 0, which findBody
// cannot match since it looks for names of 4 or 8 bytes. Once MostBodies is reached, the body is
// dropped and false returned.
bool addBody(State& st, Bytes data, zp_uint32 size)
{
    if (st.numBodies >= MostBodies)
        return false;
    const zp_uint32 b = st.numBodies++;
    const ByteView v(data.get(), size);
    zp_uint32 length = 0;
    if (v.size() > BodyNameField && LoaderPSMv2::PATTTest(data.get() + BodyNameField, size - BodyNameField, length))
        v.copy(st.names[b], BodyNameField, length);
    st.nameLengths[b] = (zp_ubyte)length;
    // Bodies past this limit still count and keep their names, but their data are released on
    // return.
    if (b < MaxPatterns) {
        st.bodies[b].data = std::move(data);
        st.bodies[b].size = size;
    }
    return true;
}

// The body a name in the order data names; the reader's own bodies are not named there.
zp_sint32 findBody(const State& st, const zp_ubyte* name, zp_uint32 length)
{
    // The first of several bodies with the same name wins.
    for (zp_uint32 b = 0; b < st.numBodies; b++) {
        if (st.nameLengths[b] != length || std::memcmp(st.names[b], name, length) != 0)
            continue;
        // Generated names can equal names from the file, so inserted bodies are recognised by
        // their first four bytes and passed over. The size is tested before the first byte is
        // read.
        if (b < MaxPatterns && st.bodies[b].size > 0 && st.bodies[b].data[0] == InsertedMark &&
            ByteView(st.bodies[b].data.get(), st.bodies[b].size).le32(0) == 0xFFFFFFFFu)
            continue;
        return (zp_sint32)b;
    }
    return -1;
}

// A later song begins with a row of its own tempo and speed, which also ends
// the song before it, so the sub-song table finds it.
void insertSongStart(State& st, zp_ubyte speed, zp_ubyte tempo)
{
    zp_uint32 size = 20;
    Bytes b = allocBytes(size);
    if (!b)
        return;
    zp_ubyte* p = b.get();
    std::memset(p, InsertedMark, 4);
    char name[16];
    // Gives "P7  " for 7 and "P12 " for 12. The remainder keeps the number to three digits, so the
    // first four characters always form a name that PATTTest accepts.
    std::snprintf(name, sizeof name, "P%u   ", st.numBodies % 999);
    std::memcpy(p + 4, name, 4);
    // One row of 10 bytes, its own two-byte count included. Channel 0 carries effect 62 with the
    // tempo and channel 1 effect 61 with the speed; 0x10 announces an effect alone. With mark and
    // name this makes 8 + 12 = 20 bytes.
    const zp_ubyte row[] = {0x01, 0x00, 0x0A, 0x00, 0x10, 0x00, 62, tempo, 0x10, 0x01, 61, speed};
    std::memcpy(p + 8, row, sizeof row);
    addBody(st, std::move(b), size);
}

// Appends one song's orders to the list. It scans for the speed and tempo commands, then for the
// first pattern name, and fails with Unsupported if either is missing. The bodies must have been
// collected before, as names are resolved at once.
zp_sint32 readOrderData(const ByteView& b, TXMHeader& hdr, State& st)
{
    const zp_uint32 n = b.size();
    zp_uint32 k = 0;
    // Looks for the two commands side by side: the bytes 7, 6, 8, 125 mean speed 6 and tempo 125.
    while (k + 3 < n && !(b.u8(k) == SpeedCommand && b.u8(k + 2) == TempoCommand))
        k++;
    if (k + 3 >= n)
        return Results::Unsupported;
    bool inserted = false;
    // An empty order list marks the first song, whose speed and tempo go into the header. Later
    // songs cannot use the header and get an inserted row.
    if (hdr.ordnum == 0) {
        hdr.tempo = b.u8(k + 1);
        hdr.bpm = b.u8(k + 3);
    } else if (st.numBodies < MaxPatterns) {
        insertSongStart(st, b.u8(k + 1), b.u8(k + 3));
        inserted = true;
    }

    zp_ubyte raw[LongName] = {};
    zp_uint32 at = k + 2, length = 0;
    for (;; at++) {
        if (at >= n)
            return Results::Unsupported;
        b.copy(raw, at, LongName);
        if (LoaderPSMv2::PATTTest(raw, n - at < LongName ? n - at : LongName, length))
            break;
    }
    // Stays set once a long name is seen. readSample chooses its field offsets by it, so the
    // setting affects sample chunks that come after the order data.
    if (length == LongName)
        st.longNames = true;
    // The inserted row is the newest body and goes ahead of the song's own entries.
    if (inserted && hdr.ordnum < MaxOrders)
        hdr.ord[hdr.ordnum++] = (zp_ubyte)(st.numBodies - 1);

    // Each order entry is one byte followed by a pattern name.
    while (b.u8(at) == 'P' && at >= 1 && at - 1 + 5 < n && hdr.ordnum < MaxOrders) {
        // All names in the list are taken to be as long as the first one found.
        b.copy(raw, at, length);
        const zp_sint32 body = findBody(st, raw, length);
        // A name without its body plays pattern 0; one beyond the module's patterns goes.
        if (body < (zp_sint32)MaxPatterns) {
            // Only a name that was found sets namesBody. The fallback to pattern 0 does not, so a
            // file with nothing but unknown names is refused at the end of load.
            hdr.ord[hdr.ordnum++] = body < 0 ? 0 : (zp_ubyte)body;
            st.namesBody |= body >= 0;
        }
        // Skips the name and the one byte in front of the next: a four-byte name at 10 is followed
        // by one at 15.
        at += length + 1;
    }
    return Results::Success;
}

zp_ubyte volume127(zp_uint32 v)
{
    // Scales 0..127 to 0..255, rounding up: 1 becomes 3, 64 becomes 129 and 127 becomes 255.
    // Larger input counts as 127.
    return (zp_ubyte)(((v > 127 ? 127 : v) * 131588 + 0xFFFF) >> 16);
}

// Takes the next instrument for each chunk that has a full head, but a sample only if data follow.
// Instruments thus keep the file's numbering when some are empty, while sample indexes run without
// gaps.
zp_sint32 readSample(ModuleStream& in, const Chunk& c, XModule& m, State& st)
{
    if (c.length < SampleHeadSize || st.numInstruments >= MaxInstruments)
        return Results::Success;
    zp_ubyte head[SampleHeadSize] = {};
    in.seek(in.offsetWithin(c.start));
    in.read(head, SampleHeadSize);
    const ByteView h(head, SampleHeadSize);
    const SampleFields& f = st.longNames ? LongNameFields : ShortNameFields;
    TXMInstrument& ins = m.instr[st.numInstruments++];
    copyText(ins.name, sizeof ins.name, h, f.name, SampleNameSize);
    if (c.length == SampleHeadSize)
        return Results::Success;

    const zp_uint32 index = st.numSamples++;
    mapAllNotes(ins, (zp_sint32)index);
    TXMSample& s = m.smp[index];
    copyText(s.name, sizeof s.name, h, f.name, SampleNameSize);
    // A chunk shorter than its sample keeps the frames it holds.
    const zp_uint32 held = c.length - SampleHeadSize;
    // If the head states 5000 frames but the chunk has room for 4000 behind the head, 4000 are
    // kept.
    s.samplen = h.le32(f.length) < held ? h.le32(f.length) : held;
    s.loopstart = h.le32(f.loopStart);
    const zp_uint32 loopEnd = h.le32(f.loopEnd);
    // The loop end names the last frame, so 100 to 299 is 200 frames, and an end equal to the
    // start is a loop of one.
    s.looplen = loopEnd >= s.loopstart ? loopEnd - s.loopstart + 1 : 0;
    s.vol = volume127(h.u8(f.volume));
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    if (h.u8(SampleFlagsField) & SampleLoops)
        s.type = 1;
    clampLoop(s);
    const zp_uint32 tune = f.hasFinetune ? XModule::sfinetunes[h.u8(f.finetune) & 15] : XModule::sfinetunes[0];
    // Stored rates refer to 8448. With a table entry of 8363, a stored 8448 becomes 8363.
    XModule::convertc4spd(h.le16(f.c4rate) * tune / FileC4Rate, &s.finetune, &s.relnote);
    if (!in.seek(in.offsetWithin(c.start + SampleHeadSize))) {
        s.samplen = s.loopstart = s.looplen = 0;
        s.type &= ~3;
        return Results::Success;
    }
    return in.loadSample(m, index, XModule::SampleDataDelta, XModule::SampleData16Bit) == Results::Success
               ? Results::Success
               : Results::Corrupt;
}

// Handles the chunks in file order. Containers are entered by continuing the walk inside them; for
// the others it goes on behind their data. An unknown identifier ends the load with Unsupported.
zp_sint32 walkChunks(ModuleStream& in, XModule& m, State& st)
{
    TXMHeader& hdr = m.header;
    ChunkWalker walk(in, Layout, 0);
    Chunk c;
    // The file's size counts from behind "FILE"; what follows the module is not part of it.
    uint64_t end = in.size();
    while (walk.next(c) && c.head < end) {
        switch (c.id) {
        case chunkId("PSM "):
            std::memcpy(hdr.sig, "PSM", 3);
            // Only a container at the very start of the file may narrow the end, and only if it
            // finishes before the file does.
            if (c.head == 0 && c.end() + FileIdSize < end)
                end = c.end() + FileIdSize;
            walk.continueAt(c.start);
            break;
        case chunkId("FILE"):
            // The walker has taken the four bytes behind this identifier for a size, so a new walk
            // begins directly behind it.
            walk = ChunkWalker(in, Layout, c.head + FileIdSize);
            break;
        // These are accepted and skipped; without their cases they would count as unknown and end
        // the load.
        case chunkId("SDFT"):
        case chunkId("DATE"):
        case chunkId("PATT"):
        case chunkId("DSAM"):
        case chunkId("PPAN"):
            break;
        case chunkId("TITL"): {
            zp_ubyte title[TitleSize] = {};
            in.seek(in.offsetWithin(c.start));
            // Reads at most 32 bytes into a zeroed buffer, so a shorter title is padded with zeros
            // and a longer one is cut.
            in.read(title, c.length < TitleSize ? c.length : TitleSize);
            copyText(hdr.name, sizeof hdr.name, ByteView(title, TitleSize), 0, TitleSize);
            break;
        }
        case chunkId("PBOD"): {
            zp_uint32 count = 0;
            Bytes data = walk.data(count);
            if (!data)
                return Results::OutOfMemory;
            // The result is ignored on purpose of the limit: bodies beyond MostBodies are left out
            // and the walk continues.
            addBody(st, std::move(data), count);
            break;
        }
        case chunkId("SONG"): {
            // Its sub-chunks follow its head.
            zp_ubyte head[SongHeadSize] = {};
            in.seek(in.offsetWithin(c.start));
            in.read(head, SongHeadSize);
            // The module gets the channel count of its widest song.
            if (head[SongChannelsField] > hdr.channum)
                hdr.channum = head[SongChannelsField];
            walk.continueAt(c.start + SongHeadSize);
            break;
        }
        case chunkId("OPLH"): {
            zp_uint32 count = 0;
            Bytes data = walk.data(count);
            if (!data)
                return Results::OutOfMemory;
            if (const zp_sint32 r = readOrderData(ByteView(data.get(), count), hdr, st))
                return r;
            break;
        }
        case chunkId("DSMP"):
            if (const zp_sint32 r = readSample(in, c, m, st))
                return r;
            break;
        default:
            return Results::Unsupported;
        }
    }
    return Results::Success;
}

struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
// Instruments are stored from 0, so "none" needs the value 255 and cannot be 0.
constexpr Cell EmptyCell = {NoValue, NoValue, NoValue, 0, 0};

// Decodes a body's rows into the grid; returns the highest channel used plus one.
zp_uint32 unpackBody(const ByteView& b, zp_uint32 first, zp_uint32 rows, bool longName, Cell (*grid)[GridChannels])
{
    // Rows are found by their byte counts, not by where decoding stopped, so a malformed row
    // cannot shift the ones behind it. Reading ends at the last row or at the end of the data.
    zp_uint32 used = 0;
    uint64_t at = first;
    for (zp_uint32 row = 0; row < rows && at < b.size(); row++) {
        const zp_uint32 count = b.le16((zp_uint32)at);
        // The count includes its own two bytes. Counts of 0 or 1 are taken as 2, so the position
        // always moves forward.
        const uint64_t end = at + (count > RowHeadSize ? count : RowHeadSize);
        zp_uint32 q = (zp_uint32)at + RowHeadSize;
        while (q + 1 < end && q + 1 < b.size()) {
            const zp_ubyte flags = b.u8(q), ch = b.u8(q + 1);
            q += 2;
            Cell dummy = EmptyCell;
            // Cells of channels beyond the grid are decoded into a throwaway cell, because their
            // bytes must still be consumed to reach the next entry.
            Cell& c = ch < GridChannels ? grid[row][ch] : dummy;
            if (flags & HasNote) {
                const zp_ubyte n = b.u8(q++);
                // A stored 255 is a cut, but in the grid 255 means no note, so it is given another
                // value. Files with long names number their notes through: 25 becomes 48 / 12 * 16
                // + 48 % 12 = 0x40, the octave and semitone form the other files already use.
                if (n == NoValue)
                    c.note = StoredCut;
                else if (longName)
                    c.note = (zp_ubyte)((n + 23) / 12 * 16 + (n + 23) % 12);
                else
                    c.note = n;
            }
            if (flags & HasInstrument)
                c.instrument = b.u8(q++);
            if (flags & HasVolume)
                c.volume = b.u8(q++);
            if (flags & HasEffect) {
                c.effect = b.u8(q);
                if (c.effect == OffsetEffect) {
                    c.operand = b.u8(q + 2);
                    q += 4;
                } else {
                    c.operand = b.u8(q + 1);
                    q += 2;
                }
            }
            if (ch < GridChannels && ch + 1u > used)
                used = ch + 1u;
        }
        at = end;
    }
    return used;
}

void convertCell(const Cell& src, zp_ubyte* dst)
{
    // Must come before the note formula, where 0xFE would give 14 + 15 * 12 + 1 = 195 and be
    // dropped as too high.
    if (src.note == StoredCut) {
        dst[0] = Notes::Cut;
    } else if (src.note != NoValue) {
        // Octave in the high nibble, semitone in the low: 0x35 becomes 5 + 3 * 12 + 1 = 42.
        const zp_uint32 n = (src.note & 15) + (src.note >> 4) * 12 + 1;
        dst[0] = n > 120 ? 0 : (zp_ubyte)n;
    }
    if (src.instrument != NoValue)
        dst[1] = (zp_ubyte)(src.instrument + 1);
    // 128 is let through and treated as full volume by volume127; higher values write no command.
    if (src.volume <= 128) {
        dst[2] = Effects::SetVolume;
        dst[3] = volume127(src.volume);
    }
    LoaderPSMv2::convertEffect(src.effect, src.operand, dst);
}

// Turns each kept body into the pattern of the same index, which the order list already refers to.
// It must run after the whole walk, because a later song can still raise the channel count that
// limits the width.
zp_sint32 convertBodies(XModule& m, const State& st)
{
    std::unique_ptr<Cell[][GridChannels]> grid(new (std::nothrow) Cell[GridRows][GridChannels]);
    if (!grid)
        return Results::OutOfMemory;
    const zp_uint32 bodies = st.numBodies < MaxPatterns ? st.numBodies : MaxPatterns;
    const zp_uint32 widest = m.header.channum ? m.header.channum : 1;
    for (zp_uint32 p = 0; p < bodies; p++) {
        const Body& body = st.bodies[p];
        const ByteView b(body.data.get(), body.size);
        zp_uint32 length = 0;
        // A body without a readable name fails the whole load, since the row count stands right
        // behind the name and could not be located.
        if (b.size() <= BodyNameField || !LoaderPSMv2::PATTTest(body.data.get() + BodyNameField,
                                                                 b.size() - BodyNameField, length))
            return Results::Corrupt;
        for (zp_uint32 r = 0; r < GridRows; r++)
            for (zp_uint32 c = 0; c < GridChannels; c++)
                grid[r][c] = EmptyCell;
        const zp_uint32 rowsField = BodyNameField + length;
        zp_uint32 rows = b.le16(rowsField);
        if (rows > GridRows)
            rows = GridRows;
        // Called with the stored row count, so a count of 0 decodes nothing before the default
        // length is applied.
        zp_uint32 used = unpackBody(b, rowsField + 2, rows, length == LongName, grid.get());
        // A pattern without rows is an empty one of the usual length.
        if (rows == 0)
            rows = DefaultRows;
        zp_uint32 channels = used < widest ? used : widest;
        if (channels == 0)
            channels = 1;
        TXMPattern& pat = m.phead[p];
        if (!allocatePattern(pat, rows, channels, Slots))
            return Results::OutOfMemory;
        for (zp_uint32 r = 0; r < rows; r++)
            for (zp_uint32 c = 0; c < channels; c++)
                convertCell(grid[r][c], patternCell(pat, r, c));
        // Recognises an inserted row by its mark and single row. The row has no volumes, so the
        // first slot of channel 0 is free for this extra command.
        if (rows == 1 && b.le32(0) == 0xFFFFFFFFu) {
            zp_ubyte* first = patternCell(pat, 0, 0);
            first[2] = Effects::PerTickSlides;
            first[3] = 0xFF;
        }
    }
    m.header.patnum = (zp_uword)bodies;
    return Results::Success;
}

} // namespace

// Accepts "PATT" or "P" followed by a digit and then digits or blanks, such as "PATT12  " or "P3
// ", and never reads more than available bytes. length is written only on success.
bool LoaderPSMv2::PATTTest(const zp_ubyte* text, zp_uint32 available, zp_uint32& length)
{
    auto digitOrBlank = [](zp_ubyte c) { return (c >= '0' && c <= '9') || c == ' '; };
    auto digit = [](zp_ubyte c) { return c >= '0' && c <= '9'; };
    if (available >= 8 && std::memcmp(text, "PATT", 4) == 0 && digit(text[4]) && digitOrBlank(text[5]) &&
        digitOrBlank(text[6]) && digitOrBlank(text[7])) {
        length = 8;
        return true;
    }
    if (available >= 4 && text[0] == 'P' && digit(text[1]) && digitOrBlank(text[2]) && digitOrBlank(text[3])) {
        length = 4;
        return true;
    }
    return false;
}

// Writes the effect to bytes 4 and 5 of the cell, and a second command to bytes 6 and 7 where one
// effect stands for two. Bytes 0 to 3 stay as they are.
void LoaderPSMv2::convertEffect(zp_ubyte effect, zp_ubyte x, zp_ubyte* cell)
{
    zp_ubyte& e1 = cell[4];
    zp_ubyte& o1 = cell[5];
    zp_ubyte& e2 = cell[6];
    zp_ubyte& o2 = cell[7];
    e1 = effect;
    o1 = x;
    switch (effect) {
    case 1: e1 = Effects::FineVolumeSlideUp255, o1 = (zp_ubyte)(x * 2); break;
    // Volumes run to 127 in the file and to 255 in the module, so slides are doubled: 10 becomes
    // 20.
    case 2: e1 = Effects::SharedVolumeSlideUp, o1 = (zp_ubyte)(x * 2); break;
    case 3: e1 = Effects::FineVolumeSlideDown255, o1 = (zp_ubyte)(x * 2); break;
    case 4: e1 = Effects::SharedVolumeSlideDown, o1 = (zp_ubyte)(x * 2); break;
    case 11: e1 = Effects::FinePortamentoUp; break;
    case 12: e1 = Effects::QuarterPortamentoUp; break;
    case 13: e1 = Effects::FinePortamentoDown; break;
    case 14: e1 = Effects::QuarterPortamentoDown; break;
    case 15: e1 = Effects::TonePortamento; break;
    case 16:
    case 17:
        // The file's one operand belongs to the slide, which moves to the second slot; the
        // portamento gets 0.
        e1 = Effects::TonePortamento, o1 = 0;
        e2 = effect == 16 ? Effects::SharedVolumeSlideUp : Effects::SharedVolumeSlideDown, o2 = (zp_ubyte)(x * 2);
        break;
    case 21: e1 = Effects::Vibrato; break;
    case 23:
    case 24:
        e1 = Effects::Vibrato, o1 = 0;
        e2 = effect == 23 ? Effects::SharedVolumeSlideUp : Effects::SharedVolumeSlideDown, o2 = (zp_ubyte)(x * 2);
        break;
    case 31: e1 = Effects::Tremolo; break;
    case 41: e1 = Effects::SampleOffset; break;
    case 42: e1 = Effects::MultiRetrigger; break;
    case 43: e1 = Effects::NoteCut; break;
    case 44: e1 = Effects::NoteDelay; break;
    case 50: e1 = Effects::PositionJump; break;
    case 52: e1 = Effects::PatternBreak; break;
    case 53: e1 = Effects::PatternLoop; break;
    case 54: e1 = Effects::PatternDelay; break;
    case 61: e1 = Effects::SetTicksPerRow; break;
    case 62: e1 = Effects::SetTempo; break;
    case 71: e1 = Effects::Arpeggio; break;
    case 73: e1 = Effects::SetPanning; break;
    default: break;   // passed through as the module's own code
    }
}

const char* LoaderPSMv2::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // A file too short for "PSM ", its size and the "FILE" identifier is none.
    return headView(buffer, fileSize).matches(0, "PSM ") && fileSize >= Layout.headSize() + FileIdSize ? "PSMv2"
                                                                                                        : nullptr;
}

zp_sint32 LoaderPSMv2::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    State st;
    st.bodies.reset(new (std::nothrow) Body[MaxPatterns]);
    st.names.reset(new (std::nothrow) zp_ubyte[MostBodies][LongName]);
    st.nameLengths.reset(new (std::nothrow) zp_ubyte[MostBodies]);
    if (!st.bodies || !st.names || !st.nameLengths)
        return Results::OutOfMemory;

    // The walk must finish first: convertBodies uses the bodies and the channel count it leaves
    // behind.
    if (const zp_sint32 r = walkChunks(in, *module, st))
        return r;
    if (const zp_sint32 r = convertBodies(*module, st))
        return r;
    // Other players refuse a file whose order data name none of the pattern
    // bodies it holds (a head cut before its song), or play nothing of it;
    // they take one that lacks its samples.
    if (!st.namesBody)
        return Results::Corrupt;

    TXMHeader& hdr = module->header;
    // The counts reach the header only here; until then they live in the State.
    hdr.smpnum = (zp_uword)st.numSamples;
    hdr.insnum = (zp_uword)st.numInstruments;
    hdr.mainvol = 255;
    module->setDefaultPanning();
    module->postProcessSamples(false);
    std::strcpy(hdr.tracker, "Epic Megagames MASI <new>");
    return Results::Success;
}
