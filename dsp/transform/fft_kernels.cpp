// The portable scalar butterflies and permutations, and the choice of the
// instruction set.
#include "dsp/transform/fft_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {
namespace {

template <bool Inv>
void bfly_scalar(double *x, std::size_t q, const double *tw, std::size_t s) {
    bfly_elem<Inv>(x, x + 2 * q, x + 4 * q, x + 6 * q, nullptr);
    bfly_range<Inv>(x, q, tw, s, 1, q);
}

template <int W>
void permute_scalar(double *x, int, const int32_t *sw) {
    for (; *sw; sw += 2) {
        double *a = x + W * static_cast<std::size_t>(sw[0]);
        double *b = x + W * static_cast<std::size_t>(sw[1]);
        for (int k = 0; k < W; ++k) {
            const double t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
}

template <int W>
void permute_scale_scalar(double *x, int, const int32_t *sw, const int32_t *fx, double f) {
    for (; *sw; sw += 2) {
        double *a = x + W * static_cast<std::size_t>(sw[0]);
        double *b = x + W * static_cast<std::size_t>(sw[1]);
        for (int k = 0; k < W; ++k) {
            const double t = a[k];
            a[k] = b[k] * f;
            b[k] = t * f;
        }
    }
    for (; *fx != kBitrevEnd; ++fx) {
        double *a = x + W * static_cast<std::size_t>(*fx);
        for (int k = 0; k < W; ++k) a[k] = a[k] * f;
    }
}

// One complex sample in a register where SSE2 is there (the same
// operations as cmul_one and as a scaling by f, lane by lane).
#if defined(__SSE2__)
using Z = __m128d;
inline Z zload(const double *p) { return _mm_loadu_pd(p); }
inline void zstore(double *p, Z z) { _mm_storeu_pd(p, z); }
inline Z zsplat(double f) { return _mm_set1_pd(f); }
inline Z zscale(Z z, Z f) { return _mm_mul_pd(z, f); }
inline Z zmul(Z a, Z b) {
    const __m128d t1 = _mm_mul_pd(_mm_unpacklo_pd(a, a), b);                        // a0 b0, a0 b1
    const __m128d t2 = _mm_mul_pd(_mm_unpackhi_pd(a, a), _mm_shuffle_pd(b, b, 1));  // a1 b1, a1 b0
    return _mm_move_sd(_mm_add_pd(t1, t2), _mm_sub_pd(t1, t2));
}
#else
struct Z {
    double re, im;
};
inline Z zload(const double *p) { return Z{p[0], p[1]}; }
inline void zstore(double *p, Z z) {
    p[0] = z.re;
    p[1] = z.im;
}
inline Z zsplat(double f) { return Z{f, f}; }
inline Z zscale(Z z, Z f) { return Z{z.re * f.re, z.im * f.im}; }
inline Z zmul(Z a, Z b) { return Z{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
#endif

const FftKernels kScalar = {
    {bfly_scalar<false>, bfly_scalar<true>},
    {leaf_with<bfly_scalar<false>>, leaf_with<bfly_scalar<true>>},
    {permute_scalar<1>, permute_scalar<2>},
    {permute_scale_scalar<1>, permute_scale_scalar<2>},
    real_bfly_scalar,
    real_leaves_scalar,
    widen_halfcomplex_from,
    real_bfly_top_scalar,
    permute_times_portable,
    permute_scale_times_portable,
    cmul_portable,
    nullptr,
    real_unpack_scalar,
};

}  // namespace

const FftKernels &fft_scalar_kernels() { return kScalar; }

// The exchanges tile by tile (the same pairs as the lists).
void permute_times_portable(double *x, int m, const double *y) {
    bitrev_tiles(
        m,
        [x, y](std::size_t i, std::size_t j) {
            const Z a = zload(x + 2 * i), b = zload(x + 2 * j);
            zstore(x + 2 * i, zmul(b, zload(y + 2 * i)));
            zstore(x + 2 * j, zmul(a, zload(y + 2 * j)));
        },
        [x, y](std::size_t i) { zstore(x + 2 * i, zmul(zload(x + 2 * i), zload(y + 2 * i))); });
}

void permute_scale_times_portable(double *x, int m, double f, const double *y, std::size_t keep) {
    const Z vf = zsplat(f);
    // Sample i becomes (v f) y[i] for the value v moved to it.
    auto put = [x, y, vf, keep](std::size_t i, Z v) {
        if (i < keep) zstore(x + 2 * i, zmul(zscale(v, vf), zload(y + 2 * i)));
    };
    bitrev_tiles(
        m,
        [x, put](std::size_t i, std::size_t j) {
            const Z a = zload(x + 2 * i), b = zload(x + 2 * j);
            put(i, b);
            put(j, a);
        },
        [x, put](std::size_t i) { put(i, zload(x + 2 * i)); });
}

void cmul_portable(double *x, const double *y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) zstore(x + 2 * i, zmul(zload(x + 2 * i), zload(y + 2 * i)));
}

// Bins 0 .. n/2 from the halfcomplex values y[0 .. n) at y = x + n, upwards:
// bin k < n/2 lies below x + n; bin n/2 goes to the places of y[0] and y[1],
// last.
void widen_halfcomplex_from(const double *y, double *x, std::size_t n) {
    const std::size_t h = n / 2;
    x[0] = y[0];
    x[1] = 0.0;
    std::size_t k = 1;
#if defined(__SSE2__)
    for (; k + 2 <= h; k += 2) {
        const __m128d re = _mm_loadu_pd(y + k), v = _mm_loadu_pd(y + n - k - 1);  // im k+1, im k
        const __m128d im = _mm_shuffle_pd(v, v, 1);
        _mm_storeu_pd(x + 2 * k, _mm_unpacklo_pd(re, im));
        _mm_storeu_pd(x + 2 * k + 2, _mm_unpackhi_pd(re, im));
    }
#endif
    for (; k < h; ++k) {
        x[2 * k] = y[k];
        x[2 * k + 1] = y[n - k];
    }
    const double mid = y[h];
    x[n] = mid;
    x[n + 1] = 0.0;
}

namespace {

// One pair of real_unpack: bins k at a and n/2 - k at b, from Z there.
// Rotated: the pair of n/4 - k with the triple of w^k, which rotates conj O
// and takes -i conj of the product.
template <bool Rotated>
inline void unpack_pair(double *a, double *b, const double *t) {
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double er = ar + br, ei = ai - bi, ox = ai + bi, oy = Rotated ? ar - br : br - ar;
    const double k1 = (ox + oy) * t[0];
    const double re = k1 + t[8] * oy, im = k1 + t[4] * ox;
    if (Rotated) {
        a[0] = er - im;
        a[1] = ei - re;
        b[0] = er + im;
        b[1] = -(ei + re);
    } else {
        a[0] = er + re;
        a[1] = ei + im;
        b[0] = er - re;
        b[1] = im - ei;
    }
}

}  // namespace

void real_unpack_ends(double *x, std::size_t n) {
    // Bins 0 and n/2 from a = b = Z[0] (w^0 = 1), bin n/4 from a = b =
    // Z[n/4] (w = -i): all exact doublings and sums.
    const double r = x[0] + x[0], i = x[1] + x[1];
    x[0] = r + i;
    x[1] = 0.0;
    x[n] = r - i;
    x[n + 1] = 0.0;
    double *q = x + n / 2;
    q[0] = q[0] + q[0];
    q[1] = -(q[1] + q[1]);
}

void real_unpack_scalar(double *x, std::size_t n, const double *ut) {
    const std::size_t h = n / 2, q = n / 4, e = n / 8;
    for (std::size_t k = 1; k < e; ++k) {
        const double *t = ut + real_unpack_at(k);
        unpack_pair<false>(x + 2 * k, x + 2 * (h - k), t);
        unpack_pair<true>(x + 2 * (q - k), x + 2 * (q + k), t);
    }
    unpack_pair<false>(x + 2 * e, x + 2 * (h - e), ut + real_unpack_at(e));
    real_unpack_ends(x, n);
}

const FftKernels &fft_kernels_for(FftIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
    if (isa == FftIsa::Avx2) return fft_avx2_kernels();
    if (isa == FftIsa::Sse2) return fft_sse2_kernels();
#else
    (void)isa;
#endif
    return kScalar;
}

FftIsa fft_best_isa() {
#if defined(__x86_64__) || defined(__i386__)
    static const FftIsa best = __builtin_cpu_supports("avx2")   ? FftIsa::Avx2
                               : __builtin_cpu_supports("sse2") ? FftIsa::Sse2
                                                                : FftIsa::Scalar;
    return best;
#else
    return FftIsa::Scalar;
#endif
}

}  // namespace dsp
