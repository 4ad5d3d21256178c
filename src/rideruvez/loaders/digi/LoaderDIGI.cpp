/*
 * Recognises DIGI Booster modules and loads them. load reads the fixed header, from which
 * readHeader fills the song, the instruments and the samples, and then goes through patterns and
 * sample data in file order; a pattern reader therefore has to leave the stream where the next
 * pattern begins. A header byte says for the whole file whether patterns are plain or packed, and
 * both readers pass their 4-byte cells through convertCell. repairPatternLoops then works on the
 * finished pattern, as it looks for the module's effect numbers, not the file's.
 */
#include "loaders/digi/LoaderDIGI.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"
#include "loaders/mod/LoaderMOD.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The header, big-endian.
constexpr zp_uint32 SignatureSize = 16;
constexpr zp_uint32 SignatureTextSize = 19;   // "DIGI Booster module", then a zero
constexpr zp_uint32 VersionField = 24;
constexpr zp_ubyte LowestVersion = 0x10;
constexpr zp_ubyte HighestVersion = 0x17;
constexpr zp_uint32 ChannelsField = 25;
constexpr zp_uint32 PackedField = 26;
constexpr zp_uint32 LastPatternField = 46;
constexpr zp_uint32 LastOrderField = 47;
constexpr zp_uint32 OrdersField = 48;
constexpr zp_uint32 OrderListSize = 128;
// Three tables of 31 big-endian 32-bit values, 124 bytes each (176, 300, 424), then two of 31
// bytes (548, 579).
constexpr zp_uint32 LengthsField = 176;
constexpr zp_uint32 LoopStartsField = 300;
constexpr zp_uint32 LoopLengthsField = 424;
constexpr zp_uint32 VolumesField = 548;
constexpr zp_uint32 FinetunesField = 579;
constexpr zp_uint32 SongNameField = 610;
constexpr zp_uint32 SongNameSize = 32;
constexpr zp_uint32 SampleNamesField = 642;
constexpr zp_uint32 SampleNameSize = 30;
// 31 names of 30 bytes from 642 on end at 1572, where the patterns start.
constexpr zp_uint32 HeaderSize = 1572;

constexpr zp_uint32 SampleSlots = 31;
constexpr zp_uint32 MostChannels = 8;         // a row mask has 8 bits
constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 CellSize = 4;
constexpr zp_uint32 RowMaskSize = Rows;
constexpr zp_uint32 PackedSizeSize = 2;

// Returns the number of samples, which load needs for the sample data. Slots without a length keep
// their name but take no sample number.
zp_uint32 readHeader(const ByteView& h, XModule& m)
{
    TXMHeader& hdr = m.header;
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, SongNameField, SongNameSize);
    hdr.channum = h.u8(ChannelsField);
    hdr.patnum = (zp_uword)(h.u8(LastPatternField) + 1);
    hdr.ordnum = (zp_uword)(h.u8(LastOrderField) + 1);
    // The byte could state up to 256 orders, but the table has 128.
    if (hdr.ordnum > OrderListSize)
        hdr.ordnum = OrderListSize;
    h.copy(hdr.ord, OrdersField, hdr.ordnum);
    hdr.insnum = SampleSlots;

    zp_uint32 numSamples = 0;
    for (zp_uint32 i = 0; i < SampleSlots; i++) {
        TXMInstrument& ins = m.instr[i];
        copyText(ins.name, sizeof ins.name, h, SampleNamesField + i * SampleNameSize, SampleNameSize);
        const zp_uint32 length = h.be32(LengthsField + 4 * i);
        if (!length)
            continue;
        TXMSample& s = m.smp[numSamples];
        copyText(s.name, sizeof s.name, h, SampleNamesField + i * SampleNameSize, SampleNameSize);
        s.samplen = length;
        s.loopstart = h.be32(LoopStartsField + 4 * i);
        s.looplen = h.be32(LoopLengthsField + 4 * i);
        if (s.looplen)
            s.type = 1;
        s.vol = XModule::vol64to255(h.u8(VolumesField + i));
        s.pan = 128;
        s.flags = TXMSample::TakesVolume;
        // The low half of the byte is a signed value moved to the top: 0x0F becomes 0xF0, which is
        // -16.
        s.finetune = (zp_sbyte)(h.u8(FinetunesField + i) << 4);
        clampLoop(s);
        mapAllNotes(ins, (zp_sint32)numSamples++);
    }
    hdr.smpnum = (zp_uword)numSamples;
    return numSamples;
}

