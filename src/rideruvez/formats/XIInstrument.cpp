/*
 * Loads, copies and saves a stand-alone instrument together with its sample data. Loading looks at
 * the signature and either parses an XI file or rewinds and hands the stream to the GF1 patch
 * reader; saving writes XI only. Both readers convert file units into the library's ranges, and
 * saving converts them back. Sample blocks hang on the samples array, and the shared owner flag
 * decides whether they are freed with the object, so it is set as soon as a block is attached.
 * Assignment must release the old blocks before copying, since the copy starts by clearing the
 * array.
 */
#include "formats/XIInstrument.h"

#include "mixer/OutputBlock.h"
#include "module/XMFile.h"

#include <cstring>
#include <new>

namespace {

// A padded sample block is 28 bytes of head, the data, then 44 - 28 = 16 bytes of tail. A sample
// pointer aims at the data, so the head lies at negative offsets, and its first four bytes hold
// the data size in bytes.
const unsigned int blockHead = 28;
const unsigned int blockExtra = 44;

// Equal-tempered GF1 note frequencies in 1/1000 Hz, C-0 to B-8, then an end mark.
const zp_uint32 scale_table[109] = {
    16351,   17323,   18354,   19445,   20601,   21826,   23124,   24499,   25956,   27500,   29135,   30867,
    32703,   34647,   36708,   38890,   41203,   43653,   46249,   48999,   51913,   54999,   58270,   61735,
    65406,   69295,   73416,   77781,   82406,   87306,   92498,   97998,   103826,  109999,  116540,  123470,
    130812,  138591,  146832,  155563,  164813,  174614,  184997,  195997,  207652,  219999,  233081,  246941,
    261625,  277182,  293664,  311126,  329627,  349228,  369994,  391995,  415304,  440000,  466163,  493883,
    523251,  554365,  587329,  622254,  659255,  698456,  739989,  783991,  830609,  880000,  932328,  987767,
    1046503, 1108731, 1174660, 1244509, 1318511, 1396914, 1479979, 1567983, 1661220, 1760002, 1864657, 1975536,
    2093007, 2217464, 2349321, 2489019, 2637024, 2793830, 2959960, 3135968, 3322443, 3520006, 3729316, 3951073,
    4186073, 4434930, 4698645, 4978041, 5274051, 5587663, 5919922, 6271939, 6644889, 7040015, 7458636, 7902150,
    0xFFFFFFFF,
};

// Finds the first table interval that contains the frequency, both ends included, and returns its
// index less one octave. 440001 lies above entry 57 and gives 45; exactly 440000 already matches
// the interval ending there and gives 44. Results run from -12 to 95, so callers clamp where they
// need an index.
int gusFreqToFT2Note(zp_uint32 frequency)
{
    for (int i = 0; i < 108; i++)
        if (scale_table[i] <= frequency && frequency <= scale_table[i + 1])
            return i - 12;
    // Reached only below the first entry, 16351; the end mark catches everything above the last
    // note.
    return 48;
}

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline zp_uword le16(const zp_ubyte* p)
{
    return (zp_uword)(p[0] | (p[1] << 8));
}

// The bytes are widened before shifting, because a top byte of 128 or more shifted by 24 would not
// fit a signed int.
inline zp_uint32 le32(const zp_ubyte* p)
{
    return (zp_uint32)p[0] | ((zp_uint32)p[1] << 8) | ((zp_uint32)p[2] << 16) | ((zp_uint32)p[3] << 24);
}

// Sample bytes a file can still deliver; a length beyond that is cut, so that
// a damaged header cannot make us allocate and clear gigabytes.
zp_uint32 boundedLength(XMFileBase& f, zp_uint32 length)
{
    // At or past the end nothing is left; a plain unsigned subtraction would wrap to a huge length
    // there.
    const unsigned int size = f.size(), pos = f.pos();
    const zp_uint32 left = pos < size ? size - pos : 0;
    return length < left ? length : left;
}

void freeBlock(zp_ubyte* data)
{
    if (data)
        TXMSample::freePaddedMem(data);
}

// Each point is four bytes, position then value. Values are kept at four times the file's scale,
// so 64 becomes 256, and save divides by 4 again.
void readEnvelopePoints(TEnvelope& env, const zp_ubyte* p)
{
    for (int k = 0; k < 12; k++) {
        env.env[k][0] = le16(p + k * 4);
        env.env[k][1] = (zp_uword)(le16(p + k * 4 + 2) * 4);
    }
}

} // namespace

