// Complex split-radix FFT and the bit-reversal permutations.
#include "dsp/core/internal.h"

extern "C" {
DSP_API int32_t dspi_fft(dsp_vec *, int32_t) { return -1; }
DSP_API int32_t dspi_bitrev(dsp_vec *) { return -1; }
DSP_API int32_t dspi_bitrev_scale(dsp_vec *) { return -1; }
}
