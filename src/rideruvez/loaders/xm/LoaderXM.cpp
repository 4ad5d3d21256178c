// Reads XM files. Every count and size the file gives is bounded before it is
// used: a hostile file gets Results::Corrupt or loads what it validly holds,
// never more.
#include "loaders/xm/LoaderXM.h"

#include <cstring>
#include <new>

namespace {

const int SamplesPerInstrument = XModule::MAXSAMPLESPERINSTRUMENT;
const zp_uint32 SampleHeaderSize = 40;
// The instrument header from offset 33 (note map, envelopes, vibrato, fade-out).
const zp_uint32 InstrumentAreaSize = 230;

zp_uint32 bytesLeft(XMFileBase& f)
{
    const zp_uint32 size = f.size(), pos = f.pos();
    return size > pos ? size - pos : 0;
}

void skip(XMFileBase& f, uint64_t count)
{
    const zp_uint32 left = bytesLeft(f);
    f.seek(f.pos() + (zp_uint32)(count < left ? count : left), XMFileBase::SeekOffsetTypeStart);
}

// What one instrument left for the sample-data pass.
struct InstrumentData
{
    int numSamples;             // kept, at most 16
    uint64_t skippedDataBytes;  // data of sample headers beyond the 16th
};

class XMReader
{
public:
    XMReader(XMFileBase& file, XModule& module) : f(file), m(module) {}

    zp_sint32 load();

private:
    enum InstrumentResult
    {
        InstrumentRead,
        InstrumentStop,   // the file holds no further instrument we can read
        InstrumentFailed
    };

    zp_sint32 readPatterns();
    InstrumentResult readInstrument(int index);
    zp_sint32 readSampleData(int index);
    void buildEnvelope(TEnvelope& env, const zp_ubyte* points, zp_ubyte count, zp_ubyte sustain, zp_ubyte loopStart,
                       zp_ubyte loopEnd, zp_ubyte type);

