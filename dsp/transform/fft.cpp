// Complex split-radix FFT (decimation in frequency, L-shaped butterflies,
// three-multiplication twiddle products) and the bit-reversal permutations.
#include "dsp/transform/fft.h"

#include "dsp/transform/fft_kernels.h"
#include "dsp/verira/transform.h"
#include "dsp/verira/utility.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {
namespace {

const FftKernels *g_kernels = nullptr;

const FftKernels &kernels() {
    if (!g_kernels) g_kernels = &fft_kernels_for(fft_best_isa());
    return *g_kernels;
}

// Depth-first walk of the split-radix decomposition: the L-butterfly on the
// block, then its first half as one block of L/2 and its two last quarters
// as blocks of L/4.  Blocks of 2 get the plain butterfly.  Visiting the
// independent blocks depth first keeps them in cache; the order does not
// change any result.
template <bool Inv>
void dif(const FftKernels &k, double *x, std::size_t L, const double *tw, std::size_t n) {
    while (L >= 4) {
        if (L <= kFftLeaf) {
            k.leaf[Inv](x, L, tw, n);
            return;
        }
        k.bfly[Inv](x, L / 4, tw, n / L);
        dif<Inv>(k, x + L, L / 4, tw, n);          // third quarter
        dif<Inv>(k, x + L + L / 2, L / 4, tw, n);  // fourth quarter
        L /= 2;                                    // first half, in the loop
    }
    if (L == 2) bfly2(x);
}

}  // namespace

const FftKernels &active_fft_kernels() { return kernels(); }

void fft_stages(double *x, std::size_t n, const double *tw, bool inverse) {
    const FftKernels &k = kernels();
    if (inverse)
        dif<true>(k, x, n, tw, n);
    else
        dif<false>(k, x, n, tw, n);
}

void bitrev_permute(double *x, int w, int m, const int32_t *swaps) { kernels().permute[w == 2](x, m, swaps); }

void bitrev_permute_scale(double *x, int w, int m, const int32_t *swaps, const int32_t *fixed, double f) {
    kernels().permute_scale[w == 2](x, m, swaps, fixed, f);
}

