// Decimation: every M-th sample, with the phase carried between blocks.
#include <cmath>
#include <cstring>

#include "dsp/filter/history.h"

namespace {

// The stored phase: value + 0.5 converted toward zero; negative or NaN
// values count as 0, values beyond any block length are kept as they are.
int64_t stored_phase(const dsp_vec *hist) {
    if (!hist) return 0;
    const double v = hist->data[0] + 0.5;
    if (!(v >= 1.0)) return 0;
    if (v >= 9.0e18) return INT64_MAX;
    return static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

// Output count and next phase are computed in 64 bits, so a factor near
// 2^31 cannot overflow n - o + M - 1.
DSP_API int32_t dspd_deci(const dsp_vec *in, dsp_vec *out, int32_t m, dsp_vec *hist) {
    if (!dsp::readable(in) || !out || !dsp::history_ok(hist)) return -1;
    const int64_t factor = m < 1 ? 1 : m;
    if (dsp::history_fit(hist, in->delta, in->complex, 1) < 0) return -1;
    const int64_t o = stored_phase(hist);
    const int64_t n = dsp::count_of(in);
    int64_t count = 0, next = 0;
    if (o < n) {
        const int64_t span = n - o + factor - 1;
        count = span / factor;
        next = factor - 1 - span % factor;
    } else {
        next = o - n;
    }
    // Output sample k comes from input sample o + kM >= k: in place works.
    dsp::StreamOut so;
    int32_t status = dsp::stream_out_begin(&so, out, {hist}, static_cast<int32_t>(count), in->complex,
                                           in->delta * static_cast<double>(factor), in);
    if (status < 0) return dsp::stream_out_end(&so, status);
    const int w = dsp::width(in);
    const double *x = in->data;
    double *y = so.dst->data;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t i = o + k * factor;
        for (int c = 0; c < w; ++c) y[k * w + c] = x[i * w + c];
    }
    if (hist) {
        hist->data[0] = static_cast<double>(next);
        if (hist->complex) hist->data[1] = 0.0;
    }
    return dsp::stream_out_end(&so, 0);
}

}  // extern "C"
