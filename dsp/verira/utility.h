/* verira: generators and rearranging utilities. */
#ifndef VERIRA_UTILITY_H
#define VERIRA_UTILITY_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Generators ---------------------------------------------------------
 * The caller sets points, complex and delta; the record is grown with
 * dsp_alloc (old contents lost) and filled.  0 or -1.
 * Tones advance by a rotation of one step and are recomputed exactly from
 * cos and sin every 256 samples. */

/* x[n] = cos(2 pi f delta n + phase); a complex record gets the same real
 * parts with imaginary parts 0. */
DSP_API int32_t dspc_cos(dsp_vec *v, double f, double phase);
/* Complex record: e^(j(2 pi f delta n + phase)).  Real record: dspc_cos. */
DSP_API int32_t dspc_cexp(dsp_vec *v, double f, double phase);
/* x[n] = offset + n * (slope * delta), by adding the step once per sample;
 * imaginary parts 0. */
DSP_API int32_t dspc_line(dsp_vec *v, double slope, double offset);
/* Random values from the process-wide 15-bit source (seeded once, on the
 * first draw, from the millisecond tick counter).  distribution:
 *   0 uniform: real 2u - 1 in [-1, 1); complex uniform inside the unit disc;
 *   1 normal (mean 0, variance 1): real by the polar method (one value
 *     cached between calls), complex by Box-Muller;
 *   2 exponential (mean 1), real only;
 *   3 Laplace (exponential with a random sign), real only.
 * Any other distribution, or 2/3 on a complex record: -1 (the record has
 * already been grown). */
DSP_API int32_t dspc_rand(dsp_vec *v, int32_t distribution);

/* ---- Rearranging utilities ----------------------------------------------
 * A sample is a real value or a complex pair.  0 or -1. */

/* A real record becomes complex with imaginary parts 0 (grown keeping the
 * contents); a complex record is unchanged.  0 or -1. */
DSP_API int32_t dspi_rtoc(dsp_vec *v);
/* All samples 0.  Borrowed storage is zeroed in place. */
DSP_API int32_t dspi_zero(dsp_vec *v);
/* Zero-pad to m samples when m > points (new samples 0 or 0 + 0i); otherwise
 * nothing.  0 or -1. */
DSP_API int32_t dspi_zpad(dsp_vec *v, int32_t m);
/* Zero padding from N = points to m > N samples with placement and scaling
 * (one scaling OR one placement):
 *   options & 3 (DSP_ZPAD_SCALE_MASK):
 *     0 DSP_ZPAD_SCALE_RATIO  scale by m/N
 *     1 DSP_ZPAD_SCALE_ROOT   scale by sqrt(m/N)
 *     2 DSP_ZPAD_SCALE_NONE   no scaling (none for N = 0 either way)
 *   options & 0x700 (DSP_ZPAD_PLACE_MASK):
 *     0x000 DSP_ZPAD_FRONT   samples first, zeros after;
 *     0x100 DSP_ZPAD_CENTRE  centred: (m - N)/2 zeros in front (one more
 *                            when m is even and N odd), the rest after;
 *     0x200 DSP_ZPAD_END     zeros first, samples at the end;
 *     0x300 DSP_ZPAD_SPLIT   spectrum split: first ceil(N/2) samples at the
 *                            front, last floor(N/2) at the end, zeros
 *                            between.
 * m <= N: nothing (0).  Other option values (only the two fields are read):
 * -1, record unchanged.  -1 when
 * m samples would not fit a signed 32-bit count of doubles. */
DSP_API int32_t dspi_zpad2(dsp_vec *v, int32_t m, int32_t options);
/* clang-format off */
#define DSP_ZPAD_SCALE_RATIO  0x000
#define DSP_ZPAD_SCALE_ROOT   0x001
#define DSP_ZPAD_SCALE_NONE   0x002
#define DSP_ZPAD_SCALE_MASK   0x003
#define DSP_ZPAD_FRONT        0x000
#define DSP_ZPAD_CENTRE       0x100
#define DSP_ZPAD_END          0x200
#define DSP_ZPAD_SPLIT        0x300
#define DSP_ZPAD_PLACE_MASK   0x700
/* clang-format on */
/* The inverse of dspi_zpad2: shorten from N to m < N samples, with the same
 * scaling codes (m/N, sqrt(m/N) or none; none when m = 0) and placements:
 * 0x000 the first m; 0x100 m from offset (N - m)/2 (plus one when N is even
 * and m odd); 0x200 the last m; 0x300 the first ceil(m/2) then the last
 * floor(m/2).  m < 0: -1, unchanged; m >= N: nothing (0); other options:
 * -1, unchanged. */
DSP_API int32_t dspi_unzpad(dsp_vec *v, int32_t m, int32_t options);
/* Inserts a zero sample after every sample: points doubles, delta halves.
 * -1 when the result would not fit a signed 32-bit count. */
DSP_API int32_t dspi_zinter(dsp_vec *v);
/* Reverses the order of the samples. */
DSP_API int32_t dspi_rev(dsp_vec *v);
/* Drops the first k samples (k clamped to [0, points]); the rest move to the
 * front. */
DSP_API int32_t dspi_shift(dsp_vec *v, int32_t k);
/* Random permutation (Fisher-Yates) from the process-wide random source. */
DSP_API int32_t dspi_shuffle(dsp_vec *v);
/* Ascending sort.  Real: by value.  Complex: by squared magnitude
 * (components clamped to +-1e+100), then real part, then imaginary part.
 * NaN values (complex: NaN magnitude) sort after every number.  The order of
 * equal samples is not defined. */
DSP_API int32_t dspi_sort(dsp_vec *v);
/* Rotate left by ceil(N/2): index 0 moves to the centre floor(N/2) (the
 * usual move of the zero-frequency bin to the middle of a spectrum). */
DSP_API int32_t dspi_swap_halves(dsp_vec *v);
/* Rotate left by floor(N/2): the inverse of dspi_swap_halves (the same for
 * even N). */
DSP_API int32_t dspi_swap_halves2(dsp_vec *v);
/* Multiply by j: a real x becomes 0 + jx (the record is widened); a + jb
 * becomes -b + ja. */
DSP_API int32_t dspi_timesi(dsp_vec *v);

DSP_END_DECLS

#endif
