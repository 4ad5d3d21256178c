/*
 * Loads songs whose patterns hold track numbers in place of cells. A pattern's channel names a
 * track, the track map leads from there to a block of events, and the block, decoded into 64 rows,
 * is written into the pattern's cells. The stream is read forward without jumps through header,
 * pattern table, sample records, track map, blocks and sample data, so each step has to consume
 * exactly its own bytes, even for entries it drops. Song carries the counts and the pattern table
 * from step to step. Patterns are compared and merged last, when their cells are complete.
 */
#include "loaders/amf/LoaderAMF_2.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <vector>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 VersionField = 3;
constexpr zp_ubyte FirstVersion = 10;
constexpr zp_ubyte ChannelOrderVersion = 10;
constexpr zp_ubyte TempoVersion = 13;
constexpr zp_ubyte RowCountVersion = 14;
constexpr zp_ubyte LastVersion = 14;
constexpr zp_uint32 SampleCountField = 4;
constexpr zp_uint32 PatternCountField = 5;
constexpr zp_uint32 TrackCountField = 6;
constexpr zp_uint32 ChannelCountField = 8;
constexpr zp_uint32 ChannelTableField = 9;
constexpr zp_uint32 ChannelTableSize = 16;
constexpr zp_uint32 TempoSkip = 32;
constexpr zp_uint32 TempoFields = 2;   // tempo, ticks per row
constexpr zp_uint32 MostChannels = 32;

// A sample record.
constexpr zp_uint32 SampleRecordSize = 20;
constexpr zp_uint32 KindField = 0;
constexpr zp_uint32 LengthField = 5;
constexpr zp_uint32 VolumeField = 9;
constexpr zp_uint32 C4RateField = 10;
constexpr zp_uint32 LoopStartField = 12;
constexpr zp_uint32 LoopEndField = 16;
constexpr zp_uint32 PositionShift = 8;
constexpr zp_uint32 ShortestLoop = 3;

// Tracks: events of row, command and value, decoded into 64 rows of
// note, instrument, effect count, three commands and three values.
constexpr zp_uint32 TrackRows = 64;
constexpr zp_uint32 EventSize = 3;
constexpr zp_uint32 MostEffects = 3;
constexpr zp_ubyte LastNoteCommand = 126;
constexpr zp_ubyte CopyRowCommand = 127;
constexpr zp_ubyte InstrumentCommand = 128;
constexpr zp_ubyte FirstEffectCommand = 129;
constexpr zp_ubyte LastEffectCommand = 151;
constexpr zp_ubyte EmptyCommand = 255;
constexpr zp_ubyte EndRow = 255;
constexpr zp_ubyte VolumeCommand = 3;
constexpr zp_uint32 DefaultRows = 64;
constexpr zp_uint32 Slots = 3;
constexpr zp_uint32 NoteOffset = 12;

// Note and instrument are stored one higher than in the file, so 0 means none. The first `effects`
// entries of the two arrays are in use, and a row of zeros is an empty row.
struct TrackRow {
    zp_ubyte note, instrument, effects;
    zp_ubyte command[MostEffects], value[MostEffects];
};
struct Track {
    TrackRow rows[TrackRows];
};

// trackOf holds pattern p, channel c at p * channels + c. Its track numbers count from 1, and 0
// stands for no track. channelOrder is filled for version 10 alone.
struct Song {
    zp_ubyte version;
    zp_uint32 samples, patterns, tracks, channels;
    zp_ubyte channelOrder[ChannelTableSize];
    zp_uint32 rows[256];
    std::vector<zp_uword> trackOf;     // patterns x channels track numbers
};

// The song header's length in a file of this version.
zp_uint32 headerSize(zp_ubyte version)
{
    // That is 9 + 16 = 25 bytes before version 13 and 9 + 32 + 2 = 43 from it on. readHeader must
    // consume the same number, since the pattern table follows directly.
    return ChannelTableField + (version < TempoVersion ? ChannelTableSize : TempoSkip + TempoFields);
}

zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, Song& s)
{
    zp_ubyte head[ChannelTableField + ChannelTableSize + 2] = {};
    in.seek(0);
    in.read(head, ChannelTableField);
    const ByteView h(head, sizeof head);
    s.version = h.u8(VersionField);
    s.samples = h.u8(SampleCountField);
    s.patterns = h.u8(PatternCountField);
    s.tracks = h.le16(TrackCountField);
    s.channels = h.u8(ChannelCountField);
    // The channel count sizes the track table and each pattern, so it is limited before anything
    // is allocated from it.
    if (s.channels == 0 || s.channels > MostChannels)
        return Results::Corrupt;
    h.copy(hdr.sig, 0, SignatureSize);
    hdr.insnum = (zp_uword)s.samples;
    hdr.patnum = hdr.ordnum = (zp_uword)s.patterns;
    hdr.channum = (zp_uword)s.channels;
    hdr.mainvol = 255;
    // These defaults stand for versions before 13, which store no tempo; the last branch below
    // replaces them.
    hdr.tempo = 6;
    hdr.bpm = 125;
    if (s.version == ChannelOrderVersion) {
        in.read(s.channelOrder, ChannelTableSize);
    } else if (s.version < TempoVersion) {
        // Versions 11 and 12 have the channel table too, but their tracks are in channel order
        // already, so it is just passed.
        in.skip(ChannelTableSize);
    } else {
        in.skip(TempoSkip);
        hdr.bpm = in.readByte();
        hdr.tempo = in.readByte();
    }
    // The song plays its patterns in stored order.
    for (zp_uint32 i = 0; i < s.patterns; i++)
        hdr.ord[i] = (zp_ubyte)i;
    return Results::Success;
}

void readPatternTable(ModuleStream& in, Song& s)
{
    // Entries start as 0, no track, so a channel that no stored position reaches stays empty.
    s.trackOf.assign((size_t)s.patterns * s.channels, 0);
    for (zp_uint32 p = 0; p < s.patterns; p++) {
        zp_uint32 rows = s.version >= RowCountVersion ? in.readLE16() : DefaultRows;
        // Too many rows are cut to MaxRows, and a count of 0 stands for 64.
        if (rows > MaxRows)
            rows = MaxRows;
        s.rows[p] = rows ? rows : DefaultRows;
        for (zp_uint32 k = 0; k < s.channels; k++) {
            const zp_uword t = in.readLE16();
            // Version 10 stores the channels in its own order; a position outside the song drops its track.
            const zp_uint32 ch = s.version == ChannelOrderVersion ? (k < ChannelTableSize ? s.channelOrder[k] : 0xFF) : k;
            // With an order table beginning 3, 0, the first stored track goes to channel 3 and the
            // second to channel 0. Positions past the 16 table entries give 0xFF, which no channel
            // count of at most 32 exceeds. The number has been read by now, so dropping it does
            // not shift the stream.
            if (ch < s.channels)
                s.trackOf[(size_t)p * s.channels + ch] = t;
        }
    }
}

zp_uint32 readSamples(ModuleStream& in, XModule& m, const Song& song)
{
    zp_uint32 kept = 0;
    for (zp_uint32 j = 0; j < song.samples; j++) {
        zp_ubyte raw[SampleRecordSize] = {};
        in.read(raw, SampleRecordSize);
        const ByteView b(raw, SampleRecordSize);
        // A record of kind 0 takes no sample number, and its instrument is left unmapped. Kinds 1,
        // 0, 1 give samples 0 and 1, played by instruments 0 and 2.
        if (b.u8(KindField) == 0)
            continue;
        TXMSample& s = m.smp[kept];
        XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
        // Length and loop positions carry eight fraction bits, dropped here: 256000 becomes 1000.
        s.samplen = b.le32(LengthField) >> PositionShift;
        s.loopstart = b.le32(LoopStartField) >> PositionShift;
        const zp_uint32 loopEnd = b.le32(LoopEndField) >> PositionShift;
        // An end at or before the start gives no loop; the plain unsigned difference would wrap to
        // a huge length.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        if (s.looplen >= ShortestLoop)
            s.type = 1;
        s.vol = XModule::vol64to255(b.u8(VolumeField));
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        clampLoop(s);
        mapAllNotes(m.instr[j], (zp_sint32)kept++);
    }
    return kept;
}

