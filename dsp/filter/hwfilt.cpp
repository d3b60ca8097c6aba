// The fixed recursive cascade H(z) = [N(z) / (1 + 0.5 z^-2)]^4 with
// N(z) = 0.25 + 0.5 z^-1 + 0.5 z^-2 + 0.25 z^-3: unit gain at zero
// frequency, fourfold zeros at 1/2 and 1/3 of the sample rate.
#include "dsp/filter/history.h"

namespace {

constexpr int32_t kState = 12;  // a, y1, y2, y3, each at n-1, n-2, n-3

// One part (real, or the real or imaginary parts of complex samples, at
// stride w) through the cascade; s holds the 12 state values at stride w.
// Output n is written after input n is read, so y may be x.
void cascade(const double *x, double *y, int64_t n, int w, double *s) {
    double a1 = s[0 * w], a2 = s[1 * w], a3 = s[2 * w];
    double p1 = s[3 * w], p2 = s[4 * w], p3 = s[5 * w];
    double q1 = s[6 * w], q2 = s[7 * w], q3 = s[8 * w];
    double r1 = s[9 * w], r2 = s[10 * w], r3 = s[11 * w];
    for (int64_t i = 0; i < n; ++i) {
        const double a = x[i * w] - 0.5 * a2;
        const double p = 0.25 * (a + a3) + 0.5 * (a1 + a2) - 0.5 * p2;
        const double q = 0.25 * (p + p3) + 0.5 * (p1 + p2) - 0.5 * q2;
        const double r = 0.25 * (q + q3) + 0.5 * (q1 + q2) - 0.5 * r2;
        y[i * w] = 0.25 * (r + r3) + 0.5 * (r1 + r2);
        a3 = a2, a2 = a1, a1 = a;
        p3 = p2, p2 = p1, p1 = p;
        q3 = q2, q2 = q1, q1 = q;
        r3 = r2, r2 = r1, r1 = r;
    }
    const double out[kState] = {a1, a2, a3, p1, p2, p3, q1, q2, q3, r1, r2, r3};
    for (int k = 0; k < kState; ++k) s[k * w] = out[k];
}

}  // namespace

extern "C" {

DSP_API int32_t dspd_hwfilt(const dsp_vec *in, dsp_vec *out, const void *reserved, dsp_vec *hist) {
    if (reserved || !dsp::readable(in) || !out || !dsp::history_ok(hist)) return -1;
    if (!hist) hist = dsp::cascade_history();
    if (dsp::history_fit(hist, in->delta, in->complex, kState) < 0) return -1;
    const int64_t n = dsp::count_of(in);
    dsp::StreamOut so;
    int32_t status = dsp::stream_out_begin(&so, out, {hist}, static_cast<int32_t>(n), in->complex, in->delta, in);
    if (status < 0) return dsp::stream_out_end(&so, status);
    const int w = dsp::width(in);
    for (int c = 0; c < w; ++c) cascade(in->data + c, so.dst->data + c, n, w, hist->data + c);
    return dsp::stream_out_end(&so, 0);
}

DSP_API int32_t dspi_hwfilt(dsp_vec *v, const void *reserved) { return dspd_hwfilt(v, v, reserved, nullptr); }

}  // extern "C"
