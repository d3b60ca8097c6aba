// Table interpolation: zero-order hold, linear, three-point quadratic and
// cubic spline, with optional clamping outside the table.  The output
// abscissae are walked in order and the table position only moves forward.
#include <cmath>

#include "dsp/core/scratch.h"

namespace {

enum Method { kHold = 0, kLinear = 1, kQuadratic = 3, kSpline = 5 };
constexpr int32_t kClampBit = 16;

struct Table {
    const double *x, *y, *y2;
    int32_t n;
};

// Three-point Lagrange value about centre c.
bool quadratic(const Table &tb, int32_t c, double t, double *value) {
    const double *x = tb.x, *y = tb.y;
    const double h0 = x[c] - x[c - 1], h1 = x[c + 1] - x[c], d = t - x[c];
    const double den = (h0 + h1) * h1 * h0;
    if (den == 0.0) return false;
    *value =
        (y[c - 1] * (d - h1) * h1 * d - y[c] * (d - h1) * (h0 + h1) * (h0 + d) + y[c + 1] * h0 * d * (h0 + d)) / den;
    return true;
}

// Fills yo[0 .. count) from the table; -1 when a zero-width interval is met
// (outputs written so far stay).
int32_t walk(const Table &tb, const double *xo, double *yo, int32_t count, int32_t mode) {
    const double *x = tb.x, *y = tb.y;
    const int32_t n = tb.n;
    const int32_t method = mode & 7;
    const bool clamp = (mode & kClampBit) != 0;
    int32_t k = 1;
    // Moves k to the smallest index >= 1 with x[k] > t (at most n - 1),
    // checking every interval it passes and the one it lands in.
    auto locate = [&](double t) {
        while (k < n - 1 && x[k] <= t) {
            if (x[k] - x[k - 1] == 0.0) return false;
            ++k;
        }
        return x[k] - x[k - 1] != 0.0;
    };
    if (method != kHold && method != kLinear && method != kQuadratic && method != kSpline) {
        // No interpolation: every output is the table value at the first
        // output's position (clamping does not apply).
        if (count > 0 && !locate(xo[0])) return -1;
        for (int32_t i = 0; i < count; ++i) yo[i] = y[k];
        return 0;
    }
    // Quadratic centre: from the first output's position, set at its
    // evaluation; a first output clamped below the table has position 1.
    int32_t centre = method == kQuadratic && clamp && count > 0 && xo[0] < x[0] ? 1 : -1;
    for (int32_t i = 0; i < count; ++i) {
        const double t = xo[i];
        if (clamp && t < x[0]) {
            yo[i] = y[0];
            continue;
        }
        if (t >= x[n - 1] && (method == kHold || clamp)) {
            for (; i < count; ++i) yo[i] = y[n - 1];
            return 0;
        }
        if (!locate(t)) return -1;
        const double lo = x[k - 1], hi = x[k];
        switch (method) {
            case kHold:
                yo[i] = y[k - 1];
                break;
            case kLinear:
                yo[i] = ((hi - t) * y[k - 1] + (t - lo) * y[k]) / (hi - lo);
                break;
            case kQuadratic: {
                if (centre < 0) {
                    centre = k;
                    if (k > 1 && t - lo < hi - t) --centre;
                    if (centre > n - 2) centre = n - 2;
                }
                while (centre < n - 2 && std::fabs(x[centre + 1] - t) < std::fabs(x[centre] - t)) ++centre;
                if (!quadratic(tb, centre, t, &yo[i])) return -1;
                break;
            }
            default: {
                const double h = hi - lo, a = hi - t, b = t - lo;
                yo[i] = ((a * a / h - h) * a * tb.y2[k - 1] + (b * b / h - h) * b * tb.y2[k]) / 6.0 +
                        (a * y[k - 1] + b * y[k]) / h;
                break;
            }
        }
    }
    return 0;
}

int32_t interpolate(const dsp_vec *xv, const dsp_vec *yv, const dsp_vec *y2v, const dsp_vec *xo, dsp_vec *yo,
                    int32_t mode) {
    const int32_t n = dsp::count_of(xv);
    if (xv->complex || yv->complex || xo->complex || yv->points != xv->points) return -1;
    int32_t method = mode & 7;
    if ((method == 3 || method == 7) && n < 3) {
        mode = (mode & ~7) | kLinear;
        method = kLinear;
    }
    if (method == kSpline && (y2v->complex || y2v->points != xv->points)) return -1;
    // An output sharing storage with an input is built apart and copied at
    // the end, so no input is overwritten while it is read.
    const bool apart = yo == xv || yo == yv || yo == y2v || yo == xo || dsp::shares(yo, xv) || dsp::shares(yo, yv) ||
                       (method == kSpline && dsp::shares(yo, y2v)) || dsp::shares(yo, xo);
    dsp::ScopedVec temp;
    dsp_vec *dst = apart ? temp.get() : yo;
    const int32_t count = dsp::count_of(xo);
    dst->points = count;
    dst->complex = 0;
    dst->delta = xo->delta;
    int32_t status = dsp_alloc(dst);
    if (status == 0) {
        const double *x = xv->data, *y = yv->data;
        double *out = dst->data;
        if (n < 1) {
            for (int32_t i = 0; i < count; ++i) out[i] = 0.0;
        } else if (n == 1) {
            for (int32_t i = 0; i < count; ++i) {
                const double d = xo->data[i] - x[0];
                out[i] = method == kSpline ? 0.5 * y2v->data[0] * d * d + y[0] : y[0];
            }
        } else {
            const Table tb{x, y, method == kSpline ? y2v->data : nullptr, n};
            status = walk(tb, xo->data, out, count, mode);
        }
    }
    if (apart && status == 0) status = dsp_copy(yo, temp.get());
    return status;
}

}  // namespace

extern "C" {

DSP_API int32_t dsp_interp(const dsp_vec *x, const dsp_vec *y, const dsp_vec *y2, const dsp_vec *xo, dsp_vec *yo,
                           int32_t mode) {
    const bool spline = (mode & 7) == kSpline;
    if (!dsp::readable(x) || !dsp::readable(y) || !dsp::readable(xo) || !yo || (spline && y2 && !dsp::readable(y2)))
        return -1;
    if (!spline || y2) return interpolate(x, y, y2, xo, yo, mode);
    // No second derivatives given: a not-a-knot spline into a temporary.
    dsp::ScopedVec own;
    const int32_t status = dspb_cspline_2d(x, y, own.get(), 0.0, 0.0, 0, 0);
    return status == 0 ? interpolate(x, y, own.get(), xo, yo, mode) : status;
}

DSP_API int32_t dsp_cspline(const dsp_vec *x, const dsp_vec *y, const dsp_vec *y2, const dsp_vec *xo, dsp_vec *yo) {
    return dsp_interp(x, y, y2, xo, yo, kSpline);
}

}  // extern "C"
