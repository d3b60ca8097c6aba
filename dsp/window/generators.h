// Window generators.  Each takes a real record whose points is the window
// length N and writes the window into its first N values (the storage must
// already hold them), with the options of the windowing calls: mode
// (options & 3: 0 mean, 1 rms, 2 peak; 3 fails), symmetric sampling 0x4 and
// the length parameter 0x8; other bits are ignored.  0 or -1: mode 3, an
// option the generator rejects, or a complex record.  N <= 0 succeeds with
// nothing to do.
//
// Geometry shared by all of them: the centre is c = floor(N/2); default
// sampling puts c +- i at distance i and, for even N, sample 0 at distance
// N/2 (periodic, as an N-point FFT expects).  Symmetric sampling with even N
// puts c - 1 - j and c + j at distance j + 0.5.
#ifndef DSP_WINDOW_GENERATORS_H
#define DSP_WINDOW_GENERATORS_H

#include "dsp/verira.h"

namespace dsp::win {

// Kind 0 with a length: the first ceil(length) samples (at least 1) are a0,
// the rest 0; rejects 0x4.
int32_t gen_constant(dsp_vec *w, double a0, int32_t options, double length);
// Triangle with peak by mode (mean 1, rms 1 or peak 1); rejects 0x4, 0x8.
int32_t gen_triangle(dsp_vec *w, int32_t options);
// Cosine sum sum a_k cos(k x 2 pi / N) over count coefficients (2 pi / length
// with 0x8, the window then limited to about length samples); rejects 0x4.
// Modes 0 and 1 expect the kind's mode-0 or mode-1 row and correct short
// windows whose terms alias so that the mean or rms stays exact; with 0x8
// they normalise over all N samples.  Mode 2 leaves the values.
int32_t gen_cosine(dsp_vec *w, const double *a, int32_t count, int32_t options, double length);
// Kaiser with shape beta; rejects 0x8.
int32_t gen_kaiser(dsp_vec *w, double beta, int32_t options);
// Gaussian with sigma relative to N; rejects 0x8.
int32_t gen_gauss(dsp_vec *w, double sigma, int32_t options);
// Sinc power with half-width a and power p; rejects 0x8.
int32_t gen_sinc(dsp_vec *w, double a, double p, int32_t options);
// Tukey with taper ratio r; rejects 0x8.
int32_t gen_tukey(dsp_vec *w, double r, int32_t options);

// Factor that keeps the mean (mode 0, row of mode 0) or the rms (mode 1, row
// of mode 1) of an n-point periodic cosine sum exact when n is too small for
// its terms; 1.0 when no term aliases or for mode 2.
double aliasing_factor(const double *a, int32_t count, int32_t mode, int32_t n);

// Mean and root mean square of the first n values (0 for n <= 0).
double mean_of(const double *w, int32_t n);
double rms_of(const double *w, int32_t n);

}  // namespace dsp::win

#endif