zp_sint32 readPlainPattern(ModuleStream& in, TXMPattern& pat, zp_uint32 index, zp_uint32 channels,
                           SongContent& content)
{
    const zp_uint32 at = in.pos();
    zp_uint32 size = channels * Rows * CellSize;
    content.holdStored(index, at, 0, size, in.size());
    Bytes stored = in.readBlock(at, size);
    if (!stored)
        return Results::OutOfMemory;
    in.seek(at + size);
    const ByteView v(stored.get(), size);
    // Channel by channel, each its 64 rows.
    for (zp_uint32 c = 0; c < channels; c++)
        for (zp_uint32 r = 0; r < Rows; r++) {
            zp_ubyte cell[CellSize];
            // The cell of channel 2 in row 5 lies at (2 * 64 + 5) * 4 = 532.
            v.copy(cell, (c * Rows + r) * CellSize, CellSize);
            LoaderDIGI::convertCell(cell, patternCell(pat, r, c));
        }
    return Results::Success;
}

// A size word, 64 row masks (bit 7 - c: channel c has a cell), then the
// cells; size 0 leaves the pattern empty behind 64 bytes that are skipped.
zp_sint32 readPackedPattern(ModuleStream& in, TXMPattern& pat, zp_uint32 index, zp_uint32 channels,
                            SongContent& content)
{
    const zp_uint32 head = in.pos();
    const zp_uint32 size = in.readBE16();
    content.holdStored(index, head, PackedSizeSize, size, in.size());
    if (!size) {
        in.skip(RowMaskSize);
        return Results::Success;
    }
    // The size counts the row masks too, so less than 64 cannot be a pattern.
    if (size < RowMaskSize)
        return Results::Unsupported;
    const zp_uint32 at = in.pos();
    zp_uint32 stored = size;
    Bytes packed = in.readBlock(at, stored);
    if (!packed)
        return Results::OutOfMemory;
    in.seek(at + stored);
    const ByteView v(packed.get(), stored);
    zp_uint32 next = RowMaskSize;
    for (zp_uint32 r = 0; r < Rows; r++) {
        const zp_ubyte mask = v.u8(r);
        for (zp_uint32 c = 0; c < channels; c++) {
            // Mask 0xA0 means cells for channels 0 and 2, lying next to each other. next moves
            // just for set bits, so the place of a cell depends on the masks and channels before
            // it.
            if (!(mask & (0x80 >> c)))
                continue;
            zp_ubyte cell[CellSize];
            v.copy(cell, next, CellSize);
            next += CellSize;
            LoaderDIGI::convertCell(cell, patternCell(pat, r, c));
        }
    }
    return Results::Success;
}

} // namespace

void LoaderDIGI::convertCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // The upper half of byte 0 is not part of the period, so it is masked off: 0x11 and 0xAC give
    // 0x1AC, which is 428.
    const zp_uint32 period = (src[0] & 0x0F) << 8 | src[1];
    dst[0] = period ? (zp_ubyte)XModule::amigaPeriodToNote(period) : 0;
    dst[1] = LoaderMOD::cellInstrument(src);
    const zp_ubyte effect = src[2] & 0x0F, op = src[3], x = op >> 4, y = op & 0x0F;
    zp_ubyte& eff = dst[2];
    zp_ubyte& val = dst[3];
    eff = val = 0;
    switch (effect) {
    case 0x0:
        if (op)
            eff = Effects::Arpeggio, val = op;
        break;
    case 0x1:
    case 0x2:
    case 0xA:
        if (op)
            eff = effect, val = op;
        break;
    case 0x5:
        // With operand 0 there is no volume slide, just the portamento goes on.
        eff = op ? Effects::TonePortamentoVolumeSlide : Effects::TonePortamento, val = op;
        break;
    case 0x6:
        eff = op ? Effects::VibratoVolumeSlide : Effects::Vibrato, val = op;
        break;
    case 0x8:
        break;
    case 0xC:
        eff = Effects::SetVolume, val = XModule::vol64to255(op);
        break;
    case 0xE:
        // The high half picks the command. Those not listed become Extended + x: 0xA3 gives
        // Extended + 10 with operand 3.
        switch (x) {
        case 0x3: eff = Effects::PlaybackControl, val = 1; break;   // play backwards
        case 0x4: eff = Effects::KeyOffTickZero, val = 0; break;
        case 0x5:
            // 0 and 1 switch the channel off and on by its volume; 2 to 15 are finetunes.
            if (y == 0 || y == 1)
                eff = Effects::SetChannelVolume, val = y ? 255 : 0;
            else
                eff = Effects::SetFinetune, val = y;
            break;
        case 0x8:
        case 0x9:
            break;
        default: eff = (zp_ubyte)(Effects::Extended + x), val = y; break;
        }
        break;
    default:   // 3, 4, 7, 9, B, D, F keep their number and operand
        eff = effect, val = op;
        break;
    }
}

