// Window scale factors and equivalent noise bandwidth.
#include <cmath>

#include "dsp/core/scratch.h"
#include "dsp/window/catalogue.h"
#include "dsp/window/generators.h"

namespace {

// Peak of the triangle in mode 0 (mean 1) or mode 1 (rms 1).
double triangle_peak(int32_t mode, int32_t n) {
    const double nn = static_cast<double>(n) * n;
    if (mode == DSP_WOPT_NORM_MEAN) return n % 2 == 0 ? 2.0 : 2.0 * nn / (nn + 1.0);
    return std::sqrt(3.0 * nn / (nn + 2.0));
}

// Peak of a cosine-sum kind (or kind 0) in mode 0 or 1: the rows of a kind
// are proportional, so it is a0 / a0 of the peak row, with the exact
// correction for windows too short for their terms (the same factor the
// generator applies to the samples).
double table_peak(int32_t kind, int32_t mode, int32_t n) {
    const dsp::win::CosRow row = dsp::win::cosine_row(kind, mode);
    const dsp::win::CosRow peak = dsp::win::cosine_row(kind, DSP_WOPT_NORM_PEAK);
    return row.a[0] / peak.a[0] * dsp::win::aliasing_factor(row.a, row.count, mode, n);
}

// Scale factor measured on a generated peak-1 window.
int32_t measured_scale(double *out, int32_t kind, int32_t options, int32_t n, double length) {
    const bool mean = (options & DSP_WOPT_NORM_MASK) == DSP_WOPT_NORM_MEAN;
    const int32_t peak_options = (options & (DSP_WOPT_SYMMETRIC | DSP_WOPT_LENGTH)) | DSP_WOPT_NORM_PEAK;
    dsp::ScopedVec w;
    w->points = n;
    int32_t rc = dsp_alloc(w.get());
    if (rc == 0) rc = dsp::win::generate(w.get(), kind, peak_options, length);
    if (rc == 0) {
        double value = mean ? dsp::win::mean_of(w->data, n) : dsp::win::rms_of(w->data, n);
        if (mean && dsp::win::is_flat_top(kind)) value /= dsp::win::mode0_a0(kind);
        *out = value != 0.0 ? 1.0 / value : 0.0;
    }
    return rc < 0 ? -1 : 0;
}

// Both scale factors of an ENBW; -1 when either fails or the rms scale is 0.
int32_t enbw_of(double *out, int32_t kind, int32_t n, double length, int32_t length_option) {
    if (out == nullptr) return -1;
    double s0 = 0.0;
    double s1 = 0.0;
    if (dsp_window2_scale(&s0, kind, length_option, n, length) < 0) return -1;
    if (dsp_window2_scale(&s1, kind, length_option | 1, n, length) < 0) return -1;
    if (s1 == 0.0) return -1;
    const double r = s0 / s1;
    *out = r * r;
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dsp_window2_scale(double *out, int32_t kind, int32_t options, int32_t n, double length) {
    if (out == nullptr) return -1;
    const int32_t mode = options & DSP_WOPT_NORM_MASK;
    if (mode == DSP_WOPT_NORM_PEAK || n < 1) {
        *out = 1.0;
        return 0;
    }
    if (mode == 3) return -1;
    const bool with_length = (options & DSP_WOPT_LENGTH) != 0;
    if (!with_length && kind == 1) {
        *out = triangle_peak(mode, n);
        return 0;
    }
    if (!with_length && kind >= 0 && kind <= 13) {
        *out = table_peak(kind, mode, n);
        return 0;
    }
    if (with_length || (kind >= 1 && kind < dsp::win::kKindCount)) return measured_scale(out, kind, options, n, length);
    return -1;
}

DSP_API int32_t dsp_window_scale(double *out, int32_t kind, int32_t options, int32_t n) {
    if ((options & DSP_WOPT_LENGTH) != 0) return -1;
    return dsp_window2_scale(out, kind, options, n, 0.0);
}

DSP_API int32_t dsp_window_enbw(double *out, int32_t kind, int32_t n) { return enbw_of(out, kind, n, 0.0, 0); }

DSP_API int32_t dsp_window2_enbw(double *out, int32_t kind, int32_t n, double length) {
    return enbw_of(out, kind, n, length, DSP_WOPT_LENGTH);
}

}  // extern "C"