// Decodes one block of events; Unsupported for data the format does not make.
zp_sint32 decodeTrack(const ByteView& ev, zp_uint32 events, Track& t)
{
    // The caller decodes every block into the same Track, so rows of the block before must be
    // cleared. Events are then applied in file order, and several of them may build up one row.
    std::memset(&t, 0, sizeof t);
    for (zp_uint32 i = 0; i < events; i++) {
        const zp_ubyte row = ev.u8(i * EventSize), command = ev.u8(i * EventSize + 1),
                       value = ev.u8(i * EventSize + 2);
        // Three bytes of 255 close the list only as its last event. Anywhere else, row 255 fails
        // the range test below and the song is refused.
        if (row == EndRow && command == EmptyCommand && value == EndRow && i + 1 == events)
            break;
        if (row >= TrackRows)
            return Results::Unsupported;
        TrackRow& r = t.rows[row];
        // Command 60 is kept as note 61, and the event's value becomes a volume effect. If three
        // effects are there already, the volume is dropped but the note stays, whereas a real
        // effect too many refuses the song.
        if (command <= LastNoteCommand) {
            r.note = (zp_ubyte)(command + 1);
            if (r.effects < MostEffects) {
                r.command[r.effects] = VolumeCommand;
                r.value[r.effects++] = value;
            }
        } else if (command == CopyRowCommand) {
            // The value is a signed distance back: on row 10, 0xFC is -4 and copies row 6. The
            // copy replaces what earlier events put in this row and takes the source as decoded so
            // far, so event order matters. Distances of 0 or more, or to before row 0, change
            // nothing.
            const int from = (int)row + (zp_sbyte)value;
            if ((zp_sbyte)value < 0 && from >= 0)
                r = t.rows[from];
        } else if (command == InstrumentCommand) {
            r.instrument = (zp_ubyte)(value + 1);
        } else if (command == EmptyCommand) {
        } else if (command >= FirstEffectCommand && command <= LastEffectCommand) {
            if (r.effects >= MostEffects)
                return Results::Unsupported;
            // Commands 129 to 151 become 1 to 23, the numbers convertEffect switches on.
            r.command[r.effects] = (zp_ubyte)(command - InstrumentCommand);
            r.value[r.effects++] = value;
        } else {
            return Results::Unsupported;
        }
    }
    return Results::Success;
}

// Places the converted effects of one track row into a cell's three slots.
void placeEffects(const TrackRow& r, zp_ubyte* cell)
{
    // Slot k lies at cell[2 + 2k] and cell[3 + 2k]. Here last is the slot written last, and while
    // it is 0 the first effect other than a volume still has slot 1 reserved. Volume, vibrato,
    // tempo fill slots 0, 1, 2; vibrato, then volume fill slots 1 and 0.
    zp_uint32 last = 0;
    for (zp_uint32 i = 0; i < r.effects && i < MostEffects; i++) {
        zp_ubyte e = 0, x = 0;
        const bool made = LoaderAMF_2::convertEffect(r.command[i], r.value[i], e, x);
        // An effect that converts to nothing leaves e at 0 and so enters here as well: it uses up
        // the reservation, and slot 1 stays empty for a later effect.
        if (last == 0 && e != Effects::SetVolume) {
            last = 1;
            if (made)
                cell[4] = e, cell[5] = x;
            continue;
        }
        if (!made)
            continue;
        // The first empty slot is taken; if none is empty, the slot written last is overwritten.
        zp_uint32 slot = last;
        for (zp_uint32 k = 0; k < Slots; k++)
            if (cell[2 + 2 * k] == 0) {
                slot = k;
                break;
            }
        cell[2 + 2 * slot] = e, cell[3 + 2 * slot] = x;
        last = slot;
    }
}

// The dimensions are compared first, so that a's data size holds for b too when the bytes are
// compared. A pattern without data equals nothing.
bool sameCells(const TXMPattern& a, const TXMPattern& b)
{
    return a.rows == b.rows && a.effnum == b.effnum && a.channum == b.channum && a.patdata && b.patdata &&
           std::memcmp(a.patdata, b.patdata, a.getDataSize()) == 0;
}

// Patterns with the same cells play as the first of them; the copies go.
void mergePatterns(XModule& m)
{
    TXMHeader& hdr = m.header;
    zp_sint32 copyOf[256];
    for (zp_uint32 p = 0; p < hdr.patnum; p++)
        copyOf[p] = -1;
    // Patterns already found to be copies are skipped, so copyOf names the first of a group and
    // never another copy: if 2, 5 and 7 are alike, both 5 and 7 point to 2.
    for (zp_uint32 j = 0; j < hdr.patnum; j++) {
        if (copyOf[j] >= 0)
            continue;
        for (zp_uint32 k = j + 1; k < hdr.patnum; k++)
            if (copyOf[k] < 0 && sameCells(m.phead[j], m.phead[k]))
                copyOf[k] = (zp_sint32)j;
    }
    // The orders must be redirected before the removal, because a copy counts as unused only once
    // no order names it.
    for (zp_uint32 i = 0; i < hdr.ordnum; i++)
        if (hdr.ord[i] < hdr.patnum && copyOf[hdr.ord[i]] >= 0)
            hdr.ord[i] = (zp_ubyte)copyOf[hdr.ord[i]];
    m.removeUnusedPatterns(false);
}

} // namespace