// Finds a loop whose start and end lie in different channels and moves both to one channel, so
// that the per-channel player can pair them.
void LoaderDIGI::repairPatternLoops(TXMPattern& pat)
{
    // The player keeps a pattern loop per channel, the tracker one per song.
    struct Mark {
        zp_sint32 row = -1, channel = -1;
        bool set() const { return row >= 0; }
    };
    Mark start, end;
    // Looks at the effect alone; a note or instrument in the cell does not matter, as they are not
    // touched.
    auto empty = [&pat](zp_uint32 r, zp_uint32 c) {
        const zp_ubyte* cell = patternCell(pat, r, c);
        return cell[2] == 0 && cell[3] == 0;
    };
    for (zp_uint32 r = 0; r < pat.rows; r++) {
        for (zp_uint32 c = 0; c < pat.channum; c++) {
            const zp_ubyte* cell = patternCell(pat, r, c);
            if (cell[2] != Effects::PatternLoop)
                continue;
            // Operand 0 marks the start, any other the end with its repeat count.
            Mark& m = cell[3] ? end : start;
            m.row = (zp_sint32)r, m.channel = (zp_sint32)c;
        }
        if (!start.set() || !end.set() || start.channel == end.channel)
            continue;
        zp_ubyte* from = patternCell(pat, (zp_uint32)start.row, (zp_uint32)start.channel);
        zp_ubyte* to = patternCell(pat, (zp_uint32)end.row, (zp_uint32)end.channel);
        // In one row both marks are cleared, leaving no loop.
        if (start.row == end.row) {
            from[2] = from[3] = to[2] = to[3] = 0;
        } else {
            for (zp_uint32 c = 0; c < pat.channum; c++) {
                // The channel has to be free in both rows, which rules out the two that hold the
                // marks now. If none is free, the marks stay where they are.
                if (!empty((zp_uint32)start.row, c) || !empty((zp_uint32)end.row, c))
                    continue;
                zp_ubyte* a = patternCell(pat, (zp_uint32)start.row, c);
                zp_ubyte* b = patternCell(pat, (zp_uint32)end.row, c);
                a[2] = from[2], a[3] = from[3];
                b[2] = to[2], b[3] = to[3];
                from[2] = from[3] = to[2] = to[3] = 0;
                break;
            }
        }
        // Starts afresh, so that a further loop lower in the pattern is matched on its own.
        start = Mark();
        end = Mark();
    }
}

const char* LoaderDIGI::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The header up to its sample tables is there; the names behind them may
    // be cut, as other players take such a file too.
    return h.matches(0, "DIGI Booster module") && h.u8(SignatureTextSize) == 0 && fileSize >= SongNameField
               ? "DIGI"
               : nullptr;
}

zp_sint32 LoaderDIGI::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_uint32 headSize = HeaderSize;
    Bytes head = in.readBlock(0, headSize);
    if (!head)
        return Results::OutOfMemory;
    const ByteView h(head.get(), headSize);
    const zp_ubyte version = h.u8(VersionField);
    if (version < LowestVersion || version > HighestVersion)
        return Results::Unsupported;
    const zp_uint32 numSamples = readHeader(h, *module);
    // Checked before any pattern is read, as a row mask has bits for 8 channels at most.
    if (hdr.channum < 1 || hdr.channum > MostChannels)
        return Results::Corrupt;

    const bool packed = h.u8(PackedField) != 0;
    in.seek(HeaderSize);
    SongContent content;
    for (zp_uint32 p = 0; p < hdr.patnum; p++) {
        TXMPattern& pat = module->phead[p];
        // One effect pair makes the 4-byte cell that convertCell fills.
        if (!allocatePattern(pat, Rows, hdr.channum, 1))
            return Results::OutOfMemory;
        const zp_sint32 r = packed ? readPackedPattern(in, pat, p, hdr.channum, content)
                                   : readPlainPattern(in, pat, p, hdr.channum, content);
        if (r)
            return r;
        repairPatternLoops(pat);
    }

    // A head cut before the patterns its orders name has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // Follows the numbering of readHeader, where slots without data were left out.
    for (zp_uint32 s = 0; s < numSamples; s++)
        if (in.loadSample(*module, s, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    // None of these is read from the file; a song starts at 125 and 6 until its effects change it.
    hdr.bpm = 125;
    hdr.tempo = 6;
    hdr.mainvol = 255;
    std::strcpy(hdr.tracker, "Digibooster");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
