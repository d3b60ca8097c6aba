/* verira: the window catalogue, window scale factors and parametric windows. */
#ifndef VERIRA_WINDOW_H
#define VERIRA_WINDOW_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Window kinds ------------------------------------------------------
 * Signed 32-bit numbers; aliases share a number.  Kind 24 (Tukey with taper
 * ratio 0.25) has no name and is reached by number only.  Every other number
 * is an unknown kind.  Shape parameters of the named parametric kinds:
 *   Kaiser70 ... Kaiser120: beta 9.473960131326246, 10.751776690564654,
 *     12.014077292090791, 13.264372446115681, 14.505082414495599,
 *     15.73795091271457
 *   Gauss60, Gauss70, Gauss80: sigma (relative to N) 0.1583722, 0.1442161,
 *     0.1328102
 *   Riemann: sinc main lobe, half-width pi, power 1. */
/* clang-format off */
#define DSP_WINDOW_UNIFORM           0
#define DSP_WINDOW_RECTANGULAR       0
#define DSP_WINDOW_NONE              0
#define DSP_WINDOW_P000              0
#define DSP_WINDOW_BARTLETT          1
#define DSP_WINDOW_TRIANGULAR        1
#define DSP_WINDOW_HANN              2
#define DSP_WINDOW_P110              2
#define DSP_WINDOW_HAMMING           3
#define DSP_WINDOW_P100              3
#define DSP_WINDOW_BLACKMAN          4
#define DSP_WINDOW_BLACKMAN_HARRIS3  5
#define DSP_WINDOW_P200              5
#define DSP_WINDOW_BLACKMAN_HARRIS4  6
#define DSP_WINDOW_P310              6
#define DSP_WINDOW_LOWLEAK           6
#define DSP_WINDOW_GAUSSTOP          7
#define DSP_WINDOW_P400              7
#define DSP_WINDOW_FLAT4             8
#define DSP_WINDOW_P301              8
#define DSP_WINDOW_FLATTOP           9
#define DSP_WINDOW_FLAT5             9
#define DSP_WINDOW_P401              9
#define DSP_WINDOW_FLAT6             10
#define DSP_WINDOW_P511              10
#define DSP_WINDOW_FLAT7             11
#define DSP_WINDOW_P611              11
#define DSP_WINDOW_P501              12
#define DSP_WINDOW_P601              13
#define DSP_WINDOW_KAISER70          14
#define DSP_WINDOW_KAISER80          15
#define DSP_WINDOW_KAISER90          16
#define DSP_WINDOW_KAISER100         17
#define DSP_WINDOW_KAISER110         18
#define DSP_WINDOW_KAISER120         19
#define DSP_WINDOW_GAUSS60           20
#define DSP_WINDOW_GAUSS70           21
#define DSP_WINDOW_GAUSS80           22
#define DSP_WINDOW_RIEMANN           23
#define DSP_WINDOW_SINC_LOBE         23
/* clang-format on */

/* ---- Option bits of the windowing calls (combined by OR) ----------------
 * options & 3 (DSP_WOPT_NORM_MASK) is the normalisation mode:
 *   DSP_WOPT_NORM_MEAN  mean = a0 of the kind's mode-0 cosine table (1.0 for
 *                       every kind except the flat tops 8 ... 13, whose a0 is
 *                       just below 1), mean 1 for the non-cosine kinds
 *   DSP_WOPT_NORM_RMS   root mean square 1
 *   DSP_WOPT_NORM_PEAK  peak of the continuous window 1
 *   3                   invalid: every call fails with -1
 * DSP_WOPT_SYMMETRIC       mirror-symmetric sampling (even N samples at
 *                          half-integer distances from the centre); only
 *                          kinds 14 ... 24 accept it
 * DSP_WOPT_LENGTH          use the caller's length parameter (dspi_window2
 *                          and the *2 scale calls); only kinds 0 and 2 ... 13
 * DSP_WOPT_ROTATE_UNIFORM  kind 0: rotate the result like the other kinds
 * DSP_WOPT_NO_ROTATE       other kinds: leave the result in natural order
 *
 * Default sampling is periodic (for an N-point FFT): the centre is sample
 * floor(N/2) and, for even N, sample 0 is the extra left edge at distance
 * N/2.  By default the windowed result is rotated (dspi_swap_halves2) so that
 * the window's centre lands on sample 0 (zero-phase order). */
