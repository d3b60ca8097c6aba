// Vector forms of the FFT butterflies and permutations for x86: SSE2 (one
// complex sample per register) and AVX2 (two), the latter chosen at run
// time.  Each lane performs the operations of the scalar reference in
// fft_kernels.h in the same order (adds and subtracts are picked per lane
// with blends, never by negating an operand), so the results are the same
// bits.  No fused multiply-add is enabled.
#include "dsp/transform/fft_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

#define DSP_SSE2 __attribute__((target("sse2")))
#define DSP_AVX2 __attribute__((target("avx2")))
// For AVX2 functions that pass lambdas to a generic walk: a lambda does not
// take its enclosing function's target, so only inlining everything into
// that function lets the vector helpers inline.
#define DSP_AVX2_FLAT __attribute__((target("avx2"), flatten))

namespace dsp {
namespace {

// ---- SSE2: a register holds one complex sample [re, im] -------------------

DSP_SSE2 inline __m128d swap_sse(__m128d z) { return _mm_shuffle_pd(z, z, 1); }

// z times conj(w) (forward) or w (inverse) with the triple at t.
template <bool Inv>
DSP_SSE2 inline __m128d rotate_sse(__m128d z, const double *t) {
    const __m128d zs = swap_sse(z);  // [y, x]
    const __m128d k1 = _mm_mul_pd(_mm_add_pd(z, zs), _mm_load1_pd(t));
    const __m128d pq = _mm_loadu_pd(t + 1);     // [p, q]
    const __m128d m = Inv ? pq : swap_sse(pq);  // inverse [p, q], forward [q, p]
    return _mm_add_pd(k1, _mm_mul_pd(zs, m));
}

// One butterfly element (j) with or without rotation.
template <bool Inv, bool Rot>
DSP_SSE2 inline void elem_sse(double *a, std::size_t q, const double *t) {
    double *c = a + 2 * q, *d = a + 4 * q, *e = a + 6 * q;
    const __m128d va = _mm_loadu_pd(a), vc = _mm_loadu_pd(c), vd = _mm_loadu_pd(d), ve = _mm_loadu_pd(e);
    const __m128d t1 = _mm_sub_pd(va, vd), t2 = swap_sse(_mm_sub_pd(vc, ve));  // t2 = [t2i, t2r]
    _mm_storeu_pd(a, _mm_add_pd(va, vd));
    _mm_storeu_pd(c, _mm_add_pd(vc, ve));
    const __m128d sum = _mm_add_pd(t1, t2), dif = _mm_sub_pd(t1, t2);
    // Forward u = [t1r + t2i, t1i - t2r], v = [t1r - t2i, t1i + t2r].
    __m128d u = _mm_move_sd(dif, sum), v = _mm_move_sd(sum, dif);
    if (Inv) std::swap(u, v);
    if (Rot) {
        u = rotate_sse<Inv>(u, t);
        v = rotate_sse<Inv>(v, t + 3);
    }
    _mm_storeu_pd(d, u);
    _mm_storeu_pd(e, v);
}

template <bool Inv>
DSP_SSE2 void bfly_sse2(double *x, std::size_t q, const double *tw, std::size_t s) {
    elem_sse<Inv, false>(x, q, tw);
    for (std::size_t j = 1; j < q; ++j) elem_sse<Inv, true>(x + 2 * j, q, tw + 6 * j * s);
}

// Large permutations go tile by tile (bitrev_tiles); small ones walk the
// lists, which fit in cache anyway.
constexpr int kTilesFrom = 10;
constexpr int kTilesFromReal = 13;  // real samples take half the room

DSP_SSE2 inline void exchange_sse(double *a, double *b) {
    const __m128d va = _mm_loadu_pd(a), vb = _mm_loadu_pd(b);
    _mm_storeu_pd(a, vb);
    _mm_storeu_pd(b, va);
}

DSP_SSE2 inline void swap_scale_sse(double *a, double *b, __m128d vf) {
    const __m128d va = _mm_loadu_pd(a), vb = _mm_loadu_pd(b);
    _mm_storeu_pd(a, _mm_mul_pd(vb, vf));
    _mm_storeu_pd(b, _mm_mul_pd(va, vf));
}

DSP_SSE2 void permute_sse2(double *x, int m, const int32_t *sw) {
    if (m >= kTilesFrom) {
        bitrev_tiles(
            m, [x](std::size_t i, std::size_t j) { exchange_sse(x + 2 * i, x + 2 * j); }, [](std::size_t) {});
        return;
    }
    for (; *sw; sw += 2) exchange_sse(x + 2 * static_cast<std::size_t>(sw[0]), x + 2 * static_cast<std::size_t>(sw[1]));
}

DSP_SSE2 void permute_scale_sse2(double *x, int m, const int32_t *sw, const int32_t *fx, double f) {
    const __m128d vf = _mm_set1_pd(f);
    if (m >= kTilesFrom) {
        bitrev_tiles(
            m, [x, vf](std::size_t i, std::size_t j) { swap_scale_sse(x + 2 * i, x + 2 * j, vf); },
            [x, vf](std::size_t i) { _mm_storeu_pd(x + 2 * i, _mm_mul_pd(_mm_loadu_pd(x + 2 * i), vf)); });
        return;
    }
    for (; *sw; sw += 2)
        swap_scale_sse(x + 2 * static_cast<std::size_t>(sw[0]), x + 2 * static_cast<std::size_t>(sw[1]), vf);
    for (; *fx != kBitrevEnd; ++fx) {
        double *a = x + 2 * static_cast<std::size_t>(*fx);
        _mm_storeu_pd(a, _mm_mul_pd(_mm_loadu_pd(a), vf));
    }
}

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

// ---- AVX2: a register holds two neighbouring samples j, j+1 -----------------

DSP_AVX2 inline __m256d swap_avx(__m256d z) { return _mm256_permute_pd(z, 0x5); }

DSP_AVX2 inline __m256d pair(const double *lo, const double *hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
}

// The twiddles of two elements as the rotation uses them: (c c c' c') and
// (q p q' p') forward or (p q p' q') inverse, for w^j and for w^3j.
struct Tw2 {
    __m256d cc, m, cc3, m3;
};

// (*a, *a, *b, *b).
DSP_AVX2 inline __m256d dup_pair(const double *a, const double *b) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load1_pd(a)), _mm_load1_pd(b), 1);
}

