/*
 * Mixes a channel's sample into a stereo buffer, computing each output frame as a weighted sum of
 * neighbouring samples with a sinc kernel. One resampler looks up a windowed kernel in a table
 * built once and uses 8 samples behind and 7 ahead; the other computes the kernel in floating
 * point with 64 behind and 63 ahead. Both collect their samples through gatherTaps, which follows
 * loops and fills with zeros beyond the end. Position, phase and ramped volumes are loaded from
 * the channel at the start of a block and stored at its end, so consecutive blocks join without a
 * break.
 */
#include "ResamplerSinc.h"

#include "ResamplerKernels.h"

#include <cmath>

using namespace ResamplerKernels;

namespace {

const double kPi = 3.141592653589793;

// Holds the positive half of a symmetric kernel with 1024 entries per source sample over 8
// samples, where 65536 stands for 1. The cosine term is a window that falls to zero at the far
// end. Entry 512, half a sample out, is 0.6366 * 0.9904 * 65536 = 41320.
zp_sint32* buildSincTable()
{
    zp_sint32* t = new zp_sint32[8192 + 1];
    // Set by hand, since sin(x) / x would divide zero by zero here.
    t[0] = 65536;
    for (int i = 1; i < 8192; i++) {
        const double x = i * kPi * 0.0009765625;
        const double w = 0.5 * std::cos(i * 0.0003834951969714103) + 0.5;
        t[i] = (zp_sint32)(w * (std::sin(x) / x) * 65536.0);
    }
    // The extra entry lets an interpolation from the last regular one read its neighbour.
    t[8192] = 0;
    return t;
}

// The range the taps may walk in for a frame at pos: the loop, once the
// position is inside it; otherwise the whole sample with the loop ignored.
struct TapRange {
    zp_sint32 lower, upper;
    zp_uint32 flags;

    TapRange(const Channel* c, zp_uint32 channelFlags, zp_sint32 pos)
    {
        // Before the loop is reached, or beyond its end, the samples around pos are plain sample
        // data, so the walk must not wrap. The upper bound is exclusive in both cases.
        if (!(channelFlags & ChannelMixer::LoopBits) || pos < c->loopStart || pos >= c->loopEnd) {
            flags = channelFlags & ~(zp_uint32)ChannelMixer::LoopBits;
            lower = 0;
            upper = c->sampleLength;
        } else {
            flags = channelFlags;
            lower = c->loopStart;
            upper = c->loopEnd;
        }
    }
};

// One walk through the sample, following loops as playback would.
struct TapWalk {
    const Channel* c;
    zp_sint32 pos, lower, upper;
    zp_uint32 flags;
    bool up;

    TapWalk(const Channel* ch, const TapRange& r, zp_sint32 start, bool upwards)
        : c(ch), pos(start), lower(r.lower), upper(r.upper), flags(r.flags), up(upwards)
    {
    }