/* clang-format off */
#define DSP_WOPT_NORM_MEAN       0x00
#define DSP_WOPT_NORM_RMS        0x01
#define DSP_WOPT_NORM_PEAK       0x02
#define DSP_WOPT_NORM_MASK       0x03
#define DSP_WOPT_SYMMETRIC       0x04
#define DSP_WOPT_LENGTH          0x08
#define DSP_WOPT_ROTATE_UNIFORM  0x10
#define DSP_WOPT_NO_ROTATE       0x20
/* clang-format on */

/* ---- Catalogue windowing ------------------------------------------------
 * dspi_window2(v, kind, options, length): multiplies v (real, or complex:
 * both parts) by the window of v's point count and rotates as the options
 * say.  Windows are generated once and kept in a process-wide cache of 16
 * entries keyed by (points, kind, options & 0xF, length when
 * DSP_WOPT_LENGTH is set); the oldest entry is replaced first once all 16
 * are in use, and dsp_free_internal releases them.  Kind 0 without
 * DSP_WOPT_LENGTH leaves the values alone (it only rotates with
 * DSP_WOPT_ROTATE_UNIFORM).
 * With DSP_WOPT_LENGTH the window occupies about `length` samples around the
 * centre (kind 0: the first ceil(length) samples), the rest are 0, and modes
 * 0 and 1 normalise over all N samples.
 * Returns 0, or -1 for a null v (or one without its samples), options & 3 =
 * 3, an unknown kind, an option the kind does not accept, with
 * DSP_WOPT_LENGTH a length that is not finite and > 0, or an allocation
 * failure (v unchanged, and no cache entry keeps the failed key); a failure
 * while multiplying or rotating also returns -1, with v possibly already
 * multiplied. */
DSP_API int32_t dspi_window2(dsp_vec *v, int32_t kind, int32_t options, double length);
/* dspi_window2 with length 0; -1 at once when DSP_WOPT_LENGTH is set. */
DSP_API int32_t dspi_window(dsp_vec *v, int32_t kind, int32_t options);

/* Copies the kind's first short name ("Uniform", "Bartlett", "Hann", ...,
 * "Riemann"), cut to size - 1 characters and always terminated; returns 0.
 * A null buffer or size <= 0: -1, buffer untouched.  Unknown kind (24
 * included): buf[0] = 0 and -1. */
DSP_API int32_t dsp_window_to_str(int32_t kind, char *buf, int32_t size);
/* Matches the whole text, ignoring ASCII case, against the 40 short names
 * and the 40 long names ("DSP_WINDOW_HANN", ...); the first match stores its
 * kind and returns 0.  No match: stores 0 and returns -1.  A null text or
 * kind pointer: -1, nothing stored. */
DSP_API int32_t dsp_window_from_str(const char *text, int32_t *kind);

/* ---- Scale factors and noise bandwidth ----------------------------------
 * Scale factor of (kind, mode = options & 3) for length n: the peak of the
 * window normalised in that mode, i.e. mode 0: 1/mean of the peak-1 window
 * (a0/mean for the flat tops 8 ... 13), mode 1: 1/rms, mode 2: 1.0.  Only
 * options 0x3, 0x4 and 0x8 matter.  Mode 2 or n < 1 gives 1.0 for any kind.
 * Closed forms for kinds 0 ... 13 without DSP_WOPT_LENGTH (including the
 * exact correction for windows shorter than their cosine terms), otherwise
 * a temporary window is generated and measured (a zero mean or rms gives
 * 0.0); the closed forms do not look at DSP_WOPT_SYMMETRIC (the periodic
 * value).  Returns 0, or -1 for a null out, mode 3, an unknown kind, options
 * the kind's generator rejects on the measured path (with DSP_WOPT_LENGTH
 * also a length that is not finite and > 0), or allocation failure (nothing
 * written). */
