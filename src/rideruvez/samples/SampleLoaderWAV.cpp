/*
 * Reads a RIFF WAVE file into a sample record and writes a record back as mono PCM. A load walks
 * the chunks in file order; the format chunk has to come first, since its channel count, bit width
 * and coding decide how the sound is decoded. Decoded frames and loop data stay in locals until
 * the walk ends, and only then is the record changed, so a refused file leaves it as it was. On
 * success each chunk parser leaves the stream at the next chunk header, which the walk relies on.
 * Saving builds all headers in one block and writes the frames after it.
 */
#include "samples/SampleLoaderWAV.h"

#include "mixer/OutputBlock.h"
#include "module/XMFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

const char* const SampleLoaderWAV::channelNames[2] = {"Left", "Right"};

namespace {

const zp_uword formatPCM = 1;
const zp_uword formatFloat = 3;
const zp_uword formatExtensible = 0xFFFE;

inline zp_uint32 le32(const zp_ubyte* p)
{
    // Each byte is widened before its shift; p[3] << 24 on a plain int would reach the sign bit
    // for bytes of 128 and up.
    return (zp_uint32)p[0] | ((zp_uint32)p[1] << 8) | ((zp_uint32)p[2] << 16) | ((zp_uint32)p[3] << 24);
}

inline zp_sword le16s(const zp_ubyte* p)
{
    // The word is built unsigned and then reinterpreted, so FF FF gives -1. Callers that want an
    // unsigned field cast the result back.
    return (zp_sword)(zp_uword)(p[0] | (p[1] << 8));
}

// Chunk contents are padded to an even size.
inline uint64_t chunkEnd(uint64_t contentStart, zp_uint32 size)
{
    // Summed in 64 bits: a declared size of 0xFFFFFFFF then lies beyond the file instead of
    // wrapping to a small offset and sending the walk backwards. Five bytes of content at 44 end
    // at 50.
    return contentStart + size + (size & 1);
}

// To the next chunk, or to the end of a file that ends inside this one.
void seekPastChunk(XMFile& f, uint64_t contentStart, zp_uint32 size)
{
    const uint64_t next = chunkEnd(contentStart, size);
    if (next < f.size())
        f.seek((unsigned int)next, XMFileBase::SeekOffsetTypeStart);
    else
        f.seek(0, XMFileBase::SeekOffsetTypeEnd);
}

bool readChunkHeader(XMFile& f, char id[4], zp_uint32& size)
{
    if (f.read(id, 1, 4) != 4)
        return false;
    zp_ubyte s[4];
    if (f.read(s, 1, 4) != 4)
        return false;
    size = le32(s);
    return true;
}

inline int floatToSample(zp_uint32 bits)
{
    float v;
    // Copying the bytes reinterprets them without breaking the aliasing rules. NaN is caught first
    // because it fails both range tests below and has no defined conversion to int.
    memcpy(&v, &bits, sizeof v);
    if (std::isnan(v))
        return 0;
    // Full scale maps to 32767 and louder input saturates: 0.5 gives 16383 after truncation, -1.0
    // gives -32767, and 1.5 gives 32767.
    const float scaled = v * 32767.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return (int)scaled;
}

} // namespace

const char* SampleLoaderWAV::getChannelName(int channel)
{
    return stereoChannelName(channel, channelNames);
}

zp_sint32 SampleLoaderWAV::parseFMTChunk(XMFile& f, TWAVHeader& header)
{
    const uint64_t start = f.pos();
    const zp_uint32 size = header.chunkSize;
    if (size < 16)
        return Results::Unsupported;
    // Zeroed, so fields that a truncated file does not deliver read as 0 and fail the checks on
    // coding, channels or bits below. At most 40 bytes are taken, however long the chunk claims to
    // be.
    zp_ubyte fmt[40] = {};
    f.read(fmt, 1, size < sizeof fmt ? (int)size : (int)sizeof fmt);
    header.formatTag = (zp_uword)le16s(fmt);
    header.numChannels = (zp_uword)le16s(fmt + 2);
    header.sampleRate = le32(fmt + 4);
    header.bytesPerSecond = le32(fmt + 8);
    header.blockAlign = (zp_uword)le16s(fmt + 12);
    header.bitsPerSample = (zp_uword)le16s(fmt + 14);
    // The extensible form names its coding in the first word of the sub-format.
    if (header.formatTag == formatExtensible && size >= 40)
        header.formatTag = (zp_uword)le16s(fmt + 24);
    if (header.formatTag != formatPCM && header.formatTag != formatFloat)
        return Results::Unsupported;
    if (header.numChannels != 1 && header.numChannels != 2)
        return Results::Unsupported;
    // parseDATAChunk divides by bits / 8 and switches on these four widths, so no other width may
    // get past this point.
    const int bits = header.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Results::Unsupported;
    seekPastChunk(f, start, size);
    return 0;
}

