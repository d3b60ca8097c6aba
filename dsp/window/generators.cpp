// Window generators: constant, triangle, cosine sum, Kaiser, Gaussian, sinc
// power and Tukey, over the shared centre-out geometry.
#include "dsp/window/generators.h"

#include <cmath>

#include "dsp/core/bessel.h"
#include "dsp/core/complex.h"

namespace dsp::win {
namespace {

using dsp::kTwoPi;
// Running angles are recomputed from the index this often, so that the
// rounding of repeated additions cannot build up over long windows.
constexpr int32_t kRestart = 1024;

// Common preamble: mode 3, a rejected option bit and a complex record fail.
int32_t check(const dsp_vec *w, int32_t options, int32_t rejected) {
    if ((options & DSP_WOPT_NORM_MASK) == 3) return -1;
    if ((options & rejected) != 0) return -1;
    if (w->complex) return -1;
    return 0;
}

// Writes value(x) at every sample, x the distance from the centre, following
// the default or the symmetric geometry.
template <class F>
void sample_geometry(double *w, int32_t n, bool symmetric, F value) {
    const int32_t c = n / 2;
    if (symmetric && n % 2 == 0) {
        for (int32_t j = 0; j < c; ++j) w[c - 1 - j] = w[c + j] = value(j + 0.5);
        return;
    }
    w[c] = value(0.0);
    for (int32_t i = 1; i <= (n - 1) / 2; ++i) w[c - i] = w[c + i] = value(static_cast<double>(i));
    if (n % 2 == 0) w[0] = value(static_cast<double>(c));
}

void scale_values(double *w, int32_t n, double factor) {
    for (int32_t i = 0; i < n; ++i) w[i] *= factor;
}

// Divides by the mean (mode 0) or the rms (mode 1); a zero measure gives a
// window of zeros rather than infinities.  Mode 2 leaves the values.
void normalise_measured(double *w, int32_t n, int32_t mode, double target_mean) {
    if (mode == DSP_WOPT_NORM_PEAK) return;
    const double m = mode == DSP_WOPT_NORM_MEAN ? mean_of(w, n) : rms_of(w, n);
    scale_values(w, n, m != 0.0 ? (mode == DSP_WOPT_NORM_MEAN ? target_mean : 1.0) / m : 0.0);
}

// Sum a_k cos(k theta); the harmonic angles advance by adding theta.
double cos_sum_at(const double *a, int32_t count, double theta) {
    double s = 0.0;
    double angle = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        s += a[k] * std::cos(angle);
        angle += theta;
    }
    return s;
}

// True when k (0 included) is a multiple of n.
bool multiple(int32_t k, int32_t n) { return k % n == 0; }

}  // namespace

// Factors that keep the mean (mode 0) or the rms (mode 1) of a periodic
// cosine sum exact when the window has too few samples for its terms:
// sampled at N points, harmonics whose index is a multiple of N fold onto DC
// and pairs whose sum or difference is a multiple of N interfere.
double aliasing_factor(const double *a, int32_t count, int32_t mode, int32_t n) {
    if (mode == DSP_WOPT_NORM_MEAN && count > n) {
        double dc = 0.0;
        for (int32_t k = 0; k < count; ++k)
            if (multiple(k, n)) dc += a[k];
        return dc != 0.0 ? a[0] / dc : 0.0;
    }
    if (mode == DSP_WOPT_NORM_RMS && 2 * count - 1 > n) {
        double s = 1.0;
        for (int32_t i = 1; i < count; ++i)
            if (multiple(2 * i, n)) s += 0.5 * a[i] * a[i];
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = i + 1; j < count; ++j) {
                if (multiple(j - i, n)) s += a[i] * a[j];
                if (multiple(j + i, n)) s += a[i] * a[j];
            }
        }
        return s > 0.0 ? 1.0 / std::sqrt(s) : 0.0;
    }
    return 1.0;
}

double mean_of(const double *w, int32_t n) {
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += w[i];
    return s / n;
}

