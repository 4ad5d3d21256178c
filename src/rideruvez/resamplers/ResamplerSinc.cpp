#include "resamplers/ResamplerSinc.h"

#include "resamplers/ResamplerKernels.h"
#include "resamplers/ResamplerVector.h"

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

// The positions a window of taps spans at most, beyond the reach either side.
const zp_sint32 kWindowSpan = 256;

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
    const bool wide = (d < 0 ? -(int64_t)d : (int64_t)d) > (int64_t)(2 * reach + 1) * 65536;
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
                zp_uint32 chunk = 1;
                if (!wide)
                    chunk = d > 0 ? framesBefore(k, d, k.pos + kWindowSpan + 1, m)
                                  : framesBefore(k, d, k.pos - kWindowSpan, m);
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

    TableKernel(const Channel* c, zp_uint32 flags, const zp_sint32* t)
        : table(t), vector(ResamplerVector::enabled() && vectorTables), stretched(c->step >= 65536),
          backward((flags & ChannelMixer::Backward) != 0), d(signedStep(c, flags)), rl(c->rampStepLeft),
          rr(c->rampStepRight), step((zp_uint32)c->step), delta(stretched ? c->stepReciprocal : 65536u)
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
            ResamplerVector::SincState st = {k.pos - base, k.frac, k.phase, d,  step,
                                             delta,        stretched, backward, k.vl,
                                             k.vr,         ramping ? rl : 0, ramping ? rr : 0};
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

