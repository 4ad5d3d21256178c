/*
 * Reads a flat row of chunks into an XModule in one pass, handling each as it comes. load() sends
 * sample data straight to readSampleData() and loads the other known chunks into memory for their
 * own readers. These share the module's header and a small Song, so order matters: the pattern
 * counts and the cell layout must be known before the patterns, and the instruments before their
 * sample data. SongContent remembers which patterns were held, and the song is refused at the end
 * if its orders name none of them.
 */
#include "loaders/dtm/LoaderDTM_2.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr ChunkLayout DTMChunks = {4, true};
// Identification walks heads that start below this.
constexpr zp_uint32 IdentifyLimit = 2040;

// "D.T.": type (0), 4 bytes, speed, tempo, then the name area: a 4-byte
// sample rate and the name.
constexpr zp_uint32 TypeField = 0;
constexpr zp_uint32 SpeedField = 6;
constexpr zp_uint32 TempoField = 8;
constexpr zp_uint32 NameAreaField = 10;
constexpr zp_uint32 SampleRateSize = 4;
constexpr zp_uint32 NameSize = 32;

// "S.Q.": order count, restart, 4 bytes, the orders.
constexpr zp_uint32 OrderCountField = 0;
constexpr zp_uint32 RestartField = 2;
constexpr zp_uint32 OrderField = 8;

// "PATT": channels, patterns, the cell layout's version.
constexpr zp_uint32 ChannelCountField = 0;
constexpr zp_uint32 PatternCountField = 2;
constexpr zp_uint32 VersionField = 4;

// "INST": the count, then 50 bytes per instrument.
constexpr zp_uint32 InstrumentsField = 2;
constexpr zp_uint32 InstrumentSize = 50;
constexpr zp_uint32 LengthField = 4;
constexpr zp_uint32 FinetuneField = 8;
constexpr zp_uint32 VolumeField = 9;
constexpr zp_uint32 LoopStartField = 10;
constexpr zp_uint32 LoopLengthField = 14;
constexpr zp_uint32 InstrumentNameField = 18;
constexpr zp_uint32 InstrumentNameSize = 22;
constexpr zp_uint32 BitsField = 40;
constexpr zp_uint32 RateField = 46;
constexpr zp_uint32 MinLoopLength = 3;

// "DAPT": 4 bytes, pattern number, rows, the cells.
constexpr zp_uint32 PatternNumberField = 4;
constexpr zp_uint32 RowsField = 6;
constexpr zp_uint32 CellsField = 8;
constexpr zp_uint32 StoredCellSize = 4;
constexpr zp_uint32 DefaultRows = 64;

// "DAIT": instrument number, the data.
constexpr zp_uint32 DataField = 2;

struct Song {
    // Chosen by the version in "PATT" and handed to convertCell() for each cell that follows.
    bool periodLayout = false;
};

void readSong(const ByteView& c, TXMHeader& hdr)
{
    // A zero speed or tempo leaves the default that load() has set.
    if (const zp_uword speed = c.be16(SpeedField))
        hdr.tempo = speed;
    if (const zp_uword tempo = c.be16(TempoField))
        hdr.bpm = tempo;
    // The name behind the sample rate, its leading zeros and blanks dropped.
    zp_uint32 at = NameAreaField + SampleRateSize;
    while (at < c.size() && (c.u8(at) == 0 || c.u8(at) == ' '))
        at++;
    zp_uint32 n = c.size() > at ? c.size() - at : 0;
    if (n > NameSize)
        n = NameSize;
    copyText(hdr.name, sizeof hdr.name, c, at, n);
    // Zero bytes, also those inside the name, become blanks over the whole 32 bytes.
    for (zp_uint32 i = 0; i < NameSize; i++)
        if (hdr.name[i] == 0)
            hdr.name[i] = ' ';
}

