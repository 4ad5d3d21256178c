#include "resamplers/ResamplerVector.h"

#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZT_VECTOR_AVX2 1
#endif

namespace {

std::atomic<bool> switchedOn(true);

bool cpuHasVectorUnit()
{
#ifdef ZT_VECTOR_AVX2
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

} // namespace

bool ResamplerVector::enabled()
{
    return cpuHasVectorUnit() && switchedOn.load(std::memory_order_relaxed);
}

void ResamplerVector::setEnabled(bool on)
{
    switchedOn.store(on);
}

// Weights of the 15 taps laid out for a window read from s[pos - 7] upwards
// (forwards) or from s[pos + 7] downwards (backwards): lanes 0 to 7 are the
// taps into the past at distances x0 + 7 ... x0, lanes 8 to 14 the taps
// ahead at x0 - 1 ... x0 - 7, lane 15 is unused.
struct ResamplerVector::SincTables {
    // For a start distance below 1.0: entries and differences by x0 >> 6
    // for the past, and by the rounded-up x0 >> 6 for the taps ahead.
    struct alignas(64) Row {
        zp_sint32 T[8], D[8];
    };
    Row past[1025], ahead[1025];
    // The table's entries and differences below distance 7.0 (beyond, 0),
    // both in one word for the stretched weights, which gather one word a
    // lane: T + 2^17 (below 2^18) in the low 18 bits, D (a few hundred at
    // most) above.
    zp_sint32 packed[8200];
};

namespace {

const zp_sint32 kPackedBias = 1 << 17;

} // namespace

const ResamplerVector::SincTables* ResamplerVector::sincTables(const zp_sint32* table)
{
    SincTables* t = new SincTables;
    std::memset(t, 0, sizeof(*t));
    std::vector<zp_sint32> T(8200, 0), D(8200, 0);
    for (int j = 0; j <= 8192; j++)
        T[j] = table[j];
    for (int j = 0; j < 8199; j++)
        D[j] = T[j + 1] - T[j];
    for (int j = 0; j < 7168; j++)
        t->packed[j] = (zp_sint32)(((zp_uint32)D[j] << 18) | (zp_uint32)(T[j] + kPackedBias));
    for (int j = 7168; j < 8200; j++)
        t->packed[j] = kPackedBias;
    const int reach = 7 * 1024;
    for (int p = 0; p <= 1024; p++) {
        // past: distance x0 / 65536 + k, which stays below 7.0 up to k = 6
        // (k = 5 for the distance 1.0 of row 1024)
        const int lastPast = p < 1024 ? 6 : 5;
        for (int k = 0; k <= lastPast; k++) {
            t->past[p].T[7 - k] = T[p + 1024 * k];
            t->past[p].D[7 - k] = D[p + 1024 * k];
        }
        for (int k = 1; k <= 7; k++) {
            // ahead: distance k - x0, entry 1024k - p' with p' the rounded-up x0 >> 6
            const int j = 1024 * k - p;
            if (j < reach) {
                t->ahead[p].T[k - 1] = T[j];
                t->ahead[p].D[k - 1] = D[j];
            }
        }
    }
    return t;
}

zp_uint32 ResamplerVector::stretchRowCount(zp_uint32 r)
{
    return ((r - 1) >> 6) + 2;
}

namespace {

zp_uint32 stretchRowsWide(const ResamplerVector::SincTables* t, const zp_sint32* first, zp_uint32 count,
                          zp_sint32* rows);

} // namespace

void ResamplerVector::stretchRows(const SincTables* t, zp_uint32 r, zp_sint32* rows)
{
    // Lane L of row a is entry first[L] + a for the taps into the past (lanes
    // 0 to 7, c = 7 ... 0) and first[L] - a for the taps ahead (lanes 8 to
    // 14, m = 1 ... 7); lane 15 weighs nothing.
    zp_sint32 first[16];
    for (int lane = 0; lane < 15; lane++)
        first[lane] = (zp_sint32)(((lane < 8 ? 7 - lane : lane - 7) * r) >> 6);
    const zp_uint32 count = stretchRowCount(r);
    const zp_uint32 done = enabled() ? stretchRowsWide(t, first, count, rows) : 0;
    for (zp_uint32 a = done; a < count; a++) {
        for (int lane = 0; lane < 15; lane++) {
            const zp_sint32 j = lane < 8 ? first[lane] + (zp_sint32)a : first[lane] - (zp_sint32)a;
            rows[16 * a + lane] = j >= 0 ? t->packed[j] : kPackedBias;
        }
        rows[16 * a + 15] = kPackedBias;
    }
}

#ifdef ZT_VECTOR_AVX2

namespace {

__attribute__((target("avx2"))) inline void addInterleaved(zp_sint32* out, __m256i left, __m256i right)
{
    const __m256i lo = _mm256_unpacklo_epi32(left, right);
    const __m256i hi = _mm256_unpackhi_epi32(left, right);
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), _mm256_permute2x128_si256(lo, hi, 0x20)));
    _mm256_storeu_si256(o + 1,
                        _mm256_add_epi32(_mm256_loadu_si256(o + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
}

// The pairs (s[i], s[i + 1]) of eight frames as dwords, low half s[i].
// Steps up to 2.0 keep eight frames within 16 samples of the lowest one,
// which two loads and two permutes cover; faster steps gather.
template <bool wide>
__attribute__((target("avx2"))) inline __m256i samplePairs(const void* s, __m256i idx, zp_sint32 low, bool window)
{
    if (wide) {
        const zp_sword* p = static_cast<const zp_sword*>(s);
        if (!window)
            return _mm256_i32gather_epi32(reinterpret_cast<const int*>(p), idx, 2);
        const __m256i rel = _mm256_sub_epi32(idx, _mm256_set1_epi32(low));
        const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + low));
        const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + low + 1));
        const __m256i half = _mm256_srli_epi32(rel, 1);
        const __m256i fromEven = _mm256_permutevar8x32_epi32(even, half);
        const __m256i fromOdd = _mm256_permutevar8x32_epi32(odd, half);
        const __m256i isOdd = _mm256_slli_epi32(rel, 31);
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(fromEven), _mm256_castsi256_ps(fromOdd), _mm256_castsi256_ps(isOdd)));
    }
    const zp_sbyte* p = static_cast<const zp_sbyte*>(s);
    if (!window)
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(p), idx, 1);
    // Bytes rel and rel + 1 of a 16-byte load, as the low word of each dword.
    const __m256i rel = _mm256_sub_epi32(idx, _mm256_set1_epi32(low));
    const __m256i pairIndex = _mm256_or_si256(rel, _mm256_slli_epi32(_mm256_add_epi32(rel, _mm256_set1_epi32(1)), 8));
    const __m256i control = _mm256_or_si256(pairIndex, _mm256_set1_epi32((int)0x80800000u));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + low));
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), control);
}

