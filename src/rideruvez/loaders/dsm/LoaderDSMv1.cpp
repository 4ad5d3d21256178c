/*
 * Loads a module whose header lists 16-bit positions, in units of 16 bytes, for its instrument
 * records and patterns. load reads the header and both position tables in one block, then the
 * instrument records, the patterns through DSMPatterns, and the sample data last, from positions
 * kept while the records were read. Samples are numbered without gaps, so an instrument and its
 * sample can have different indices. SongContent gathers which patterns the file holds, and a song
 * that plays none of them is refused before sample data is loaded.
 */
#include "loaders/dsm/LoaderDSMv1.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"
#include "loaders/dsm/DSMPatterns.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header.
constexpr zp_uint32 SignatureSize = 3;
constexpr zp_uint32 VersionField = 3;
constexpr zp_ubyte Version = 0x10;
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 28;
constexpr zp_uint32 ChannelCountField = 37;
constexpr zp_uint32 OrderCountField = 38;
constexpr zp_uint32 InstrumentCountField = 39;
constexpr zp_uint32 PatternCountField = 40;
constexpr zp_uint32 SpeedField = 41;
constexpr zp_uint32 TempoField = 42;
constexpr zp_uint32 GlobalVolumeField = 43;
constexpr zp_uint32 OrdersField = 48;
constexpr zp_uint32 OrderListSize = 128;
constexpr zp_uint32 PositionsField = OrdersField + OrderListSize;   // 176
constexpr zp_uint32 Paragraph = 16;

// An instrument record.
constexpr zp_uint32 InstrumentSize = 47;
constexpr zp_uint32 InstrumentNameField = 4;
constexpr zp_uint32 InstrumentNameSize = 30;
constexpr zp_uint32 DataHighField = 35;
constexpr zp_uint32 DataLowField = 36;
constexpr zp_uint32 LengthField = 38;
constexpr zp_uint32 LoopStartField = 40;
constexpr zp_uint32 LoopEndField = 42;
constexpr zp_uint32 C4RateField = 44;
constexpr zp_uint32 VolumeField = 46;

// A pattern: its size (these two bytes included), then the packed rows.
constexpr zp_uint32 PatternSizeSize = 2;

constexpr zp_uint32 NoteOffset = 24;

} // namespace

const char* LoaderDSMv1::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The version byte directly behind the three letters is part of the test, as the letters alone
    // do not settle the layout.
    if (!h.matches(0, "DSM") || h.u8(VersionField) != Version)
        return nullptr;
    // The header and its instrument and pattern positions are there.
    return fileSize >= PositionsField + 2 * (h.u8(InstrumentCountField) + h.u8(PatternCountField)) ? "DSMv1" : nullptr;
}

