// Complex arithmetic of the network-analyzer correction: values are two
// doubles, real part first, exactly as they lie in the caller's arrays.
#ifndef DSP_VNA_COMPLEX_H
#define DSP_VNA_COMPLEX_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace dsp {
namespace vna {

struct Cx {
    double re, im;
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator-(Cx a) { return {-a.re, -a.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

inline Cx cx_nan() {
    const double n = std::numeric_limits<double>::quiet_NaN();
    return {n, n};
}

// Division scaled by the larger part of the divisor.  A divisor with a NaN
// part, a zero divisor, or a zero or NaN scale gives NaN in both parts.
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

}  // namespace vna
}  // namespace dsp

#endif
