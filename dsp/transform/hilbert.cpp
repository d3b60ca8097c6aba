// Hilbert transform and analytic signal.
#include "dsp/core/internal.h"

extern "C" {
DSP_API int32_t dspi_hilbert(dsp_vec *) { return -1; }
DSP_API int32_t dspi_analytic(dsp_vec *) { return -1; }
}
