// Windowing with caller-chosen shape parameters, and the FIR design windows.
// Each call generates its window afresh into a temporary record.
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"
#include "dsp/window/generators.h"

namespace {

// FIR design windows: peak normalised, symmetric, natural order.
constexpr int32_t kFirOptions = DSP_WOPT_NORM_PEAK | DSP_WOPT_SYMMETRIC | DSP_WOPT_NO_ROTATE;
using dsp::kPi;

// Generates the window for v's point count with gen(temporary), multiplies v
// by it and rotates unless the options ask for natural order.
template <class Gen>
int32_t apply_generated(dsp_vec *v, int32_t options, Gen gen) {
    if (!dsp::readable(v)) return -1;
    dsp::ScopedVec w;
    w->points = v->points;
    int32_t rc = dsp_alloc(w.get());
    if (rc == 0) rc = gen(w.get());
    if (rc == 0) {
        w->delta = v->delta;
        rc = dspb_mul(v, w.get(), v);
    }
    if (rc == 0 && (options & DSP_WOPT_NO_ROTATE) == 0) rc = dspi_swap_halves2(v);
    return rc < 0 ? -1 : 0;
}

// Kaiser beta for an FIR whose transition width is b (in units of the
// sample rate): the attenuation the length buys, then the usual fit.
double fir_kaiser_beta(int32_t n, double b) {
    const double a = (n - 1) * b * 14.36 + 7.95;
    if (a < 21.0) return 0.0;
    if (a > 50.0) return 0.1102 * (a - 8.7);
    return 0.5842 * std::exp(0.4 * std::log(a - 21.0)) + 0.07886 * (a - 21.0);
}

// Width factor of the sinc-power FIR window whose product is y.
double fir_sinc_width(double y) {
    if (y == 0.0) return dsp::kHuge;
    if (y <= 1.25) return 0.386 / y + 0.453;
    if (y < 5.0) return 0.774 - 0.0251 * y;
    return 0.648;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_window_kaiser(dsp_vec *v, double beta, int32_t options) {
    return apply_generated(v, options, [&](dsp_vec *w) { return dsp::win::gen_kaiser(w, beta, options); });
}

DSP_API int32_t dspi_window_gauss(dsp_vec *v, double sigma, int32_t options) {
    return apply_generated(v, options, [&](dsp_vec *w) { return dsp::win::gen_gauss(w, sigma, options); });
}

DSP_API int32_t dspi_window_sinc(dsp_vec *v, double a, double p, int32_t options) {
    return apply_generated(v, options, [&](dsp_vec *w) { return dsp::win::gen_sinc(w, a, p, options); });
}

DSP_API int32_t dspi_window_tukey(dsp_vec *v, double r, int32_t options) {
    return apply_generated(v, options, [&](dsp_vec *w) { return dsp::win::gen_tukey(w, r, options); });
}

DSP_API int32_t dspi_window_cos(dsp_vec *v, const dsp_vec *coeffs) {
    if (!dsp::readable(coeffs) || coeffs->complex) return -1;
    const int32_t count = dsp::count_of(coeffs);
    // Peak mode: the plain sum, no normalisation.
    return apply_generated(v, 0, [&](dsp_vec *w) { return dsp::win::gen_cosine(w, coeffs->data, count, 2, 0.0); });
}

DSP_API int32_t dspi_window_fir(dsp_vec *v, int32_t kind, double b) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    switch (kind) {
        case 100:
            if (n <= 0 || b == 0.0) return 0;
            return dspi_window_gauss(v, 1.0 / (n * b * kPi), kFirOptions);
        case 101:
            if (n <= 0) return 0;
            return dspi_window_kaiser(v, fir_kaiser_beta(n, b), kFirOptions);
        case 102: {
            const double c = 0.62;
            return dspi_window_sinc(v, (kPi / 2.0) / c, c * n * b, kFirOptions);
        }
        case 103: {
            const double y = 1.12 * n * b;
            const double c = fir_sinc_width(y);
            return dspi_window_sinc(v, (kPi / 2.0) / c, c * y, kFirOptions);
        }
        default:
            return dspi_window(v, kind, kFirOptions);
    }
}

}  // extern "C"