XIInstrument::XIInstrument()
{
    owner = false;
    memset(sig, 0, sizeof sig);
    memset(name, 0, sizeof name);
    memset(tracker, 0, sizeof tracker);
    memset(notemap, 0, sizeof notemap);
    memset(&venv, 0, sizeof venv);
    memset(&penv, 0, sizeof penv);
    vibtype = vibsweep = vibdepth = vibrate = 0;
    volfade = 0;
    res = 0;
    memset(extra, 0, sizeof extra);
    numsamples = 0;
    memset(samples, 0, sizeof samples);
}

XIInstrument::XIInstrument(const XIInstrument& source) : XIInstrument()
{
    copyFrom(source);
}

XIInstrument::~XIInstrument()
{
    releaseSamples();
}

XIInstrument& XIInstrument::operator=(const XIInstrument& source)
{
    // Releasing first would clear the very pointers a self-assignment is about to copy from.
    if (this == &source)
        return *this;
    releaseSamples();
    copyFrom(source);
    return *this;
}

// Frees the blocks only if this object owns them; borrowed pointers stay as they are. Freed
// pointers are cleared, so a second call does no harm.
void XIInstrument::releaseSamples()
{
    if (!owner)
        return;
    for (int i = 0; i < 16; i++) {
        freeBlock(samples[i].sample);
        samples[i].sample = nullptr;
    }
}

// Makes a deep copy that owns its blocks even if the source only borrows its own. The samples
// array is cleared without freeing, so blocks held earlier must have been released by then.
void XIInstrument::copyFrom(const XIInstrument& source)
{
    owner = true;
    memset(samples, 0, sizeof samples);
    memcpy(sig, source.sig, sizeof sig);
    memcpy(name, source.name, sizeof name);
    memcpy(tracker, source.tracker, sizeof tracker);
    memcpy(notemap, source.notemap, sizeof notemap);
    venv = source.venv;
    penv = source.penv;
    vibtype = source.vibtype;
    vibsweep = source.vibsweep;
    vibdepth = source.vibdepth;
    vibrate = source.vibrate;
    volfade = source.volfade;
    res = source.res;
    memcpy(extra, source.extra, sizeof extra);
    numsamples = source.numsamples < 16 ? source.numsamples : 16;

    for (int i = 0; i < numsamples; i++) {
        TXMSample& dst = samples[i];
        const TXMSample& src = source.samples[i];
        dst = src;
        dst.pfenvnum = 0;
        dst.freqadjust = 0;
        // The struct copy also took the source's pointer. Clearing it before the allocation means
        // that a failure leaves a sample without data, not two objects freeing one block.
        dst.sample = nullptr;
        if (!src.sample)
            continue;
        // The whole block travels, head and tail included, so that the loop
        // guards come along.
        const unsigned int bytes = (src.type & 0x10) ? src.samplen * 2 : src.samplen;
        zp_ubyte* data = TXMSample::allocPaddedMem(bytes);
        if (!data)
            continue;
        // The size in the source's head can differ from the one computed from type and samplen.
        // The smaller of the two limits the copy, so neither block is overrun, and the tail is
        // taken from where the source's own data end.
        const zp_ubyte* from = src.sample - blockHead;
        const unsigned int srcBytes = le32(from);
        const unsigned int copied = srcBytes < bytes ? srcBytes : bytes;
        memcpy(data - blockHead, from, blockHead);
        memcpy(data, src.sample, copied);
        memcpy(data + bytes, src.sample + srcBytes, blockExtra - blockHead);
        // The copy's own size.
        data[-28] = (zp_ubyte)bytes;
        data[-27] = (zp_ubyte)(bytes >> 8);
        data[-26] = (zp_ubyte)(bytes >> 16);
        data[-25] = (zp_ubyte)(bytes >> 24);
        dst.sample = data;
    }
}

// Works from the end and stops at the first sample worth keeping. Empty samples in between stay,
// since removing them would shift the numbers that notemap refers to. If of five samples only the
// second has data and none has a name, two remain.
void XIInstrument::clean()
{
    while (numsamples > 0) {
        const TXMSample& s = samples[numsamples - 1];
        char text[33];
        XModule::convertStr(text, s.name, 32, false);
        if (s.sample || text[0])
            break;
        numsamples--;
    }
}

