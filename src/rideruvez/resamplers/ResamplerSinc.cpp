#include "resamplers/ResamplerSinc.h"

#include "resamplers/ResamplerKernels.h"
#include "resamplers/ResamplerVector.h"
#include "resamplers/SincRowCache.h"

#include <cmath>
#include <cstring>

using namespace ResamplerKernels;

// The four-lane doubles below never cross a call boundary between objects
// built for different targets, so GCC's note on their ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

const double kPi = 3.141592653589793;

zp_sint32* buildSincTable()
{
    zp_sint32* t = new zp_sint32[8192 + 1];
    t[0] = 65536;
    for (int i = 1; i < 8192; i++) {
        const double x = i * kPi * 0.0009765625;
        const double w = 0.5 * std::cos(i * 0.0003834951969714103) + 0.5;
        t[i] = (zp_sint32)(w * (std::sin(x) / x) * 65536.0);
    }
    t[8192] = 0;
    return t;
}

// sin(pi x0) / pi of the unstretched precise sum for every phase, x0 being
// the phase / 65536: the same value each frame would compute.
const double* buildPhaseSines()
{
    double* t = new double[65536];
    for (zp_uint32 phase = 0; phase < 65536; phase++)
        t[phase] = std::sin(kPi * (phase * (1.0 / 65536.0))) / kPi;
    return t;
}

// Built by the first precise resampler's constructor, before any block.
const double* phaseSines()
{
    static const double* const t = buildPhaseSines();
    return t;
}

// The range the taps may walk in for a frame at pos: the loop, once the
// position is inside it; otherwise the whole sample with the loop ignored.
struct TapRange {
    zp_sint32 lower, upper;
    zp_uint32 flags;

