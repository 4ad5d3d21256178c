/*
 * Reads an Impulse Tracker module into an XModule. identifyModule only tests the head of the file.
 * load reads the song header first, because its counts give the sizes and places of the order list
 * and the three offset tables, then follows those offsets to instruments, samples and patterns,
 * and ends with the message and the channel pannings. Note, volume column and effect bytes go
 * through the static convert methods as the packed patterns are walked. The blocks share one
 * stream position, so code that reads on without a seek depends on what was read just before it.
 */
#include "loaders/it/LoaderIT.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

// The song header; the order list and the offset tables of instruments,
// samples and patterns follow it.
constexpr zp_uint32 NameField = 4;
constexpr zp_uint32 NameSize = 26;
constexpr zp_uint32 OrderCountField = 32;
constexpr zp_uint32 InstrumentCountField = 34;
constexpr zp_uint32 SampleCountField = 36;
constexpr zp_uint32 PatternCountField = 38;
constexpr zp_uint32 CreatedWithField = 40;
constexpr zp_uint32 CompatibleWithField = 42;
constexpr zp_uint32 SongFlagsField = 44;
constexpr zp_uint32 GlobalVolumeField = 48;
constexpr zp_uint32 SpeedField = 50;
constexpr zp_uint32 TempoField = 51;
constexpr zp_uint32 MessageLengthField = 54;
constexpr zp_uint32 MessageOffsetField = 56;
constexpr zp_uint32 ReservedField = 60;          // 4 bytes
constexpr zp_uint32 ChannelPanField = 64;        // 64 bytes
constexpr zp_uint32 HeaderSize = 192;

// An instrument block ("IMPI"), both layouts.
constexpr zp_uint32 InstrumentNameField = 32;
// The 120 pairs take 240 bytes, so they end at 304, exactly where the envelopes begin.
constexpr zp_uint32 NoteSampleField = 64;        // 120 pairs of (note, sample)
constexpr zp_uint32 InstrumentHeadSize = 304;    // up to the envelopes
// The layout of files made for trackers before 2.00.
constexpr zp_uint32 OldEnvelopeFlagsField = 17;
constexpr zp_uint32 OldLoopStartField = 18;
constexpr zp_uint32 OldLoopEndField = 19;
constexpr zp_uint32 OldSustainStartField = 20;
constexpr zp_uint32 OldSustainEndField = 21;
constexpr zp_uint32 OldFadeOutField = 24;
constexpr zp_uint32 OldActionField = 26;
constexpr zp_uint32 OldCheckTypeField = 27;
// 200 bytes of per-tick values and 25 nodes of 2 bytes make 250. Only the nodes are used; the
// per-tick values are read to reach them.
constexpr zp_uint32 OldEnvelopeSize = 250;       // per-tick values, then 25 nodes
constexpr zp_uint32 OldNodesField = 200;         // (x, y) bytes, x 255 ends
// The newer layout.
constexpr zp_uint32 ActionField = 17;
constexpr zp_uint32 CheckTypeField = 18;
constexpr zp_uint32 CheckActionField = 19;
constexpr zp_uint32 FadeOutField = 20;
constexpr zp_uint32 InstrumentVolumeField = 24;
constexpr zp_uint32 FilterCutoffField = 58;
constexpr zp_uint32 FilterResonanceField = 59;

// An envelope block of the newer layout.
constexpr zp_uint32 EnvelopeFlagsField = 0;
constexpr zp_uint32 EnvelopeNodeCountField = 1;
constexpr zp_uint32 EnvelopeLoopStartField = 2;
constexpr zp_uint32 EnvelopeLoopEndField = 3;
constexpr zp_uint32 EnvelopeSustainStartField = 4;
constexpr zp_uint32 EnvelopeSustainEndField = 5;
constexpr zp_uint32 EnvelopeNodesField = 6;      // (y byte, x 16-bit) each
// The nodes end at 6 + 25 * 3 = 81. The block is one byte longer, and that byte must be consumed
// too, since the next envelope is read from where this one stops.
constexpr zp_uint32 EnvelopeBlockSize = 82;

// A sample block ("IMPS").
constexpr zp_uint32 SampleGlobalVolumeField = 17;
constexpr zp_uint32 SampleFlagsField = 18;
constexpr zp_uint32 SampleVolumeField = 19;
constexpr zp_uint32 SampleNameField = 20;
constexpr zp_uint32 SamplePanField = 47;         // bit 7: use it
constexpr zp_uint32 SampleLengthField = 48;
constexpr zp_uint32 SampleLoopStartField = 52;
constexpr zp_uint32 SampleLoopEndField = 56;
constexpr zp_uint32 SampleC5SpeedField = 60;
constexpr zp_uint32 SampleDataField = 72;
constexpr zp_uint32 VibratoSpeedField = 76;
constexpr zp_uint32 VibratoDepthField = 77;
constexpr zp_uint32 VibratoSweepField = 78;
constexpr zp_uint32 VibratoWaveField = 79;
constexpr zp_uint32 SampleHeaderSize = 80;