zp_sint32 SampleLoaderWAV::findFMTChunk(XMFile& f, TWAVHeader& header)
{
    char id[4];
    zp_ubyte b[4];
    if (f.read(id, 1, 4) != 4 || memcmp(id, "RIFF", 4) != 0)
        return Results::Unsupported;
    f.read(b, 1, 4);
    header.riffSize = le32(b);
    if (f.read(id, 1, 4) != 4 || memcmp(id, "WAVE", 4) != 0)
        return Results::Unsupported;

    // The walk is bounded by the real file size, not by the RIFF size. Each round consumes at
    // least the 8 header bytes, so even chunks of size 0 cannot keep it going forever.
    const uint64_t fileSize = f.size();
    while (f.pos() < fileSize) {
        zp_uint32 size;
        if (!readChunkHeader(f, id, size))
            return Results::Unsupported;
        header.chunkSize = size;
        if (memcmp(id, "fmt ", 4) == 0)
            return parseFMTChunk(f, header);
        // Other chunks ahead of the format chunk are stepped over, a data chunk among them;
        // loadSample goes on from behind the format chunk and does not come back to those.
        const uint64_t next = chunkEnd(f.pos(), size);
        if (next >= fileSize)
            return Results::Unsupported;
        f.seek((unsigned int)next, XMFileBase::SeekOffsetTypeStart);
    }
    return Results::Unsupported;
}

zp_sint32 SampleLoaderWAV::getNumChannels()
{
    // Opens the file on its own and reads no further than the format chunk. A nonzero answer
    // therefore does not promise that loadSample will find sound.
    XMFile f(fileName, false);
    if (!f.isOpen())
        return 0;
    TWAVHeader header = {};
    if (findFMTChunk(f, header) != 0)
        return 0;
    return header.numChannels;
}

zp_sint32 SampleLoaderWAV::parseSMPLChunk(XMFile& f, const TWAVHeader& header, TSamplerChunk& sampler,
                                          TSampleLoop& loop)
{
    const uint64_t start = f.pos();
    const zp_uint32 size = header.chunkSize;
    // Zero-filled, so a chunk too short to reach the loop count at offset 28 reads as having no
    // loops.
    zp_ubyte b[60] = {};
    const zp_uint32 head = size < 36 ? size : 36;
    f.read(b, 1, (int)head);
    // The nine 32-bit values are stored through one running pointer, so the members of
    // TSamplerChunk must keep file order and have nothing between them. The same holds for the six
    // of TSampleLoop.
    zp_uint32* s = &sampler.manufacturer;
    for (int i = 0; i < 9; i++)
        s[i] = le32(b + i * 4);
    if (sampler.numSampleLoops && size > 36) {
        // Only the first loop record, 24 bytes from offset 36, is read; further ones are passed
        // over by the seek at the end.
        const zp_uint32 more = size - 36 < 24 ? size - 36 : 24;
        f.read(b + 36, 1, (int)more);
        zp_uint32* l = &loop.identifier;
        for (int i = 0; i < 6; i++)
            l[i] = le32(b + 36 + i * 4);
    }
    seekPastChunk(f, start, size);
    return 0;
}

