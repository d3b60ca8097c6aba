// Independent references for the transform tests: a naive O(N^2) DFT, random
// data and an error measure.
#ifndef TESTS_DSP_TRANSFORM_TRANSFORM_REF_H
#define TESTS_DSP_TRANSFORM_TRANSFORM_REF_H

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "dsp/verira.h"

namespace tref {

using cd = std::complex<double>;

// Forward (sign -1, factor 1/N) or inverse (sign +1, no factor) DFT by the
// defining sum; the angle uses n k mod N so it stays accurate.
inline std::vector<cd> naive_dft(const std::vector<cd> &x, bool inverse) {
    const std::size_t n = x.size();
    std::vector<cd> out(n);
    const double pi = 3.14159265358979323846;
    for (std::size_t k = 0; k < n; ++k) {
        cd acc = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ang = 2.0 * pi * static_cast<double>((i * k) % n) / static_cast<double>(n);
            acc += x[i] * cd(std::cos(ang), inverse ? std::sin(ang) : -std::sin(ang));
        }
        out[k] = inverse ? acc : acc / static_cast<double>(n);
    }
    return out;
}

inline std::vector<cd> random_cplx(std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<cd> x(n);
    for (auto &z : x) z = cd(u(gen), u(gen));
    return x;
}

inline std::vector<double> random_real(std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = u(gen);
    return x;
}

// max |a - b| / max |b| (absolute when b is all zero).
inline double rel_err(const std::vector<cd> &a, const std::vector<cd> &b) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        num = std::fmax(num, std::abs(a[i] - b[i]));
        den = std::fmax(den, std::abs(b[i]));
    }
    if (a.size() != b.size()) return INFINITY;
    return den > 0.0 ? num / den : num;
}

// Memory hooks that count the growths of records (and allocate as the
// standard ones do).
inline int &alloc_count() {
    static int count = 0;
    return count;
}
inline int counting_alloc(dsp_vec *v) {
    ++alloc_count();
    if (v->capacity > 0) std::free(v->data);
    v->data = static_cast<double *>(std::malloc(sizeof(double) * (v->complex ? 2 * v->points : v->points)));
    return 0;
}
inline int counting_realloc(dsp_vec *v, int32_t, int32_t) {
    ++alloc_count();
    v->data = static_cast<double *>(
        std::realloc(v->capacity > 0 ? v->data : nullptr, sizeof(double) * (v->complex ? 2 * v->points : v->points)));
    return 0;
}

// Largest sizes are kept modest on 32-bit targets (run under emulation).
inline bool small_target() { return sizeof(void *) == 4; }

}  // namespace tref

#endif