// A pattern: packed length, rows, 4 bytes unused, the packed data.
constexpr zp_uint32 PatternDataField = 8;

// Tied to the "& 63" in walkPattern, which keeps every channel number inside an array of this
// size. The header's channel panning table has the same length.
constexpr zp_uint32 MaxITChannels = 64;
constexpr zp_uint32 MaxITSamples = 256;
// Limits the nodes of both layouts. A node count stored in a file may be higher and is cut to this
// in convertEnvelope.
constexpr zp_uint32 MaxNodes = 25;
constexpr zp_uint32 DefaultRows = 64;

constexpr zp_uword SongInstruments = 0x04;
constexpr zp_uword SongLinearSlides = 0x08;
constexpr zp_uword SongOldEffects = 0x10;
constexpr zp_uword SongCompatibleGxx = 0x20;

// The versions ModPlug Tracker (and OpenMPT saving as it did) writes, and
// the created-with version OpenMPT 1.17 writes whatever it says besides.
constexpr zp_uword ModPlugCreatedWith = 0x217;
constexpr zp_uword ModPlugCompatibleWith = 0x200;
constexpr zp_uword OpenMPT117CreatedWith = 0x888;

// Bits of a sample header's flags byte.
constexpr zp_ubyte SampleHasData = 0x01;
constexpr zp_ubyte Sample16Bit = 0x02;
constexpr zp_ubyte SampleCompressed = 0x08;
constexpr zp_ubyte SampleLoop = 0x10;
constexpr zp_ubyte SamplePingPong = 0x40;

// Bits of an envelope block's flags byte.
constexpr zp_ubyte EnvelopeOn = 0x01;
constexpr zp_ubyte EnvelopeLoop = 0x02;
constexpr zp_ubyte EnvelopeSustainLoop = 0x04;
constexpr zp_ubyte EnvelopeFilter = 0x80;

// Names are stored with zeros where a text would have blanks.
void copyName(char* dst, zp_uint32 capacity, const ByteView& src, zp_uint32 offset)
{
    copyText(dst, capacity, src, offset, 26);
    // Shorter names are padded this way as well: the zeros after the text become blanks, up to the
    // 26th character or the end of the buffer.
    for (zp_uint32 i = 0; i < 26 && i < capacity; i++)
        if (dst[i] == 0)
            dst[i] = ' ';
}

// Channel memories of the pattern packing; they start at 0 for every pattern.
struct ChannelMemory {
    // The raw file values, before any conversion. A later entry for the channel can replay each of
    // them without storing it again, and the mask itself is reused when an entry brings no new
    // one.
    zp_ubyte mask, note, instrument, volume, effect, operand;
};

// Walks packed pattern data. Without a pattern it only finds the highest
// channel used (all the data, rows not counted); with one it fills the cells
// of the pattern's rows.
zp_uint32 walkPattern(const ByteView& data, TXMPattern* pat)
{
    // Fresh memories on each call, so the counting walk leaves nothing behind for the filling
    // walk.
    ChannelMemory mem[MaxITChannels] = {};
    ByteCursor cur(data);
    zp_uint32 channels = 0;
    zp_uint32 row = 0;
    while (!cur.atEnd()) {
        const zp_ubyte b = cur.next();
        // A zero byte ends a row. When filling, the walk stops once the pattern's rows are used
        // up, so data for rows beyond the allocated ones is ignored.
        if (!b) {
            if (pat && ++row >= pat->rows)
                break;
            continue;
        }
        // Channels are stored from 1, and bit 7 drops out in the masking: 0x81 gives channel 0,
        // and 0xC0 gives channel 63.
        const zp_uint32 ch = (b - 1u) & 63u;
        if (ch + 1 > channels)
            channels = ch + 1;
        ChannelMemory& m = mem[ch];
        // Bit 7 announces a new mask byte; without it the channel's last mask applies again. The
        // low four bits of the mask say which values follow, the high four say which remembered
        // values to use. The bytes 81 03 3C 01 set note 60 and instrument 1 on channel 0, and a
        // later 81 30 repeats both without storing them.
        if (b & 0x80)
            m.mask = cur.next();
        const zp_ubyte mask = m.mask;
        if (mask & 0x01)
            m.note = cur.next();
        if (mask & 0x02)
            m.instrument = cur.next();
        if (mask & 0x04)
            m.volume = cur.next();
        if (mask & 0x08) {
            m.effect = cur.next();
            m.operand = cur.next();
        }
        // The values have been taken from the stream by now, so leaving an entry out, here or for
        // want of a cell, keeps the walk in step with the data.
        if (!pat)
            continue;
        zp_ubyte* cell = patternCell(*pat, row, ch);
        if (!cell)
            continue;
        // 0x11 joins "stored here" and "repeat the last"; the three tests below pair their bits in
        // the same way. Since the memory was updated above, both cases read the same field.
        if (mask & 0x11)
            cell[0] = LoaderIT::convertNote(m.note);
        // Instrument 0 means none, so the cell keeps what it has.
        if ((mask & 0x22) && m.instrument)
            cell[1] = m.instrument;
        // The volume column becomes the cell's first effect pair, bytes 2 and 3, and the effect
        // column its second, bytes 4 and 5. This is why patterns are allocated with two effects.
        if (mask & 0x44)
            LoaderIT::convertVolumeColumn(m.volume, cell[2], cell[3]);
        if (mask & 0x88)
            LoaderIT::convertEffect(m.effect, m.operand, cell[4], cell[5]);
    }
    return channels;
}

