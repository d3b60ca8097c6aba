// The instruction sets of the FFT's butterflies and permutations, and the
// one-sample complex product that every set performs the same way.  Below
// both the kernels (fft_kernels.h) and the transform's interface (fft.h).
#ifndef DSP_TRANSFORM_FFT_ISA_H
#define DSP_TRANSFORM_FFT_ISA_H

namespace dsp {

// Every set gives results identical bit for bit to the scalar one; the
// choice only changes speed.  The best available set is taken on first use.
enum class FftIsa : int { Scalar = 0, Sse2 = 1, Avx2 = 2 };

// Selects a set (clamped to what this processor and build offer); returns
// the one in force.  For tests and benchmarks.
FftIsa fft_select_isa(FftIsa want);
FftIsa fft_best_isa();
// The set in force (other vector code of the library follows it).
FftIsa fft_isa_in_force();

// The complex product of one sample: dst = a b with re = a0 b0 - a1 b1,
// im = a0 b1 + a1 b0 (dst may be a).
inline void cmul_one(double *dst, const double *a, const double *b) {
    const double re = a[0] * b[0] - a[1] * b[1];
    const double im = a[0] * b[1] + a[1] * b[0];
    dst[0] = re;
    dst[1] = im;
}

}  // namespace dsp

#endif