void readOrders(const ByteView& c, TXMHeader& hdr)
{
    // Cut to the bytes the chunk holds, then to MaxOrders: a count of 50 in a chunk of 20 bytes
    // gives 20 - 8 = 12 orders.
    zp_uint32 orders = c.be16(OrderCountField);
    const zp_uint32 present = c.size() > OrderField ? c.size() - OrderField : 0;
    if (orders > present)
        orders = present;
    if (orders > MaxOrders)
        orders = MaxOrders;
    for (zp_uint32 i = 0; i < orders; i++)
        hdr.ord[i] = c.u8(OrderField + i);
    hdr.ordnum = (zp_uword)orders;
    hdr.restart = c.be16(RestartField);
}

zp_sint32 readPatternInfo(const ByteView& c, TXMHeader& hdr, Song& song)
{
    const zp_uint32 channels = c.be16(ChannelCountField);
    const zp_uint32 patterns = c.be16(PatternCountField);
    if (channels > MaxChannels || patterns > MaxPatterns)
        return Results::Corrupt;
    hdr.channum = (zp_uword)channels;
    hdr.patnum = (zp_uword)patterns;
    // The version decides how a cell is read; a value other than 0 or "2.04" is refused, as
    // convertCell() knows two layouts.
    if (c.be32(VersionField) == 0)
        song.periodLayout = true;
    else if (c.matches(VersionField, "2.04"))
        song.periodLayout = false;
    else
        return Results::Unsupported;
    return Results::Success;
}

// Every instrument is one sample; one without length leaves its sample record
// to the next.
zp_sint32 readInstruments(const ByteView& c, XModule& m)
{
    TXMHeader& hdr = m.header;
    const zp_uint32 count = c.be16(0);
    if (count > MaxInstruments)
        return Results::Corrupt;
    // Falls behind i after an instrument without length: if only the second of three has none, the
    // third gets sample 1.
    zp_uint32 made = 0;
    for (zp_uint32 i = 0; i < count; i++) {
        const zp_uint32 at = InstrumentsField + InstrumentSize * i;
        TXMInstrument& ins = m.instr[i];
        copyText(ins.name, sizeof ins.name, c, at + InstrumentNameField, InstrumentNameSize);
        TXMSample& s = m.smp[made];
        std::memset(&s, 0, sizeof s);
        s.samplen = c.be32(at + LengthField);
        s.vol = XModule::vol64to255(c.u8(at + VolumeField));
        s.loopstart = c.be32(at + LoopStartField);
        s.looplen = c.be32(at + LoopLengthField);
        // Widened to 64 bits because the product can exceed 32 before the division brings it down.
        // The low four bits of the finetune byte choose the table entry; an entry of 8363 would
        // leave the rate as it is.
        const uint64_t rate = (uint64_t)c.be32(at + RateField) * XModule::sfinetunes[c.u8(at + FinetuneField) & 0x0F] / 8363;
        XModule::convertc4spd((zp_uint32)(rate < 0xFFFFFFFFu ? rate : 0xFFFFFFFFu), &s.finetune, &s.relnote);
        // The file counts bytes, the module frames. Halving comes before the loop test, so a
        // 16-bit loop of 4 bytes becomes 2 frames and does not loop, while one of 6 becomes 3 and
        // does.
        if (c.be16(at + BitsField) == 16) {
            s.type = 0x10;
            s.samplen /= 2, s.loopstart /= 2, s.looplen /= 2;
        }
        if (s.looplen >= MinLoopLength)
            s.type |= 1;
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        if (s.samplen) {
            mapAllNotes(ins, (zp_sint32)made);
            made++;
        }
    }
    hdr.insnum = (zp_uword)count;
    hdr.smpnum = (zp_uword)made;
    return Results::Success;
}