    TapRange(const Channel* c, zp_uint32 channelFlags, zp_sint32 pos)
    {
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

// What the tap walks read, as one sequence over the sample's indices: the
// sample inside the range, beyond it what a walk that follows the loop (or
// the first pass into it) meets there, and 0 where a walk ends. A walk
// moves one index at a time from the frame's position, so the tap at index
// i of every frame whose position lies in the range reads the value at i.
template <class S>
class TapSequence {
public:
    TapSequence(const Channel* ch, const S* samples, const TapRange& r) : c(ch), s(samples), range(r) {}

    // The values at indices from to from + count - 1.
    void fill(S* out, zp_sint32 from, zp_sint32 count) const
    {
        const zp_sint32 lower = range.lower, upper = range.upper;
        zp_sint32 k = 0;
        if (range.flags & ChannelMixer::LoopForward) {
            zp_sint32 j = lower + floorMod(from - lower, upper - lower);
            for (; k < count; k++) {
                out[k] = at(j);
                if (++j == upper)
                    j = lower;
            }
            return;
        }
        if (range.flags & ChannelMixer::LoopPingPong) {
            // A walk turns at either end and reads the end sample twice.
            const zp_sint32 span = upper - lower;
            const zp_sint32 t = floorMod(from - lower, 2 * (int64_t)span);
            bool up = t < span;
            zp_sint32 j = up ? lower + t : lower + 2 * span - 1 - t;
            for (; k < count; k++) {
                out[k] = at(j);
                if (up) {
                    if (++j == upper) {
                        j = upper - 1;
                        up = false;
                    }
                } else if (--j < lower) {
                    j = lower;
                    up = true;
                }
            }
            return;
        }
        zp_sint32 i = from;
        for (; k < count && i < lower; k++, i++)
            out[k] = 0;
        for (; k < count && i < upper; k++, i++)
            out[k] = at(i);
        if (k < count && (range.flags & ChannelMixer::FirstPassPending)) {
            // Past the first pass's end the walk loops from the loop start.
            zp_sint32 j = c->loopStart;
            for (; k < count; k++) {
                out[k] = at(j);
                if (++j >= c->savedLoopPoint)
                    j = c->loopStart;
            }
        }
        for (; k < count; k++)
            out[k] = 0;
    }

private:
    static zp_sint32 floorMod(int64_t a, int64_t m)
    {
        const int64_t r = a % m;
        return (zp_sint32)(r < 0 ? r + m : r);
    }
    S at(zp_sint32 i) const { return (i >= 0 && i < c->sampleLength) ? s[i] : (S)0; }

    const Channel* c;
    const S* s;
    TapRange range;
};

// Where a channel's run stands, moved on frame by frame by the kernels.
struct Cursor {
    zp_sint32 pos, frac;
    zp_uint32 phase;
    zp_sint32 vl, vr;
    zp_sint32* out;
};

// Of the next `most` frames from the cursor, how many come before the
// position reaches limit (moving up) or falls below it (moving down).
inline zp_uint32 framesBefore(const Cursor& k, zp_sint32 d, zp_sint32 limit, zp_uint32 most)
{
    const int64_t a = (int64_t)k.pos * 65536 + k.frac, t = (int64_t)limit * 65536;
    int64_t n;
    if (d > 0)
        n = a >= t ? 0 : (t - a + d - 1) / d;
    else
        n = a < t ? 0 : (a - t) / -(int64_t)d + 1;
    return n < (int64_t)most ? (zp_uint32)n : most;
}

// The position after n more frames.
inline zp_sint32 positionAfter(const Cursor& k, zp_sint32 d, zp_uint32 n)
{
    return (zp_sint32)((((int64_t)k.pos << 16) + k.frac + (int64_t)d * n) >> 16);
}

// The positions a window of taps spans at most, beyond the reach either side.
const zp_sint32 kWindowSpan = 256;

// Of the next `most` frames, how many keep their positions within
// kWindowSpan of the first: frames that share most of their taps. A step
// wider than the taps of a frame (reach either side) shares none, so each
// frame goes on its own, and what is laid out per frame does not grow with
// the step.
inline zp_uint32 framesWithin(const Cursor& k, zp_sint32 d, zp_sint32 reach, zp_uint32 most)
{
    if ((d < 0 ? -(int64_t)d : (int64_t)d) > (int64_t)(2 * reach + 1) * 65536)
        return 1;
    return d > 0 ? framesBefore(k, d, k.pos + kWindowSpan + 1, most) : framesBefore(k, d, k.pos - kWindowSpan, most);
}

// Of the next `most` frames, how many keep the tap range of the first: a
// run crosses into its loop at most once.
inline zp_uint32 framesInRange(const Channel* c, zp_uint32 flags, zp_sint32 d, const Cursor& k, zp_uint32 most)
{
    if (!(flags & ChannelMixer::LoopBits))
        return most;
    if (k.pos < c->loopStart)
        return d > 0 ? framesBefore(k, d, c->loopStart, most) : most;
    if (k.pos >= c->loopEnd)
        return d > 0 ? most : framesBefore(k, d, c->loopEnd, most);
    return d > 0 ? framesBefore(k, d, c->loopEnd, most) : framesBefore(k, d, c->loopStart, most);
}

// Runs count frames of a kernel over a channel moving by d (not 0). A frame
// whose taps lie inside the sample and inside its range reads them straight
// from the sample; the others read a window of the tap sequence laid out
// once for many frames (or, for steps wider than the taps, for each frame),
// so that no frame walks tap by tap.
template <class Kernel>
void runFrames(const Kernel& kernel, const Channel* c, zp_uint32 flags, zp_sint32 d, Cursor& k, zp_uint32 count)
{
    typedef typename Kernel::Sample S;
    const zp_sint32 reach = Kernel::reach;
    const S* s = (const S*)c->sample;
    S window[2 * Kernel::reach + 1 + kWindowSpan];
    while (count > 0) {
        const TapRange range(c, flags, k.pos);
        const TapSequence<S> taps(c, s, range);
        zp_uint32 n = framesInRange(c, flags, d, k, count);
        count -= n;
        // The positions whose taps are all inside.
        const zp_sint32 lo = (range.lower > 0 ? range.lower : 0) + reach;
        const zp_sint32 hi = (range.upper < c->sampleLength ? range.upper : c->sampleLength) - 1 - reach;
        while (n > 0) {
            if (lo <= hi && k.pos >= lo && k.pos <= hi) {
                const zp_uint32 m = d > 0 ? framesBefore(k, d, hi + 1, n) : framesBefore(k, d, lo, n);
                kernel.run(s, 0, k, m);
                n -= m;
                continue;
            }
            zp_uint32 m = n;
            if (lo <= hi && d > 0 && k.pos < lo)
                m = framesBefore(k, d, lo, n);
            else if (lo <= hi && d < 0 && k.pos > hi)
                m = framesBefore(k, d, hi + 1, n);
            n -= m;
            while (m > 0) {
                const zp_uint32 chunk = framesWithin(k, d, reach, m);
                const zp_sint32 last = positionAfter(k, d, chunk - 1);
                const zp_sint32 low = d > 0 ? k.pos : last, high = d > 0 ? last : k.pos;
                const zp_sint32 base = low - reach;
                taps.fill(window, base, high - low + 2 * reach + 1);
                kernel.run(window, base, k, chunk);
                m -= chunk;
            }
        }
    }
}

// Table lookup between two entries, u in 16.16 source samples.
inline zp_sint32 tableAt(const zp_sint32* t, zp_uint32 u)
{
    const zp_uint32 j = u >> 6;
    const zp_sint32 f = (zp_sint32)(u & 63) * 1024;
    return t[j] + (zp_sint32)(((int64_t)(t[j + 1] - t[j]) * f) >> 16);
}

const zp_uint32 kTableReach = 7 * 65536;

const ResamplerVector::SincTables* vectorTables = 0;

inline void vectorBlock(zp_sint32* out, const zp_sbyte* s, ResamplerVector::SincState& st, zp_uint32 count)
{
    ResamplerVector::sincBlock8(vectorTables, out, s, st, count);
}
inline void vectorBlock(zp_sint32* out, const zp_sword* s, ResamplerVector::SincState& st, zp_uint32 count)
{
    ResamplerVector::sincBlock16(vectorTables, out, s, st, count);
}

// The taps of one frame: 8 into the past, 7 ahead.
template <unsigned bits>
zp_sint32 tableTapSum(const zp_sint32* table, const zp_sint32* past, const zp_sint32* ahead, zp_uint32 x0,
                      zp_uint32 delta, bool stretched)
{
    zp_sint32 y = 0;
    for (int k = 0; k < 8; k++) {
        const zp_uint32 u = x0 + (zp_uint32)k * delta;
        if (u >= kTableReach)
            break;
        zp_sint32 w = tableAt(table, u);
        if (stretched)
            w = (zp_sint32)(((int64_t)w * delta) >> 16);
        y += mul32(past[k], w) >> (bits == 16 ? 16 : 8);
    }
    for (int k = 1; k <= 7; k++) {
        const int64_t x = (int64_t)x0 - (int64_t)k * delta;
        const zp_uint32 u = (zp_uint32)(x < 0 ? -x : x);
        if (u >= kTableReach)
            continue;
        zp_sint32 w = tableAt(table, u);
        if (stretched)
            w = (zp_sint32)(((int64_t)w * delta) >> 16);
        y += mul32(ahead[k], w) >> (bits == 16 ? 16 : 8);
    }
    return y;
}

inline zp_uint32 tapDoubles(const zp_sbyte* s, zp_uint32 count, double firstSign, double turn, double* up, double* down)
{
    return ResamplerVector::tapDoubles8(s, count, firstSign, turn, up, down);
}
inline zp_uint32 tapDoubles(const zp_sword* s, zp_uint32 count, double firstSign, double turn, double* up, double* down)
{
    return ResamplerVector::tapDoubles16(s, count, firstSign, turn, up, down);
}

// Mixes one frame's value and moves the cursor on by one step.
template <bool ramping>
inline void mixAndStep(Cursor& k, zp_sint32 y, zp_sint32 d, zp_uint32 step, zp_sint32 rl, zp_sint32 rr)
{
    mixFrame(k.out, y, k.vl >> 15, k.vr >> 15);
    k.out += 2;
    if (ramping) {
        k.vl += rl;
        k.vr += rr;
    }
    stepOnce(k.pos, k.frac, d);
    k.phase = (k.phase + step) & 0xFFFF;
}

// The table sinc's frames: 8 taps into the past, 7 ahead, reach 8 with the
// unused sixteenth sample that the vector unit loads.
template <bool ramping, class T, unsigned bits>
struct TableKernel {
    typedef T Sample;
    static const int reach = 8;

    const zp_sint32* table;
    bool vector, stretched, backward;
    zp_sint32 d, rl, rr;
    zp_uint32 step, delta;

    const zp_sint32* rows;

    TableKernel(const Channel* c, zp_uint32 flags, const zp_sint32* t, const zp_sint32* stretchRows)
        : table(t), vector(ResamplerVector::enabled() && vectorTables), stretched(c->step >= 65536),
          backward((flags & ChannelMixer::Backward) != 0), d(signedStep(c, flags)), rl(c->rampStepLeft),
          rr(c->rampStepRight), step((zp_uint32)c->step), delta(stretched ? c->stepReciprocal : 65536u),
          rows(stretched ? stretchRows : nullptr)
    {
    }

    zp_uint32 startDistance(zp_uint32 phase) const
    {
        const zp_uint32 x0 = stretched ? (zp_uint32)(((uint64_t)phase * delta) >> 16) : phase;
        return x0 == 0 && backward ? 65536 : x0;
    }

    // n frames whose taps src holds at their positions less base.
    void run(const T* src, zp_sint32 base, Cursor& k, zp_uint32 n) const
    {
        if (vector) {
            ResamplerVector::SincState st = {k.pos - base,     k.frac,           k.phase, d,    step,
                                             delta,            stretched,        backward, k.vl, k.vr,
                                             ramping ? rl : 0, ramping ? rr : 0, rows};
            vectorBlock(k.out, src, st, n);
            k.out += 2 * n;
            k.pos = st.position + base;
            k.frac = st.fraction;
            k.phase = st.phase;
            k.vl = st.volumeLeft;
            k.vr = st.volumeRight;
            return;
        }
        const zp_sint32 dir = d > 0 ? 1 : -1;
        zp_sint32 past[8], ahead[8];
        for (zp_uint32 i = 0; i < n; i++) {
            const T* p = src + (k.pos - base);
            for (int j = 0; j < 8; j++)
                past[j] = p[-dir * j];
            for (int j = 1; j <= 7; j++)
                ahead[j] = p[dir * j];
            mixAndStep<ramping>(k, tableTapSum<bits>(table, past, ahead, startDistance(k.phase), delta, stretched), d,
                                step, rl, rr);
        }
    }

    // n frames standing still (step 0): both walks go down from the
    // position, whose taps around reach lie in window.
    void still(const T* window, Cursor& k, zp_uint32 n) const
    {
        zp_sint32 past[8], ahead[8];
        for (int j = 0; j < 8; j++)
            past[j] = ahead[j] = window[reach - j];
        for (zp_uint32 i = 0; i < n; i++)
            mixAndStep<ramping>(k, tableTapSum<bits>(table, past, ahead, startDistance(k.phase), delta, stretched), d,
                                step, rl, rr);
    }
};

// Whether both gains (volume >> 15) stay 0 for the count frames from the
// cursor, so that mixing adds nothing: the volumes move in a straight line,
// so the first and the last frame tell.
template <bool ramping>
inline bool inaudible(const Cursor& k, zp_sint32 rl, zp_sint32 rr, zp_uint32 count)
{
    const auto silent = [](int64_t v) { return v >= 0 && v < 32768; };
    const int64_t last = count > 0 && ramping ? count - 1 : 0;
    return silent(k.vl) && silent(k.vr) && silent(k.vl + last * rl) && silent(k.vr + last * rr);
}

// A block of either family: the cursor from the channel, the frames, the
// cursor back into the channel.
template <bool ramping, class Kernel>
void mixSincBlock(zp_sint32* out, Channel* c, zp_uint32 count, const Kernel& kernel)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    Cursor k = {c->position, c->positionFraction, (zp_uint32)c->resamplerFraction & 0xFFFF, c->finalVolumeLeft,
                c->finalVolumeRight, out};
    if (inaudible<ramping>(k, kernel.rl, kernel.rr, count)) {
        // Every frame adds 0, whatever its taps: the channel only moves on.
        const int64_t a = ((int64_t)k.pos << 16) + k.frac + (int64_t)kernel.d * count;
        k.pos = (zp_sint32)(a >> 16);
        k.frac = (zp_sint32)(a & 0xFFFF);
        k.phase = (k.phase + count * kernel.step) & 0xFFFF;
        if (ramping) {
            k.vl = (zp_sint32)((zp_uint32)k.vl + count * (zp_uint32)kernel.rl);
            k.vr = (zp_sint32)((zp_uint32)k.vr + count * (zp_uint32)kernel.rr);
        }
    } else if (kernel.d != 0) {
        runFrames(kernel, c, flags, kernel.d, k, count);
    } else if (count > 0) {
        typename Kernel::Sample window[2 * Kernel::reach + 1];
        TapSequence<typename Kernel::Sample>(c, (const typename Kernel::Sample*)c->sample, TapRange(c, flags, k.pos))
            .fill(window, k.pos - Kernel::reach, 2 * Kernel::reach + 1);
        kernel.still(window, k, count);
    }
    c->position = k.pos;
    c->positionFraction = k.frac;
    c->resamplerFraction = (zp_sint32)k.phase;
    if (ramping) {
        c->finalVolumeLeft = k.vl;
        c->finalVolumeRight = k.vr;
    }
}

// Four lanes of doubles: the same arithmetic in the same order whether the
// compiler makes one vector operation of each or several.
typedef double Lanes __attribute__((vector_size(32)));

__attribute__((always_inline)) inline Lanes lanesAt(const double* v)
{
    Lanes l;
    std::memcpy(&l, v, sizeof(l));
    return l;
}

__attribute__((always_inline)) inline double laneSum(Lanes v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

struct PreciseKernel {
    const double* sines; // by phase
    bool stretched;
    double g; // 65536 / step for steps of 1.0 and more, else 1
    double turnSin, turnCos, turn4Sin, turn4Cos;
};

// A frame's taps as doubles: past(i) the four into the past from i on,
// ahead(i) the four ahead from i on (the one at 0 is not a tap). Unstretched,
// the kernel's sign alternates from tap to tap; the taps come with a sign
// already, which times `parity` is the kernel's, so that no frame multiplies
// by it (a sign is exact, and rounding is symmetric).
struct DoubleTaps {
    const double* pastTaps;
    const double* aheadTaps;
    double parity;
    __attribute__((always_inline)) Lanes past(int i) const { return lanesAt(pastTaps + i); }
    __attribute__((always_inline)) Lanes ahead(int i) const
    {
        Lanes v = lanesAt(aheadTaps + i);
        if (i == 0)
            v[0] = 0;
        return v;
    }
};

// The stretched sums of n frames side by side (their turns wait on each
// other, frames do not), from the sines and cosines of each frame's first
// four taps into the past (sp, cp) and ahead (sa, ca), turned on four taps at
// a time.
template <int n, bool zeroDistance>
__attribute__((always_inline)) inline void stretchedSums(const DoubleTaps* taps, const double* x0,
                                                         const PreciseKernel& k, Lanes* sp, Lanes* cp, Lanes* sa,
                                                         Lanes* ca, double* sums)
{
    const Lanes index = {0, 1, 2, 3};
    const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const Lanes g = {k.g, k.g, k.g, k.g};
    Lanes accPast[n], accAhead[n];
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++)
        accPast[f] = accAhead[f] = zero;
    for (int i = 0; i < 64; i += 4) {
        const Lanes kk = index + i;
        _Pragma("GCC unroll 4")
        for (int f = 0; f < n; f++) {
            const Lanes dp = x0[f] + kk, da = x0[f] - kk;
            Lanes wp, wa;
            if (zeroDistance) {
                // A tap at distance 0 weighs g.
                wp = dp == zero ? g : sp[f] / (kPi * (dp == zero ? one : dp));
                wa = da == zero ? g : sa[f] / (kPi * (da == zero ? one : da));
            } else {
                wp = sp[f] / (kPi * dp);
                wa = sa[f] / (kPi * da);
            }
            accPast[f] += taps[f].past(i) * wp;
            accAhead[f] += taps[f].ahead(i) * wa;
            Lanes t = sp[f] * k.turn4Cos + cp[f] * k.turn4Sin;
            cp[f] = cp[f] * k.turn4Cos - sp[f] * k.turn4Sin;
            sp[f] = t;
            t = sa[f] * k.turn4Cos - ca[f] * k.turn4Sin;
            ca[f] = ca[f] * k.turn4Cos + sa[f] * k.turn4Sin;
            sa[f] = t;
        }
    }
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++)
        sums[f] = laneSum(accPast[f] + accAhead[f]);
}