template <bool wide, bool interpolate>
__attribute__((target("avx2"))) zp_uint32 walk(zp_sint32* out, const void* s, zp_sint32 p0, zp_uint32 a,
                                               zp_sint32 d, zp_uint32 count, zp_sint32& vl, zp_sint32& vr,
                                               zp_sint32 rl, zp_sint32 rr, zp_sint32 safeEnd)
{
    const zp_uint32 done = count & ~7u;
    if (!done)
        return 0;
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i acc = _mm256_add_epi32(_mm256_set1_epi32((int)a), _mm256_mullo_epi32(_mm256_set1_epi32(d), iota));
    const __m256i accStep = _mm256_set1_epi32((int)((zp_uint32)d * 8u));
    const __m256i base = _mm256_set1_epi32(p0);
    __m256i volL = _mm256_add_epi32(_mm256_set1_epi32(vl), _mm256_mullo_epi32(_mm256_set1_epi32(rl), iota));
    __m256i volR = _mm256_add_epi32(_mm256_set1_epi32(vr), _mm256_mullo_epi32(_mm256_set1_epi32(rr), iota));
    const __m256i rampL = _mm256_set1_epi32((int)((zp_uint32)rl * 8u));
    const __m256i rampR = _mm256_set1_epi32((int)((zp_uint32)rr * 8u));
    const __m256i weightMask = _mm256_set1_epi32(0xFFF);
    const bool slow = d >= -0x20000 && d <= 0x20000;
    zp_uint32 lowAcc = d >= 0 ? a : a + (zp_uint32)d * 7u;
    for (zp_uint32 i = 0; i < done; i += 8) {
        const __m256i idx = _mm256_add_epi32(base, _mm256_srai_epi32(acc, 16));
        // The window is read only where the sample's data holds it.
        const zp_sint32 low = p0 + ((zp_sint32)lowAcc >> 16);
        const bool window = slow && low >= 0 && low + 17 <= safeEnd;
        const __m256i g = samplePairs<wide>(s, idx, low, window);
        __m256i v;
        if (wide) {
            const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 16);
            if (interpolate) {
                const __m256i s1 = _mm256_srai_epi32(g, 16);
                const __m256i w = _mm256_and_si256(_mm256_srli_epi32(acc, 4), weightMask);
                v = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), w), _mm256_slli_epi32(s0, 12)),
                    12);
            } else {
                v = s0;
            }
        } else {
            const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(g, 24), 24);
            if (interpolate) {
                const __m256i s1 = _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 24);
                const __m256i w = _mm256_and_si256(_mm256_srli_epi32(acc, 4), weightMask);
                v = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_slli_epi32(_mm256_sub_epi32(s1, s0), 8), w),
                                                       _mm256_slli_epi32(s0, 20)),
                                      12);
            } else {
                v = _mm256_slli_epi32(s0, 8);
            }
        }
        const __m256i left = _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_srai_epi32(volL, 15)), 15);
        const __m256i right = _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_srai_epi32(volR, 15)), 15);
        addInterleaved(out + 2 * i, left, right);
        acc = _mm256_add_epi32(acc, accStep);
        lowAcc += (zp_uint32)d * 8u;
        volL = _mm256_add_epi32(volL, rampL);
        volR = _mm256_add_epi32(volR, rampR);
    }
    vl = (zp_sint32)((zp_uint32)vl + (zp_uint32)rl * done);
    vr = (zp_sint32)((zp_uint32)vr + (zp_uint32)rr * done);
    return done;
}

