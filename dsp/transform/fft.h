// Internal pieces of the complex FFT shared by the real-input, chirp-z and
// derived transforms.
#ifndef DSP_TRANSFORM_FFT_H
#define DSP_TRANSFORM_FFT_H

#include <cstddef>
#include <cstdint>

#include "dsp/core/internal.h"
#include "dsp/transform/fft_isa.h"
#include "dsp/transform/fft_tables.h"

namespace dsp {

// The delta of a transformed record: 1/(n delta), 1e+100 for delta 0.
inline double transformed_delta(double delta, double n) { return delta == 0.0 ? kHuge : 1.0 / (n * delta); }

// The split-radix stages of the complex kernel (everything but the final
// permutation) on n >= 4 interleaved complex samples, with the twiddle
// table of length n.
void fft_stages(double *x, std::size_t n, const double *tw, bool inverse);

// The tables of a complex transform of n = 2^m >= 4 points: its twiddle
// table, and its bit-reversal lists only where the set in force permutes
// complex samples by them (the AVX2 permutation works out its exchanges
// itself; there *swaps and *fixed stay null).  False on failure.
bool complex_tables(std::size_t n, int m, const double **tw, const int32_t **swaps, const int32_t **fixed);

// The bit-reversal permutation of 2^m samples of w doubles (1 real, 2
// complex) with the lists of exponent m.
void bitrev_permute(double *x, int w, int m, const int32_t *swaps);
// The same, multiplying every sample by f on the way.
void bitrev_permute_scale(double *x, int w, int m, const int32_t *swaps, const int32_t *fixed, double f);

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

}  // namespace dsp

#endif