bool LoaderAMF_2::convertEffect(zp_ubyte command, zp_ubyte value, zp_ubyte& e, zp_ubyte& x)
{
    const zp_sbyte F = (zp_sbyte)value;
    // Packs a signed slide into one operand, upward in the high nibble and downward in the low
    // one: 5 gives 0x50 and -3 gives 0x03. Only the low four bits of the amount are kept.
    const zp_ubyte slide = F == 0 ? 0 : F < 0 ? (zp_ubyte)(-F & 0x0F) : (zp_ubyte)((F * 16) & 0xF0);
    // The value passes through unless a case replaces it. On a false return x is already set while
    // e is untouched, so callers must go by the result.
    x = value;
    switch (command) {
    case 1: e = Effects::SetTicksPerRow; break;
    case 2: e = Effects::VolumeSlide, x = slide; break;
    case 3: e = Effects::SetVolume, x = XModule::vol64to255(F < 0 ? 0 : (zp_uint32)F); break;
    case 4:
        // Negative values raise the pitch: -3 is a portamento up by 3, and 3 is one down by 3.
        if (F < 0)
            e = Effects::PortamentoUp, x = (zp_ubyte)(-F & 0x0F);
        else
            e = Effects::PortamentoDown, x = (zp_ubyte)(F & 0x0F);
        break;
    case 6: e = Effects::TonePortamento; break;
    case 7: e = Effects::Tremor; break;
    case 8: e = Effects::Arpeggio; break;
    case 9: e = Effects::Vibrato; break;
    case 10: e = Effects::TonePortamentoVolumeSlide, x = slide; break;
    case 11: e = Effects::VibratoVolumeSlide, x = slide; break;
    // The row is turned into decimal digits, one per nibble: 25 becomes 2 * 16 + 5 = 0x25.
    case 12: e = Effects::PatternBreak, x = (zp_ubyte)(F / 10 * 16 + F % 10); break;
    case 13: e = Effects::PositionJump; break;
    case 15: e = Effects::MultiRetrigger; break;
    case 16: e = Effects::SampleOffset; break;
    case 17:
    case 18:
        // The sign alone gives the direction, so 0 converts to nothing. The two commands read it
        // differently: a negative value lowers the volume for 17 but raises the pitch for 18.
        if (F == 0)
            return false;
        if (command == 17)
            e = F < 0 ? Effects::FineVolumeSlideDown : Effects::FineVolumeSlideUp;
        else
            e = F < 0 ? Effects::FinePortamentoUp : Effects::FinePortamentoDown;
        x = F < 0 ? (zp_ubyte)(-F & 0x0F) : (zp_ubyte)(F & 0x0F);
        break;
    case 19: e = Effects::NoteDelay; break;
    case 20: e = Effects::NoteCut; break;
    case 21: e = Effects::SetTempo; break;
    case 23:
        // Only values from 65 to 127 convert, all to the same panning of 255; smaller and negative
        // ones are dropped.
        if (F <= 64)
            return false;
        e = Effects::SetPanning, x = 255;
        break;
    default: return false;   // 0, 5, 14, 22 and 24 on have no meaning here
    }
    return true;
}

const char* LoaderAMF_2::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // This judges the header alone; whether the song has anything to play is found out in load.
    const ByteView h = headView(buffer, fileSize);
    const zp_ubyte v = h.u8(VersionField);
    return h.matches(0, "DMF") && v >= FirstVersion && v <= LastVersion && fileSize >= headerSize(v) ? "AMF_2"
                                                                                                    : nullptr;
}