__attribute__((target("avx2"), always_inline)) inline zp_sint32 horizontalSum(__m256i v)
{
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return _mm_cvtsi128_si32(x);
}

// The weights of one frame's 16 lanes for a start distance below 1.0: two
// rows of entries and differences picked by x0 >> 6, one interpolation.
struct RowWeights {
    const ResamplerVector::SincTables* t;

    __attribute__((target("avx2"), always_inline)) void at(zp_uint32 x0, __m256i& lo, __m256i& hi) const
    {
        const zp_uint32 p = x0 >> 6, f = x0 & 63;
        const zp_uint32 pAhead = p + (f != 0);
        const __m256i fPast = _mm256_set1_epi32((int)(f * 1024));
        const __m256i fAhead = _mm256_set1_epi32((int)(((64 - f) & 63) * 1024));
        const __m256i* pt = reinterpret_cast<const __m256i*>(t->past[p].T);
        const __m256i* pd = reinterpret_cast<const __m256i*>(t->past[p].D);
        const __m256i* at = reinterpret_cast<const __m256i*>(t->ahead[pAhead].T);
        const __m256i* ad = reinterpret_cast<const __m256i*>(t->ahead[pAhead].D);
        lo = _mm256_add_epi32(_mm256_loadu_si256(pt),
                              _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_loadu_si256(pd), fPast), 16));
        hi = _mm256_add_epi32(_mm256_loadu_si256(at),
                              _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_loadu_si256(ad), fAhead), 16));
    }
};

// The weights for steps of 1.0 and more, taps r apart: each lane looks up
// its own distance |x0 + c r| (c from 7 down to -7) in the packed table,
// whose entries from distance 7.0 on weigh nothing, so that no lane needs a
// test; the unused lane 15 looks at 7.0 and beyond. The offsets c r and r
// stay the same for a whole block.
struct StretchedWeights {
    const ResamplerVector::SincTables* t;
    __m256i offsetLo, offsetHi, r;

