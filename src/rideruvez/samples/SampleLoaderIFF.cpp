#include "samples/SampleLoaderIFF.h"

#include "module/ByteBuffer.h"
#include "mixer/OutputBlock.h"
#include "module/XMFile.h"

#include <cstdint>
#include <cstring>

namespace {

const zp_uint32 maxSilence = 65536;

const signed char deltaTables[2][16] = {
    {-34, -21, -13, -8, -5, -3, -2, -1, 0, 1, 2, 3, 5, 8, 13, 21},
    {-128, -64, -32, -16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16, 32, 64},
};

inline zp_uint32 be32(const zp_ubyte* p)
{
    return ((zp_uint32)p[0] << 24) | ((zp_uint32)p[1] << 16) | ((zp_uint32)p[2] << 8) | p[3];
}

inline zp_uword be16(const zp_ubyte* p)
{
    return (zp_uword)((p[0] << 8) | p[1]);
}

struct ChunkReader
{
    XMFile& f;
    uint64_t fileSize;

    bool next(char id[4], zp_uint32& size)
    {
        zp_ubyte h[8];
        if (f.read(h, 1, 8) != 8)
            return false;
        memcpy(id, h, 4);
        size = be32(h + 4);
        return true;
    }
    uint64_t left() const
    {
        const uint64_t p = f.pos();
        return p < fileSize ? fileSize - p : 0;
    }
    // Moves to the chunk after the one whose content starts at start.
    void skipTo(uint64_t start, zp_uint32 size)
    {
        const uint64_t end = start + size;
        if (end < fileSize)
            f.seek((unsigned int)end, XMFileBase::SeekOffsetTypeStart);
        else
            f.seek(0, XMFileBase::SeekOffsetTypeEnd);
    }
    void skipPad(zp_uint32 size)
    {
        if (size & 1)
            f.readByte();
    }
};

bool isSampleForm(const char type[4], bool& is16)
{
    if (memcmp(type, "8SVX", 4) == 0) {
        is16 = false;
        return true;
    }
    if (memcmp(type, "16SV", 4) == 0) {
        is16 = true;
        return true;
    }
    return false;
}

// The CHAN chunk names the speakers the body holds a part for, one bit each:
// 2 (left) or 4 (right) for a mono sound, 6 for both sides; sox writes 15 for
// four. A value that names none is a mono sound too.
const zp_uint32 speakerBits = 15;

int readChannels(XMFile& f, zp_uint32 size)
{
    zp_ubyte c[4] = {};
    f.read(c, 1, size < 4 ? (int)size : 4);
    int channels = 0;
    for (zp_uint32 bits = be32(c) & speakerBits; bits; bits >>= 1)
        channels += bits & 1;
    return channels ? channels : 1;
}

// One side's sound from the `held` bytes the file holds of that side's part
// of the body: plain bytes, or with a delta table the second byte as the start
// value and two codes in each byte after it. Fills at most `length` bytes of
// `out`, which the caller zeroed.
void decodeSide(const zp_ubyte* in, zp_uint32 held, const signed char* table, zp_ubyte* out, size_t length)
{
    if (!table) {
        memcpy(out, in, held < length ? held : length);
        return;
    }
    if (held < 2)
        return;
    zp_ubyte x = in[1];
    size_t k = 0;
    for (zp_uint32 i = 2; i < held && k < length; i++) {
        x = (zp_ubyte)(x + table[in[i] >> 4]);
        out[k++] = x;
        if (k < length) {
            x = (zp_ubyte)(x + table[in[i] & 0x0F]);
            out[k++] = x;
        }
    }
}

// The sides a BODY chunk decodes into: one, or left and right for a stereo
// sound, whose body holds all of the left side and then all of the right.
struct Body
{
    ByteBuffer side[2];
    int sides = 0;

    void clear()
    {
        side[0].clear();
        side[1].clear();
        sides = 0;
    }
    zp_uint32 bytes() const { return sides ? (zp_uint32)side[0].size() : 0; }