zp_sint32 XIInstrument::load(const char* fileName)
{
    XMFile f(fileName, false);
    if (!f.isOpen())
        return Results::Unsupported;

    // The 21 bytes cover the longer of the two signatures. A patch is known by its first 8 bytes
    // and read again from the start, because loadPAT counts its offsets from there.
    f.read(sig, 1, 21);
    if (memcmp(sig, "GF1PATCH", 8) == 0) {
        f.seek(0, XMFileBase::SeekOffsetTypeStart);
        return loadPAT(f);
    }
    if (memcmp(sig, "Extended Instrument: ", 21) != 0)
        return Results::Unsupported;
    f.read(name, 1, 22);
    if (f.readByte() != 0x1A)
        return Results::Unsupported;
    f.read(tracker, 1, 20);
    if (f.readWord() != 0x0102)
        return Results::Unsupported;

    // Zeroed first, so fields that a short file does not reach read as 0; a missing sample count
    // then gives an instrument without samples.
    zp_ubyte head[232] = {};
    f.read(head, 1, sizeof head);
    // The samples array has 16 entries, so no note may point past 15.
    for (int i = 0; i < 96; i++)
        notemap[i] = head[i] > 15 ? 15 : head[i];
    memset(&venv, 0, sizeof venv);
    memset(&penv, 0, sizeof penv);
    readEnvelopePoints(venv, head + 96);
    readEnvelopePoints(penv, head + 144);
    // XI envelopes have 12 points; a count beyond that names points nobody wrote.
    venv.num = head[192] < 12 ? head[192] : 12;
    penv.num = head[193] < 12 ? head[193] : 12;
    venv.sustain = head[194];
    venv.loops = head[195];
    venv.loope = head[196];
    penv.sustain = head[197];
    penv.loops = head[198];
    penv.loope = head[199];
    venv.type = head[200];
    penv.type = head[201];
    vibtype = head[202];
    vibsweep = head[203];
    // Depth and fade-out are kept at twice the file's value; save halves both.
    vibdepth = (zp_ubyte)(head[204] * 2);
    vibrate = head[205];
    volfade = (zp_uword)(le16(head + 206) * 2);
    res = (zp_sword)le16(head + 208);
    memcpy(extra, head + 210, 20);
    numsamples = le16(head + 230);
    if (numsamples > 16)
        numsamples = 16;
    if (numsamples == 0)
        return 0;

    for (int i = 0; i < numsamples; i++) {
        zp_ubyte h[40] = {};
        f.read(h, 1, 40);
        TXMSample& s = samples[i];
        s.samplen = le32(h);
        s.loopstart = le32(h + 4);
        s.looplen = le32(h + 8);
        // Scales 0..64 to 0..255, rounding up: 64 gives 255 and 32 gives 128. Rounding up matters
        // because save truncates, and 128 * 64 / 255 comes back as 32.
        const int v = h[12] < 64 ? h[12] : 64;
        s.vol = (zp_ubyte)((v * 261120 + 65535) >> 16);
        s.finetune = (signed char)h[13];
        s.type = h[14];
        s.pan = h[15];
        s.relnote = (signed char)h[16];
        s.res = h[17];
        memcpy(s.name, h + 18, 22);
        // XI stores vibrato and fade-out once per instrument, while the library also keeps them
        // per sample, so each sample gets a copy.
        s.vibtype = vibtype;
        s.vibsweep = vibsweep;
        s.vibdepth = vibdepth;
        s.vibrate = vibrate;
        s.volfade = volfade;
    }

    // All sample headers come before the data, which follow in the same order, hence a second
    // pass.
    for (int i = 0; i < numsamples; i++) {
        TXMSample& s = samples[i];
        if (!s.samplen)
            continue;
        // Header lengths are in bytes. A 16-bit sample needs an even count, so an odd last byte is
        // dropped, and a single remaining byte counts as no data at all.
        const bool is16 = (s.type & 0x10) != 0;
        zp_uint32 length = boundedLength(f, s.samplen);
        if (is16)
            length &= ~1u;
        // A sound the header declares and the file holds not one frame of:
        // damaged, not an empty sample.
        if (length == 0)
            return Results::Unsupported;
        zp_ubyte* data = TXMSample::allocPaddedMem(length);
        if (!data)
            return Results::OutOfMemory;
        s.sample = data;
        // Set before the data are read, so that the destructor frees this block and the earlier
        // ones even if a later step fails.
        owner = true;
        const int flags = XModule::SampleDataDelta | (is16 ? XModule::SampleData16Bit : 0);
        if (!XModule::loadSample(f, data, length, is16 ? length / 2 : length, flags))
            return Results::Corrupt;
        s.samplen = length;
        // From here on length and loop count sample frames, not bytes: 1000 bytes of 16-bit data
        // become 500.
        if (is16) {
            s.samplen /= 2;
            s.loopstart /= 2;
            s.looplen /= 2;
        }
    }
    return 0;
}