    __attribute__((target("avx2"))) StretchedWeights(const ResamplerVector::SincTables* tables, zp_uint32 delta)
        : t(tables)
    {
        r = _mm256_set1_epi32((int)delta);
        offsetLo = _mm256_mullo_epi32(r, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
        offsetHi = _mm256_blend_epi32(_mm256_mullo_epi32(r, _mm256_setr_epi32(-1, -2, -3, -4, -5, -6, -7, 0)),
                                      _mm256_set1_epi32(7 * 65536), 0x80);
    }

    // The weights of eight lanes from their packed entries and the
    // remainders f of their distances (0 to 63).
    __attribute__((target("avx2"), always_inline)) __m256i weigh(__m256i packed, __m256i f) const
    {
        const __m256i entry = _mm256_sub_epi32(_mm256_and_si256(packed, _mm256_set1_epi32((1 << 18) - 1)),
                                               _mm256_set1_epi32(kPackedBias));
        const __m256i difference = _mm256_srai_epi32(packed, 18);
        // (D x (f x 1024)) >> 16 is (D x f) >> 6.
        const __m256i w = _mm256_add_epi32(entry, _mm256_srai_epi32(_mm256_mullo_epi32(difference, f), 6));
        // (w x r) >> 16 with w = h x 65536 + l (h of -1, 0 or 1, l below
        // 65536) is h x r + (l x r) >> 16, and r is below 65536.
        return _mm256_add_epi32(_mm256_mulhi_epu16(w, r), _mm256_sign_epi32(r, _mm256_srai_epi32(w, 16)));
    }

    // The distances u of the taps into the past are x0 + c r, never below 0.
    template <bool past>
    __attribute__((target("avx2"), always_inline)) __m256i lane(__m256i x, __m256i offset) const
    {
        __m256i u = _mm256_add_epi32(x, offset);
        if (!past)
            u = _mm256_abs_epi32(u);
        const __m256i packed = _mm256_i32gather_epi32(t->packed, _mm256_srli_epi32(u, 6), 4);
        return weigh(packed, _mm256_and_si256(u, _mm256_set1_epi32(63)));
    }

    __attribute__((target("avx2"), always_inline)) void at(zp_uint32 x0, __m256i& lo, __m256i& hi) const
    {
        const __m256i x = _mm256_set1_epi32((int)x0);
        lo = lane<true>(x, offsetLo);
        hi = lane<false>(x, offsetHi);
    }
};

// The same weights from rows laid out for one r (ResamplerVector::stretchRows):
// with x0 = 64 a + b and c r = 64 A + B, a tap into the past has entry
// a + A, one more when b + B reaches 64, and remainder (b + B) mod 64; a tap
// m ahead (m r = 64 A + B again) has entry A - a, one less when b is above
// B, and remainder (B - b) mod 64. Row a holds the entries a + A and A - a of
// all lanes, row a + 1 the ones with the carry, so that a frame loads two
// rows and picks per lane. A start distance of r or more (1.0 when playing
// backwards) does not fit the rows and gathers.
struct RowCacheWeights {
    StretchedWeights stretched;
    const zp_sint32* rows;
    zp_uint32 reciprocal;
    __m256i remainderLo, remainderHi;

    __attribute__((target("avx2"))) RowCacheWeights(const ResamplerVector::SincTables* tables, zp_uint32 delta,
                                                    const zp_sint32* cached)
        : stretched(tables, delta), rows(cached), reciprocal(delta)
    {
        const __m256i low6 = _mm256_set1_epi32(63);
        remainderLo = _mm256_and_si256(stretched.offsetLo, low6);
        remainderHi = _mm256_and_si256(_mm256_abs_epi32(stretched.offsetHi), low6);
    }

