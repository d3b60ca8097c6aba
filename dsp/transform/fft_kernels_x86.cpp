// Vector forms of the FFT butterflies and permutations for x86: SSE2 (one
// complex sample per register) and AVX2 (two), the latter chosen at run
// time.  Each lane performs the operations of the scalar reference in
// fft_kernels.h in the same order (adds and subtracts are picked per lane
// with blends, never by negating an operand), so the results are the same
// bits.  No fused multiply-add is enabled.  The sets' real-input kernels
// are in fft_real_x86.cpp.
#include "dsp/transform/fft_kernels.h"
#include "dsp/transform/fft_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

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

// The exchange lists of kBlockLists (see fft_x86.h): the pairs in the order
// of c while the record fits in the first level cache (b < kBlockTilesFrom)
// and in the order of the 4 x 4 tiles of bitrev_tiles beyond, where that
// order keeps the cache sets apart.
constexpr int kBlockTilesFrom = 10;

constexpr BlockLists make_block_lists() {
    BlockLists l{};
    for (int b = 0; b <= kBlockListBits; ++b) {
        const std::size_t base = (std::size_t(1) << b) - 1, count = std::size_t(1) << b;
        std::size_t w = base;
        const auto put = [&l, &w](std::size_t c, std::size_t c2) {
            l.v[w++] = static_cast<uint16_t>(c);
            l.v[w++] = static_cast<uint16_t>(c2);
        };
        if (b < kBlockTilesFrom) {
            for (std::size_t c = 0; c < count; ++c)
                if (c < rev_bits(c, b)) put(c, rev_bits(c, b));
        } else {
            bitrev_tiles<4>(b, put, [](std::size_t) {});
        }
        l.pairs[b] = static_cast<uint16_t>((w - base) / 2);
        for (std::size_t c = 0; c < count; ++c)
            if (rev_bits(c, b) == c) l.v[w++] = static_cast<uint16_t>(c);
    }
    return l;
}

}  // namespace

constexpr BlockLists kBlockLists = make_block_lists();

namespace {

template <bool Scale, class Store>
DSP_AVX2_FLAT void permute_blocks_avx2(double *x, int m, double f, const Store &store) {
    const std::size_t half = std::size_t(1) << m;  // doubles of n/2 samples
    const __m256d vf = _mm256_set1_pd(f);
    const auto pair = [x, half, vf, &store](std::size_t c, std::size_t c2) {
        block_pair<Scale>(x, half, c, c2, vf, store);
    };
    const auto fixed = [x, half, vf, &store](std::size_t c) { block_fixed<Scale>(x, half, c, vf, store); };
    if (m - 2 <= kBlockListBits)
        walk_block_lists(m - 2, pair, fixed);
    else
        // Four places per exchange (two halves of the record n/2 samples
        // apart, in the same cache sets for large n): tiles of 4 x 4 blocks.
        bitrev_tiles<4>(m - 2, pair, fixed);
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
    void (*widen_from)(const double *, double *, std::size_t);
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
                      r.widen_from,
                      r.top,
                      permute_times_portable,
                      permute_scale_times_portable,
                      cmul_portable,
                      nullptr,
                      real_unpack_scalar};
}

}  // namespace

const FftKernels &fft_sse2_kernels() {
    static const FftKernels k =
        make(bfly_sse2<false>, bfly_sse2<true>, leaf_sse2<false>, leaf_sse2<true>, real_bfly_scalar,
             RealParts{real_leaves_scalar, widen_halfcomplex_from, real_bfly_top_scalar},
             Permutes{{permute_real, permute_sse2}, {permute_scale_real, permute_scale_sse2}});
    return k;
}

const FftKernels &fft_avx2_kernels() {
    static const FftKernels k =
        make(bfly_avx2<false>, bfly_avx2<true>, leaf_avx2<false>, leaf_avx2<true>, real_bfly_avx2,
             RealParts{real_leaves_avx2, real_widen_from_avx2, real_bfly_top_avx2},
             Permutes{{permute_real_avx2, permute_avx2}, {permute_scale_real_avx2, permute_scale_avx2}});
    static const FftKernels with_times = [] {
        FftKernels t = k;
        t.permute_times = permute_times_avx2;
        t.permute_scale_times = permute_scale_times_avx2;
        t.cmul = cmul_avx2;
        t.real_leaves_unpermuted = real_leaves_unpermuted_avx2;
        t.real_unpack = real_unpack_avx2;
        return t;
    }();
    return with_times;
}

}  // namespace dsp

#endif