// The packed data of the pattern at offset: its bytes, packed length and rows.
Bytes readPackedPattern(ModuleStream& in, zp_uint32 offset, zp_uint32& length, zp_uint32& rows)
{
    // The length and row count are set even if the block can't be had; a null result is the sign
    // of failure. The packed data starts 8 bytes in, past the 4 unused bytes.
    in.seek(offset);
    length = in.readLE16();
    rows = in.readLE16();
    return in.readBlock(offset + PatternDataField, length);
}

zp_sint32 appendEnvelope(XModule& m, LoaderIT::EnvelopeKind kind, const TEnvelope& e, zp_uword& number)
{
    // The three kinds of envelope live in separate lists with their own counts, so the kind picks
    // one set of pointers and the rest of the function is the same for all. Any kind other than
    // volume and panning goes to the pitch list.
    TEnvelope** list;
    zp_uint32 *allocated, *count;
    zp_uword* headerCount;
    switch (kind) {
    case LoaderIT::VolumeEnvelope:
        list = &m.venvs, allocated = &m.numVEnvsAllocated, count = &m.numVEnvs, headerCount = &m.header.volenvnum;
        break;
    case LoaderIT::PanningEnvelope:
        list = &m.penvs, allocated = &m.numPEnvsAllocated, count = &m.numPEnvs, headerCount = &m.header.panenvnum;
        break;
    default:
        list = &m.pfenvs, allocated = &m.numPFEnvsAllocated, count = &m.numPFEnvs, headerCount = &m.header.pfenvnum;
        break;
    }
    if (!XModule::addEnvelope(*list, e, *allocated, *count))
        return Results::OutOfMemory;
    // The number given to the instrument is the count after adding, so it is one more than the
    // envelope's index. The header's count moves only when the envelope was stored.
    number = ++*headerCount;
    return 0;
}

zp_sint32 readInstrument(ModuleStream& in, XModule& m, zp_uint32 index, zp_uint32 offset, bool oldLayout)
{
    zp_ubyte raw[InstrumentHeadSize];
    // The read leaves the stream at the end of the head, 304 bytes in. The envelope reads further
    // down start there without a seek, so nothing may move the stream in between.
    in.seek(offset);
    in.read(raw, InstrumentHeadSize);
    const ByteView b(raw, InstrumentHeadSize);
    if (!b.matches(0, "IMPI"))
        return Results::Unsupported;

    TXMInstrument& ins = m.instr[index];
    zp_uint32 action, checkType, checkAction, fadeOut;
    if (oldLayout) {
        // The two layouts store the fade-out in different units: 128 per step here, 64 in the
        // newer one. A newer value of 32 gives 2048. Products above 65535 are cut before they go
        // into the 16-bit field.
        fadeOut = b.le16(OldFadeOutField) * 128u;
        action = b.u8(OldActionField);
        checkType = b.u8(OldCheckTypeField);
        checkAction = 0;
        ins.vol = 255;
    } else {
        action = b.u8(ActionField);
        checkType = b.u8(CheckTypeField);
        checkAction = b.u8(CheckActionField);
        fadeOut = b.le16(FadeOutField) * 64u;
        ins.vol = volume128(b.u8(InstrumentVolumeField));
        ins.ifc = b.u8(FilterCutoffField);
        ins.ifr = b.u8(FilterResonanceField);
    }
    // Each of the three values gets two bits in the flags word, so anything above 3 would spill
    // into its neighbour and is set to 0 instead. Action 2 with check type 1 and check action 0
    // gives 0x0F + 0x20 + 0x40 = 0x6F.
    if (action > 3)
        action = 0;
    if (checkType > 3)
        checkType = 0;
    if (checkAction > 3)
        checkAction = 0;
    ins.flags = (zp_uword)(0x000F | action << 4 | checkType << 6 | checkAction << 8);
    ins.volfade = (zp_uword)(fadeOut < 65535 ? fadeOut : 65535);
    copyName(ins.name, sizeof ins.name, b, InstrumentNameField);

    bool used[256] = {};
    zp_uword distinct = 0;
    for (zp_uint32 k = 0; k < 120; k++) {
        // Both start as "none", and a pair whose note is 255 leaves them so.
        ins.snum[k] = -1;
        ins.notemap[k] = 0xFF;
        const zp_ubyte note = b.u8(NoteSampleField + 2 * k);
        const zp_ubyte sample = b.u8(NoteSampleField + 1 + 2 * k);
        if (note == 255)
            continue;
        // Samples are stored from 1, so sample 0 becomes -1, the same value as no sample.
        ins.snum[k] = (zp_sword)(sample - 1);
        // A note outside the 120 plays unchanged.
        if (note < 120)
            ins.notemap[k] = note;
        // Counts the different samples the key map names, not the keys: a map of 120 keys that all
        // play sample 3 gives 1.
        if (sample && !used[sample]) {
            used[sample] = true;
            distinct++;
        }
    }
    ins.samp = distinct;

    TEnvelope env;
    if (oldLayout) {
        zp_ubyte nodes[OldEnvelopeSize];
        in.read(nodes, OldEnvelopeSize);
        LoaderIT::ITEnvelope e = {};
        e.flags = b.u8(OldEnvelopeFlagsField);
        e.lpb = b.u8(OldLoopStartField);
        e.lpe = b.u8(OldLoopEndField);
        e.slb = b.u8(OldSustainStartField);
        e.sle = b.u8(OldSustainEndField);
        // The old layout stores no node count. Nodes are counted until an x of 255 or the 25th,
        // and e starts zeroed so that the count begins at 0.
        while (e.num < MaxNodes && nodes[OldNodesField + 2 * e.num] != 255) {
            e.nodes[e.num].x = nodes[OldNodesField + 2 * e.num];
            e.nodes[e.num].y = (zp_sbyte)nodes[OldNodesField + 1 + 2 * e.num];
            e.num++;
        }
        LoaderIT::convertEnvelope(e, LoaderIT::VolumeEnvelope, env);
        return appendEnvelope(m, LoaderIT::VolumeEnvelope, env, ins.venvnum);
    }

    // The order is that of the blocks in the file: each readITEnvelope call takes the next 82
    // bytes. The numbers array must stay in the same order, or envelopes would be tied to the
    // wrong field of the instrument.
    const LoaderIT::EnvelopeKind kinds[3] = {LoaderIT::VolumeEnvelope, LoaderIT::PanningEnvelope,
                                             LoaderIT::PitchEnvelope};
    zp_uword* numbers[3] = {&ins.venvnum, &ins.penvnum, &ins.pfenvnum};
    for (int k = 0; k < 3; k++) {
        LoaderIT::ITEnvelope e;
        LoaderIT::readITEnvelope(in.file(), e);
        LoaderIT::convertEnvelope(e, kinds[k], env);
        if (appendEnvelope(m, kinds[k], env, *numbers[k]) != 0)
            return Results::Corrupt;
    }
    return 0;
}

