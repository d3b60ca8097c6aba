// Generators (being filled in).
#include "dsp/core/internal.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

DSP_API int32_t dspc_cos(dsp_vec *v, double f, double phase) { return -1; }
DSP_API int32_t dspc_cexp(dsp_vec *v, double f, double phase) { return -1; }
DSP_API int32_t dspc_line(dsp_vec *v, double slope, double offset) { return -1; }
DSP_API int32_t dspc_rand(dsp_vec *v, int32_t distribution) { return -1; }

}  // extern "C"