// Reads the fixed head, then for each wave a 96-byte header directly followed by its data. Each
// wave claims the notes of its frequency range. An error ends the loop instead of returning, so
// the note map is still completed below.
zp_sint32 XIInstrument::loadPAT(XMFile& f)
{
    zp_ubyte head[239] = {};
    f.read(head, 1, sizeof head);

    memset(name, 0, sizeof name);
    memcpy(name, head + 131, 16);
    const int masterVolume = le16(head + 87);
    numsamples = head[198] < 16 ? head[198] : 16;
    // 255 marks a note that no wave has claimed yet; the marks are replaced by 0 at the end.
    memset(notemap, 255, sizeof notemap);

    zp_sint32 result = 0;
    bool sound = false;
    for (int i = 0; i < numsamples; i++) {
        zp_ubyte h[96] = {};
        f.read(h, 1, sizeof h);
        TXMSample& s = samples[i];

        int lo = clampInt(gusFreqToFT2Note(le32(h + 22)), 0, 95);
        int hi = clampInt(gusFreqToFT2Note(le32(h + 26)), 0, 95);
        if (lo > hi) {
            const int t = lo;
            lo = hi;
            hi = t;
        }
        // The first wave to claim a note keeps it, and hi itself is not taken. A wave over 30 to
        // 50 gets notes 30 to 49; a following one over 45 to 60 then gets only 50 to 59.
        for (int n = lo; n < hi; n++)
            if (notemap[n] == 255)
                notemap[n] = (zp_ubyte)i;

        int modes = h[55];
        const zp_uint32 waveSize = le32(h + 8);
        const zp_uint32 loopStart = le32(h + 12);
        const zp_uint32 loopEnd = le32(h + 16);
        s.samplen = waveSize;
        s.loopstart = loopStart;
        // The file gives the loop's end, the library wants its length. An end before the start
        // would wrap to a huge unsigned length, so the loop is dropped along with its mode bit.
        if (loopEnd >= loopStart) {
            s.looplen = loopEnd - loopStart;
        } else {
            s.looplen = 0;
            modes &= ~4;
        }

        // Scales the patch's master volume from 0..127 to 0..255, rounding up: 127 gives 255 and
        // 64 gives 129. Every wave gets the same volume.
        s.vol = (zp_ubyte)(((masterVolume < 127 ? masterVolume : 127) * 131588 + 65535) >> 16);
        const int balance = h[36];
        // Balance steps are 16 apart, so 7 gives 112 and 14 gives 224; 15 and above go to full
        // 255, as 16 * 16 would not fit a byte.
        s.pan = (zp_ubyte)(balance < 15 ? balance * 16 : 255);

        signed char finetune = 0, relnote = 0;
        XModule::convertc4spd(le16(h + 20), &finetune, &relnote);
        s.finetune = finetune;
        // The sample rate yields a relative note, which the wave's root frequency then shifts: a
        // root at note 36 adds 12, one at note 60 takes 12 off. The clamp keeps the sum within a
        // signed char.
        s.relnote = (signed char)clampInt(relnote + 48 - gusFreqToFT2Note(le32(h + 30)), -96, 95);

        if (modes & 1)
            s.type = 0x10;
        if (modes & 4)
            s.type |= 1;
        // Replaces the low two loop bits rather than adding to them, as 1 and 2 are separate loop
        // kinds; the 16-bit flag 0x10 survives.
        if (modes & 8)
            s.type = (zp_ubyte)((s.type & ~3) | 2);

        memset(s.name, 0, sizeof s.name);
        // Only 7 bytes are copied into the cleared field, so the name ends in a zero even when all
        // 7 are used.
        memcpy(s.name, h, 7);

        // A wave of length 0 keeps its header and its notes but does not count as sound.
        if (!s.samplen)
            continue;
        const bool is16 = (modes & 1) != 0;
        zp_uint32 length = boundedLength(f, s.samplen);
        if (is16)
            length &= ~1u;
        // As in an XI file: a wave declared and not in the file is damaged.
        if (length == 0) {
            result = Results::Unsupported;
            break;
        }
        sound = true;
        zp_ubyte* data = TXMSample::allocPaddedMem(length);
        if (!data) {
            result = Results::OutOfMemory;
            break;
        }
        s.sample = data;
        owner = true;
        int flags = (modes & 2) ? XModule::SampleDataUnsigned : 0;
        if (is16)
            flags |= XModule::SampleData16Bit;
        if (!XModule::loadSample(f, data, length, is16 ? length / 2 : length, flags)) {
            result = Results::Corrupt;
            break;
        }
        s.samplen = length;
        if (is16) {
            s.samplen /= 2;
            s.loopstart /= 2;
            s.looplen /= 2;
        }
    }

    for (int n = 0; n < 96; n++)
        if (notemap[n] == 255)
            notemap[n] = 0;
    // A patch is its waves: without one that has data it holds nothing to load.
    if (result == 0 && !sound)
        result = Results::Unsupported;
    return result;
}

