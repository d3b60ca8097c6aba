// Butterflies and permutation loops of the complex FFT, in one scalar form
// and in vector forms that perform the same operations in the same order on
// every element (so all forms agree bit for bit; contraction to fused
// multiply-add is off for the whole library).
#ifndef DSP_TRANSFORM_FFT_KERNELS_H
#define DSP_TRANSFORM_FFT_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "dsp/transform/fft_isa.h"
#include "dsp/transform/fft_tables.h"

namespace dsp {

// Blocks of at most this many samples are finished by one leaf call.
constexpr std::size_t kFftLeaf = 128;
// Blocks of at most this many values end the real-input decomposition.
constexpr std::size_t kRealLeaf = 64;
// The real-input kernel's leaves write to the upper half of the record and
// its later stages run there (see rfft.cpp).  Below kRealTopBinsFrom the
// values are widened from there to the bins, which costs no more than
// widening them in place (the same or a little less at 16 .. 128, 10 % less
// at 256, 1 to 2 % at 2048).  From kRealTopBinsFrom the top butterfly
// writes the bins directly (on this permuted path 5 to 9 % faster at 4096
// and up, slower below).
constexpr std::size_t kRealTopBinsFrom = 4096;
// From kRealUnpermutedFrom, where the set has real_leaves_unpermuted, the
// real kernel skips the permutation pass, runs its stages in the record's
// upper half and has the top butterfly write the bins (there that beats
// widening at every length, by 8 % at 1024).  Against the permuted path
// that is 23 % faster at 512 and 12 % at 1024 (4 to 12 % at 2048 .. 8192
// when the leaves were simpler); below 512 the quarters' last leaves would
// overlap the first eighth's.
constexpr std::size_t kRealUnpermutedFrom = 512;
// From kRealPackedFrom the real kernel transforms the n real values as n/2
// complex ones and unpacks the bins (real_unpack).  Once the record
// outgrows the second-level cache that beats the real stages: 6 % faster
// at 2^16, 8 % at 2^17, 10 % at 2^18, 15 % at 2^19 and 22 % at 2^20.  At
// 2^15 the two are even; below, the real stages win by 5 to 7 % (2^12 ..
// 2^14).
constexpr std::size_t kRealPackedFrom = 65536;
static_assert(kRealLaidMax == kRealPackedFrom / 2, "real copies for every real butterfly, no more");

struct FftKernels {
    // L-butterfly of a block with quarter q, twiddle pair stride s (pair
    // j * s of the table holds w^j and w^3j).  [0] forward, [1] inverse.
    void (*bfly[2])(double *x, std::size_t q, const double *tw, std::size_t s);
    // The whole decomposition of a block of L (4 <= L <= kFftLeaf) samples
    // of a transform of length n.
    void (*leaf[2])(double *x, std::size_t L, const double *tw, std::size_t n);
    // Bit-reversal permutation of 2^m samples; [0] real, [1] complex.
    void (*permute[2])(double *x, int m, const int32_t *swaps);
    void (*permute_scale[2])(double *x, int m, const int32_t *swaps, const int32_t *fixed, double f);
    // L-shaped butterfly of the real-input kernel (L >= 4, contiguous).
    void (*real_bfly)(double *x, std::size_t L, const double *tw, std::size_t n);
    // Every leaf block (at most kRealLeaf values) of the real decomposition
    // of a block of L values at src, the results at the same places from
    // dst (src itself, or a block that does not overlap it); the leaves are
    // independent, so their order does not matter.
    void (*real_leaves)(const double *src, double *dst, std::size_t L, const double *tw, std::size_t n);
    // The halfcomplex values y[0 .. n) of the real kernel in the upper half
    // of the record (y = x + n) widened to the n/2 + 1 complex bins x[0 ..
    // n + 2).
    void (*real_widen_from)(const double *y, double *x, std::size_t n);
    // real_bfly_top_scalar (the top butterfly written as widened bins).
    void (*real_bfly_top)(const double *y, double *out, std::size_t n, const double *tw);
    // The complex permutation of 2^m samples (m >= 2) with the chirp-z
    // products folded in:
    // x[i] <- x'[i] y[i] for every i, and x[i] <- (x'[i] f) y[i] for
    // i < keep (x'[i] f from keep on; y is read below keep only), x' the
    // permuted samples.  The products are those of cmul_one.
    void (*permute_times)(double *x, int m, const double *y);
    void (*permute_scale_times)(double *x, int m, double f, const double *y, std::size_t keep);
    // x[i] <- x[i] y[i] for n complex samples as cmul_one.
    void (*cmul)(double *x, const double *y, std::size_t n);
    // Every block of up to B values of the real decomposition of n >= 512
    // values, read from the record x before its permutation and written to
    // y (which does not overlap x): the values bitrev_permute_scale (f)
    // followed by real_leaves in place and the butterflies of the blocks
    // of more than kRealLeaf up to B values would leave, without the pass
    // over the record.  Returns B (kRealLeaf or twice that).  Null in sets
    // that have none.
    std::size_t (*real_leaves_unpermuted)(const double *x, double *y, std::size_t n, const double *tw, double f);
    // real_unpack_scalar.
    void (*real_unpack)(double *x, std::size_t n, const double *ut);
};

// The portable real_widen_from (two values at a time where SSE2 is there).
void widen_halfcomplex_from(const double *y, double *x, std::size_t n);
// The bins of the real transform of n >= 32 points from the complex
// transform Z of its n/2 pairs z[j] = x[2j] + i x[2j+1], scaled by 1/(2n),
// at x[0 .. n) (room for n + 2 doubles).  With a = Z[k] and b = Z[n/2 - k],
// the even samples' transform is E = a + conj b and the odd ones' O = (a -
// conj b) / i; bin k is E + w^k O and bin n/2 - k is conj(E - w^k O), w =
// e^(-2 pi i/n), each w^k O by the three-multiplication product.  The pairs
// of k = 1 .. n/8 take the triple of w^k from ut (real_unpack_table); the
// pair of n/4 - k (k < n/8) takes the same one, as w^(n/4 - k) O' = -i
// conj(w^k conj O').  Bins 0, n/4 and n/2 are real_unpack_ends.
void real_unpack_scalar(double *x, std::size_t n, const double *ut);
void real_unpack_ends(double *x, std::size_t n);
// The portable permute_times, permute_scale_times and cmul (one complex
// sample per register where SSE2 is there).
void permute_times_portable(double *x, int m, const double *y);
void permute_scale_times_portable(double *x, int m, double f, const double *y, std::size_t keep);
void cmul_portable(double *x, const double *y, std::size_t n);

// The set in force (chosen on first use or by fft_select_isa).
const FftKernels &active_fft_kernels();

const FftKernels &fft_kernels_for(FftIsa isa);
const FftKernels &fft_scalar_kernels();
#if defined(__x86_64__) || defined(__i386__)
const FftKernels &fft_sse2_kernels();
const FftKernels &fft_avx2_kernels();
#endif

// ---- The scalar reference arithmetic ----------------------------------

// (x + iy) times conj(w) (forward) or w (inverse), with the triple
// (c, p, q) of w: k1 = (x + y) c; forward re = k1 + q y, im = k1 + p x;
// inverse re = k1 + p y, im = k1 + q x.
// T is double, or a vector of independent lanes with the same operators.
template <bool Inv, class T>
inline void rotate(T &x, T &y, const double *t) {
    const T k1 = (x + y) * t[0];
    const T re = k1 + t[Inv ? 1 : 2] * y;
    const T im = k1 + t[Inv ? 2 : 1] * x;
    x = re;
    y = im;
}

// One element j of the L-butterfly: a, c, d, e are samples j, j+q, j+2q,
// j+3q.  Forward: u = (a - d) - i(c - e), v = (a - d) + i(c - e); inverse
// swaps the two; u and v are rotated by the j-th and 3j-th twiddles (none
// when tw is null, j = 0).
template <bool Inv>
inline void bfly_elem(double *a, double *c, double *d, double *e, const double *tw) {
    const double t1r = a[0] - d[0], t1i = a[1] - d[1];
    const double t2r = c[0] - e[0], t2i = c[1] - e[1];
    a[0] = a[0] + d[0];
    a[1] = a[1] + d[1];
    c[0] = c[0] + e[0];
    c[1] = c[1] + e[1];
    double ur, ui, vr, vi;
    if (!Inv) {
        ur = t1r + t2i;
        ui = t1i - t2r;
        vr = t1r - t2i;
        vi = t1i + t2r;
    } else {
        ur = t1r - t2i;
        ui = t1i + t2r;
        vr = t1r + t2i;
        vi = t1i - t2r;
    }
    if (tw) {
        rotate<Inv>(ur, ui, tw);
        rotate<Inv>(vr, vi, tw + 3);
    }
    d[0] = ur;
    d[1] = ui;
    e[0] = vr;
    e[1] = vi;
}

// Elements j0 .. j1-1 of the L-butterfly (j0 >= 1).
template <bool Inv>
inline void bfly_range(double *x, std::size_t q, const double *tw, std::size_t s, std::size_t j0, std::size_t j1) {
    for (std::size_t j = j0; j < j1; ++j) {
        double *a = x + 2 * j;
        bfly_elem<Inv>(a, a + 2 * q, a + 4 * q, a + 6 * q, tw + 6 * j * s);
    }
}

// Length-2 butterfly: (a, c) -> (a + c, a - c).
inline void bfly2(double *x) {
    const double ar = x[0], ai = x[1];
    x[0] = ar + x[2];
    x[1] = ai + x[3];
    x[2] = ar - x[2];
    x[3] = ai - x[3];
}

// ---- The real-input kernel's butterfly (contiguous values) ------------

constexpr double kSqrtHalf = 0.7071067811865476;

// The part of the real L-butterfly without table twiddles: element 0 and
// the quarter point (factor sqrt(1/2) applied directly).  The block's first
// half holds a transform of L/2 values, quarters three and four transforms
// of L/4, each in halfcomplex order (re 0 .. re L/2, im L/2-1 .. im 1).
template <class T>
inline void real_bfly_head(T *x, std::size_t L) {
    const std::size_t n4 = L / 4, n8 = L / 8;
    {
        const T t1 = x[3 * n4] + x[2 * n4];
        x[3 * n4] = x[3 * n4] - x[2 * n4];
        x[2 * n4] = x[0] - t1;
        x[0] = x[0] + t1;
    }
    if (n4 == 1) return;
    const std::size_t i0 = n8, i2 = n4 + n8, i3 = 2 * n4 + n8, i4 = 3 * n4 + n8;
    const T t1 = (x[i3] + x[i4]) * kSqrtHalf;
    const T t2 = (x[i3] - x[i4]) * kSqrtHalf;
    x[i4] = x[i2] - t1;
    x[i3] = -x[i2] - t1;
    x[i2] = x[i0] - t2;
    x[i0] = x[i0] + t2;
}

// The arithmetic of element j of the real L-butterfly on its eight values
// v[0 .. 7] (the values at i1 .. i8 below, in place) with the twiddle pair
// at t (w^j and w^3j of the block).
template <class T>
inline void real_bfly_core(T *v, const double *t) {
    T t1 = v[2], t2 = v[6];
    rotate<false>(t1, t2, t);
    T t3 = v[3], t4 = v[7];
    rotate<false>(t3, t4, t + 3);
    const T t5 = t1 + t3, t6 = t2 + t4;
    t3 = t1 - t3;
    t4 = t2 - t4;
    const T x1 = v[0], x2 = v[1], x5 = v[4], x6 = v[5];
    v[2] = t6 - x6;
    v[7] = x6 + t6;
    v[3] = x2 - t3;
    v[6] = -x2 - t3;
    v[0] = x1 + t5;
    v[5] = x1 - t5;
    v[1] = x5 + t4;
    v[4] = x5 - t4;
}

// The indices i1 .. i8 of element j (1 <= j < L/8) in a block with quarter
// n4: j + k n4 and n4 - j + k n4 for the four quarters k.  They are
// distinct.
inline void real_bfly_index(std::size_t n4, std::size_t j, std::size_t *i) {
    for (std::size_t k = 0; k < 4; ++k) {
        i[k] = j + k * n4;
        i[4 + k] = n4 - j + k * n4;
    }
}

// Element j (1 <= j < L/8) with the twiddle pair at t, in place.
template <class T>
inline void real_bfly_elem(T *x, std::size_t n4, std::size_t j, const double *t) {
    T *a = x + j, *b = x + n4 - j;
    T v[8] = {a[0], a[n4], a[2 * n4], a[3 * n4], b[0], b[n4], b[2 * n4], b[3 * n4]};
    real_bfly_core(v, t);
    a[0] = v[0];
    a[n4] = v[1];
    a[2 * n4] = v[2];
    a[3 * n4] = v[3];
    b[0] = v[4];
    b[n4] = v[5];
    b[2 * n4] = v[6];
    b[3 * n4] = v[7];
}

template <class T>
inline void real_bfly_t(T *x, std::size_t L, const double *tw, std::size_t n) {
    real_bfly_head(x, L);
    const std::size_t s = n / L;
    for (std::size_t j = 1; j < L / 8; ++j) real_bfly_elem(x, L / 4, j, tw + 6 * j * s);
}

inline void real_bfly_scalar(double *x, std::size_t L, const double *tw, std::size_t n) { real_bfly_t(x, L, tw, n); }

// The place in the widened bins (see real_widen_from) of the halfcomplex value
// h of a transform of n: re h at 2h for h <= n/2, im n - h at 2(n - h) + 1.
inline std::size_t bin_slot(std::size_t h, std::size_t n) { return h <= n / 2 ? 2 * h : 2 * (n - h) + 1; }

// real_bfly_head of the top block (L = n) out of place: read from the
// halfcomplex values y, written as widened bins to out, with bins 0 and
// n/2 complete (their imaginary parts 0).  The seven values it changes and
// the one it keeps make a block of 8 for real_bfly_head: h[2k] at k n/4,
// h[2k + 1] at n/8 + k n/4.
inline void real_bfly_top_head(const double *y, double *out, std::size_t n) {
    std::size_t at[8];
    double h[8];
    for (std::size_t k = 0; k < 4; ++k) {
        at[2 * k] = k * (n / 4);
        at[2 * k + 1] = n / 8 + k * (n / 4);
    }
    for (int k = 0; k < 8; ++k) h[k] = y[at[k]];
    real_bfly_head(h, 8);
    for (int k = 0; k < 8; ++k) out[bin_slot(at[k], n)] = h[k];
    out[1] = 0.0;
    out[n + 1] = 0.0;
}

// The top real butterfly (L = n >= 16) out of place: the block's values
// y[0 .. n) (its half and quarters transformed) give the n/2 + 1 widened
// bins out[0 .. n + 2) with out = y - n, the operations of real_bfly_t.
// Only the head writes out[n] and out[n + 1], the places of y[0] and y[1],
// after it has read them; it runs last.
inline void real_bfly_top_scalar(const double *y, double *out, std::size_t n, const double *tw) {
    for (std::size_t j = 1; j < n / 8; ++j) {
        std::size_t i[8];
        real_bfly_index(n / 4, j, i);
        double v[8];
        for (int k = 0; k < 8; ++k) v[k] = y[i[k]];
        real_bfly_core(v, tw + 6 * j);
        for (int k = 0; k < 8; ++k) out[bin_slot(i[k], n)] = v[k];
    }
    real_bfly_top_head(y, out, n);
}

// The whole real decimation in time of a block of L <= kRealLeaf values of a
// transform of length n (bit-reversed input): the half and the two
// quarters first, then the block's butterfly.
template <class T, std::size_t L>
inline void real_leaf_t(T *x, const double *tw, std::size_t n) {
    if constexpr (L == 2) {
        const T a = x[0];
        x[0] = a + x[1];
        x[1] = a - x[1];
    } else if constexpr (L >= 4) {
        real_leaf_t<T, L / 2>(x, tw, n);
        real_leaf_t<T, L / 4>(x + L / 2, tw, n);
        real_leaf_t<T, L / 4>(x + 3 * L / 4, tw, n);
        real_bfly_t(x, L, tw, n);
    }
}

// Calls leaf(at, L') for the blocks of L' <= Max values from offset at
// that the decomposition of a block of L values from offset 0 ends in (for
// L > Max they are the blocks of Max and Max / 2).
template <std::size_t Max = kRealLeaf, class Leaf>
inline void real_leaf_blocks(std::size_t at, std::size_t L, Leaf &leaf) {
    if (L <= Max) {
        leaf(at, L);
        return;
    }
    real_leaf_blocks<Max>(at, L / 2, leaf);
    real_leaf_blocks<Max>(at + L / 2, L / 4, leaf);
    real_leaf_blocks<Max>(at + 3 * L / 4, L / 4, leaf);
}

// real_leaf_blocks for the blocks at offsets from `from` on (a multiple of
// Max) alone.
template <std::size_t Max = kRealLeaf, class Leaf>
inline void real_leaf_blocks_from(std::size_t at, std::size_t L, std::size_t from, Leaf &leaf) {
    if (at + L <= from) return;
    if (L <= Max) {
        leaf(at, L);
        return;
    }
    real_leaf_blocks_from<Max>(at, L / 2, from, leaf);
    real_leaf_blocks_from<Max>(at + L / 2, L / 4, from, leaf);
    real_leaf_blocks_from<Max>(at + 3 * L / 4, L / 4, from, leaf);
}

inline void real_leaf_scalar(double *x, std::size_t L, const double *tw, std::size_t n) {
    switch (L) {
        case 2:
            real_leaf_t<double, 2>(x, tw, n);
            return;
        case 4:
            real_leaf_t<double, 4>(x, tw, n);
            return;
        case 8:
            real_leaf_t<double, 8>(x, tw, n);
            return;
        case 16:
            real_leaf_t<double, 16>(x, tw, n);
            return;
        case 32:
            real_leaf_t<double, 32>(x, tw, n);
            return;
        case 64:
            real_leaf_t<double, 64>(x, tw, n);
            return;
        default:
            return;
    }
}

// The leaf blocks of a block of L values, one after the other (each copied
// to dst first when dst is another block).
inline void real_leaves_scalar(const double *src, double *dst, std::size_t L, const double *tw, std::size_t n) {
    auto leaf = [src, dst, tw, n](std::size_t at, std::size_t l) {
        if (dst != src)
            for (std::size_t i = at; i < at + l; ++i) dst[i] = src[i];
        real_leaf_scalar(dst + at, l, tw, n);
    };
    real_leaf_blocks(0, L, leaf);
}

using BflyFn = void (*)(double *x, std::size_t q, const double *tw, std::size_t s);

// The decomposition of one small block (L >= 2) with a given L-butterfly.
template <BflyFn Bfly>
void leaf_with(double *x, std::size_t L, const double *tw, std::size_t n) {
    while (L >= 4) {
        Bfly(x, L / 4, tw, n / L);
        if (L >= 8) {
            leaf_with<Bfly>(x + L, L / 4, tw, n);
            leaf_with<Bfly>(x + L + L / 2, L / 4, tw, n);
        }
        L /= 2;
    }
    bfly2(x);
}

// The pairs of the swap list and the entries of the fixed-point list of
// exponent m, visited tile by tile instead of in list order, so that both
// sides of the swaps of one tile lie in a few cache lines.  An index is
// rev(ra) hi + mid R + rb with r(index) = rev(rb) hi + mid R + ra; every
// unordered pair is met once (ra < rb), the fixed points at ra = rb.  The
// set of exchanges is the lists' exactly, so the result is the same.  Tile
// (a power of two) is the side of a tile: the rows of a tile fall into few
// cache sets, and walks that touch several places per exchange keep to
// smaller tiles.
template <std::size_t Tile = 8, class Pair, class Fixed>
constexpr void bitrev_tiles(int m, Pair pair, Fixed fixed) {
    const int h = m / 2;
    const std::size_t R = std::size_t(1) << h;
    const std::size_t hi = (m & 1) ? 2 * R : R;
    const std::size_t mids = (m & 1) ? 2 : 1;
    const std::size_t T = R < Tile ? R : Tile;
    std::size_t rev_b[Tile] = {};
    for (std::size_t mid = 0; mid < mids; ++mid) {
        const std::size_t off = mid * R;
        for (std::size_t B = 0; B < R; B += T) {
            for (std::size_t t = 0; t < T; ++t) rev_b[t] = rev_bits16(B + t, h) * hi + off;
            for (std::size_t A = 0; A <= B; A += T) {
                for (std::size_t ra = A; ra < A + T; ++ra) {
                    const std::size_t row = rev_bits16(ra, h) * hi + off;
                    std::size_t t = 0;
                    if (A == B) {
                        t = ra - B;
                        fixed(row + ra);
                        ++t;
                    }
                    for (; t < T; ++t) pair(row + B + t, rev_b[t] + ra);
                }
            }
        }
    }
}

}  // namespace dsp

#endif
