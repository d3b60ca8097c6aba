/* verira: element-wise mathematics over one record. */
#ifndef VERIRA_ELEMENTWISE_H
#define VERIRA_ELEMENTWISE_H

#include "base.h"

DSP_BEGIN_DECLS

/*
 * Every member replaces each sample of the record by a function of itself
 * and returns 0 or -1.  Shared conventions:
 *   - 1e+100 stands for infinity: overflow and division by zero give
 *     +-1e+100; complex components beyond +-1e+100 are clamped to it and a
 *     squared magnitude computed from such a component is 1e+100.
 *   - Exponential guard: e^x with x > 230.25850929940458 (100 ln 10) is not
 *     computed, the result is 1e+100.
 *   - Logarithm floor: values below DBL_MIN (zero and negatives included)
 *     give the logarithm of DBL_MIN (ln: -708.3964185322641,
 *     log10: -307.6526555685888).
 *   - "Real only" members fail with -1 on a complex record, which is left
 *     unchanged.  Members that "make the record real" pack one double per
 *     point at the front of the storage and clear complex (no shrinking).
 *   - points and delta are kept unless stated; points <= 0 succeeds and
 *     changes nothing.
 *   - No member signals domain errors: the documented substitutes are used.
 */

/* x -> -x (both parts of a complex sample). */
DSP_API int32_t dspi_neg(dsp_vec *v);
/* Complex: imaginary parts negated.  Real: unchanged. */
DSP_API int32_t dspi_conj(dsp_vec *v);
/* Complex: becomes real, the real parts.  Real: unchanged. */
DSP_API int32_t dspi_real(dsp_vec *v);
/* Complex: becomes real, the imaginary parts.  Real: all values 0. */
DSP_API int32_t dspi_imag(dsp_vec *v);
/* |x|.  Real only. */
DSP_API int32_t dspi_abs(dsp_vec *v);
/* Real: |x|.  Complex: becomes real, hypot(re, im). */
DSP_API int32_t dspi_mag(dsp_vec *v);
/* Real: x^2 (1e+100 when |x| > 1e+100).  Complex: becomes real, re^2 + im^2
 * (1e+100 when a component exceeds +-1e+100). */
DSP_API int32_t dspi_magsq(dsp_vec *v);
/* Real: pi for x < 0, else 0.  Complex: becomes real, atan2(im, re)
 * (0 for 0 + 0i). */
DSP_API int32_t dspi_phase(dsp_vec *v);
/* Polar form.  Real: becomes complex (|x|, pi if x < 0 else 0).  Complex:
 * each sample -> (hypot(re, im), atan2(im, re)).  -1 when widening fails. */
DSP_API int32_t dspi_rtop(dsp_vec *v);
/* x * factor (both parts). */
DSP_API int32_t dspi_scale(dsp_vec *v, double factor);
/* x * (re + j im); a real record becomes complex.  -1 when widening fails. */
DSP_API int32_t dspi_cscale(dsp_vec *v, double re, double im);
/* x + c; for a complex record c is added to the real parts only. */
DSP_API int32_t dspi_offset(dsp_vec *v, double c);
/* Clamp to [lo, hi] (swapped when hi < lo); complex parts are clamped
 * independently.  unused is not read.  When flag is not null it receives 1
 * if any value changed, else 0. */
DSP_API int32_t dspi_limit(dsp_vec *v, int32_t unused, double lo, double hi, int32_t *flag);
/* Real: 1/x, 1e+100 for 0.  Complex: conj(z) / |z|^2 with |z|^2 = 1e+100
 * when a component exceeds +-1e+100 and a factor of 1e+100 for 0 (so 0
 * gives 0 - 0i); a small z whose |z|^2 underflows still gives 1/z.  A
 * result beyond the double range is +-1e+100. */
DSP_API int32_t dspi_recip(dsp_vec *v);
/* Real: x^2 (1e+100 when |x| > 1e+100).  Complex: components clamped to
 * +-1e+100, then (re^2 - im^2, 2 re im). */
DSP_API int32_t dspi_square(dsp_vec *v);
/* Real: sqrt(x), 0 for x < 0.  Complex: principal root r (cos phi/2,
 * sin phi/2) with r = sqrt|z| (|z| = 1e+100 beyond the clamp),
 * phi = atan2(im, re); 0 when r <= 0. */
DSP_API int32_t dspi_sqrt(dsp_vec *v);
/* Real: e^x, 1e+100 above the exponential guard.  Complex: e^re (1e+100
 * above the guard) times (cos im, sin im). */
DSP_API int32_t dspi_exp(dsp_vec *v);
/* Real: 10^x = e^(x * 2.302585092994046), 1e+100 for x > 100; values below
 * -1e+100 are left as they are.  Complex: magnitude 10^re (1e+100 for
 * re > 100, -1e+100 for re < -1e+100) times (cos, sin) of
 * im * 2.302585092994046. */
DSP_API int32_t dspi_exp10(dsp_vec *v);
/* Real: ln x, floored at ln DBL_MIN.  Complex: (ln(m)/2, atan2(im, re)) with
 * m = re^2 + im^2 (1e+100 beyond the clamp, with atan2 of the clamped
 * components); (ln DBL_MIN, 0) when m < DBL_MIN. */
