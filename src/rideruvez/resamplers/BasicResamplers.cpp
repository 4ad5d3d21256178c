/*
 * Mixes one channel's frames into an interleaved stereo buffer, taking the sample at the whole
 * position or interpolating linearly, with fixed or ramped volume. The public methods pick the two
 * template switches, Interpolate and Ramp. The unchecked path notes position and fraction, moves
 * the channel past the whole block, then walks the samples with the vector code where enabled and
 * frame by frame for the remainder. The checked path goes frame by frame and tests for loop and
 * sample ends after each step.
 */
#include "resamplers/BasicResamplers.h"

#include "resamplers/ResamplerKernels.h"
#include "resamplers/ResamplerVector.h"

using namespace ResamplerKernels;

namespace {

// The two overloads differ only in sample type, so the templates below use one name for both
// widths. The result is the number of frames done; the caller mixes what is left of count.
inline zp_uint32 vectorWalk(zp_sint32* out, const zp_sbyte* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                            zp_uint32 count, bool interpolate, zp_sint32& vl, zp_sint32& vr, zp_sint32 rl,
                            zp_sint32 rr)
{
    return ResamplerVector::walk8(out, s, safeEnd, p0, a, d, count, interpolate, vl, vr, rl, rr);
}
inline zp_uint32 vectorWalk(zp_sint32* out, const zp_sword* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                            zp_uint32 count, bool interpolate, zp_sint32& vl, zp_sint32& vr, zp_sint32 rl,
                            zp_sint32 rr)
{
    return ResamplerVector::walk16(out, s, safeEnd, p0, a, d, count, interpolate, vl, vr, rl, rr);
}

template <bool Interpolate, class S>
inline zp_sint32 valueAt(const S* s, zp_sint32 i, zp_uint32 fraction)
{
    // Only the low 16 bits of fraction count, so a whole accumulator can be passed. Their top 12
    // bits are the weight: 0x8000, half way, gives 0x800 of 0x1000.
    if (Interpolate)
        return lerpAt(s, i, (zp_sint32)((fraction >> 4) & 0xFFF));
    return sampleAt(s, i);
}

// Constant gains from an accumulator that starts at the entry fraction.
template <bool Interpolate, class S>
void walkConstant(zp_sint32* out, const S* s, zp_sint32 p0, zp_uint32 a, zp_sint32 d, zp_uint32 count,
                  zp_sint32 volumeLeft, zp_sint32 volumeRight, zp_sint32 safeEnd)
{
    zp_uint32 i = 0;
    if (ResamplerVector::enabled()) {
        i = vectorWalk(out, s, safeEnd, p0, a, d, count, Interpolate, volumeLeft, volumeRight, 0, 0);
        out += 2 * i;
        a += (zp_uint32)d * i;
    }
    const zp_sint32 gl = volumeLeft >> 15, gr = volumeRight >> 15;
    for (; i < count; i++) {
        // The signed cast lets a backward walk give negative offsets: a of 0x4000 with d of
        // -0x8000 becomes 0xFFFFC000, which is index p0 - 1 with fraction 0xC000. The sum has to
        // stay within 32 bits, which is why addChannel limits the advance of one block.
        mixFrame(out, valueAt<Interpolate>(s, p0 + ((zp_sint32)a >> 16), a), gl, gr);
        out += 2;
        a += (zp_uint32)d;
    }
}

template <bool Interpolate, class S>
void walkRamped(zp_sint32* out, const S* s, zp_sint32 p0, zp_uint32 a, zp_sint32 d, zp_uint32 count,
                Channel* c)
{
    const zp_sint32 safeEnd = c->sampleLength;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;
    zp_uint32 i = 0;
    if (ResamplerVector::enabled()) {
        // vl and vr are passed by reference and have to come back advanced by i ramp steps,
        // because the loop below carries on from them.
        i = vectorWalk(out, s, safeEnd, p0, a, d, count, Interpolate, vl, vr, rl, rr);
        out += 2 * i;
        a += (zp_uint32)d * i;
    }
    for (; i < count; i++) {
        mixFrame(out, valueAt<Interpolate>(s, p0 + ((zp_sint32)a >> 16), a), vl >> 15, vr >> 15);
        vl += rl;
        vr += rr;
        out += 2;
        a += (zp_uint32)d;
    }
    // The volume reached is stored so that the next block continues the ramp without a jump.
    c->finalVolumeLeft = vl;
    c->finalVolumeRight = vr;
}

template <bool Interpolate, bool Ramp>
void noCheckBlock(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const zp_sint32 d = signedStep(c, flags);
    const zp_sint32 p0 = c->position;
    const zp_uint32 a = (zp_uint32)c->positionFraction;
    // This comes after the entry values are saved and before the silence test: a silent channel
    // must keep its place in the sound. A ramp starting at zero volume does not count as silence
    // and is still mixed.
    advanceBlock(c, d, count);

    const bool ramped = Ramp && (c->rampStepLeft || c->rampStepRight);
    if (!ramped && !c->finalVolumeLeft && !c->finalVolumeRight)
        return;
    if (flags & ChannelMixer::Sample16Bit) {
        const zp_sword* s = (const zp_sword*)c->sample;
        if (ramped)
            walkRamped<Interpolate>(out, s, p0, a, d, count, c);
        else
            walkConstant<Interpolate>(out, s, p0, a, d, count, c->finalVolumeLeft, c->finalVolumeRight,
                                      c->sampleLength);
    } else {
        const zp_sbyte* s = c->sample;
        if (ramped)
            walkRamped<Interpolate>(out, s, p0, a, d, count, c);
        else
            walkConstant<Interpolate>(out, s, p0, a, d, count, c->finalVolumeLeft, c->finalVolumeRight,
                                      c->sampleLength);
    }
}

template <bool Interpolate, bool Ramp, class S>
void fullBlock(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const zp_uint32 entry = ChannelMixer::loadFlags(c);
    zp_uint32 flags = entry;
    const S* s = (const S*)c->sample;
    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;
    const bool ramped = Ramp && (rl || rr);
    for (zp_uint32 i = 0; i < count; i++) {
        mixFrame(out, valueAt<Interpolate>(s, pos, (zp_uint32)frac), vl >> 15, vr >> 15);
        out += 2;
        if (ramped) {
            vl += rl;
            vr += rr;
        }
        // signedStep is asked again for each frame, so a direction change that endOfFrame makes in
        // flags acts on the next step. When endOfFrame returns false, the rest of the buffer stays
        // as it was.
        stepOnce(pos, frac, signedStep(c, flags));
        if (!endOfFrame(c, flags, pos, frac))
            break;
    }
    c->position = pos;
    c->positionFraction = frac;
    if (Ramp) {
        c->finalVolumeLeft = vl;
        c->finalVolumeRight = vr;
    }
    ChannelMixer::commitFlags(c, entry, flags);
}

template <bool Interpolate, bool Ramp>
void fullBlockAnyWidth(zp_sint32* out, Channel* c, zp_uint32 count)
{
    // The width is chosen once per block, which keeps the test out of the frame loop.
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        fullBlock<Interpolate, Ramp, zp_sword>(out, c, count);
    else
        fullBlock<Interpolate, Ramp, zp_sbyte>(out, c, count);
}

} // namespace

// No end test is made on this path; it relies on addChannel having cut count at the loop or sample
// end.
void ResamplerSimple::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    noCheckBlock<false, false>(buffer, c, count);
}

void ResamplerSimple::addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    fullBlockAnyWidth<false, false>(buffer, c, count);
}

void ResamplerSimpleRamp::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    noCheckBlock<false, true>(buffer, c, count);
}

void ResamplerSimpleRamp::addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    fullBlockAnyWidth<false, true>(buffer, c, count);
}

void ResamplerLerp::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    noCheckBlock<true, false>(buffer, c, count);
}

void ResamplerLerp::addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    fullBlockAnyWidth<true, false>(buffer, c, count);
}