zp_sint32 readSample(ModuleStream& in, XModule& m, zp_uint32 index, zp_uint32 offset, zp_uword songFlags,
                     zp_uword createdWith, zp_uword compatibleWith)
{
    zp_ubyte raw[SampleHeaderSize];
    in.seek(offset);
    in.read(raw, SampleHeaderSize);
    const ByteView b(raw, SampleHeaderSize);
    if (!b.matches(0, "IMPS"))
        return Results::Unsupported;

    TXMSample& s = m.smp[index];
    const zp_ubyte flags = b.u8(SampleFlagsField);
    copyName(s.name, sizeof s.name, b, SampleNameField);
    // Without instruments in the song, pattern cells name samples directly. Each sample then gets
    // an instrument of the same index that plays it on all keys and bears its name. This
    // overwrites an instrument already read into that slot.
    if (!(songFlags & SongInstruments)) {
        TXMInstrument& ins = m.instr[index];
        mapAllNotes(ins, (zp_sint32)index);
        std::memcpy(ins.name, s.name, sizeof ins.name);
    }

    s.samplen = b.le32(SampleLengthField);
    s.loopstart = b.le32(SampleLoopStartField);
    const zp_uint32 loopEnd = b.le32(SampleLoopEndField);
    // The file stores where the loop ends, the module how long it is: 1000 to 5000 gives 4000. An
    // end at or before the start gives 0, since the unsigned difference would otherwise wrap to a
    // huge length.
    s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
    // 0 is no loop, 1 forward, 2 ping-pong; the ping-pong bit counts only along with the loop bit.
    // 16-bit data adds 0x10, so a 16-bit ping-pong sample has type 0x12.
    s.type = (flags & SampleLoop) ? ((flags & SamplePingPong) ? 2 : 1) : 0;
    if (flags & Sample16Bit)
        s.type |= 0x10;
    XModule::convertc4spd(b.le32(SampleC5SpeedField), &s.finetune, &s.relnote);
    s.vol = XModule::vol64to255(b.u8(SampleVolumeField));
    s.res = XModule::vol64to255(b.u8(SampleGlobalVolumeField));

    const zp_ubyte pan = b.u8(SamplePanField);
    // Bit 7 decides whether the sample brings its own panning. Without it the sample sits at the
    // centre and TakesPanning stays off.
    if (pan & 0x80) {
        const zp_uint32 p = (pan & 0x7F) > 64 ? 64 : (pan & 0x7F);
        s.pan = (zp_ubyte)((p * 131588 + 65535) >> 16);
        s.flags = TXMSample::TakesVolume | TXMSample::TakesPanning | TXMSample::TakesOwnVolume |
                  TXMSample::ITAutoVibrato;
    } else {
        s.pan = 128;
        s.flags = TXMSample::TakesVolume | TXMSample::TakesOwnVolume | TXMSample::ITAutoVibrato;
    }

    const zp_ubyte wave = b.u8(VibratoWaveField);
    // Waveforms 1 and 2 trade places between the two numberings; every other value becomes 0.
    s.vibtype = wave == 1 ? 2 : wave == 2 ? 1 : 0;
    s.vibsweep = b.u8(VibratoSweepField);
    // The doubled depth is worked out in 32 bits and then cut: 64 becomes 128, while 200 would be
    // 400 and becomes 255.
    const zp_uint32 depth = b.u8(VibratoDepthField) * 2u;
    s.vibdepth = (zp_ubyte)(depth < 255 ? depth : 255);
    s.vibrate = b.u8(VibratoSpeedField);

    if (!(flags & SampleHasData)) {
        // The length must be cleared before clampLoop, so that the loop is fitted to an empty
        // sample.
        s.samplen = 0;   // no data, nothing to play
        clampLoop(s);
        return 0;
    }
    in.seek(b.le32(SampleDataField));
    int sampleFlags;
    SampleStorage storage = SampleStorage::Plain;
    if (flags & SampleCompressed) {
        sampleFlags = compatibleWith == 0x215 ? XModule::SampleDataIT215Packed : XModule::SampleDataITPacked;
        storage = SampleStorage::Packed;
    } else {
        // For uncompressed data the created-with version decides the sign: below 2.02 it is read
        // as unsigned, from 2.02 on as signed.
        sampleFlags = createdWith < 0x202 ? XModule::SampleDataUnsigned : 0;
    }
    if (flags & Sample16Bit)
        sampleFlags |= XModule::SampleData16Bit;
    return in.loadSample(m, index, sampleFlags, sampleFlags, storage) != 0 ? Results::Corrupt : Results::Success;
}


