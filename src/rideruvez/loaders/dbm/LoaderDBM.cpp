/*
 * Recognises DBM0 modules and loads them in two stages. load first walks the chunks and hands the
 * known ones to their readers; what they find is kept in Gathered, except that orders and
 * envelopes go into the module at once. Then the patterns are unpacked and each instrument gets
 * its own copy of the sample it names, which needs the instrument records, samples and envelope
 * numbers together. The info chunk is required, and as readEnvelopes checks against its instrument
 * count, it has to come before the envelope chunks for them to reach an instrument.
 */
#include "loaders/dbm/LoaderDBM.h"

#include "loaders/LoaderSupport.h"
#include "loaders/SongContent.h"

#include <cstring>
#include <vector>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 ChunkIdSize = 4;
constexpr zp_uint32 FirstChunk = 8;           // behind "DBM0" and its version
constexpr zp_uint32 ChunkHeadSize = 8;        // id, length
constexpr zp_uint32 NameSize = 32;

// "INFO": instrument, sample, song and pattern counts, channels.
constexpr zp_uint32 InfoSize = 10;

// "INST": 50-byte records.
constexpr zp_uint32 InstrumentSize = 50;
constexpr zp_uint32 InstrumentNameSize = 30;
constexpr zp_uint32 SampleNumberField = 30;
constexpr zp_uint32 VolumeField = 32;
constexpr zp_uint32 C4RateField = 34;
constexpr zp_uint32 LoopStartField = 38;
constexpr zp_uint32 LoopLengthField = 42;
constexpr zp_uint32 PanningField = 46;
constexpr zp_uint32 FlagsField = 48;
constexpr zp_uword ForwardLoop = 0x01;
constexpr zp_uword PingPongLoop = 0x02;

// "SMPL": kind and length in frames before each sample's data.
constexpr zp_uint32 SampleHeadSize = 8;
constexpr zp_uint32 Kind8Bit = 1;
constexpr zp_uint32 Kind16Bit = 2;

// "SONG": a name, the order count, the orders.
constexpr zp_uint32 SongNameSize = 44;

// "PATT": per pattern the rows and the packed size.
constexpr zp_uint32 PatternHeadSize = 6;
constexpr zp_uint32 RowCountSize = 2;

// "VENV" and "PENV": a count, then instrument numbers and records.
constexpr zp_uint32 EnvelopeRecordSize = 134;
constexpr zp_uint32 EnvelopePoints = 32;
// Six bytes of settings, then 32 points of 4 bytes each: 6 + 128 = 134, the record size.
constexpr zp_uint32 EnvelopePointsField = 6;
constexpr zp_ubyte EnvelopeTypeBits = 7;
constexpr zp_ubyte EnvelopeOn = 1;
constexpr zp_ubyte EnvelopeSustain = 2;
constexpr zp_ubyte EnvelopeLoop = 4;
constexpr zp_uword HighestEnvelopeValue = 64;
// As a last point of 255 this would mean 256 points; it is taken as none.
constexpr zp_ubyte EnvelopeWithoutPoints = 0xFF;

constexpr zp_ubyte KeyOffNote = 0x1F;

struct Counts {
    bool info = false;
    zp_uint32 instruments = 0, samples = 0, patterns = 0, channels = 0;
};

// A file sample, read but not yet given to an instrument.
struct FileSample {
    zp_uint32 kind = 0, frames = 0;
    Bytes data;
};

struct FilePattern {
    // size counts the packed bytes actually held, which may be fewer than the file states.
    zp_uint32 rows = 0, size = 0;
    Bytes data;
};

struct Envelopes {
    // Indexed by instrument from 0; the values are envelope numbers, with 0 for none.
    zp_uword volume[MaxInstruments] = {}, panning[MaxInstruments] = {};
};

// What the chunks have given; the module is made from it at the end.
struct Gathered {
    Counts counts;
    char name[NameSize + 1] = {};
    Bytes instruments;
    zp_uint32 instrumentRecords = 0;
    std::vector<FileSample> samples;
    std::vector<FilePattern> patterns;
    zp_uint32 patternHeads = 0;   // patterns whose row count the file holds
    bool song = false;
    Envelopes envelopes;
};

