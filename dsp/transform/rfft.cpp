// Real-input FFT and its inverse.
#include "dsp/core/internal.h"

extern "C" {
DSP_API int32_t dspi_rfft(dsp_vec *) { return -1; }
DSP_API int32_t dspi_irfft(dsp_vec *) { return -1; }
}
