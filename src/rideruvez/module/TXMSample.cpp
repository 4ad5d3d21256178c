// Sample-memory blocks and the loop guards the mixer reads around sample data.
#include "module/XModule.h"

#include <cstring>
#include <new>

namespace {

// Head layout, counted from the block's start.
enum
{
    HeadSize = 0,          // 4 bytes
    HeadState = 4,         // 0 not prepared, 1 prepared, 2 prepared and changed since
    HeadType = 5,          // type & 0x13 at preparation
    HeadLoopEnd = 8,       // 4 bytes
    HeadSaved = 12,        // 8 bytes: the values the guard replaced
    HeadPreGuard = 20      // 8 bytes: the four positions before the data
};

inline zp_ubyte* head(zp_ubyte* data)
{
    return data - TXMSample::PaddedHeadSize;
}

inline const zp_ubyte* head(const zp_ubyte* data)
{
    return data - TXMSample::PaddedHeadSize;
}

inline zp_uint32 get32(const zp_ubyte* p)
{
    zp_uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void put32(zp_ubyte* p, zp_uint32 v)
{
    std::memcpy(p, &v, 4);
}

// Positions are sample indices and may be negative (the guard before the data).
struct SampleView
{
    zp_ubyte* data;
    bool is16;

    int get(long i) const
    {
        if (is16) {
            zp_sword v;
            std::memcpy(&v, data + i * 2, 2);
            return v;
        }
        return (zp_sbyte)data[i];
    }
    void set(long i, int v) const
    {
        if (is16) {
            const zp_sword w = (zp_sword)v;
            std::memcpy(data + i * 2, &w, 2);
        } else {
            data[i] = (zp_ubyte)v;
        }
    }
};

inline int getSaved(const zp_ubyte* h, int k, bool is16)
{
    if (is16) {
        zp_sword v;
        std::memcpy(&v, h + HeadSaved + k * 2, 2);
        return v;
    }
    return (zp_sbyte)h[HeadSaved + k];
}

inline void putSaved(zp_ubyte* h, int k, bool is16, int value)
{
    if (is16) {
        const zp_sword w = (zp_sword)value;
        std::memcpy(h + HeadSaved + k * 2, &w, 2);
    } else {
        h[HeadSaved + k] = (zp_ubyte)value;
    }
}

} // namespace

zp_ubyte* TXMSample::allocPaddedMem(unsigned int size)
{
    if (size > 0xFFFFFFFFu - (PaddedHeadSize + PaddedTailSize))
        return nullptr;
    zp_ubyte* block = new (std::nothrow) zp_ubyte[(size_t)size + PaddedHeadSize + PaddedTailSize];
    if (!block)
        return nullptr;
    std::memset(block, 0, PaddedHeadSize);
    std::memset(block + PaddedHeadSize + size, 0, PaddedTailSize);
    put32(block + HeadSize, size);
    return block + PaddedHeadSize;
}

void TXMSample::freePaddedMem(zp_ubyte* data)
{
    if (data)
        delete[] head(data);
}

zp_uint32 TXMSample::getPaddedMemSize(const zp_ubyte* data)
{
    return data ? get32(head(data) + HeadSize) : 0;
}

void TXMSample::restoreLoopArea()
{
    if (!sample)
        return;
    zp_ubyte* h = head(sample);
    const bool is16 = is16Bit();
    const bool wasIs16 = (h[HeadType] & 0x10) != 0;
    const zp_uint32 loopEnd = get32(h + HeadLoopEnd);
    const zp_uint32 width = is16 ? 2 : 1;
    // The tail keeps at least four positions at either width.
    const uint64_t limit = (uint64_t)get32(h + HeadSize) + PaddedTailSize;
    SampleView x{sample, is16};
    for (int k = 0; k < 4; k++) {
        const uint64_t p = (uint64_t)loopEnd + k;
        if ((p + 1) * width > limit)
            break;
        int v = getSaved(h, k, wasIs16);
        if (is16 && !wasIs16)
            v = (zp_sword)(v * 256);
        else if (!is16 && wasIs16)
            v = (zp_sbyte)(v >> 8);
        x.set((long)p, v);
    }
    h[HeadState] = 0;
}

void TXMSample::restoreOriginalState()
{
    if (sample && (head(sample)[HeadState] == 1 || head(sample)[HeadState] == 2))
        restoreLoopArea();
}

void TXMSample::postProcessSamples()
{
    // A length beyond the block (an inconsistent record) would make the guards
    // and the mixer run off the allocation.
    if (sample) {
        const zp_uint32 capacity = getPaddedMemSize(sample) / (is16Bit() ? 2 : 1);
        if (samplen > capacity)
            samplen = capacity;
    }

    if ((uint64_t)loopstart + looplen > samplen) {
        if (loopstart > samplen)
            loopstart = samplen;
        looplen = samplen - loopstart;
        if (looplen == 0)
            type &= ~3;
    }

    if (!sample)
        return;

    // The guards are built afresh every time: they copy the loop start and
    // the values around both ends, which change without the loop end or type
    // changing (a moved loop start, a tool over the first frames).
    zp_ubyte* h = head(sample);
    const zp_uint32 loopEnd = loopstart + looplen;
    if (h[HeadState] != 0)
        restoreLoopArea();

    const bool is16 = is16Bit();
    SampleView x{sample, is16};
    const long n = (long)samplen;
    const long L = (long)loopEnd;

    const int loop = type & 3;
    if (loop == 0) {
        for (int k = 0; k < 4; k++)
            x.set(-1 - k, x.get(k));
        for (int k = 0; k < 4; k++)
            x.set(n + k, x.get(n - 1 - k));
        return;
    }
    if (loop == 3)
        return;

    if (loop == 1) {
        for (int k = 0; k < 4; k++)
            x.set(-1 - k, x.get(L - 1 - k));
        for (int k = 0; k < 4; k++)
            putSaved(h, k, is16, x.get(L + k));
        h[HeadState] = 1;
        h[HeadType] = type & 0x13;
        put32(h + HeadLoopEnd, loopEnd);
        // Copied from the values as they were, also where the loop is
        // shorter than the guard.
        int start[4];
        for (int k = 0; k < 4; k++)
            start[k] = x.get((long)loopstart + k);
        for (int k = 0; k < 4; k++)
            x.set(L + k, start[k]);
    } else {
        for (int k = 0; k < 4; k++)
            x.set(-1 - k, x.get(k));
        for (int k = 0; k < 4; k++)
            putSaved(h, k, is16, x.get(L + k));
        h[HeadState] = 1;
        h[HeadType] = type & 0x13;
        put32(h + HeadLoopEnd, loopEnd);
        for (int k = 0; k < 4; k++)
            x.set(L + k, x.get(L - 1 - k));
    }
}

void TXMSample::smoothLooping()
{
    if (!sample || (type & 0x13) != 1 || samplen < 1024 || looplen < 33 ||
        (uint64_t)loopstart + looplen > samplen)
        return;
    // Blend the sample's own values, not a guard copy.
    restoreOriginalState();

    zp_sbyte* x = reinterpret_cast<zp_sbyte*>(sample);
    const zp_uint32 s = loopstart;
    const zp_uint32 L = loopstart + looplen;
    const float e = (x[s] + x[L]) * 0.5f;

    const zp_uint32 m = s < 8 ? s : 8;
    for (zp_uint32 k = 0; k < m; k++) {
        const float w = (float)k / (float)m;
        x[s - m + k] = (zp_sbyte)(int)(x[s - m + k] * (1.0f - w) + e * w);
    }
    for (int k = 0; k < 8; k++) {
        const float w = k / 8.0f;
        x[s + k] = (zp_sbyte)(int)(e * (1.0f - w) + x[s + k] * w);
    }
    for (int k = 0; k < 8; k++) {
        const float w = k / 8.0f;
        x[L - 8 + k] = (zp_sbyte)(int)(x[L - 8 + k] * (1.0f - w) + e * w);
    }
}

int TXMSample::getSampleValue(unsigned int index) const
{
    if (!sample)
        return 0;
    const zp_ubyte* h = head(sample);
    if (h[HeadState] != 0) {
        const zp_uint32 loopEnd = get32(h + HeadLoopEnd);
        if (index >= loopEnd && index - loopEnd < 4)
            return getSaved(h, (int)(index - loopEnd), (h[HeadType] & 0x10) != 0);
    }
    SampleView x{sample, is16Bit()};
    return x.get(index);
}

void TXMSample::setSampleValue(unsigned int index, int value)
{
    if (!sample)
        return;
    zp_ubyte* h = head(sample);
    if (h[HeadState] != 0) {
        const zp_uint32 loopEnd = get32(h + HeadLoopEnd);
        if (index >= loopEnd && index - loopEnd < 4) {
            putSaved(h, (int)(index - loopEnd), (h[HeadType] & 0x10) != 0, value);
            h[HeadState] = 2;
            return;
        }
        // The guard copies these positions (the loop start for a forward
        // loop, the loop's last values for the pre-guard and ping-pong).
        if ((index >= loopstart && index - loopstart < 4) || (index < loopEnd && loopEnd - index <= 4))
            h[HeadState] = 2;
    }
    SampleView x{sample, is16Bit()};
    x.set(index, value);
}

int TXMSample::getSampleValue(zp_ubyte* data, unsigned int index) const
{
    if (is16Bit()) {
        zp_sword v;
        std::memcpy(&v, data + (size_t)index * 2, 2);
        return v;
    }
    return data[index];
}

void TXMSample::setSampleValue(zp_ubyte* buffer, unsigned int index, int value) const
{
    SampleView x{buffer, is16Bit()};
    x.set(index, value);
}

void XModule::postProcessSamples(bool smoothLoops)
{
    const int n = header.smpnum < MAXSAMPLES ? header.smpnum : MAXSAMPLES;
    for (int i = 0; i < n; i++) {
        TXMSample& s = smp[i];
        if (s.samplen == 0) {
            if (s.sample)
                freeSampleMem(s.sample, false);
            s.sample = nullptr;
            continue;
        }
        if (smoothLoops && (s.type & 0x13) == 1)
            s.smoothLooping();
        s.postProcessSamples();
    }
}
