/*
 * Recognises MTM modules and turns them into the player's module form. Loading walks the file
 * front to back: header, sample headers, order list, track pool, track table, comment, sample
 * data. Each block's position follows from the sizes before it, so the reading order can't be
 * changed freely. Patterns hold no notes in the file; they are assembled by looking up track
 * numbers in the table and converting those tracks' three-byte rows from the pool.
 */
#include "loaders/mtm/LoaderMTM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 VersionField = 3;
constexpr zp_ubyte Version = 0x10;
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 20;
constexpr zp_uint32 TrackCountField = 24;
constexpr zp_uint32 LastPatternField = 26;
constexpr zp_uint32 LastOrderField = 27;
constexpr zp_uint32 CommentLengthField = 28;
constexpr zp_uint32 SampleCountField = 30;
constexpr zp_uint32 RowsField = 32;
constexpr zp_uint32 ChannelsField = 33;
constexpr zp_uint32 HeaderSize = 66;

// A sample header.
constexpr zp_uint32 SampleHeaderSize = 37;
constexpr zp_uint32 SampleNameSize = 22;
constexpr zp_uint32 LengthField = 22;
constexpr zp_uint32 LoopStartField = 26;
// Exclusive: the loop's length is this minus the start.
constexpr zp_uint32 LoopEndField = 30;
constexpr zp_uint32 FinetuneField = 34;
constexpr zp_uint32 VolumeField = 35;
// Loop points this close to the start or this short are none.
constexpr zp_uint32 ShortestLoop = 3;

constexpr zp_uint32 OrderListSize = 128;
constexpr zp_uint32 TableChannels = 32;       // track numbers per pattern
constexpr zp_uint32 RowSize = 3;
constexpr zp_uint32 CommentLineSize = 40;

void readHeader(const ByteView& h, TXMHeader& hdr)
{
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    // The file stores the last index, not a count, so a byte of 0 means one pattern and 255 means
    // 256. The order count below works the same way.
    hdr.patnum = (zp_uword)(h.u8(LastPatternField) + 1);
    hdr.ordnum = (zp_uword)(h.u8(LastOrderField) + 1);
    // load copies this many bytes out of a 128-byte buffer, so a stored 200 must be cut to 128
    // here.
    if (hdr.ordnum > OrderListSize)
        hdr.ordnum = OrderListSize;
    hdr.insnum = h.u8(SampleCountField);
    hdr.channum = h.u8(ChannelsField);
    hdr.flags = HeaderFlags::AutoModePT;
    hdr.mainvol = 255;
    hdr.tempo = 6;
    hdr.bpm = 125;
}

// A sample of length zero leaves only its name on the instrument and takes no module sample.
// numSamples therefore counts the kept ones, in header order, which is also the order load reads
// their data in.
void readSample(const ByteView& b, XModule& m, zp_uint32 i, zp_uint32& numSamples)
{
    TXMInstrument& ins = m.instr[i];
    copyText(ins.name, sizeof ins.name, b, 0, SampleNameSize);
    const zp_uint32 length = b.le32(LengthField);
    if (!length)
        return;
    TXMSample& s = m.smp[numSamples];
    copyText(s.name, sizeof s.name, b, 0, SampleNameSize);
    s.vol = XModule::vol64to255(b.u8(VolumeField));
    // The low nibble moves to the top of a signed byte: 7 becomes 112, 8 becomes -128 and 15
    // becomes -16.
    s.finetune = (zp_sbyte)((b.u8(FinetuneField) & 0x0F) << 4);
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    s.samplen = length;
    const zp_uint32 loopStart = b.le32(LoopStartField), loopEnd = b.le32(LoopEndField);
    // A loop that ends before it starts, or starts past the end, is none.
    if (loopEnd > loopStart && loopStart < length) {
        s.loopstart = loopStart;
        // With a length of 50, a loop from 2 to 100 first gets 98, then is cut to 48. The start
        // then snaps to 0 while the length stays 48.
        s.looplen = loopEnd - loopStart;
        if (s.looplen > length - loopStart)
            s.looplen = length - loopStart;
        if (s.loopstart < ShortestLoop)
            s.loopstart = 0;
        if (s.looplen < ShortestLoop)
            s.looplen = 0;
        else
            s.type = 1;
    }
    mapAllNotes(ins, (zp_sint32)numSamples++);
}

