// The library's complex value: two doubles, real part first, exactly as they
// lie in complex records and raw complex arrays.  Its arithmetic, the rules
// that hold values to +-1e+100, and the constants of the angle code.
#ifndef DSP_CORE_COMPLEX_H
#define DSP_CORE_COMPLEX_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/core/internal.h"

namespace dsp {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegPerRad = 57.29577951307855;  // 180 / pi

// A plain pair (no constructor), so that an array of them overlays the
// interleaved samples of a record.
struct Cx {
    double re, im;
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator-(Cx a) { return {-a.re, -a.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator*(double s, Cx a) { return {s * a.re, s * a.im}; }
inline Cx conj(Cx a) { return {a.re, -a.im}; }
// re^2 + im^2 as it comes (the guarded forms are below).
inline double magsq(Cx a) { return a.re * a.re + a.im * a.im; }

inline Cx cx_nan() {
    const double n = std::numeric_limits<double>::quiet_NaN();
    return {n, n};
}

// Division scaled by the larger part of the divisor.  A divisor with a NaN
// part, a zero divisor, or a zero or NaN scale gives NaN in both parts.
// (The two-operand division and the root finder keep rules of their own.)
inline Cx operator/(Cx a, Cx b) {
    const double c = b.re, d = b.im;
    if (std::isnan(c) || std::isnan(d) || (c == 0.0 && d == 0.0)) return cx_nan();
    double w;
    Cx q;
    if (std::fabs(d) < std::fabs(c)) {
        const double r = d / c;
        w = c + r * d;
        q = {(a.re + a.im * r) / w, (a.im - a.re * r) / w};
    } else {
        const double r = c / d;
        w = d + r * c;
        q = {(a.re * r + a.im) / w, (a.im * r - a.re) / w};
    }
    if (w == 0.0 || std::isnan(w)) return cx_nan();
    return q;
}

// Modulus with scaling against overflow.
inline double cx_abs(Cx a) { return std::hypot(a.re, a.im); }

// Element i of a raw complex array.
inline Cx cx_at(const double *p, int64_t i) { return {p[2 * i], p[2 * i + 1]}; }
inline void cx_put(double *p, int64_t i, Cx v) {
    p[2 * i] = v.re;
    p[2 * i + 1] = v.im;
}

// ---- Holding values to +-1e+100 -------------------------------------------

// True when v lies within +-1e+100 (false for NaN).
inline bool in_range(double v) { return v >= -kHuge && v <= kHuge; }

// True when a component lies beyond +-1e+100 (false for NaN).
inline bool beyond_huge(Cx z) { return z.re > kHuge || z.re < -kHuge || z.im > kHuge || z.im < -kHuge; }

// A component clamped to [-1e+100, 1e+100] (NaN stays NaN).
inline double clamp_huge(double x) { return x > kHuge ? kHuge : (x < -kHuge ? -kHuge : x); }
inline Cx clamp_huge(Cx z) { return {clamp_huge(z.re), clamp_huge(z.im)}; }

// +-1e+100 in place of a quotient that overflowed to +-infinity.
inline double huge_if_inf(double x) { return std::isinf(x) ? std::copysign(kHuge, x) : x; }

// Three squared magnitudes that differ only at the edges:
// re^2 + im^2, capped: 1e+100 when a component lies beyond +-1e+100; a NaN
// component gives NaN.
inline double magsq_capped(Cx z) { return beyond_huge(z) ? kHuge : z.re * z.re + z.im * z.im; }
// re^2 + im^2, NaN-guarded: 1e+100 when a component lies beyond +-1e+100 or
// is NaN.
inline double magsq_nan_guarded(Cx z) { return in_range(z.re) && in_range(z.im) ? z.re * z.re + z.im * z.im : kHuge; }
// The components clamped to +-1e+100, then squared and added (up to 2e+200,
// so a value beyond the clamp still ranks above every smaller one; NaN gives
// NaN).
inline double magsq_of_clamped(Cx z) {
    const Cx c = clamp_huge(z);
    return c.re * c.re + c.im * c.im;
}

}  // namespace dsp

#endif
