/*
 * Mixes a channel as its held sample value minus the part of its recent steps that, by the step
 * table, has not arrived yet. A slot keeps the last value and a newest-first list of steps between
 * blocks. A change of value adds an entry, and each output frame ages the entries by
 * ticksPerFrame. Nothing is heard until setNumChannels has made the slots.
 */
#include "resamplers/ResamplerAmiga.h"

#include "resamplers/AmigaStepTable.h"
#include "resamplers/ResamplerKernels.h"

#include <cstdio>
#include <cstring>

using namespace ResamplerKernels;

template <int N>
ResamplerAmiga<N>::ResamplerAmiga()
    : slotCount(0), stepLists(0), lastValues(0), stepCounts(0), ticksPerFrame(80), row(AmigaStepTable::rows()[N])
{
}

template <int N>
ResamplerAmiga<N>::~ResamplerAmiga()
{
    freeSlots();
}

// Leaves null pointers and a count of 0, so a second call does nothing.
template <int N>
void ResamplerAmiga<N>::freeSlots()
{
    for (zp_sint32 i = 0; stepLists && i < slotCount; i++)
        delete[] stepLists[i];
    delete[] stepLists;
    delete[] lastValues;
    delete[] stepCounts;
    stepLists = 0;
    lastValues = stepCounts = 0;
    slotCount = 0;
}

template <int N>
void ResamplerAmiga<N>::setFrequency(zp_sint32 mixFrequency)
{
    // Whole ticks only: 3546895 / 44100 gives 80, the value set by the constructor. A frequency of
    // 0 or less keeps the old value.
    if (mixFrequency > 0)
        ticksPerFrame = 3546895 / mixFrequency;
}

template <int N>
void ResamplerAmiga<N>::setNumChannels(zp_sint32 numChannels)
{
    freeSlots();
    if (numChannels < 0)
        numChannels = 0;
    // The extra slot serves indexes outside the channel range. New slots are zeroed, so earlier
    // steps are lost and each slot starts from a held value of 0.
    slotCount = numChannels + 1;
    stepLists = new StepEntry*[slotCount];
    lastValues = new zp_sint32[slotCount]();
    stepCounts = new zp_sint32[slotCount]();
    for (zp_sint32 i = 0; i < slotCount; i++)
        stepLists[i] = new StepEntry[ListLength]();
}

namespace {

template <class S>
inline zp_sint32 heldValue(const S* s, zp_sint32 i)
{
    return s[i];
}

} // namespace

template <int N>
void ResamplerAmiga<N>::addBlockNoCheck(zp_sint32* out, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const zp_sint32 d = signedStep(c, flags);
    const zp_sint32 p0 = c->position;
    zp_uint32 a = (zp_uint32)c->positionFraction;
    advanceBlock(c, d, count);
    if (slotCount == 0)
        return;

    // Scopes render with index -1 into a slot of their own.
    const zp_sint32 slot = (c->index >= 0 && c->index < slotCount - 1) ? c->index : slotCount - 1;
    StepEntry* list = stepLists[slot];
    zp_sint32 last = lastValues[slot];
    zp_sint32 active = stepCounts[slot];
    const bool wide = (flags & ChannelMixer::Sample16Bit) != 0;
    const zp_sbyte* s8 = c->sample;
    const zp_sword* s16 = (const zp_sword*)c->sample;
    const zp_sint32 gl = c->finalVolumeLeft >> 15, gr = c->finalVolumeRight >> 15;
    const zp_sint32 tpf = ticksPerFrame;
    zp_sint32 counterPos = c->resamplerPosition, counterFrac = c->resamplerFraction;

    for (zp_uint32 i = 0; i < count; i++) {
        const zp_sint32 idx = p0 + ((zp_sint32)a >> 16);
        const zp_sint32 v = wide ? (zp_sint32)s16[idx] : (zp_sint32)s8[idx];
        a += (zp_uint32)d;

        if (v != last) {
            // At most 31 entries are live, so this move stays inside the 32. When a 32nd arrives,
            // the count goes back to 31 and the oldest entry drops out.
            std::memmove(list + 1, list, sizeof(StepEntry) * (size_t)active);
            if (++active == ListLength) {
                std::fputs("AMIGA: Blep list truncated!\n", stderr);
                active = ListLength - 1;
            }
            list[0].level = v - last;
            list[0].age = (zp_uword)(((zp_uint32)((counterPos & 0xFFFF) + counterFrac) * (zp_uint32)tpf) >> 16);
            last = v;
        }

        zp_uint32 residual = 0;
        for (zp_sint32 j = 0; j < active; j++) {
            const zp_uint32 age = list[j].age;
            const zp_sint32 weight = age < (zp_uint32)MaxAge ? row[age] : 0;
            // A 16-bit level can reach 65535, and 65535 * 131072 does not fit in 32 bits, so wide
            // samples use weights cut to 2^14.
            residual -= (zp_uint32)mul32(list[j].level, wide ? weight >> 3 : weight);
            const zp_uint32 older = (age + (zp_uint32)tpf) & 0xFFFF;
            list[j].age = (zp_uword)older;
            // The entries behind this one were added earlier, so the list is cut here and they go
            // with it.
            if (older >= (zp_uint32)MaxAge) {
                active = j;
                break;
            }
        }
        const zp_sint32 r = (zp_sint32)residual;
        // An 8-bit step from 0 to 10 at age 0 has a residual of -1310720, and 2560 + (-1310720 >>
        // 9) is 0, the old value. Once the weight is 0, y is 2560.
        const zp_sint32 y = wide ? v + (r >> 14) : v * 256 + (r >> 9);
        mixFrame(out, y, gl, gr);
        out += 2;

        stepOnce(counterPos, counterFrac, d);
    }

    lastValues[slot] = last;
    stepCounts[slot] = active;
    c->resamplerPosition = counterPos;
    c->resamplerFraction = counterFrac;
}

template class ResamplerAmiga<0>;
template class ResamplerAmiga<1>;
template class ResamplerAmiga<2>;
template class ResamplerAmiga<3>;