// The ModPlug trackers say Impulse Tracker 2.14p3, compatible with 2.00, and
// leave the reserved word 0, which Impulse Tracker's own saves of that
// version fill; OpenMPT 1.17 says 8.88. (A compatible-with 8.88 under
// another created-with version, or 2.02 under 2.14, is no sure sign.)
bool savedByModPlug(const ByteView& h)
{
    const zp_uword createdWith = h.le16(CreatedWithField);
    if (createdWith == OpenMPT117CreatedWith)
        return true;
    return createdWith == ModPlugCreatedWith && h.le16(CompatibleWithField) == ModPlugCompatibleWith &&
           h.le32(ReservedField) == 0;
}

// More instruments or patterns than the module holds: no song it can load.
bool holdsCounts(zp_uint32 instruments, zp_uint32 patterns)
{
    // Sample counts aren't tested, because load cuts them to MaxITSamples. identifyModule and
    // readHeader share this test, so that a file recognised here isn't refused by the load for its
    // counts.
    return instruments <= MaxInstruments && patterns <= MaxPatterns;
}

// What the song header tells the later steps.
struct SongHead {
    zp_uint32 orders, instruments, samples, patterns;
    zp_uword createdWith, compatibleWith, songFlags;
    zp_uint32 messageLength, messageOffset;
    zp_ubyte channelPan[MaxITChannels];
};

zp_sint32 readHeader(ModuleStream& in, TXMHeader& hdr, SongHead& song)
{
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    song.orders = h.le16(OrderCountField);
    song.instruments = h.le16(InstrumentCountField);
    song.samples = h.le16(SampleCountField);
    song.patterns = h.le16(PatternCountField);
    song.createdWith = h.le16(CreatedWithField);
    song.compatibleWith = h.le16(CompatibleWithField);
    song.songFlags = h.le16(SongFlagsField);
    song.messageLength = h.le16(MessageLengthField);
    song.messageOffset = h.le32(MessageOffsetField);
    h.copy(song.channelPan, ChannelPanField, MaxITChannels);
    // Tested before the module's header is touched, and before load uses the counts to size the
    // tables or to index the module's arrays.
    if (!holdsCounts(song.instruments, song.patterns))
        return Results::Corrupt;

    h.copy(hdr.sig, 0, 4);
    h.copy(hdr.name, NameField, NameSize);
    hdr.freqtab = (song.songFlags & SongLinearSlides) ? 1 : 0;
    hdr.mainvol = volume128(h.u8(GlobalVolumeField));
    hdr.flags = HeaderFlags::TempoSlides | HeaderFlags::GlobalVolumeSlidesBy2 | HeaderFlags::AutoModeST3Instruments |
                HeaderFlags::SharedSlotMemory | HeaderFlags::ST3VolumeSlides;
    if (!(song.songFlags & SongOldEffects))
        hdr.flags |= HeaderFlags::HalvedModulationFromFirstTick;
    // Exactly one of the two flags is set, depending on the song's compatible Gxx bit.
    hdr.flags |= (song.songFlags & SongCompatibleGxx) ? HeaderFlags::SharedPortamentoMemory
                                                      : HeaderFlags::NoEnvelopeRestartOnPortamento;
    if (savedByModPlug(h))
        hdr.flags |= HeaderFlags::ModPlugPatternLoops;
    hdr.relnoteshift = -12;
    // The names cross over here: the module's tempo is the ticks per row, which the file calls
    // speed, and its bpm is the file's tempo.
    hdr.tempo = h.u8(SpeedField);
    hdr.bpm = h.u8(TempoField);
    return Results::Success;
}

