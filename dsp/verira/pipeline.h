/* verira: spectrum pipelines, averaging, correlation and raw-array FFT
 * wrappers. */
#ifndef VERIRA_PIPELINE_H
#define VERIRA_PIPELINE_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Calibrated spectra ----------------------------------------------------
 * Option bits of dsph_fft and dsph_dft (combined by OR):
 *   0x01  DSP_SPEC_INVERSE: inverse direction (undoes the forward chain of
 *         the same options, except that the window is not divided out)
 *   0x02  DSP_SPEC_TWO_SIDED: full complex transform centred with
 *         dspi_swap_halves (DC in the middle), even for real input; no
 *         single-sided factor 2
 *   0x04  DSP_SPEC_ZERO_PHASE: sum scaling, multiply by N before a forward
 *         transform (1/N after an inverse one) instead of the factor 2;
 *         rotate for every kind; use the whole record
 *   0x08  DSP_SPEC_WINDOWED: data already windowed; skip the window, only
 *         rotate (kinds other than 0, or with 0x04 or 0x10)
 *   0x10  DSP_SPEC_ROTATE_UNIFORM: rotate also for window kind 0; use the
 *         whole record
 *   0x20  DSP_SPEC_TWO_SIDED_INPUT: inverse only, the input is a two-sided
 *         spectrum
 *   0x40  DSP_SPEC_ODD_LENGTH: inverse only (dsph_dft), single-sided input,
 *         the time record has odd length
 *   0x80  DSP_SPEC_RAW: no window, scaling or centring; a plain transform
 * The window is the catalogue window (dsp/verira/window.h) of the kind,
 * mean-normalised (coherent gain 1, a0 for the flat tops) and rotated to
 * zero phase, so that with the single-sided factor 2 a cosine of amplitude A
 * centred on a bin reads A there.
 *
 * dsph_fft forward (src -> dst; dst may be src): with 0x04, 0x10 or 0x80, m
 * and f are ignored.  f outside (0, 1] counts as 1; m <= 0 means the source
 * length; P = the smallest power of two >= m.  The first
 * n = ceil(x) samples, x = min(P f, points), are windowed with the window of
 * length x, scaled (by P with 0x04, else by 2 unless 0x02), zero padded to P
 * (at the end for kind 0 without 0x10, else split around the zero-phase
 * centre; scaled by P/n so that the transform's 1/P becomes 1/n), and
 * transformed: a real source without 0x02 gives the P/2 + 1 bins of
 * dspi_rfft, otherwise dspi_fft and dspi_swap_halves give P centred bins.
 * delta becomes 1/(P delta).  Window kinds that have no length form
 * (1, 14 ... 24) need x = n (a whole number of samples); otherwise -1.
 * Inverse (0x01): m <= 0 means the input length for a two-sided input
 * (0x02, 0x20 or 0x80), else 2 (points - 1); the result has
 * n = ceil(P f) samples and the original delta.  With 0x04, 0x10 or 0x80
 * m and f are ignored here too, so n = P: a forward record of fewer than P
 * samples comes back as P samples, zero padded around its centre (with
 * 0x10 still carrying the forward padding scale P/n).
 * Returns 0, or -1 for null records, an option or window the catalogue
 * rejects, a length above 2^30, or a failure of any inner step (the chain
 * stops there, dst holds an intermediate result). */
DSP_API int32_t dsph_fft(const dsp_vec *src, dsp_vec *dst, int32_t m, double f, int32_t kind, int32_t options);
/* clang-format off */
#define DSP_SPEC_INVERSE          0x01
#define DSP_SPEC_TWO_SIDED        0x02
#define DSP_SPEC_ZERO_PHASE       0x04
#define DSP_SPEC_WINDOWED         0x08
#define DSP_SPEC_ROTATE_UNIFORM   0x10
#define DSP_SPEC_TWO_SIDED_INPUT  0x20
#define DSP_SPEC_ODD_LENGTH       0x40
#define DSP_SPEC_RAW              0x80
/* clang-format on */

/* The same pipeline on the record's own length N (any length, dspi_dft /
 * dspi_rdft / dspi_irdft), without padding: forward windows with
 * dspi_window, scales by N (0x04) or 2 (unless 0x02) and transforms; the
 * inverse gives N = 2 (bins - 1) samples, plus one with 0x40, for a
 * single-sided input.  0 or -1 as for dsph_fft. */
DSP_API int32_t dsph_dft(const dsp_vec *src, dsp_vec *dst, int32_t kind, int32_t options);

/* ---- Averaging -------------------------------------------------------------
 * One averaging step of the latest record `fresh` into the running result
 * acc; n is the number of records so far including this one (1 for the
 * first).  Mode = options & DSP_AVG_MODE_MASK (0xF):
 *   0  DSP_AVG_COPY       acc = fresh
 *   1  DSP_AVG_LINEAR     acc = acc + w (fresh - acc)
 *   2  DSP_AVG_MAX_HOLD   maximum hold (dspb_max; ties keep acc)
 *   3  DSP_AVG_MIN_HOLD   minimum hold (dspb_min)
 *   4  DSP_AVG_HARMONIC   the mode-1 step on reciprocals, acc = 1 / result
 *   5  DSP_AVG_GEOMETRIC  the mode-1 step on natural logarithms,
 *                         acc = exp(result)
 *   6  DSP_AVG_DECIMATE   acc = fresh when n mod period = 1 or period = 1
 *   other: nothing
 * n < 2 always copies fresh.  Weight w = a for a >= 0; otherwise 1/D with
 * D = n, or D = b once n >= b > 0 when option 0x10 (DSP_AVG_CAP_LENGTH) is
 * set (a running mean that turns into an exponential average of length b);
 * D = 0 gives w = 1.  Option 0x20 (DSP_AVG_POWERS) averages powers: fresh is
 * replaced by its squared magnitude first.  scratch (may be null: a temporary is used, as it is when scratch is
 * or shares storage with acc) holds the squared magnitudes and the
 * transformed record of modes 4 and 5.  fresh is never changed unless it is
 * also scratch.
 * Returns 0, or -1 when any step failed (records of different lengths,
 * allocation, mode 6 with period < 1); the steps that do not depend on the
 * failed one still run, and in modes 4 and 5 acc is always transformed back. */
DSP_API int32_t dsph_avg(const dsp_vec *fresh, dsp_vec *acc, dsp_vec *scratch, int32_t options, int32_t n,
                         int32_t period, double a, double b);
/* clang-format off */
#define DSP_AVG_COPY        0
#define DSP_AVG_LINEAR      1
#define DSP_AVG_MAX_HOLD    2
#define DSP_AVG_MIN_HOLD    3
#define DSP_AVG_HARMONIC    4
#define DSP_AVG_GEOMETRIC   5
#define DSP_AVG_DECIMATE    6
#define DSP_AVG_MODE_MASK   0x0F
#define DSP_AVG_CAP_LENGTH  0x10
#define DSP_AVG_POWERS      0x20
/* clang-format on */

/* ---- Correlation -------------------------------------------------------------
 * Correlation of the signal b (N points) with the first L samples of the
 * template a:  r[k] = (1/L) sum_{i<L} b[i + k] conj(a[i]),  k = 0 ... N - L
 * (every lag with the template inside the signal, no wrap-around), times 0.5
 * when halve is non-zero.  dst gets N - L + 1 points, delta
 * (a.delta + b.delta)/2, complex when a or b is.  Computed with FFTs of the
 * smallest power of two >= N.  scratch (may be null) holds the transformed
 * signal; a temporary is used when it is null or is (or shares storage with)
 * a, b or dst, so a and b are never changed unless dst is one of them.
 * 0, or -1 for null records, L <= 0, L > a.points or L > N, or a failure of
 * an inner step. */
DSP_API int32_t dsph_corr(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, dsp_vec *scratch, int32_t l, int32_t halve);
/* dsph_corr with halve 0. */
DSP_API int32_t dspb_corr(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, dsp_vec *scratch, int32_t l);

/* ---- Raw arrays ----------------------------------------------------------------
 * dspi_fft on the caller's array of points samples (complex: 2 * points
 * doubles, re/im interleaved), delta 1.0, direction as for dspi_fft.
 * complex non-zero: transformed in place.  complex 0: the transform runs on
 * a temporary; on success the first points doubles of the complex result are
 * written back, i.e. bins 0 ... points/2 - 1 as (re, im) pairs (the rest of
 * a real input's spectrum is their mirror image); points = 1 writes the
 * value back.  On failure the array is untouched.  Returns dspi_fft's code,
 * or -1 for a null array. */
DSP_API int32_t cf_dspi_fft(double *data, int32_t points, int32_t complex_flag, int32_t direction);

/* dsph_fft(input, fresh output, 0, f, kind, options) on the caller's arrays
 * (points samples, complex as above, delta 1.0).  On success the first
 * min(capacity, produced) doubles of the result are copied to out, where
 * capacity = points * (2 if complex else 1) and produced is what the
 * pipeline wrote (a real input's single-sided spectrum has more); the rest
 * of out is set to 0.  On failure out is untouched.  Returns dsph_fft's
 * code, or -1 for a null array. */
DSP_API int32_t cf_dsph_fft(const double *in, double *out, int32_t points, int32_t complex_flag, double f, int32_t kind,
                            int32_t options);

DSP_END_DECLS

#endif
