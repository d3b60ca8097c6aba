// Small helpers for tests: building records from literals and reading them
// back.
#ifndef TESTS_SUPPORT_VEC_UTIL_H
#define TESTS_SUPPORT_VEC_UTIL_H

#include "dsp/verira.h"

#include <complex>
#include <vector>

namespace vt {

// An owned record that releases itself.
struct Vec {
    dsp_vec v;
    Vec() { dsp_init(&v); }
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;
    ~Vec() { dsp_destroy(&v); }
    dsp_vec *operator->() { return &v; }
    dsp_vec *get() { return &v; }
    operator dsp_vec *() { return &v; }
};

inline void set_real(dsp_vec *v, const std::vector<double> &x, double delta = 1.0) {
    v->points = static_cast<int32_t>(x.size());
    v->complex = 0;
    dsp_alloc(v);
    for (size_t i = 0; i < x.size(); ++i) v->data[i] = x[i];
    v->delta = delta;
}

inline void set_cplx(dsp_vec *v, const std::vector<std::complex<double>> &x, double delta = 1.0) {
    v->points = static_cast<int32_t>(x.size());
    v->complex = 1;
    dsp_alloc(v);
    for (size_t i = 0; i < x.size(); ++i) {
        v->data[2 * i] = x[i].real();
        v->data[2 * i + 1] = x[i].imag();
    }
    v->delta = delta;
}

inline std::vector<double> real_of(const dsp_vec *v) {
    return std::vector<double>(v->data, v->data + (v->points > 0 ? v->points : 0));
}

// Samples as complex values (real records give imaginary 0).
inline std::vector<std::complex<double>> cplx_of(const dsp_vec *v) {
    std::vector<std::complex<double>> out;
    for (int32_t i = 0; i < v->points; ++i)
        out.emplace_back(v->complex ? v->data[2 * i] : v->data[i], v->complex ? v->data[2 * i + 1] : 0.0);
    return out;
}

}  // namespace vt

#endif
