// Fit of a flat metal-backed layer (material parameter and thickness) to a
// measured reflection coefficient.  The model runs in 32-bit floats, with
// the 64-bit library functions for roots, exponentials and trigonometry.
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/verira.h"

namespace {

using dsp::kPi;

constexpr int kMaxPoints = 1024;
constexpr int kMaxTables = 20;
constexpr float kMilToMetre = 2.54e-05f;
constexpr float kOneOver29 = 0.03448275849223137f;
constexpr float kParameterTolerance = 0.0010000000474974513f;

struct Cf {
    float re, im;
};
Cf operator+(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
Cf operator-(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
Cf operator*(Cf a, Cf b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Cf operator*(float s, Cf a) { return {s * a.re, s * a.im}; }
float norm(Cf a) { return a.re * a.re + a.im * a.im; }
// Re(conj(a) b).
float dot(Cf a, Cf b) { return a.re * b.re + a.im * b.im; }

// Division that gives 0 for a zero divisor, as the model wants for its
// degenerate cases.
Cf operator/(Cf a, Cf b) {
    if (b.re == 0.0f && b.im == 0.0f) return {0.0f, 0.0f};
    if (std::fabs(b.im) < std::fabs(b.re)) {
        const float r = b.im / b.re, w = b.re + r * b.im;
        return {(a.re + a.im * r) / w, (a.im - a.re * r) / w};
    }
    const float r = b.re / b.im, w = b.im + r * b.re;
    return {(a.re * r + a.im) / w, (a.im * r - a.re) / w};
}

// Principal square root.
Cf csqrt(Cf z) {
    const double re = z.re, im = z.im;
    const double a = std::sqrt((std::hypot(re, im) + std::fabs(re)) / 2.0);
    if (a == 0.0) return {0.0f, 0.0f};
    if (re >= 0.0) return {static_cast<float>(a), static_cast<float>(im / (2.0 * a))};
    return {static_cast<float>(std::fabs(im) / (2.0 * a)), static_cast<float>(std::copysign(a, im))};
}

Cf cexp(Cf z) {
    const double m = std::exp(static_cast<double>(z.re));
    return {static_cast<float>(m * std::cos(static_cast<double>(z.im))),
            static_cast<float>(m * std::sin(static_cast<double>(z.im)))};
}

// Natural cubic spline: second derivatives y2 of the points (x, y), from
// the tridiagonal system of the interior points with y2 = 0 at both ends.
void spline_natural(const float *x, const float *y, int n, float *y2) {
    float u[kMaxTables];
    y2[0] = u[0] = 0.0f;
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float slope_change = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * slope_change / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0f;
    for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

float spline_at(const float *x, const float *y, const float *y2, int n, float p) {
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (x[mid] > p)
            hi = mid;
        else
            lo = mid;
    }
    const float h = x[hi] - x[lo];
    const float a = (x[hi] - p) / h, b = (p - x[lo]) / h;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
}

// Working storage of the call (one call at a time in the process).
struct Work {
    float y2[4][kMaxPoints][kMaxTables];  // eps re, eps im, mu re, mu im
    Cf measured[kMaxPoints];
    float k0[kMaxPoints];
    const float (*table[4])[kMaxTables];
    const float *x;
    int n, m;
    float eta0;
    float d_min, d_max;
    int32_t evaluations;
};
Work g_work;

struct Residual {
    float r, g1, g2;
};

// R(p, d) with the Newton sums: G1 = sum Re(conj(G') (G - Gm)),
// G2 = sum |G'|^2 + Re(conj(G'') (G - Gm)).  Normal incidence, the
// impedance of polarisation mode 2 (Z = eta kz / k, Z0 = eta0).
Residual residual(Work &w, float p, float d) {
    ++w.evaluations;
    Residual out = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < w.n; ++i) {
        float v[4];
        for (int t = 0; t < 4; ++t) v[t] = spline_at(w.x, w.table[t][i], w.y2[t][i], w.m, p);
        const Cf eps = {v[0], v[1]}, mu = {v[2], v[3]};
        const Cf eta = w.eta0 * csqrt(mu / eps);
        const Cf k = w.k0[i] * csqrt(eps * mu);
        const Cf kz = csqrt(k * k);  // sin(theta) = 0
        const Cf z = eta * kz / k;
        const Cf z0 = {w.eta0, 0.0f};
        const Cf r = (z - z0) / (z + z0);
        const Cf e = cexp(Cf{0.0f, -2.0f} * kz * Cf{d, 0.0f});
        const Cf one = {1.0f, 0.0f};
        const Cf den = one - r * e;
        const Cf g = (r - e) / den;
        const Cf diff = g - w.measured[i];
        const Cf one_r2 = one - r * r;
        const Cf g1 = (Cf{0.0f, 2.0f} * kz * e * one_r2) / (den * den);
        const Cf g2 = (4.0f * (kz * kz) * one_r2 * e * (one + r * e)) / (den * den * den);
        out.r += norm(diff);
        out.g1 += dot(g1, diff);
        out.g2 += norm(g1) + dot(g2, diff);
    }
    return out;
}

struct Point {
    float p, d, r;
};

// Newton fit of the thickness at parameter p from guess g (0: the best of
// 30 evenly spaced thicknesses).  The residual is that of the last pass,
// at that pass's starting thickness.
Point fit_thickness(Work &w, float p, float g) {
    if (g == 0.0f) {
        float best = 0.0f;
        for (int k = 0; k < 30; ++k) {
            const float d = w.d_min + static_cast<float>(k) * (w.d_max - w.d_min) * kOneOver29;
            const float r = residual(w, p, d).r;
            if (k == 0 || r < best) {
                best = r;
                g = d;
            }
        }
    }
    float d = g, d_new = g, r = 0.0f;
    for (int pass = 0; pass < 10; ++pass) {
        const Residual s = residual(w, p, d);
        r = s.r;
        d_new = d - s.g1 / s.g2;
        // A step that is not finite stops at the current thickness.
        if (!std::isfinite(d_new)) {
            d_new = d;
            break;
        }
        if (d_new < w.d_min) {
            d_new = w.d_min;
            break;
        }
        if (d_new > w.d_max) {
            d_new = w.d_max;
            break;
        }
        if (std::fabs((d_new - d) / d_new) < 0.001f) break;
        d = d_new;
    }
    return {p, d_new, r};
}

// Strictly better, with NaN worse than any number.
bool better(float a, float b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

void no_result(tfmin_result *res) {
    const float nan = std::nanf("");
    res->best_parameter = res->best_thickness = res->best_error = nan;
    res->grid_error = nan;
    res->evaluations = 0;
    res->grid_index = -1;
}

bool set_up(Work &w, const tfmin_tables *tab, const tfmin_measurement *meas) {
    w.n = tab->point_count;
    w.m = tab->table_count;
    if (w.n < 1 || w.n > kMaxPoints || w.m < 2 || w.m > kMaxTables || meas->grid_count < 2) return false;
    w.x = tab->table_reserved;
    for (int j = 0; j + 1 < w.m; ++j)
        if (!(w.x[j + 1] > w.x[j]) || !std::isfinite(w.x[j]) || !std::isfinite(w.x[j + 1])) return false;
    const float pi = static_cast<float>(kPi);
    const float mu0 = 4e-07f * pi;
    const float c = static_cast<float>(1.0 / std::sqrt(static_cast<double>(mu0 * 8.854e-12f)));
    w.eta0 = static_cast<float>(std::sqrt(static_cast<double>(mu0 * 1.129433e11f)));
    w.table[0] = tab->eps_re;
    w.table[1] = tab->eps_im;
    w.table[2] = tab->mu_re;
    w.table[3] = tab->mu_im;
    for (int i = 0; i < w.n; ++i) {
        const double ph = static_cast<double>(meas->phase[i] * pi / 180.0f);
        w.measured[i] = {static_cast<float>(meas->magnitude[i] * std::cos(ph)),
                         static_cast<float>(meas->magnitude[i] * std::sin(ph))};
        w.k0[i] = 2.0f * pi * meas->measurement_reserved.frequency_ghz[i] * 1e9f / c;
        for (int t = 0; t < 4; ++t) spline_natural(w.x, w.table[t][i], w.m, w.y2[t][i]);
    }
    w.evaluations = 0;
    w.d_min = meas->thickness_min * kMilToMetre;
    w.d_max = meas->thickness_max * kMilToMetre;
    return true;
}

}  // namespace

extern "C" {

DSP_API void tfmin(const tfmin_tables *tables, const tfmin_measurement *measurement, tfmin_result *result) {
    if (!result) return;
    Work &w = g_work;
    if (!tables || !measurement || !set_up(w, tables, measurement)) {
        no_result(result);
        return;
    }
    // The grid; keep the best point and its two neighbours.
    const int32_t grid = measurement->grid_count;
    const float x0 = w.x[0], step = (w.x[w.m - 1] - x0) / static_cast<float>(grid - 1);
    Point prev = {0, 0, 0}, left = {0, 0, 0}, centre = {0, 0, 0}, right = {0, 0, 0};
    int32_t best = 0;
    float guess = 0.0f;
    for (int32_t k = 0; k < grid; ++k) {
        const Point cur = fit_thickness(w, x0 + static_cast<float>(k) * step, guess);
        if (k == 0 || better(cur.r, centre.r)) {
            best = k;
            left = prev;
            centre = cur;
        } else if (k == best + 1) {
            right = cur;
        }
        prev = cur;
        guess = cur.d > w.d_min && cur.d < w.d_max ? cur.d : 0.0f;
    }
    result->grid_error = centre.r;
    result->grid_index = best;

    // Refine the bracket around an inner best point.
    if (best > 0 && best < grid - 1) {
        for (int pass = 0; pass < 10; ++pass) {
            const Point lm = fit_thickness(w, (left.p + centre.p) / 2, (left.d + centre.d) / 2);
            const Point rm = fit_thickness(w, (centre.p + right.p) / 2, (centre.d + right.d) / 2);
            const Point five[5] = {left, lm, centre, rm, right};
            int b = 0;
            for (int i = 1; i < 5; ++i)
                if (better(five[i].r, five[b].r)) b = i;
            if (b == 0) b = 1;
            if (b == 4) b = 3;
            left = five[b - 1];
            centre = five[b];
            right = five[b + 1];
            if (std::fabs((right.p - left.p) / centre.p) < kParameterTolerance) break;
        }
    }
    result->best_parameter = centre.p;
    result->best_thickness = centre.d;
    result->best_error = centre.r;
    result->evaluations = w.evaluations;
}

}  // extern "C"