    // The chunk's `size` bytes, of which `raw` holds the `held` the file has.
    // Each side is half the chunk's declared size, so a file that ends early
    // loses the end of the right side, not the place where it begins.
    zp_sint32 take(const zp_ubyte* raw, zp_uint32 held, zp_uint32 size, bool stereo, bool is16, int compression,
                   zp_uint32 oneShot)
    {
        clear();
        const int count = stereo ? 2 : 1;
        const zp_uint32 part = size / count;
        zp_uint32 partHeld[2] = {};
        for (int k = 0; k < count; k++) {
            const zp_uint32 from = part * (zp_uint32)k;
            partHeld[k] = held > from ? (held - from < part ? held - from : part) : 0;
            // A side the body declares and the file holds not one frame of
            // is damaged, not silence.
            if (partHeld[k] < (is16 ? 2u : 1u))
                return Results::Unsupported;
        }
        const signed char* table = compression ? deltaTables[compression - 1] : nullptr;
        size_t length;
        if (table) {
            length = partHeld[0] >= 2 ? 2 * ((size_t)partHeld[0] - 2) : 0;
        } else {
            // A one-shot part longer than the body pads it with silence, at
            // most 64 KiB of it: only damaged files declare more.
            const zp_uint32 n = partHeld[0];
            length = n > oneShot ? n : (oneShot - n < maxSilence ? oneShot : n + maxSilence);
        }
        for (int k = 0; k < count; k++) {
            if (!side[k].allocate(length)) {
                clear();
                return Results::OutOfMemory;
            }
            decodeSide(raw + (size_t)part * k, partHeld[k], table, side[k].data(), length);
        }
        sides = count;
        return 0;
    }
};

// The C-4 rate the sample plays at, before the header's field has its say.
int c4Rate(const TXMSample& smp)
{
    return XModule::getc4spd(smp.relnote, smp.finetune);
}

} // namespace

const char* const SampleLoaderIFF::channelNames[2] = {"Left", "Right"};

const char* SampleLoaderIFF::getChannelName(int channel)
{
    return stereoChannelName(channel, channelNames);
}

zp_sint32 SampleLoaderIFF::getNumChannels()
{
    XMFile f(fileName, false);
    if (!f.isOpen())
        return 0;
    char id[4];
    if (f.read(id, 1, 4) != 4 || memcmp(id, "FORM", 4) != 0)
        return 0;
    f.seek(0, XMFileBase::SeekOffsetTypeStart);

    ChunkReader r{f, f.size()};
    bool form = false, vhdr = false, body = false, is16 = false;
    int channels = 1;
    zp_uint32 size;
    while (r.next(id, size)) {
        const uint64_t start = f.pos();
        if (memcmp(id, "FORM", 4) == 0) {
            char type[4] = {};
            f.read(type, 1, 4);
            form = isSampleForm(type, is16);
        } else {
            if (memcmp(id, "CHAN", 4) == 0)
                channels = readChannels(f, size);
            vhdr |= memcmp(id, "VHDR", 4) == 0;
            body |= memcmp(id, "BODY", 4) == 0;
            r.skipTo(start, size);
        }
        r.skipPad(size);
        if (form && vhdr && body)
            return channels <= 2 ? channels : 0;   // more are refused, as in a WAV file
    }
    return 0;
}

