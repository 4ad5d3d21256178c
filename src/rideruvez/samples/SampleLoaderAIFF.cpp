/*
 * Reads a sound file in two stages: scanFile collects the chunks into a Scan, and readable then
 * decides from the COMM bytes whether the sound can be loaded. The channel query runs the same
 * stages without keeping the sound bytes, so it accepts and refuses by the same tests as a load.
 * loadSample converts the big- or little-endian frames into native values and changes the record
 * only after the last check has passed.
 */
#include "samples/SampleLoaderAIFF.h"

#include "module/XMFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

const char* const SampleLoaderAIFF::channelNames[2] = {"Left", "Right"};

namespace {

inline zp_uint32 be32(const zp_ubyte* p)
{
    return ((zp_uint32)p[0] << 24) | ((zp_uint32)p[1] << 16) | ((zp_uint32)p[2] << 8) | p[3];
}

inline zp_sword be16s(const zp_ubyte* p)
{
    return (zp_sword)(zp_uword)((p[0] << 8) | p[1]);
}

inline zp_sword le16s(const zp_ubyte* p)
{
    return (zp_sword)(zp_uword)(p[0] | (p[1] << 8));
}

// IEEE 754 80-bit extended as whole hertz; nonsense rates come out 0.
zp_uint32 extendedToHz(const zp_ubyte* p)
{
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; i++)
        mantissa = (mantissa << 8) | p[2 + i];
    if (p[0] & 0x80)
        return 0;
    // The mantissa is a 64-bit integer scaled by two to the power of shift. For 44100 Hz the
    // exponent is 16398, so shift is -48, and the mantissa AC44000000000000 hex moved right by 48
    // bits gives AC44 hex, which is 44100.
    const int shift = exponent - 16383 - 63;
    if (shift >= 0)
        return mantissa ? 0xFFFFFFFFu : 0;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so rates this far below 1 Hz
    // return before the shift.
    if (shift <= -64)
        return 0;
    const uint64_t hz = mantissa >> -shift;
    return hz > 0xFFFFFFFFu ? 0xFFFFFFFFu : (zp_uint32)hz;
}

struct Scan
{
    bool formAcceptable = false;
    bool aifc = false;
    bool fver = false;
    bool comm = false;
    bool ssnd = false;
    zp_ubyte commData[22] = {};
    std::vector<zp_ubyte> sound;

    // A plain AIFF form needs only COMM and SSND, while an AIFC form must also have shown its FVER
    // chunk.
    bool complete() const { return (formAcceptable || (aifc && fver)) && comm && ssnd; }
};

// Walks the chunks, inside the FORM chunk as well; with readSound the SSND
// content is kept. Every read stays within its chunk.
bool scanFile(const char* fileName, Scan& s, bool readSound)
{
    XMFile f(fileName, false);
    if (!f.isOpen())
        return false;
    char id[4];
    if (f.read(id, 1, 4) != 4 || memcmp(id, "FORM", 4) != 0)
        return false;
    // The loop reads the FORM header again as its first chunk, which is where the form type is
    // picked up.
    f.seek(0, XMFileBase::SeekOffsetTypeStart);

    const uint64_t fileSize = f.size();
    bool formRead = false;
    for (;;) {
        zp_ubyte h[8];
        if (f.read(h, 1, 8) != 8)
            break;
        const zp_uint32 size = be32(h + 4);
        const uint64_t start = f.pos();
        // Chunks start on even offsets, so an odd size is followed by one pad byte: 5 bytes of
        // content move the next header 6 bytes on. The 64-bit sum cannot wrap, whatever size is
        // declared.
        uint64_t end = start + size + (size & 1);
        if (memcmp(h, "FORM", 4) == 0) {
            char type[4] = {};
            f.read(type, 1, 4);
            s.formAcceptable = memcmp(type, "AIFF", 4) == 0;
            s.aifc = memcmp(type, "AIFC", 4) == 0;
            formRead = true;
            // No seek here: the file position is just past the form type, where the first inner
            // chunk begins. Skipping by the FORM size would jump over all of them.
            continue;
        }
        if (memcmp(h, "COMM", 4) == 0) {
            const zp_uint32 n = size < sizeof s.commData ? size : (zp_uint32)sizeof s.commData;
            // Clearing first means a short chunk, or a second COMM after a longer one, leaves
            // zeros in the fields it lacks. readable relies on this when it takes a compression
            // type of four zeros as uncompressed.
            memset(s.commData, 0, sizeof s.commData);
            f.read(s.commData, 1, (int)n);
            s.comm = true;
        } else if (memcmp(h, "FVER", 4) == 0) {
            s.fver = true;
        } else if (memcmp(h, "SSND", 4) == 0) {
            if (readSound) {
                const uint64_t left = start < fileSize ? fileSize - start : 0;
                // The buffer is sized by what the file still holds, so a header that declares too
                // much does not cause a huge allocation.
                const zp_uint32 n = size < left ? size : (zp_uint32)left;
                s.sound.assign(n, 0);
                if (n)
                    f.read(s.sound.data(), 1, (int)n);
            }
            s.ssnd = true;
        }
        if (formRead && s.complete())
            return true;
        if (end >= fileSize)
            break;
        f.seek((unsigned int)end, XMFileBase::SeekOffsetTypeStart);
    }
    return formRead && s.complete();
}