// Writes all headers as one block and then the sample data in the same order. This changes the
// object too: trailing empty samples are dropped and extra is cleared.
zp_sint32 XIInstrument::save(const char* fileName)
{
    clean();

    XMFile f(fileName, true);
    if (!f.isOpen())
        return -1;

    memset(extra, 0, sizeof extra);

    // Room for the largest header: 66 bytes up to the version word, 232 for the instrument and 16
    // * 40 for the samples make 938.
    OutputBlock b(1024);
    b.text("Extended Instrument: ", 21);
    b.text(name, 22);
    b.byte(0x1A);
    b.text("FastTracker v2.00   ", 20);
    b.word(0x0102);
    b.text(notemap, 96);
    for (const TEnvelope* env : {&venv, &penv})
        for (int k = 0; k < 12; k++) {
            b.word(env->env[k][0]);
            b.word(env->env[k][1] / 4);
        }
    b.byte(venv.num < 12 ? venv.num : 12);
    b.byte(penv.num < 12 ? penv.num : 12);
    b.byte(venv.sustain);
    b.byte(venv.loops);
    b.byte(venv.loope);
    b.byte(penv.sustain);
    b.byte(penv.loops);
    b.byte(penv.loope);
    b.byte(venv.type);
    b.byte(penv.type);
    b.byte(vibtype);
    b.byte(vibsweep);
    b.byte(vibdepth / 2);
    b.byte(vibrate);
    b.word(volfade / 2);
    b.word(0);
    b.zeros(20);
    b.word(numsamples);

    for (int i = 0; i < numsamples; i++) {
        const TXMSample& s = samples[i];
        // Without data the header says so, so the data of later samples stay in place.
        const zp_uint32 scale = (s.type & 0x10) ? 2 : 1;
        const bool hasData = s.sample != nullptr;
        b.dword(hasData ? s.samplen * scale : 0);
        b.dword(s.loopstart * scale);
        b.dword(s.looplen * scale);
        b.byte(s.vol * 64 / 255);
        b.byte((zp_ubyte)s.finetune);
        b.byte(s.type);
        b.byte(s.pan);
        b.byte((zp_ubyte)s.relnote);
        b.byte(s.res);
        b.text(s.name, 22);
    }
    b.writeTo(f);

    zp_ubyte chunk[8192];
    for (int i = 0; i < numsamples; i++) {
        TXMSample& s = samples[i];
        // Skips just the samples whose header above says length 0, so headers and data stay in
        // step.
        if (!s.sample || !s.samplen)
            continue;
        const bool is16 = (s.type & 0x10) != 0;
        size_t fill = 0;
        int last = 0;
        for (zp_uint32 k = 0; k < s.samplen; k++) {
            const int v = s.getSampleValue(k);
            // Each value is stored as its difference from the one before, starting from 0 for
            // every sample. The difference may wrap: in 8 bits, 100 to -100 is -200, stored as 56,
            // and 100 + 56 = 156 reads as -100 again.
            const int d = v - last;
            last = v;
            chunk[fill++] = (zp_ubyte)d;
            if (is16)
                chunk[fill++] = (zp_ubyte)(d >> 8);
            // Flushing at 8190 leaves room for the two bytes of the next 16-bit value, so no value
            // overruns the buffer or is split.
            if (fill >= sizeof chunk - 2) {
                f.write(chunk, 1, (int)fill);
                fill = 0;
            }
        }
        if (fill)
            f.write(chunk, 1, (int)fill);
    }

    return f.close() ? 0 : -1;
}
