/*
 * Mixes a channel through a cubic over four neighbouring samples, with ramping and curve fixed at
 * compile time. addBlockNoCheck picks the sample width; walk moves the channel on first, then
 * works out the frames from the saved start. No end or loop is tested, so n - 1 to n + 2 must be
 * readable for every frame.
 */
#include "resamplers/ResamplerLagrange.h"

#include "resamplers/ResamplerKernels.h"

using namespace ResamplerKernels;

namespace {

// (c x t) >> 16 from the full 64-bit product.
inline zp_sint32 M(zp_sint32 c, zp_sint32 t)
{
    return (zp_sint32)(((int64_t)c * t) >> 16);
}

template <CubicResamplers kind>
inline zp_sint32 cubic(zp_sint32 xm1, zp_sint32 x0, zp_sint32 x1, zp_sint32 x2, zp_sint32 t)
{
    // 10922, 21845 and 43690 are about 1/6, 1/3 and 2/3 of 65536. The powers of t are nested,
    // highest first.
    const zp_sint32 c3 = (((x2 - xm1) * 10922) >> 16) + ((x0 - x1) >> 1);
    const zp_sint32 c2 = ((xm1 + x1) >> 1) - x0 + M(c3, t);
    if (kind == CubicLagrange) {
        const zp_sint32 c1 = x1 + M(c2, t) - ((xm1 * 21845) >> 16) - ((x2 * 10922) >> 16) - (x0 >> 1);
        return x0 + M(c1, t);
    }
    const zp_sint32 c1 = ((x1 - xm1) >> 1) + M(c2, t);
    // The spline need not pass through x0: for 0, 600, 0 at t = 0 it gives 399, the Lagrange curve
    // 600. The weights add up to 65534, so full-scale negative input sums to -2147418112, just
    // inside 32 bits.
    return M(c1, t) + (((xm1 + x1) * 10922 + x0 * 43690) >> 16);
}

template <bool ramping, CubicResamplers kind, class S>
void walk(zp_sint32* out, Channel* c, zp_uint32 count, zp_sint32 d)
{
    const S* s = (const S*)c->sample;
    // Position and fraction are saved before advanceBlock overwrites them.
    const zp_sint32 p0 = c->position;
    zp_uint32 a = (zp_uint32)c->positionFraction;
    advanceBlock(c, d, count);
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;
    for (zp_uint32 i = 0; i < count; i++) {
        // Going backward a wraps below 0: from 0x4000 with d = -0x8000 it becomes 0xFFFFC000,
        // index -1 and fraction 0xC000. The signed shift needs a block's travel to stay under
        // 32768 samples.
        const zp_sint32 n = p0 + ((zp_sint32)a >> 16);
        const zp_sint32 t = (zp_sint32)(a & 0xFFFF);
        const zp_sint32 y =
            cubic<kind>(sampleAt(s, n - 1), sampleAt(s, n), sampleAt(s, n + 1), sampleAt(s, n + 2), t);
        mixFrame(out, y, vl >> 15, vr >> 15);
        if (ramping) {
            vl += rl;
            vr += rr;
        }
        out += 2;
        a += (zp_uint32)d;
    }
    if (ramping) {
        c->finalVolumeLeft = vl;
        c->finalVolumeRight = vr;
    }
}

} // namespace

template <bool ramping, CubicResamplers kind>
void ResamplerLagrange<ramping, kind>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                        zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const zp_sint32 d = signedStep(c, flags);
    if (flags & ChannelMixer::Sample16Bit)
        walk<ramping, kind, zp_sword>(buffer, c, count, d);
    else
        walk<ramping, kind, zp_sbyte>(buffer, c, count, d);
}

// addBlockNoCheck is defined in this source file, so each combination in use needs a line here and
// in the header.
template class ResamplerLagrange<false, CubicLagrange>;
template class ResamplerLagrange<true, CubicLagrange>;
template class ResamplerLagrange<false, CubicSpline>;
template class ResamplerLagrange<true, CubicSpline>;
