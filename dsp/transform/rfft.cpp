// Real-input FFT (a real-valued split-radix decimation in time over the
// same twiddle and bit-reversal tables as the complex FFT; long records as
// a complex FFT of half the length, unpacked) and its inverse.
#include <cstddef>

#include "dsp/transform/fft.h"
#include "dsp/transform/fft_kernels.h"
#include "dsp/verira/transform.h"
#include "dsp/verira/utility.h"

namespace {

// Depth-first decimation in time on bit-reversed input: the half and the two
// quarters first, then the block's butterfly.  A block of up to
// kRealLeafBlock values gets all its leaf blocks first (vector sets do
// several side by side), then its butterflies depth first; it stays in
// cache from its leaves to its top butterfly.  The leaves are independent
// of each other, so this order gives the same results.  The leaves read
// the block at x and write it shift doubles further on, where the
// butterflies work (shift 0: in place).
constexpr std::size_t kRealLeafBlock = 4096;

// The butterflies of the blocks of more than `done` values (done: the
// largest blocks already finished).
void real_bflies(const dsp::FftKernels &k, double *x, std::size_t L, const double *tw, std::size_t n,
                 std::size_t done = dsp::kRealLeaf) {
    if (L <= done) return;
    real_bflies(k, x, L / 2, tw, n, done);
    real_bflies(k, x + L / 2, L / 4, tw, n, done);
    real_bflies(k, x + 3 * L / 4, L / 4, tw, n, done);
    k.real_bfly(x, L, tw, n);
}

void real_dit(const dsp::FftKernels &k, double *x, std::size_t shift, std::size_t L, const double *tw, std::size_t n) {
    if (L <= kRealLeafBlock) {
        k.real_leaves(x, x + shift, L, tw, n);
        real_bflies(k, x + shift, L, tw, n);
        return;
    }
    real_dit(k, x, shift, L / 2, tw, n);
    real_dit(k, x + L / 2, shift, L / 4, tw, n);
    real_dit(k, x + 3 * L / 4, shift, L / 4, tw, n);
    k.real_bfly(x + shift, L, tw, n);
}

// From kRealPackedFrom: the n real values are the n/2 complex values z[j]
// = x[2j] + i x[2j+1] as they lie; their transform (the complex FFT's
// stages and scaled permutation, with 1/(2n)) is unpacked into the bins.
int32_t packed_kernel(dsp_vec *v, std::size_t n) {
    const std::size_t h = n / 2;
    const int m = dsp::log2_exact(h);
    const double *tw = nullptr, *ut = dsp::real_unpack_table(n);
    const int32_t *sw = nullptr, *fx = nullptr;
    if (!ut || !dsp::complex_tables(h, m, &tw, &sw, &fx)) return -1;
    v->complex = 1;  // room for n complex samples, contents kept
    if (dsp_realloc(v, static_cast<int32_t>(n), 0) < 0) return -1;
    double *x = v->data;
    dsp::fft_stages(x, h, tw, false);
    dsp::bitrev_permute_scale(x, 2, m, sw, fx, 0.5 / static_cast<double>(n));
    dsp::active_fft_kernels().real_unpack(x, n, ut);
    v->points = static_cast<int32_t>(h + 1);
    return 0;
}

// The real kernel on a real record of n >= 4 points below kRealPackedFrom:
// scaled permutation, the real stages (halfcomplex result: re 0 .. re n/2,
// then im n/2-1 .. im 1), widened to n/2 + 1 complex bins.  The values and
// every operation on them are those of running the stages on the real
// parts of the widened record; only the layout differs.  The leaves write
// to the record's upper half x[n .. 2n) and the later stages run there;
// below kRealTopBinsFrom the result is widened from there, from it the top
// butterfly writes the bins to x[0 .. n + 2) directly.  From
// kRealUnpermutedFrom, sets whose leaves read the unpermuted record work
// that way and save the permutation pass too.
int32_t real_kernel(dsp_vec *v, std::size_t n) {
    if (dsp::need_of(static_cast<int64_t>(n), 1) < 0) return -1;
    if (n >= dsp::kRealPackedFrom) return packed_kernel(v, n);
    const dsp::FftKernels &k = dsp::active_fft_kernels();
    const bool unpermuted = n >= dsp::kRealUnpermutedFrom && k.real_leaves_unpermuted;
    const double *tw = dsp::twiddle_table(n);
    const int32_t *sw = nullptr, *fx = nullptr;
    const int m = dsp::log2_exact(n);
    // The bit-reversal lists only where a permutation runs.
    if (!tw || (!unpermuted && !dsp::bitrev_tables(m, &sw, &fx))) return -1;
    v->complex = 1;  // room for n complex samples, contents kept
    if (dsp_realloc(v, static_cast<int32_t>(n), 0) < 0) return -1;
    double *x = v->data, *y = x + n;
    const double f = 1.0 / static_cast<double>(n);
    if (unpermuted) {
        // The leaves read the record as it stands: no permutation pass.
        const std::size_t done = k.real_leaves_unpermuted(x, y, n, tw, f);
        real_bflies(k, y, n / 2, tw, n, done);
        real_bflies(k, y + n / 2, n / 4, tw, n, done);
        real_bflies(k, y + 3 * n / 4, n / 4, tw, n, done);
        k.real_bfly_top(y, x, n, tw);
    } else {
        dsp::bitrev_permute_scale(x, 1, m, sw, fx, f);
        if (n >= dsp::kRealTopBinsFrom) {
            // The top butterfly's half and quarters, out of place.
            real_dit(k, x, n, n / 2, tw, n);
            real_dit(k, x + n / 2, n, n / 4, tw, n);
            real_dit(k, x + 3 * n / 4, n, n / 4, tw, n);
            k.real_bfly_top(y, x, n, tw);
        } else {
            real_dit(k, x, n, n, tw, n);
            k.real_widen_from(y, x, n);
        }
    }
    v->points = static_cast<int32_t>(n / 2 + 1);
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_rfft(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    if (v->complex || !dsp::is_pow2(n)) return -1;
    if (n == 2) {
        if (dspi_rtoc(v) < 0) return -1;
        double *x = v->data;
        const double a = x[0], b = x[2];
        x[0] = (a + b) * 0.5;
        x[2] = (a - b) * 0.5;
    } else if (n >= 4 && real_kernel(v, static_cast<std::size_t>(n)) < 0) {
        return -1;
    }
    v->delta = dsp::transformed_delta(v->delta, static_cast<double>(n));
    return 0;
}

DSP_API int32_t dspi_irfft(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    // The output length is checked before anything changes.
    const int64_t len = 2 * (static_cast<int64_t>(v->points) - 1);
    if (!dsp::is_pow2(len) || dsp::need_of(len, 1) < 0) return -1;
    if (dspi_orecon(v, 0) < 0 || dspi_fft(v, 1) < 0) return -1;
    double *x = v->data;
    for (int64_t i = 0; i < len; ++i) x[i] = x[2 * i];
    v->complex = 0;
    return 0;
}

}  // extern "C"
