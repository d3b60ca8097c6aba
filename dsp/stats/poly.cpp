// Polynomials: evaluation, one real or complex root by Laguerre's and
// Newton's iterations, closed-form roots up to degree 5, all roots by
// deflation, roots back to coefficients, and polar to rectangular samples.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dsp/core/scratch.h"
#include "dsp/stats/common.h"

namespace {

using dsp::kHuge;
using dsp::kPi;

constexpr double kEps = 2.220446049250313e-16;       // DBL_EPSILON
constexpr double kLooseEps = 8.881784197001252e-16;  // 4 DBL_EPSILON, for runs out of steps

using dsp::Cx;
using dsp::cx_abs;
using dsp::magsq;

// a / b as a conj(b) / |b|^2, with 1/|b|^2 taken as 1e+100 for a vanishing b.
inline Cx quot(Cx a, Cx b) {
    const double q = magsq(b);
    const double w = q < DBL_MIN ? kHuge : 1.0 / q;
    return {(a.re * b.re + a.im * b.im) * w, (a.im * b.re - a.re * b.im) * w};
}

// Square root with half the argument's angle; the magnitude is limited to
// 1e+50 when a part of the argument lies beyond 1e+100.
Cx csqrt(Cx d) {
    const bool big = std::fabs(d.re) > kHuge || std::fabs(d.im) > kHuge;
    const double mag = big ? 1e50 : std::sqrt(cx_abs(d));
    const double ang = 0.5 * std::atan2(d.im, d.re);
    return {mag * std::cos(ang), mag * std::sin(ang)};
}

// A real coefficient as a T (a Cx with imaginary part 0).
template <class T>
T lift(double c) {
    return T{c, 0.0};
}
template <>
double lift<double>(double c) {
    return c;
}

// p, p' and p'' at x (double or Cx) by Horner's scheme from the leading
// coefficient.
template <class T>
void horner3(const double *c, int32_t n, T x, T &p, T &d1, T &d2) {
    p = lift<T>(c[n - 1]);
    d1 = T{};
    d2 = T{};
    for (int32_t k = n - 2; k >= 0; --k) {
        d2 = d2 * x + d1;
        d1 = d1 * x + p;
        p = p * x + lift<T>(c[k]);
    }
    d2 = 2.0 * d2;
}

// A polynomial prepared for the root searches: the coefficients without
// zero leading terms, scaled by a power of two so that the largest has a
// magnitude in [1, 2).  The scaling is exact and keeps the roots; it makes
// the residual tests independent of the coefficients' overall size.
struct Poly {
    double *c = nullptr;
    int32_t n = 0;       // coefficients (degree + 1)
    double kappa = 1.0;  // coefficient spread
    ~Poly() { dsp::raw_free(c); }
    int degree() const { return n - 1; }
};

// Coefficients without zero leading terms.
int32_t trimmed(const double *c, int32_t n) {
    while (n > 0 && c[n - 1] == 0.0) --n;
    return n;
}

// Largest |c_k| over the smallest |c_k| that is at least that times the
// rounding unit; 1 for all-zero coefficients.
double spread(const double *c, int32_t n) {
    double m = 0.0;
    for (int32_t k = 0; k < n; ++k) m = std::fmax(m, std::fabs(c[k]));
    if (m == 0.0) return 1.0;
    double small = m;
    for (int32_t k = 0; k < n; ++k)
        if (std::fabs(c[k]) >= m * kEps && std::fabs(c[k]) < small) small = std::fabs(c[k]);
    return m / small;
}

// 0, or -1 on allocation failure or degree < 1.
int32_t prepare(const double *c, int32_t n, Poly &p) {
    n = trimmed(c, n);
    if (n < 2) return -1;
    p.c = static_cast<double *>(dsp::raw_alloc(static_cast<std::size_t>(n) * sizeof(double)));
    if (!p.c) return -1;
    double m = 0.0;
    for (int32_t k = 0; k < n; ++k) m = std::fmax(m, std::fabs(c[k]));
    int e;
    std::frexp(m, &e);
    for (int32_t k = 0; k < n; ++k) p.c[k] = std::ldexp(c[k], 1 - e);
    p.n = n;
    p.kappa = spread(p.c, n);
    return 0;
}

// ---- One real root ------------------------------------------------------

enum class Kind { Laguerre, Newton };

double real_step(const Poly &q, double x, Kind kind) {
    double p, d1, d2;
    horner3(q.c, q.n, x, p, d1, d2);
    if (kind == Kind::Newton) return d1 == 0.0 ? p * kHuge : p / d1;
    if (p == 0.0) return 0.0;
    const double m = q.degree();
    const double g = d1 / p;
    const double h = g * g - d2 / p;
    const double d = (m - 1.0) * (m * h - g * g);
    double den = g;
    if (d > 0.0) den = g >= 0.0 ? g + std::sqrt(d) : g - std::sqrt(d);
    return den == 0.0 ? kHuge : m / den;
}

// |p(x)| / max(1, |p'(x)|) against kappa n eps / 4.
bool real_residual_ok(const Poly &q, double x, double eps) {
    double p, d1, d2;
    horner3(q.c, q.n, x, p, d1, d2);
    return std::fabs(p) / std::fmax(1.0, std::fabs(d1)) < q.kappa * q.n * 0.25 * eps;
}

// Lagrange's bound on the positive roots of sum sign^k c_k x^k (sign = -1
// gives the bound on the negative roots of p, as a positive number).
double lagrange_bound(const Poly &q, double sign) {
    const int32_t m = q.degree();
    const double a = q.c[m] * (m % 2 != 0 ? sign : 1.0);
    double b = 0.0;
    int32_t first = -1;
    for (int32_t j = m - 1; j >= 0; --j) {
        const double cj = q.c[j] * (j % 2 != 0 ? sign : 1.0);
        if (cj * a < 0.0) {
            if (first < 0) first = j;
            b = std::fmax(b, std::fabs(cj));
        }
    }
    if (first < 0) return 1.0;
    return 1.0 + std::pow(b / std::fabs(a), 1.0 / (m - first));
}

// One run of at most 16 n steps from x; true when its root is accepted.
// x is left at the last value reached.
bool real_run(const Poly &q, double &x, Kind kind, double lo, double hi) {
    const int32_t steps = 16 * q.n;
    int32_t j = 0;  // replacements of values that left the bounds
    double rel = HUGE_VAL;
    for (int32_t it = 0; it < steps; ++it) {
        const double st = real_step(q, x, kind);
        double xn = x - st;
        // The offset wraps after 128 replacements so that it stays in bounds.
        if (xn > hi) {
            xn = hi - (hi - lo) * (j++ & 127) * 0.0078125;
        } else if (xn < lo) {
            xn = lo + (hi - lo) * (j++ & 127) * 0.0078125;
        }
        rel = xn != 0.0 ? std::fabs(st / xn) : std::fabs(st * kHuge);
        x = xn;
        if (rel < kEps) return real_residual_ok(q, x, kEps);
    }
    return rel < q.n * kLooseEps && real_residual_ok(q, x, kLooseEps);
}

// A real root near guess: Laguerre from the clamped guess, the middle of
// the bounds and both bounds, then Newton from the same starts.
bool real_root(const Poly &q, double guess, double &root) {
    const double hi = lagrange_bound(q, 1.0);
    const double lo = -lagrange_bound(q, -1.0);
    const double start = guess > hi ? hi : guess < lo ? lo : guess;
    const double starts[4] = {start, (lo + hi) * 0.5, lo, hi};
    const Kind kinds[2] = {Kind::Laguerre, Kind::Newton};
    for (Kind kind : kinds) {
        for (double s : starts) {
            root = s;
            if (real_run(q, root, kind, lo, hi)) return true;
        }
    }
    return false;
}

// ---- One complex root ---------------------------------------------------

Cx complex_step(const Poly &q, Cx z, Kind kind) {
    Cx p{}, d1{}, d2{};
    horner3(q.c, q.n, z, p, d1, d2);
    if (kind == Kind::Newton) return magsq(d1) == 0.0 ? kHuge * p : quot(p, d1);
    if (magsq(p) == 0.0) return {0.0, 0.0};
    const double m = q.degree();
    const Cx g = quot(d1, p);
    const Cx h = g * g - quot(d2, p);
    const Cx sq = csqrt((m - 1.0) * (m * h - g * g));
    const Cx up = g + sq, down = g - sq;
    const Cx den = magsq(up) >= magsq(down) ? up : down;
    if (magsq(den) == 0.0) return {kHuge, 0.0};
    return quot({m, 0.0}, den);
}

// Part of a step relative to the same part of the new value.
inline double rel_part(double st, double z) { return z != 0.0 ? std::fabs(st / z) : std::fabs(st * kHuge); }

// Acceptance of a complex root.  Laguerre runs and polishing: both parts of
// p(z) / max(1, |z|) below kappa n eps / 4.  The Newton search that stands
// in for a failed Laguerre search is stricter for badly spread coefficients:
// |p(z) / max(1, |z|)|^2 below n^3 * 64 eps^2, without the spread.
enum class Accept { Spread, Strict };

bool complex_residual_ok(const Poly &q, Cx z, double eps, Accept rule) {
    Cx p{}, d1{}, d2{};
    horner3(q.c, q.n, z, p, d1, d2);
    const double s = 1.0 / std::fmax(1.0, cx_abs(z));
    const Cx r = s * p;
    if (rule == Accept::Strict) {
        const double n = q.n;
        return magsq(r) < n * n * n * 3.1554436208840472e-30 * (eps / kEps);
    }
    const double t = q.kappa * q.n * 0.25 * eps;
    return std::fabs(r.re) < t && std::fabs(r.im) < t;
}

// One run of at most 20 n steps.  During the first 16 n steps a run stops
// when both parts of the step are below eps relative to the same parts of
// the new value; after that (a slow run, typically at a multiple root or
// with a part stuck near 0) it stops when the step's magnitude is below
// 4 eps relative to the value's, and is judged by the looser residual test,
// as is a run that uses up its steps.
bool complex_run(const Poly &q, Cx &z, Kind kind, Accept rule) {
    const int32_t strict_steps = 16 * q.n, steps = 20 * q.n;
    for (int32_t it = 0; it < steps; ++it) {
        const Cx st = complex_step(q, z, kind);
        const Cx zn = z - st;
        z = zn;
        if (it < strict_steps) {
            if (rel_part(st.re, zn.re) < kEps && rel_part(st.im, zn.im) < kEps)
                return complex_residual_ok(q, z, kEps, rule);
        } else if (cx_abs(st) < kLooseEps * cx_abs(zn)) {
            break;
        }
    }
    return complex_residual_ok(q, z, kLooseEps, rule);
}

// Up to four starts derived from z0; true at the first accepted run.
bool complex_search(const Poly &q, Cx z0, Kind kind, Accept rule, Cx &root) {
    Cx s[4];
    s[0] = z0;
    s[1] = {1.5 * s[0].re + 1.0, 1.2 * s[0].im + 1.2};
    s[2] = {-0.7444444444444445 * s[1].re - 3.0, -0.34444444444444444 * s[1].im - 5.0};
    s[3] = {s[2].im, 0.987654321 * s[2].re};
    for (const Cx &start : s) {
        root = start;
        if (complex_run(q, root, kind, rule)) return true;
    }
    return false;
}

// A complex root near z0: Laguerre's search, polished by one Newton run from
// its root (a polish that restarted elsewhere could leave for another root),
// or Newton's search when Laguerre's fails.  is_real tells whether the root
// counts as real: its imaginary part is 0 or below n eps / 4 of its real
// part.  The spread is left out of this test on purpose: coefficients near
// the rounding level of the largest make kappa approach 1/eps, and a complex
// root taken for real would wreck the deflation that follows, while a real
// root kept as a tight complex pair costs nothing.
bool complex_root(const Poly &q, Cx z0, Cx &root, bool &is_real) {
    if (complex_search(q, z0, Kind::Laguerre, Accept::Spread, root)) {
        Cx polished = root;
        if (complex_run(q, polished, Kind::Newton, Accept::Spread)) root = polished;
    } else if (!complex_search(q, z0, Kind::Newton, Accept::Strict, root)) {
        return false;
    }
    is_real = root.im == 0.0 || std::fabs(root.im) < q.n * 0.25 * kEps * std::fabs(root.re);
    return true;
}

// ---- Closed forms -------------------------------------------------------

struct Roots {
    Cx r[5] = {};
    int count = 0;
    void add(double re, double im = 0.0) { r[count++] = {re, im}; }
};

// a x^2 + b x + c (a != 0).
void quadratic(double a, double b, double c, Roots &out) {
    const double disc = b * b - 4.0 * a * c;
    if (disc >= 0.0) {
        const double q = -(b + (b > 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) * 0.5;
        const double r1 = q / a;
        const double r2 = q == 0.0 ? c : c / q;
        out.add(std::fmin(r1, r2));
        out.add(std::fmax(r1, r2));
    } else {
        const double re = -b / (2.0 * a), im = std::sqrt(-disc) / std::fabs(2.0 * a);
        out.add(re, -im);
        out.add(re, im);
    }
}

// Cube root of v >= 0 as exp(ln v / 3).
inline double cbrt_pos(double v) { return v == 0.0 ? 0.0 : std::exp(std::log(v) / 3.0); }

// x^3 + a2 x^2 + a1 x + a0.
void cubic(double a2, double a1, double a0, Roots &out) {
    const double t = a2 / 3.0;
    const double q = a1 / 3.0 - t * t;
    const double r = (a1 * 0.5 - t * t) * t - a0 * 0.5;
    const double d = r * r + q * q * q;
    if (d > 0.0) {
        double u, w;
        if (r > 0.0) {
            u = cbrt_pos(r + std::sqrt(d));
            w = -q / u;
        } else {
            w = -cbrt_pos(std::sqrt(d) - r);
            u = -q / w;
        }
        const double im = (w - u) * 0.8660254037844386;
        out.add(u + w - t);
        out.add(-(u + w) * 0.5 - t, im);
        out.add(-(u + w) * 0.5 - t, -im);
    } else {
        // The cosine's argument may pass +-1 by rounding.
        double theta = 0.0;
        if (q != 0.0) theta = std::acos(std::fmax(-1.0, std::fmin(1.0, r / std::sqrt(-q * q * q)))) / 3.0;
        const double s = 2.0 * std::sqrt(-q);
        constexpr double third_pi = kPi / 3.0;
        out.add(-s * std::cos(theta - third_pi) - t);
        out.add(-s * std::cos(theta + third_pi) - t);
        out.add(s * std::cos(theta) - t);
    }
}

// x^4 + a3 x^3 + a2 x^2 + a1 x + a0 by Ferrari's method: with a real root y
// of the resolvent cubic the quartic is (x^2 + a3 x/2 + y/2)^2 - (R x + S)^2.
void quartic(double a3, double a2, double a1, double a0, Roots &out) {
    Roots res;
    cubic(-a2, a1 * a3 - 4.0 * a0, 4.0 * a2 * a0 - a1 * a1 - a3 * a3 * a0, res);
    constexpr double tol = -1.7763568394002505e-15;
    // The first real root whose two square roots have arguments >= tol; when
    // rounding leaves none, the one whose worse argument is least negative.
    int pick = -1;
    double best = -HUGE_VAL;
    for (int i = 0; i < res.count; ++i) {
        if (res.r[i].im != 0.0) continue;
        const double y = res.r[i].re;
        const double worst = std::fmin(a3 * a3 * 0.25 - a2 + y, y * y * 0.25 - a0);
        if (worst >= tol) {
            pick = i;
            break;
        }
        if (pick < 0 || worst > best) {
            best = worst;
            pick = i;
        }
    }
    const double y = res.r[pick].re;
    const double rr = std::sqrt(std::fmax(0.0, a3 * a3 * 0.25 - a2 + y));
    double ss = std::sqrt(std::fmax(0.0, y * y * 0.25 - a0));
    // 2 R S must equal a3 y / 2 - a1; its sign picks the sign of S.
    if (a3 * y * 0.5 - a1 < 0.0) ss = -ss;
    quadratic(1.0, a3 * 0.5 - rr, y * 0.5 - ss, out);
    quadratic(1.0, a3 * 0.5 + rr, y * 0.5 + ss, out);
}

// All roots of c[0..n-1] (2 <= n <= 6, c[n-1] != 0) by the closed forms; -1
// on failure.
int32_t closed_forms(const double *c, int32_t n, Roots &out) {
    const int32_t m = n - 1;
    if (m < 1) return 0;
    const double lead = c[m];
    switch (m) {
        case 1:
            out.add(-c[0] / c[1]);
            return 0;
        case 2:
            quadratic(c[2], c[1], c[0], out);
            return 0;
        case 3:
            cubic(c[2] / lead, c[1] / lead, c[0] / lead, out);
            return 0;
        case 4:
            quartic(c[3] / lead, c[2] / lead, c[1] / lead, c[0] / lead, out);
            return 0;
        default: {
            Poly q;
            double r = 0.0;
            if (prepare(c, n, q) < 0 || !real_root(q, 0.0, r)) return -1;
            // Synthetic division by (x - r) leaves the quartic.
            double d[5];
            d[4] = c[5];
            for (int k = 3; k >= 0; --k) d[k] = c[k + 1] + r * d[k + 1];
            quartic(d[3] / d[4], d[2] / d[4], d[1] / d[4], d[0] / d[4], out);
            out.add(r);
            return 0;
        }
    }
}

// The binary exponent of the roots' size max |c_k / c_m|^(1/(m-k)) (within a
// factor of two of the largest root); 0 when that size is 0 or not finite.
int root_exponent(const double *c, int32_t m) {
    double size = 0.0;
    for (int32_t k = 0; k < m; ++k) size = std::fmax(size, std::pow(std::fabs(c[k] / c[m]), 1.0 / (m - k)));
    return size > 0.0 && std::isfinite(size) ? std::ilogb(size) : 0;
}

// All roots of c[0..n-1] (n <= 6) by the closed forms, on a copy scaled by
// powers of two (exact, and the roots scaled back) so that no intermediate
// overflows or underflows: the quadratic's coefficients to a largest
// magnitude in [1, 2) (which leaves ordinary results bit for bit as they
// were); for higher degrees, when the roots' size lies outside 2^-64 .. 2^64
// (the quartic's resolvent grows with the twelfth power of the roots), the
// variable x = 2^e y with 2^e near that size.
int32_t closed_roots(const double *c, int32_t n, Roots &out) {
    n = trimmed(c, n);
    const int32_t m = n - 1;
    if (m < 2) return closed_forms(c, n, out);
    double big = 0.0;
    for (int32_t k = 0; k <= m; ++k) big = std::fmax(big, std::fabs(c[k]));
    if (!std::isfinite(big)) return closed_forms(c, n, out);
    int e = m > 2 ? root_exponent(c, m) : 0;
    if (e >= -64 && e <= 64) e = 0;
    const int lead = m > 2 ? std::ilogb(c[m]) : std::ilogb(big);
    double d[6];
    for (int32_t k = 0; k <= m; ++k) d[k] = std::ldexp(c[k], -e * (m - k) - lead);
    const int32_t rc = closed_forms(d, n, out);
    for (int i = 0; i < out.count; ++i) out.r[i] = {std::ldexp(out.r[i].re, e), std::ldexp(out.r[i].im, e)};
    return rc;
}

// Stores roots as real points when all are real (sorted ascending), else
// as complex points in the order given.
int32_t put_roots(dsp_vec *out, const Roots &roots) {
    bool cplx = false;
    for (int i = 0; i < roots.count; ++i) cplx = cplx || roots.r[i].im != 0.0;
    double v[10];
    for (int i = 0; i < roots.count; ++i) {
        if (cplx) {
            v[2 * i] = roots.r[i].re;
            v[2 * i + 1] = roots.r[i].im;
        } else {
            v[i] = roots.r[i].re;
        }
    }
    if (!cplx) {
        dsp_vec sorted;  // borrows v
        dsp_init(&sorted);
        sorted.data = v;
        sorted.points = roots.count;
        if (dspi_sort(&sorted) < 0) return -1;
    }
    return dsp::stats::put(out, roots.count, cplx ? 1 : 0, v);
}

// ---- All roots by deflation --------------------------------------------

// All m roots of the monic polynomial c[0..m] as m pairs (re, im) in z;
// c is consumed.  -1 when a root is not found.
int32_t deflate_all(double *c, int32_t m, double *z) {
    int32_t found = 0;
    while (m > 0) {
        if (m == 1) {  // the last linear factor directly
            // A coefficient that is not a number, or a root beyond the
            // double range, is no root.
            const double r = -c[0] / c[1];
            if (!std::isfinite(r)) return -1;
            z[2 * found] = r;
            z[2 * found + 1] = 0.0;
            return 0;
        }
        Poly q;
        Cx r{};
        bool is_real = false;
        if (prepare(c, m + 1, q) < 0 || !complex_root(q, {0.0, 0.0}, r, is_real)) return -1;
        if (is_real) {
            // Divide by (x - r).
            double carry = c[m];
            for (int32_t k = m - 1; k >= 0; --k) {
                const double ck = c[k];
                c[k] = carry;
                carry = ck + r.re * carry;
            }
            z[2 * found] = r.re;
            z[2 * found + 1] = 0.0;
            ++found;
            m -= 1;
        } else {
            // Divide by x^2 + b1 x + b0, the factor of the conjugate pair:
            // quotient coefficient k overwrites c[k + 2], the last one it needs.
            const double b1 = -2.0 * r.re, b0 = magsq(r);
            for (int32_t k = m - 2; k >= 0; --k) {
                const double q1 = k + 1 <= m - 2 ? c[k + 3] : 0.0;
                const double q2 = k + 2 <= m - 2 ? c[k + 4] : 0.0;
                c[k + 2] = c[k + 2] - b1 * q1 - b0 * q2;
            }
            std::memmove(c, c + 2, static_cast<std::size_t>(m - 1) * sizeof(double));
            z[2 * found] = r.re;
            z[2 * found + 1] = r.im;
            z[2 * found + 2] = r.re;
            z[2 * found + 3] = -r.im;
            found += 2;
            m -= 2;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dsps_peval(const dsp_vec *poly, dsp_vec *out, double x) {
    if (!dsp::stats::io_ok(poly, out)) return -1;
    if (poly->complex) return -1;
    const int32_t n = dsp::count_of(poly);
    double p = 0.0;
    for (int32_t k = n - 1; k >= 0; --k) p = p * x + poly->data[k];
    return dsp::stats::put(out, 1, 0, &p);
}

DSP_API int32_t dsps_psolve(const dsp_vec *poly, dsp_vec *out, double guess) {
    if (!dsp::stats::io_ok(poly, out)) return -1;
    if (poly->complex) return -1;
    Poly q;
    if (prepare(poly->data, dsp::count_of(poly), q) < 0) return -1;
    double root = guess;
    const bool ok = real_root(q, guess, root);
    if (dsp::stats::put(out, 1, 0, &root) < 0) return -1;
    return ok ? 0 : -1;
}

DSP_API int32_t dsps_pcsolve(const dsp_vec *poly, dsp_vec *out, double re, double im) {
    if (!dsp::stats::io_ok(poly, out)) return -1;
    if (poly->complex) return -1;
    Poly q;
    if (prepare(poly->data, dsp::count_of(poly), q) < 0) return -1;
    Cx root{};
    bool is_real = false;
    const bool ok = complex_root(q, {re, im}, root, is_real);
    const double v[2] = {root.re, root.im};
    if (dsp::stats::put(out, 1, is_real ? 0 : 1, v) < 0) return -1;
    return ok ? 0 : -1;
}

DSP_API int32_t dsps_proots(const dsp_vec *poly, dsp_vec *out) {
    if (!dsp::stats::io_ok(poly, out)) return -1;
    const int32_t n = dsp::count_of(poly);
    if (poly->complex || n > 6) return -1;
    Roots roots;
    if (closed_roots(poly->data, n, roots) < 0) return -1;
    return put_roots(out, roots);
}

DSP_API int32_t dspi_proots(dsp_vec *poly) {
    if (!dsp::readable(poly) || poly->complex) return -1;
    const int32_t n = trimmed(poly->data, dsp::count_of(poly));
    if (n < 1) return -1;
    const int32_t m = n - 1;
    // The work happens on copies, so a failure leaves the coefficients.
    dsp::ScopedVec c, z;
    z->points = m;
    z->complex = 1;
    int32_t rc = dsp_copy_at_most(c.get(), poly, n);
    // Monic.  A subnormal leading coefficient may have no finite reciprocal:
    // the copy is first scaled exactly by a power of two that makes it normal.
    if (rc == 0 && std::fpclassify(poly->data[m]) == FP_SUBNORMAL) {
        const int up = -std::ilogb(poly->data[m]);
        for (int32_t k = 0; k <= m; ++k) c->data[k] = std::ldexp(c->data[k], up);
    }
    if (rc == 0) rc = dspi_scale(c.get(), 1.0 / c->data[m]);
    if (rc == 0) rc = dsp_alloc(z.get());
    // Roots all far below 1 (the largest below 2^-64, or its m-th power below
    // 2^-256) would take the searches into the underflow guards: those are
    // found as the roots y = x / 2^e of the exactly scaled polynomial, 2^e
    // just above the roots' size so that no scaled coefficient exceeds 1 (a
    // larger exponent than the bound could only multiply a 0).  Larger roots
    // need no help, and roots of mixed sizes are better served unscaled.
    int e = rc == 0 && m > 1 ? root_exponent(c->data, m) : 0;
    e = e < -64 || -e * static_cast<int64_t>(m) > 256 ? e + 1 : 0;
    for (int32_t k = 0; e != 0 && k < m; ++k)
        c->data[k] =
            std::ldexp(c->data[k], static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(e) * (m - k), 4000)));
    if (rc == 0) rc = deflate_all(c->data, m, z->data);
    for (int32_t k = 0; rc == 0 && e != 0 && k < 2 * m; ++k) z->data[k] = std::ldexp(z->data[k], e);
    if (rc == 0) rc = dspi_sort(z.get());
    if (rc == 0) {
        z->delta = poly->delta;
        rc = dsp_copy(poly, z.get());
    }
    return rc;
}

DSP_API int32_t dspi_pztoc(dsp_vec *roots) {
    if (!dsp::readable(roots)) return -1;
    const int32_t m = dsp::count_of(roots);
    const int w = dsp::width(roots);
    dsp::ScopedVec c;
    c->points = m + 1;
    c->complex = roots->complex ? 1 : 0;
    c->delta = roots->delta;
    if (m == INT32_MAX || dsp_alloc(c.get()) < 0) return -1;
    double *p = c->data;
    std::memset(p, 0, static_cast<std::size_t>(m + 1) * w * sizeof(double));
    p[0] = 1.0;
    const double *r = roots->data;
    // Real roots run through the same complex arithmetic; their imaginary
    // parts stay 0 and are not stored.
    auto at = [p, w](int32_t k) { return Cx{p[k * w], w == 2 ? p[2 * k + 1] : 0.0}; };
    for (int32_t j = 0; j < m; ++j) {
        // Multiply by (x - r_j): c_k <- c_(k-1) - r_j c_k, from the top down.
        const Cx rj = {r[j * w], w == 2 ? r[2 * j + 1] : 0.0};
        for (int32_t k = m; k >= 0; --k) {
            const Cx v = (k > 0 ? at(k - 1) : Cx{0.0, 0.0}) - rj * at(k);
            p[k * w] = v.re;
            if (w == 2) p[2 * k + 1] = v.im;
        }
    }
    return dsp_copy(roots, c.get());
}

DSP_API int32_t dspi_ptor(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    if (!v->complex) return 0;
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    for (int32_t i = 0; i < n; ++i) {
        const double mag = x[2 * i], ang = x[2 * i + 1];
        x[2 * i] = mag * std::cos(ang);
        x[2 * i + 1] = mag * std::sin(ang);
    }
    return 0;
}

}  // extern "C"