// Every pattern is as wide as the highest channel any pattern uses.
zp_sint32 readPatterns(ModuleStream& in, XModule& m, const ByteView& t, zp_uint32 table, zp_uint32 count)
{
    TXMHeader& hdr = m.header;
    // Two passes are needed: no pattern can be allocated until all of them have been searched for
    // the highest channel. The packed data is read again in the second pass, so only one pattern's
    // data is held at a time.
    zp_uint32 channels = 0;
    for (zp_uint32 p = 0; p < count; p++) {
        const zp_uint32 offset = t.le32(table + 4 * p);
        // Offset 0 stands for a pattern that isn't stored. It doesn't count towards the width, and
        // the second pass gives it 64 empty rows.
        if (!offset)
            continue;
        zp_uint32 length, rows;
        Bytes data = readPackedPattern(in, offset, length, rows);
        if (!data)
            return Results::OutOfMemory;
        const zp_uint32 used = walkPattern(ByteView(data.get(), length), nullptr);
        if (used > channels)
            channels = used;
    }
    // A song whose patterns are all empty still gets one channel.
    hdr.channum = (zp_uword)(channels ? channels : 1);
    hdr.patnum = (zp_uword)count;

    for (zp_uint32 p = 0; p < count; p++) {
        TXMPattern& pat = m.phead[p];
        const zp_uint32 offset = t.le32(table + 4 * p);
        zp_uint32 length = 0, rows = 0;
        Bytes data;
        if (offset) {
            data = readPackedPattern(in, offset, length, rows);
            if (!data)
                return Results::OutOfMemory;
        }
        // A pattern without rows is an empty one of the usual length.
        const zp_uint32 shape = rows == 0 ? DefaultRows : rows > MaxRows ? MaxRows : rows;
        if (!allocatePattern(pat, shape, hdr.channum, 2))
            return Results::OutOfMemory;
        // With 0 rows in the file the pattern has the default 64, but its packed data is passed
        // over. Rows beyond MaxRows are dropped, as walkPattern stops at the pattern's own row
        // count.
        if (length && rows)
            walkPattern(ByteView(data.get(), length), &pat);
    }
    return Results::Success;
}

// The song message, cut to what the file holds.
zp_sint32 readMessage(ModuleStream& in, XModule& m, zp_uint32 offset, zp_uint32 length)
{
    if (!offset || !length)
        return Results::Success;
    const zp_uint32 available = in.availableAt(offset);
    if (length > available)
        length = available;
    if (!length)
        return Results::Success;
    char* text = m.allocateSongMessage(length + 1);
    if (!text)
        return Results::OutOfMemory;
    in.seek(offset);
    in.read(text, length);
    return Results::Success;
}

} // namespace

const char* LoaderIT::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (!h.matches(0, "IMPM"))
        return nullptr;
    // A header that counts no pattern is no song ("IMPM" and zeros), nor one
    // whose counts the load refuses: a MOD titled so, whose tag and sample
    // table make it the MOD it is, gives no pattern or thousands of them.
    if (h.le16(PatternCountField) == 0 || !holdsCounts(h.le16(InstrumentCountField), h.le16(PatternCountField)))
        return nullptr;
    // The header, the order list and the three offset tables are there.
    const zp_uint32 tables = HeaderSize + h.le16(OrderCountField) +
                             4u * (h.le16(InstrumentCountField) + h.le16(SampleCountField) + h.le16(PatternCountField));
    // With 10 orders, no instruments, 3 samples and 2 patterns the tables end at 192 + 10 + 4 * 5
    // = 222, so a file of 221 bytes isn't accepted.
    return fileSize >= tables ? "IT" : nullptr;
}

void LoaderIT::readITEnvelope(XMFileBase& f, ITEnvelope& e)
{
    // Zeroed first, so bytes that a short file can't supply read as 0, and a block missing
    // altogether becomes an envelope that is switched off.
    zp_ubyte raw[EnvelopeBlockSize] = {};
    f.read(raw, 1, EnvelopeBlockSize);
    const ByteView b(raw, EnvelopeBlockSize);
    e.flags = b.u8(EnvelopeFlagsField);
    // Taken as stored, even above 25; convertEnvelope does the cutting. The loop below fills all
    // 25 nodes whatever the count says.
    e.num = b.u8(EnvelopeNodeCountField);
    e.lpb = b.u8(EnvelopeLoopStartField);
    e.lpe = b.u8(EnvelopeLoopEndField);
    e.slb = b.u8(EnvelopeSustainStartField);
    e.sle = b.u8(EnvelopeSustainEndField);
    for (zp_uint32 k = 0; k < MaxNodes; k++) {
        // Nodes are 3 bytes with no padding, so they are picked out byte by byte: node 2 has its y
        // at 12 and its x at 13.
        e.nodes[k].y = (zp_sbyte)b.u8(EnvelopeNodesField + 3 * k);
        e.nodes[k].x = b.le16(EnvelopeNodesField + 1 + 3 * k);
    }
}

