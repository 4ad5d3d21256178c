// Arithmetic shared by the resamplers: fixed-point helpers, position
// stepping and the per-frame loop rules of full-checking blocks.
#pragma once

#include "mixer/ChannelMixer.h"

namespace ResamplerKernels {

typedef ChannelMixer::TMixerChannel Channel;

// 32-bit products that wrap like the hardware instead of overflowing.
inline zp_sint32 mul32(zp_sint32 a, zp_sint32 b)
{
    return (zp_sint32)((zp_uint32)a * (zp_uint32)b);
}

// Signed 64-bit product shifted right by 16, kept as 32 bits.
inline zp_sint32 mulhi(zp_sint32 a, zp_sint32 b)
{
    return (zp_sint32)(((int64_t)a * b) >> 16);
}

// Adds one value at the gains (finalVolume >> 15) of both sides.
inline void mixFrame(zp_sint32* out, zp_sint32 value, zp_sint32 gainLeft, zp_sint32 gainRight)
{
    out[0] += mul32(value, gainLeft) >> 15;
    out[1] += mul32(value, gainRight) >> 15;
}

inline zp_sint32 signedStep(const Channel* c, zp_uint32 flags)
{
    return (flags & ChannelMixer::Backward) ? -c->step : c->step;
}

// One step of d with the fraction's carry.
inline void stepOnce(zp_sint32& pos, zp_sint32& frac, zp_sint32 d)
{
    frac += d & 0xFFFF;
    pos += d >> 16;
    if (frac >= 65536) {
        pos++;
        frac -= 65536;
    }
}

// Moves a channel by count steps of d at once (the walk then runs from the
// entry position on its own accumulator).
inline void advanceBlock(Channel* c, zp_sint32 d, zp_uint32 count)
{
    const zp_sint32 t = mul32(d, (zp_sint32)count);
    zp_sint32 frac = c->positionFraction + (t & 0xFFFF);
    zp_sint32 pos = c->position + (t >> 16);
    if (frac >= 65536) {
        pos++;
        frac &= 0xFFFF;
    }
    c->position = pos;
    c->positionFraction = frac;
}

// Sample fetch on the 16-bit scale.
inline zp_sint32 sampleAt(const zp_sbyte* s, zp_sint32 i)
{
    return (zp_sint32)s[i] * 256;
}
inline zp_sint32 sampleAt(const zp_sword* s, zp_sint32 i)
{
    return s[i];
}

// Linear interpolation with a 12-bit weight g.
inline zp_sint32 lerpAt(const zp_sbyte* s, zp_sint32 i, zp_sint32 g)
{
    const zp_sint32 s0 = s[i], s1 = s[i + 1];
    return ((s1 - s0) * 256 * g + s0 * (1 << 20)) >> 12;
}
inline zp_sint32 lerpAt(const zp_sword* s, zp_sint32 i, zp_sint32 g)
{
    const zp_sint32 s0 = s[i], s1 = s[i + 1];
    return ((s1 - s0) * g + s0 * 4096) >> 12;
}

// The ping-pong turn: mirrors the position at the loop point it passed
// until it lies within the loop. Whole double reflections are taken in one
// go so that a far overshoot costs no more than a near one.
void reflect(zp_sint32& pos, zp_sint32& frac, zp_sint32 loopStart, zp_sint32 loopEnd);

// Forward-loop wraps of the block loop and of the full-checking blocks.
zp_sint32 wrapForward(zp_sint32 pos, zp_sint32 loopStart, zp_sint32 loopEnd);
zp_sint32 wrapBackward(zp_sint32 pos, zp_sint32 loopStart, zp_sint32 loopEnd);

// The end-of-frame rules of a full-checking block on a local copy of the
// position and flags; false when the sample has ended and the block stops.
// A first pass that ends writes the new loop end to the record at once.
inline bool endOfFrame(Channel* c, zp_uint32& flags, zp_sint32& pos, zp_sint32& frac)
{
    if (!(flags & ChannelMixer::Backward)) {
        if (pos < c->loopEnd)
            return true;
        if (!(flags & ChannelMixer::LoopBits)) {
            if (!(flags & ChannelMixer::FirstPassPending)) {
                flags &= ~(zp_uint32)ChannelMixer::Playing;
                return false;
            }
            flags = (flags & ~(zp_uint32)ChannelMixer::FirstPassPending) | ChannelMixer::LoopForward;
            c->loopEnd = c->savedLoopPoint;
            pos = wrapForward(pos, c->loopStart, c->loopEnd);
        } else if (flags & ChannelMixer::LoopPingPong) {
            flags |= ChannelMixer::Backward;
            reflect(pos, frac, c->loopStart, c->loopEnd);
        } else {
            pos = wrapForward(pos, c->loopStart, c->loopEnd);
        }
        return true;
    }
    if (pos >= c->loopStart)
        return true;
    if (!(flags & ChannelMixer::LoopBits)) {
        flags &= ~(zp_uint32)ChannelMixer::Playing;
        return false;
    }
    if (flags & ChannelMixer::LoopPingPong) {
        flags &= ~(zp_uint32)ChannelMixer::Backward;
        reflect(pos, frac, c->loopStart, c->loopEnd);
    } else {
        const zp_sint32 span = c->loopEnd - c->loopStart;
        if (span > 0) {
            pos = c->loopEnd - (c->loopStart - pos) % span;
        } else {
            pos = c->loopStart;
            frac = 0;
        }
    }
    return true;
}

} // namespace ResamplerKernels
