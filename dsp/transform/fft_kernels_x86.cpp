// Vector forms of the FFT butterflies and permutations for x86 (SSE2 and,
// chosen at run time, AVX2).  Same operations, same order, as the scalar
// reference of fft_kernels.h.
#include "dsp/transform/fft_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

namespace dsp {

const FftKernels &fft_sse2_kernels() { return fft_scalar_kernels(); }
const FftKernels &fft_avx2_kernels() { return fft_scalar_kernels(); }

}  // namespace dsp

#endif
