/* verira: vfp family - raw-array buffer kernels and the floating-point
 * status and control word.
 *
 * These work on plain arrays, not on dsp_vec records.  vfpsb = 32-bit float
 * buffers, vfpdb = 64-bit float buffers, vfpd = 64-bit float or complex data
 * (complex values are pairs of doubles, real part first).  A trailing 2
 * marks the short-vector variant, whose results equal the plain variant's
 * bit for bit.  Index ranges are half open [start, end); a count <= 0
 * processes nothing.  A null array with a non-empty range, or a negative
 * start, makes a kernel do nothing (the searches and smoothing return -1).
 */
#ifndef VERIRA_VFP_H
#define VERIRA_VFP_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Scaling and mapping --------------------------------------------- */

/* buffer[i] *= factor for i < count (32-bit floats).  No return value. */
DSP_API void vfpsbMul1(float factor, float *buffer, int32_t count);
/* As vfpsbMul1, processed in blocks of 16; identical results.  Leaves the
 * vector-length field of the control word at 0. */
DSP_API void vfpsbMul2(float factor, float *buffer, int32_t count);
/* buffer[i] *= factor for i < count (64-bit floats). */
DSP_API void vfpdbMul1(double factor, double *buffer, int32_t count);
/* As vfpdbMul1, processed in blocks of 8; identical results. */
DSP_API void vfpdbMul2(double factor, double *buffer, int32_t count);

/* Linear mapping onto integers, in 32-bit float arithmetic:
 *   s = (float(out_high) - float(out_low)) / (high - low)   (once)
 *   dst[i] = trunc((src[i] - low) * s + float(out_low))
 * Conversion truncates toward zero, saturates at the int32 limits and
 * gives 0 for NaN (so high == low yields the saturated or 0 values). */
DSP_API void vfpsb_ScaleToInt(const float *src, int32_t count, float low, float high, int32_t *dst, int32_t out_low,
                              int32_t out_high);
/* As vfpsb_ScaleToInt in blocks of 16; identical results. */
DSP_API void vfpsb_ScaleToInt2(const float *src, int32_t count, float low, float high, int32_t *dst, int32_t out_low,
                               int32_t out_high);
/* As vfpsb_ScaleToInt in 64-bit float arithmetic. */
DSP_API void vfpdb_ScaleToInt(const double *src, int32_t count, double low, double high, int32_t *dst, int32_t out_low,
                              int32_t out_high);
/* As vfpdb_ScaleToInt in blocks of 8; identical results. */
DSP_API void vfpdb_ScaleToInt2(const double *src, int32_t count, double low, double high, int32_t *dst, int32_t out_low,
                               int32_t out_high);
/* dst[i] = (src[i] - low) * ((out_high - out_low) / (high - low)) + out_low. */
DSP_API void vfpdb_ScaleToFP(const double *src, int32_t count, double low, double high, double *dst, double out_low,
                             double out_high);

/* ---- Extremes -------------------------------------------------------- */

/* Index of the largest value in [start, end): the first value is the
 * candidate and a later one replaces it only when strictly greater (first
 * of equal maxima wins).  A later NaN never replaces the candidate, and a NaN
 * first value is never replaced: [NaN, 1, 5, 3] gives 0.  end <= start + 1
 * gives start (nothing is read).  Otherwise -1 for a null data or a negative
 * start. */
DSP_API int32_t vfpd_FindMax(const double *data, int32_t start, int32_t end);
/* Index of the smallest value, the same way. */
DSP_API int32_t vfpd_FindMin(const double *data, int32_t start, int32_t end);
/* As vfpd_FindMax, ignoring indices in [skip_start, skip_end).  When start
 * lies in the skipped range the search starts at skip_end, or returns -1
 * when skip_end >= end. */
DSP_API int32_t vfpd_FindMax2(const double *data, int32_t start, int32_t end, int32_t skip_start, int32_t skip_end);
/* As vfpd_FindMax2 for the minimum. */
DSP_API int32_t vfpd_FindMin2(const double *data, int32_t start, int32_t end, int32_t skip_start, int32_t skip_end);
/* Writes start to *max_index and *min_index, then scans start+1 .. end-1: a
 * value strictly below the minimum becomes the minimum, otherwise one
 * strictly above the maximum becomes the maximum.  Returns 1; returns 0 and
 * writes nothing when start > end, start < 0 or a pointer is null. */
DSP_API int32_t vfpd_FindMinMax(const double *data, int32_t start, int32_t end, int32_t *max_index, int32_t *min_index);

