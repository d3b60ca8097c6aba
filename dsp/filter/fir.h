// Internal pieces of the streaming FIR filter: the path choice, the
// transform length of the one-block fast convolution and the fast path.
#ifndef DSP_FILTER_FIR_H
#define DSP_FILTER_FIR_H

#include "dsp/core/internal.h"

namespace dsp {

enum class FirPath { Direct, Fast };

// Which path dspd_fir takes for L taps on a block of N samples: the fast
// convolution for real filters above 45 taps (real input) or 35 taps
// (complex input) when the block is at least L - 1 long; direct otherwise.
// (dspd_fir also convolves directly a block or filter holding a NaN or an
// infinity, which the transform would spread over the whole block.)
FirPath fir_path(int32_t taps, int32_t n, int32_t input_complex, int32_t filter_complex);

// Transform length of the fast path: with k the smallest integer such that
// 2^k >= N (0 for N <= 1), the whole linear convolution (L + N - 1) when
// L^2 > 9 k N, else N; rounded up to a power of two.  0 when it would not
// fit a signed 32-bit count.
int32_t fir_fft_length(int32_t taps, int32_t n);

// Circular convolution of length F = fir_fft_length(L, N) of the block
// x (N samples, w = 1 real or 2 complex interleaved) with the real filter,
// through the cached filter spectrum; the first N values go to y (N * w
// doubles).  The first L + N - 1 - F outputs (when positive) carry
// wrap-around and are the caller's to recompute.  0 or a negative code.
int32_t fir_fast(const double *x, int32_t n, int w, const dsp_vec *filter, double *y, int32_t *fft_len);

}  // namespace dsp

#endif