// The unstretched sums of n frames whose start distance is neither 0 nor 1:
// the taps carry the kernel's sign, so each divides by its distance.
template <int n>
__attribute__((always_inline)) inline void unstretchedSums(const DoubleTaps* taps, const zp_uint32* phase,
                                                           const double* x0, const PreciseKernel& k, double* sums)
{
    const Lanes index = {0, 1, 2, 3};
    // Four sums a frame side by side, so that the additions do not wait on each other.
    Lanes acc[n][4];
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++)
        for (int j = 0; j < 4; j++)
            acc[f][j] = Lanes{0, 0, 0, 0};
    for (int i = 0; i < 64; i += 8) {
        const Lanes k0 = index + i, k1 = index + (i + 4);
        _Pragma("GCC unroll 4")
        for (int f = 0; f < n; f++) {
            acc[f][0] += taps[f].past(i) / (x0[f] + k0);
            acc[f][1] += taps[f].ahead(i) / (x0[f] - k0);
            acc[f][2] += taps[f].past(i + 4) / (x0[f] + k1);
            acc[f][3] += taps[f].ahead(i + 4) / (x0[f] - k1);
        }
    }
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++)
        sums[f] = taps[f].parity * (laneSum((acc[f][0] + acc[f][2]) + (acc[f][1] + acc[f][3])) * k.sines[phase[f]]);
}

