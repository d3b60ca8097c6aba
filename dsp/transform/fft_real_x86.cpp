// The real-input FFT kernels for x86: permutations of real samples with
// scalar moves (the SSE2 set's) and the AVX2 butterflies, leaves, widening
// and permutations, each lane performing the operations of the scalar
// reference in fft_kernels.h in the same order (the same bits).
//
// They live in a unit of their own: together with the complex kernels they
// used up the compiler's inlining budget for the unit, and the complex
// leaves stopped being inlined (a fifth slower at 64 .. 1024 points).
#include "dsp/transform/fft_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

namespace dsp {

// Large permutations of real samples go tile by tile (bitrev_tiles).
constexpr int kTilesFromReal = 13;

// Real samples: the same walks with scalar moves.
void permute_real(double *x, int m, const int32_t *sw) {
    if (m < kTilesFromReal) {
        fft_scalar_kernels().permute[0](x, m, sw);
        return;
    }
    bitrev_tiles(
        m, [x](std::size_t i, std::size_t j) { std::swap(x[i], x[j]); }, [](std::size_t) {});
}

void permute_scale_real(double *x, int m, const int32_t *sw, const int32_t *fx, double f) {
    if (m < kTilesFromReal) {
        fft_scalar_kernels().permute_scale[0](x, m, sw, fx, f);
        return;
    }
    bitrev_tiles(
        m,
        [x, f](std::size_t i, std::size_t j) {
            const double t = x[i];
            x[i] = x[j] * f;
            x[j] = t * f;
        },
        [x, f](std::size_t i) { x[i] = x[i] * f; });
}

namespace {

// The real butterfly with four neighbouring elements j .. j+3 per register;
// the mirrored indices n4 - j .. run downwards and are loaded reversed.
DSP_AVX2 inline __m256d rev4(__m256d v) { return _mm256_permute4x64_pd(v, 0x1B); }

DSP_AVX2 inline __m256d gather4(const double *t, std::size_t step) {
    return _mm256_set_pd(t[3 * step], t[2 * step], t[step], t[0]);
}

// (x + iy) conj(w) for four lanes of (x, y) with the triples at t, t + step, ...
DSP_AVX2 inline void rotate4(__m256d &x, __m256d &y, const double *t, std::size_t step) {
    const __m256d k1 = _mm256_mul_pd(_mm256_add_pd(x, y), gather4(t, step));
    const __m256d re = _mm256_add_pd(k1, _mm256_mul_pd(gather4(t + 2, step), y));
    const __m256d im = _mm256_add_pd(k1, _mm256_mul_pd(gather4(t + 1, step), x));
    x = re;
    y = im;
}

// The same from a group of the laid copies (see fft_tables.h): c, p, q of
// the four elements at g, g + 4, g + 8.
DSP_AVX2 inline void rotate4_laid(__m256d &x, __m256d &y, const double *g) {
    const __m256d k1 = _mm256_mul_pd(_mm256_add_pd(x, y), _mm256_loadu_pd(g));
    const __m256d re = _mm256_add_pd(k1, _mm256_mul_pd(_mm256_loadu_pd(g + 8), y));
    const __m256d im = _mm256_add_pd(k1, _mm256_mul_pd(_mm256_loadu_pd(g + 4), x));
    x = re;
    y = im;
}

// The eight vectors of elements j .. j+3 of the real butterfly, lane l for
// element j + l: v[k] from k n4 + j on, v[4 + k] the mirrored values
// (k + 1) n4 - j - l, loaded reversed.
DSP_AVX2 inline void real_group_load(const double *x, std::size_t n4, std::size_t j, __m256d *v) {
    for (std::size_t k = 0; k < 4; ++k) {
        v[k] = _mm256_loadu_pd(x + k * n4 + j);
        v[4 + k] = rev4(_mm256_loadu_pd(x + (k + 1) * n4 - j - 3));
    }
}

// real_bfly_core on four elements side by side; real points to the
// block's laid copies (null: read the table).
DSP_AVX2 inline void real_group_core(__m256d *v, std::size_t j, const double *tw, std::size_t step,
                                     const double *real) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d t1 = v[2], t2 = v[6], t3 = v[3], t4 = v[7];
    if (real) {
        const double *g = real + 6 * (j - 1);  // group (j - 1) / 4, j = 1 mod 4
        rotate4_laid(t1, t2, g);
        rotate4_laid(t3, t4, g + 12);
    } else {
        const double *t = tw + j * step;
        rotate4(t1, t2, t, step);
        rotate4(t3, t4, t + 3, step);
    }
    const __m256d t5 = _mm256_add_pd(t1, t3), t6 = _mm256_add_pd(t2, t4);
    t3 = _mm256_sub_pd(t1, t3);
    t4 = _mm256_sub_pd(t2, t4);
    const __m256d x1 = v[0], x2 = v[1], x5 = v[4], x6 = v[5];
    v[2] = _mm256_sub_pd(t6, x6);
    v[7] = _mm256_add_pd(x6, t6);
    v[3] = _mm256_sub_pd(x2, t3);
    v[6] = _mm256_sub_pd(_mm256_xor_pd(x2, sign), t3);
    v[0] = _mm256_add_pd(x1, t5);
    v[5] = _mm256_sub_pd(x1, t5);
    v[1] = _mm256_add_pd(x5, t4);
    v[4] = _mm256_sub_pd(x5, t4);
}

// Elements j .. j+3 of the real butterfly in place.
DSP_AVX2 inline void real_group(double *x, std::size_t n4, std::size_t j, const double *tw, std::size_t step,
                                const double *real) {
    __m256d v[8];
    real_group_load(x, n4, j, v);
    real_group_core(v, j, tw, step, real);
    for (std::size_t k = 0; k < 4; ++k) {
        _mm256_storeu_pd(x + k * n4 + j, v[k]);
        _mm256_storeu_pd(x + (k + 1) * n4 - j - 3, rev4(v[4 + k]));
    }
}

// The laid copies of the real butterfly of block L of a transform of n
// (null where the block has none).
inline const double *real_laid(const double *tw, std::size_t L, std::size_t n) {
    return L >= 64 && L <= kRealLaidMax ? tw + 3 * (n / 2) + laid_doubles(n) + real_laid_offset(L) : nullptr;
}

}  // namespace

