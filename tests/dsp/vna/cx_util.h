// Raw complex arrays for the network-analyzer tests.
#ifndef TESTS_DSP_VNA_CX_UTIL_H
#define TESTS_DSP_VNA_CX_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace vnat {

using cd = std::complex<double>;

// Interleaved (re, im) storage of complex values.
inline std::vector<double> raw(const std::vector<cd> &v) {
    std::vector<double> r;
    for (const cd &z : v) {
        r.push_back(z.real());
        r.push_back(z.imag());
    }
    return r;
}

inline cd at(const std::vector<double> &r, size_t i) { return {r[2 * i], r[2 * i + 1]}; }

// Random complex values of modulus below scale.
inline std::vector<cd> random_cx(size_t n, std::mt19937 &gen, double scale = 1.0) {
    std::uniform_real_distribution<double> u(-scale, scale);
    std::vector<cd> v(n);
    for (cd &z : v) z = cd(u(gen), u(gen)) * 0.7071;
    return v;
}

inline void expect_near(cd got, cd want, double tol, const char *what, size_t i) {
    EXPECT_NEAR(got.real(), want.real(), tol) << what << " point " << i;
    EXPECT_NEAR(got.imag(), want.imag(), tol) << what << " point " << i;
}

inline bool is_nan(cd z) { return std::isnan(z.real()) && std::isnan(z.imag()); }

}  // namespace vnat

#endif
