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
    // of a block of L values; the leaves are independent, so their order
    // does not matter.
    void (*real_leaves)(double *x, std::size_t L, const double *tw, std::size_t n);
    // The halfcomplex values x[0 .. n) of the real kernel widened to the
    // n/2 + 1 complex bins x[0 .. n + 2) (x has room for 2n doubles).
    void (*real_widen)(double *x, std::size_t n);
    // The complex permutation of 2^m samples (m >= 2) with the chirp-z
    // products folded in:
    // x[i] <- x'[i] y[i] for every i, and x[i] <- (x'[i] f) y[i] for
    // i < keep (x'[i] f from keep on; y is read below keep only), x' the
    // permuted samples.  The products are those of cmul_one.
    void (*permute_times)(double *x, int m, const double *y);
    void (*permute_scale_times)(double *x, int m, double f, const double *y, std::size_t keep);
    // x[i] <- x[i] y[i] for n complex samples as cmul_one.
    void (*cmul)(double *x, const double *y, std::size_t n);
};

// The portable real_widen (two values at a time where SSE2 is there).
void widen_halfcomplex(double *x, std::size_t n);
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

// Element j (1 <= j < L/8) with the twiddle pair at t (w^j and w^3j of the
// block).  The eight values it touches are distinct.
template <class T>
inline void real_bfly_elem(T *x, std::size_t n4, std::size_t j, const double *t) {
    const std::size_t i1 = j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
    const std::size_t i5 = n4 - j, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
    T t1 = x[i3], t2 = x[i7];
    rotate<false>(t1, t2, t);
    T t3 = x[i4], t4 = x[i8];
    rotate<false>(t3, t4, t + 3);
    const T t5 = t1 + t3, t6 = t2 + t4;
    t3 = t1 - t3;
    t4 = t2 - t4;
    t2 = x[i6] + t6;
    x[i3] = t6 - x[i6];
    x[i8] = t2;
    t2 = x[i2] - t3;
    x[i7] = -x[i2] - t3;
    x[i4] = t2;
    t1 = x[i1] + t5;
    x[i6] = x[i1] - t5;
    x[i1] = t1;
    t1 = x[i5] + t4;
    x[i5] = x[i5] - t4;
    x[i2] = t1;
}

template <class T>
inline void real_bfly_t(T *x, std::size_t L, const double *tw, std::size_t n) {
    real_bfly_head(x, L);
    const std::size_t s = n / L;
    for (std::size_t j = 1; j < L / 8; ++j) real_bfly_elem(x, L / 4, j, tw + 6 * j * s);
}

inline void real_bfly_scalar(double *x, std::size_t L, const double *tw, std::size_t n) { real_bfly_t(x, L, tw, n); }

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

// Calls leaf(x', L') for the blocks of L' <= kRealLeaf values that the
// decomposition of a block of L values ends in (for L > kRealLeaf they are
// the blocks of kRealLeaf and kRealLeaf / 2).
template <class Leaf>
inline void real_leaf_blocks(double *x, std::size_t L, Leaf &leaf) {
    if (L <= kRealLeaf) {
        leaf(x, L);
        return;
    }
    real_leaf_blocks(x, L / 2, leaf);
    real_leaf_blocks(x + L / 2, L / 4, leaf);
    real_leaf_blocks(x + 3 * L / 4, L / 4, leaf);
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

// The leaf blocks of a block of L values, one after the other.
inline void real_leaves_scalar(double *x, std::size_t L, const double *tw, std::size_t n) {
    auto leaf = [tw, n](double *b, std::size_t l) { real_leaf_scalar(b, l, tw, n); };
    real_leaf_blocks(x, L, leaf);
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

// Reverses the low h bits of v (h <= 16).
inline std::size_t rev_bits16(std::size_t v, int h) {
    uint32_t r = static_cast<uint32_t>(v);
    r = ((r >> 1) & 0x5555u) | ((r & 0x5555u) << 1);
    r = ((r >> 2) & 0x3333u) | ((r & 0x3333u) << 2);
    r = ((r >> 4) & 0x0F0Fu) | ((r & 0x0F0Fu) << 4);
    r = ((r >> 8) & 0x00FFu) | ((r & 0x00FFu) << 8);
    return static_cast<std::size_t>(r & 0xFFFFu) >> (16 - h);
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
inline void bitrev_tiles(int m, Pair pair, Fixed fixed) {
    const int h = m / 2;
    const std::size_t R = std::size_t(1) << h;
    const std::size_t hi = (m & 1) ? 2 * R : R;
    const std::size_t mids = (m & 1) ? 2 : 1;
    const std::size_t T = R < Tile ? R : Tile;
    std::size_t rev_b[Tile];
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
