/*
 * Mixes a channel through a cubic over four samples. addBlockNoCheck picks the sample width and
 * the signed step; walk does the frames and stores the position at the end. Nothing tests for ends
 * or loops, so samples pos - 1 to pos + 2 must be readable for every frame.
 */
#include "resamplers/ResamplerDummy.h"

#include "resamplers/ResamplerKernels.h"

using namespace ResamplerKernels;

namespace {

// Takes 64-bit factors because t + 65536 reaches 131071: a difference of 40000 times that is far
// past 32 bits.
inline zp_sint32 mul16(int64_t a, int64_t b)
{
    return (zp_sint32)((a * b) >> 16);
}

// The Newton form through four points; the third difference is weighted
// by (t - 1) / 6, which keeps the curve through y1 and y2.
template <class S>
void walk(zp_sint32* out, Channel* c, zp_uint32 count, zp_sint32 d)
{
    const S* s = (const S*)c->sample;
    const zp_sint32 gl = c->finalVolumeLeft >> 15, gr = c->finalVolumeRight >> 15;
    zp_sint32 pos = c->position, t = c->positionFraction;
    for (zp_uint32 i = 0; i < count; i++) {
        const zp_sint32 y0 = sampleAt(s, pos - 1), y1 = sampleAt(s, pos);
        const zp_sint32 y2 = sampleAt(s, pos + 1), y3 = sampleAt(s, pos + 2);
        // At t = 0 the sum comes to y1, since b is then 0 and e is y1 - y0.
        const zp_sint32 a = mul16(3 * y1 + y3 - 3 * y2 - y0, (t - 65536) / 6);
        const zp_sint32 b = mul16(y2 - 2 * y1 + y0 + a, t >> 1);
        const zp_sint32 e = mul16(y1 - y0 + b, t + 65536);
        mixFrame(out, e + y0, gl, gr);
        out += 2;
        stepOnce(pos, t, d);
    }
    c->position = pos;
    c->positionFraction = t;
}

} // namespace

void ResamplerDummy::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const zp_sint32 d = signedStep(c, flags);
    if (flags & ChannelMixer::Sample16Bit)
        walk<zp_sword>(buffer, c, count, d);
    else
        walk<zp_sbyte>(buffer, c, count, d);
}