    __attribute__((target("avx2"), always_inline)) void at(zp_uint32 x0, __m256i& lo, __m256i& hi) const
    {
        if (x0 >= reciprocal) {
            stretched.at(x0, lo, hi);
            return;
        }
        const __m256i b = _mm256_set1_epi32((int)(x0 & 63));
        const __m256i low6 = _mm256_set1_epi32(63);
        const __m256i past = _mm256_add_epi32(b, remainderLo);
        const __m256i ahead = _mm256_sub_epi32(remainderHi, b);
        const __m256i carry = _mm256_cmpgt_epi32(past, low6);
        const __m256i borrow = _mm256_srai_epi32(ahead, 31);
        const __m256i* row = reinterpret_cast<const __m256i*>(rows + 16 * (x0 >> 6));
        const __m256i packedLo = _mm256_blendv_epi8(_mm256_loadu_si256(row), _mm256_loadu_si256(row + 2), carry);
        const __m256i packedHi = _mm256_blendv_epi8(_mm256_loadu_si256(row + 1), _mm256_loadu_si256(row + 3), borrow);
        lo = stretched.weigh(packedLo, _mm256_and_si256(past, low6));
        hi = stretched.weigh(packedHi, _mm256_and_si256(ahead, low6));
    }
};

__attribute__((target("avx2"), always_inline)) inline void window(__m256i& lo, __m256i& hi, __m256i a, __m256i b, bool backward)
{
    if (!backward) {
        lo = a;
        hi = b;
        return;
    }
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    lo = _mm256_permutevar8x32_epi32(b, reverse);
    hi = _mm256_permutevar8x32_epi32(a, reverse);
}

// The 16 samples around pos as lanes: the past from lane 7 down to lane 0,
// ahead from lane 8 up.
__attribute__((target("avx2"), always_inline)) inline void tapLanes(const zp_sbyte* s, zp_sint32 pos, bool backward,
                                                                   __m256i& lo, __m256i& hi)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos - (backward ? 8 : 7)));
    window(lo, hi, _mm256_cvtepi8_epi32(bytes), _mm256_cvtepi8_epi32(_mm_srli_si128(bytes, 8)), backward);
}

__attribute__((target("avx2"), always_inline)) inline void tapLanes(const zp_sword* s, zp_sint32 pos, bool backward,
                                                                   __m256i& lo, __m256i& hi)
{
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + pos - (backward ? 8 : 7)));
    window(lo, hi, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(words)),
           _mm256_cvtepi16_epi32(_mm256_extracti128_si256(words, 1)), backward);
}

// The next frame's taps times their weights, summed pairwise into eight
// lanes, and the running position moved on.
template <class S, class Weights, bool down>
__attribute__((target("avx2"), always_inline)) inline __m256i nextLanes(const Weights& weights, const S* s,
                                                                       ResamplerVector::SincState& st)
{
    zp_uint32 x0 = st.stretched ? (zp_uint32)(((uint64_t)st.phase * st.delta) >> 16) : st.phase;
    if (x0 == 0 && st.backward)
        x0 = 65536;
    __m256i tapLo, tapHi, wLo, wHi;
    tapLanes(s, st.position, down, tapLo, tapHi);
    weights.at(x0, wLo, wHi);
    const int shift = sizeof(S) == 2 ? 16 : 8;
    const __m256i v = _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(tapLo, wLo), shift),
                                       _mm256_srai_epi32(_mm256_mullo_epi32(tapHi, wHi), shift));
    st.fraction += st.d & 0xFFFF;
    st.position += st.d >> 16;
    if (st.fraction >= 65536) {
        st.position++;
        st.fraction -= 65536;
    }
    st.phase = (st.phase + st.step) & 0xFFFF;
    return v;
}

template <class S, class Weights, bool down>
__attribute__((target("avx2"))) void sincBlock(const Weights& weights, zp_sint32* out, const S* s,
                                               ResamplerVector::SincState& state, zp_uint32 count)
{
    ResamplerVector::SincState st = state;
    const zp_sint32 rl = st.rampLeft, rr = st.rampRight;
    zp_sint32 vl = st.volumeLeft, vr = st.volumeRight;
    // Eight frames at a time: their sums reduce together and take their
    // gains side by side.
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i rampL = _mm256_mullo_epi32(_mm256_set1_epi32(rl), iota);
    const __m256i rampR = _mm256_mullo_epi32(_mm256_set1_epi32(rr), iota);
    zp_uint32 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v0 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v1 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v2 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v3 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v4 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v5 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v6 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i v7 = nextLanes<S, Weights, down>(weights, s, st);
        const __m256i u0 = _mm256_hadd_epi32(_mm256_hadd_epi32(v0, v1), _mm256_hadd_epi32(v2, v3));
        const __m256i u1 = _mm256_hadd_epi32(_mm256_hadd_epi32(v4, v5), _mm256_hadd_epi32(v6, v7));
        const __m256i y =
            _mm256_add_epi32(_mm256_permute2x128_si256(u0, u1, 0x20), _mm256_permute2x128_si256(u0, u1, 0x31));
        const __m256i volL = _mm256_add_epi32(_mm256_set1_epi32(vl), rampL);
        const __m256i volR = _mm256_add_epi32(_mm256_set1_epi32(vr), rampR);
        addInterleaved(out + 2 * i, _mm256_srai_epi32(_mm256_mullo_epi32(y, _mm256_srai_epi32(volL, 15)), 15),
                       _mm256_srai_epi32(_mm256_mullo_epi32(y, _mm256_srai_epi32(volR, 15)), 15));
        vl = (zp_sint32)((zp_uint32)vl + (zp_uint32)rl * 8u);
        vr = (zp_sint32)((zp_uint32)vr + (zp_uint32)rr * 8u);
    }
    for (; i < count; i++) {
        const zp_sint32 y = horizontalSum(nextLanes<S, Weights, down>(weights, s, st));
        out[2 * i] += (zp_sint32)((zp_uint32)y * (zp_uint32)(vl >> 15)) >> 15;
        out[2 * i + 1] += (zp_sint32)((zp_uint32)y * (zp_uint32)(vr >> 15)) >> 15;
        vl = (zp_sint32)((zp_uint32)vl + (zp_uint32)rl);
        vr = (zp_sint32)((zp_uint32)vr + (zp_uint32)rr);
    }
    st.volumeLeft = vl;
    st.volumeRight = vr;
    state = st;
}

