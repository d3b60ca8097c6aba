// Element-wise mathematics (being filled in).
#include "dsp/core/internal.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

DSP_API int32_t dspi_neg(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_conj(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_real(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_imag(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_abs(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_mag(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_magsq(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_phase(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_rtop(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_scale(dsp_vec *v, double factor) { return -1; }
DSP_API int32_t dspi_cscale(dsp_vec *v, double re, double im) { return -1; }
DSP_API int32_t dspi_offset(dsp_vec *v, double c) { return -1; }
DSP_API int32_t dspi_limit(dsp_vec *v, int32_t unused, double lo, double hi, int32_t *flag) { return -1; }
DSP_API int32_t dspi_recip(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_square(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_sqrt(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_exp(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_exp10(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_log(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_log10(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_db(dsp_vec *v, double k) { return -1; }
DSP_API int32_t dspi_sin(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_cos(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_tan(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_atan(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_tanh(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_asin(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_acos(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_sinh(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_cosh(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_sinc(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_besj0(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_besj1(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_besy0(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_besy1(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_besi0(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_erf(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_erfc(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_gamma(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_lgamma(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_integ(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_differ(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_pdiffer(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_unwrap(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_unwrap_wnd(dsp_vec *v, int32_t m) { return -1; }
DSP_API int32_t dspi_edge(dsp_vec *v, int32_t options, double level) { return -1; }
DSP_API int32_t dspi_addcos(dsp_vec *v, int32_t options, double f, double a, double phase) { return -1; }
DSP_API int32_t dspu_mag(const dsp_vec *src, dsp_vec *dst) { return -1; }
DSP_API int32_t dspu_magsq(const dsp_vec *src, dsp_vec *dst) { return -1; }
DSP_API int32_t dspu_sqrt(const dsp_vec *src, dsp_vec *dst) { return -1; }

}  // extern "C"