// The weighted sums of the 64 taps into the past and 63 ahead of n frames.
// The weight g sinc(g d) is sin(pi g d) / (pi d): unstretched, the sine only
// alternates in sign from tap to tap; stretched, it turns by pi g. The
// frames' sums are worked side by side, each exactly as on its own.
template <int n>
__attribute__((always_inline)) inline void preciseTapSums(const DoubleTaps* taps, const zp_uint32* phase,
                                                          const double* x0, const PreciseKernel& k, double* sums)
{
    // Only a start distance of 0 or 1 puts a tap at distance 0.
    bool zeroDistance = false;
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++)
        zeroDistance = zeroDistance || x0[f] == 0.0 || x0[f] == 1.0;
    if (!k.stretched) {
        if (!zeroDistance) {
            unstretchedSums<n>(taps, phase, x0, k, sums);
            return;
        }
        // A tap at distance 0 is the sum: the one at 0 has the parity's sign, the next the other.
        _Pragma("GCC unroll 4")
        for (int f = 0; f < n; f++) {
            if (x0[f] == 0.0)
                sums[f] = taps[f].parity * taps[f].past(0)[0];
            else if (x0[f] == 1.0)
                sums[f] = -taps[f].parity * taps[f].ahead(0)[1];
            else
                unstretchedSums<1>(taps + f, phase + f, x0 + f, k, sums + f);
        }
        return;
    }
    Lanes sp[n], cp[n], sa[n], ca[n];
    _Pragma("GCC unroll 4")
    for (int f = 0; f < n; f++) {
        const double theta = kPi * k.g * x0[f];
        const double s0 = std::sin(theta), c0 = std::cos(theta);
        sp[f][0] = sa[f][0] = s0;
        cp[f][0] = ca[f][0] = c0;
        for (int j = 1; j < 4; j++) {
            sp[f][j] = sp[f][j - 1] * k.turnCos + cp[f][j - 1] * k.turnSin;
            cp[f][j] = cp[f][j - 1] * k.turnCos - sp[f][j - 1] * k.turnSin;
            sa[f][j] = sa[f][j - 1] * k.turnCos - ca[f][j - 1] * k.turnSin;
            ca[f][j] = ca[f][j - 1] * k.turnCos + sa[f][j - 1] * k.turnSin;
        }
    }
    if (zeroDistance)
        stretchedSums<n, true>(taps, x0, k, sp, cp, sa, ca, sums);
    else
        stretchedSums<n, false>(taps, x0, k, sp, cp, sa, ca, sums);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZT_WIDE __attribute__((target("avx2")))