namespace {

// One complex sample in a register where SSE2 is there (the same
// operations as cmul_one and as a scaling by f, lane by lane).
#if defined(__SSE2__)
using Z = __m128d;
inline Z zload(const double *p) { return _mm_loadu_pd(p); }
inline void zstore(double *p, Z z) { _mm_storeu_pd(p, z); }
inline Z zsplat(double f) { return _mm_set1_pd(f); }
inline Z zscale(Z z, Z f) { return _mm_mul_pd(z, f); }
inline Z zmul(Z a, Z b) {
    const __m128d t1 = _mm_mul_pd(_mm_unpacklo_pd(a, a), b);                      // a0 b0, a0 b1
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

// Visits the exchanges and fixed points of the permutation of exponent m:
// the lists for small m, tile by tile for large (the same pairs).
template <class Pair, class Fixed>
void bitrev_visit(const FftTables &t, Pair pair, Fixed fixed) {
    if (t.m >= 10) {
        bitrev_tiles(t.m, pair, fixed);
        return;
    }
    for (const int32_t *sw = t.swaps; *sw; sw += 2)
        pair(static_cast<std::size_t>(sw[0]), static_cast<std::size_t>(sw[1]));
    for (const int32_t *fx = t.fixed; *fx != kBitrevEnd; ++fx) fixed(static_cast<std::size_t>(*fx));
}

}  // namespace

void cmul_all(double *x, const double *y, std::size_t n) {
    const FftKernels &k = active_fft_kernels();
    if (k.cmul) {
        k.cmul(x, y, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) zstore(x + 2 * i, zmul(zload(x + 2 * i), zload(y + 2 * i)));
}

bool fft_tables(std::size_t n, FftTables *t) {
    t->n = n;
    t->m = log2_exact(n);
    t->tw = twiddle_table(n);
    return t->tw && bitrev_tables(t->m, &t->swaps, &t->fixed);
}

void fft_inverse_times(double *x, const FftTables &t, const double *y) {
    fft_stages(x, t.n, t.tw, true);
    const FftKernels &k = active_fft_kernels();
    if (k.permute_times && t.m >= 2 && t.m < 16) {
        k.permute_times(x, t.m, y);
        return;
    }
    // From 2^16 samples on, reading y at the scattered places of the
    // exchanges costs more (the rows of a tile fall into the same cache
    // sets) than a separate pass in order.
    if (t.m >= 16) {
        bitrev_permute(x, 2, t.m, t.swaps);
        cmul_all(x, y, t.n);
        return;
    }
    bitrev_visit(
        t,
        [x, y](std::size_t i, std::size_t j) {
            const Z a = zload(x + 2 * i), b = zload(x + 2 * j);
            zstore(x + 2 * i, zmul(b, zload(y + 2 * i)));
            zstore(x + 2 * j, zmul(a, zload(y + 2 * j)));
        },
        [x, y](std::size_t i) { zstore(x + 2 * i, zmul(zload(x + 2 * i), zload(y + 2 * i))); });
}

void fft_forward_times(double *x, const FftTables &t, const double *y, std::size_t keep) {
    fft_stages(x, t.n, t.tw, false);
    const FftKernels &k = active_fft_kernels();
    if (k.permute_scale_times && t.m >= 2) {
        k.permute_scale_times(x, t.m, 1.0 / static_cast<double>(t.n), y, keep);
        return;
    }
    const Z f = zsplat(1.0 / static_cast<double>(t.n));
    // Sample i becomes (v f) y[i] for the value v moved to it.
    auto put = [x, y, f, keep](std::size_t i, Z v) {
        if (i < keep) zstore(x + 2 * i, zmul(zscale(v, f), zload(y + 2 * i)));
    };
    bitrev_visit(
        t,
        [x, put](std::size_t i, std::size_t j) {
            const Z a = zload(x + 2 * i), b = zload(x + 2 * j);
            put(i, b);
            put(j, a);
        },
        [x, put](std::size_t i) { put(i, zload(x + 2 * i)); });
}

FftIsa fft_select_isa(FftIsa want) {
    const FftIsa best = fft_best_isa();
    if (static_cast<int>(want) > static_cast<int>(best)) want = best;
    g_kernels = &fft_kernels_for(want);
    return want;
}

}  // namespace dsp

namespace {

// Applies one of the two permutations to a record of power-of-two length.
int32_t bitrev_record(dsp_vec *v, bool scale) {
    const int32_t n = v->points;
    if (!dsp::is_pow2(n)) return -1;
    const int32_t *sw = nullptr, *fx = nullptr;
    const int m = dsp::log2_exact(static_cast<uint64_t>(n));
    if (!dsp::bitrev_tables(m, &sw, &fx)) return -1;
    const int w = dsp::width(v);
    if (scale)
        dsp::bitrev_permute_scale(v->data, w, m, sw, fx, 1.0 / static_cast<double>(n));
    else
        dsp::bitrev_permute(v->data, w, m, sw);
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_fft(dsp_vec *v, int32_t direction) {
    const int32_t n = v->points;
    if (!dsp::is_pow2(n)) return -1;
    const bool inverse = direction != 0;
    if (n == 2) {
        if (!inverse) {
            double *x = v->data;
            const int32_t need = v->complex ? 4 : 2;
            for (int32_t i = 0; i < need; ++i) x[i] = x[i] * 0.5;
        }
        if (dspi_rtoc(v) < 0) return -1;
        dsp::bfly2(v->data);
    } else if (n >= 4) {
        // The complex size and the tables first, so that a failure leaves
        // the record as it was (and no tables are built for a record that
        // cannot widen).
        if (dsp::need_of(n, 1) < 0) return -1;
        const std::size_t un = static_cast<std::size_t>(n);
        const double *tw = dsp::twiddle_table(un);
        const int32_t *sw = nullptr, *fx = nullptr;
        const int m = dsp::log2_exact(un);
        if (!tw || !dsp::bitrev_tables(m, &sw, &fx)) return -1;
        if (dspi_rtoc(v) < 0) return -1;
        dsp::fft_stages(v->data, un, tw, inverse);
        if (inverse)
            dsp::bitrev_permute(v->data, 2, m, sw);
        else
            dsp::bitrev_permute_scale(v->data, 2, m, sw, fx, 1.0 / static_cast<double>(n));
    }
    v->delta = dsp::transformed_delta(v->delta, static_cast<double>(n));
    return 0;
}

DSP_API int32_t dspi_bitrev(dsp_vec *v) { return bitrev_record(v, false); }

DSP_API int32_t dspi_bitrev_scale(dsp_vec *v) { return bitrev_record(v, true); }

}  // extern "C"
