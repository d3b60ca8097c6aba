// The FFT and the spectrum pipeline on plain arrays of doubles.
#include <cstring>

#include "dsp/core/scratch.h"

namespace {

// A record over the caller's array (borrowed storage: never released or
// written beyond its doubles unless it must grow, which moves it).
dsp_vec borrowed(const double *data, int32_t points, int32_t complex_flag) {
    dsp_vec v;
    dsp_init(&v);
    v.data = const_cast<double *>(data);
    v.points = points;
    v.complex = complex_flag ? 1 : 0;
    v.delta = 1.0;
    return v;
}

// In 64 bits: 2^30 or more complex points hold more doubles than a count.
int64_t doubles_of(const dsp_vec *v) { return v->points > 0 ? int64_t{v->points} * (v->complex ? 2 : 1) : 0; }

}  // namespace

extern "C" {

DSP_API int32_t cf_dspi_fft(double *data, int32_t points, int32_t complex_flag, int32_t direction) {
    if (data == nullptr) return -1;
    if (complex_flag) {
        dsp_vec v = borrowed(data, points, 1);
        return dspi_fft(&v, direction);
    }
    // A real input widens to complex, which does not fit the caller's
    // array: transform an owned copy and hand back what fits.
    const dsp_vec in = borrowed(data, points, 0);
    dsp::ScopedVec work;
    int32_t rc = dsp_copy(work.get(), &in);
    if (rc >= 0) rc = dspi_fft(work.get(), direction);
    if (rc >= 0) {
        const int64_t n = doubles_of(&in);
        std::memcpy(data, work->data, static_cast<size_t>(n) * sizeof(double));
    }
    return rc;
}

DSP_API int32_t cf_dsph_fft(const double *in, double *out, int32_t points, int32_t complex_flag, double f, int32_t kind,
                            int32_t options) {
    if (in == nullptr || out == nullptr) return -1;
    const dsp_vec src = borrowed(in, points, complex_flag);
    dsp::ScopedVec result;
    const int32_t rc = dsph_fft(&src, result.get(), 0, f, kind, options);
    if (rc >= 0) {
        const int64_t room = doubles_of(&src);
        const int64_t produced = doubles_of(result.get());
        const int64_t n = produced < room ? produced : room;
        if (n > 0) std::memcpy(out, result->data, static_cast<size_t>(n) * sizeof(double));
        for (int64_t i = n; i < room; ++i) out[i] = 0.0;
    }
    return rc;
}

}  // extern "C"