// The word at 4, the song count, is not needed because readSong takes just the first song. The
// limits are checked here so that later loops can index the module's tables by these counts.
zp_sint32 readInfo(const ByteView& c, Counts& counts)
{
    counts.info = true;
    counts.instruments = c.be16(0);
    counts.samples = c.be16(2);
    counts.patterns = c.be16(6);
    counts.channels = c.be16(8);
    if (counts.instruments > MaxInstruments || counts.samples > MaxSamples || counts.patterns > MaxPatterns ||
        counts.channels < 1 || counts.channels > MaxChannels)
        return Results::Corrupt;
    return Results::Success;
}

// Samples one after another, each cut to the bytes the chunk holds.
zp_sint32 readSamples(const ByteView& c, Gathered& g)
{
    zp_uint32 at = 0;
    while (g.samples.size() < MaxSamples && c.contains(at, SampleHeadSize)) {
        FileSample s;
        s.kind = c.be32(at);
        // Wide so that the byte count cannot wrap: 0x80000000 frames of 2 bytes would be 0 in 32
        // bits.
        const uint64_t frames = c.be32(at + 4);
        at += SampleHeadSize;
        const zp_uint32 width = s.kind == Kind16Bit ? 2 : 1;
        // A sample of another kind is still added, empty, because instruments name samples by
        // position.
        if (s.kind == Kind8Bit || s.kind == Kind16Bit) {
            const uint64_t wanted = frames * width;
            // A 16-bit sample of 100 frames with 151 bytes left wants 200 and gets 151; that makes
            // 75 whole frames and a copy of 150 bytes, while the position still moves on by 151.
            const zp_uint32 held = wanted < c.size() - at ? (zp_uint32)wanted : c.size() - at;
            s.frames = held / width;
            s.data = allocBytes(s.frames * width);
            if (!s.data)
                return Results::OutOfMemory;
            c.copy(s.data.get(), at, s.frames * width);
            at += held;
        }
        g.samples.push_back(std::move(s));
    }
    return Results::Success;
}

zp_sint32 readPatterns(const ByteView& c, Gathered& g)
{
    zp_uint32 at = 0;
    while (g.patterns.size() < MaxPatterns && c.contains(at, PatternHeadSize)) {
        FilePattern p;
        p.rows = c.be16(at);
        const zp_uint32 size = c.be32(at + 2);
        at += PatternHeadSize;
        p.size = size < c.size() - at ? size : c.size() - at;
        p.data = allocBytes(p.size);
        if (!p.data)
            return Results::OutOfMemory;
        c.copy(p.data.get(), at, p.size);
        at += p.size;
        g.patterns.push_back(std::move(p));
    }
    // A head cut behind its row count still counts, as other players take it.
    g.patternHeads = (zp_uint32)g.patterns.size() + (c.contains(at, RowCountSize) ? 1 : 0);
    return Results::Success;
}

// The first song is the module's order list.
void readSong(const ByteView& c, Gathered& g, TXMHeader& hdr)
{
    if (g.song)
        return;
    g.song = true;
    // The count follows the 44-byte name and the orders follow the count, so order 3 is the word
    // at 44 + 2 + 6 = 52.
    zp_uint32 count = c.be16(SongNameSize);
    if (count > MaxOrders)
        count = MaxOrders;
    for (zp_uint32 i = 0; i < count; i++)
        hdr.ord[i] = (zp_ubyte)c.be16(SongNameSize + 2 + 2 * i);
    hdr.ordnum = (zp_uword)count;
}