void LoaderIT::convertEnvelope(const ITEnvelope& e, EnvelopeKind kind, TEnvelope& out)
{
    std::memset(&out, 0, sizeof out);
    const zp_uint32 num = e.num < MaxNodes ? e.num : MaxNodes;
    for (zp_uint32 k = 0; k < num; k++) {
        // Volume runs from 0 to 64. Panning and pitch run from -32 to 32 and are moved up by 32,
        // so all kinds end on the same scale of 0 to 256 after the multiplication by 4. A panning
        // of 0 becomes 128, a volume of 64 becomes 256.
        int y = e.nodes[k].y;
        if (kind == VolumeEnvelope)
            y = y < 0 ? 0 : y > 64 ? 64 : y;
        else
            y = (y < -32 ? -32 : y > 32 ? 32 : y) + 32;
        out.env[k][0] = e.nodes[k].x;
        out.env[k][1] = (zp_uword)(y * 4);
    }
    out.num = (zp_ubyte)num;
    // Loop and sustain points name nodes that exist.
    const zp_ubyte last = (zp_ubyte)(num ? num - 1 : 0);
    out.sustain = e.slb < last ? e.slb : last;
    out.sustainEnd = e.sle < last ? e.sle : last;
    out.loops = e.lpb < last ? e.lpb : last;
    out.loope = e.lpe < last ? e.lpe : last;
    out.type = (e.flags & EnvelopeOn) | ((e.flags & EnvelopeLoop) ? 4 : 0);
    // A sustain loop whose ends are the same node is a single sustain point, type bit 2; different
    // ends give the loop bit 0x10. Nodes 3 and 3 give 2, nodes 3 and 5 give 0x10. The stored
    // numbers are compared, not the ones cut to the last node.
    if (e.flags & EnvelopeSustainLoop)
        out.type |= e.slb == e.sle ? 2 : 0x10;
    // Only here does bit 7 matter: it marks a pitch envelope as one for the filter, and it keeps
    // its place in the type.
    if (kind == PitchEnvelope)
        out.type |= e.flags & EnvelopeFilter;
}

zp_ubyte LoaderIT::convertNote(zp_ubyte note)
{
    // Playable notes move up by one, so that 0 is never a note: 60 becomes 61. 255 and 254 have
    // meanings of their own, and what remains, 120 to 253, is a fade.
    if (note < 120)
        return (zp_ubyte)(note + 1);
    if (note == 255)
        return Notes::KeyOff;
    if (note == 254)
        return Notes::Cut;
    return Notes::Fade;
}

void LoaderIT::convertVolumeColumn(zp_ubyte v, zp_ubyte& effect, zp_ubyte& operand)
{
    // G0..G9: ten steps, so the last one has an entry too.
    static const zp_ubyte portaTab[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};
    // Values in none of the ranges below, 125 to 127 and 213 up, leave the pair at zero, which is
    // no effect.
    effect = operand = 0;
    if (v <= 64) {
        effect = Effects::SetVolume, operand = XModule::vol64to255(v);
    } else if (v <= 74) {
        const zp_ubyte x = v - 65;
        // Fine slide up: 70 gives x = 5 and operand 0x5F. Zero is treated apart because 0x0F would
        // be an ordinary slide down by 15. The fine slide down below does the same: 80 gives 0xF5,
        // and 0xF0 would slide up by 15.
        effect = Effects::S3MVolumeSlide, operand = x ? (zp_ubyte)(x << 4 | 0x0F) : 0;
    } else if (v <= 84) {
        const zp_ubyte x = v - 75;
        effect = Effects::S3MVolumeSlide, operand = x ? (zp_ubyte)(0xF0 | x) : 0;
    } else if (v <= 94) {
        // Ordinary slides hold the amount in one nibble with the other at 0: 90 slides up with
        // 0x50, 100 slides down with 0x05.
        effect = Effects::S3MVolumeSlide, operand = (zp_ubyte)((v - 85) << 4);
    } else if (v <= 104) {
        effect = Effects::S3MVolumeSlide, operand = v - 95;
    } else if (v <= 114) {
        effect = Effects::S3MPortamentoDown, operand = (zp_ubyte)((v - 105) * 16);
    } else if (v <= 124) {
        effect = Effects::S3MPortamentoUp, operand = v - 115;
    } else if (v >= 128 && v <= 192) {
        effect = Effects::SetPanning, operand = XModule::vol64to255(v - 128u);
    } else if (v >= 193 && v <= 202) {
        effect = Effects::TonePortamento, operand = portaTab[v - 193];
    } else if (v >= 203 && v <= 212) {
        effect = Effects::Vibrato, operand = v - 203;
    }
}

