/* verira: resample family - kernel-table resampling and the multi-stage
 * resampler objects. */
#ifndef VERIRA_RESAMPLE_H
#define VERIRA_RESAMPLE_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Kernel tables -----------------------------------------------------
 * A kernel table is a real record of n points, n even and >= 2:
 *   value 0          the span S in input samples (read as (int)(value + 0.5))
 *   values 1 .. n-1  the symmetric kernel K sampled over -S/2 .. +S/2, value
 *                    n/2 holding K(0); value n/2 +- i holds K(theta) with
 *                    theta = 2 pi i / (n - 2), theta standing for the
 *                    position theta * S / (2 pi) input samples.
 * P = (n - 2) / S table steps per input sample.
 * A coefficient list c[0] .. c[m-1] is real; c[0] is the span (copied into
 * value 0) and c[1] .. c[m-1] define K.
 *
 * The table's points must be set by the caller.  It is built as real; a
 * table that was complex on entry comes back complex with imaginary parts 0.
 * n < 2 or m < 2: every value 0 and, when n >= 1 and m >= 1, value 0 = c[0];
 * returns 0.  Otherwise -1 for odd n, a complex list or a failed growth. */

/* Cosine series: K(theta) = c[1] + c[2] cos(theta) + ... + c[m-1] cos((m-2) theta). */
DSP_API int32_t dspc_rsmp_cos(dsp_vec *table, const dsp_vec *coef);
/* Polynomial in the cosine: K = c[1] + c[2] x + ... + c[m-1] x^(m-2), x = cos(theta)
 * (Horner's rule from the highest power). */
DSP_API int32_t dspc_rsmp_pcos(dsp_vec *table, const dsp_vec *coef);
/* Built-in kernel, kind 0 .. 4 (else -1, table untouched):
 *   0  polynomial in the cosine, span 8,  all-positive smoothing, gain 1
 *   1  polynomial in the cosine, span 13, sidelobes, gain 0.971377
 *   2  cosine series, span 8,  all-positive smoothing, gain 1
 *   3  cosine series, span 10, sidelobes, gain 0.999197
 *   4  cosine series, span 13, gain 1; matched to the 23-tap equaliser of
 *      dspc_fir2 kind 100 (flat within 0.2 % up to 5/13 of the input rate)
 * (gain: the sum of K over points one input sample apart). */
DSP_API int32_t dspc_rsmp(dsp_vec *table, int32_t kind);

/* ---- Kernel-table interpolation ----------------------------------------
 * dspd_rsmp(in, out, mode, table, step, hist): resample in by the kernel table
 * with step input samples per output sample.  On entry out->points is the
 * largest number of outputs wanted (<= 0: none); on return it holds the number
 * produced; out grows only to what the block can give (the stored position,
 * the step and the input count bound it), however large the request.  From a
 * fresh history output i is the input interpolated at
 * position i * step - S/2; N inputs give N + 1 outputs at step 1.0 (when
 * enough are asked for).  out->delta = in->delta * step; out is complex when
 * in is.  in and out may be the same record.
 *   mode 0: nearest lower table phase (real input only);
 *   mode 1: linear interpolation between neighbouring phases (real or
 *           complex input; real and imaginary parts use the same taps).
 * hist (may be null: zero history, nothing kept) is sized to S + 2 values of
 * the input's kind (zero-padded, never shortened; delta = in->delta):
 *   values 0 .. S-1  the S input samples before the current window start,
 *   value S          the position t of the next output, in input samples
 *                    from the window start of values 0 .. S-1 (real part):
 *                    -1 <= t <= 0 (-1 only by rounding) while that window
 *                    lies in the block, positive when the block ran out of
 *                    input first (the next call steps it back into (-1, 0]),
 *   value S+1        input samples of the block consumed (real part); the
 *                    samples from that index on were not used and belong in
 *                    front of the next block of a continuous stream.
 * A table of fewer than 2 points copies in to out (dsp_copy), nothing else.
 * -1 for a negative or non-finite step, a complex table, a span that is not
 * finite with 1 <= S <= n - 2, n - 2 not a multiple of S, a stored position
 * that is not finite or is below -1, complex input in mode 0, a mode other than
 * 0 or 1, or a failed allocation (out and hist may then have been resized;
 * a bad stored position is found before out is touched). */
DSP_API int32_t dspd_rsmp(const dsp_vec *in, dsp_vec *out, int32_t mode, const dsp_vec *table, double step,
                          dsp_vec *hist);
/* dspd_rsmp with the table of the built-in kind (0 .. 4) of 8194, 13314,
 * 2050, 10242 or 13314 points; any failure gives -1.  The table of a kind is
 * built on its first use and kept until dsp_free_internal (the results are
 * those of a table built for the call). */
DSP_API int32_t dspd_rsmp2(const dsp_vec *in, dsp_vec *out, int32_t mode, int32_t kind, double step, dsp_vec *hist);

/* ---- Multi-stage resampler ---------------------------------------------
 * Converts a stream by any real ratio r = input rate / output rate (4.0
 * keeps one sample in four, 0.5 doubles the rate): octave stages (39-tap
 * anti-alias low-pass, keep every second sample) while r >= 2, then a
 * fractional stage for the remaining ratio (23-tap equaliser, kernel kind 4
 * at twice the output rate, the same low-pass, keep every second sample).
 * out->delta = in->delta * r.  The caller owns and places both records; the
 * library fills and releases the vectors inside them. */

