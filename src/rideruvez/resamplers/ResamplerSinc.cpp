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
                pos = lower;
            } else if (flags & ChannelMixer::LoopPingPong) {
                pos = upper - 1;
                up = false;
            } else if (flags & ChannelMixer::FirstPassPending) {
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

// Whether every tap of a frame at pos lies inside its range without a turn,
// so that they can be read straight from memory.
inline bool straightWindow(const Channel* c, zp_uint32 flags, zp_sint32 pos, zp_sint32 d, int reach)
{
    if (d == 0)
        return false;
    const TapRange range(c, flags, pos);
    return pos - reach >= range.lower && pos + reach < range.upper;
}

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
    if (straightWindow(c, flags, pos, d, reach)) {
        const zp_sint32 dir = d > 0 ? 1 : -1;
        for (int k = 0; k < numPast; k++)
            past[k] = s[pos - dir * k];
        for (int k = 1; k <= numAhead; k++)
            ahead[k] = s[pos + dir * k];
        return;
    }
    TapWalk back(c, range, pos, d < 0);
    past[0] = rawAt(c, s, pos);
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
    const zp_uint32 j = u >> 6;
    const zp_sint32 f = (zp_sint32)(u & 63) * 1024;
    return t[j] + (zp_sint32)(((int64_t)(t[j + 1] - t[j]) * f) >> 16);
}

const zp_uint32 kTableReach = 7 * 65536;

const ResamplerVector::SincTables* vectorTables = 0;

inline zp_sint32 vectorTaps(const zp_sbyte* s, zp_sint32 pos, bool down, zp_uint32 x0, zp_uint32 delta, bool stretched)
{
    return ResamplerVector::sincTaps8(vectorTables, s, pos, down, x0, delta, stretched);
}
inline zp_sint32 vectorTaps(const zp_sword* s, zp_sint32 pos, bool down, zp_uint32 x0, zp_uint32 delta, bool stretched)
{
    return ResamplerVector::sincTaps16(vectorTables, s, pos, down, x0, delta, stretched);
}
inline void vectorBlock(zp_sint32* out, const zp_sbyte* s, ResamplerVector::SincState& st, zp_uint32 count)
{
    ResamplerVector::sincBlock8(vectorTables, out, s, st, count);
}
inline void vectorBlock(zp_sint32* out, const zp_sword* s, ResamplerVector::SincState& st, zp_uint32 count)
{
    ResamplerVector::sincBlock16(vectorTables, out, s, st, count);
}

// Whether all frames of a block from pos keep their taps inside one range:
// positions move one way, so the first and the last frame tell.
inline bool straightBlock(const Channel* c, zp_uint32 flags, zp_sint32 pos, zp_sint32 last, zp_sint32 d, int reach)
{
    if (d == 0)
        return false;
    const zp_sint32 low = pos < last ? pos : last, high = pos < last ? last : pos;
    if ((flags & ChannelMixer::LoopBits) && low >= c->loopStart && high < c->loopEnd)
        return low - reach >= c->loopStart && high + reach < c->loopEnd;
    if ((flags & ChannelMixer::LoopBits) && high >= c->loopStart)
        return false;
    return low - reach >= 0 && high + reach < c->sampleLength;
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

template <bool ramping, class T, unsigned bits>
void sincTableBlock(zp_sint32* out, Channel* c, zp_uint32 count, const zp_sint32* table)
{
    const bool vector = ResamplerVector::enabled() && vectorTables;
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const bool backward = (flags & ChannelMixer::Backward) != 0;
    const zp_sint32 d = signedStep(c, flags);
    const T* s = (const T*)c->sample;
    const bool stretched = c->step >= 65536;
    const zp_uint32 r = c->stepReciprocal;
    const zp_uint32 delta = stretched ? r : 65536u;

    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_uint32 phase = (zp_uint32)c->resamplerFraction & 0xFFFF;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;

    zp_sint32 past[8], ahead[8];
    zp_uint32 i = 0;
    if (vector && count > 0) {
        zp_sint32 lastPos = pos, lastFrac = frac;
        const int64_t t = (int64_t)d * (count - 1);
        lastPos += (zp_sint32)(t >> 16);
        lastFrac += (zp_sint32)(t & 0xFFFF);
        if (lastFrac >= 65536)
            lastPos++;
        if (straightBlock(c, flags, pos, lastPos, d, 7)) {
            ResamplerVector::SincState st = {pos,     frac, phase, d,  (zp_uint32)c->step, delta, stretched,
                                             backward, vl,   vr,    ramping ? rl : 0,    ramping ? rr : 0};
            vectorBlock(out, s, st, count);
            out += 2 * count;
            pos = st.position;
            frac = st.fraction;
            phase = st.phase;
            vl = st.volumeLeft;
            vr = st.volumeRight;
            i = count;
        }
    }
    for (; i < count; i++) {
        zp_uint32 x0 = stretched ? (zp_uint32)(((uint64_t)phase * r) >> 16) : phase;
        if (x0 == 0 && backward)
            x0 = 65536;
        zp_sint32 y;
        if (vector && straightWindow(c, flags, pos, d, 7)) {
            y = vectorTaps(s, pos, d < 0, x0, delta, stretched);
        } else {
            gatherTaps<8, 7>(c, s, flags, pos, d, past, ahead);
            y = tableTapSum<bits>(table, past, ahead, x0, delta, stretched);
        }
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

template <bool ramping, class S>
void preciseSincBlock(zp_sint32* out, Channel* c, zp_uint32 count)
{
    const zp_uint32 flags = ChannelMixer::loadFlags(c);
    const bool backward = (flags & ChannelMixer::Backward) != 0;
    const zp_sint32 d = signedStep(c, flags);
    const S* s = (const S*)c->sample;
    PreciseKernel kernel;
    kernel.stretched = c->step >= 65536;
    kernel.g = kernel.stretched ? 65536.0 / (double)c->step : 1.0;
    kernel.turnSin = std::sin(kPi * kernel.g);
    kernel.turnCos = std::cos(kPi * kernel.g);
    kernel.turn4Sin = std::sin(4 * kPi * kernel.g);
    kernel.turn4Cos = std::cos(4 * kPi * kernel.g);
    const bool vectorUnit = ResamplerVector::enabled();

    zp_sint32 pos = c->position, frac = c->positionFraction;
    zp_uint32 phase = (zp_uint32)c->resamplerFraction & 0xFFFF;
    zp_sint32 vl = c->finalVolumeLeft, vr = c->finalVolumeRight;
    const zp_sint32 rl = c->rampStepLeft, rr = c->rampStepRight;

    zp_sint32 past[64], ahead[64];
    for (zp_uint32 i = 0; i < count; i++) {
        const double x0 = (phase == 0 && backward) ? 1.0 : phase * (1.0 / 65536.0);
        double sum;
        if (straightWindow(c, flags, pos, d, 63)) {
            const StraightTaps<S> taps = {s, pos, d < 0};
            sum = preciseSum(vectorUnit, taps, x0, kernel);
        } else {
            gatherTaps<64, 63>(c, s, flags, pos, d, past, ahead);
            ahead[0] = 0;
            const GatheredTaps taps = {past, ahead};
            sum = preciseSum(vectorUnit, taps, x0, kernel);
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
    sincTableBlock<ramping, T, bits>(buffer, c, count, ResamplerSincTableBase<width>::sinc_table);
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
        preciseSincBlock<ramping, zp_sword>(buffer, c, count);
    else
        preciseSincBlock<ramping, zp_sbyte>(buffer, c, count);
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
