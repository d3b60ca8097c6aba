// Interpolation of complex data along circular arcs.
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/verira.h"

using dsp::Cx;
using dsp::cx_at;
using dsp::cx_put;

namespace {

constexpr double kEps = 1.1920928955078125e-07;
constexpr double kNudge = 2.220446049250313e-16;
constexpr double kStraightArc = 0.00087266;  // about 0.05 degree

// Abscissae are compared as whole numbers: the integer part, plus one when
// the fraction exceeds one half.
double whole(double v) {
    double ip;
    const double frac = std::modf(v + kNudge, &ip);
    return frac > 0.5 ? ip + 1.0 : ip;
}

// 1 increasing, -1 decreasing (equal neighbours allowed), 0 neither (or NaN).
int direction(const double *v, int32_t n) {
    if (v[0] <= v[n - 1]) {
        for (int32_t i = 0; i + 1 < n; ++i)
            if (!(v[i + 1] >= v[i])) return 0;
        return 1;
    }
    if (v[0] > v[n - 1]) {
        for (int32_t i = 0; i + 1 < n; ++i)
            if (!(v[i + 1] <= v[i])) return 0;
        return -1;
    }
    return 0;
}

// The input as an increasing series: a decreasing one is read backwards
// (instead of being copied reversed, which needs no allocation).
struct Series {
    const double *x, *y;
    int32_t n;
    bool reversed;
    int32_t at(int32_t k) const { return reversed ? n - 1 - k : k; }
    double xk(int32_t k) const { return x[at(k)]; }
    Cx yk(int32_t k) const { return cx_at(y, at(k)); }

    // First index from lo on whose whole abscissa is at least t.
    int32_t lower_bound(int32_t lo, double t) const {
        int32_t hi = n;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (whole(xk(mid)) < t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

// Centre of the circle through three points from the perpendicular
// bisectors of p1p2 and p2p3, with the imaginary parts nudged apart for
// the slopes so that no slope is infinite.
Cx circle_centre(Cx p1, Cx p2, Cx p3) {
    double y2 = p2.im, y3 = p3.im;
    if (std::fabs(y2 - p1.im) < kEps) y2 = p1.im + kEps;
    if (std::fabs(y3 - y2) < kEps) y3 = y2 + kEps;
    const double m12 = (p1.re - p2.re) / (y2 - p1.im);
    double m23 = (p2.re - p3.re) / (y3 - y2);
    const double b12 = (p1.im + p2.im) / 2 - m12 * (p1.re + p2.re) / 2;
    const double b23 = (p2.im + p3.im) / 2 - m23 * (p2.re + p3.re) / 2;
    if (std::fabs(m23 - m12) < kEps) m23 = m12 + kEps;
    const double cim = (b23 * m12 - b12 * m23) / (m12 - m23);
    const double cre = std::fabs(m12) >= kEps ? (cim - b12) / m12 : (b12 - b23) / m23;
    return {cre, cim};
}

Cx straight(const Series &s, int32_t k, double t) {
    const double dx = s.xk(k) - s.xk(k - 1);
    const Cx a = s.yk(k - 1), b = s.yk(k);
    const Cx slope = {(b.re - a.re) / dx, (b.im - a.im) / dx};
    return {slope.re * t + (b.re - s.xk(k) * slope.re), slope.im * t + (b.im - s.xk(k) * slope.im)};
}

// The value at whole abscissa t inside the interval k-1 .. k.
Cx interpolate(const Series &s, int32_t k, double t) {
    // Two points have no circle: the straight line.
    if (s.n < 3) return straight(s, k, t);
    const double f = (t - s.xk(k - 1)) / (s.xk(k) - s.xk(k - 1));
    const bool last = k == s.n - 1;
    const int32_t first = last ? k - 2 : k - 1;
    const Cx p1 = s.yk(first), p2 = s.yk(first + 1), p3 = s.yk(first + 2);
    const Cx c = circle_centre(p1, p2, p3);
    const double t1 = std::atan2(p1.im - c.im, p1.re - c.re);
    const double t2 = std::atan2(p2.im - c.im, p2.re - c.re);
    const double t3 = std::atan2(p3.im - c.im, p3.re - c.re);
    const double delta = last ? t3 - t2 : t2 - t1;
    const double alpha = std::asin(std::sin(delta)) * f;
    if (std::fabs(alpha) <= kStraightArc) return straight(s, k, t);
    const Cx from = s.yk(k - 1);
    return c + Cx{std::cos(alpha), std::sin(alpha)} * (from - c);
}

}  // namespace

extern "C" {

DSP_API int32_t CircularInterpolation(int32_t n, const double *x, const double *y, int32_t m, const double *xo,
                                      double *yo, int32_t *status) {
    if (n < 1 || !x || !y) return -1;
    if (m <= 0) {
        if (status) *status = 0;
        return 1;
    }
    if (!xo || !yo) return -1;
    const int dir = direction(x, n);
    if (dir == 0) return -1;
    const Series s{x, y, n, dir < 0};
    const double lo = s.xk(0), hi = s.xk(n - 1);
    for (int32_t j = 0; j < m; ++j)
        if (!(xo[j] >= lo && xo[j] <= hi)) return -2;

    // Increasing outputs resume the search just below the previous one.
    const bool resume = direction(xo, m) == 1;
    int32_t from = 0, exact = 0;
    for (int32_t j = 0; j < m; ++j) {
        const double t = whole(xo[j]);
        int32_t k = s.lower_bound(resume ? from : 0, t);
        if (k > 0 && whole(s.xk(k - 1)) >= t) k = s.lower_bound(0, t);
        if (k >= n) k = n - 1;  // cannot happen after the range check
        Cx v;
        if (whole(s.xk(k)) == t || k == 0) {
            v = s.yk(k);
            ++exact;
        } else {
            v = interpolate(s, k, t);
        }
        cx_put(yo, j, v);
        from = k > 0 ? k - 1 : 0;
    }
    const int32_t core = exact == m ? 0 : 1;
    if (status) *status = core;
    return core == 0 ? 1 : 0;
}

}  // extern "C"