// Elements 1 .. L/8 - 1 four at a time.  Their count is 3 mod 4: the last
// group takes the quarter point L/8 as a fourth lane, whose loads and
// stores are the four values at L/8 + k L/4 alone; they are kept aside and
// put back before real_bfly_head, which does that element.  The elements
// touch disjoint values, so their order does not matter.
DSP_AVX2 void real_bfly_avx2(double *x, std::size_t L, const double *tw, std::size_t n) {
    const std::size_t n4 = L / 4, n8 = L / 8, step = 6 * (n / L);
    if (n8 < 4) {
        real_bfly_scalar(x, L, tw, n);
        return;
    }
    const double *real = real_laid(tw, L, n);
    std::size_t j = 1;
    for (; j + 4 <= n8; j += 4) real_group(x, n4, j, tw, step, real);
    const double q0 = x[n8], q1 = x[n8 + n4], q2 = x[n8 + 2 * n4], q3 = x[n8 + 3 * n4];
    real_group(x, n4, j, tw, step, real);
    x[n8] = q0;
    x[n8 + n4] = q1;
    x[n8 + 2 * n4] = q2;
    x[n8 + 3 * n4] = q3;
    real_bfly_head(x, L);
}

namespace {

// Lanes 0 .. 3 of re and im as the bins at out, out + 2d, out + 4d, out +
// 6d (d = 1 upwards, -1 downwards), one 16-byte store each: bins of a
// group run upwards or downwards from an odd bin, so wider stores would
// straddle cache lines.
DSP_AVX2 inline void store_bins(double *out, std::ptrdiff_t d, __m256d re, __m256d im) {
    const __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);  // lanes 0, 2 and 1, 3
    _mm_storeu_pd(out, _mm256_castpd256_pd128(lo));
    _mm_storeu_pd(out + 2 * d, _mm256_castpd256_pd128(hi));
    _mm_storeu_pd(out + 4 * d, _mm256_extractf128_pd(lo, 1));
    _mm_storeu_pd(out + 6 * d, _mm256_extractf128_pd(hi, 1));
}

}  // namespace

