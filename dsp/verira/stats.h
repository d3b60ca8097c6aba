/* verira: statistics, polynomial evaluation and roots. */
#ifndef VERIRA_STATS_H
#define VERIRA_STATS_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Statistics --------------------------------------------------------
 * (in, out): out is given the result's shape (its previous contents are
 * lost; its delta is left alone except by dsps_hist) and may be in itself.
 * n is in->points; a complex sample x has parts xr, xi.  Sums are formed in
 * blocks of 2048 samples.  "Clamped" means: above 1e+100 becomes 1e+100, not
 * >= -1e+100 (NaN included) becomes -1e+100.  Single-pass moments are taken
 * about the shift K = (x[0] + x[n/2] + x[n-1]) / 3 (per part when complex).
 * 0 on success, -1 on allocation failure or a complex input where only real
 * input is accepted. */

/* Sum of the samples, no clamping; 1 point of the input's type (0 for n < 1). */
DSP_API int32_t dsps_sum(const dsp_vec *in, dsp_vec *out);
/* dsps_sum / n; 0 for n < 1. */
DSP_API int32_t dsps_mean(const dsp_vec *in, dsp_vec *out);
/* Middle sample of the sorted samples (mean of the two middle ones, per part,
 * for even n); complex samples sort by clamped squared magnitude, then real,
 * then imaginary part.  0 for n < 1. */
DSP_API int32_t dsps_median(const dsp_vec *in, dsp_vec *out);
/* Smallest sample (real: by value, never above 1e+100; complex: by
 * xr^2 + xi^2, a part outside +-1e+100 counting as 1e+100, first on ties,
 * (1e+100, 1e+100) when none is below 1e+100).  0 for n < 1. */
DSP_API int32_t dsps_min(const dsp_vec *in, dsp_vec *out);
/* Largest sample (real: by value, never below -1e+100; complex: by
 * xr^2 + xi^2 as dsps_min, first on ties).  0 for n < 1. */
DSP_API int32_t dsps_max(const dsp_vec *in, dsp_vec *out);
/* Geometric mean, from the sum of logarithms: real exp(sum ln|x| / n), 0 when
 * a sample is 0 or NaN or the product of the signs is negative (no
 * intermediate product, so long vectors neither underflow nor overflow);
 * complex: magnitude
 * exp(sum ln|x| / n) at the angle of the product of the unit phasors / n,
 * (0, 0) when a sample is 0.  0 for n < 1. */
DSP_API int32_t dsps_gmean(const dsp_vec *in, dsp_vec *out);
/* Harmonic mean n / sum(1/x); 0 when a sample is 0 (real), 1e+100 when the
 * sum of reciprocals is 0.  Complex: n / sum(1/x) with clamped parts and
 * 1/0 taken as 1e+100. */
DSP_API int32_t dsps_hmean(const dsp_vec *in, dsp_vec *out);
/* Sum of |x|^2 (1e+100 for a sample with a part outside +-1e+100 or NaN);
 * 1 point, real. */
DSP_API int32_t dsps_magsq_sum(const dsp_vec *in, dsp_vec *out);
/* sqrt(dsps_magsq_sum / n); 0 for n < 1. */
DSP_API int32_t dsps_rms(const dsp_vec *in, dsp_vec *out);
/* Population variance S2/n - (S1/n)^2 of d = clamp(x - K) (complex: the sum
 * over both parts); 0 for n < 1; no lower clamp.  1 point, real. */
DSP_API int32_t dsps_pop_var(const dsp_vec *in, dsp_vec *out);
/* dsps_pop_var * n/(n - 1) for n >= 2, else dsps_pop_var. */
DSP_API int32_t dsps_samp_var(const dsp_vec *in, dsp_vec *out);
/* sqrt(dsps_pop_var). */
DSP_API int32_t dsps_pop_stddev(const dsp_vec *in, dsp_vec *out);
/* sqrt(dsps_samp_var). */
DSP_API int32_t dsps_samp_stddev(const dsp_vec *in, dsp_vec *out);
/* Skewness mu3 / v^1.5 about the shift K; 1e+100 when v = 0 and mu3 != 0,
 * 0 when both are 0 or n < 1.  Real input only (complex: -1). */
DSP_API int32_t dsps_skew(const dsp_vec *in, dsp_vec *out);
/* Excess kurtosis m4/m2^2 - 3 about the mean of the clamped samples; -3 when
 * m2 = m4 = 0 or n < 1, 1e+100 when only m2 is 0.  Real input only. */
DSP_API int32_t dsps_excess(const dsp_vec *in, dsp_vec *out);
/* Histogram: bins real points, all 0 then counts, delta = width.  Each sample
 * value v (complex: magnitude, 1e+100 with a part outside +-1e+100) falls in
 * bin floor((v - start) / width) when that lies in 0 .. bins - 1; a value
 * just above the top edge (t < bins * 1.0000000000000022) counts in the last
 * bin.  width 0: a value equal to start counts in bin 0.  bins < 0: -1. */
