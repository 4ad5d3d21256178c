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

} // namespace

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
    zp_uint32 size;
    while (r.next(id, size)) {
        if (memcmp(id, "FORM", 4) == 0) {
            char type[4] = {};
            f.read(type, 1, 4);
            form = isSampleForm(type, is16);
        } else {
            vhdr |= memcmp(id, "VHDR", 4) == 0;
            body |= memcmp(id, "BODY", 4) == 0;
            r.skipTo(f.pos(), size);
        }
        r.skipPad(size);
        if (form && vhdr && body)
            return 1;
    }
    return 0;
}

zp_sint32 SampleLoaderIFF::loadSample(zp_sint32 sampleIndex, zp_sint32)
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
    bool form = false, vhdr = false, bodyTaken = false, is16 = false;
    ByteBuffer nameText, annoText, body;
    zp_uint32 oneShot = 0, repeat = 0, cycle = 0, volume = 0;
    zp_uword rate = 0;
    int compression = 0;

    zp_uint32 size;
    while (!(form && vhdr && bodyTaken) && r.next(id, size)) {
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
        } else if (memcmp(id, "BODY", 4) == 0 && vhdr) {
            const uint64_t left = r.left();
            const zp_uint32 n = size < left ? size : (zp_uint32)left;
            // A body that declares bytes of which the file holds none is
            // damaged, not silence.
            if (size > 0 && n == 0)
                return Results::Unsupported;
            if (compression == 0) {
                // A one-shot part longer than the body pads it with silence,
                // at most 64 KiB of it: only damaged files declare more.
                const zp_uint32 padded = oneShot - n < maxSilence ? oneShot : n + maxSilence;
                const zp_uint32 length = n > oneShot ? n : padded;
                if (!body.allocate(length))
                    return Results::Corrupt;
                f.read(body.data(), 1, (int)n);
                bodyTaken = true;
            } else if ((compression == 1 || compression == 2) && !is16) {
                ByteBuffer packed;
                if (!packed.allocate(n))
                    return Results::Corrupt;
                f.read(packed.data(), 1, (int)n);
                // Too short to hold the start value: an empty body.
                const size_t values = n >= 2 ? 2 * ((size_t)n - 2) : 0;
                if (!body.allocate(values))
                    return Results::Corrupt;
                if (values) {
                    const signed char* table = deltaTables[compression - 1];
                    zp_ubyte x = packed.data()[1];
                    zp_ubyte* out = body.data();
                    for (zp_uint32 i = 2; i < n; i++) {
                        const zp_ubyte codes = packed.data()[i];
                        x = (zp_ubyte)(x + table[codes >> 4]);
                        *out++ = x;
                        x = (zp_ubyte)(x + table[codes & 0x0F]);
                        *out++ = x;
                    }
                }
                bodyTaken = true;
            } else if (compression != 1 && compression != 2) {
                body.clear();
                bodyTaken = false;
            }
            r.skipTo(start, size);
        } else {
            r.skipTo(start, size);
        }
        r.skipPad(size);
    }
    if (!form || !vhdr || !bodyTaken)
        return Results::Unsupported;

    const zp_uint32 frames = (zp_uint32)(is16 ? body.size() / 2 : body.size());
    zp_ubyte* data = module->allocSampleMem(is16 ? frames * 2 : frames);
    if (!data)
        return Results::Corrupt;
    if (is16) {
        const zp_ubyte* in = body.data();
        zp_sword* out = (zp_sword*)data;
        for (zp_uint32 i = 0; i < frames; i++)
            out[i] = (zp_sword)(zp_uword)(in[i * 2] | (in[i * 2 + 1] << 8));
    } else if (frames) {
        memcpy(data, body.data(), frames);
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
    const bool loops = (smp->type & 3) != 0;
    int rate = XModule::getc4spd(smp->relnote, smp->finetune);
    // The field has 16 bits.
    if (rate > 65535)
        rate = 65535;
    if (rate < 0)
        rate = 0;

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
    b.wordBE((unsigned int)rate);
    b.byte(1);
    b.byte(0);
    b.dwordBE((zp_uint32)smp->vol * 65536 / 255);
    b.text("BODY", 4);
    b.dwordBE(d);
    b.writeTo(f);

    writeFrames(f, *smp, 0, true);

    return f.close() ? 0 : -1;
}