    // False once the walk has run off the end of the sample.
    bool step()
    {
        if (up) {
            if (++pos < upper)
                return true;
            if (flags & ChannelMixer::LoopForward) {
                // A forward loop continues at its first sample.
                pos = lower;
            } else if (flags & ChannelMixer::LoopPingPong) {
                // The edge sample is read twice at the turn: with upper at 100 the walk gives 98,
                // 99, 99, 98.
                pos = upper - 1;
                up = false;
            } else if (flags & ChannelMixer::FirstPassPending) {
                // The first pass runs to the current end; from there on the walk stays in the loop
                // from loopStart to savedLoopPoint, so the flag is swapped for a forward loop.
                lower = c->loopStart;
                upper = c->savedLoopPoint;
                flags = (flags & ~(zp_uint32)ChannelMixer::FirstPassPending) | ChannelMixer::LoopForward;
                pos = lower;
            } else {
                return false;
            }
            return true;
        }
        if (--pos >= lower)
            return true;
        if (flags & ChannelMixer::LoopForward) {
            pos = upper - 1;
        } else if (flags & ChannelMixer::LoopPingPong) {
            pos = lower;
            up = true;
        } else {
            return false;
        }
        return true;
    }
};

// Indexes outside the sample read as silence, which guards the walks against loop bounds that
// reach beyond the data.
template <class S>
inline zp_sint32 rawAt(const Channel* c, const S* s, zp_sint32 i)
{
    return (i >= 0 && i < c->sampleLength) ? (zp_sint32)s[i] : 0;
}

// The sample values of the taps: past[k] at distance x0 + k, ahead[k] at
// x0 - k (k from 1). A walk that ends leaves zeros.
template <int numPast, int numAhead, class S>
void gatherTaps(const Channel* c, const S* s, zp_uint32 flags, zp_sint32 pos, zp_sint32 d, zp_sint32* past,
                zp_sint32* ahead)
{
    const TapRange range(c, flags, pos);
    const int reach = numPast - 1 > numAhead ? numPast - 1 : numAhead;
    // When every tap lies inside the range no loop edge can be met, so the samples are read
    // directly without walking.
    if (d != 0 && pos - reach >= range.lower && pos + reach < range.upper) {
        const zp_sint32 dir = d > 0 ? 1 : -1;
        for (int k = 0; k < numPast; k++)
            past[k] = s[pos - dir * k];
        for (int k = 1; k <= numAhead; k++)
            ahead[k] = s[pos + dir * k];
        return;
    }
    TapWalk back(c, range, pos, d < 0);
    past[0] = rawAt(c, s, pos);
    // With forward play at position 3 and no loop, past[1] to past[3] get samples 2, 1 and 0; then
    // the walk ends and the rest become zero.
    int k = 1;
    for (; k < numPast && back.step(); k++)
        past[k] = rawAt(c, s, back.pos);
    for (; k < numPast; k++)
        past[k] = 0;
    TapWalk fwd(c, range, pos, d > 0);
    k = 1;
    for (; k <= numAhead && fwd.step(); k++)
        ahead[k] = rawAt(c, s, fwd.pos);
    for (; k <= numAhead; k++)
        ahead[k] = 0;
}

// Table lookup between two entries, u in 16.16 source samples.
inline zp_sint32 tableAt(const zp_sint32* t, zp_uint32 u)
{
    // A source sample is 65536 units and 1024 entries, hence 64 units per entry. For u = 96 this
    // gives entry 1 and f = 32768, halfway to entry 2.
    const zp_uint32 j = u >> 6;
    const zp_sint32 f = (zp_sint32)(u & 63) * 1024;
    return t[j] + (zp_sint32)(((int64_t)(t[j + 1] - t[j]) * f) >> 16);
}

// Taps at 7 samples or more from the output point are left out, which also keeps tableAt well
// inside the table.
const zp_uint32 kTableReach = 7 * 65536;

template <bool ramping, class T, unsigned bits>
void sincTableBlock(zp_sint32* out, Channel* c, zp_uint32 count, const zp_sint32* table)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const bool backward = (flags & ChannelMixer::Backward) != 0;
    const zp_sint32 d = signedStep(c, flags);
    const T* s = (const T*)c->sample;
    // From one source sample per frame upwards the kernel is widened to suppress frequencies the
    // output cannot hold: distances shrink by the reciprocal and the weights shrink with them to
    // keep the level. A reciprocal of 32768 puts taps half a sample apart at half weight.
    const bool stretched = c->step >= 65536;
    const zp_uint32 r = c->stepReciprocal;
    const zp_uint32 delta = stretched ? r : 65536u;

    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_uint32 phase = (zp_uint32)c->resamplerFraction & 0xFFFF;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;