template <class S, class Weights>
__attribute__((target("avx2"))) void sincBlockBy(const Weights& weights, zp_sint32* out, const S* s,
                                                 ResamplerVector::SincState& st, zp_uint32 count)
{
    if (st.d < 0)
        sincBlock<S, Weights, true>(weights, out, s, st, count);
    else
        sincBlock<S, Weights, false>(weights, out, s, st, count);
}

template <class S>
__attribute__((target("avx2"))) void sincBlockAny(const ResamplerVector::SincTables* t, zp_sint32* out, const S* s,
                                                  ResamplerVector::SincState& st, zp_uint32 count)
{
    if (st.stretched && st.rows)
        sincBlockBy(RowCacheWeights(t, st.delta, st.rows), out, s, st, count);
    else if (st.stretched)
        sincBlockBy(StretchedWeights(t, st.delta), out, s, st, count);
    else
        sincBlockBy(RowWeights{t}, out, s, st, count);
}

__attribute__((target("avx2"), always_inline)) inline __m256d fourDoubles(const zp_sbyte* s)
{
    zp_sint32 four;
    std::memcpy(&four, s, sizeof(four));
    return _mm256_cvtepi32_pd(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(four)));
}

__attribute__((target("avx2"), always_inline)) inline __m256d fourDoubles(const zp_sword* s)
{
    return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s))));
}

template <class S>
__attribute__((target("avx2"))) zp_uint32 tapDoubles(const S* s, zp_uint32 count, double firstSign, double turn,
                                                     double* up, double* down)
{
    const zp_uint32 done = count & ~3u;
    // Four signs from the first on; after four, the first one's again.
    const __m256d signs = _mm256_setr_pd(firstSign, firstSign * turn, firstSign, firstSign * turn);
    for (zp_uint32 j = 0; j < done; j += 4) {
        const __m256d v = _mm256_mul_pd(fourDoubles(s + j), signs);
        _mm256_storeu_pd(up + j, v);
        _mm256_storeu_pd(down + count - 4 - j, _mm256_permute4x64_pd(v, 0x1B));
    }
    return done;
}

__attribute__((target("avx2"), always_inline)) inline void transpose8(__m256i* v)
{
    __m256i a[8], b[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = _mm256_unpacklo_epi32(v[i], v[i + 1]);
        a[i + 1] = _mm256_unpackhi_epi32(v[i], v[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        b[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);
        b[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);
        b[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);
        b[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);
    }
    for (int i = 0; i < 4; i++) {
        v[i] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x20);
        v[i + 4] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x31);
    }
}

