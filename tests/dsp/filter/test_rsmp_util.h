// Signals and block plans shared by the resampling tests.
#ifndef TESTS_DSP_FILTER_TEST_RSMP_UTIL_H
#define TESTS_DSP_FILTER_TEST_RSMP_UTIL_H

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

namespace rsmpt {

// Uniform noise in [-1, 1), reproducible from the seed.
inline std::vector<double> noise(int n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = d(g);
    return x;
}

inline std::vector<std::complex<double>> cnoise(int n, unsigned seed) {
    const auto re = noise(n, seed);
    const auto im = noise(n, seed + 1);
    std::vector<std::complex<double>> x(n);
    for (int i = 0; i < n; ++i) x[i] = {re[i], im[i]};
    return x;
}

// Block lengths covering `total` samples: plan 0, 1, 2 cut blocks of 1, 7
// and 992 samples, plan 3 random lengths from 0 to `most` (empty blocks
// included).
inline std::vector<int> block_plan(int which, int total, int most) {
    std::vector<int> plan;
    std::mt19937 g(17);
    std::uniform_int_distribution<int> d(0, most);
    for (int at = 0; at < total;) {
        const int len = std::min(which == 0 ? 1 : which == 1 ? 7 : which == 2 ? 992 : d(g), total - at);
        plan.push_back(len);
        at += len;
    }
    return plan;
}

}  // namespace rsmpt

#endif