#else
#define ZT_WIDE
#endif

// The sums of n frames, built once for the vector unit and once without.
template <int n>
void preciseSumsPlain(const DoubleTaps* taps, const zp_uint32* phase, const double* x0, const PreciseKernel& k,
                      double* sums)
{
    preciseTapSums<n>(taps, phase, x0, k, sums);
}

template <int n>
ZT_WIDE void preciseSumsWide(const DoubleTaps* taps, const zp_uint32* phase, const double* x0, const PreciseKernel& k,
                             double* sums)
{
    preciseTapSums<n>(taps, phase, x0, k, sums);
}

template <int n>
inline void preciseSums(bool wide, const DoubleTaps* taps, const zp_uint32* phase, const double* x0,
                        const PreciseKernel& k, double* sums)
{
    if (wide)
        preciseSumsWide<n>(taps, phase, x0, k, sums);
    else
        preciseSumsPlain<n>(taps, phase, x0, k, sums);
}

// The precise sinc's frames: 64 taps into the past, 63 ahead.
template <bool ramping, class S>
struct PreciseFrames {
    typedef S Sample;
    static const int reach = 63;
    static const int kTapSpan = 2 * reach + 1 + kWindowSpan;

    PreciseKernel kernel;
    bool vectorUnit, backward;
    zp_sint32 d, rl, rr;
    zp_uint32 step;