DSP_API int32_t dspi_log(dsp_vec *v);
/* Real: log10 x, floored at log10 DBL_MIN.  Complex:
 * (log10(m)/2, 0.4342944819032518 atan2(im, re)) with m = re^2 + im^2 of
 * the components clamped to +-1e+100 (unlike dspi_log, so 1e200 + 0i gives
 * 100); (log10 DBL_MIN, 0) when m < DBL_MIN. */
DSP_API int32_t dspi_log10(dsp_vec *v);
/* Decibels with factor k (10 for power, 20 for amplitude): k times
 * dspi_log10 (real and complex alike, floor k log10 DBL_MIN). */
DSP_API int32_t dspi_db(dsp_vec *v, double k);

/* The C library function of the same name.  Real only. */
DSP_API int32_t dspi_sin(dsp_vec *v);
DSP_API int32_t dspi_cos(dsp_vec *v);
DSP_API int32_t dspi_tan(dsp_vec *v);
DSP_API int32_t dspi_atan(dsp_vec *v);
DSP_API int32_t dspi_tanh(dsp_vec *v);
/* asin x, acos x; 0 when |x| > 1.  Real only. */
DSP_API int32_t dspi_asin(dsp_vec *v);
DSP_API int32_t dspi_acos(dsp_vec *v);
/* sinh x: 1e+100 above 230.25850929940458, -1e+100 below its negative.
 * Real only. */
DSP_API int32_t dspi_sinh(dsp_vec *v);
/* cosh x: 1e+100 when |x| > 230.25850929940458.  Real only. */
DSP_API int32_t dspi_cosh(dsp_vec *v);
/* sin(x)/x, 1 at 0 (unnormalised: first zero at pi).  Real only. */
DSP_API int32_t dspi_sinc(dsp_vec *v);
/* Bessel functions of the first kind J0, J1.  Real only. */
DSP_API int32_t dspi_besj0(dsp_vec *v);
DSP_API int32_t dspi_besj1(dsp_vec *v);
/* Bessel functions of the second kind Y0, Y1; 0 for x <= 0.  Real only. */
DSP_API int32_t dspi_besy0(dsp_vec *v);
DSP_API int32_t dspi_besy1(dsp_vec *v);
/* Modified Bessel function I0 (power series up to |x| = 20, asymptotic
 * series beyond); 1e+100 when |x| > 230.25850929940458.  Real only. */
DSP_API int32_t dspi_besi0(dsp_vec *v);
/* Not implemented: always -1, record unchanged. */
DSP_API int32_t dspi_erf(dsp_vec *v);
DSP_API int32_t dspi_erfc(dsp_vec *v);
DSP_API int32_t dspi_gamma(dsp_vec *v);
DSP_API int32_t dspi_lgamma(dsp_vec *v);

/* Running sum times delta: y[n] = delta * sum(x[i], i <= n) (both parts). */
DSP_API int32_t dspi_integ(dsp_vec *v);
/* Backward difference: y[n] = (x[n] - x[n-1]) * f, x[-1] = 0,
 * f = 1/delta (1e+100 when delta is 0, +-1e+100 where 1/delta overflows);
 * both parts. */
DSP_API int32_t dspi_differ(dsp_vec *v);
/* Derivative of a polynomial with ascending coefficients:
 * y[k-1] = k x[k], k = 1 .. N-1; points becomes N - 1 (0 for N = 1). */
DSP_API int32_t dspi_pdiffer(dsp_vec *v);
/* Phase unwrapping against the previous output (0 before the first
 * sample): a jump d outside [-pi, pi] is folded into it
 * (fmod by 2 pi, then +-2 pi), so the first sample is folded as well.
 * Real only. */
DSP_API int32_t dspi_unwrap(dsp_vec *v);
/* Windowed phase unwrapping: each sample is folded into [-pi, pi] around the
 * mean of the previous m outputs (of all outputs so far while fewer than m
 * exist, 0 for the first).  m = 0: every sample folded on its own; m = 1 is
 * dspi_unwrap.  -1 for m < 0 or a complex record. */
DSP_API int32_t dspi_unwrap_wnd(dsp_vec *v, int32_t m);
/* Level crossings.  For neighbouring samples (p, c) at pair index i: a rising
 * crossing (options & 1) when p <= level < c, else a falling crossing
 * (options & 2) when p >= level > c.  Each crossing writes
 * (i + (level - p)/(c - p)) * delta, in order, from the start of the record;
 * afterwards points is the number of crossings and delta 1.0.  Real only. */
DSP_API int32_t dspi_edge(dsp_vec *v, int32_t options, double level);
/* Adds a cos(2 pi f delta n + phase) to sample n (to the real parts of a
 * complex record); with options & 1 a complex record receives
 * a e^(j(2 pi f delta n + phase)) instead.  The oscillator is recomputed
 * exactly every 256 samples. */
DSP_API int32_t dspi_addcos(dsp_vec *v, int32_t options, double f, double a, double phase);

/* Into a separate destination (which may be the source); the destination
 * takes the source's delta and points. */
/* dst = |x| or hypot(re, im) (real). */
DSP_API int32_t dspu_mag(const dsp_vec *src, dsp_vec *dst);
/* dst = dspi_magsq of the source (real). */
DSP_API int32_t dspu_magsq(const dsp_vec *src, dsp_vec *dst);
/* dst = dspi_sqrt of the source (complex as the source). */
DSP_API int32_t dspu_sqrt(const dsp_vec *src, dsp_vec *dst);

DSP_END_DECLS

#endif