zp_sint32 SampleLoaderWAV::parseDATAChunk(XMFile& f, const TWAVHeader& header, zp_sint32 channel, TDecoded& out)
{
    const uint64_t start = f.pos();
    const uint64_t fileSize = f.size();
    zp_uint32 d = header.chunkSize;
    // Only what the file holds belongs to the sample.
    const uint64_t left = start < fileSize ? fileSize - start : 0;
    if (d > left)
        d = (zp_uint32)left;
    // An empty chunk adds nothing; one that declares sound the file does
    // not hold a single frame of is damaged.
    if (header.chunkSize == 0)
        return 0;

    const int bits = header.bitsPerSample;
    const int bytesPerValue = bits / 8;
    const bool stereo = header.numChannels == 2;
    // Incomplete values and frames at the end are dropped: 10 bytes of 16-bit stereo make 5 values
    // and 2 frames.
    const zp_uint32 values = d / bytesPerValue;
    const zp_uint32 frames = stereo ? values / 2 : values;
    // Samples are held in 8 or 16 bits, so 24- and 32-bit input is reduced to 16.
    const bool is16 = bits != 8;
    if (frames == 0)
        return Results::Unsupported;

    zp_ubyte* data = module->allocSampleMem(is16 ? frames * 2 : frames);
    if (!data)
        return Results::Corrupt;

    // Mono 8- and 16-bit data already have the record's layout, so the general reader fills the
    // buffer directly. Stereo and wider data need a raw copy to pick values from.
    if (!stereo && bits == 8) {
        XModule::loadSample(f, data, frames, frames, XModule::SampleDataUnsigned);
    } else if (!stereo && bits == 16) {
        XModule::loadSample(f, data, frames * 2, frames, XModule::SampleData16Bit);
    } else {
        const zp_uint32 used = values * bytesPerValue;
        zp_ubyte* raw = new (std::nothrow) zp_ubyte[used ? used : 1];
        if (!raw) {
            module->freeSampleMem(data, true);
            return Results::Corrupt;
        }
        memset(raw, 0, used);
        f.read(raw, 1, (int)used);

        const bool isFloat = header.formatTag == formatFloat && bits == 32;
        auto value = [&](zp_uint32 index) -> int {
            const zp_ubyte* p = raw + (size_t)index * bytesPerValue;
            switch (bits) {
            case 8:
                return (signed char)(p[0] ^ XModule::UnsignedFlip8);
            case 16:
                return le16s(p);
            case 24:
                // Little-endian data keep their high bytes last, so skipping the first byte drops
                // the low 8 bits: 56 34 12 becomes 0x1234. For 32-bit integers the first two bytes
                // are skipped.
                return le16s(p + 1);
            default:
                return isFloat ? floatToSample(le32(p)) : le16s(p + 2);
            }
        };

        signed char* out8 = (signed char*)data;
        zp_sword* out16 = (zp_sword*)data;
        for (zp_uint32 i = 0; i < frames; i++) {
            const int v = stereo ? stereoValue(value(i * 2), value(i * 2 + 1), channel) : value(i);
            if (is16)
                out16[i] = (zp_sword)v;
            else
                out8[i] = (signed char)v;
        }
        delete[] raw;
    }

    // When a file has several data chunks, the last one with sound wins. On an error out is left
    // untouched, so an earlier buffer still belongs to the caller, which frees it.
    if (out.data)
        module->freeSampleMem(out.data, true);
    out.data = data;
    out.frames = frames;
    out.is16 = is16;

    // The declared size is used here, not the clamped one, so a truncated chunk puts the stream at
    // the end and finishes the walk.
    seekPastChunk(f, start, header.chunkSize);
    return 0;
}