    PreciseFrames(const Channel* c, zp_uint32 flags)
        : vectorUnit(ResamplerVector::enabled()), backward((flags & ChannelMixer::Backward) != 0),
          d(signedStep(c, flags)), rl(c->rampStepLeft), rr(c->rampStepRight), step((zp_uint32)c->step)
    {
        kernel.sines = phaseSines();
        kernel.stretched = c->step >= 65536;
        kernel.g = kernel.stretched ? 65536.0 / (double)c->step : 1.0;
        kernel.turnSin = std::sin(kPi * kernel.g);
        kernel.turnCos = std::cos(kPi * kernel.g);
        kernel.turn4Sin = std::sin(4 * kPi * kernel.g);
        kernel.turn4Cos = std::cos(4 * kPi * kernel.g);
    }

    double startDistance(zp_uint32 phase) const { return (phase == 0 && backward) ? 1.0 : phase * (1.0 / 65536.0); }

    // Mixes n frames from the cursor with the taps given.
    template <int n>
    void mix(Cursor& k, const DoubleTaps* taps) const
    {
        zp_uint32 phase[n];
        double x0[n], sums[n];
        for (int f = 0; f < n; f++) {
            phase[f] = (k.phase + (zp_uint32)f * step) & 0xFFFF;
            x0[f] = startDistance(phase[f]);
        }
        preciseSums<n>(vectorUnit, taps, phase, x0, kernel, sums);
        for (int f = 0; f < n; f++) {
            if (sizeof(S) == 1)
                sums[f] *= 256.0;
            mixAndStep<ramping>(k, (zp_sint32)sums[f], d, step, rl, rr);
        }
    }

