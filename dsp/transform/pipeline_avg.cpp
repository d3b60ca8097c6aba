// One step of trace averaging: linear, hold, harmonic, geometric and
// decimating modes, optionally on powers.
#include "dsp/core/scratch.h"

namespace {

// Weight of the averaging step: a when a >= 0; otherwise a running mean over
// the n records so far, capped at length b once n reaches b with option
// 0x10.
double step_weight(int32_t options, int32_t n, double a, double b) {
    if (a >= 0.0) return a;
    double d = n;
    if ((options & DSP_AVG_CAP_LENGTH) != 0 && b > 0.0 && n >= b) d = b;
    return d == 0.0 ? 1.0 : 1.0 / d;
}

// Modes 4 and 5: the linear step in a transformed domain (reciprocals or
// logarithms).  acc is transformed back whenever it was transformed, also
// when a later step failed.
int32_t transformed_step(const dsp_vec *fresh, dsp_vec *acc, dsp_vec *scratch, double w, int32_t (*forward)(dsp_vec *),
                         int32_t (*back)(dsp_vec *)) {
    const bool have_fresh = dsp_copy(scratch, fresh) >= 0 && forward(scratch) >= 0;
    const bool acc_forward = forward(acc) >= 0;
    bool ok = have_fresh && acc_forward;
    if (ok) ok = dspb_avg_add(scratch, acc, acc, w) >= 0;
    if (acc_forward) ok = back(acc) >= 0 && ok;
    return ok ? 0 : -1;
}

}  // namespace

extern "C" {

DSP_API int32_t dsph_avg(const dsp_vec *fresh, dsp_vec *acc, dsp_vec *scratch, int32_t options, int32_t n,
                         int32_t period, double a, double b) {
    if (!dsp::readable(fresh) || acc == nullptr) return -1;
    // The running result must survive as long as the step needs it, so
    // scratch never works in acc's storage.
    if (scratch != nullptr && (scratch == acc || dsp::shares(scratch, acc))) scratch = nullptr;
    dsp::ScopedVec work(scratch);

    const dsp_vec *in = fresh;
    if ((options & DSP_AVG_POWERS) != 0) {
        if (dspu_magsq(fresh, work.get()) < 0) return -1;
        in = work.get();
    }
    const int32_t mode = options & DSP_AVG_MODE_MASK;
    if (n < 2 || mode == DSP_AVG_COPY) return dsp_copy(acc, in) < 0 ? -1 : 0;

    const double w = step_weight(options, n, a, b);
    int32_t rc = 0;
    switch (mode) {
        case DSP_AVG_LINEAR:
            rc = dspb_avg_add(in, acc, acc, w);
            break;
        case DSP_AVG_MAX_HOLD:
            rc = dspb_max(in, acc, acc);
            break;
        case DSP_AVG_MIN_HOLD:
            rc = dspb_min(in, acc, acc);
            break;
        case DSP_AVG_HARMONIC:
            rc = transformed_step(in, acc, work.get(), w, dspi_recip, dspi_recip);
            break;
        case DSP_AVG_GEOMETRIC:
            rc = transformed_step(in, acc, work.get(), w, dspi_log, dspi_exp);
            break;
        case DSP_AVG_DECIMATE:
            // A period below 1 has no meaning (and n mod 0 none at all).
            if (period < 1) return -1;
            if (period == 1 || n % period == 1) rc = dsp_copy(acc, in);
            break;
        default:
            break;
    }
    return rc < 0 ? -1 : 0;
}

}  // extern "C"
