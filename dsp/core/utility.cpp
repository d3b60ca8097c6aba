// Rearranging utilities: widening to complex and zero padding.
#include "dsp/core/internal.h"

#include <cstring>

extern "C" {

DSP_API int32_t dspi_rtoc(dsp_vec *v) {
    if (v->complex) return 0;
    const int32_t n = v->points > 0 ? v->points : 0;
    const int32_t old_points = v->points;
    v->complex = 1;
    if (dsp_realloc(v, old_points, 0) < 0) return -1;
    double *x = v->data;
    for (int32_t i = n - 1; i >= 0; --i) {
        x[2 * i] = x[i];
        x[2 * i + 1] = 0.0;
    }
    return 0;
}

DSP_API int32_t dspi_zpad(dsp_vec *v, int32_t m) {
    const int32_t n = v->points > 0 ? v->points : 0;
    if (m <= n) return 0;
    if (dsp::need_of(m, v->complex) < 0) return -1;
    const int32_t old_points = v->points;
    v->points = m;
    if (dsp_realloc(v, old_points, v->complex) < 0) return -1;
    const int w = dsp::width(v);
    std::memset(v->data + static_cast<std::size_t>(n) * w, 0, static_cast<std::size_t>(m - n) * w * sizeof(double));
    return 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
DSP_API int32_t dspi_zero(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_zpad2(dsp_vec *v, int32_t m, int32_t options) { return -1; }
DSP_API int32_t dspi_unzpad(dsp_vec *v, int32_t m, int32_t options) { return -1; }
DSP_API int32_t dspi_zinter(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_rev(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_shift(dsp_vec *v, int32_t k) { return -1; }
DSP_API int32_t dspi_shuffle(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_sort(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_swap_halves(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_swap_halves2(dsp_vec *v) { return -1; }
DSP_API int32_t dspi_timesi(dsp_vec *v) { return -1; }
#pragma GCC diagnostic pop

}  // extern "C"