    XMFileBase& f;
    XModule& m;
    zp_uword version = 0;
    int instrumentsWithSamples = 0;
    InstrumentData instruments[XModule::MAXINSTRUMENTS] = {};
};

zp_sint32 XMReader::load()
{
    TXMHeader& h = m.header;

    f.read(h.sig, 1, 17);
    f.read(h.name, 1, 20);
    h.whitespace = f.readByte();
    h.whitespace = 0;
    f.read(h.tracker, 1, 20);
    version = f.readWord();
    h.ver = version;
    if (version < 0x0102 || version > 0x0104)
        return Results::Unsupported;

    const zp_dword headerSize = f.readDword();
    if (headerSize < 4)
        return Results::Corrupt;
    h.hdrsize = headerSize - 4;
    zp_ubyte hdr[272];
    std::memset(hdr, 0, sizeof hdr);
    const zp_uint32 wanted = headerSize - 4 < sizeof hdr ? headerSize - 4 : (zp_uint32)sizeof hdr;
    f.read(hdr, 1, (int)wanted);
    // The next block starts after the whole header, however long it says it is.
    f.seekWithBaseOffset(0);
    skip(f, 60 + (uint64_t)headerSize);

    zp_uword ordnum = LittleEndian::GET_WORD(hdr);
    h.restart = LittleEndian::GET_WORD(hdr + 2);
    const zp_uword channels = LittleEndian::GET_WORD(hdr + 4);
    const zp_uword patterns = LittleEndian::GET_WORD(hdr + 6);
    zp_uword insnum = LittleEndian::GET_WORD(hdr + 8);
    h.freqtab = LittleEndian::GET_WORD(hdr + 10);
    h.tempo = LittleEndian::GET_WORD(hdr + 12);
    h.bpm = LittleEndian::GET_WORD(hdr + 14);
    std::memcpy(h.ord, hdr + 16, 256);

    // The order table has 256 entries; patterns beyond 256 or more channels
    // than a pattern record holds cannot be followed or stored.
    if (patterns > XModule::MAXPATTERNS || channels > XModule::MAXCHANNELS)
        return Results::Corrupt;
    if (ordnum > XModule::MAXORDERS)
        ordnum = XModule::MAXORDERS;
    if (insnum > XModule::MAXINSTRUMENTS)
        insnum = XModule::MAXINSTRUMENTS;
    h.ordnum = ordnum;
    h.channum = channels;
    h.patnum = patterns;
    h.insnum = insnum;

    h.mainvol = 255;
    h.flags = HeaderFlags::XMDefaults;
    h.uppernotebound = 119;
    for (int i = 0; i < 32; i++)
        h.pan[i] = 128;

    int instrumentsRead = 0;
    if (version < 0x0104) {
        for (; instrumentsRead < insnum; instrumentsRead++) {
            const InstrumentResult r = readInstrument(instrumentsRead);
            if (r != InstrumentRead)
                return Results::Corrupt;
        }
    }

    if (const zp_sint32 r = readPatterns())
        return r;

    if (version == 0x0104) {
        const zp_uint32 fileSize = f.sizeWithBaseOffset();
        while (f.posWithBaseOffset() < fileSize && instrumentsRead < insnum) {
            const InstrumentResult r = readInstrument(instrumentsRead);
            if (r == InstrumentFailed)
                return Results::Corrupt;
            if (r == InstrumentStop)
                break;
            if (const zp_sint32 s = readSampleData(instrumentsRead))
                return s;
            instrumentsRead++;
        }
    } else {
        for (int i = 0; i < instrumentsRead; i++)
            if (const zp_sint32 s = readSampleData(i))
                return s;
    }

    h.smpnum = (zp_uword)(SamplesPerInstrument * instrumentsRead);
    h.volenvnum = h.panenvnum = (zp_uword)instrumentsWithSamples;

    for (int i = 0; i < h.smpnum; i++) {
        TXMSample& s = m.smp[i];
        if (s.type & 0x20) {
            s.type &= 0x13;
            if (s.sample) {
                s.samplen /= 2;
                s.loopstart /= 2;
                s.looplen /= 2;
                if (s.is16Bit()) {
                    zp_sword* x = reinterpret_cast<zp_sword*>(s.sample);
                    for (zp_uint32 k = 0; k < s.samplen; k++)
                        x[k] = (zp_sword)((x[k] + x[s.samplen + k]) >> 1);
                } else {
                    zp_sbyte* x = reinterpret_cast<zp_sbyte*>(s.sample);
                    for (zp_uint32 k = 0; k < s.samplen; k++)
                        x[k] = (zp_sbyte)((x[k] + x[s.samplen + k]) >> 1);
                }
            }
        }
        if ((s.type & 3) == 3)
            s.type &= ~1;
    }

    int highest = -1;
    for (int i = 0; i < h.ordnum; i++)
        if (h.ord[i] >= h.patnum && h.ord[i] > highest)
            highest = h.ord[i];
    if (highest >= 0) {
        h.patnum = (zp_uword)(highest + 1);
        for (int p = 0; p < h.patnum; p++) {
            TXMPattern& pat = m.phead[p];
            if (pat.patdata)
                continue;
            pat.clear();
            pat.rows = 64;
            pat.effnum = 2;
            pat.channum = (zp_ubyte)h.channum;
            pat.patdata = new (std::nothrow) zp_ubyte[pat.getDataSize() ? pat.getDataSize() : 1];
            if (!pat.patdata)
                return Results::OutOfMemory;
            std::memset(pat.patdata, 0, pat.getDataSize());
        }
    }

    if (bytesLeft(f) >= 8) {
        char id[4];
        if (f.read(id, 1, 4) == 4 && std::memcmp(id, "text", 4) == 0) {
            zp_uint32 len = f.readDword();
            const zp_uint32 left = bytesLeft(f);
            if (len > left)
                len = left;
            char* text = m.allocateSongMessage(len + 1);
            if (!text)
                return Results::OutOfMemory;
            if (len)
                f.read(text, 1, (int)len);
        }
    }

    m.postProcessSamples(false);
    return 0;
}

zp_sint32 XMReader::readPatterns()
{
    TXMHeader& h = m.header;
    const zp_uint32 cells = h.channum;   // per row
    zp_ubyte* packed = new (std::nothrow) zp_ubyte[65536];
    if (!packed)
        return Results::OutOfMemory;
    zp_sint32 result = 0;
    for (int p = 0; p < h.patnum && result == 0; p++) {
        TXMPattern& pat = m.phead[p];
        pat.clear();
        pat.len = f.readDword();
        pat.ptype = f.readByte();
        zp_uint32 rows = version == 0x0102 ? f.readByte() + 1u : f.readWord();
        if (rows > XModule::MAXROWS) {
            result = Results::Corrupt;
            break;
        }
        if (rows == 0)
            rows = 64;
        pat.rows = (zp_uword)rows;
        pat.patsize = f.readWord();
        pat.effnum = 2;
        pat.channum = (zp_ubyte)h.channum;
        const zp_uint32 dataSize = pat.getDataSize();
        pat.patdata = new (std::nothrow) zp_ubyte[dataSize ? dataSize : 1];
        if (!pat.patdata) {
            result = Results::OutOfMemory;
            break;
        }
        std::memset(pat.patdata, 0, dataSize);
        if (pat.patsize == 0)
            continue;

        // Data cut short by the end of the file decodes as zeros; nothing is
        // taken from beyond the packed size.
        const zp_uint32 size = pat.patsize;
        std::memset(packed, 0, size);
        f.read(packed, 1, (int)size);
        zp_uint32 pos = 0;
        const zp_uint32 numCells = rows * cells;
        for (zp_uint32 c = 0; c < numCells && pos < size; c++) {
            zp_ubyte xm[5] = {0, 0, 0, 0, 0};
            const zp_ubyte first = packed[pos++];
            if (first & 0x80) {
                for (int k = 0; k < 5; k++)
                    if (first & (1 << k))
                        xm[k] = pos < size ? packed[pos++] : 0;
            } else {
                xm[0] = first;
                for (int k = 1; k < 5; k++)
                    xm[k] = pos < size ? packed[pos++] : 0;
            }
            XModule::convertXMCell(xm, pat.patdata + c * 6);
        }
    }
    delete[] packed;
    return result;
}

void XMReader::buildEnvelope(TEnvelope& env, const zp_ubyte* points, zp_ubyte count, zp_ubyte sustain,
                             zp_ubyte loopStart, zp_ubyte loopEnd, zp_ubyte type)
{
    std::memset(&env, 0, sizeof env);
    for (int k = 0; k < 12; k++) {
        env.env[k][0] = LittleEndian::GET_WORD(points + k * 4);
        env.env[k][1] = (zp_uword)(LittleEndian::GET_WORD(points + k * 4 + 2) * 4);
    }
    env.num = count < 12 ? count : 12;
    env.sustain = sustain;
    env.loops = loopStart;
    env.loope = loopEnd;
    env.type = type;
    // A sustain or loop point the envelope does not have switches that part off.
    if (sustain >= env.num)
        env.type &= ~2;
    if (loopStart >= env.num || loopEnd >= env.num)
        env.type &= ~4;
}

XMReader::InstrumentResult XMReader::readInstrument(int i)
{
    TXMInstrument& ins = m.instr[i];
    InstrumentData& data = instruments[i];
    data.numSamples = 0;
    data.skippedDataBytes = 0;

    const zp_dword size = f.readDword();
    ins.size = size;
    if (size < 4)
        return version == 0x0104 ? InstrumentStop : InstrumentFailed;

    zp_uword numSamples;
    if (version == 0x0104 && size < 29) {
        zp_ubyte area[29];
        std::memset(area, 0, sizeof area);
        f.read(area, 1, (int)(size - 4));
        std::memcpy(ins.name, area, 22);
        ins.type = area[22];
        numSamples = LittleEndian::GET_WORD(area + 23);
    } else {
        f.read(ins.name, 1, 22);
        ins.type = f.readByte();
        numSamples = f.readWord();
    }

    auto noSamples = [&]() {
        for (int n = 0; n < 120; n++)
            ins.snum[n] = -1;
    };

    if ((version == 0x0104 && size < 30) || (version < 0x0104 && size == 29)) {
        ins.samp = numSamples;
        noSamples();
        return InstrumentRead;
    }

    ins.shsize = f.readDword();
    const int64_t rest = (int64_t)size - 33;
    if (rest < 0 || rest > (int64_t)InstrumentAreaSize)
        return version == 0x0104 ? InstrumentStop : InstrumentFailed;
    zp_ubyte area[InstrumentAreaSize];
    std::memset(area, 0, sizeof area);
    if (rest > 0)
        f.read(area, 1, (int)rest);

    // At most 16 samples belong to an instrument; headers beyond them are
    // read past, never into the next instrument's slots.
    const int kept = numSamples < SamplesPerInstrument ? numSamples : SamplesPerInstrument;
    ins.samp = (zp_uword)kept;
    if (kept == 0) {
        noSamples();
        return InstrumentRead;
    }

    instrumentsWithSamples++;
    const zp_uword e = (zp_uword)instrumentsWithSamples;
    TEnvelope venv, penv;
    buildEnvelope(venv, area + 96, area[192], area[194], area[195], area[196], area[200]);
    buildEnvelope(penv, area + 144, area[193], area[197], area[198], area[199], area[201]);
    if (!XModule::addEnvelope(m.venvs, venv, m.numVEnvsAllocated, m.numVEnvs) ||
        !XModule::addEnvelope(m.penvs, penv, m.numPEnvsAllocated, m.numPEnvs))
        return InstrumentFailed;

    const zp_ubyte vibType = area[202], vibSweep = area[203], vibDepth = area[204], vibRate = area[205];
    const zp_uword fadeout = LittleEndian::GET_WORD(area + 206);

    for (int j = 0; j < kept; j++) {
        TXMSample& s = m.smp[SamplesPerInstrument * i + j];
        s.flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
        s.venvnum = s.penvnum = e;
        s.vibtype = vibType;
        s.vibsweep = vibSweep;
        s.vibrate = vibRate;
        s.vibdepth = (zp_ubyte)(vibDepth * 2);
        s.volfade = (zp_uword)(fadeout * 2);
        s.samplen = f.readDword();
        s.loopstart = f.readDword();
        s.looplen = f.readDword();
        const zp_ubyte vol = f.readByte();
        s.vol = XModule::vol64to255(vol > 64 ? 64 : vol);
        s.finetune = (zp_sbyte)f.readByte();
        s.type = f.readByte();
        s.pan = f.readByte();
        s.relnote = (zp_sbyte)f.readByte();
        s.res = f.readByte();
        f.read(s.name, 1, 22);
        char line[40];
        XModule::convertStr(line, s.name, 23, false);
        if (line[0])
            m.addSongMessageLine(line);
    }
    for (int j = kept; j < numSamples; j++) {
        zp_ubyte header[SampleHeaderSize];
        std::memset(header, 0, sizeof header);
        f.read(header, 1, SampleHeaderSize);
        const zp_uint32 length = LittleEndian::GET_DWORD(header);
        if (length == 0)
            continue;
        const bool adpcm = version == 0x0104 && header[17] == 0xAD && !(header[14] & 0x10);
        data.skippedDataBytes += adpcm ? 16 + ((uint64_t)length + 1) / 2 : length;
    }

    for (int n = 0; n < 96; n++) {
        const zp_ubyte b = area[n];
        ins.snum[n] = (zp_sword)(SamplesPerInstrument * i + (b < kept ? b : 0));
    }
    data.numSamples = kept;
    return InstrumentRead;
}

zp_sint32 XMReader::readSampleData(int i)
{
    const InstrumentData& data = instruments[i];
    for (int j = 0; j < data.numSamples; j++) {
        const int slot = SamplesPerInstrument * i + j;
        TXMSample& s = m.smp[slot];
        if (s.samplen) {
            const zp_uint32 bytes = s.samplen;
            if (s.is16Bit()) {
                s.samplen /= 2;
                s.loopstart /= 2;
                s.looplen /= 2;
            }
            int flags8 = XModule::SampleDataDelta;
            // 16-bit ADPCM does not exist; such data is read as plain deltas so
            // the stream stays in step.
            const bool adpcm = version == 0x0104 && s.res == 0xAD && !s.is16Bit();
            if (adpcm)
                flags8 = XModule::SampleDataADPCM;
            if (m.loadModuleSample(f, slot, flags8, XModule::SampleData16Bit | XModule::SampleDataDelta, bytes) != 0)
                return Results::Corrupt;
            if (adpcm)
                s.res = 0;
        }
        if (slot == XModule::MAXSAMPLES - 1)
            return Results::Corrupt;
    }
    if (data.skippedDataBytes)
        skip(f, data.skippedDataBytes);
    return 0;
}

} // namespace

const char* LoaderXM::identifyModule(const zp_ubyte* buffer)
{
    return std::memcmp(buffer, "Extended Module:", 16) == 0 ? "XM" : nullptr;
}

zp_sint32 LoaderXM::load(XMFileBase& f, XModule* module)
{
    module->cleanUp();
    if (!module->instr || !module->smp || !module->phead)
        return Results::OutOfMemory;
    XMReader reader(f, *module);
    return reader.load();
}