// Eight rows at a time, as long as every entry lies inside the table: each
// lane's eight entries are neighbours in the packed table (read backwards
// for the taps ahead), and a transposition makes rows of them.
__attribute__((target("avx2"))) zp_uint32 stretchRowsWide(const ResamplerVector::SincTables* t, const zp_sint32* first,
                                                          zp_uint32 count, zp_sint32* rows)
{
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    zp_uint32 a = 0;
    // The nearest tap ahead (lane 8) starts lowest and runs out first.
    for (; a + 8 <= count && first[8] - (zp_sint32)(a + 7) >= 0; a += 8) {
        __m256i past[8], ahead[8];
        for (int lane = 0; lane < 8; lane++) {
            past[lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t->packed + first[lane] + a));
            ahead[lane] = lane == 7 ? _mm256_set1_epi32(kPackedBias)
                                    : _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                                                      t->packed + first[8 + lane] - (a + 7))),
                                                                  reverse);
        }
        transpose8(past);
        transpose8(ahead);
        for (int i = 0; i < 8; i++) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 16 * (a + i)), past[i]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 16 * (a + i) + 8), ahead[i]);
        }
    }
    return a;
}

} // namespace

zp_uint32 ResamplerVector::walk8(zp_sint32* out, const zp_sbyte* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a,
                                 zp_sint32 d, zp_uint32 count, bool interpolate, zp_sint32& vl, zp_sint32& vr,
                                 zp_sint32 rl, zp_sint32 rr)
{
    if (interpolate)
        return walk<false, true>(out, s, p0, a, d, count, vl, vr, rl, rr, safeEnd);
    return walk<false, false>(out, s, p0, a, d, count, vl, vr, rl, rr, safeEnd);
}

zp_uint32 ResamplerVector::walk16(zp_sint32* out, const zp_sword* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a,
                                  zp_sint32 d, zp_uint32 count, bool interpolate, zp_sint32& vl, zp_sint32& vr,
                                  zp_sint32 rl, zp_sint32 rr)
{
    if (interpolate)
        return walk<true, true>(out, s, p0, a, d, count, vl, vr, rl, rr, safeEnd);
    return walk<true, false>(out, s, p0, a, d, count, vl, vr, rl, rr, safeEnd);
}

void ResamplerVector::sincBlock8(const SincTables* t, zp_sint32* out, const zp_sbyte* s, SincState& state,
                                 zp_uint32 count)
{
    sincBlockAny(t, out, s, state, count);
}

void ResamplerVector::sincBlock16(const SincTables* t, zp_sint32* out, const zp_sword* s, SincState& state,
                                  zp_uint32 count)
{
    sincBlockAny(t, out, s, state, count);
}

zp_uint32 ResamplerVector::tapDoubles8(const zp_sbyte* s, zp_uint32 count, double firstSign, double turn, double* up,
                                       double* down)
{
    return enabled() ? tapDoubles(s, count, firstSign, turn, up, down) : 0;
}

zp_uint32 ResamplerVector::tapDoubles16(const zp_sword* s, zp_uint32 count, double firstSign, double turn, double* up,
                                        double* down)
{
    return enabled() ? tapDoubles(s, count, firstSign, turn, up, down) : 0;
}

#else

zp_uint32 ResamplerVector::walk8(zp_sint32*, const zp_sbyte*, zp_sint32, zp_sint32, zp_uint32, zp_sint32, zp_uint32,
                                 bool, zp_sint32&, zp_sint32&, zp_sint32, zp_sint32)
{
    return 0;
}

zp_uint32 ResamplerVector::walk16(zp_sint32*, const zp_sword*, zp_sint32, zp_sint32, zp_uint32, zp_sint32,
                                  zp_uint32, bool, zp_sint32&, zp_sint32&, zp_sint32, zp_sint32)
{
    return 0;
}

void ResamplerVector::sincBlock8(const SincTables*, zp_sint32*, const zp_sbyte*, SincState&, zp_uint32)
{
}

void ResamplerVector::sincBlock16(const SincTables*, zp_sint32*, const zp_sword*, SincState&, zp_uint32)
{
}

namespace {

zp_uint32 stretchRowsWide(const ResamplerVector::SincTables*, const zp_sint32*, zp_uint32, zp_sint32*)
{
    return 0;
}

} // namespace

zp_uint32 ResamplerVector::tapDoubles8(const zp_sbyte*, zp_uint32, double, double, double*, double*)
{
    return 0;
}

zp_uint32 ResamplerVector::tapDoubles16(const zp_sword*, zp_uint32, double, double, double*, double*)
{
    return 0;
}

#endif