    zp_sint32 past[8], ahead[8];
    for (zp_uint32 i = 0; i < count; i++) {
        zp_uint32 x0 = stretched ? (zp_uint32)(((uint64_t)phase * r) >> 16) : phase;
        // Playing backwards, phase 0 means a full sample has been covered since past[0].
        // Unstretched, ahead[1] then lies at distance 0 and gets the full weight.
        if (x0 == 0 && backward)
            x0 = 65536;
        gatherTaps<8, 7>(c, s, flags, pos, d, past, ahead);

        zp_sint32 y = 0;
        for (int k = 0; k < 8; k++) {
            const zp_uint32 u = x0 + (zp_uint32)k * delta;
            if (u >= kTableReach)
                break;
            zp_sint32 w = tableAt(table, u);
            if (stretched)
                w = (zp_sint32)(((int64_t)w * r) >> 16);
            y += mul32(past[k], w) >> (bits == 16 ? 16 : 8);
        }
        for (int k = 1; k <= 7; k++) {
            // Needs a sign, as most of these taps lie beyond the output point; the kernel is
            // symmetric, so the absolute value is looked up. With x0 = 16384 and k = 1 the
            // distance is 49152, three quarters of a sample.
            const int64_t x = (int64_t)x0 - (int64_t)k * delta;
            const zp_uint32 u = (zp_uint32)(x < 0 ? -x : x);
            if (u >= kTableReach)
                continue;
            zp_sint32 w = tableAt(table, u);
            if (stretched)
                w = (zp_sint32)(((int64_t)w * r) >> 16);
            // The smaller shift lifts 8-bit samples to the 16-bit scale: 64 at full weight becomes
            // 16384.
            y += mul32(ahead[k], w) >> (bits == 16 ? 16 : 8);
        }

        // The volumes carry 15 extra low bits, so ramp steps too small to show in one frame still
        // add up.
        mixFrame(out, y, vl >> 15, vr >> 15);
        out += 2;
        if (ramping) {
            vl += rl;
            vr += rr;
        }
        stepOnce(pos, frac, d);
        // The phase grows by the step in either direction of play, since distances are measured
        // along the movement.
        phase = (phase + (zp_uint32)c->step) & 0xFFFF;
    }
    c->position = pos;
    c->positionFraction = frac;
    c->resamplerFraction = (zp_sint32)phase;
    if (ramping) {
        c->finalVolumeLeft = vl;
        c->finalVolumeRight = vr;
    }
}

// Same frame loop as sincTableBlock, but with an unwindowed kernel evaluated for each frame, which
// costs far more and needs no table.
template <bool ramping, class S>
void preciseSincBlock(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const bool backward = (flags & ChannelMixer::Backward) != 0;
    const zp_sint32 d = signedStep(c, flags);
    const S* s = (const S*)c->sample;
    const bool stretched = c->step >= 65536;
    // g x sinc(g x distance) = sin(pi g distance) / (pi distance)
    const double g = stretched ? 65536.0 / (double)c->step : 1.0;
    const double turnSin = std::sin(kPi * g), turnCos = std::cos(kPi * g);

    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_uint32 phase = (zp_uint32)c->resamplerFraction & 0xFFFF;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;

    zp_sint32 past[64], ahead[64];
    for (zp_uint32 i = 0; i < count; i++) {
        const double x0 = (phase == 0 && backward) ? 1.0 : phase * (1.0 / 65536.0);
        gatherTaps<64, 63>(c, s, flags, pos, d, past, ahead);

        double sum;
        // Taking the sample directly also avoids dividing by zero, in past[0] for x0 = 0 and in
        // ahead[1] for x0 = 1.
        if (!stretched && (x0 == 0.0 || x0 == 1.0)) {
            // Every other tap sits on a zero of the kernel.
            sum = x0 == 0.0 ? past[0] : ahead[1];
        } else if (!stretched) {
            // sin(pi (x0 + k)) alternates in sign with sin(pi x0).
            double acc = 0.0;
            for (int k = 0; k < 64; k++)
                acc += ((k & 1) ? -past[k] : past[k]) / (x0 + k);
            for (int k = 1; k < 64; k++)
                acc += ((k & 1) ? -ahead[k] : ahead[k]) / (x0 - k);
            // The shared sine is applied once at the end. For x0 = 0.5 it is 1 / pi, so past[0]
            // and ahead[1] each weigh 0.6366 and past[1] weighs -0.2122.
            sum = acc * (std::sin(kPi * x0) / kPi);
        } else {
            // The kernel's phase turns by pi g per tap.
            const double theta = kPi * g * x0;
            const double s0 = std::sin(theta), c0 = std::cos(theta);
            sum = x0 == 0.0 ? past[0] * g : past[0] * (s0 / (kPi * x0));
            double sp = s0, cp = c0, sa = s0, ca = c0;
            for (int k = 1; k < 64; k++) {
                // Turns the angle by one tap with the addition formulas, sp and cp away from the
                // output point on the past side, sa and ca the other way, so sine and cosine are
                // computed just once per frame. t holds the new sine because the cosine still
                // needs the old one.
                double t = sp * turnCos + cp * turnSin;
                cp = cp * turnCos - sp * turnSin;
                sp = t;
                sum += past[k] * (sp / (kPi * (x0 + k)));
                t = sa * turnCos - ca * turnSin;
                ca = ca * turnCos + sa * turnSin;
                sa = t;
                const double da = x0 - k;
                // The distance is zero for k = 1 when x0 is 1; the kernel's value there is its
                // limit g.
                sum += ahead[k] * (da == 0.0 ? g : sa / (kPi * da));
            }
        }
        if (sizeof(S) == 1)
            sum *= 256.0;
        const zp_sint32 y = (zp_sint32)sum;

        mixFrame(out, y, vl >> 15, vr >> 15);
        out += 2;
        if (ramping) {
            vl += rl;
            vr += rr;
        }
        stepOnce(pos, frac, d);
        phase = (phase + (zp_uint32)c->step) & 0xFFFF;
    }
    c->position = pos;
    c->positionFraction = frac;
    c->resamplerFraction = (zp_sint32)phase;
    if (ramping) {
        c->finalVolumeLeft = vl;
        c->finalVolumeRight = vr;
    }
}

} // namespace