// Envelopes name their instrument (from 1, 0 none); one naming an instrument
// the song does not have is left out.
zp_sint32 readEnvelopes(const ByteView& c, XModule& m, Gathered& g, bool volume)
{
    const zp_uint32 count = c.be16(0);
    for (zp_uint32 e = 0; e < count; e++) {
        // Each entry is an instrument number and a record, 136 bytes; entry 2 starts at 2 + 2 *
        // 136 = 274. A cut entry ends the list.
        const zp_uint32 at = 2 + e * (2 + EnvelopeRecordSize);
        if (!c.contains(at, 2 + EnvelopeRecordSize))
            break;
        const zp_uint32 instrument = c.be16(at);
        // Instrument 0 passes this test: its envelope is still added to the module, but no
        // instrument is given its number.
        if (instrument > g.counts.instruments)
            continue;
        const zp_uint32 rec = at + 2;
        TEnvelope env;
        std::memset(&env, 0, sizeof env);
        const zp_ubyte flags = c.u8(rec), last = c.u8(rec + 1);
        // With a last point of 0 there is nothing to run along, so the envelope loses its on bit
        // and keeps no points.
        env.type = last ? flags & EnvelopeTypeBits : flags & (EnvelopeTypeBits & ~EnvelopeOn);
        if (last) {
            // The file stores the index of the last point: 4 means 5 points, and 40 would mean 41
            // but is held to the 32 a record has.
            const zp_uint32 points = last == EnvelopeWithoutPoints ? 0 : last + 1u;
            env.num = (zp_ubyte)(points < EnvelopePoints ? points : EnvelopePoints);
            env.sustain = c.u8(rec + 2);
            env.loops = c.u8(rec + 3);
            env.loope = c.u8(rec + 4);
            for (zp_uint32 p = 0; p < env.num; p++) {
                const zp_uword value = c.be16(rec + EnvelopePointsField + 4 * p + 2);
                env.env[p][0] = c.be16(rec + EnvelopePointsField + 4 * p);
                // Values 0 to 64 become 0 to 256; larger ones are capped first.
                env.env[p][1] = (zp_uword)((value < HighestEnvelopeValue ? value : HighestEnvelopeValue) * 4);
            }
            // A sustain or loop point the envelope does not have switches that part off.
            if (env.sustain >= env.num)
                env.type &= ~EnvelopeSustain;
            if (env.loops >= env.num || env.loope >= env.num)
                env.type &= ~EnvelopeLoop;
        }
        // Taken from the count after the add, which leaves 0 free to mean no envelope.
        zp_uint32 number;
        if (volume) {
            if (!XModule::addEnvelope(m.venvs, env, m.numVEnvsAllocated, m.numVEnvs))
                return Results::OutOfMemory;
            number = m.numVEnvs;
        } else {
            if (!XModule::addEnvelope(m.penvs, env, m.numPEnvsAllocated, m.numPEnvs))
                return Results::OutOfMemory;
            number = m.numPEnvs;
        }
        if (instrument)
            (volume ? g.envelopes.volume : g.envelopes.panning)[instrument - 1] = (zp_uword)number;
    }
    return Results::Success;
}

// Rows of (channel from 1, what follows, the parts it names); 0 ends a row.
void unpackPattern(const FilePattern& fp, TXMPattern& pat)
{
    ByteCursor cur(ByteView(fp.data.get(), fp.size));
    // Ends at the row count or the end of the data, whichever comes first; rows not reached stay
    // as allocatePattern left them.
    for (zp_uint32 row = 0; row < pat.rows && !cur.atEnd();) {
        const zp_ubyte channel = cur.next();
        if (!channel) {
            row++;
            continue;
        }
        // Bits 0 to 5 announce note, instrument, first effect, its operand, second effect, its
        // operand, in that order. The bytes of a set bit must be read even for a channel that is
        // dropped, or the next entry would start at the wrong byte.
        const zp_ubyte what = cur.next();
        zp_ubyte note = 0, instrument = 0, e1 = 0, o1 = 0, e2 = 0, o2 = 0;
        if (what & 0x01) {
            const zp_ubyte n = cur.next();
            if (n == KeyOffNote) {
                note = Notes::KeyOff;
            } else {
                // High half octave, low half semitone, counted from 1: 0x45 gives 4 * 12 + 5 + 1 =
                // 54. Results above 120 become no note.
                const zp_uint32 v = (n >> 4) * 12u + (n & 0x0F) + 1u;
                note = v <= 120 ? (zp_ubyte)v : 0;
            }
        }
        if (what & 0x02)
            instrument = cur.next();
        if (what & 0x04)
            e1 = cur.next();
        if (what & 0x08)
            o1 = cur.next();
        if (what & 0x10)
            e2 = cur.next();
        if (what & 0x20)
            o2 = cur.next();
        zp_ubyte* cell = patternCell(pat, row, channel - 1u);
        if (!cell)
            continue;   // a channel the song does not have
        LoaderDBM::convertDBMffects(e1, o1);
        LoaderDBM::convertDBMffects(e2, o2);
        cell[0] = note, cell[1] = instrument;
        cell[2] = e1, cell[3] = o1, cell[4] = e2, cell[5] = o2;
    }
}