/* Everything that depends only on the ratio; may serve several streams. */
typedef struct dsph_rsmp_coef {
    dsp_vec lowpass;          /* first half (centre included) of the 39-tap low-pass */
    int32_t lowpass_odd;      /* 1: full filter 2 * points - 1 taps */
    dsp_vec equalizer;        /* first half of the 23-tap equaliser */
    int32_t equalizer_odd;    /* 1, as above */
    dsp_vec kernel;           /* kernel table: kind 4, 13314 points (span 13, 1024 steps) */
    int32_t kernel_mode;      /* interpolation mode for dspd_rsmp: 1 */
    double ratio;             /* ratio left for the fractional stage */
    int32_t stages;           /* octave stages */
    int32_t force_fractional; /* non-zero: fractional stage even when ratio is 1 */
    int32_t stage_discard;    /* start-up outputs dropped after the octave stages */
    int32_t fraction_discard; /* start-up outputs dropped after the fractional stage */
} dsph_rsmp_coef;

/* The state of one stream. */
typedef struct dsph_rsmp_state {
    int32_t stage_count;      /* entries in the two arrays below */
    dsp_vec *stage_fir;       /* per octave stage: low-pass history (38 samples) */
    dsp_vec *stage_deci;      /* per octave stage: decimator phase (1 point) */
    int32_t stage_pending;    /* octave-stage outputs still to drop */
    dsp_vec equalizer_hist;   /* equaliser history (22 samples) */
    dsp_vec kernel_hist;      /* interpolator history (span + 2 values) */
    dsp_vec lowpass_hist;     /* fractional-stage low-pass history (38 samples) */
    dsp_vec deci_hist;        /* fractional-stage decimator phase (1 point) */
    int32_t fraction_pending; /* fractional-stage outputs still to drop */
} dsph_rsmp_state;

/* Status 0, or the negative code of the first failing step (-1 for the
 * function's own checks).  A null object given to _init/_destroy, or a null
 * state given to dsph_rsmp_state_alloc/_reset, does nothing and returns 0. */

/* dsp_init on the three vectors; every integer field 0, ratio 0.0. */
DSP_API int32_t dsph_rsmp_coef_init(dsph_rsmp_coef *c);
/* dsp_destroy on the three vectors, then as dsph_rsmp_coef_init. */
DSP_API int32_t dsph_rsmp_coef_destroy(dsph_rsmp_coef *c);
/* Fill lowpass (dspc_fir2 kind 101), equalizer (kind 100), both odd, and the
 * kernel table (dspc_rsmp kind 4, 13314 points, delta 1); kernel_mode 1.
 * reserved must be 0 (else -1, nothing touched); a failing build returns its
 * code with the fields set so far. */
DSP_API int32_t dsph_rsmp_coef_alloc(dsph_rsmp_coef *c, int32_t reserved);
/* Split the ratio: a ratio that is not finite or not > 0 is taken as 1.0;
 * stages = how often it halves while >= 2; ratio = the rest (below 2;
 * below 1 only for a rate increase).  stage_discard = 33 when stages > 0,
 * else 0; fraction_discard = 0 when force is 0 and the rest is nearly 1.0
 * (the fractional stage is skipped), else ceil(35 / ratio) + 19 (saturated
 * at 2147483647).  reserved must be 0 (else -1, nothing stored).  The
 * vectors are not touched; states used with an older ratio should be reset. */
DSP_API int32_t dsph_rsmp_coef_setup(dsph_rsmp_coef *c, double ratio, int32_t force, int32_t reserved);

/* stage_count 0, arrays null, pending counts 0, dsp_init on the four vectors. */
DSP_API int32_t dsph_rsmp_state_init(dsph_rsmp_state *s);
/* Release the per-stage arrays (elements destroyed first) and the four
 * vectors; leaves an initialised state. */
DSP_API int32_t dsph_rsmp_state_destroy(dsph_rsmp_state *s);
/* Size the state for the coefficient object and real (complex = 0) or
 * complex input: per-stage arrays recreated (zero history) when the stage
 * count changed; every history converted to the input's kind and zero-padded
 * to its length (38, 1, 22, span + 2 or 0 for an empty kernel, 38, 1).
 * History already present is kept.  -1 when an array cannot be allocated
 * (stage_count stays 0; dsph_rsmp_state_destroy releases what was got). */
DSP_API int32_t dsph_rsmp_state_alloc(const dsph_rsmp_coef *c, dsph_rsmp_state *s, int32_t complex_flag);
/* Zero every history and phase value (lengths kept) and arm the start-up
 * discards: stage_pending = stage_discard, fraction_pending = fraction_discard. */
DSP_API int32_t dsph_rsmp_state_reset(const dsph_rsmp_coef *c, dsph_rsmp_state *s);

/* Convert one block.  On entry out->points is the largest number of outputs
 * wanted (<= 0: none); on return the number produced.  in and out may be the
 * same record: the block is converted in place, and the request is then the
 * block's own length.  work (may be null) is scratch the caller may keep
 * between calls; a work vector that is in or out, or shares their storage,
 * is not used (a temporary takes its place).  A null state runs from zero
 * history and drops nothing.  Calls dsph_rsmp_state_alloc itself.  out is
 * complex when in is; out->delta = in->delta * 2^stages * ratio; ratio 1.0
 * without force copies the input (limited to the requested count).  With one
 * state, cutting a stream into blocks of any sizes gives the same output as
 * one call (to rounding: a block that reaches the equaliser with fewer
 * samples than its history takes the unpaired convolution, which sums in
 * another order than the paired one), provided each call asks for at least
 * block / ratio + 1 samples.
 * A failing step returns its code at once (out and the state may hold
 * partial results; reset the stream). */
DSP_API int32_t dsph_rsmp(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsph_rsmp_coef *c, dsph_rsmp_state *s);

DSP_END_DECLS

#endif
