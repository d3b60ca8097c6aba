/* verira: filter family - FIR design and filtering, decimation, the fixed
 * recursive cascade, splines and table interpolation. */
#ifndef VERIRA_FILTER_H
#define VERIRA_FILTER_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Streaming call frame ----------------------------------------------
 * A history record (may be null) carries one stream's state between blocks;
 * create it with dsp_init, pass it with every block of that stream, restart
 * the stream by emptying it (dsp_destroy or dspi_zero).  The call sizes it:
 * its delta becomes the input's, its complex flag follows the input (real to
 * complex gives x + 0i, complex to real keeps the real parts), and it is
 * zero-padded to the length the operation needs; it is never shortened (the
 * operation uses its first values).  No history: every call starts from zero
 * state and keeps nothing.
 * The output may be the input or share storage with any operand.  On
 * allocation failure -1: the output is not valid and the history may be
 * partly updated.  All of these use library-wide scratch records (released
 * by dsp_free_internal): not re-entrant. */

/* Convolution y[n] = sum_{j=0}^{L-1} f[j] x[n-j] of the N input samples,
 * x[-1] .. x[-(L-1)] taken from the history (L - 1 samples, oldest first),
 * which afterwards holds the last L - 1 samples of history followed by
 * input.  Output: N samples, the input's delta, complex when the input or
 * the filter is.  Complex operands combine in complex arithmetic.  An empty
 * filter copies the input (dsp_copy) and leaves the history alone.  A real
 * filter of more than 45 taps (35 for complex input) on a block of at least
 * L - 1 samples runs as a one-block fast convolution with the filter's
 * spectrum cached between calls; results equal the direct sum to rounding.
 * 0, or a negative code (allocation, transform). */
DSP_API int32_t dspd_fir(const dsp_vec *in, dsp_vec *out, const dsp_vec *filter, dsp_vec *hist);

/* dspd_fir with the full filter built from its first half c[0 .. P-1]:
 * odd != 0: L = 2P - 1 taps c[0] .. c[P-1], c[P-2] .. c[0]; odd == 0: L = 2P
 * taps c[0] .. c[P-1], c[P-1] .. c[0].  antisymmetric != 0 negates the
 * mirrored part (not the centre tap of an odd filter).  A real half filter
 * with L <= 60 on a block of at least L - 1 samples runs paired (one
 * multiplication per tap pair); otherwise the full filter is expanded into
 * a library record and passed to dspd_fir.  Same history layout either way.
 * An empty half filter copies the input.  0 or negative. */
DSP_API int32_t dspd_sfir(const dsp_vec *in, dsp_vec *out, const dsp_vec *half, int32_t odd, int32_t antisymmetric,
                          dsp_vec *hist);

/* Keeps input samples o, o + M, o + 2M, ... where o is the phase stored in
 * the history (one value, rounded; 0 without a history or when negative);
 * M < 1 counts as 1.  The history then holds the next block's phase, so a
 * stream cut anywhere yields every M-th sample of the whole stream.  Output
 * delta = M * input delta.  0 or -1. */
DSP_API int32_t dspd_deci(const dsp_vec *in, dsp_vec *out, int32_t m, dsp_vec *hist);

/* The fixed recursive cascade H(z) = [N(z) / (1 + 0.5 z^-2)]^4,
 * N(z) = 0.25 + 0.5 z^-1 + 0.5 z^-2 + 0.25 z^-3: gain 1 at zero frequency,
 * fourfold zeros at 1/2 and 1/3 of the sample rate.  Complex input runs the
 * real and imaginary parts separately.  History: 12 values (complex for
 * complex input) a[n-1..n-3], y1[n-1..n-3], y2[n-1..n-3], y3[n-1..n-3] of
 * the stages a = x / D, y1 = N a / D, y2 = N y1 / D, y3 = N y2 / D,
 * out = N y3.  With a null history the library's default history is used
 * (kept until dsp_free_internal), so successive calls continue one stream.
 * reserved must be null (else -1, nothing touched).  0 or -1. */
DSP_API int32_t dspd_hwfilt(const dsp_vec *in, dsp_vec *out, const void *reserved, dsp_vec *hist);
/* dspd_hwfilt(v, v, reserved, null): in place with the default history. */
DSP_API int32_t dspi_hwfilt(dsp_vec *v, const void *reserved);