zp_sint32 LoaderAMF_2::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    Song song = {};
    if (const zp_sint32 r = readHeader(in, hdr, song))
        return r;
    // The version decides which fields the following steps expect, so it is settled before the
    // pattern table is read.
    if (song.version < FirstVersion || song.version > LastVersion)
        return Results::Unsupported;
    if (in.size() < headerSize(song.version))
        return Results::Corrupt;
    readPatternTable(in, song);
    hdr.smpnum = (zp_uword)readSamples(in, *module, song);

    // The track map, then the blocks it names; only blocks a pattern uses are kept.
    std::vector<zp_uword> map(song.tracks);
    // Block numbers count from 1, and 0 names none. The highest number tells how many blocks
    // follow: a map of 3, 0, 3, 1 means 3, even though nothing names block 2.
    zp_uint32 blocks = 0;
    for (zp_uint32 t = 0; t < song.tracks; t++) {
        map[t] = in.readLE16();
        if (map[t] > blocks)
            blocks = map[t];
    }
    // Holds each block's index in tracks, or -1 for a block no pattern uses. Tracks that name the
    // same block share one entry, so memory grows with the blocks in use and not with the map.
    std::vector<zp_sint32> cached(blocks, -1);
    zp_uint32 numCached = 0;
    for (zp_uword t : song.trackOf)
        if (t && t <= song.tracks && map[t - 1] && map[t - 1] <= blocks && cached[map[t - 1] - 1] < 0)
            cached[map[t - 1] - 1] = (zp_sint32)numCached++;
    // The entries start uninitialised; the loop below visits every block up to the highest and so
    // fills each one that has an index.
    std::unique_ptr<Track[]> tracks(new (std::nothrow) Track[numCached ? numCached : 1]);
    std::unique_ptr<Track> work(new (std::nothrow) Track);
    if (!tracks || !work)
        return Results::OutOfMemory;
    for (zp_uint32 b = 0; b < blocks; b++) {
        const zp_uint32 low = in.readLE16();
        // The event count has 24 bits: a low word of 5 and a high byte of 1 make 65541. It is held
        // against the bytes left before memory is asked for.
        const zp_uint32 events = low | (zp_uint32)in.readByte() << 16;
        if ((uint64_t)events * EventSize > in.remaining())
            return Results::Corrupt;
        zp_uint32 size = events * EventSize;
        Bytes data = in.readBlock(in.pos(), size);   // the stream stands behind the block
        if (!data)
            return Results::OutOfMemory;
        // Unused blocks are read and decoded too: the next block starts behind this one, and a bad
        // event in any of them refuses the song.
        if (const zp_sint32 r = decodeTrack(ByteView(data.get(), size), events, *work))
            return r;
        if (cached[b] >= 0)
            tracks[cached[b]] = *work;
    }

    // A pattern is held when one of its channels names a block of events the
    // file holds (a block the file cuts is refused above).
    SongContent content;
    for (zp_uint32 p = 0; p < song.patterns; p++) {
        TXMPattern& pat = module->phead[p];
        if (!allocatePattern(pat, song.rows[p], song.channels, Slots))
            return Results::OutOfMemory;
        for (zp_uint32 c = 0; c < song.channels; c++) {
            const zp_uword t = song.trackOf[(size_t)p * song.channels + c];
            // These are the conditions under which an index was given out above, so the lookup
            // below cannot meet a -1. The two tests have to change together.
            if (!t || t > song.tracks || !map[t - 1] || map[t - 1] > blocks)
                continue;
            content.holdPattern(p);
            const Track& track = tracks[cached[map[t - 1] - 1]];
            // Rows past the tracks' 64 stay empty.
            for (zp_uint32 r = 0; r < song.rows[p] && r < TrackRows; r++) {
                const TrackRow& src = track.rows[r];
                zp_ubyte* cell = patternCell(pat, r, c);
                // Notes go down an octave: stored command 60, decoded as 61, becomes 49. Decoded
                // notes up to 12 would fall below the first note and leave the cell without one.
                if (src.note > NoteOffset && src.note - NoteOffset <= 120)
                    cell[0] = (zp_ubyte)(src.note - NoteOffset);
                cell[1] = src.instrument;
                placeEffects(src, cell);
            }
        }
    }

    // Other players read none of these files; as in the other formats, a
    // song none of whose patterns names a block has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // The data stand behind the blocks in record order. Nothing is skipped for records of kind 0,
    // so kept samples are read one straight after the other.
    for (zp_uint32 s = 0; s < hdr.smpnum; s++)
        if (in.loadSample(*module, s, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    // This compares finished cells and may change both orders and patterns, so it follows
    // everything that uses the stored pattern numbers.
    mergePatterns(*module);
    std::strcpy(hdr.tracker, "..converted..");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
