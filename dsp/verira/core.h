/* verira: record management, memory hooks and the two-operand family. */
#ifndef VERIRA_CORE_H
#define VERIRA_CORE_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- Memory hooks ------------------------------------------------------
 * Process-wide; empty at load (then malloc/realloc/free are used).  Install
 * them before the first record grows and keep them until every owned record
 * is destroyed: a block is released by the mechanism that allocated it.
 * Return values of hooks are ignored.
 *
 * Allocation hook: called by dsp_alloc when the record must grow.  points and
 *   complex hold the new shape, data/capacity the old storage, which the hook
 *   releases when capacity > 0 (never when borrowed).  It stores a block of at
 *   least the need (doubles) in data, or null on failure.
 * Reallocation hook: called by dsp_realloc with the old shape; keeps the first
 *   doubles of the old owned block like realloc (data null: fresh block), or
 *   sets data null on failure.  Borrowed storage was already detached (data
 *   null) and is copied by the library afterwards.
 * Release hook: called by dsp_destroy when capacity > 0; releases data.
 */
typedef int (*dsp_alloc_hook)(dsp_vec *v);
typedef int (*dsp_realloc_hook)(dsp_vec *v, int32_t old_points, int32_t old_complex);
typedef int (*dsp_free_hook)(dsp_vec *v);

/* Does nothing; returns 0. */
DSP_API int32_t dsp_lib_init(void);
/* Install a hook (null restores the standard allocator); the previous one is
 * stored through prev when prev is not null.  Return 0. */
DSP_API int32_t dsp_lib_alloc(dsp_alloc_hook hook, dsp_alloc_hook *prev);
DSP_API int32_t dsp_lib_realloc(dsp_realloc_hook hook, dsp_realloc_hook *prev);
DSP_API int32_t dsp_lib_free(dsp_free_hook hook, dsp_free_hook *prev);

/* Release every cached table and scratch record (rebuilt on next use).
 * Stops at the first step that fails and returns -1; 0 otherwise.  Must not
 * run while any other library call is in progress. */
DSP_API int32_t dsp_free_internal(void);

/* Library version number: 205. */
DSP_API int32_t dsp_version(void);

/* ---- Records ----------------------------------------------------------- */

/* Empty the record (data null, capacity/points/complex/reserved 0, delta 1).
 * Releases nothing: only for records whose storage is not owned. */
DSP_API int32_t dsp_init(dsp_vec *v);
/* Release owned storage (release hook or free), then dsp_init.  Returns 0. */
DSP_API int32_t dsp_destroy(dsp_vec *v);
/* Make room for the need of the record's current shape, discarding the
 * contents when it grows.  -1 on failure (data null, capacity 0) or when the
 * need does not fit a signed 32-bit count (record unchanged). */
DSP_API int32_t dsp_alloc(dsp_vec *v);
/* Make room keeping the contents.  old_points/old_complex describe the shape
 * before the caller changed it; used to copy borrowed storage into the new
 * block.  -1 on failure as for dsp_alloc; when the need does not fit, points
 * and complex are set back to old_points/old_complex (storage untouched). */
DSP_API int32_t dsp_realloc(dsp_vec *v, int32_t old_points, int32_t old_complex);
/* dspu_subvec(src, dst, 0, src->points). */
DSP_API int32_t dsp_copy(dsp_vec *dst, const dsp_vec *src);
/* dspu_subvec(src, dst, 0, count): the first min(count, points) samples. */
DSP_API int32_t dsp_copy_at_most(dsp_vec *dst, const dsp_vec *src, int32_t count);
/* Copy samples start .. start+count-1 (clamped to the source) into dst, which
 * takes the source's delta and complex flag.  dst may be src (keeps a
 * sub-range in place).  0 or -1. */
DSP_API int32_t dspu_subvec(const dsp_vec *src, dsp_vec *dst, int32_t start, int32_t count);
/* Append src's samples after dst's; a complex src widens a real dst first
 * (real samples become x + 0i).  dst's delta is kept.  dst may be src: the
 * result is the record twice.  0 or -1. */
DSP_API int32_t dsp_append(dsp_vec *dst, const dsp_vec *src);
/* Compare with tolerance t: -1 (returned) when points differ, else writes
 * -1/0/1 to *result (delta first, then samples in storage order; a real
 * operand against a complex one counts as imaginary 0; |d| <= t and NaN
 * differences count as equal) and returns 0. */
DSP_API int32_t dsp_cmp(const dsp_vec *a, const dsp_vec *b, double t, int32_t *result);

/* ---- Two-operand family ------------------------------------------------
 * (a, b, dst): dst may be a or b.  Equal points required (except add/sub,
 * which zero-pad the shorter operand); dst gets points of a, delta
 * (a.delta + b.delta)/2, complex when either operand is.  A real operand
 * mixed with a complex one counts as imaginary 0.  0 or -1; on a shape
 * mismatch nothing is written.  1e+100 stands for an infinite result. */
DSP_API int32_t dspb_add(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
DSP_API int32_t dspb_sub(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* Complex product. */
DSP_API int32_t dspb_mul(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* a * conj(b). */
DSP_API int32_t dspb_conj_mul(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* a / b.  Division by zero: real/real 0 when a = 0, else +1e+100; with a
 * complex operand 0 + 0i when a is zero, else 1e+100 in both parts. */
DSP_API int32_t dspb_div(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* Sample of smaller / larger size (value for two real operands, squared
 * magnitude otherwise, clamped at 1e+100); ties take b. */
DSP_API int32_t dspb_min(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
DSP_API int32_t dspb_max(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* Exponential averaging step: b + w (a - b). */
DSP_API int32_t dspb_avg_add(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, double w);
/* re + j im from two real records of equal length (else -1). */
DSP_API int32_t dspb_ritoc(const dsp_vec *re, const dsp_vec *im, dsp_vec *dst);
/* Polynomial product (full linear convolution): na + nb - 1 points (0 when
 * either is empty); lengths may differ. */
DSP_API int32_t dspb_pmul(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* Interleave: dst[2i] = a[i], dst[2i+1] = b[i]; equal points required;
 * 2 * points samples, delta (a.delta + b.delta) / 4. */
DSP_API int32_t dspb_inter(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);
/* Sum of a[i] * b[i] (no conjugation) into a one-point dst (complex when
 * either operand is); dst's delta is left alone. */
DSP_API int32_t dspbs_dot(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);

DSP_END_DECLS

#endif
