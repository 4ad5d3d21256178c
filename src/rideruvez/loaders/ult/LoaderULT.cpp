/*
 * Recognises and loads "MAS_UTrack_V00" modules of versions 1 to 4. The file holds no offsets to
 * its parts, so load reads them strictly in sequence, and a part skipped or read at the wrong size
 * would shift everything behind it; the version digit decides which parts exist and how long a
 * sample header is. Pattern data is stored as packed tracks, which readTrack expands to 64 rows
 * and convertTrack writes into one channel of a pattern, passing the effects through
 * convertEffect. Sample data comes last, in the order readSample numbered the samples.
 */
#include "loaders/ult/LoaderULT.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 SignatureSize = 15;       // the tag and the version digit
constexpr zp_uint32 VersionField = 14;
constexpr zp_uint32 NameField = 15;
constexpr zp_uint32 NameSize = 32;
constexpr zp_uint32 HeaderSize = NameField + NameSize;   // the text line count follows
constexpr zp_uint32 TextLinesField = HeaderSize;
constexpr zp_uint32 TextLineSize = 32;

// Which parts a version has.
constexpr char TextVersion = '2';
constexpr char PanningVersion = '3';
constexpr char C4RateVersion = '4';

// A sample header; from version 4 a C-4 rate word comes before the fine-tune.
constexpr zp_uint32 SampleNameSize = 32;
constexpr zp_uint32 FileNameField = 32;
constexpr zp_uint32 FileNameSize = 12;
constexpr zp_uint32 LoopStartField = 44;
constexpr zp_uint32 LoopEndField = 48;
constexpr zp_uint32 SizeStartField = 52;
constexpr zp_uint32 SizeEndField = 56;
constexpr zp_uint32 VolumeField = 60;
constexpr zp_uint32 SampleFlagsField = 61;
constexpr zp_uint32 C4RateField = 62;
constexpr zp_uint32 OldSampleHeaderSize = 64;
constexpr zp_uint32 SampleHeaderSize = 66;
constexpr zp_uint32 DefaultC4Rate = 8363;

constexpr zp_ubyte Sample16Bit = 0x04;
constexpr zp_ubyte SampleLoops = 0x08;
constexpr zp_ubyte SamplePingPong = 0x10;    // with SampleLoops

constexpr zp_uint32 OrderListSize = 256;

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 CellSize = 5;
constexpr zp_uint32 TrackSize = Rows * CellSize;
constexpr zp_ubyte RunMark = 0xFC;
constexpr zp_ubyte SampleOffsetWords = 0x99;  // both nibbles 9: a 32-bit offset from both operands

// The version stays the ASCII digit from the file and is compared with the character constants
// above. Channels and patterns are the stored bytes plus one.
struct Counts {
    char version;
    zp_uint32 channels, patterns;
};

void readText(ModuleStream& in, XModule& m, zp_uint32 lines)
{
    // Each line takes exactly 32 bytes from the stream, even one that converts to nothing and is
    // left out of the message.
    for (zp_uint32 i = 0; i < lines; i++) {
        char line[TextLineSize], converted[TextLineSize + 1];
        in.read(line, TextLineSize);
        XModule::convertStr(converted, line, TextLineSize, false);
        if (converted[0])
            m.addSongMessageLine(converted);
    }
}

// Names instrument i in any case, but makes a sample only when its end lies past its start.
// Samples are therefore numbered without gaps: if slot 1 is empty, slot 2 gets sample 1. load
// relies on this when it reads the data for samples 0 to numSamples - 1.
void readSample(const ByteView& b, XModule& m, zp_uint32 i, char version, zp_uint32& numSamples)
{
    TXMInstrument& ins = m.instr[i];
    copyText(ins.name, sizeof ins.name, b, 0, SampleNameSize);
    const zp_uint32 sizeStart = b.le32(SizeStartField), sizeEnd = b.le32(SizeEndField);
    if (sizeEnd <= sizeStart)
        return;
    TXMSample& s = m.smp[numSamples];
    copyText(s.name, sizeof s.name, b, FileNameField, FileNameSize);
    // A version 4 header has the rate at 62 and the fine-tune at 64; older ones have the fine-tune
    // at 62 and take the default rate.
    const bool rated = version >= C4RateVersion;
    XModule::convertc4spd(rated ? b.le16(C4RateField) : DefaultC4Rate, &s.finetune, &s.relnote);
    s.freqadjust = (zp_sword)b.le16(rated ? C4RateField + 2 : C4RateField);
    s.vol = b.u8(VolumeField);
    s.flags = TXMSample::TakesVolume;
    s.pan = 128;
    s.samplen = sizeEnd - sizeStart;
    s.loopstart = b.le32(LoopStartField);
    const zp_uint32 loopEnd = b.le32(LoopEndField);
    // An end at or before the start gives length 0 instead of wrapping round as an unsigned
    // difference.
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    const zp_ubyte flags = b.u8(SampleFlagsField);
    // The length counts frames, the loop points bytes.
    if (flags & Sample16Bit) {
        s.type = 0x10;
        // Loop points of 2000 and 6000 bytes become a start of 1000 and a length of 2000 frames.
        s.loopstart /= 2;
        s.looplen /= 2;
    }
    if ((flags & (SampleLoops | SamplePingPong)) == (SampleLoops | SamplePingPong))
        s.type |= 2;
    else if (flags & SampleLoops)
        s.type |= 1;
    // Clamping waits until the loop points are in frames, the unit of samplen.
    clampLoop(s);
    mapAllNotes(ins, (zp_sint32)numSamples++);
}