    // The sign of sample i in the unstretched sum is (-1)^i times the frame's.
    double signOf(zp_sint32 i) const { return !kernel.stretched && (i & 1) ? -1.0 : 1.0; }

    // Each sample becomes a double once for all the frames of a chunk that
    // read it, laid out upwards and downwards so that every read is straight.
    void run(const S* src, zp_sint32 base, Cursor& k, zp_uint32 n) const
    {
        double up[kTapSpan], down[kTapSpan];
        while (n > 0) {
            const zp_uint32 chunk = framesWithin(k, d, reach, n);
            const zp_sint32 last = positionAfter(k, d, chunk - 1);
            const zp_sint32 first = (d > 0 ? k.pos : last) - reach;
            const zp_sint32 count = (d > 0 ? last - k.pos : k.pos - last) + 2 * reach + 1;
            const S* from = src + (first - base);
            const double turn = kernel.stretched ? 1.0 : -1.0;
            zp_sint32 j = (zp_sint32)tapDoubles(from, (zp_uint32)count, signOf(first), turn, up, down);
            for (double sign = signOf(first + j); j < count; j++, sign *= turn) {
                up[j] = sign * from[j];
                down[count - 1 - j] = up[j];
            }
            // The taps of the frame at pos in the layout.
            const auto tapsAt = [&](zp_sint32 pos) {
                const double* upwards = up + (pos - first);
                const double* downwards = down + (count - 1 - (pos - first));
                return d > 0 ? DoubleTaps{downwards, upwards, signOf(pos)}
                             : DoubleTaps{upwards, downwards, signOf(pos)};
            };
            // Two frames at a time: the one's arithmetic fills the other's waits.
            zp_uint32 i = 0;
            for (; kernel.stretched && i + 2 <= chunk; i += 2) {
                const DoubleTaps taps[2] = {tapsAt(k.pos), tapsAt(positionAfter(k, d, 1))};
                mix<2>(k, taps);
            }
            for (; i < chunk; i++) {
                const DoubleTaps taps = tapsAt(k.pos);
                mix<1>(k, &taps);
            }
            n -= chunk;
        }
    }

