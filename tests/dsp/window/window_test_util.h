// Shared helpers of the window tests.
#ifndef TESTS_DSP_WINDOW_WINDOW_TEST_UTIL_H
#define TESTS_DSP_WINDOW_WINDOW_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/vec_util.h"

namespace wt {

// The catalogue window of n points as samples: dspi_window2 applied to a
// record of ones.  rc receives the result code.
inline std::vector<double> window_of(int32_t kind, int32_t options, int32_t n, double length, int32_t *rc) {
    vt::Vec v;
    vt::set_real(v, std::vector<double>(static_cast<size_t>(n), 1.0));
    *rc = dspi_window2(v, kind, options, length);
    return vt::real_of(v);
}

inline double mean(const std::vector<double> &w) {
    double s = 0.0;
    for (double x : w) s += x;
    return w.empty() ? 0.0 : s / static_cast<double>(w.size());
}

inline double rms(const std::vector<double> &w) {
    double s = 0.0;
    for (double x : w) s += x * x;
    return w.empty() ? 0.0 : std::sqrt(s / static_cast<double>(w.size()));
}

inline double peak(const std::vector<double> &w) {
    double m = -1e300;
    for (double x : w) m = x > m ? x : m;
    return m;
}

// a0 of the mode-0 rows of the flat tops 8 ... 13 (1.0 for every other
// kind): the mean of their mode-0 windows.
inline double mode0_mean(int32_t kind) {
    static const double flat[] = {0.9994484, 0.9996403, 0.999760855, 0.999820406, 0.99974762, 0.999813874};
    return kind >= 8 && kind <= 13 ? flat[kind - 8] : 1.0;
}

}  // namespace wt

#endif