// From the table: the triples at t0 (element j) and t1 (element j+1).
template <bool Inv>
DSP_AVX2 inline Tw2 tw_table(const double *t0, const double *t1) {
    const __m256d pq = pair(t0 + 1, t1 + 1), pq3 = pair(t0 + 4, t1 + 4);
    return Tw2{dup_pair(t0, t1), Inv ? pq : swap_avx(pq), dup_pair(t0 + 3, t1 + 3), Inv ? pq3 : swap_avx(pq3)};
}

// From a block copy laid out for these loads (see fft_tables.h): the
// forward rotation's operands as they stand, the inverse's with p and q
// swapped.
template <bool Inv>
DSP_AVX2 inline Tw2 tw_laid(const double *g) {
    const __m256d qp = _mm256_loadu_pd(g + 4), qp3 = _mm256_loadu_pd(g + 12);
    return Tw2{_mm256_loadu_pd(g), Inv ? swap_avx(qp) : qp, _mm256_loadu_pd(g + 8), Inv ? swap_avx(qp3) : qp3};
}

// Two samples z times their twiddles, zs = z with re and im swapped:
// k1 = (x + y) c, then k1 + (y, x) m.
DSP_AVX2 inline __m256d rotate_avx(__m256d z, __m256d zs, __m256d cc, __m256d m) {
    const __m256d k1 = _mm256_mul_pd(_mm256_add_pd(z, zs), cc);
    return _mm256_add_pd(k1, _mm256_mul_pd(zs, m));
}

// Keeps loaded samples in registers: without it the compiler reads each
// of them again as the memory operand of its second use, and the loads,
// not the arithmetic, then bound the butterflies.
DSP_AVX2 inline void in_register(__m256d &v) { __asm__("" : "+x"(v)); }
template <class... V>
DSP_AVX2 inline void in_register(__m256d &v, V &...rest) {
    in_register(v);
    in_register(rest...);
}