DSP_API int32_t dsps_hist(const dsp_vec *in, dsp_vec *out, double start, double width, int32_t bins);
/* Refined peak: out = (level, fractional position in samples).
 * Index: flags & 0x1000 the given index clamped to 0 .. n-1, else flags &
 * 0x2000 the smallest sample, else the largest (complex: by xr^2 + xi^2; the
 * levels are then xr^2 + xi^2).  flags & 0x700: 0x000 the sample itself;
 * 0x100 a parabola through three points (the sample itself at either end or
 * on a flat top); 0x200 a two-point Gaussian-lobe estimate, 0x300 the same
 * with a third-order correction: the offset is clamped to -0.5 .. 1.5 from
 * the lower sample of the pair, and a clamp, or a non-positive level (the
 * sample itself is then written), returns -1 with the output written.  Any
 * other method: -1.  n < 1: (0, 0). */
DSP_API int32_t dsps_peak(const dsp_vec *in, dsp_vec *out, int32_t flags, int32_t index);
/* Straight-line regression of y on x: out = (slope, intercept).  Complex
 * input gives pairs (xr, xi); real input y = samples at x = i * delta
 * (delta 0 taken as 1).  Vertical data (var x = 0): 1e+100 for both. */
DSP_API int32_t dsps_lin_regres(const dsp_vec *in, dsp_vec *out);
/* The same regression with 20 outputs: 0 slope, 1 intercept, 2 residual
 * variance of y, 3 variance of the slope, 4 variance of the intercept,
 * 5 their covariance, 6 their correlation, 7..13 the same for x on y,
 * 14 mean x, 15 mean y, 16 sample variance x, 17 sample variance y,
 * 18 sample covariance, 19 correlation coefficient.  Variances of the fit
 * carry the factor n/(n - 2) (0 for n <= 2).  n <= 1: all 0 but the means
 * (outputs 1, 15 = mean y and 8, 14 = mean x). */
DSP_API int32_t dsps_lin_regres2(const dsp_vec *in, dsp_vec *out);

/* ---- Polynomials -------------------------------------------------------
 * A polynomial is a real record of coefficients in ascending order: point k
 * holds the coefficient of x^k.  Zero leading coefficients lower the
 * degree.  Complex coefficients: -1. */

/* p(x) by Horner's scheme into 1 real point; 0 for an empty record. */
DSP_API int32_t dsps_peval(const dsp_vec *poly, dsp_vec *out, double x);
/* One real root near guess (a guess outside Lagrange's root bounds starts at
 * the nearer bound), by Laguerre's method and then Newton's from several
 * starts.  1 real point; -1 when no run is accepted (out holds the last
 * value reached) or the polynomial has degree < 1.  out may be poly. */
DSP_API int32_t dsps_psolve(const dsp_vec *poly, dsp_vec *out, double guess);
/* One complex root near (re, im) by Laguerre's method polished by Newton's.
 * 1 point: real when the root is real to working precision, else complex.
 * -1 when no search is accepted or the degree is < 1.  out may be poly. */
DSP_API int32_t dsps_pcsolve(const dsp_vec *poly, dsp_vec *out, double re, double im);
/* All roots in closed form for degree <= 5 (at most 6 coefficients, else
 * -1).  Real points when every root is real (sorted ascending), otherwise
 * complex points: degree 2 the root with negative imaginary part first;
 * degree 3 the real root first, then the pair; degree 4 the roots of the two
 * Ferrari quadratics in turn; degree 5 the quartic's roots, then the real
 * root found first.  Degree 0: 0 points.  out may be poly. */
DSP_API int32_t dsps_proots(const dsp_vec *poly, dsp_vec *out);
/* All roots of a real polynomial of any degree m, in place: the record
 * becomes m complex points (conjugate pairs exact), sorted by squared
 * magnitude, then real, then imaginary part.  Degree 0: 0 points.  Empty or
 * all-zero coefficients, a coefficient that is not finite, or a root not
 * found or beyond the double range (any degree, 1 included): -1 with the
 * coefficients left as they were. */
DSP_API int32_t dspi_proots(dsp_vec *poly);
/* Roots to the monic polynomial prod (x - r_k), in place: m roots become
 * m + 1 ascending coefficients (complex when the roots are). */
DSP_API int32_t dspi_pztoc(dsp_vec *roots);
/* Complex samples (magnitude, angle in radians) become
 * (magnitude cos angle, magnitude sin angle); a real record is unchanged. */
DSP_API int32_t dspi_ptor(dsp_vec *v);

DSP_END_DECLS

#endif
