// Building engine vectors from literals and reading them back, for the
// pipeline tests.
#ifndef TESTS_ENGINE_PIPELINE_PIPELINE_VECTORS_H
#define TESTS_ENGINE_PIPELINE_PIPELINE_VECTORS_H

#include <complex>
#include <vector>

#include "engine/vector/dsp_vector.h"

namespace pt {

// Real values into v (reshaped to fit), with the y unit given.
inline void setReal(corvane::DspVector &v, const std::vector<double> &x, int32_t yUnit = corvane::kYDecibel) {
    v.reshape(static_cast<int32_t>(x.size()), false, false);
    for (size_t i = 0; i < x.size(); ++i) v.data()[i] = x[i];
    v.meta().yUnit = yUnit;
}

inline void setComplex(corvane::DspVector &v, const std::vector<std::complex<double>> &x,
                       int32_t yUnit = corvane::kYRaw) {
    v.reshape(static_cast<int32_t>(x.size()), true, false);
    for (size_t i = 0; i < x.size(); ++i) {
        v.data()[2 * i] = x[i].real();
        v.data()[2 * i + 1] = x[i].imag();
    }
    v.meta().yUnit = yUnit;
}

// The record's values: one per real point, re and im for complex points.
inline std::vector<double> values(const corvane::DspVector &v) {
    size_t n = static_cast<size_t>(v.points()) * (v.isComplex() ? 2u : 1u);
    return std::vector<double>(v.data(), v.data() + n);
}

}  // namespace pt

#endif
