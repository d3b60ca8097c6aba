// Complex split-radix FFT (decimation in frequency, L-shaped butterflies,
// three-multiplication twiddle products) and the bit-reversal permutations.
#include "dsp/transform/fft.h"

#include "dsp/transform/fft_kernels.h"
#include "dsp/verira/transform.h"
#include "dsp/verira/utility.h"

namespace dsp {
namespace {

const FftKernels *g_kernels = nullptr;
FftIsa g_isa = FftIsa::Scalar;

const FftKernels &kernels() {
    if (!g_kernels) {
        g_isa = fft_best_isa();
        g_kernels = &fft_kernels_for(g_isa);
    }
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

bool complex_tables(std::size_t n, int m, const double **tw, const int32_t **swaps, const int32_t **fixed) {
    *tw = twiddle_table(n);
    *swaps = nullptr;
    *fixed = nullptr;
    kernels();
    return *tw && (g_isa == FftIsa::Avx2 || bitrev_tables(m, swaps, fixed));
}

void bitrev_permute(double *x, int w, int m, const int32_t *swaps) { kernels().permute[w == 2](x, m, swaps); }

void bitrev_permute_scale(double *x, int w, int m, const int32_t *swaps, const int32_t *fixed, double f) {
    kernels().permute_scale[w == 2](x, m, swaps, fixed, f);
}

void cmul_all(double *x, const double *y, std::size_t n) { active_fft_kernels().cmul(x, y, n); }

bool fft_tables(std::size_t n, FftTables *t) {
    t->n = n;
    t->m = log2_exact(n);
    t->tw = twiddle_table(n);
    return t->tw && bitrev_tables(t->m, &t->swaps, &t->fixed);
}

void fft_inverse_times(double *x, const FftTables &t, const double *y) {
    fft_stages(x, t.n, t.tw, true);
    // From 2^16 samples on, reading y at the scattered places of the
    // exchanges costs more (the rows of a tile fall into the same cache
    // sets) than a separate pass in order.
    if (t.m >= 16) {
        bitrev_permute(x, 2, t.m, t.swaps);
        cmul_all(x, y, t.n);
        return;
    }
    active_fft_kernels().permute_times(x, t.m, y);
}

void fft_forward_times(double *x, const FftTables &t, const double *y, std::size_t keep) {
    fft_stages(x, t.n, t.tw, false);
    active_fft_kernels().permute_scale_times(x, t.m, 1.0 / static_cast<double>(t.n), y, keep);
}

FftIsa fft_select_isa(FftIsa want) {
    const FftIsa best = fft_best_isa();
    if (static_cast<int>(want) > static_cast<int>(best)) want = best;
    g_kernels = &fft_kernels_for(want);
    g_isa = want;
    return want;
}

FftIsa fft_isa_in_force() {
    kernels();
    return g_isa;
}

}  // namespace dsp

namespace {

// Applies one of the two permutations to a record of power-of-two length.
int32_t bitrev_record(dsp_vec *v, bool scale) {
    if (!dsp::readable(v)) return -1;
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
    if (!dsp::readable(v)) return -1;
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
        const double *tw = nullptr;
        const int32_t *sw = nullptr, *fx = nullptr;
        const int m = dsp::log2_exact(un);
        if (!dsp::complex_tables(un, m, &tw, &sw, &fx)) return -1;
        const dsp::FftKernels &k = dsp::kernels();
        if (!v->complex && dspi_rtoc(v) < 0) return -1;
        // The stages and the permutation straight from the set in force
        // (what fft_stages and the bitrev_permute calls do, with one lookup
        // of the set: at 64 samples the calls are a noticeable share).
        double *x = v->data;
        if (inverse) {
            dsp::dif<true>(k, x, un, tw, un);
            k.permute[1](x, m, sw);
        } else {
            dsp::dif<false>(k, x, un, tw, un);
            k.permute_scale[1](x, m, sw, fx, 1.0 / static_cast<double>(n));
        }
    }
    v->delta = dsp::transformed_delta(v->delta, static_cast<double>(n));
    return 0;
}

DSP_API int32_t dspi_bitrev(dsp_vec *v) { return bitrev_record(v, false); }

DSP_API int32_t dspi_bitrev_scale(dsp_vec *v) { return bitrev_record(v, true); }

}  // extern "C"