// Instrument j plays sample j, a copy of the file sample it names.
zp_sint32 makeInstrument(ModuleStream& in, XModule& m, const Gathered& g, zp_uint32 j)
{
    TXMInstrument& ins = m.instr[j];
    // Mapped before any return, so that an instrument without a usable sample points to its own
    // empty slot j rather than to another's sample.
    for (int n = 0; n < 120; n++)
        ins.snum[n] = (zp_sword)j;
    if (j >= g.instrumentRecords)
        return Results::Success;
    const ByteView r(g.instruments.get() + j * InstrumentSize, InstrumentSize);
    copyText(ins.name, sizeof ins.name, r, 0, InstrumentNameSize);
    const zp_uint32 n = r.be16(SampleNumberField);
    // Numbers count from 1. Both the stated count and the samples really read bound them, as
    // either can be smaller.
    if (n < 1 || n > g.counts.samples || n > g.samples.size())
        return Results::Success;
    const FileSample& fs = g.samples[n - 1];
    if (!fs.frames)
        return Results::Success;

    TXMSample& s = m.smp[j];
    const zp_uword panning = r.be16(PanningField);
    s.flags = panning ? TXMSample::TakesVolume | TXMSample::TakesPanning : TXMSample::TakesVolume;
    // The stored value is the panning plus one, with 0 for none: 129 gives 128.
    s.pan = panning ? (zp_ubyte)(panning - 1) : 128;
    s.vol = XModule::vol64to255(r.be16(VolumeField));
    const zp_uint32 width = fs.kind == Kind16Bit ? 2 : 1;
    if (width == 2)
        s.type = 0x10;
    // Several instruments may copy one file sample, so every copy is charged to the stream's
    // budget, in bytes; what is granted is turned back into frames.
    s.samplen = (zp_uint32)(in.takeSampleBudget((uint64_t)fs.frames * width) / width);
    XModule::convertc4spd(r.be32(C4RateField), &s.finetune, &s.relnote);
    s.loopstart = r.be32(LoopStartField);
    s.looplen = r.be32(LoopLengthField);
    const zp_uword flags = r.be16(FlagsField);
    // With both bits set the loop is a ping-pong one, as the first test wants the forward bit
    // alone.
    if (s.looplen && (flags & 3) == ForwardLoop)
        s.type |= 1;
    else if (s.looplen && (flags & PingPongLoop))
        s.type |= 2;
    // Has to follow the budget, which may have shortened the sample.
    clampLoop(s);
    s.venvnum = g.envelopes.volume[j];
    s.penvnum = g.envelopes.panning[j];
    ins.samp = 1;
    if (!s.samplen)
        return Results::Success;
    s.sample = m.allocSampleMem(s.samplen * width);
    if (!s.sample)
        return Results::OutOfMemory;
    if (width == 1) {
        std::memcpy(s.sample, fs.data.get(), s.samplen);
        return Results::Success;
    }
    // The file's 16-bit data is big-endian; the module's is the machine's.
    for (zp_uint32 i = 0; i < s.samplen; i++) {
        const zp_ubyte* b = fs.data.get() + 2 * i;
        // Built by value, 0x12 and 0x34 making 0x1234, so memcpy stores it in the machine's order
        // and needs no alignment.
        const zp_sword v = (zp_sword)(b[0] << 8 | b[1]);
        std::memcpy(s.sample + 2 * i, &v, 2);
    }
    return Results::Success;
}

} // namespace

void LoaderDBM::convertDBMffects(zp_ubyte& effect, zp_ubyte& operand)
{
    const zp_ubyte x = operand >> 4, y = operand & 0x0F;
    switch (effect) {
    case 0:
        if (operand)
            effect = Effects::Arpeggio;
        else
            operand = 0;
        return;
    case 1:
        // A high half of 15 asks for a fine slide: effect 1 with 0xF3 becomes a fine slide up by
        // 3.
        if (x == 0xF)
            effect = Effects::FinePortamentoUp, operand = y;
        return;
    case 2:
        if (x == 0xF)
            effect = Effects::FinePortamentoDown, operand = y;
        return;
    case 5:
    case 6:
        if (x == 0xF || y == 0xF)
            effect = operand = 0;
        return;
    case 10:
        effect = Effects::S3MVolumeSlide;
        return;
    case 12:
    case 16:
        operand = XModule::vol64to255(operand);
        return;
    case 14:
        // The high half is a command of its own: 0xA2 becomes Extended + 10 with operand 2, while
        // 0 and 4 to 7 are dropped.
        if (x == 0 || (x >= 4 && x <= 7))
            effect = operand = 0;
        else if (x == 3)
            effect = Effects::PlaybackControl, operand = 1;   // play backwards
        else
            effect = (zp_ubyte)(Effects::Extended + x), operand = y;
        return;
    case 20:
        if (!operand)
            effect = Effects::KeyOffTickZero;
        return;
    case 28:
        effect = Effects::SetTempoReference;
        return;
    // These keep both their number and their operand.
    case 3: case 4: case 7: case 8: case 9: case 11: case 13: case 15: case 17: case 21:
        return;
    default:   // 18, 19, 22..27, 29 and on have no meaning here
        effect = operand = 0;
        return;
    }
}

