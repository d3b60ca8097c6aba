// Low-pass and keep every second sample, in one pass: the step that ends
// each octave stage and the fractional stage of the multi-stage resampler.
#ifndef DSP_FILTER_RESAMPLER_HALVE_H
#define DSP_FILTER_RESAMPLER_HALVE_H

#include "dsp/core/internal.h"

namespace dsp {

// The phase stored in a decimator history, as the decimator reads it: value
// + 0.5 converted toward zero; 0 for an empty record and for negative or NaN
// values.
int64_t decimator_phase(const dsp_vec *hist);

// The result of dspd_sfir(in -> tmp, half, odd, symmetric, fir_hist) followed
// by dspd_deci(tmp -> out, 2, deci_hist), with the same histories afterwards,
// the same output shape (complex when in is, delta 2 * in->delta) and the
// same values (each kept sample is summed in the order of the paired direct
// convolution), computing only the samples kept.  work is scratch (it only
// grows); out may be in.  Complex, empty or long (over 60 taps) half filters
// take the two calls themselves, through work.  0 or a negative code.
int32_t halve(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsp_vec *half, int32_t odd, dsp_vec *fir_hist,
              dsp_vec *deci_hist);

}  // namespace dsp

#endif