zp_sint32 readPattern(const ByteView& c, XModule& m, const Song& song, SongContent& content)
{
    TXMHeader& hdr = m.header;
    const zp_uint32 number = c.be16(PatternNumberField);
    const zp_uint32 rows = c.be16(RowsField);
    // A pattern the song does not count is skipped.
    if (number >= hdr.patnum || hdr.channum == 0)
        return Results::Success;
    if (rows > MaxRows)
        return Results::Unsupported;
    TXMPattern& pat = m.phead[number];
    if (!allocatePattern(pat, rows ? rows : DefaultRows, hdr.channum, 2))
        return Results::OutOfMemory;
    // Other players take a pattern whose number and rows are there.
    if (c.size() >= CellsField)
        content.holdPattern(number);
    // Cells lie row by row, channel by channel: with 4 channels, row 2 of channel 1 is at 8 + (2 *
    // 4 + 1) * 4 = 44. A stored row count of 0 reads no cells, though the pattern gets 64 rows.
    zp_uint32 at = CellsField;
    for (zp_uint32 r = 0; r < rows; r++)
        for (zp_uint32 ch = 0; ch < hdr.channum; ch++, at += StoredCellSize) {
            zp_ubyte stored[StoredCellSize];
            c.copy(stored, at, StoredCellSize);
            LoaderDTM_2::convertCell(stored, song.periodLayout, patternCell(pat, r, ch));
        }
    return Results::Success;
}

// The data of an instrument's sample, cut to its chunk.
zp_sint32 readSampleData(ModuleStream& in, zp_uint32 inFile, XModule& m)
{
    zp_ubyte head[DataField];
    in.read(head, DataField);
    const zp_uint32 number = ByteView(head, DataField).be16(0);
    if (number >= m.header.insnum || m.instr[number].samp != 1)
        return Results::Success;
    // The chunk names an instrument, whose sample number can be lower than its own, see
    // readInstruments().
    const zp_sint32 index = m.instr[number].snum[0];
    if (index < 0 || index >= (zp_sint32)MaxSamples)
        return Results::Success;
    TXMSample& s = m.smp[index];
    if (s.sample) {
        m.freeSampleMem(s.sample, false);   // a second data chunk replaces the first
        s.sample = nullptr;
    }
    // The number in front is not sample data: of 1002 bytes, 1000 are left, which is 500 frames at
    // 16 bits.
    const zp_uint32 bytes = inFile > DataField ? inFile - DataField : 0;
    const zp_uint32 frames = s.is16Bit() ? bytes / 2 : bytes;
    if (s.samplen > frames)
        s.samplen = frames;
    // Only the number has been read so far, so the stream stands at the first data byte.
    return in.loadSample(m, (zp_uint32)index, 0, XModule::SampleData16Bit | XModule::SampleDataBigEndian) != 0
               ? Results::Corrupt
               : Results::Success;
}

} // namespace

const char* LoaderDTM_2::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView head = headView(buffer, fileSize);
    if (!head.matches(0, "D.T."))
        return nullptr;
    ChunkWalker w(head, DTMChunks, 0, IdentifyLimit);
    Chunk c;
    // The first chunk is "D.T." itself; the three looked for may follow in any order.
    if (!w.next(c))
        return nullptr;
    bool patterns = false, instruments = false, orders = false;
    while (w.next(c)) {
        patterns |= c.id == chunkId("PATT");
        instruments |= c.id == chunkId("INST");
        orders |= c.id == chunkId("S.Q.");
        if (patterns && instruments && orders)
            return "DTM_2";
    }
    return nullptr;
}