/* ---- FIR designs --------------------------------------------------------
 * dspc_fir fills the destination's points (N, set by the caller) taps; its
 * delta is kept; a complex destination comes back complex with imaginary
 * parts 0.  Tap n sits at t = n - (N-1)/2; f = p1 in cycles per sample;
 * sinc(u) = sin(pi u)/(pi u).  "Unit sum": divided by the tap sum (unless 0).
 *   0 band-pass: kind 3 with cut-off p2/2, times 2 cos(2 pi p1 t)
 *   1 band-stop: 1 - kind 0 (odd N)       2 high-pass: 1 - kind 3 (odd N)
 *   3 ideal low-pass 2f sinc(2f t)
 *   4 smoothing sinh(|x| sqrt(1 - (2t/(N+1))^2)), x = p1, unit sum; x = 0
 *     picks a default per N (fixed tap sets for N = 5, 7, 9)
 *   5 low-pass delayed by p2 samples: 2f sinc(2f (t - p2)), unit sum
 *   6 differentiator 4 pi f^2 (cos u - sin u / u) / u, u = 2 pi f t
 *   7 Gaussian exp(-2 pi^2 f^2 t^2 / ln 2) (-3 dB at f), unit sum
 *   8 Hilbert-type 2f (cos u - 1) / u
 *   9 sinhc(sqrt(x^2 - v^2)), v = 2t sqrt(x^2 + pi^2)/(N+1), x = p1 (0:
 *     default per N), unit sum
 *  10 ramp (2f)^2 (sin u / u + (cos u - 1)/u^2), centre (2f)^2 / 2
 * -1 for a kind outside 0 .. 10, and for kinds 1 and 2 with N even or < 1
 * (nothing written).  N < 1 otherwise writes nothing and returns 0. */
DSP_API int32_t dspc_fir(dsp_vec *dst, int32_t kind, double p1, double p2);

/* Sets dst to a fixed half filter (odd full filter, see dspd_sfir):
 *   100  12 values, 23 taps: equaliser of the resampling kernel (gain 1 at 0)
 *   101  20 values, 39 taps: low-pass flat to 0.2, >= 69 dB down 0.3 .. 0.5
 *   102   5 values,  9 taps: gain 1 at 0 rising to about +3 dB at 0.5
 * A complex dst comes back complex (imaginary 0); delta kept.  Any other
 * kind: -1, dst unchanged. */
DSP_API int32_t dspc_fir2(dsp_vec *dst, int32_t kind);

/* ---- Splines and table interpolation -------------------------------------
 * Tables are real records: abscissae x strictly increasing, ordinates y (and
 * second derivatives y2) of the same n points.  x and y are only read. */

/* Second derivatives M[i] of the cubic spline through (x, y) into y2 (n
 * points, real, delta the mean of x's and y's).  End condition per end
 * (start_type, end_type):
 *   0 not-a-knot (the first/last two intervals share one cubic; value unused)
 *   1 clamped: first derivative = value    2 second derivative = value
 *   3 natural: second derivative 0 (value unused)
 * n = 4 with both ends 0 is the single cubic through the four points.
 * -1: complex x or y, different lengths, n < 4, x not strictly increasing,
 * an end type outside 0 .. 3 (all checked before anything is written), an
 * allocation failure or a singular system (y2 then not valid). */
DSP_API int32_t dspb_cspline_2d(const dsp_vec *x, const dsp_vec *y, dsp_vec *y2, double start_value, double end_value,
                                int32_t start_type, int32_t end_type);

/* Interpolates the table at the abscissae xo (taken in order, expected
 * non-decreasing) into yo (xo's points and delta, real).  mode & 7:
 *   0 zero-order hold (table value at or left of the abscissa)
 *   1 linear (extrapolates from the end intervals unless clamped)
 *   3 quadratic through the three nearest points (n < 3: linear)
 *   5 cubic spline from y2; y2 null: a not-a-knot spline is computed (n >= 4)
 *   2, 4, 6, 7: every output is the table value right of the first abscissa
 *     (7 with n < 3: linear)
 * mode & 16 clamps: abscissae below x[0] give y[0]; from the first abscissa
 * at or past x[n-1] on, every output is y[n-1] (method 0 always does this
 * at the top end).  n = 0: outputs 0; n = 1: y[0] (method 5: y[0] + y2[0]
 * (t - x[0])^2 / 2).  yo may be any of the inputs.  -1: complex x, y, xo or
 * y2, y or y2 of the wrong length, two equal abscissae met, a failed spline
 * or allocation (outputs written before the failure stay, except when yo
 * shares storage with an input: then it is left as it was). */
DSP_API int32_t dsp_interp(const dsp_vec *x, const dsp_vec *y, const dsp_vec *y2, const dsp_vec *xo, dsp_vec *yo,
                           int32_t mode);
/* dsp_interp with mode 5 (cubic spline). */
DSP_API int32_t dsp_cspline(const dsp_vec *x, const dsp_vec *y, const dsp_vec *y2, const dsp_vec *xo, dsp_vec *yo);

DSP_END_DECLS

#endif