// Elements j and j+1 of the butterfly; j = 0 leaves its lanes unrotated.
template <bool Inv>
DSP_AVX2 inline void elem2_avx(double *a, std::size_t q, const Tw2 &w, bool first) {
    double *c = a + 2 * q, *d = a + 4 * q, *e = a + 6 * q;
    __m256d va = _mm256_loadu_pd(a), vc = _mm256_loadu_pd(c);
    __m256d vd = _mm256_loadu_pd(d), ve = _mm256_loadu_pd(e);
    in_register(va, vc, vd, ve);
    const __m256d t1 = _mm256_sub_pd(va, vd), t2 = _mm256_sub_pd(vc, ve);
    _mm256_storeu_pd(a, _mm256_add_pd(va, vd));
    _mm256_storeu_pd(c, _mm256_add_pd(vc, ve));
    // Forward v = (t1r - t2i, t1i + t2r) and u swapped = (t1i - t2r, t1r +
    // t2i), each one alternating subtract and add; the inverse's u and v are
    // the other way round.
    const __m256d p = _mm256_addsub_pd(t1, swap_avx(t2)), ps = _mm256_addsub_pd(swap_avx(t1), t2);
    __m256d u = swap_avx(ps), us = ps, v = p, vs = swap_avx(p);
    if (Inv) {
        std::swap(u, v);
        std::swap(us, vs);
    }
    __m256d ru = rotate_avx(u, us, w.cc, w.m), rv = rotate_avx(v, vs, w.cc3, w.m3);
    if (first) {
        ru = _mm256_blend_pd(ru, u, 0x3);
        rv = _mm256_blend_pd(rv, v, 0x3);
    }
    _mm256_storeu_pd(d, ru);
    _mm256_storeu_pd(e, rv);
}

template <bool Inv>
DSP_AVX2 inline void bfly_avx2_body(double *x, std::size_t q, const double *tw, std::size_t s) {
    if (q == 1) {
        elem_sse<Inv, false>(x, q, tw);
        return;
    }
    const std::size_t L = 4 * q;
    if (L <= kLaidMax) {
        // Twiddles from the block copies behind the table.
        const double *laid = tw + 3 * (L * s / 2) + laid_offset(L);
        for (std::size_t j = 0; j < q; j += 2, laid += kLaidPair)
            elem2_avx<Inv>(x + 2 * j, q, tw_laid<Inv>(laid), j == 0);
        return;
    }
    const std::size_t step = 6 * s;
    elem2_avx<Inv>(x, q, tw_table<Inv>(tw, tw + step), true);
    const double *t = tw + 2 * step;
    for (std::size_t j = 2; j < q; j += 2, t += 2 * step)
        elem2_avx<Inv>(x + 2 * j, q, tw_table<Inv>(t, t + step), false);
}

template <bool Inv>
DSP_AVX2 void bfly_avx2(double *x, std::size_t q, const double *tw, std::size_t s) {
    bfly_avx2_body<Inv>(x, q, tw, s);
}

DSP_SSE2 inline void bfly2_sse(double *x) {
    const __m128d a = _mm_loadu_pd(x), c = _mm_loadu_pd(x + 2);
    _mm_storeu_pd(x, _mm_add_pd(a, c));
    _mm_storeu_pd(x + 2, _mm_sub_pd(a, c));
}

// The butterfly of a small block from the laid copies starting at laid0
// (tw + 3n/2), its length known at compile time so that the loop unrolls.
template <bool Inv, std::size_t L>
DSP_AVX2 inline __attribute__((always_inline)) void bfly_small_avx2(double *x, const double *laid0) {
    constexpr std::size_t q = L / 4;
    if constexpr (q == 1) {
        elem_sse<Inv, false>(x, q, laid0);
    } else {
        const double *laid = laid0 + laid_offset(L);
        elem2_avx<Inv>(x, q, tw_laid<Inv>(laid), true);
        for (std::size_t j = 2; j < q; j += 2)
            elem2_avx<Inv>(x + 2 * j, q, tw_laid<Inv>(laid + kLaidPair / 2 * j), false);
    }
}

// Small blocks with the block length known at compile time, so the whole
// decomposition is unrolled into one function.
template <bool Inv, std::size_t L>
DSP_AVX2 inline void leaf_avx(double *x, const double *laid0) {
    if constexpr (L == 2) {
        bfly2_sse(x);
    } else {
        bfly_small_avx2<Inv, L>(x, laid0);
        leaf_avx<Inv, L / 2>(x, laid0);
        if constexpr (L >= 8) {
            leaf_avx<Inv, L / 4>(x + L, laid0);
            leaf_avx<Inv, L / 4>(x + L + L / 2, laid0);
        }
    }
}

template <bool Inv>
DSP_AVX2 void leaf_avx2(double *x, std::size_t L, const double *tw, std::size_t n) {
    static_assert(kFftLeaf == 128 && kFftLeaf <= kLaidMax, "leaf sizes");
    const double *laid0 = tw + 3 * (n / 2);
    switch (L) {
        case 4:
            leaf_avx<Inv, 4>(x, laid0);
            break;
        case 8:
            leaf_avx<Inv, 8>(x, laid0);
            break;
        case 16:
            leaf_avx<Inv, 16>(x, laid0);
            break;
        case 32:
            leaf_avx<Inv, 32>(x, laid0);
            break;
        case 64:
            leaf_avx<Inv, 64>(x, laid0);
            break;
        default:
            leaf_avx<Inv, 128>(x, laid0);
            break;
    }
}