const char* LoaderDBM::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    // No song loads without its info chunk, so a file too short for it is none.
    return headView(buffer, fileSize).matches(0, "DBM0") && fileSize >= FirstChunk + ChunkHeadSize + InfoSize
               ? "DBM"
               : nullptr;
}

zp_sint32 LoaderDBM::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;
    ModuleStream in(f);
    TXMHeader& hdr = module->header;
    std::memcpy(hdr.sig, "DBM0", ChunkIdSize);

    Gathered g;
    ChunkWalker walk(in, ChunkLayout{ChunkIdSize, true}, FirstChunk);
    Chunk chunk;
    while (walk.next(chunk)) {
        // Sorted out before the data is read, so an unknown chunk costs no memory.
        switch (chunk.id) {
        case chunkId("INFO"): case chunkId("NAME"): case chunkId("INST"): case chunkId("SMPL"):
        case chunkId("SONG"): case chunkId("PATT"): case chunkId("VENV"): case chunkId("PENV"):
            break;
        default:
            continue;   // other chunks are passed over by their length
        }
        zp_uint32 length;
        Bytes data = walk.data(length);
        if (!data)
            return Results::OutOfMemory;
        const ByteView c(data.get(), length);
        zp_sint32 r = Results::Success;
        switch (chunk.id) {
        case chunkId("INFO"):
            r = readInfo(c, g.counts);
            break;
        case chunkId("NAME"):
            // The buffer has one byte more than the longest name and starts zeroed, so the text is
            // always ended.
            c.copy(g.name, 0, length < NameSize ? length : NameSize);
            break;
        case chunkId("INST"):
            g.instrumentRecords = length / InstrumentSize;
            if (g.instrumentRecords > MaxInstruments)
                g.instrumentRecords = MaxInstruments;
            // Kept as they are, since the samples they name may come in a later chunk.
            g.instruments = std::move(data);
            break;
        case chunkId("SMPL"):
            r = readSamples(c, g);
            break;
        case chunkId("SONG"):
            readSong(c, g, hdr);
            break;
        case chunkId("PATT"):
            r = readPatterns(c, g);
            break;
        default:
            r = readEnvelopes(c, *module, g, chunk.id == chunkId("VENV"));
            break;
        }
        if (r)
            return r;
    }
    if (!g.counts.info)
        return Results::Corrupt;

    std::memcpy(hdr.name, g.name, sizeof hdr.name);
    hdr.insnum = (zp_uword)g.counts.instruments;
    hdr.patnum = (zp_uword)g.counts.patterns;
    hdr.channum = (zp_uword)g.counts.channels;
    hdr.mainvol = 255;
    hdr.bpm = 125;
    hdr.tempo = 6;
    hdr.flags = HeaderFlags::AutoModePT | HeaderFlags::AutoModePTInstrumentSwap;
    hdr.volenvnum = (zp_uword)module->numVEnvs;
    hdr.panenvnum = (zp_uword)module->numPEnvs;

    SongContent content;
    for (zp_uint32 p = 0; p < g.counts.patterns && p < g.patterns.size(); p++) {
        const FilePattern& fp = g.patterns[p];
        const zp_uint32 rows = fp.rows < MaxRows ? fp.rows : MaxRows;
        if (!rows)
            continue;   // a pattern without rows has no cells
        if (!allocatePattern(module->phead[p], rows, g.counts.channels, 2))
            return Results::OutOfMemory;
        unpackPattern(fp, module->phead[p]);
    }
    // Goes by heads, not by unpacked patterns: one with its row count but no cells still counts as
    // held.
    for (zp_uint32 p = 0; p < g.patternHeads; p++)
        content.holdPattern(p);
    // A song whose orders name none of the patterns the file holds (a head
    // cut before them, a header and zeros) has nothing to play.
    if (!content.ordersNameHeldPattern(hdr, hdr.ordnum))
        return Results::Corrupt;

    for (zp_uint32 j = 0; j < g.counts.instruments; j++)
        if (const zp_sint32 r = makeInstrument(in, *module, g, j))
            return r;
    // Sample j belongs to instrument j, empty slots included, hence one count for both.
    hdr.smpnum = hdr.insnum;

    std::strcpy(hdr.tracker, "Digibooster Pro");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return Results::Success;
}