void LoaderIT::convertEffect(zp_ubyte e, zp_ubyte o, zp_ubyte& effect, zp_ubyte& operand)
{
    // Indexed by the effect's letter, with A as 1 and 0 for no effect. The entry for S, 19, is
    // never reached, since its commands are chosen by the operand below. Z is past the end of the
    // table and gives no effect.
    static const zp_ubyte codes[26] = {
        Effects::None,          Effects::SetTicksPerRow,     Effects::PositionJump,
        Effects::PatternBreak,  Effects::S3MVolumeSlide,     Effects::S3MPortamentoDown,
        Effects::S3MPortamentoUp, Effects::TonePortamento,   Effects::Vibrato,
        Effects::Tremor,        Effects::Arpeggio,           Effects::VibratoVolumeSlide,
        Effects::TonePortamentoVolumeSlide, Effects::SetChannelVolume, Effects::ChannelVolumeSlide,
        Effects::SampleOffset,  Effects::ITPanningSlide,     Effects::MultiRetrigger,
        Effects::Tremolo,       Effects::None,               Effects::SetTempo,
        Effects::FineVibrato,   Effects::SetGlobalVolume,    Effects::S3MGlobalVolumeSlide,
        Effects::SetPanning,    Effects::Panbrello,
    };
    effect = operand = 0;
    if (e >= sizeof codes)
        return;
    if (e == 19) {   // S: the high nibble picks the command
        const zp_ubyte y = o & 0x0F;
        switch (o >> 4) {
        case 0x7: effect = Effects::PerTickSlides, operand = (zp_ubyte)(0x70 + y); break;
        // Sixteen positions are spread over 0 to 255. The last is set to 255 outright, as 15 * 16
        // would stop at 240; position 8 gives 128.
        case 0x8: effect = Effects::SetPanning, operand = y == 15 ? 255 : (zp_ubyte)(y * 16); break;
        case 0xA: effect = Effects::PerTickSlides, operand = (zp_ubyte)(0xF0 + y); break;
        case 0xB: effect = Effects::PatternLoop, operand = y; break;
        case 0xC: effect = Effects::NoteCut, operand = y; break;
        case 0xD: effect = Effects::NoteDelay, operand = y; break;
        case 0xE: effect = Effects::PatternDelay, operand = y; break;
        default: break;
        }
        return;
    }
    effect = codes[e];
    if (effect == Effects::None)
        return;
    // M and V carry volumes on the file's scales, so their operands are rescaled for the module.
    // The other operands pass through unchanged.
    if (e == 13)
        operand = XModule::vol64to255(o);
    else if (e == 22)
        operand = volume128(o);
    else
        operand = o;
}

zp_sint32 LoaderIT::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    SongHead song;
    if (const zp_sint32 r = readHeader(in, hdr, song))
        return r;

    // The order bytes and the three offset tables behind them.
    zp_uint32 tableBytes = song.orders + 4 * (song.instruments + song.samples + song.patterns);
    // Offsets into this block count from the end of the header, not from the start of the file.
    // With 10 orders, 2 instruments and 3 samples the tables start at 10, 18 and 30.
    Bytes tables = in.readBlock(HeaderSize, tableBytes);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView t(tables.get(), tableBytes);
    readOrders(hdr, t, song.orders);
    const zp_uint32 insTable = song.orders;
    const zp_uint32 smpTable = insTable + 4 * song.instruments;
    const zp_uint32 patTable = smpTable + 4 * song.samples;

    const bool oldLayout = song.compatibleWith < 0x200;
    // Instruments come before samples because, in a song that doesn't use them, readSample builds
    // its own in the same slots. The first block that fails ends the load with its error.
    for (zp_uint32 i = 0; i < song.instruments; i++)
        if (const zp_sint32 r = readInstrument(in, *module, i, t.le32(insTable + 4 * i), oldLayout))
            return r;
    hdr.insnum = (zp_uword)song.instruments;

    const zp_uint32 numSamples = song.samples < MaxITSamples ? song.samples : MaxITSamples;
    for (zp_uint32 i = 0; i < numSamples; i++)
        if (const zp_sint32 r = readSample(in, *module, i, t.le32(smpTable + 4 * i), song.songFlags,
                                           song.createdWith, song.compatibleWith))
            return r;
    hdr.smpnum = (zp_uword)numSamples;
    // Here each sample has become an instrument, so the count follows the samples and replaces the
    // one set above.
    if (!(song.songFlags & SongInstruments))
        hdr.insnum = (zp_uword)numSamples;

    if (const zp_sint32 r = readPatterns(in, *module, t, patTable, song.patterns))
        return r;
    if (const zp_sint32 r = readMessage(in, *module, song.messageOffset, song.messageLength))
        return r;

    std::strcpy(hdr.tracker, "Impulse Tracker");
    for (zp_uint32 c = 0; c < hdr.channum && c < MaxITChannels; c++) {
        const zp_ubyte p = song.channelPan[c];
        // Values above 64 aren't positions, such as 100 for surround, and put the channel in the
        // centre. Only channels the patterns use get a panning, so this has to follow
        // readPatterns, which sets channum.
        hdr.pan[c] = p <= 64 ? XModule::vol64to255(p) : 128;
    }
    module->postProcessSamples(false);
    return Results::Success;
}