// Unpacks tracks one after another from the file; a run stops at its
// track's last row.
void readTrack(ModuleStream& in, zp_ubyte* track)
{
    // A run is the mark, a count and one five-byte cell; otherwise the byte just read is already
    // the cell's first. A count of 16 fills 16 rows, while a count of 80 at row 60 fills rows 60
    // to 63 and drops the rest.
    for (zp_uint32 row = 0; row < Rows;) {
        zp_ubyte cell[CellSize];
        zp_uint32 count = 1;
        const zp_ubyte first = in.readByte();
        if (first == RunMark) {
            count = in.readByte();
            in.read(cell, CellSize);
        } else {
            cell[0] = first;
            in.read(cell + 1, CellSize - 1);
        }
        for (; count && row < Rows; count--, row++)
            std::memcpy(track + row * CellSize, cell, CellSize);
        // A run with count 0 advances no row, so the end of the file must be able to stop the loop
        // as well. Rows not reached keep the zeros the caller put there.
        if (in.remaining() == 0)
            break;
    }
}

// A tone portamento runs on in its slot over the rows without a note.
void convertTrack(const zp_ubyte* track, TXMPattern& pat, zp_uint32 channel)
{
    // One flag for each effect slot, carried from row to row within this track; a new track starts
    // with both off.
    bool porta[2] = {false, false};
    for (zp_uint32 r = 0; r < Rows; r++) {
        const zp_ubyte* src = track + r * CellSize;
        zp_ubyte* dst = patternCell(pat, r, channel);
        const zp_uint32 note = src[0] ? src[0] + 24u : 0;
        // Notes are raised by 24, so 1 becomes 25 and 96 becomes 120. Higher ones are stored as no
        // note, though the portamento logic below still treats the row as having one.
        dst[0] = note <= 120 ? (zp_ubyte)note : 0;
        dst[1] = src[1];
        const zp_ubyte effects = src[2], operandA = src[3], operandB = src[4];
        // Tested before the nibbles are split, since convertEffect would turn each 9 into a
        // separate offset effect.
        if (effects == SampleOffsetWords) {
            dst[2] = Effects::SampleOffsetWord4, dst[3] = operandB;
            dst[4] = Effects::None, dst[5] = operandA;
        } else {
            // The high nibble pairs with the last byte and the low nibble with the one before it:
            // effects 0x3A with bytes 0x05, 0x20 gives effect 3 with 0x20 in the first slot and
            // effect 10 with 0x05 in the second.
            LoaderULT::convertEffect(effects >> 4, operandB, dst[2], dst[3]);
            LoaderULT::convertEffect(effects & 0x0F, operandA, dst[4], dst[5]);
        }
        for (int slot = 0; slot < 2; slot++) {
            zp_ubyte* pair = dst + 2 + 2 * slot;
            if (!src[0]) {
                if (porta[slot])
                    pair[0] = Effects::TonePortamento, pair[1] = 0;
            } else {
                // Only a row with a note starts or ends a run: a portamento with a nonzero operand
                // sets the flag, anything else in the slot clears it. The test reads the converted
                // pair, so it has to follow the conversion above.
                porta[slot] = pair[0] == Effects::TonePortamento && pair[1] != 0;
            }
        }
    }
}

} // namespace

void LoaderULT::convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand)
{
    // Both outputs are written on every path; effects 0, 6 and 8 leave them at zero. Cases that
    // break share the operand copy at the end, while those that return have set their own.
    outEffect = outOperand = 0;
    switch (effect) {
    case 0:
    case 6:
    case 8:
        return;
    case 5: outEffect = Effects::SampleControl; break;
    case 9: outEffect = Effects::SampleOffset1024; break;
    case 11:
        outEffect = Effects::SetPanning;
        // Spreads the positions in steps of 16, so 7 gives 112; 15 and above go to 255 to reach
        // the far right.
        outOperand = operand < 15 ? (zp_ubyte)(operand * 16) : 255;
        return;
    case 14:
        // The operand's high nibble selects the extended effect and the low nibble is its value:
        // 0xA3 gives Extended + 10 with 3.
        outEffect = (zp_ubyte)(Effects::Extended + (operand >> 4));
        outOperand = operand & 0x0F;
        return;
    // An operand of 6 sets the ticks per row, one of 125 the tempo.
    case 15: outEffect = operand < 48 ? Effects::SetTicksPerRow : Effects::SetTempo; break;
    default: outEffect = effect; break;   // 1, 2, 3, 4, 7, 10, 12 (a 0..255 volume), 13
    }
    outOperand = operand;
}