// Writes a six-byte cell of note, instrument, volume pair and effect pair. The volume pair is
// written only when the stored cell has a volume, so the target must come in cleared.
void LoaderDTM_2::convertCell(const zp_ubyte* b, bool periodLayout, zp_ubyte* cell)
{
    zp_ubyte effect = b[2] & 0x0F;
    zp_ubyte operand = b[3];
    if (periodLayout) {
        // Twelve bits of period: 0x01 and 0xAC give 0x1AC = 428. Period 0 is no note.
        const zp_uint32 period = (b[0] & 0x0F) << 8 | b[1];
        cell[0] = period ? (zp_ubyte)XModule::amigaPeriodToNote(period) : 0;
        // Bits 4 and 5 of the first byte are the instrument's high bits (63
        // instruments, as in the other layout); writers leave others there.
        cell[1] = (zp_ubyte)((b[0] & 0x30) | b[2] >> 4);
    } else {
        const zp_uint32 octave = b[0] >> 4, semitone = b[0] & 0x0F;
        // Semitones count from 1, so 0x51 is 1 + 5 * 12 = 61. An octave or semitone of 0 is no
        // note, nor is 0xA1, which would be 121.
        const zp_uint32 note = semitone + octave * 12;
        cell[0] = octave && semitone && note <= 120 ? (zp_ubyte)note : 0;
        cell[1] = (zp_ubyte)((b[1] & 3) << 4 | b[2] >> 4);
        // The upper six bits hold the volume plus one. The factor spreads 0 to 62 over 0 to 255: a
        // stored 63 gives 62 * 269544 >> 16 = 255, and 1 gives 0.
        if (const zp_uint32 volume = b[1] >> 2) {
            cell[2] = Effects::SetVolume;
            cell[3] = (zp_ubyte)(((volume - 1) * 269544) >> 16);
        }
    }
    switch (effect) {
    case 0x0E:
        // The upper half of the operand picks the extended command: 0x5A becomes Extended + 5 with
        // operand 0x0A.
        effect = (zp_ubyte)(Effects::Extended + (operand >> 4));
        operand &= 0x0F;
        break;
    case 0x00:
        if (operand)
            effect = Effects::Arpeggio;
        break;
    // Without an amount the volume slide in this effect has nothing to do, so the plain portamento
    // remains; 0x06 falls back to vibrato likewise.
    case 0x05:
        if (!operand)
            effect = Effects::TonePortamento;
        break;
    case 0x06:
        if (!operand)
            effect = Effects::Vibrato;
        break;
    case 0x0C:
        operand = XModule::vol64to255(operand);
        break;
    default:
        break;
    }
    // A slide without its amount does nothing in this format.
    if ((effect == Effects::PortamentoUp || effect == Effects::PortamentoDown || effect == Effects::VolumeSlide) &&
        !operand)
        effect = 0;
    cell[4] = effect;
    cell[5] = effect ? operand : 0;
}

zp_sint32 LoaderDTM_2::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    XModule& m = *module;
    TXMHeader& hdr = m.header;
    hdr.mainvol = 255;
    hdr.tempo = 6;
    hdr.bpm = 125;
    hdr.flags = HeaderFlags::AutoModePT | HeaderFlags::AutoModePTInstrumentSwap;
    std::memcpy(hdr.sig, "D.T.", 4);
    Song song;
    SongContent content;

    ChunkWalker w(in, DTMChunks, 0);
    Chunk c;
    while (w.next(c)) {
        zp_sint32 r = Results::Success;
        if (c.id == chunkId("DAIT")) {
            r = readSampleData(in, w.dataInFile(), m);
        } else if (c.id == chunkId("D.T.") || c.id == chunkId("S.Q.") || c.id == chunkId("PATT") ||
                   c.id == chunkId("INST") || c.id == chunkId("DAPT")) {
            zp_uint32 size;
            Bytes data = w.data(size);
            if (!data)
                return Results::OutOfMemory;
            const ByteView v(data.get(), size);
            switch (c.id) {
            case chunkId("D.T."):
                if (v.be16(TypeField) != 0)
                    return Results::Unsupported;
                readSong(v, hdr);
                break;
            case chunkId("S.Q."): readOrders(v, hdr); break;
            case chunkId("PATT"): r = readPatternInfo(v, hdr, song); break;
            case chunkId("INST"): r = readInstruments(v, m); break;
            // Only "DAPT" is left here, as the test above lets five ids through.
            default: r = readPattern(v, m, song, content); break;
            }
        }
        if (r != Results::Success)
            return r;
    }

    // Other players refuse a file that holds none of the patterns its orders
    // name; they take one that ends before its sample data.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;
    // A sample whose data chunk never came has nothing to play.
    for (zp_uint32 i = 0; i < hdr.smpnum; i++)
        if (!m.smp[i].sample)
            m.smp[i].samplen = 0;
    std::strcpy(hdr.tracker, "Digital Tracker");
    m.setDefaultPanning();
    // Runs after the loop above, so samples without data have length 0 by then.
    m.postProcessSamples(false);
    return Results::Success;
}