// A block of either family: the cursor from the channel, the frames, the
// cursor back into the channel.
template <bool ramping, class Kernel>
void mixSincBlock(zp_sint32* out, Channel* c, zp_uint32 count, const Kernel& kernel)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    Cursor k = {c->position, c->positionFraction, (zp_uint32)c->resamplerFraction & 0xFFFF, c->finalVolumeLeft,
                c->finalVolumeRight, out};
    if (kernel.d != 0) {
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
typedef zp_sint32 IntLanes __attribute__((vector_size(16)));

__attribute__((always_inline)) inline Lanes lanesAt(const zp_sint32* v)
{
    IntLanes i;
    std::memcpy(&i, v, sizeof(i));
    return __builtin_convertvector(i, Lanes);
}

__attribute__((always_inline)) inline double laneSum(Lanes v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

struct PreciseKernel {
    bool stretched;
    double g; // 65536 / step for steps of 1.0 and more, else 1
    double turnSin, turnCos, turn4Sin, turn4Cos;
};

// Taps as gathered by the walks.
struct GatheredTaps {
    const zp_sint32* pastTaps;
    const zp_sint32* aheadTaps;
    __attribute__((always_inline)) Lanes past(int i) const { return lanesAt(pastTaps + i); }
    __attribute__((always_inline)) Lanes ahead(int i) const { return lanesAt(aheadTaps + i); }
};

// Taps read straight from the sample: into the past downwards from pos
// (upwards when playing backwards), ahead the other way; no tap ahead at 0.
template <class S>
struct StraightTaps {
    const S* s;
    zp_sint32 pos;
    bool down;

    __attribute__((always_inline)) static Lanes upFrom(const S* p)
    {
        typedef S Small __attribute__((vector_size(4 * sizeof(S))));
        Small v;
        std::memcpy(&v, p, sizeof(v));
        return __builtin_convertvector(__builtin_convertvector(v, IntLanes), Lanes);
    }
    __attribute__((always_inline)) static Lanes downFrom(const S* p)
    {
        const Lanes v = upFrom(p - 3);
#if defined(__clang__)
        return __builtin_shufflevector(v, v, 3, 2, 1, 0);
#else
        typedef long long Order __attribute__((vector_size(32)));
        const Order reverse = {3, 2, 1, 0};
        return __builtin_shuffle(v, reverse);
#endif
    }
    __attribute__((always_inline)) Lanes past(int i) const { return down ? upFrom(s + pos + i) : downFrom(s + pos - i); }
    __attribute__((always_inline)) Lanes ahead(int i) const
    {
        Lanes v = down ? downFrom(s + pos - i) : upFrom(s + pos + i);
        if (i == 0)
            v[0] = 0;
        return v;
    }
};

// The weighted sum of the 64 taps into the past and 63 ahead. The weight
// g sinc(g d) is sin(pi g d) / (pi d): unstretched, the sine only alternates
// in sign from tap to tap; stretched, it turns by pi g.
template <class Taps>
__attribute__((always_inline)) inline double preciseTapSum(const Taps& taps, double x0, const PreciseKernel& k)
{
    const Lanes index = {0, 1, 2, 3};
    if (!k.stretched) {
        if (x0 == 0.0)
            return taps.past(0)[0];
        if (x0 == 1.0)
            return taps.ahead(0)[1];
        const Lanes sign = {1, -1, 1, -1};
        // Four sums side by side, so that the additions do not wait on each other.
        Lanes acc[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (int i = 0; i < 64; i += 8) {
            const Lanes k0 = index + i, k1 = index + (i + 4);
            acc[0] += sign * taps.past(i) / (x0 + k0);
            acc[1] += sign * taps.ahead(i) / (x0 - k0);
            acc[2] += sign * taps.past(i + 4) / (x0 + k1);
            acc[3] += sign * taps.ahead(i + 4) / (x0 - k1);
        }
        return laneSum((acc[0] + acc[2]) + (acc[1] + acc[3])) * (std::sin(kPi * x0) / kPi);
    }
    const double theta = kPi * k.g * x0;
    const double s0 = std::sin(theta), c0 = std::cos(theta);
    Lanes sp, cp, sa, ca;
    sp[0] = sa[0] = s0;
    cp[0] = ca[0] = c0;
    for (int j = 1; j < 4; j++) {
        sp[j] = sp[j - 1] * k.turnCos + cp[j - 1] * k.turnSin;
        cp[j] = cp[j - 1] * k.turnCos - sp[j - 1] * k.turnSin;
        sa[j] = sa[j - 1] * k.turnCos - ca[j - 1] * k.turnSin;
        ca[j] = ca[j - 1] * k.turnCos + sa[j - 1] * k.turnSin;
    }
    const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const Lanes g = {k.g, k.g, k.g, k.g};
    Lanes accPast = zero, accAhead = zero;
    for (int i = 0; i < 64; i += 4) {
        const Lanes kk = index + i;
        const Lanes dp = x0 + kk, da = x0 - kk;
        // A tap at distance 0 weighs g.
        const Lanes wp = dp == zero ? g : sp / (kPi * (dp == zero ? one : dp));
        const Lanes wa = da == zero ? g : sa / (kPi * (da == zero ? one : da));
        accPast += taps.past(i) * wp;
        accAhead += taps.ahead(i) * wa;
        Lanes t = sp * k.turn4Cos + cp * k.turn4Sin;
        cp = cp * k.turn4Cos - sp * k.turn4Sin;
        sp = t;
        t = sa * k.turn4Cos - ca * k.turn4Sin;
        ca = ca * k.turn4Cos + sa * k.turn4Sin;
        sa = t;
    }
    return laneSum(accPast + accAhead);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZT_WIDE __attribute__((target("avx2")))
#else
#define ZT_WIDE
#endif

// One frame's sum, built once for the vector unit and once without.
template <class Taps>
double preciseSumPlain(const Taps& taps, double x0, const PreciseKernel& k)
{
    return preciseTapSum(taps, x0, k);
}

template <class Taps>
ZT_WIDE double preciseSumWide(const Taps& taps, double x0, const PreciseKernel& k)
{
    return preciseTapSum(taps, x0, k);
}

template <class Taps>
inline double preciseSum(bool wide, const Taps& taps, double x0, const PreciseKernel& k)
{
    return wide ? preciseSumWide(taps, x0, k) : preciseSumPlain(taps, x0, k);
}

// The precise sinc's frames: 64 taps into the past, 63 ahead.
template <bool ramping, class S>
struct PreciseFrames {
    typedef S Sample;
    static const int reach = 63;

    PreciseKernel kernel;
    bool vectorUnit, backward;
    zp_sint32 d, rl, rr;
    zp_uint32 step;

    PreciseFrames(const Channel* c, zp_uint32 flags)
        : vectorUnit(ResamplerVector::enabled()), backward((flags & ChannelMixer::Backward) != 0),
          d(signedStep(c, flags)), rl(c->rampStepLeft), rr(c->rampStepRight), step((zp_uint32)c->step)
    {
        kernel.stretched = c->step >= 65536;
        kernel.g = kernel.stretched ? 65536.0 / (double)c->step : 1.0;
        kernel.turnSin = std::sin(kPi * kernel.g);
        kernel.turnCos = std::cos(kPi * kernel.g);
        kernel.turn4Sin = std::sin(4 * kPi * kernel.g);
        kernel.turn4Cos = std::cos(4 * kPi * kernel.g);
    }

    double startDistance(zp_uint32 phase) const { return (phase == 0 && backward) ? 1.0 : phase * (1.0 / 65536.0); }

    template <class Taps>
    void mix(Cursor& k, const Taps& taps) const
    {
        double sum = preciseSum(vectorUnit, taps, startDistance(k.phase), kernel);
        if (sizeof(S) == 1)
            sum *= 256.0;
        mixAndStep<ramping>(k, (zp_sint32)sum, d, step, rl, rr);
    }

    void run(const S* src, zp_sint32 base, Cursor& k, zp_uint32 n) const
    {
        for (zp_uint32 i = 0; i < n; i++)
            mix(k, StraightTaps<S>{src, k.pos - base, d < 0});
    }

    void still(const S* window, Cursor& k, zp_uint32 n) const
    {
        zp_sint32 past[64], ahead[64];
        for (int j = 0; j < 64; j++)
            past[j] = ahead[j] = window[reach - j];
        ahead[0] = 0;
        for (zp_uint32 i = 0; i < n; i++)
            mix(k, GatheredTaps{past, ahead});
    }
};

} // namespace

template <> zp_sint32* ResamplerSincTableBase<16>::sinc_table = 0;
template <> bool ResamplerSincTableBase<16>::tableInit = false;

template <int width>
ResamplerSincTableBase<width>::ResamplerSincTableBase()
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

template <bool ramping, int width, class T, unsigned bits>
void SincTableResamplerDummy<ramping, width, T, bits>::addBlock(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                                 zp_uint32 count)
{
    const TableKernel<ramping, T, bits> kernel(c, ChannelMixer::loadFlags(c), ResamplerSincTableBase<width>::sinc_table);
    mixSincBlock<ramping>(buffer, c, count, kernel);
}

template <bool ramping, int width>
void ResamplerSincTable<ramping, width>::addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* c,
                                                          zp_uint32 count)
{
    if (ChannelMixer::loadFlags(c) & ChannelMixer::Sample16Bit)
        SincTableResamplerDummy<ramping, width, short, 16u>::addBlock(buffer, c, count);
    else
        SincTableResamplerDummy<ramping, width, signed char, 8u>::addBlock(buffer, c, count);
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