double rms_of(const double *w, int32_t n) {
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += w[i] * w[i];
    return std::sqrt(s / n);
}

int32_t gen_constant(dsp_vec *w, double a0, int32_t options, double length) {
    if (check(w, options, DSP_WOPT_SYMMETRIC) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    int32_t m = dsp::iceil(length);
    if (m < 1) m = 1;
    if (m > n) m = n;
    for (int32_t i = 0; i < n; ++i) w->data[i] = i < m ? a0 : 0.0;
    normalise_measured(w->data, n, options & DSP_WOPT_NORM_MASK, a0);
    return 0;
}

int32_t gen_triangle(dsp_vec *w, int32_t options) {
    if (check(w, options, DSP_WOPT_SYMMETRIC | DSP_WOPT_LENGTH) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    const double nn = static_cast<double>(n) * n;
    double peak = 1.0;
    switch (options & DSP_WOPT_NORM_MASK) {
        case DSP_WOPT_NORM_MEAN:
            peak = n % 2 == 0 ? 2.0 : 2.0 * nn / (nn + 1.0);
            break;
        case DSP_WOPT_NORM_RMS:
            peak = std::sqrt(3.0 * nn / (nn + 2.0));
            break;
        default:
            break;
    }
    const double step = 2.0 * peak / n;
    const int32_t c = n / 2;
    double v = peak;
    w->data[c] = peak;
    for (int32_t i = 1; i <= (n - 1) / 2; ++i) {
        v = i % kRestart == 0 ? peak - i * step : v - step;
        w->data[c - i] = w->data[c + i] = v;
    }
    if (n % 2 == 0) w->data[0] = 0.0;
    return 0;
}

int32_t gen_cosine(dsp_vec *w, const double *a, int32_t count, int32_t options, double length) {
    if (check(w, options, DSP_WOPT_SYMMETRIC) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    const int32_t mode = options & DSP_WOPT_NORM_MASK;
    const bool with_length = (options & DSP_WOPT_LENGTH) != 0;
    double *x = w->data;
    const int32_t c = n / 2;
    double delta = kTwoPi / n;
    int32_t h = (n - 1) / 2;
    if (with_length) {
        delta = length != 0.0 ? kTwoPi / length : 0.0;
        const int32_t half = dsp::ifloor(length) / 2;
        if (half < h) h = half;
    }
    double sum = 0.0;
    for (int32_t k = 0; k < count; ++k) sum += a[k];
    x[c] = sum;
    double theta = 0.0;
    for (int32_t i = 1; i <= h; ++i) {
        theta = i % kRestart == 0 ? i * delta : theta + delta;
        x[c - i] = x[c + i] = cos_sum_at(a, count, theta);
    }
    // A length below N (a NaN length counts as one) confines the window to
    // distance h; an even integer length keeps exactly that many samples.
    const bool shortened = with_length && !(length >= n) && !dsp::nearly_equal(length, n);
    if (shortened) {
        const int32_t m = dsp::ifloor(length);
        if (m != 0 && m % 2 == 0 && dsp::nearly_equal(length, m)) x[c + h] = 0.0;
        for (int32_t i = 0; i < c - h; ++i) x[i] = 0.0;
        for (int32_t i = c + h + 1; i < n; ++i) x[i] = 0.0;
    } else if (n % 2 == 0) {
        x[0] = cos_sum_at(a, count, (h + 1) * delta);
    }
    if (with_length)
        normalise_measured(x, n, mode, count > 0 ? a[0] : 0.0);
    else
        scale_values(x, n, aliasing_factor(a, count, mode, n));
    return 0;
}

int32_t gen_kaiser(dsp_vec *w, double beta, int32_t options) {
    if (check(w, options, DSP_WOPT_LENGTH) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    if (n == 1) {
        w->data[0] = 1.0;
        return 0;
    }
    const int32_t mode = options & DSP_WOPT_NORM_MASK;
    // Beyond these bounds the Bessel values (and their squares for the rms)
    // would overflow.
    const double bound = mode == DSP_WOPT_NORM_RMS ? 230.25850929940458 : 460.51701859880916;
    if (beta > bound || beta < -bound) beta = bound;
    const bool symmetric = (options & DSP_WOPT_SYMMETRIC) != 0;
    const double s = symmetric ? n - 1.0 : static_cast<double>(n);
    sample_geometry(w->data, n, symmetric, [&](double x) {
        const double r = 1.0 - 4.0 * x * x / (s * s);
        return dsp::bessel_i0(beta * std::sqrt(r > 0.0 ? r : 0.0));
    });
    if (mode == DSP_WOPT_NORM_PEAK)
        scale_values(w->data, n, 1.0 / dsp::bessel_i0(beta));
    else
        normalise_measured(w->data, n, mode, 1.0);
    return 0;
}

int32_t gen_gauss(dsp_vec *w, double sigma, int32_t options) {
    if (check(w, options, DSP_WOPT_LENGTH) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    const bool symmetric = (options & DSP_WOPT_SYMMETRIC) != 0;
    if (sigma == 0.0) {
        // Only the centre sample (both middle samples when symmetric and
        // even) survives.
        const double first_off = symmetric && n % 2 == 0 ? 0.5 : 0.0;
        sample_geometry(w->data, n, symmetric, [&](double x) { return x == first_off ? 1.0 : 0.0; });
    } else {
        const double q = 2.0 * sigma * sigma * n * static_cast<double>(n);
        sample_geometry(w->data, n, symmetric, [&](double x) { return std::exp(-x * x / q); });
    }
    normalise_measured(w->data, n, options & DSP_WOPT_NORM_MASK, 1.0);
    return 0;
}

int32_t gen_sinc(dsp_vec *w, double a, double p, int32_t options) {
    if (check(w, options, DSP_WOPT_LENGTH) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    const bool symmetric = (options & DSP_WOPT_SYMMETRIC) != 0;
    const double delta = 2.0 * a / n;
    // Non-positive sinc values have no real power; only the powers whose
    // meaning is plain keep them.
    int negative_rule = 0;  // 0: zero, 1: s, 2: s^2, 3: one
    if (dsp::nearly_equal(p, 1.0))
        negative_rule = 1;
    else if (p == 0.0)
        negative_rule = 3;
    else if (dsp::nearly_equal(p, 2.0))
        negative_rule = 2;
    sample_geometry(w->data, n, symmetric, [&](double x) {
        const double t = x * delta;
        const double s = t == 0.0 ? 1.0 : std::sin(t) / t;
        if (s > 0.0) return std::exp(p * std::log(s));
        if (negative_rule == 1) return s;
        if (negative_rule == 2) return s * s;
        if (negative_rule == 3) return 1.0;
        return 0.0;
    });
    normalise_measured(w->data, n, options & DSP_WOPT_NORM_MASK, 1.0);
    return 0;
}

int32_t gen_tukey(dsp_vec *w, double r, int32_t options) {
    if (check(w, options, DSP_WOPT_LENGTH) < 0) return -1;
    const int32_t n = w->points;
    if (n <= 0) return 0;
    const bool symmetric = (options & DSP_WOPT_SYMMETRIC) != 0;
    const double flat = (1.0 - r) * n / 2.0;
    const double nr = n * r;
    const double omega = nr != 0.0 ? kTwoPi / nr : 0.0;
    sample_geometry(w->data, n, symmetric,
                    [&](double x) { return x <= flat ? 1.0 : 0.5 * (1.0 + std::cos((x - flat) * omega)); });
    // The left edge of the periodic window ends the taper exactly.
    if (!symmetric && n % 2 == 0) w->data[0] = r <= 0.0 ? 1.0 : 0.0;
    normalise_measured(w->data, n, options & DSP_WOPT_NORM_MASK, 1.0);
    return 0;
}

}  // namespace dsp::win