// Cuts the text into 40-byte lines, so 100 bytes give lines of 40, 40 and 20. Zero bytes become
// spaces, and since a line has no terminator its length is passed along.
void readComment(const ByteView& text, XModule& m)
{
    for (zp_uint32 at = 0; at < text.size(); at += CommentLineSize) {
        const zp_uint32 n = text.size() - at < CommentLineSize ? text.size() - at : CommentLineSize;
        char line[CommentLineSize], converted[CommentLineSize + 1];
        text.copy(line, at, n);
        for (zp_uint32 i = 0; i < n; i++)
            if (!line[i])
                line[i] = ' ';
        XModule::convertStr(converted, line, (int)n, false);
        m.addSongMessageLine(converted);
    }
}

} // namespace

// Unpacks six bits of note, six of instrument, four of effect and eight of operand. The bytes 0x61
// 0x2C 0x40 give note 24 + 25 = 49, instrument 16 + 2 = 18 and effect 0xC with operand 64. Note 0
// stays 0, meaning no note, and is not shifted.
void LoaderMTM::convertRow(const zp_ubyte* src, zp_ubyte* dst)
{
    const zp_ubyte note = src[0] >> 2;
    dst[0] = note ? (zp_ubyte)(note + 25) : 0;
    dst[1] = (zp_ubyte)(((src[0] & 3) << 4) | (src[1] >> 4));
    const zp_ubyte op = src[2];
    zp_ubyte& eff = dst[2];
    zp_ubyte& val = dst[3];
    eff = val = 0;
    switch (src[1] & 0x0F) {
    case 0x0:
        // Effect 0 with operand 0 is an empty cell, not an arpeggio.
        if (op)
            eff = Effects::Arpeggio, val = op;
        break;
    case 0x1:
    case 0x2:
    case 0xA:
        if (op)
            eff = src[1] & 0x0F, val = op;
        break;
    case 0x5:
        // Without a slide amount only the portamento half remains, so the plain effect is stored;
        // effect 6 does the same with vibrato.
        eff = op ? Effects::TonePortamentoVolumeSlide : Effects::TonePortamento, val = op;
        break;
    case 0x6:
        eff = op ? Effects::VibratoVolumeSlide : Effects::Vibrato, val = op;
        break;
    case 0xC:
        eff = Effects::SetVolume, val = XModule::vol64to255(op);
        break;
    case 0xE:
        // 0xE8C becomes a panning of 0xC0, so the highest value reached is 0xF0. Other subcommands
        // are numbered on from Extended.
        if ((op >> 4) == 8)
            eff = Effects::SetPanning, val = (zp_ubyte)((op & 0x0F) << 4);
        else
            eff = (zp_ubyte)(Effects::Extended + (op >> 4)), val = op & 0x0F;
        break;
    default:   // 3, 4, 7, 8, 9, B, D, F keep their number and operand
        eff = src[1] & 0x0F, val = op;
        break;
    }
}

// Ten samples and 20 tracks of 64 rows need 66 + 370 + 128 + 3840 = 4404 bytes. The track table,
// comment and sample data are not counted, so a file cut behind its tracks still passes here and
// is judged in load.
const char* LoaderMTM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "MTM") || h.u8(VersionField) != Version)
        return nullptr;
    // The header, the sample headers, the order list and the tracks are there,
    // as other players ask.
    const uint64_t tables = HeaderSize + (uint64_t)SampleHeaderSize * h.u8(SampleCountField) + OrderListSize +
                            (uint64_t)h.le16(TrackCountField) * h.u8(RowsField) * RowSize;
    return fileSize >= tables ? "MTM" : nullptr;
}

