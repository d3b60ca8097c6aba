// Small helpers for tests: building records from literals and reading them
// back.
#ifndef TESTS_SUPPORT_VEC_UTIL_H
#define TESTS_SUPPORT_VEC_UTIL_H

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "dsp/verira.h"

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

// x as a complex record, or (cplx false) as a real one of x's real parts.
inline void load(dsp_vec *v, const std::vector<std::complex<double>> &x, bool cplx, double delta = 1.0) {
    if (cplx) {
        set_cplx(v, x, delta);
        return;
    }
    std::vector<double> r;
    for (const std::complex<double> &z : x) r.push_back(z.real());
    set_real(v, r, delta);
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

// Sample by sample within tol (absolute); the lengths must agree.
inline void expect_near(const std::vector<double> &got, const std::vector<double> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "sample " << i;
}
inline void expect_near(const std::vector<std::complex<double>> &got, const std::vector<std::complex<double>> &want,
                        double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "sample " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "sample " << i;
    }
}

}  // namespace vt

#endif