// Whether the COMM chunk describes sound that is read: one or two channels of
// 8 or 16 bits, uncompressed (an AIFC file's "sowt" data little-endian).
bool readable(const Scan& s, bool& littleEndian)
{
    // The cast back to unsigned keeps a count of 8000 hex or more from turning negative.
    const int channels = (zp_uword)be16s(s.commData);
    const int bits = (zp_uword)be16s(s.commData + 6);
    littleEndian = false;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return false;
    if (!s.aifc)
        return true;
    const zp_ubyte* c = s.commData + 18;
    littleEndian = memcmp(c, "sowt", 4) == 0;
    const bool zero = !c[0] && !c[1] && !c[2] && !c[3];
    return littleEndian || zero || memcmp(c, "NONE", 4) == 0 || memcmp(c, "twos", 4) == 0;
}

} // namespace

const char* SampleLoaderAIFF::getChannelName(int channel)
{
    return stereoChannelName(channel, channelNames);
}

zp_sint32 SampleLoaderAIFF::getNumChannels()
{
    Scan s;
    bool littleEndian;
    // Sound that is not read is refused before any question on its channels,
    // as a WAV file's is.
    if (!scanFile(fileName, s, false) || !readable(s, littleEndian))
        return 0;
    return (zp_uword)be16s(s.commData);
}

zp_sint32 SampleLoaderAIFF::loadSample(zp_sint32 sampleIndex, zp_sint32 channel)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return Results::Unsupported;
    Scan s;
    if (!scanFile(fileName, s, true))
        return Results::Unsupported;

    bool littleEndian;
    if (!readable(s, littleEndian))
        return Results::Unsupported;
    const int channels = (zp_uword)be16s(s.commData);
    zp_uint32 frames = be32(s.commData + 2);
    const int bits = (zp_uword)be16s(s.commData + 6);

    // The frames the sound chunk really holds.
    const zp_uint32 offset = s.sound.size() >= 4 ? be32(s.sound.data()) : 0;
    // The SSND content opens with two 4-byte fields, offset and block size, and the frames start
    // offset bytes after them. The sum is 64-bit so that a huge offset cannot wrap to a small one.
    const uint64_t dataStart = 8 + (uint64_t)offset;
    const int frameBytes = channels * bits / 8;
    // readable has limited frameBytes to 1, 2 or 4, so the division is never by zero. With 108
    // bytes, offset 0 and 16-bit stereo, (108 - 8) / 4 leaves 25 frames, and a COMM count of 30 is
    // cut to 25.
    const uint64_t available = s.sound.size() > dataStart ? (s.sound.size() - dataStart) / frameBytes : 0;
    if (frames > available)
        frames = (zp_uint32)available;
    // No frame, announced or there: no sound to load, and the slot keeps its own.
    if (frames == 0)
        return Results::Unsupported;

    const bool is16 = bits == 16;
    zp_ubyte* data = module->allocSampleMem(is16 ? frames * 2 : frames);
    if (!data)
        return Results::Corrupt;

    const zp_ubyte* in = s.sound.data() + dataStart;
    // Takes an index in single values, not frames: stereo frame 3 is values 6 and 7.
    auto value = [&](zp_uint32 index) -> int {
        if (!is16)
            return (signed char)in[index];
        const zp_ubyte* p = in + (size_t)index * 2;
        return littleEndian ? le16s(p) : be16s(p);
    };
    for (zp_uint32 i = 0; i < frames; i++) {
        const int v = channels == 1 ? value(i) : stereoValue(value(i * 2), value(i * 2 + 1), channel);
        if (is16)
            ((zp_sword*)data)[i] = (zp_sword)v;
        else
            ((signed char*)data)[i] = (signed char)v;
    }

    replaceSampleData(*smp, data);
    smp->samplen = frames;
    smp->type = is16 ? 0x10 : 0;
    smp->loopstart = 0;
    smp->looplen = 0;
    nameToSample(preferredSampleName, smp);
    signed char finetune = 0, relnote = 0;
    XModule::convertc4spd(extendedToHz(s.commData + 8), &finetune, &relnote);
    smp->finetune = finetune;
    smp->relnote = relnote;
    return 0;
}

zp_sint32 SampleLoaderAIFF::saveSample(const char*, zp_sint32)
{
    return -9999;
}