/* ---- Axes, phase and formatting -------------------------------------- */

/* count >= 1: out[0] = first; count >= 2: out[count-1] = last and
 * out[i] = i * ((last - first) / (count - 1)) + first in between. */
DSP_API void vfpd_ExpandLinear(double *out, int32_t count, double first, double last);
/* Logarithmic axis: only when count >= 1, first > 0 and last > 0.
 * out[0] = first, out[count-1] = last, and in between
 * out[i] = 10^(log10 first + i * (log10 last - log10 first) / (count - 1)). */
DSP_API void vfpd_ExpandLog(double *out, int32_t count, double first, double last);
/* Continuous phase (radians) of complex data for indices start .. end-1.
 * k turns start at 0, or at trunc((phase[start-1] - phase[0]) / 2pi) when
 * start > 1 (continuing an earlier call).  p = 2pi k + atan2(im, re);
 * for i > 0, a step p - phase[i-1] below -pi (or NaN) adds a turn, a step
 * above pi removes one.  Note that after a NaN sample the next step is NaN
 * and so adds a turn. */
DSP_API void vfpd_UnwrapPhase(const double *data, int32_t start, int32_t end, double *phase);
/* Display quantity of complex data, p = re^2 + im^2, for [start, end):
 * format 0 10 log10 p; 1 sqrt p; 2 phase in degrees; 3 standing-wave ratio
 * (1 + sqrt p) / (1 - sqrt p), 1e6 when sqrt p > 0.999998; 4 return loss
 * -10 log10 p.  Any other format writes nothing. */
DSP_API void vfpd_FormatBuffer(int32_t format, const double *data, double *out, int32_t start, int32_t end);
/* Centred moving average of out[i] for i = start, start+1, ...: the window
 * i-half .. i+half with half = min(i, total-1-i, aperture/2) (windows shrink
 * toward both ends of the whole data, so out[0] = in[0]); stops at the first
 * window reaching past end-1.  phase != 0 treats the values as radians:
 * each window is unwrapped before averaging and the mean wrapped into
 * [-pi, pi].  Returns the number of outputs written; 0 when start == end;
 * -1 when start < 0, start > end, end > total, total < 1, the aperture is
 * below 3 or even, or an array is null.  out must not overlap in. */
DSP_API int32_t vfpd_Smooth(const double *in, double *out, int32_t total, int32_t start, int32_t end, int32_t aperture,
                            int32_t phase);
/* The same window rule and return value for complex data, averaging the
 * magnitudes and the phases atan2(im, re) separately (the phases are not
 * unwrapped, so a window across the -pi/pi cut averages badly);
 * out[i] = m (cos phi, sin phi).  out must not overlap in. */
DSP_API int32_t vfpd_SmoothCpx(const double *in, double *out, int32_t total, int32_t start, int32_t end,
                               int32_t aperture);
/* Per index, the centre of the circle through the four complex points
 * p0[i] .. p3[i]: the points are paired into the two chords closest to
 * perpendicular and their perpendicular bisectors intersected.  When the
 * chords are less than 10 degrees apart (or degenerate) out[i] = p3[i]. */
DSP_API void vfpd_CircleFit(const double *p0, const double *p1, const double *p2, const double *p3, double *out,
                            int32_t start, int32_t end);

/* ---- Floating-point status and control word -------------------------- */

/* The word has the layout of the 32-bit ARM FPSCR: bits 0-4 and 7 the
 * cumulative exception flags, 16-18 vector length - 1, 20-21 vector stride,
 * 22-23 rounding (0 nearest, 1 up, 2 down, 3 toward zero), 24 flush-to-zero,
 * 25 default NaN.  On 32-bit ARM it is the register itself (vector length
 * and stride must be 0 whenever compiled code runs).  Elsewhere rounding,
 * flush-to-zero and the flags drive the host's floating-point environment
 * and the other fields are kept per thread.  The word is thread state. */
DSP_API uint32_t get_fpscr(void);
/* Writes value to the word; returns the previous value. */
DSP_API uint32_t set_fpscr(uint32_t value);
/* on != 0 sets flush-to-zero and default NaN (0x3000000), 0 clears them.
 * Returns the value written. */
DSP_API uint32_t set_runfast(int32_t on);
/* Returns b | 0x38 (a probe of the calling convention). */
DSP_API uint32_t testASM(uint32_t a, uint32_t b);

DSP_END_DECLS

#endif
