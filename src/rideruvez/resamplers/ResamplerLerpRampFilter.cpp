/*
 * Mixes a channel by linear interpolation, optionally through a two-pole recursive filter and with
 * gains that move each frame. Both entry points pick the sample width, then a template for ramp
 * and filter. No-check blocks move the channel's position at once and walk from the saved start;
 * full-checking blocks step a local position and apply the loop and end rules after each frame.
 * Gains and filter history are worked on as local copies and must be stored back when they change,
 * or the next block would start from stale values.
 */
#include "resamplers/ResamplerLerpRampFilter.h"

#include "resamplers/ResamplerKernels.h"
#include "resamplers/ResamplerVector.h"

using namespace ResamplerKernels;

namespace {

struct FilterState {
    zp_sint32 a, b, c, y1, y2;

    explicit FilterState(const Channel* ch)
        : a(ch->filterA), b(ch->filterB), c(ch->filterC), y1(ch->filterHistory1), y2(ch->filterHistory2)
    {
    }
    zp_sint32 run(zp_sint32 x)
    {
        // The shifts add up to 24, so 1 << 24 stands for 1.0: with a at that value and no history,
        // x = 1000 gives 256000 and then 1000.
        const zp_sint32 y = (mulhi(x, a) + mulhi(y1, b) + mulhi(y2, c)) >> 8;
        // y2 must take the old y1 before y1 is replaced.
        y2 = y1;
        y1 = y;
        return y;
    }
    void store(Channel* ch) const
    {
        ch->filterHistory1 = y1;
        ch->filterHistory2 = y2;
    }
};

// One frame at the current gains: plain, or through the filter.
template <bool Filter>
inline void addValue(zp_sint32* out, zp_sint32 x, zp_sint32 vl, zp_sint32 vr, FilterState& f)
{
    if (Filter) {
        const zp_sint32 y = f.run(x);
        // Shifts of 14 and 16 make the same 30 bits as the plain path's 15 and 15, but the product
        // is 64 bits wide, so a filtered value beyond 16 bits does not wrap in it.
        out[0] += mulhi(y, vl >> 14);
        out[1] += mulhi(y, vr >> 14);
    } else {
        mixFrame(out, x, vl >> 15, vr >> 15);
    }
}

// Overloads on the sample type let walk use one name. The gains go by reference so that the frames
// left over carry on from them.
inline zp_uint32 vectorWalk(zp_sint32* out, const zp_sbyte* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                            zp_uint32 count, zp_sint32& vl, zp_sint32& vr, zp_sint32 rl, zp_sint32 rr)
{
    return ResamplerVector::walk8(out, s, safeEnd, p0, a, d, count, true, vl, vr, rl, rr);
}
inline zp_uint32 vectorWalk(zp_sint32* out, const zp_sword* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                            zp_uint32 count, zp_sint32& vl, zp_sint32& vr, zp_sint32 rl, zp_sint32 rr)
{
    return ResamplerVector::walk16(out, s, safeEnd, p0, a, d, count, true, vl, vr, rl, rr);
}

template <bool Ramp, bool Filter, class S>
void walk(zp_sint32* out, const S* s, zp_sint32 p0, zp_uint32 a, zp_sint32 d, zp_uint32 count, Channel* c)
{
    const zp_sint32 safeEnd = c->sampleLength;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;
    FilterState f(c);
    zp_uint32 i = 0;
    // The filter runs frame after frame; the rest goes eight at a time.
    if (!Filter && ResamplerVector::enabled()) {
        // The result counts the frames done; out and a skip those, and the loop below does the
        // rest.
        i = vectorWalk(out, s, safeEnd, p0, a, d, count, vl, vr, Ramp ? rl : 0, Ramp ? rr : 0);
        out += 2 * i;
        a += (zp_uint32)d * i;
    }
    for (; i < count; i++) {
        // The top 12 bits of the fraction are the weight: a = 0x18000 reads index 1 with weight
        // 2048, halfway. A full 16-bit weight could overflow lerpAt's 32-bit product.
        const zp_sint32 x = lerpAt(s, p0 + ((zp_sint32)a >> 16), (zp_sint32)((a >> 4) & 0xFFF));
        addValue<Filter>(out, x, vl, vr, f);
        if (Ramp) {
            vl += rl;
            vr += rr;
        }
        out += 2;
        a += (zp_uint32)d;
    }
    if (Ramp) {
        c->finalVolumeLeft = vl;
        c->finalVolumeRight = vr;
    }
    if (Filter)
        f.store(c);
}

template <class S>
void noCheckBlock(zp_sint32* out, Channel* c, zp_uint32 count, zp_uint32 flags)
{
    const zp_sint32 d = signedStep(c, flags);
    // The start is saved here because advanceBlock overwrites it.
    const zp_sint32 p0 = c->position;
    const zp_uint32 a = (zp_uint32)c->positionFraction;
    advanceBlock(c, d, count);
    const S* s = (const S*)c->sample;
    const bool ramped = c->rampStepLeft || c->rampStepRight;
    if (c->hasFilter()) {
        // Runs even when silent so that the filter keeps following the signal.
        if (ramped)
            walk<true, true>(out, s, p0, a, d, count, c);
        else
            walk<false, true>(out, s, p0, a, d, count, c);
        return;
    }
    // Ramps are tested first, since a ramp that starts from zero gains is not silent. With zero
    // gains and no ramp nothing is mixed, but the position has already moved on.
    if (ramped)
        walk<true, false>(out, s, p0, a, d, count, c);
    else if (c->finalVolumeLeft || c->finalVolumeRight)
        walk<false, false>(out, s, p0, a, d, count, c);
}

template <bool Ramp, bool Filter, class S>
void fullBlock(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const zp_uint32 entry = ChannelMixer::loadFlags(c);
    zp_uint32 flags = entry;
    const S* s = (const S*)c->sample;
    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;
    FilterState f(c);
    for (zp_uint32 i = 0; i < count; i++) {
        // Mixing comes before the step and the checks, so the entry position must already be valid
        // and pos + 1 readable.
        addValue<Filter>(out, lerpAt(s, pos, frac >> 4), vl, vr, f);
        out += 2;
        if (Ramp) {
            vl += rl;
            vr += rr;
        }
        // The step is signed anew for each frame because endOfFrame flips Backward at a ping-pong
        // turn.
        stepOnce(pos, frac, signedStep(c, flags));
        // When the sample ends, its last frame is already mixed and its ramp step taken; the
        // position is stored as it stands, outside the bounds, with Playing cleared.
        if (!endOfFrame(c, flags, pos, frac))
            break;
    }
    c->position = pos;
    c->positionFraction = frac;
    c->finalVolumeLeft = vl;
    c->finalVolumeRight = vr;
    if (Filter)
        f.store(c);
    ChannelMixer::commitFlags(c, entry, flags);
}

template <class S>
void fullBlockAny(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const bool ramped = c->rampStepLeft || c->rampStepRight;
    if (c->hasFilter()) {
        if (ramped)
            fullBlock<true, true, S>(out, c, count);
        else
            fullBlock<false, true, S>(out, c, count);
    } else if (ramped) {
        fullBlock<true, false, S>(out, c, count);
    } else {
        // Silent channels run too, because loops and the end are found only by stepping frame by
        // frame.
        fullBlock<false, false, S>(out, c, count);
    }
}

} // namespace

void ResamplerLerpRampFilter::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    if (flags & ChannelMixer::Sample16Bit)
        noCheckBlock<zp_sword>(buffer, c, count, flags);
    else
        noCheckBlock<zp_sbyte>(buffer, c, count, flags);
}

void ResamplerLerpRampFilter::addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        fullBlockAny<zp_sword>(buffer, c, count);
    else
        fullBlockAny<zp_sbyte>(buffer, c, count);
}