const char* LoaderULT::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    const zp_ubyte v = h.u8(VersionField);
    if (!h.matches(0, "MAS_UTrack_V00") || v < '1' || v > '4')
        return nullptr;
    // The header, the song text and the sample count are there; the tables
    // behind them may be cut, as other players take such a file too.
    const zp_uint32 text = v >= TextVersion ? TextLineSize * h.u8(TextLinesField) : 0;
    // A version 1 file needs 49 bytes; a later one with 10 text lines needs 369.
    return fileSize >= HeaderSize + 1 + text + 1 ? "ULT" : nullptr;
}

zp_sint32 LoaderULT::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    zp_ubyte head[HeaderSize];
    in.seek(0);
    in.read(head, HeaderSize);
    const ByteView h(head, HeaderSize);
    Counts counts;
    counts.version = (char)h.u8(VersionField);
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    // This byte is read for version 1 too, where its value is ignored, to keep the stream in step.
    const zp_uint32 lines = in.readByte();
    if (counts.version >= TextVersion)
        readText(in, *module, lines);

    hdr.insnum = in.readByte();
    const zp_uint32 headerSize = counts.version >= C4RateVersion ? SampleHeaderSize : OldSampleHeaderSize;
    zp_uint32 numSamples = 0;
    for (zp_uint32 i = 0; i < hdr.insnum; i++) {
        zp_ubyte raw[SampleHeaderSize] = {};
        in.read(raw, headerSize);
        readSample(ByteView(raw, headerSize), *module, i, counts.version, numSamples);
    }
    hdr.smpnum = (zp_uword)numSamples;

    zp_ubyte orders[OrderListSize];
    in.read(orders, OrderListSize);
    readOrders(hdr, ByteView(orders, OrderListSize), OrderListSize);

    // A stored 0 means one channel or pattern, so neither count can be zero and patterns reach at
    // most 256.
    counts.channels = in.readByte() + 1u;
    counts.patterns = in.readByte() + 1u;
    // Must come before the counts index the panning table or size the patterns.
    if (counts.channels > MaxChannels)
        return Results::Corrupt;
    hdr.channum = (zp_uword)counts.channels;
    hdr.patnum = (zp_uword)counts.patterns;
    module->setDefaultPanning();
    if (counts.version >= PanningVersion)
        for (zp_uint32 c = 0; c < counts.channels; c++) {
            const zp_ubyte v = in.readByte();
            // Same scale as effect 11; these values replace the defaults set just before.
            hdr.pan[c] = v < 15 ? (zp_ubyte)(v * 16) : 255;
        }

    for (zp_uint32 p = 0; p < counts.patterns; p++)
        if (!allocatePattern(module->phead[p], Rows, counts.channels, 2))
            return Results::OutOfMemory;
    // Every track of channel 0 (pattern by pattern), then of channel 1, ...;
    // the tracks the file cuts off stay empty. A pattern whose first track
    // the file cuts off entirely is not held.
    SongContent content;
    for (zp_uint32 c = 0; c < counts.channels && in.remaining(); c++)
        for (zp_uint32 p = 0; p < counts.patterns && in.remaining(); p++) {
            // The pass over channel 0 visits the patterns first, so marking them there is enough.
            if (c == 0)
                content.holdPattern(p);
            // Zeroed anew for each track, so rows that readTrack doesn't reach become empty cells
            // and not leftovers of the previous track.
            zp_ubyte track[TrackSize] = {};
            readTrack(in, track);
            convertTrack(track, module->phead[p], c);
        }
    // Other players refuse a file that holds none of the patterns its orders
    // name, or play nothing of it; they take one that ends before its sample
    // data.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    // The data is read from where the last track ended, without a seek, so the samples must be
    // loaded in this order.
    for (zp_uint32 s = 0; s < numSamples; s++)
        if (in.loadSample(*module, s, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;

    // No starting speed is read from the file, so the song begins at 125 BPM with 6 ticks per row
    // until an effect 15 changes it.
    hdr.bpm = 125;
    hdr.tempo = 6;
    hdr.mainvol = 255;
    std::strcpy(hdr.tracker, "Ultratracker");
    module->postProcessSamples(false);
    return Results::Success;
}