zp_sint32 SampleLoaderWAV::loadSample(zp_sint32 sampleIndex, zp_sint32 channel)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return Results::Unsupported;
    XMFile f(fileName, false);
    if (!f.isOpen())
        return Results::Unsupported;
    TWAVHeader header = {};
    if (findFMTChunk(f, header) != 0)
        return Results::Unsupported;

    TSamplerChunk sampler = {};
    TSampleLoop loop = {};
    TDecoded decoded;
    bool foundLoop = false;

    const uint64_t fileSize = f.size();
    char id[4];
    zp_uint32 size;
    while (f.pos() < fileSize && readChunkHeader(f, id, size)) {
        header.chunkSize = size;
        if (memcmp(id, "data", 4) == 0) {
            const zp_sint32 result = parseDATAChunk(f, header, channel, decoded);
            if (result < 0) {
                if (decoded.data)
                    module->freeSampleMem(decoded.data, true);
                return result;
            }
        } else if (memcmp(id, "smpl", 4) == 0) {
            parseSMPLChunk(f, header, sampler, loop);
            foundLoop = true;
        } else {
            const uint64_t next = chunkEnd(f.pos(), size);
            if (next >= fileSize)
                break;
            f.seek((unsigned int)next, XMFileBase::SeekOffsetTypeStart);
        }
    }
    // Without a data chunk, or a frame in one, the file holds no sound, and
    // the record keeps its own.
    if (!decoded.data)
        return Results::Unsupported;

    // From here on nothing fails. The decoded buffer passes to the record, and the fields below
    // are set to match it.
    replaceSampleData(*smp, decoded.data);
    smp->samplen = decoded.frames;
    smp->type = decoded.is16 ? 0x10 : 0;
    smp->loopstart = 0;
    smp->looplen = 0;
    nameToSample(preferredSampleName, smp);
    signed char finetune = 0, relnote = 0;
    XModule::convertc4spd(header.sampleRate, &finetune, &relnote);
    smp->finetune = finetune;
    smp->relnote = relnote;
    smp->flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
    smp->vol = 255;
    smp->pan = 128;

    if (foundLoop && sampler.numSampleLoops) {
        const zp_uint32 start = loop.start;
        // A loop end beyond the sound is cut to the sample length: start 1000 and end 9000 in 8000
        // frames give a loop length of 7000. A start at or past the end leaves the sample
        // unlooped.
        const zp_uint32 end = loop.end < smp->samplen ? loop.end : smp->samplen;
        if (start < end) {
            smp->loopstart = start;
            smp->looplen = end - start;
            if (loop.type == 0)
                smp->type |= 1;
            else if (loop.type == 1)
                smp->type |= 2;
        }
    }
    return 0;
}

zp_sint32 SampleLoaderWAV::saveSample(const char* outName, zp_sint32 sampleIndex)
{
    // Checked before the file is opened for writing, so a bad index does not touch the output
    // file.
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return -1;
    XMFile f(outName, true);
    if (!f.isOpen())
        return -1;

    const bool is16 = (smp->type & 0x10) != 0;
    const zp_uint32 bytesPerSample = is16 ? 2 : 1;
    const zp_uint32 frames = smp->sample ? smp->samplen : 0;
    const zp_uint32 dataBytes = frames * bytesPerSample;
    const zp_uint32 pad = dataBytes & 1;
    const bool loops = (smp->type & 3) != 0;
    const zp_uint32 rate = (zp_uint32)XModule::getc4spd(smp->relnote, smp->finetune);

    OutputBlock b(128);
    b.text("RIFF", 4);
    // The RIFF size counts what follows it: 4 for the form name, 24 for the format chunk and 8 for
    // the data header make 36, and a loop chunk adds 8 + 60. A looped 8-bit sample of 101 frames
    // gives 36 + 101 + 1 + 68 = 206.
    b.dword(36 + dataBytes + pad + (loops ? 68 : 0));
    b.text("WAVE", 4);
    b.text("fmt ", 4);
    b.dword(16);
    b.word(formatPCM);
    b.word(1);
    b.dword(rate);
    b.dword(rate * bytesPerSample);
    b.word(bytesPerSample);
    b.word(bytesPerSample * 8);
    if (loops) {
        b.text("smpl", 4);
        b.dword(60);
        b.dword(0);
        b.dword(0);
        // The sample period is in nanoseconds: a rate of 8363 gives 119574. A rate of 0 must not
        // reach the division.
        b.dword(rate ? 1000000000u / rate : 0);
        b.dword(0);
        b.dword(0);
        b.dword(0);
        b.dword(0);
        b.dword(1);
        b.dword(0);
        b.dword(0);
        b.dword((smp->type & 3) == 2 ? 1 : 0);
        b.dword(smp->loopstart);
        b.dword(smp->loopstart + smp->looplen);
        b.dword(0);
        b.dword(0);
    }
    b.text("data", 4);
    // The pad byte is counted in the RIFF size but not here, as the chunk format requires.
    b.dword(dataBytes);
    b.writeTo(f);

    // 8-bit WAV data are unsigned: the flip that reads them writes them.
    writeFrames(f, *smp, XModule::UnsignedFlip8, true);

    return f.close() ? 0 : -1;
}
