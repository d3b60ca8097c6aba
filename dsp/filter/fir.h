// Internal pieces of the streaming FIR filter: the path choice, the plans
// of the fast convolution (sections or the whole block) and the fast path.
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

// How the fast path convolves a block: transforms of fft_len points (real
// values for real input, complex for complex input), each taking the `lead`
// samples before its first output and giving `step` outputs.  Sections:
// lead = L - 1 (history or earlier samples), every output exact.  Whole
// block: lead = 0, step = N, one transform of fir_fft_length(L, N) points;
// the outputs that wrap around (the first L + N - 1 - F) or that the
// history reaches (the first L - 1) are the caller's to recompute.
struct FirPlan {
    int32_t fft_len;
    int32_t lead;
    int32_t step;
};

// Section transform length for L taps and w doubles per input sample: the
// longest power of two up to 8 L whose scratch stays within 16 L doubles.
// 0 when no section length fits (the whole-block plan is taken).
int32_t fir_section_length(int32_t taps, int w);

// The plan of a block of N >= L - 1 samples: sections, or the whole block
// when that costs less (short blocks) and its scratch fits the same bound.
FirPlan fir_plan(int32_t taps, int32_t n, int w, bool history);

// The block x (N samples, w = 1 real or 2 complex interleaved) convolved
// with the real filter by the plan, through the cached filter spectrum;
// hist (null: zeros) holds the L - 1 samples before the block.  The N
// outputs go to y (N * w doubles).  0, a negative code, or kFirNonFinite
// when a transformed sample (of the block or, in sections, of the history)
// is NaN or infinite: the transform would spread it over a whole section,
// where the direct sum keeps it to the L outputs over it, so the caller
// convolves such a block directly (y then holds nothing of use).
constexpr int32_t kFirNonFinite = 1;
int32_t fir_fast(const double *x, int32_t n, int w, const dsp_vec *filter, const double *hist, const FirPlan &plan,
                 double *y);

// Doubles held by the fast path's scratch (for tests of its bound).
int64_t fir_fast_scratch_doubles();

}  // namespace dsp

#endif