zp_sint32 SampleLoaderIFF::loadSample(zp_sint32 sampleIndex, zp_sint32 channel)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return Results::Unsupported;
    XMFile f(fileName, false);
    if (!f.isOpen())
        return Results::Unsupported;
    char id[4];
    if (f.read(id, 1, 4) != 4 || memcmp(id, "FORM", 4) != 0)
        return Results::Unsupported;
    f.seek(0, XMFileBase::SeekOffsetTypeStart);

    ChunkReader r{f, f.size()};
    bool form = false, vhdr = false, is16 = false;
    int channels = 1;
    ByteBuffer nameText, annoText;
    Body body;
    zp_uint32 oneShot = 0, repeat = 0, cycle = 0, volume = 0;
    zp_uword rate = 0;
    int compression = 0;

    zp_uint32 size;
    while (!(form && vhdr && body.sides) && r.next(id, size)) {
        const uint64_t start = f.pos();
        if (memcmp(id, "FORM", 4) == 0) {
            char type[4] = {};
            f.read(type, 1, 4);
            if (isSampleForm(type, is16))
                form = true;
        } else if (memcmp(id, "NAME", 4) == 0 || memcmp(id, "ANNO", 4) == 0) {
            ByteBuffer& text = id[0] == 'N' ? nameText : annoText;
            const uint64_t left = r.left();
            const zp_uint32 n = size < left ? size : (zp_uint32)left;
            if (!text.allocate((size_t)n + 1))
                return Results::Corrupt;
            f.read(text.data(), 1, (int)n);
            r.skipTo(start, size);
        } else if (memcmp(id, "VHDR", 4) == 0) {
            if (size < 20)
                return Results::Unsupported;
            zp_ubyte v[20] = {};
            f.read(v, 1, 20);
            oneShot = be32(v);
            repeat = be32(v + 4);
            cycle = be32(v + 8);
            rate = be16(v + 12);
            compression = v[15];
            volume = be32(v + 16);
            vhdr = true;
            r.skipTo(start, size);
        } else if (memcmp(id, "CHAN", 4) == 0) {
            channels = readChannels(f, size);
            r.skipTo(start, size);
        } else if (memcmp(id, "BODY", 4) == 0 && vhdr) {
            // Of more sides than two none is taken, as of a WAV file of as many.
            if (channels > 2)
                return Results::Unsupported;
            const bool packed = compression == 1 || compression == 2;
            if (compression == 0 || (packed && !is16)) {
                // An empty body holds no sound, whatever the header declares.
                if (size == 0)
                    return Results::Unsupported;
                const uint64_t left = r.left();
                const zp_uint32 n = size < left ? size : (zp_uint32)left;
                ByteBuffer raw;
                if (!raw.allocate(n))
                    return Results::Corrupt;
                f.read(raw.data(), 1, (int)n);
                const zp_sint32 result = body.take(raw.data(), n, size, channels == 2, is16, compression, oneShot);
                if (result < 0)
                    return result;
            } else if (!packed) {
                body.clear();
            }
            r.skipTo(start, size);
        } else {
            r.skipTo(start, size);
        }
        r.skipPad(size);
    }
    if (!form || !vhdr || !body.sides)
        return Results::Unsupported;

    const zp_uint32 frames = is16 ? body.bytes() / 2 : body.bytes();
    // A packed body too short for a code.
    if (frames == 0)
        return Results::Unsupported;
    zp_ubyte* data = module->allocSampleMem(is16 ? frames * 2 : frames);
    if (!data)
        return Results::Corrupt;
    auto value = [&](int side, zp_uint32 i) -> int {
        const zp_ubyte* in = body.side[side].data();
        return is16 ? (zp_sword)(zp_uword)(in[i * 2] | (in[i * 2 + 1] << 8)) : (signed char)in[i];
    };
    for (zp_uint32 i = 0; i < frames; i++) {
        const int v = body.sides == 2 ? stereoValue(value(0, i), value(1, i), channel) : value(0, i);
        if (is16)
            ((zp_sword*)data)[i] = (zp_sword)v;
        else
            ((signed char*)data)[i] = (signed char)v;
    }

    replaceSampleData(*smp, data);
    smp->samplen = frames;
    smp->loopstart = is16 ? repeat / 2 : repeat;
    smp->looplen = is16 ? cycle / 2 : cycle;
    const uint64_t v = ((uint64_t)volume * 255) >> 16;
    smp->vol = (zp_ubyte)(v < 255 ? v : 255);
    smp->pan = 128;
    smp->flags = TXMSample::TakesVolume | TXMSample::TakesPanning;

    memset(smp->name, 0, sizeof smp->name);
    if (!nameText.empty())
        nameToSample((const char*)nameText.data(), smp);
    else if (!annoText.empty())
        nameToSample((const char*)annoText.data(), smp);
    else
        nameToSample(preferredSampleName, smp);

    smp->type = (zp_ubyte)((smp->looplen ? 1 : 0) | (is16 ? 0x10 : 0));
    signed char finetune = 0, relnote = 0;
    XModule::convertc4spd(rate, &finetune, &relnote);
    smp->finetune = finetune;
    smp->relnote = relnote;
    return 0;
}

zp_sint32 SampleLoaderIFF::saveSample(const char* outName, zp_sint32 sampleIndex)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return -1;
    XMFile f(outName, true);
    if (!f.isOpen())
        return -1;

    const bool is16 = (smp->type & 0x10) != 0;
    const zp_uint32 scale = is16 ? 2 : 1;
    const zp_uint32 frames = smp->sample ? smp->samplen : 0;
    const zp_uint32 d = frames * scale;
    const zp_uint32 pad = d & 1;
    // Any loop is written as a forward one (valuesLost says so).
    const bool loops = (smp->type & 3) != 0;
    const int c4 = c4Rate(*smp);
    const zp_uint32 rate = (valuesLost(*smp) & RateCut) ? maxRate : c4 < 0 ? 0 : (zp_uint32)c4;

    OutputBlock b(128);
    b.text("FORM", 4);
    b.dwordBE(70 + d + pad);
    b.text(is16 ? "16SV" : "8SVX", 4);
    b.text("NAME", 4);
    b.dwordBE(22);
    b.text(smp->name, 22);
    b.text("VHDR", 4);
    b.dwordBE(20);
    b.dwordBE(d);
    b.dwordBE(loops ? smp->loopstart * scale : 0);
    b.dwordBE(loops ? smp->looplen * scale : 0);
    b.wordBE(rate);
    b.byte(1);
    b.byte(0);
    b.dwordBE((zp_uint32)smp->vol * 65536 / 255);
    b.text("BODY", 4);
    b.dwordBE(d);
    b.writeTo(f);

    writeFrames(f, *smp, 0, true);

    return f.close() ? 0 : -1;
}

zp_sint32 SampleLoaderIFF::valuesLost(const TXMSample& sample)
{
    zp_sint32 lost = 0;
    if (sample.loopType() == 2)
        lost |= PingPongLoopLost;
    if (c4Rate(sample) > (int)maxRate)
        lost |= RateCut;
    return lost;
}
