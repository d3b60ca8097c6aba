// Element-wise members that look along the record: running sums and
// differences, the polynomial derivative, phase unwrapping, level crossings
// and the cosine adder.
#include <cmath>

#include "dsp/core/sample_map.h"
#include "dsp/core/tone.h"

namespace {

using dsp::kPi;
using dsp::kTwoPi;

// x unwrapped against the reference r: a jump x - r outside [-pi, pi] is
// folded into it and the result is r plus the folded jump; a sample whose
// jump is already inside stays exactly as it is.
double unwrap_one(double x, double r) {
    const double d = x - r;
    if (!(d > kPi || d < -kPi)) return x;
    double f = std::fmod(d, kTwoPi);
    if (f > kPi)
        f -= kTwoPi;
    else if (f < -kPi)
        f += kTwoPi;
    return r + f;
}

// Unwraps x[0 .. n-1] in place against the mean of the last m outputs (of
// all outputs so far while fewer than m exist; 0 for the first sample).
// m = 1 uses the previous output itself rather than a running sum, whose
// rounding would drift along a long record.
void unwrap_against_mean(double *x, int32_t n, int32_t m) {
    if (m == 1) {
        double prev = 0.0;
        for (int32_t i = 0; i < n; ++i) prev = x[i] = unwrap_one(x[i], prev);
        return;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t have = i < m ? i : m;
        const double ref = have > 0 ? sum / have : 0.0;
        x[i] = unwrap_one(x[i], ref);
        sum += x[i];
        if (i >= m) sum -= x[i - m];
    }
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_integ(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = dsp::count_of(v);
    const int w = dsp::width(v);
    const double delta = v->delta;
    double *x = v->data;
    for (int part = 0; part < w; ++part) {
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            sum += x[i * w + part];
            x[i * w + part] = delta * sum;
        }
    }
    return 0;
}

DSP_API int32_t dspi_differ(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = dsp::count_of(v);
    const int w = dsp::width(v);
    // 1/delta, 1e+100 for 0 and +-1e+100 where the quotient overflows (a
    // subnormal delta).
    const double f = v->delta == 0.0 ? dsp::kHuge : dsp::huge_if_inf(1.0 / v->delta);
    double *x = v->data;
    for (int part = 0; part < w; ++part) {
        double prev = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const double cur = x[i * w + part];
            x[i * w + part] = (cur - prev) * f;
            prev = cur;
        }
    }
    return 0;
}

DSP_API int32_t dspi_pdiffer(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = dsp::count_of(v);
    if (n == 0) return 0;
    const int w = dsp::width(v);
    double *x = v->data;
    for (int32_t k = 1; k < n; ++k)
        for (int part = 0; part < w; ++part) x[(k - 1) * w + part] = k * x[k * w + part];
    v->points = n - 1;
    return 0;
}

DSP_API int32_t dspi_unwrap(dsp_vec *v) { return dspi_unwrap_wnd(v, 1); }

// m = 0 keeps the reference at 0 (every sample folded on its own); m = 1 is
// the plain unwrap against the previous output.
DSP_API int32_t dspi_unwrap_wnd(dsp_vec *v, int32_t m) {
    if (!dsp::readable(v)) return -1;
    if (m < 0 || v->complex) return -1;
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    if (m == 0) {
        for (int32_t i = 0; i < n; ++i) x[i] = unwrap_one(x[i], 0.0);
        return 0;
    }
    unwrap_against_mean(x, n, m);
    return 0;
}

DSP_API int32_t dspi_edge(dsp_vec *v, int32_t options, double level) {
    if (!dsp::readable(v)) return -1;
    if (v->complex) return -1;
    const int32_t n = dsp::count_of(v);
    if (n == 0) return 0;
    const bool rising = (options & 1) != 0;
    const bool falling = (options & 2) != 0;
    double *x = v->data;
    // Crossing k of pair i is written at index k <= i, behind the pair read
    // next, so the walk can run in place.
    int32_t found = 0;
    double p = x[0];
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double c = x[i + 1];
        const bool up = rising && p <= level && c > level;
        const bool down = !up && falling && p >= level && c < level;
        if (up || down) x[found++] = (i + (level - p) / (c - p)) * v->delta;
        p = c;
    }
    v->points = found;
    v->delta = 1.0;
    return 0;
}

DSP_API int32_t dspi_addcos(dsp_vec *v, int32_t options, double f, double a, double phase) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    const double omega = dsp::tone_step(f, v->delta);
    if (!v->complex) {
        dsp::tone_walk(n, omega, phase, [x, a](int32_t i, double c, double) { x[i] += a * c; });
    } else if (options & 1) {
        dsp::tone_walk(n, omega, phase, [x, a](int32_t i, double c, double s) {
            x[2 * i] += a * c;
            x[2 * i + 1] += a * s;
        });
    } else {
        dsp::tone_walk(n, omega, phase, [x, a](int32_t i, double c, double) { x[2 * i] += a * c; });
    }
    return 0;
}

}  // extern "C"