template <bool Inv, std::size_t L>
DSP_SSE2 inline void leaf_sse(double *x, const double *tw, std::size_t n) {
    if constexpr (L == 2) {
        bfly2_sse(x);
    } else {
        elem_sse<Inv, false>(x, L / 4, tw);
        for (std::size_t j = 1; j < L / 4; ++j) elem_sse<Inv, true>(x + 2 * j, L / 4, tw + 6 * j * (n / L));
        leaf_sse<Inv, L / 2>(x, tw, n);
        if constexpr (L >= 8) {
            leaf_sse<Inv, L / 4>(x + L, tw, n);
            leaf_sse<Inv, L / 4>(x + L + L / 2, tw, n);
        }
    }
}

template <bool Inv>
DSP_SSE2 void leaf_sse2(double *x, std::size_t L, const double *tw, std::size_t n) {
    switch (L) {
        case 4:
            leaf_sse<Inv, 4>(x, tw, n);
            break;
        case 8:
            leaf_sse<Inv, 8>(x, tw, n);
            break;
        case 16:
            leaf_sse<Inv, 16>(x, tw, n);
            break;
        case 32:
            leaf_sse<Inv, 32>(x, tw, n);
            break;
        case 64:
            leaf_sse<Inv, 64>(x, tw, n);
            break;
        default:
            leaf_sse<Inv, 128>(x, tw, n);
            break;
    }
}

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