zp_sint32 LoaderDSMv1::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;

    // Room for the largest tables the byte-sized counts allow, 255 instruments and 255 patterns at
    // two bytes each: 176 + 1020 = 1196 bytes.
    zp_uint32 headSize = PositionsField + 2 * 255 * 2;
    Bytes head = in.readBlock(0, headSize);
    if (!head)
        return Results::OutOfMemory;
    const ByteView h(head.get(), headSize);
    h.copy(hdr.sig, 0, SignatureSize);
    copyText(hdr.name, sizeof hdr.name, h, NameField, NameSize);
    const zp_uint32 channels = h.u8(ChannelCountField);
    const zp_uint32 orders = h.u8(OrderCountField);
    const zp_uint32 instruments = h.u8(InstrumentCountField);
    const zp_uint32 patterns = h.u8(PatternCountField);
    hdr.channum = (zp_uword)(channels ? channels : 1);
    hdr.insnum = (zp_uword)instruments;
    hdr.patnum = (zp_uword)patterns;
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    hdr.mainvol = XModule::vol64to255(h.u8(GlobalVolumeField));
    // The order list holds 128 entries.
    hdr.ordnum = (zp_uword)(orders < OrderListSize ? orders : OrderListSize);
    h.copy(hdr.ord, OrdersField, hdr.ordnum);
    // The pattern table starts right behind the instrument table, so its place depends on the
    // instrument count: with 10 instruments it is at 176 + 20 = 196.
    const zp_uint32 patternPositions = PositionsField + 2 * instruments;

    zp_uint32 dataAt[256] = {};
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < instruments; j++) {
        // Position 0 means no record; the instrument then keeps its index but gets no name and no
        // sample.
        const zp_uint32 position = h.le16(PositionsField + 2 * j);
        if (!position)
            continue;
        zp_ubyte raw[InstrumentSize] = {};
        in.seek(in.offsetWithin((uint64_t)position * Paragraph));
        in.read(raw, InstrumentSize);
        const ByteView b(raw, InstrumentSize);
        if (!b.matches(0, "DSI\x10"))
            continue;
        TXMSample& s = module->smp[numSamples];
        // The slot may still hold fields of an earlier record of length 0, which did not advance
        // numSamples, so it is reset first.
        s = TXMSample();
        copyText(module->instr[j].name, sizeof module->instr[j].name, b, InstrumentNameField, InstrumentNameSize);
        copyText(s.name, sizeof s.name, b, InstrumentNameField, InstrumentNameSize);
        s.flags = TXMSample::TakesVolume;
        s.pan = 128;
        s.samplen = b.le16(LengthField);
        s.loopstart = b.le16(LoopStartField);
        const zp_uint32 loopEnd = b.le16(LoopEndField);
        // The file stores the loop's end, the module its length: 100 to 300 gives 200. An end at
        // or before the start gives 0, and the sample does not loop.
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        XModule::convertc4spd(b.le16(C4RateField), &s.finetune, &s.relnote);
        s.vol = XModule::vol64to255(b.u8(VolumeField));
        if (s.looplen)
            s.type = 1;
        clampLoop(s);
        // A sample of length 0 gives its record to the next one.
        if (!s.samplen)
            continue;
        // The data position has 24 bits, a high byte and a low word, again in units of 16 bytes.
        // It is kept by sample index, not by instrument index, to match the loading loop at the
        // end.
        dataAt[numSamples] = ((zp_uint32)b.u8(DataHighField) << 16 | b.le16(DataLowField));
        mapAllNotes(module->instr[j], (zp_sint32)numSamples++);
    }
    hdr.smpnum = (zp_uword)numSamples;

    // One grid on the heap serves all patterns, which is why it is cleared at the top of each
    // round.
    std::unique_ptr<DSMPatterns::Grid> grid(new (std::nothrow) DSMPatterns::Grid);
    if (!grid)
        return Results::OutOfMemory;
    SongContent content;
    for (zp_uint32 p = 0; p < patterns; p++) {
        DSMPatterns::clearGrid(*grid);
        const zp_uint32 position = h.le16(patternPositions + 2 * p);
        // A pattern without a position still gets 64 empty rows, one channel wide.
        zp_uint32 width = 1;
        if (position) {
            const uint64_t at = (uint64_t)position * Paragraph;
            in.seek(in.offsetWithin(at));
            const zp_uint32 size = in.readLE16();
            // The size counts its own two bytes; below 2 there are no data.
            zp_uint32 count = size > PatternSizeSize ? size - PatternSizeSize : 0;
            content.holdStored(p, at, PatternSizeSize, count, in.size());
            Bytes packed = in.readBlock(in.offsetWithin(at + PatternSizeSize), count);
            if (!packed)
                return Results::OutOfMemory;
            const zp_uint32 used = DSMPatterns::unpack(ByteView(packed.get(), count), true, *grid);
            // At least two channels, but never more than the song has: 5 used channels in a song
            // of 4 give 4, and none used give 2, or 1 in a song of one channel.
            width = (used > 2 ? used : 2);
            if (width > hdr.channum)
                width = hdr.channum;
        }
        if (!DSMPatterns::convertDSMPattern(module->phead[p], *grid, width, NoteOffset))
            return Results::OutOfMemory;
    }

    // No other player reads this layout; as in the RIFF one, a song whose
    // orders name none of the patterns the file holds has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    for (zp_uint32 s = 0; s < numSamples; s++) {
        // loadSample reads from where the stream stands, so the seek comes first. A sample without
        // a reachable position is emptied and loses its loop bits but keeps its slot, so the note
        // maps made above still point to the right samples.
        if (!in.seek(in.offsetWithin((uint64_t)dataAt[s] * Paragraph)) || !dataAt[s]) {
            TXMSample& x = module->smp[s];
            x.samplen = x.loopstart = x.looplen = 0;
            x.type &= ~3;
            continue;
        }
        if (in.loadSample(*module, s, 0, XModule::SampleData16Bit) != Results::Success)
            return Results::Corrupt;
    }

    std::strcpy(hdr.tracker, "Digisound Interface Kit");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
