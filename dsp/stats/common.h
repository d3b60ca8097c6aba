// Pieces shared by the statistics and polynomial code.
#ifndef DSP_STATS_COMMON_H
#define DSP_STATS_COMMON_H

#include "dsp/core/complex.h"

namespace dsp {
namespace stats {

// Samples per block of the blocked sums.
constexpr int32_t kBlock = 2048;

// A value above 1e+100 becomes 1e+100; one that is not >= -1e+100 (NaN
// included) becomes -1e+100.
inline double clamp(double v) {
    if (v > kHuge) return kHuge;
    if (!(v >= -kHuge)) return -kHuge;
    return v;
}

// Adds per-sample terms into K running totals: terms(i, part) adds sample i's
// terms into part[], and each block's partial sums join the totals when the
// block ends, so a long run never adds a tiny term to a huge partial sum.
template <int K, class Terms>
void block_sums(int32_t n, const Terms &terms, double (&total)[K]) {
    for (int k = 0; k < K; ++k) total[k] = 0.0;
    for (int32_t start = 0; start < n; start += kBlock) {
        const int32_t end = n - start > kBlock ? start + kBlock : n;
        double part[K] = {};
        for (int32_t i = start; i < end; ++i) terms(i, part);
        for (int k = 0; k < K; ++k) total[k] += part[k];
    }
}

// The cheap shift estimate (x[0] + x[n/2] + x[n-1]) / 3 over every stride-th
// double starting at x; 0 for n < 1.
inline double shift_of(const double *x, int32_t n, int stride) {
    if (n < 1) return 0.0;
    return (x[0] + x[static_cast<std::size_t>(n / 2) * stride] + x[static_cast<std::size_t>(n - 1) * stride]) *
           0.3333333333333333;
}

// The null rule of a statistic: the input readable, an output given.
inline bool io_ok(const dsp_vec *in, const dsp_vec *out) { return readable(in) && out != nullptr; }

// Gives out the shape (points, complex) and stores the doubles of values.
int32_t put(dsp_vec *out, int32_t points, int32_t cplx, const double *values);

}  // namespace stats
}  // namespace dsp

#endif