// Null until a ResamplerSincTableBase has been constructed, so one must exist before the table
// resampler mixes anything.
template <> zp_sint32* ResamplerSincTableBase<16>::sinc_table = 0;
template <> bool ResamplerSincTableBase<16>::tableInit = false;

template <int width>
ResamplerSincTableBase<width>::ResamplerSincTableBase()
{
    // Built once, thread-safely, by whichever constructor runs first.
    static zp_sint32* const table = buildSincTable();
    if (!tableInit) {
        sinc_table = table;
        tableInit = true;
    }
}

// T and bits have to agree, short with 16 and signed char with 8, because bits alone decides the
// scaling; width only selects whose table is used.
template <bool ramping, int width, class T, unsigned bits>
void SincTableResamplerDummy<ramping, width, T, bits>::addBlock(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                                 zp_uint32 count)
{
    sincTableBlock<ramping, T, bits>(buffer, c, count, ResamplerSincTableBase<width>::sinc_table);
}

template <bool ramping, int width>
void ResamplerSincTable<ramping, width>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                          zp_uint32 count)
{
    // The sample format is chosen once per block, which keeps the test out of the frame loop.
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        SincTableResamplerDummy<ramping, width, short, 16u>::addBlock(buffer, c, count);
    else
        SincTableResamplerDummy<ramping, width, signed char, 8u>::addBlock(buffer, c, count);
}

// The width parameter does not enter the calculation; the tap counts are fixed in
// preciseSincBlock.
template <bool ramping, int width>
void ResamplerSinc<ramping, width>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                     zp_uint32 count)
{
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        preciseSincBlock<ramping, zp_sword>(buffer, c, count);
    else
        preciseSincBlock<ramping, zp_sbyte>(buffer, c, count);
}

// The template bodies live in this source file, so other files can link only against the
// combinations listed here; a new width or format needs its own line.
template class ResamplerSincTableBase<16>;
template struct SincTableResamplerDummy<false, 16, short, 16u>;
template struct SincTableResamplerDummy<false, 16, signed char, 8u>;
template struct SincTableResamplerDummy<true, 16, short, 16u>;
template struct SincTableResamplerDummy<true, 16, signed char, 8u>;
template class ResamplerSincTable<false, 16>;
template class ResamplerSincTable<true, 16>;
template class ResamplerSinc<false, 128>;
template class ResamplerSinc<true, 128>;
