// Hilbert transform and analytic signal, through the DFT of any length.
#include <cstring>

#include "dsp/core/internal.h"
#include "dsp/verira/transform.h"
#include "dsp/verira/utility.h"

// Both keep the record's delta as it was: the forward and inverse DFT would
// otherwise hand back a rounded (or, for delta 0, a tiny non-zero) value.

extern "C" {

DSP_API int32_t dspi_hilbert(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    const bool was_real = !v->complex;
    const double delta = v->delta;
    int32_t rc = dspi_dft(v, 0);
    if (rc < 0) return rc;
    double *x = v->data;
    // A single point stays real through the DFT: only DC, which is cleared.
    std::memset(x, 0, static_cast<std::size_t>(dsp::width(v)) * sizeof(double));
    if (v->complex) {
        for (int32_t k = 1; k < (n + 1) / 2; ++k) {  // times -j
            const double re = x[2 * k];
            x[2 * k] = x[2 * k + 1];
            x[2 * k + 1] = -re;
        }
        if (n % 2 == 0) x[n] = x[n + 1] = 0.0;
        for (int32_t k = n / 2 + 1; k < n; ++k) {  // times +j
            const double re = x[2 * k];
            x[2 * k] = -x[2 * k + 1];
            x[2 * k + 1] = re;
        }
    }
    rc = dspi_dft(v, 1);
    if (rc < 0) return rc;
    if (was_real && v->complex) {
        x = v->data;
        for (int32_t i = 0; i < n; ++i) x[i] = x[2 * i];
        v->complex = 0;
    }
    v->delta = delta;
    return 0;
}

DSP_API int32_t dspi_analytic(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    const double delta = v->delta;
    int32_t rc = dspi_dft(v, 0);
    if (rc < 0) return rc;
    if (v->complex) {
        double *x = v->data;
        for (int32_t k = 1; k <= (n - 1) / 2; ++k) {
            x[2 * k] = x[2 * k] * 2.0;
            x[2 * k + 1] = x[2 * k + 1] * 2.0;
        }
        v->points = n / 2 + 1;
        if (dspi_zpad(v, n) < 0) return -1;
    }
    rc = dspi_dft(v, 1);
    if (rc < 0) return rc;
    if (dspi_rtoc(v) < 0) return -1;  // one real point: widened here
    v->delta = delta;
    return 0;
}

}  // extern "C"