DSP_API int32_t dsp_window2_scale(double *out, int32_t kind, int32_t options, int32_t n, double length);
/* dsp_window2_scale with length 0; -1 at once when DSP_WOPT_LENGTH is set. */
DSP_API int32_t dsp_window_scale(double *out, int32_t kind, int32_t options, int32_t n);
/* Equivalent noise bandwidth in bins: (scale in mode 0 / scale in mode 1)^2,
 * which is n * sum(w^2) / sum(w)^2 (times a0^2 for the flat tops).  -1 for a
 * null out, a failing scale call, or a mode-1 scale of 0 (nothing written). */
DSP_API int32_t dsp_window_enbw(double *out, int32_t kind, int32_t n);
/* The same for the window of the given length (DSP_WOPT_LENGTH in use). */
DSP_API int32_t dsp_window2_enbw(double *out, int32_t kind, int32_t n, double length);

/* ---- Parametric windows --------------------------------------------------
 * Each call generates its window afresh (no cache) for v's point count,
 * multiplies v by it (complex: both parts) and rotates the result to
 * zero-phase order unless DSP_WOPT_NO_ROTATE is set.  Options: mode 0x3,
 * DSP_WOPT_SYMMETRIC and DSP_WOPT_NO_ROTATE are honoured, DSP_WOPT_LENGTH or
 * mode 3 fails.  0, or -1 (v unchanged unless the failure comes after the
 * multiplication).  x is the distance of a sample from the centre. */
/* Kaiser: I0(beta sqrt(1 - 4x^2/S^2)), S = N (N - 1 symmetric); beta is
 * clamped to 230.25850929940458 in mode 1 and 460.51701859880916 otherwise.
 * Peak mode divides by I0(beta).  N = 1 gives [1]. */
DSP_API int32_t dspi_window_kaiser(dsp_vec *v, double beta, int32_t options);
/* Gaussian: exp(-x^2 / (2 sigma^2 N^2)); sigma = 0 keeps the centre
 * sample(s) only. */
DSP_API int32_t dspi_window_gauss(dsp_vec *v, double sigma, int32_t options);
/* Sinc power: (sin t / t)^p with t = 2 a x / N (t = a at the edge).  Where
 * sin t / t <= 0 the value is the sinc itself for p near 1, its square for p
 * near 2, 1 for p = 0, else 0. */
DSP_API int32_t dspi_window_sinc(dsp_vec *v, double a, double p, int32_t options);
/* Tukey: 1 within (1 - r) N/2 of the centre, then a half-cosine taper over
 * the remaining r N/2. */
DSP_API int32_t dspi_window_tukey(dsp_vec *v, double r, int32_t options);
/* Cosine sum with the caller's real coefficients a0, a1, ...: the value at
 * distance i is sum a_k cos(2 pi k i / N), periodic sampling, no
 * normalisation, always rotated.  A complex coefficient record fails; an
 * empty one gives zeros. */
DSP_API int32_t dspi_window_cos(dsp_vec *v, const dsp_vec *coeffs);
/* Windows for FIR design from a bandwidth b, always symmetric, peak
 * normalised and in natural order (options 0x26):
 *   100 Gaussian, sigma = 1 / (N b pi); nothing done for N <= 0 or b = 0
 *   101 Kaiser from the transition width: A = (N - 1) b 14.36 + 7.95,
 *       beta = 0 (A < 21), 0.1102 (A - 8.7) (A > 50), else
 *       0.5842 (A - 21)^0.4 + 0.07886 (A - 21); nothing done for N <= 0
 *   102 sinc power, c = 0.62: a = (pi/2)/c, p = c N b
 *   103 sinc power, y = 1.12 N b, c = 0.386/y + 0.453 (y <= 1.25),
 *       0.774 - 0.0251 y (y < 5), else 0.648 (1e+100 for y = 0):
 *       a = (pi/2)/c, p = c y
 *   other kinds: dspi_window(v, kind, 0x26) (kinds 1 ... 13 fail, kind 0
 *       leaves v alone, 14 ... 24 give their symmetric peak-1 form). */
DSP_API int32_t dspi_window_fir(dsp_vec *v, int32_t kind, double b);

DSP_END_DECLS

#endif
