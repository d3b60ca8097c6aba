// One-block fast convolution of dspd_fir with the cached filter spectrum.
#include "dsp/filter/fir.h"

#include <cstring>

namespace dsp {

int32_t fir_fft_length(int32_t taps, int32_t n) {
    int64_t k = 0;
    while ((int64_t{1} << k) < n) ++k;
    const int64_t l = taps, nn = n;
    const int64_t m = (l * l > 9 * k * nn) ? l + nn - 1 : nn;
    int64_t f = 1;
    while (f < m) f <<= 1;
    return f > 1073741824 ? 0 : static_cast<int32_t>(f);
}

// Stand-in until the transforms are in: the linear convolution of the block
// computed directly (no wrap-around to redo).
int32_t fir_fast(const double *x, int32_t n, int w, const dsp_vec *filter, double *y, int32_t *fft_len) {
    const int32_t taps = filter->points;
    const double *f = filter->data;
    for (int64_t d = 0; d < static_cast<int64_t>(n) * w; ++d) {
        const int64_t s = d / w;
        double acc = 0.0;
        for (int32_t j = 0; j < taps && j <= s; ++j) acc += f[j] * x[d - static_cast<int64_t>(j) * w];
        y[d] = acc;
    }
    *fft_len = taps + n - 1;
    return 0;
}

}  // namespace dsp