    void still(const S* window, Cursor& k, zp_uint32 n) const
    {
        double past[64], ahead[64];
        for (int j = 0; j < 64; j++)
            past[j] = ahead[j] = signOf(j) * window[reach - j];
        const DoubleTaps taps = {past, ahead, 1.0};
        for (zp_uint32 i = 0; i < n; i++)
            mix<1>(k, &taps);
    }
};

} // namespace

template <> zp_sint32* ResamplerSincTableBase<16>::sinc_table = 0;
template <> bool ResamplerSincTableBase<16>::tableInit = false;

template <int width>
ResamplerSincTableBase<width>::ResamplerSincTableBase() : rowCache(nullptr)
{
    // Built once, thread-safely, by whichever constructor runs first.
    static zp_sint32* const table = buildSincTable();
    static const ResamplerVector::SincTables* const vectorRows = ResamplerVector::sincTables(table);
    if (!tableInit) {
        sinc_table = table;
        vectorTables = vectorRows;
        tableInit = true;
    }
}

template <int width>
ResamplerSincTableBase<width>::~ResamplerSincTableBase()
{
    delete rowCache;
}

template <int width>
void ResamplerSincTableBase<width>::setNumChannels(zp_sint32 numChannels)
{
    delete rowCache;
    rowCache = vectorTables ? new SincRowCache(vectorTables, numChannels) : nullptr;
}

template <bool ramping, int width, class T, unsigned bits>
void SincTableResamplerDummy<ramping, width, T, bits>::addBlock(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                                 zp_uint32 count, const zp_sint32* stretchRows)
{
    const TableKernel<ramping, T, bits> kernel(c, ChannelMixer::loadFlags(c), ResamplerSincTableBase<width>::sinc_table,
                                               stretchRows);
    mixSincBlock<ramping>(buffer, c, count, kernel);
}

template <bool ramping, int width>
void ResamplerSincTable<ramping, width>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                          zp_uint32 count)
{
    const zp_sint32* rows = nullptr;
    if (rowCache && c->step >= 65536 && ResamplerVector::enabled())
        rows = rowCache->rowsFor(c->index, c->stepReciprocal);
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        SincTableResamplerDummy<ramping, width, short, 16u>::addBlock(buffer, c, count, rows);
    else
        SincTableResamplerDummy<ramping, width, signed char, 8u>::addBlock(buffer, c, count, rows);
}

template <bool ramping, int width>
ResamplerSinc<ramping, width>::ResamplerSinc()
{
    phaseSines();
}

template <bool ramping, int width>
void ResamplerSinc<ramping, width>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                     zp_uint32 count)
{
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        mixSincBlock<ramping>(buffer, c, count, PreciseFrames<ramping, zp_sword>(c, ChannelMixer::loadFlags(c)));
    else
        mixSincBlock<ramping>(buffer, c, count, PreciseFrames<ramping, zp_sbyte>(c, ChannelMixer::loadFlags(c)));
}

template class ResamplerSincTableBase<16>;
template struct SincTableResamplerDummy<false, 16, short, 16u>;
template struct SincTableResamplerDummy<false, 16, signed char, 8u>;
template struct SincTableResamplerDummy<true, 16, short, 16u>;
template struct SincTableResamplerDummy<true, 16, signed char, 8u>;
template class ResamplerSincTable<false, 16>;
template class ResamplerSincTable<true, 16>;
template class ResamplerSinc<false, 128>;
template class ResamplerSinc<true, 128>;
