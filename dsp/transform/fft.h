// Internal pieces of the complex FFT shared by the real-input, chirp-z and
// derived transforms.
#ifndef DSP_TRANSFORM_FFT_H
#define DSP_TRANSFORM_FFT_H

#include "dsp/core/internal.h"
#include "dsp/transform/fft_tables.h"

#include <cstddef>
#include <cstdint>

namespace dsp {

// The delta of a transformed record: 1/(n delta), 1e+100 for delta 0.
inline double transformed_delta(double delta, double n) { return delta == 0.0 ? kHuge : 1.0 / (n * delta); }

// The split-radix stages of the complex kernel (everything but the final
// permutation) on n >= 4 interleaved complex samples, with the twiddle
// table of length n.
void fft_stages(double *x, std::size_t n, const double *tw, bool inverse);

// The bit-reversal permutation of 2^m samples of w doubles (1 real, 2
// complex) with the lists of exponent m.
void bitrev_permute(double *x, int w, int m, const int32_t *swaps);
// The same, multiplying every sample by f on the way.
void bitrev_permute_scale(double *x, int w, int m, const int32_t *swaps, const int32_t *fixed, double f);

// The complex product of one sample: dst = a b with re = a0 b0 - a1 b1,
// im = a0 b1 + a1 b0 (dst may be a).
inline void cmul_one(double *dst, const double *a, const double *b) {
    const double re = a[0] * b[0] - a[1] * b[1];
    const double im = a[0] * b[1] + a[1] * b[0];
    dst[0] = re;
    dst[1] = im;
}

// x[i] <- x[i] y[i] for n complex samples, each as cmul_one (in the widest
// instruction set in force).
void cmul_all(double *x, const double *y, std::size_t n);

// A complex FFT of power-of-two length n >= 4 with a pointwise product
// folded into its permutation, for the chirp-z convolution.  The results
// are those of the transform followed by the products: each sample gets
// the same operations, only one pass over memory fewer.
struct FftTables {
    std::size_t n;
    int m;
    const double *tw;
    const int32_t *swaps, *fixed;
};
// The cached tables of length n; false when they cannot be built.
bool fft_tables(std::size_t n, FftTables *t);
// Unscaled inverse transform of x, then x[i] <- x[i] y[i] for every i.
void fft_inverse_times(double *x, const FftTables &t, const double *y);
// Forward transform of x (the 1/n factor applied to every component
// first), then x[i] <- x[i] y[i] for i < keep; samples from keep on are
// left with unspecified values.
void fft_forward_times(double *x, const FftTables &t, const double *y, std::size_t keep);

// Instruction sets of the butterflies and permutations.  Every set gives
// results identical bit for bit to the scalar one; the choice only changes
// speed.  The best available set is taken on first use.
enum class FftIsa : int { Scalar = 0, Sse2 = 1, Avx2 = 2 };
// Selects a set (clamped to what this processor and build offer); returns
// the one in force.  For tests and benchmarks.
FftIsa fft_select_isa(FftIsa want);
FftIsa fft_best_isa();

}  // namespace dsp

#endif
