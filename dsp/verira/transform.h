/* verira: transform family (FFT, real and arbitrary-length DFTs, DCT,
 * Hilbert transform).
 *
 * Conventions shared by every transform here:
 *   forward  X[k] = (1/N) sum_n x[n] e^(-j 2 pi n k / N)
 *   inverse  x[n] =       sum_k X[k] e^(+j 2 pi n k / N)   (no factor)
 *   bins in natural order (bin k at index k; bins above N/2 are negative
 *   frequencies); delta becomes 1/(N * delta), or 1e+100 when delta is 0.
 * Every function works in place on one record and returns 0 or -1.  A length
 * the operation cannot take, or a wrong input kind, returns -1 with the
 * record unchanged; an allocation failure returns -1 and may leave the record
 * partly transformed.  Per-size tables and scratch are cached process-wide
 * (not thread safe) and released by dsp_free_internal.
 */
#ifndef VERIRA_TRANSFORM_H
#define VERIRA_TRANSFORM_H

#include "base.h"

DSP_BEGIN_DECLS

/* Complex FFT of power-of-two length N = points (split radix), in place.
 * direction 0: forward, X[k] = (1/N) sum_n x[n] e^(-j2pi nk/N); any other
 * value: inverse, x[n] = sum_k X[k] e^(+j2pi nk/N), no factor.  Bins in
 * natural order.  delta becomes 1/(N delta) (1e+100 when delta is 0).  A real
 * record is widened to complex first (N >= 2).  N = 1: values untouched (a
 * real record stays real), delta = 1/delta.  -1 when N is not a power of two
 * (0 and negative included; record and delta unchanged) or a table cannot be
 * allocated (record unchanged). */
DSP_API int32_t dspi_fft(dsp_vec *v, int32_t direction);

/* Permute the samples (real values, or complex pairs as units) into
 * bit-reversed index order.  delta unchanged.  -1 when points is not a
 * power of two or the table cannot be allocated. */
DSP_API int32_t dspi_bitrev(dsp_vec *v);

/* dspi_bitrev with every sample (both parts) multiplied by 1/N on the way. */
DSP_API int32_t dspi_bitrev_scale(dsp_vec *v);

/* Real FFT: real input of power-of-two length N -> the half spectrum of
 * N/2 + 1 complex bins X[k] = (1/N) sum x[n] e^(-j2pi nk/N), k = 0 .. N/2 in
 * natural order (points becomes N/2 + 1; N = 1 stays one real point).  delta
 * becomes 1/(N delta) (1e+100 when 0).  -1, record unchanged, for a complex
 * record or a length that is not a power of two (0 included). */
DSP_API int32_t dspi_rfft(dsp_vec *v);

/* Inverse of dspi_rfft: a half spectrum of n bins (bin k at index k) -> the
 * real signal of length N = 2(n - 1): the Hermitian mirror, the unscaled
 * inverse x[n] = sum_k X[k] e^(+j2pi nk/N), real parts kept.  delta becomes
 * 1/(N delta) (1e+100 when 0).  -1, record unchanged, when 2(n - 1) is not a
 * power of two. */
DSP_API int32_t dspi_irfft(dsp_vec *v);

/* DFT of any length N, in place, bins in natural order.  direction 0
 * forward, X[k] = (1/N) sum_n x[n] e^(-j2pi nk/N); 1 inverse, x[n] =
 * sum_k X[k] e^(+j2pi nk/N) without factor (any non-zero value counts as 1).
 * delta becomes 1/(N delta) (1e+100 when 0).  Powers of two go to dspi_fft;
 * other lengths use a chirp-z convolution of power-of-two length M >= 2N - 2
 * (the chirp and the transformed kernel of the last (N, direction) stay
 * cached).  The record becomes complex (N >= 2) and needs room for M complex
 * samples during the call.  N < 2: no arithmetic, delta = 1/delta (1e+100
 * when 0).  -1 when M does not fit a record (record unchanged) or scratch
 * cannot be allocated. */
DSP_API int32_t dspi_dft(dsp_vec *v, int32_t direction);

/* Real DFT of any length N: the half spectrum X[k] = (1/N) sum_n x[n]
 * e^(-j2pi nk/N), k = 0 .. N/2 (N/2 + 1 bins, integer division; the upper
 * bins stay in storage).  delta becomes 1/(N delta) (1e+100 when 0).  Powers
 * of two go to dspi_rfft, other lengths to dspi_dft.  N = 0: points stays 0,
 * delta = 1/delta.  -1, record unchanged, for a complex record. */
DSP_API int32_t dspi_rdft(dsp_vec *v);

/* Inverse real DFT: a half spectrum of n bins -> the real signal of length
 * N = 2(n - 1) + (odd ? 1 : 0): the Hermitian mirror (dspi_orecon), then the
 * unscaled inverse x[n] = sum_k X[k] e^(+j2pi nk/N), real parts kept.  delta
 * becomes 1/(N delta) (1e+100 when 0).  The imaginary parts of bin 0 and of
 * the Nyquist bin only enter the inverse transform, not the mirror.  n <= 1:
 * no mirror, so one bin gives one point whatever odd is.  -1, record
 * unchanged, when the chirp-z length of N does not fit a record. */
DSP_API int32_t dspi_irdft(dsp_vec *v, int32_t odd);

/* Rebuild the full spectrum from a half spectrum of n bins: points becomes
 * m = 2(n - 1) + (odd ? 1 : 0) and X[m - k] = conj(X[k]) (real records:
 * mirrored without conjugation) for k = 1 .. n - 2 (odd 0) or 1 .. n - 1
 * (odd non-zero).  Nothing happens when n <= 1, or n = 2 with odd 0. */
DSP_API int32_t dspi_orecon(dsp_vec *v, int32_t odd);

/* dspi_orecon(v, 0). */
DSP_API int32_t dspi_recon(dsp_vec *v);

/* Discrete cosine transform of a real record of N points.
 * options bit 0x1 clear: X[k] = (1/N) sum_n x[n] cos(pi (2n + 1) k / (2N));
 * bit 0x2 (scaled form): every X[k] times 2 and X[0] further times
 * 0.7071067811865476.  bit 0x1 set: the exact inverse of the forward
 * transform with the same bit 0x2.  Samples and coefficients in natural
 * order.  delta becomes 1/(2N * delta) both ways: 0.5 times the delta the
 * real DFT leaves, so 5e+99 when delta is 0 (N <= 0: 0.5/delta, 1e+100 when
 * 0).  -1, record unchanged, for a complex record. */
DSP_API int32_t dspi_dct(dsp_vec *v, int32_t options);

/* Hilbert transform through the DFT (forward with 1/N, unscaled inverse, so
 * no net factor): bins 1 .. ceil(N/2) - 1 times -j, the negative-frequency
 * bins times +j, DC and (even N) the Nyquist bin set to 0; cos wn -> sin wn.
 * A real record stays real.  delta is kept as it was.  N <= 0: nothing. */
DSP_API int32_t dspi_hilbert(dsp_vec *v);

/* Analytic signal x + j Hilbert(x) through the DFT (no net factor): bins
 * 1 .. floor((N-1)/2) doubled, the negative-frequency bins cleared, DC and
 * (even N) the Nyquist bin kept.  The record becomes complex (N >= 1); delta
 * is kept as it was.  N <= 0: nothing. */
DSP_API int32_t dspi_analytic(dsp_vec *v);

DSP_END_DECLS

#endif