zp_sint32 LoaderMTM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize];
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    if (h.u8(VersionField) != Version)
        return Results::Unsupported;
    readHeader(h, hdr);
    // The track table names 32 channels per pattern.
    if (hdr.channum > TableChannels)
        return Results::Corrupt;
    const zp_uint32 tracks = h.le16(TrackCountField);
    const zp_uint32 rows = h.u8(RowsField);

    zp_uint32 numSamples = 0;
    for (zp_uint32 i = 0; i < hdr.insnum; i++) {
        zp_ubyte raw[SampleHeaderSize];
        in.read(raw, SampleHeaderSize);
        readSample(ByteView(raw, SampleHeaderSize), *module, i, numSamples);
    }
    hdr.smpnum = (zp_uword)numSamples;

    zp_ubyte orders[OrderListSize];
    // All 128 bytes are read even for a shorter song, because the tracks start right behind the
    // full list.
    in.read(orders, OrderListSize);
    std::memcpy(hdr.ord, orders, hdr.ordnum);

    const uint64_t trackBytes = (uint64_t)tracks * rows * RowSize;
    const zp_uint32 tracksAt = in.pos();
    zp_uint32 poolSize = in.offsetWithin(tracksAt + trackBytes) - tracksAt;
    Bytes pool = in.readBlock(tracksAt, poolSize);
    zp_uint32 tableAt = in.offsetWithin(tracksAt + trackBytes);
    // 64 bytes per pattern, whatever the song's channel count.
    zp_uint32 tableSize = hdr.patnum * TableChannels * 2;
    Bytes table = in.readBlock(tableAt, tableSize);
    if (!pool || !table)
        return Results::OutOfMemory;
    const ByteView trackPool(pool.get(), poolSize), trackTable(table.get(), tableSize);

    SongContent content;
    for (zp_uint32 p = 0; p < hdr.patnum; p++) {
        TXMPattern& pat = module->phead[p];
        // Other players take a song of rows or channels (they make up the
        // other), not one of neither.
        if ((rows || hdr.channum) && p * TableChannels * 2 < tableSize)
            content.holdPattern(p);
        // Tracks without rows (or a song without channels) make patterns without cells.
        if (!rows || !hdr.channum)
            continue;
        if (!allocatePattern(pat, rows, hdr.channum, 1))
            return Results::OutOfMemory;
        for (zp_uint32 c = 0; c < hdr.channum; c++) {
            // Pattern 2, channel 3 is entry 67, at byte 134. Numbers count from 1; 0 or one above
            // the track count leaves the channel's cells as allocated.
            const zp_uint32 track = trackTable.le16((p * TableChannels + c) * 2);
            if (!track || track > tracks)
                continue;
            for (zp_uint32 r = 0; r < rows; r++) {
                zp_ubyte raw[RowSize];
                // Row 10 of track 5 with 64 rows lies at (4 * 64 + 10) * 3 = 798. A track named by
                // several patterns is converted anew into each.
                trackPool.copy(raw, ((track - 1) * rows + r) * RowSize, RowSize);
                convertRow(raw, patternCell(pat, r, c));
            }
        }
    }

    // A header of zeros, or a head cut before its track table, has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    const zp_uint32 commentAt = in.offsetWithin((uint64_t)tableAt + tableSize);
    zp_uint32 commentSize = h.le16(CommentLengthField);
    Bytes comment = in.readBlock(commentAt, commentSize);
    if (!comment)
        return Results::OutOfMemory;
    readComment(ByteView(comment.get(), commentSize), *module);

    // Sample data begin behind the comment and follow one another without offsets of their own, so
    // they must be loaded in header order.
    in.seek(commentAt + commentSize);
    for (zp_uint32 s = 0; s < numSamples; s++)
        if (in.loadSample(*module, s, XModule::SampleDataUnsigned, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    std::strcpy(hdr.tracker, "Multitracker");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