// real_bfly_top_scalar four elements at a time.  As in real_bfly_avx2 the
// last group takes the quarter point n/8 as a fourth lane; its lane writes
// bins n/8 and 3n/8, which the head writes again after.
DSP_AVX2 void real_bfly_top_avx2(const double *y, double *out, std::size_t n, const double *tw) {
    const std::size_t n4 = n / 4, n8 = n / 8, h = n / 2;
    if (n8 < 4) {
        real_bfly_top_scalar(y, out, n, tw);
        return;
    }
    const double *real = real_laid(tw, n, n);
    const auto d = static_cast<std::ptrdiff_t>(1);
    for (std::size_t j = 1; j <= n8; j += 4) {
        __m256d v[8];
        real_group_load(y, n4, j, v);
        real_group_core(v, j, tw, 6, real);
        store_bins(out + 2 * j, d, v[0], v[7]);
        store_bins(out + 2 * (n4 + j), d, v[1], v[6]);
        store_bins(out + 2 * (h - j), -d, v[5], v[2]);
        store_bins(out + 2 * (n4 - j), -d, v[4], v[3]);
    }
    real_bfly_top_head(y, out, n);
}

// widen_halfcomplex_from four bins at a time, upwards.
DSP_AVX2 void real_widen_from_avx2(const double *y, double *x, std::size_t n) {
    const std::size_t h = n / 2;
    x[0] = y[0];
    x[1] = 0.0;
    std::size_t k = 1;
    for (; k + 4 <= h; k += 4) {
        const __m256d re = _mm256_loadu_pd(y + k), im = rev4(_mm256_loadu_pd(y + n - k - 3));
        const __m256d lo = _mm256_unpacklo_pd(re, im), hi = _mm256_unpackhi_pd(re, im);
        _mm256_storeu_pd(x + 2 * k, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(x + 2 * k + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
    for (; k < h; ++k) {
        x[2 * k] = y[k];
        x[2 * k + 1] = y[n - k];
    }
    const double mid = y[h];  // y[0] and y[1] are the places of bin n/2
    x[n] = mid;
    x[n + 1] = 0.0;
}

namespace {

// Four complex values side by side: lanes 0 .. 3 hold the values at offsets
// 0, 2, 1, 3 from the first (what unpacking two loads gives without a
// lane crossing).
struct Z4 {
    __m256d re, im;
};

// The values p[0 .. 3] (complex, upwards).
DSP_AVX2 inline Z4 z4_load_up(const double *p) {
    const __m256d v0 = _mm256_loadu_pd(p), v1 = _mm256_loadu_pd(p + 4);
    return Z4{_mm256_unpacklo_pd(v0, v1), _mm256_unpackhi_pd(v0, v1)};
}

DSP_AVX2 inline void z4_store_up(double *p, Z4 z) {
    _mm256_storeu_pd(p, _mm256_unpacklo_pd(z.re, z.im));
    _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(z.re, z.im));
}

// The values p[3] down to p[0]: lanes 0 .. 3 hold offsets 3, 1, 2, 0, so
// that lane l pairs with lane l of a z4_load_up of the mirrored values.
DSP_AVX2 inline Z4 z4_load_down(const double *p) {
    const __m256d v0 = _mm256_loadu_pd(p), v1 = _mm256_loadu_pd(p + 4);
    return Z4{_mm256_permute4x64_pd(_mm256_unpacklo_pd(v1, v0), 0x4E),
              _mm256_permute4x64_pd(_mm256_unpackhi_pd(v1, v0), 0x4E)};
}

DSP_AVX2 inline void z4_store_down(double *p, Z4 z) {
    const __m256d re = _mm256_permute4x64_pd(z.re, 0x4E), im = _mm256_permute4x64_pd(z.im, 0x4E);
    _mm256_storeu_pd(p, _mm256_unpackhi_pd(re, im));
    _mm256_storeu_pd(p + 4, _mm256_unpacklo_pd(re, im));
}

// unpack_pair (fft_kernels.cpp) on four pairs: bins at a (lanes as
// loaded) and their mirrors at b, the triples of the group at g.
template <bool Rotated>
DSP_AVX2 inline void unpack_pair4(Z4 &a, Z4 &b, const double *g) {
    const __m256d er = _mm256_add_pd(a.re, b.re), ei = _mm256_sub_pd(a.im, b.im);
    __m256d ox = _mm256_add_pd(a.im, b.im), oy = Rotated ? _mm256_sub_pd(a.re, b.re) : _mm256_sub_pd(b.re, a.re);
    rotate4_laid(ox, oy, g);
    if (Rotated) {
        a = Z4{_mm256_sub_pd(er, oy), _mm256_sub_pd(ei, ox)};
        b = Z4{_mm256_add_pd(er, oy), _mm256_xor_pd(_mm256_add_pd(ei, ox), _mm256_set1_pd(-0.0))};
    } else {
        a = Z4{_mm256_add_pd(er, ox), _mm256_add_pd(ei, oy)};
        b = Z4{_mm256_sub_pd(er, ox), _mm256_sub_pd(oy, ei)};
    }
}

}  // namespace

// real_unpack_scalar four k at a time: the pairs of k .. k+3 and of n/4 -
// k - 3 .. n/4 - k.  In the last group k + 3 = n/8, whose pair both halves
// compute; the plain one is stored last, as the scalar code has it.
DSP_AVX2 void real_unpack_avx2(double *x, std::size_t n, const double *ut) {
    const std::size_t h = n / 2, q = n / 4, e = n / 8;
    for (std::size_t k = 1; k <= e; k += 4, ut += 12) {
        double *pa = x + 2 * k, *pb = x + 2 * (h - k - 3), *pc = x + 2 * (q - k - 3), *pd = x + 2 * (q + k);
        Z4 a = z4_load_up(pa), b = z4_load_down(pb), c = z4_load_down(pc), d = z4_load_up(pd);
        unpack_pair4<true>(c, d, ut);
        unpack_pair4<false>(a, b, ut);
        z4_store_down(pc, c);
        z4_store_up(pd, d);
        z4_store_up(pa, a);
        z4_store_down(pb, b);
    }
    real_unpack_ends(x, n);
}

namespace {

// ---- AVX2 real leaves: four leaf blocks side by side ------------------------
//
// A lane of V4 is one block: the four blocks' values are transposed into
// vectors, the scalar leaf code runs on them (the same operations per lane,
// the twiddles broadcast), and the results are transposed back.
//
// V4 code runs only inside DSP_AVX2_FLAT functions, which inline all they
// call.  In a plain AVX2 function the shared scalar templates (real_bfly_t
// and the rest carry no target attribute) call these operators out of
// line, and GCC 12 emits those with a vzeroupper before the return: the
// V4 comes back with lanes 2 and 3 zero, without a warning.  The
// instruction-set tests would catch the wrong bits.
struct V4 {
    __m256d v;
};
DSP_AVX2 inline V4 operator+(V4 a, V4 b) { return V4{_mm256_add_pd(a.v, b.v)}; }
DSP_AVX2 inline V4 operator-(V4 a, V4 b) { return V4{_mm256_sub_pd(a.v, b.v)}; }
DSP_AVX2 inline V4 operator-(V4 a) { return V4{_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))}; }
DSP_AVX2 inline V4 operator*(V4 a, double b) { return V4{_mm256_mul_pd(a.v, _mm256_set1_pd(b))}; }
DSP_AVX2 inline V4 operator*(double a, V4 b) { return V4{_mm256_mul_pd(_mm256_set1_pd(a), b.v)}; }

// Rows r0 .. r3 become columns.
DSP_AVX2 inline void transpose4(__m256d &r0, __m256d &r1, __m256d &r2, __m256d &r3) {
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// real_leaf_t on the leaf whose value O + i is load(O + i), each value
// loaded where the decomposition first uses it: the same operations in the
// same order, but the values need not all be kept aside from the start
// (loaded first, every one of them was spilled; 7 to 10 % slower at 1024
// .. 8192).
template <std::size_t L, std::size_t O, class Load>
DSP_AVX2 inline void real_leaf_loaded(V4 *x, Load &load, const double *tw, std::size_t n) {
    if constexpr (L == 1) {
        x[0] = load(O);
    } else if constexpr (L == 2) {
        const V4 a = load(O), b = load(O + 1);
        x[0] = a + b;
        x[1] = a - b;
    } else {
        real_leaf_loaded<L / 2, O>(x, load, tw, n);
        real_leaf_loaded<L / 4, O + L / 2>(x + L / 2, load, tw, n);
        real_leaf_loaded<L / 4, O + 3 * L / 4>(x + 3 * L / 4, load, tw, n);
        real_bfly_t(x, L, tw, n);
    }
}

// Rows i .. i+3 of the lanes of v written to the four leaves at out[l]
// (a lane that is not wanted goes to a block of the caller's own).
DSP_AVX2 inline void leaf_lanes_write4(const V4 *v, double *const *out, std::size_t i) {
    __m256d r[4] = {v[i].v, v[i + 1].v, v[i + 2].v, v[i + 3].v};
    transpose4(r[0], r[1], r[2], r[3]);
    for (int l = 0; l < 4; ++l) _mm256_storeu_pd(out[l] + i, r[l]);
}

// The whole leaf of L values in the lanes of x (value i is load(i)),
// written to out.
template <std::size_t L, class Load>
DSP_AVX2 inline void leaf_lanes(V4 *x, Load &load, double *const *out, const double *tw, std::size_t n) {
    real_leaf_loaded<L, 0>(x, load, tw, n);
    for (std::size_t i = 0; i < L; i += 4) leaf_lanes_write4(x, out, i);
}

// The leaves of L values at src + at[0] .. src + at[3], written to the
// same offsets from dst (all loaded before any is stored, so a block may
// be given twice, and dst may be src).  Rows i .. i+3 of the four are
// loaded and transposed where the leaf first uses value i (5 to 13 %
// faster at 128 .. 512 than all of them first).
template <std::size_t L>
DSP_AVX2_FLAT void real_leaf4_avx2(const double *src, double *dst, const std::size_t *at, const double *tw,
                                   std::size_t n) {
    V4 t[L], v[L];
    auto rows = [src, at, &t](std::size_t i) DSP_AVX2 {
        if (i % 4 == 0) {
            __m256d r[4];
            for (int l = 0; l < 4; ++l) r[l] = _mm256_loadu_pd(src + at[l] + i);
            transpose4(r[0], r[1], r[2], r[3]);
            for (int l = 0; l < 4; ++l) t[i + l] = V4{r[l]};
        }
        return t[i];
    };
    double *const out[4] = {dst + at[0], dst + at[1], dst + at[2], dst + at[3]};
    leaf_lanes<L>(v, rows, out, tw, n);
}

// Collects the leaf blocks of kRealLeaf and kRealLeaf / 2 values four at a
// time; a last incomplete group repeats its last block in the free lanes
// (each lane computes the same values, so the repeated stores agree).
struct RealLeafQueue {
    const double *src;
    double *dst;
    const double *tw;
    std::size_t n;
    std::size_t at[2][4];
    int count[2];
    void operator()(std::size_t a, std::size_t L) {
        if (L != kRealLeaf && L != kRealLeaf / 2) {
            real_leaves_scalar(src + a, dst + a, L, tw, n);
            return;
        }
        const int k = L == kRealLeaf ? 0 : 1;
        at[k][count[k]++] = a;
        if (count[k] == 4) flush(k);
    }
    void flush(int k) {
        if (count[k] == 0) return;
        for (int i = count[k]; i < 4; ++i) at[k][i] = at[k][count[k] - 1];
        if (k == 0)
            real_leaf4_avx2<kRealLeaf>(src, dst, at[0], tw, n);
        else
            real_leaf4_avx2<kRealLeaf / 2>(src, dst, at[1], tw, n);
        count[k] = 0;
    }
};

}  // namespace

void real_leaves_avx2(const double *src, double *dst, std::size_t L, const double *tw, std::size_t n) {
    RealLeafQueue q{src, dst, tw, n, {}, {0, 0}};
    real_leaf_blocks(0, L, q);
    q.flush(0);
    q.flush(1);
}

namespace {

// ---- AVX2 real leaves read from the record before its permutation ---------
//
// Value i of the block of L values at offset a of a transform of n = 2^m
// is x[r(a + i)] = x[rev(i) n/L + r'(a/L)] (rev of log2 L bits, r' of the
// other m - log2 L), and rev(i) n/L = rev7(i) n/128 for every L <= 128.
// The blocks at a, a + n/4, a + n/2 and a + 3n/4 (a in the first quarter)
// have r'(a/L) = 4 t, 4 t + 2, 4 t + 1, 4 t + 3 with t the reversal of the
// low bits of a/L: one load of four neighbouring values gives value i of
// all four, in lanes 0 .. 3 for the quarters 0, 2, 1, 3.  The four
// quarters' decompositions are the same except in the last B values of
// each (B the largest blocks done here; the second quarter is two blocks
// of n/8, the others one block of n/4), where the lanes share what the two
// shapes have in common (real_leaf_tails_avx2).  Likewise the blocks at a
// and a + n/8 (a in the first eighth) have r'(a/L) 8 t' + k and 8 t' + 4 +
// k, the two halves of the cache lines read.
//
// From kLanes128From to below kRowsFirstFrom the blocks of 128 values are
// done here too, their butterfly in the lanes (8 % faster at 1024 and
// 2048, up to 3 % at 4096 .. 8192, than leaves of 64 and the butterflies
// of 128 in place); the first eighth must hold one of them.
constexpr std::size_t kLanes128From = 1024;

// Bit reversal of the low 7 bits (rev_bits16(i, 7) made the rolled row
// loop below 1 to 2 % slower from 16384 on).
constexpr std::size_t rev7(std::size_t i) {
    return ((i & 1) << 6) | ((i & 2) << 4) | ((i & 4) << 2) | (i & 8) | ((i & 16) >> 2) | ((i & 32) >> 4) |
           ((i & 64) >> 6);
}

// Value i of the four blocks at a + k n/4 (see above) is the row of four
// at base + rev7(i) n/128, scaled by f; the row's other half belongs to
// the blocks n/8 further on.  Below kRowsFirstFrom each value is loaded
// where the leaf uses it.  From there (the rows in a few cache sets of the
// first level, each a miss) the rows are all loaded first by a rolled
// loop, which keeps more of those misses in flight (6 % faster at 16384).
constexpr std::size_t kRowsFirstFrom = 16384;

// The rows of the four blocks of L values at a (a multiple of L in the
// first quarter): row(i, 0) is value i, row(i, 4) that of the blocks n/8
// further on.
struct LeafRows {
    const double *base;
    std::size_t s128;
    __m256d vf;
    DSP_AVX2 LeafRows(const double *x, std::size_t a, std::size_t L, std::size_t n, double f)
        : base(x + 4 * rev_bits(a / L, log2_exact(n) - log2_exact(L) - 2)), s128(n / 128), vf(_mm256_set1_pd(f)) {}
    DSP_AVX2 V4 operator()(std::size_t i, std::size_t half) const {
        return V4{_mm256_mul_pd(_mm256_loadu_pd(base + rev7(i) * s128 + half), vf)};
    }
};

// The four blocks of L values at a (in the first eighth) and, when `both`,
// the four at a + n/8, whose values are the other halves of the same cache
// lines: both halves are loaded together, so each line is read once (the
// lines lie n/128 values apart or more and share a few cache sets).
// Blocks of 128 come only below kRowsFirstFrom, so they always load at
// first use.
template <std::size_t L>
DSP_AVX2_FLAT void real_leaf_quarters_avx2(const double *x, double *y, std::size_t a, bool both, const double *tw,
                                           std::size_t n, double f) {
    static_assert(L >= kRealLeaf / 2 && L <= 2 * kRealLeaf, "block sizes");
    const std::size_t q = n / 4;
    const LeafRows row(x, a, L, n, f);
    // Lanes 0 .. 3 hold the quarters 0, 2, 1, 3.
    double *const out[4] = {y + a, y + a + 2 * q, y + a + q, y + a + 3 * q};
    V4 v[L], w[L];
    auto kept = [&w](std::size_t i) DSP_AVX2 { return w[i]; };
    if (L == 2 * kRealLeaf || n < kRowsFirstFrom) {
        auto rows = [&row, &w, both](std::size_t i) DSP_AVX2 {
            if (both) w[i] = row(i, 4);
            return row(i, 0);
        };
        leaf_lanes<L>(v, rows, out, tw, n);
    } else {
        for (std::size_t i = 0; i < L; ++i) {
            v[i] = row(i, 0);
            if (both) w[i] = row(i, 4);
        }
        auto first = [&v](std::size_t i) DSP_AVX2 { return v[i]; };
        leaf_lanes<L>(v, first, out, tw, n);
    }
    if (both) {
        double *const out2[4] = {out[0] + n / 8, out[1] + n / 8, out[2] + n / 8, out[3] + n / 8};
        leaf_lanes<L>(w, kept, out2, tw, n);
    }
}

// Lane 2 of v[0 .. 3] as the four values at out.
DSP_AVX2 inline void lane2_store4(const V4 *v, double *out) {
    const __m256d t0 = _mm256_unpacklo_pd(v[0].v, v[1].v), t2 = _mm256_unpacklo_pd(v[2].v, v[3].v);
    _mm256_storeu_pd(out, _mm256_permute2f128_pd(t0, t2, 0x31));
}

// The quarters' last B values, a = n/4 - B from each quarter's start, in
// one group of four lanes (as above, lane 2 the second quarter).  The
// quarters 0, 2 and 3 end there in one block of B values (OneBlock) or in
// two of B/2, the second quarter in the other shape.  The two shapes share
// the blocks of the first B/2 values and of the next B/4: the lanes do
// those together, then the shape of the quarters 0, 2 and 3, while the
// second quarter's values at that point (and the last B/4 as loaded) are
// set aside and finished in place, in its own shape.
template <std::size_t B, bool OneBlock>
DSP_AVX2_FLAT void real_leaf_tails_avx2(const double *x, double *y, const double *tw, std::size_t n, double f) {
    const std::size_t q = n / 4, a = q - B;
    const LeafRows row(x, a, B, n, f);
    auto loaded = [&row](std::size_t i) DSP_AVX2 { return row(i, 0); };
    V4 v[B];
    auto kept = [&v](std::size_t i) DSP_AVX2 { return v[i]; };
    real_leaf_loaded<B / 2, 0>(v, loaded, tw, n);
    real_leaf_loaded<B / 4, B / 2>(v + B / 2, loaded, tw, n);
    for (std::size_t i = 3 * B / 4; i < B; ++i) v[i] = row(i, 0);
    double *second = y + q + a;
    for (std::size_t i = 0; i < B; i += 4) lane2_store4(v + i, second + i);
    if constexpr (OneBlock) {
        real_leaf_loaded<B / 4, 3 * B / 4>(v + 3 * B / 4, kept, tw, n);
        real_bfly_t(v, B, tw, n);
        real_leaf_t<double, B / 8>(second + 3 * B / 4, tw, n);
        real_leaf_t<double, B / 8>(second + 7 * B / 8, tw, n);
        real_bfly_avx2(second + B / 2, B / 2, tw, n);
    } else {
        real_leaf_loaded<B / 8, 3 * B / 4>(v + 3 * B / 4, kept, tw, n);
        real_leaf_loaded<B / 8, 7 * B / 8>(v + 7 * B / 8, kept, tw, n);
        real_bfly_t(v + B / 2, B / 2, tw, n);
        real_leaf_t<double, B / 4>(second + 3 * B / 4, tw, n);
        real_bfly_avx2(second, B, tw, n);
    }
    double sink[B];
    double *const out[4] = {y + a, y + a + 2 * q, sink, y + a + 3 * q};
    for (std::size_t i = 0; i < B; i += 4) leaf_lanes_write4(v, out, i);
}

// The blocks of up to B values of the unpermuted record (see above).
template <std::size_t B>
void real_blocks_unpermuted(const double *x, double *y, std::size_t n, const double *tw, double f) {
    const std::size_t q = n / 4, tail = q - B, e = n / 8;
    // The first eighth's blocks, each with its like n/8 further on (the
    // same decomposition but for the last B values), but for the last B
    // values of each quarter.
    auto eighths = [=](std::size_t a, std::size_t L) {
        const bool both = a < e - B;
        if (L == B)
            real_leaf_quarters_avx2<B>(x, y, a, both, tw, n, f);
        else
            real_leaf_quarters_avx2<B / 2>(x, y, a, both, tw, n, f);
    };
    real_leaf_blocks<B>(0, e, eighths);
    // The quarters' last B values, one block of B in the quarters 0, 2 and
    // 3 or two of B/2.
    std::size_t last = 0;
    auto ends = [&last](std::size_t, std::size_t L) { last = L; };
    real_leaf_blocks_from<B>(0, q, tail, ends);
    if (last == B) {
        real_leaf_tails_avx2<B, true>(x, y, tw, n, f);
    } else if constexpr (B == 2 * kRealLeaf) {
        // Two blocks of 64 in the quarters 0, 2 and 3, one of 128 in the
        // second: its first 64 values are a leaf like theirs, the rest are
        // the other quarters' second leaf of 64 against two of 32, and its
        // butterfly runs in place.  That leaves less to the second
        // quarter's own shape than the tails of 128 would (4 % faster at
        // 1024).
        real_leaf_quarters_avx2<B / 2>(x, y, tail, false, tw, n, f);
        real_leaf_tails_avx2<B / 2, true>(x, y, tw, n, f);
        real_bfly_avx2(y + q + tail, B, tw, n);
    } else {
        real_leaf_tails_avx2<B, false>(x, y, tw, n, f);
    }
}

}  // namespace

std::size_t real_leaves_unpermuted_avx2(const double *x, double *y, std::size_t n, const double *tw, double f) {
    if (n >= kLanes128From && n < kRowsFirstFrom) {
        real_blocks_unpermuted<2 * kRealLeaf>(x, y, n, tw, f);
        return 2 * kRealLeaf;
    }
    real_blocks_unpermuted<kRealLeaf>(x, y, n, tw, f);
    return kRealLeaf;
}

namespace {

// Real samples in 4 x 4 blocks: an index of m >= 4 bits is (a, c, b) with
// a the top two bits, b the bottom two and r(a, c, b) = (r2(b), r'(c),
// r2(a)).  The vectors X_a = x(a, c', 0..3) of c' = r'(c) give the vector
// at (a, c) as lane r2(a) of X_0, X_2, X_1, X_3: the transposition of those
// four rows, its columns 0, 2, 1, 3 in that order.
struct Rows4 {
    __m256d v[4];
};

template <bool Scale>
DSP_AVX2 inline Rows4 load_rows4(const double *p, std::size_t quarter, __m256d f) {
    Rows4 r;
    for (int a = 0; a < 4; ++a) {
        r.v[a] = _mm256_loadu_pd(p + a * quarter);
        if (Scale) r.v[a] = _mm256_mul_pd(r.v[a], f);
    }
    return r;
}

DSP_AVX2 inline void store_transposed4(double *p, std::size_t quarter, const Rows4 &r) {
    const __m256d t0 = _mm256_unpacklo_pd(r.v[0], r.v[2]), t1 = _mm256_unpackhi_pd(r.v[0], r.v[2]);
    const __m256d t2 = _mm256_unpacklo_pd(r.v[1], r.v[3]), t3 = _mm256_unpackhi_pd(r.v[1], r.v[3]);
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(t0, t2, 0x20));
    _mm256_storeu_pd(p + quarter, _mm256_permute2f128_pd(t0, t2, 0x31));
    _mm256_storeu_pd(p + 2 * quarter, _mm256_permute2f128_pd(t1, t3, 0x20));
    _mm256_storeu_pd(p + 3 * quarter, _mm256_permute2f128_pd(t1, t3, 0x31));
}

template <bool Scale>
DSP_AVX2_FLAT void permute_real_blocks_avx2(double *x, int m, double f) {
    const std::size_t quarter = std::size_t(1) << (m - 2);
    const __m256d vf = _mm256_set1_pd(f);
    const auto pair = [x, quarter, vf](std::size_t c, std::size_t c2) {
        const Rows4 a = load_rows4<Scale>(x + 4 * c, quarter, vf);
        const Rows4 b = load_rows4<Scale>(x + 4 * c2, quarter, vf);
        store_transposed4(x + 4 * c, quarter, b);
        store_transposed4(x + 4 * c2, quarter, a);
    };
    const auto fixed = [x, quarter, vf](std::size_t c) {
        store_transposed4(x + 4 * c, quarter, load_rows4<Scale>(x + 4 * c, quarter, vf));
    };
    // Eight places per exchange (four quarters, in the same cache sets for
    // large n): tiles of 2 x 2 blocks once the record outgrows the first
    // level cache, the lists (in the order of c) below.
    static_assert(kTilesFromReal - 4 <= kBlockListBits, "lists of the small real permutations");
    if (m >= kTilesFromReal)
        bitrev_tiles<2>(m - 4, pair, fixed);
    else
        walk_block_lists(m - 4, pair, fixed);
}

}  // namespace

DSP_AVX2 void permute_real_avx2(double *x, int m, const int32_t *sw) {
    if (m < 4) {
        permute_real(x, m, sw);
        return;
    }
    permute_real_blocks_avx2<false>(x, m, 1.0);
}

DSP_AVX2 void permute_scale_real_avx2(double *x, int m, const int32_t *sw, const int32_t *fx, double f) {
    if (m < 4) {
        permute_scale_real(x, m, sw, fx, f);
        return;
    }
    permute_real_blocks_avx2<true>(x, m, f);
}

}  // namespace dsp

#endif