// widen_halfcomplex four values at a time: the imaginary parts copied
// reversed to im[k] = x[3n/2 + k], then bins k - 3 .. k written from the top
// down (each store at 2k - 6 and above lies beyond the values k - 7 .. k - 4
// the next step reads).
DSP_AVX2 void real_widen_avx2(double *x, std::size_t n) {
    const std::size_t h = n / 2;
    if (h < 8) {
        widen_halfcomplex(x, n);
        return;
    }
    double *im = x + 3 * h;
    std::size_t k = 1;
    for (; k + 4 <= h; k += 4) _mm256_storeu_pd(im + k, rev4(_mm256_loadu_pd(x + n - k - 3)));
    for (; k < h; ++k) im[k] = x[n - k];
    x[n] = x[h];
    x[n + 1] = 0.0;
    for (k = h - 1; k >= 4; k -= 4) {
        const __m256d re = _mm256_loadu_pd(x + k - 3), ii = _mm256_loadu_pd(im + k - 3);
        const __m256d lo = _mm256_unpacklo_pd(re, ii), hi = _mm256_unpackhi_pd(re, ii);
        _mm256_storeu_pd(x + 2 * k - 6, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(x + 2 * k - 2, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
    for (; k >= 1; --k) {
        x[2 * k] = x[k];
        x[2 * k + 1] = im[k];
    }
    x[1] = 0.0;
}

// ---- AVX2 real leaves: four leaf blocks side by side ------------------------
//
// A lane of V4 is one block: the four blocks' values are transposed into
// vectors, the scalar leaf code runs on them (the same operations per lane,
// the twiddles broadcast), and the results are transposed back.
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

// The leaves of L values at src + at[0] .. src + at[3], written to the
// same offsets from dst (all loaded before any is stored, so a block may
// be given twice, and dst may be src).
template <std::size_t L>
DSP_AVX2_FLAT void real_leaf4_avx2(const double *src, double *dst, const std::size_t *at, const double *tw,
                                   std::size_t n) {
    V4 v[L];
    for (std::size_t i = 0; i < L; i += 4) {
        __m256d r0 = _mm256_loadu_pd(src + at[0] + i), r1 = _mm256_loadu_pd(src + at[1] + i);
        __m256d r2 = _mm256_loadu_pd(src + at[2] + i), r3 = _mm256_loadu_pd(src + at[3] + i);
        transpose4(r0, r1, r2, r3);
        v[i] = V4{r0};
        v[i + 1] = V4{r1};
        v[i + 2] = V4{r2};
        v[i + 3] = V4{r3};
    }
    real_leaf_t<V4, L>(v, tw, n);
    for (std::size_t i = 0; i < L; i += 4) {
        __m256d r0 = v[i].v, r1 = v[i + 1].v, r2 = v[i + 2].v, r3 = v[i + 3].v;
        transpose4(r0, r1, r2, r3);
        _mm256_storeu_pd(dst + at[0] + i, r0);
        _mm256_storeu_pd(dst + at[1] + i, r1);
        _mm256_storeu_pd(dst + at[2] + i, r2);
        _mm256_storeu_pd(dst + at[3] + i, r3);
    }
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

void real_leaves_avx2(const double *src, double *dst, std::size_t L, const double *tw, std::size_t n) {
    RealLeafQueue q{src, dst, tw, n, {}, {0, 0}};
    real_leaf_blocks(0, L, q);
    q.flush(0);
    q.flush(1);
}

// ---- AVX2 real leaves read from the record before its permutation ---------
//
// Value i of the leaf of L values at offset a of a transform of n = 2^m is
// x[r(a + i)] = x[rev(i) n/L + r'(a/L)] (rev of log2 L bits, r' of the
// other m - log2 L), and rev(i) n/L = rev6(i) n/64 for L = 64 and 32 alike.
// The leaves at a, a + n/4, a + n/2 and a + 3n/4 (a in the first quarter)
// have r'(a/L) = 4 t, 4 t + 2, 4 t + 1, 4 t + 3 with t the reversal of the
// low bits of a/L: one load of four neighbouring values gives value i of
// all four, in lanes 0 .. 3 for the quarters 0, 2, 1, 3.  The four
// quarters' decompositions are the same except in the last kRealLeaf
// values of each (the second quarter is two blocks of n/8, the others one
// block of n/4): those few leaves are gathered one by one.  Likewise the
// leaves at a and a + n/8 (a in the first eighth) have r'(a/L) 8 t' + k
// and 8 t' + 4 + k, the two halves of the cache lines read.

// Bit reversal of the low 6 bits.
constexpr std::size_t rev6(std::size_t i) {
    return ((i & 1) << 5) | ((i & 2) << 3) | ((i & 4) << 1) | ((i & 8) >> 1) | ((i & 16) >> 3) | ((i & 32) >> 5);
}

// The leaves of L values at a, a + n/4, a + n/2, a + 3n/4 from their
// values v (lanes as above), written to y.
template <std::size_t L>
DSP_AVX2 inline void leaf_quarters_store(V4 *v, double *y, std::size_t a, const double *tw, std::size_t n) {
    real_leaf_t<V4, L>(v, tw, n);
    double *q0 = y + a, *q1 = q0 + n / 4, *q2 = q1 + n / 4, *q3 = q2 + n / 4;
    for (std::size_t i = 0; i < L; i += 4) {
        __m256d r0 = v[i].v, r1 = v[i + 1].v, r2 = v[i + 2].v, r3 = v[i + 3].v;
        transpose4(r0, r1, r2, r3);
        _mm256_storeu_pd(q0 + i, r0);
        _mm256_storeu_pd(q2 + i, r1);
        _mm256_storeu_pd(q1 + i, r2);
        _mm256_storeu_pd(q3 + i, r3);
    }
}

// The four leaves of L values at a (in the first eighth) and, when `both`,
// the four at a + n/8 too, whose values are the other halves of the same
// cache lines: both halves are loaded together, so each line is read once
// (the lines lie n/64 values apart and share one or two cache sets).
template <std::size_t L>
DSP_AVX2_FLAT void real_leaf_quarters_avx2(const double *x, double *y, std::size_t a, bool both, const double *tw,
                                           std::size_t n, double f) {
    constexpr int l = L == 64 ? 6 : 5;
    static_assert(L == kRealLeaf || L == kRealLeaf / 2, "leaf sizes");
    const int m = log2_exact(n);
    const double *base = x + 4 * rev_bits(a >> l, m - l - 2);
    const std::size_t s64 = n / 64;
    const __m256d vf = _mm256_set1_pd(f);
    V4 v[L], w[L];
    if (both) {
        for (std::size_t i = 0; i < L; ++i) {
            const double *p = base + rev6(i) * s64;
            v[i] = V4{_mm256_mul_pd(_mm256_loadu_pd(p), vf)};
            w[i] = V4{_mm256_mul_pd(_mm256_loadu_pd(p + 4), vf)};
        }
    } else {
        for (std::size_t i = 0; i < L; ++i) v[i] = V4{_mm256_mul_pd(_mm256_loadu_pd(base + rev6(i) * s64), vf)};
    }
    leaf_quarters_store<L>(v, y, a, tw, n);
    if (both) leaf_quarters_store<L>(w, y, a + n / 8, tw, n);
}

void real_leaves_unpermuted_avx2(const double *x, double *y, std::size_t n, double f) {
    const int m = log2_exact(n);
    const double *tw = twiddle_table(n);
    const std::size_t q = n / 4, tail = q - kRealLeaf, e = n / 8;
    // The first eighth's leaves, each with its like n/8 further on (the
    // same decomposition but for the last kRealLeaf values).
    auto eighths = [x, y, tw, n, f, e](std::size_t a, std::size_t L) {
        const bool both = a < e - kRealLeaf;
        if (L == kRealLeaf)
            real_leaf_quarters_avx2<kRealLeaf>(x, y, a, both, tw, n, f);
        else
            real_leaf_quarters_avx2<kRealLeaf / 2>(x, y, a, both, tw, n, f);
    };
    real_leaf_blocks(0, e, eighths);
    auto one = [x, y, tw, n, f, m](std::size_t a, std::size_t L) {
        for (std::size_t i = 0; i < L; ++i) y[a + i] = x[rev_bits(a + i, m)] * f;
        real_leaf_scalar(y + a, L, tw, n);
    };
    // The quarters' last leaves in their own decompositions: blocks of n/4
    // at 0, n/2, 3n/4 and the second block of n/8 at 3n/8.
    real_leaf_blocks_from(0, q, tail, one);
    real_leaf_blocks_from(q + q / 2, q / 2, q + tail, one);
    real_leaf_blocks_from(2 * q, q, 2 * q + tail, one);
    real_leaf_blocks_from(3 * q, q, 3 * q + tail, one);
}

// ---- AVX2 permutations: 2 x 2 blocks of complex samples -------------------
//
// An index of m >= 2 bits is (a, c, b): a the top bit, b the bottom bit, c
// the m - 2 bits between, and r(a, c, b) = (b, r'(c), a) with r' the
// reversal of m - 2 bits.  The samples (0, c, 0..1) and (1, c, 0..1) are
// two vectors; the samples that land there are those of c' = r'(c), the
// low halves of its two vectors for a = 0 and the high halves for a = 1.
// So the exchanges of c and c' (and the transposition of a block with
// c = c') move every sample once, 32 bytes at a time.  With the scaling,
// each sample is multiplied by f on the way, as in the scalar loops.
// Two complex products a b lane pair by lane pair, as cmul_one: re = a0 b0
// - a1 b1, im = a0 b1 + a1 b0.
DSP_AVX2 inline __m256d cmul2(__m256d a, __m256d b) {
    const __m256d t1 = _mm256_mul_pd(_mm256_movedup_pd(a), b);                               // a0 b0, a0 b1
    const __m256d t2 = _mm256_mul_pd(_mm256_permute_pd(a, 0xF), _mm256_permute_pd(b, 0x5));  // a1 b1, a1 b0
    return _mm256_addsub_pd(t1, t2);
}

// The stores of the block permutations: as they are, or times y at the
// same place for the samples below keep (in doubles, 2 keep).
struct StorePlain {
    DSP_AVX2 void operator()(double *p, __m256d v) const { _mm256_storeu_pd(p, v); }
};
struct StoreTimes {
    double *x;
    const double *y;
    std::size_t keep2;
    DSP_AVX2 void operator()(double *p, __m256d v) const {
        const std::size_t i = static_cast<std::size_t>(p - x);
        if (i + 4 <= keep2) v = cmul2(v, _mm256_loadu_pd(y + i));
        _mm256_storeu_pd(p, v);
        if (i + 2 == keep2) cmul_one(p, p, y + i);  // one sample of the pair below keep
    }
};

template <bool Scale, class Store>
DSP_AVX2 inline void block_pair(double *x, std::size_t half, std::size_t c, std::size_t c2, __m256d f,
                                const Store &store) {
    double *p0 = x + 4 * c, *p1 = p0 + half, *q0 = x + 4 * c2, *q1 = q0 + half;
    __m256d a0 = _mm256_loadu_pd(p0), a1 = _mm256_loadu_pd(p1);
    __m256d b0 = _mm256_loadu_pd(q0), b1 = _mm256_loadu_pd(q1);
    if (Scale) {
        a0 = _mm256_mul_pd(a0, f);
        a1 = _mm256_mul_pd(a1, f);
        b0 = _mm256_mul_pd(b0, f);
        b1 = _mm256_mul_pd(b1, f);
    }
    store(p0, _mm256_permute2f128_pd(b0, b1, 0x20));
    store(p1, _mm256_permute2f128_pd(b0, b1, 0x31));
    store(q0, _mm256_permute2f128_pd(a0, a1, 0x20));
    store(q1, _mm256_permute2f128_pd(a0, a1, 0x31));
}

template <bool Scale, class Store>
DSP_AVX2 inline void block_fixed(double *x, std::size_t half, std::size_t c, __m256d f, const Store &store) {
    double *p0 = x + 4 * c, *p1 = p0 + half;
    __m256d a0 = _mm256_loadu_pd(p0), a1 = _mm256_loadu_pd(p1);
    if (Scale) {
        a0 = _mm256_mul_pd(a0, f);
        a1 = _mm256_mul_pd(a1, f);
    }
    store(p0, _mm256_permute2f128_pd(a0, a1, 0x20));
    store(p1, _mm256_permute2f128_pd(a0, a1, 0x31));
}

// Block exchanges of the records of up to 2^(kBlockListBits + 2) samples as
// lists made at compile time: for b bits, from (2^b - 1) on, the pairs
// (c, r'(c)) with c != r'(c), each once, then the c with r'(c) = c; 2^b
// entries in all.  Walking a list costs less than working out the reversals
// on the way, which is most of the time of a small permutation.  The pairs
// come in the order of c while the record fits in the first level cache
// (b < kBlockTilesFrom) and in the order of the 4 x 4 tiles of bitrev_tiles
// beyond, where that order keeps the cache sets apart.
constexpr int kBlockListBits = 12;
constexpr int kBlockTilesFrom = 10;

struct BlockLists {
    uint16_t v[(std::size_t(2) << kBlockListBits) - 1];
    uint16_t pairs[kBlockListBits + 1];
};

constexpr std::size_t rev_bits_c(std::size_t v, int h) {
    std::size_t r = 0;
    for (int k = 0; k < h; ++k) r |= ((v >> k) & 1) << (h - 1 - k);
    return r;
}

constexpr BlockLists make_block_lists() {
    BlockLists l{};
    for (int b = 0; b <= kBlockListBits; ++b) {
        const std::size_t base = (std::size_t(1) << b) - 1;
        const int h = b / 2;
        const std::size_t R = std::size_t(1) << h, hi = (b & 1) ? 2 * R : R, mids = (b & 1) ? 2 : 1;
        const std::size_t T = R < 4 ? R : 4;
        std::size_t w = base;
        // In order of c, or as the walk of bitrev_tiles<4>(b, ...) meets them.
        for (std::size_t c = 0; b < kBlockTilesFrom && c < (std::size_t(1) << b); ++c) {
            if (c < rev_bits_c(c, b)) {
                l.v[w++] = static_cast<uint16_t>(c);
                l.v[w++] = static_cast<uint16_t>(rev_bits_c(c, b));
            }
        }
        for (std::size_t mid = 0; b >= kBlockTilesFrom && mid < mids; ++mid) {
            for (std::size_t B = 0; B < R; B += T) {
                for (std::size_t A = 0; A <= B; A += T) {
                    for (std::size_t ra = A; ra < A + T; ++ra) {
                        const std::size_t row = rev_bits_c(ra, h) * hi + mid * R;
                        for (std::size_t t = A == B ? ra - B + 1 : 0; t < T; ++t) {
                            l.v[w++] = static_cast<uint16_t>(row + B + t);
                            l.v[w++] = static_cast<uint16_t>(rev_bits_c(B + t, h) * hi + mid * R + ra);
                        }
                    }
                }
            }
        }
        l.pairs[b] = static_cast<uint16_t>((w - base) / 2);
        for (std::size_t c = 0; c < (std::size_t(1) << b); ++c)
            if (rev_bits_c(c, b) == c) l.v[w++] = static_cast<uint16_t>(c);
    }
    return l;
}

constexpr BlockLists kBlockLists = make_block_lists();

template <bool Scale, class Store>
DSP_AVX2_FLAT void permute_blocks_avx2(double *x, int m, double f, const Store &store) {
    const std::size_t half = std::size_t(1) << m;  // doubles of n/2 samples
    const __m256d vf = _mm256_set1_pd(f);
    if (m - 2 <= kBlockListBits) {
        const int b = m - 2;
        const uint16_t *l = kBlockLists.v + ((std::size_t(1) << b) - 1);
        const std::size_t pairs = kBlockLists.pairs[b], count = std::size_t(1) << b;
        for (std::size_t i = 0; i < pairs; ++i, l += 2) block_pair<Scale>(x, half, l[0], l[1], vf, store);
        for (std::size_t i = 2 * pairs; i < count; ++i, ++l) block_fixed<Scale>(x, half, *l, vf, store);
        return;
    }
    // Four places per exchange (two halves of the record n/2 samples apart,
    // in the same cache sets for large n): tiles of 4 x 4 blocks.
    bitrev_tiles<4>(
        m - 2, [x, half, vf, &store](std::size_t c, std::size_t c2) { block_pair<Scale>(x, half, c, c2, vf, store); },
        [x, half, vf, &store](std::size_t c) { block_fixed<Scale>(x, half, c, vf, store); });
}

DSP_AVX2 void permute_avx2(double *x, int m, const int32_t *sw) {
    if (m < 2) {
        permute_sse2(x, m, sw);
        return;
    }
    permute_blocks_avx2<false>(x, m, 1.0, StorePlain{});
}

DSP_AVX2 void permute_scale_avx2(double *x, int m, const int32_t *sw, const int32_t *fx, double f) {
    if (m < 2) {
        permute_scale_sse2(x, m, sw, fx, f);
        return;
    }
    permute_blocks_avx2<true>(x, m, f, StorePlain{});
}

DSP_AVX2 void permute_times_avx2(double *x, int m, const double *y) {
    permute_blocks_avx2<false>(x, m, 1.0, StoreTimes{x, y, std::size_t(2) << m});
}

DSP_AVX2 void cmul_avx2(double *x, const double *y, std::size_t n) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
        _mm256_storeu_pd(x + 2 * i, cmul2(_mm256_loadu_pd(x + 2 * i), _mm256_loadu_pd(y + 2 * i)));
    if (i < n) cmul_one(x + 2 * i, x + 2 * i, y + 2 * i);
}

DSP_AVX2 void permute_scale_times_avx2(double *x, int m, double f, const double *y, std::size_t keep) {
    permute_blocks_avx2<true>(x, m, f, StoreTimes{x, y, 2 * keep});
}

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
    // level cache.
    if (m >= kTilesFromReal)
        bitrev_tiles<2>(m - 4, pair, fixed);
    else
        bitrev_tiles(m - 4, pair, fixed);
}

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

using LeafFn = void (*)(double *, std::size_t, const double *, std::size_t);

using PermuteFn = void (*)(double *, int, const int32_t *);
using PermuteScaleFn = void (*)(double *, int, const int32_t *, const int32_t *, double);

// Permutations in pairs: [0] real, [1] complex.
struct Permutes {
    PermuteFn plain[2];
    PermuteScaleFn scale[2];
};

// The real kernel's pieces but its in-place butterfly.
struct RealParts {
    void (*leaves)(const double *, double *, std::size_t, const double *, std::size_t);
    void (*widen)(double *, std::size_t);
    void (*top)(const double *, double *, std::size_t, const double *);
};

FftKernels make(BflyFn fwd, BflyFn inv, LeafFn leaf_f, LeafFn leaf_i, LeafFn real, const RealParts &r,
                const Permutes &p) {
    return FftKernels{{fwd, inv},
                      {leaf_f, leaf_i},
                      {p.plain[0], p.plain[1]},
                      {p.scale[0], p.scale[1]},
                      real,
                      r.leaves,
                      r.widen,
                      r.top,
                      permute_times_portable,
                      permute_scale_times_portable,
                      cmul_portable,
                      nullptr};
}

}  // namespace

const FftKernels &fft_sse2_kernels() {
    static const FftKernels k =
        make(bfly_sse2<false>, bfly_sse2<true>, leaf_sse2<false>, leaf_sse2<true>, real_bfly_scalar,
             RealParts{real_leaves_scalar, widen_halfcomplex, real_bfly_top_scalar},
             Permutes{{permute_real, permute_sse2}, {permute_scale_real, permute_scale_sse2}});
    return k;
}

const FftKernels &fft_avx2_kernels() {
    static const FftKernels k =
        make(bfly_avx2<false>, bfly_avx2<true>, leaf_avx2<false>, leaf_avx2<true>, real_bfly_avx2,
             RealParts{real_leaves_avx2, real_widen_avx2, real_bfly_top_avx2},
             Permutes{{permute_real_avx2, permute_avx2}, {permute_scale_real_avx2, permute_scale_avx2}});
    static const FftKernels with_times = [] {
        FftKernels t = k;
        t.permute_times = permute_times_avx2;
        t.permute_scale_times = permute_scale_times_avx2;
        t.cmul = cmul_avx2;
        t.real_leaves_unpermuted = real_leaves_unpermuted_avx2;
        return t;
    }();
    return with_times;
}

}  // namespace dsp

#endif
