// Discrete cosine transform (DCT-II with the forward 1/N) and its inverse,
// by Makhoul's reordering over the real DFT: even samples first, then the
// odd ones in descending order, a real DFT, and a rotation of each bin by
// e^(-j pi k / 2N).
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"
#include "dsp/transform/fft_tables.h"
#include "dsp/verira/transform.h"

namespace {

using dsp::kPi;
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kSqrt2 = 1.4142135623730951;

// Process-wide scratch: one record (the odd half on the way in, the mirror
// bins on the way out, the half spectrum of the inverse) and the rotation
// table W[k] = (cos, sin)(pi k / 2N), k = 1 .. (N-1)/2, of the last N.
struct DctState {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::Dct;
    dsp_vec scratch;
    double *table = nullptr;
    int32_t table_n = 0;
    void init() { dsp_init(&scratch); }
    void release() {
        dsp_destroy(&scratch);
        dsp::raw_free(table);
    }
};

DctState &dct_state() { return dsp::Scratch<DctState>::use(); }

dsp_vec *scratch() { return &dct_state().scratch; }

// The table of length n, rebuilt when n changes (by rotation, restarted
// from fresh cos/sin every 256 entries).  A failed rebuild keeps the old one.
const double *table(int32_t n) {
    DctState &g = dct_state();
    if (g.table && g.table_n == n) return g.table;
    const int32_t count = (n - 1) / 2;
    double *t =
        static_cast<double *>(dsp::raw_alloc(2 * static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(double)));
    if (!t) return nullptr;
    if (count > 0) {
        dsp::rotation_pairs(static_cast<std::size_t>(count), kPi / (2.0 * static_cast<double>(n)),
                            [t](std::size_t k, double c, double s) {
                                t[2 * (k - 1)] = c;
                                t[2 * (k - 1) + 1] = s;
                            });
    }
    dsp::raw_free(g.table);
    g.table = t;
    g.table_n = n;
    return t;
}

// True when the real DFT (and its inverse) of n points fits records: the
// real FFT of a power of two needs n complex samples, any other length its
// chirp-z convolution of the smallest power of two >= 2n - 2.  Checked before
// the samples are reordered, so a length that cannot be taken changes nothing.
bool real_dft_fits(int64_t n) {
    if (dsp::is_pow2(n)) return dsp::need_of(n, 1) >= 0;
    int64_t m = 1;
    while (m < 2 * n - 2) m *= 2;
    return dsp::need_of(m, 1) >= 0;
}

int32_t forward(dsp_vec *v, int32_t n, const double *w, dsp_vec *s) {
    s->points = n / 2 + 1;
    s->complex = 0;
    if (dsp_alloc(s) < 0) return -1;
    double *x = v->data, *t = s->data;
    for (int32_t i = 0; i < n / 2; ++i) t[i] = x[2 * i + 1];
    for (int32_t i = 0; i < (n + 1) / 2; ++i) x[i] = x[2 * i];
    for (int32_t i = 0; i < n / 2; ++i) x[n - 1 - i] = t[i];
    const int32_t rc = dspi_rdft(v);
    if (rc < 0) return rc;
    x = v->data;
    const int32_t half = (n - 1) / 2;
    if (v->complex) {
        // X[k] lands at index k <= 2k, below every bin still to be read;
        // X[N-k] waits in the scratch record.
        for (int32_t k = 1; k <= half; ++k) {
            const double yr = x[2 * k], yi = x[2 * k + 1];
            const double c = w[2 * (k - 1)], sn = w[2 * (k - 1) + 1];
            x[k] = yr * c + yi * sn;
            t[k] = yr * sn - yi * c;
        }
        if (n % 2 == 0) x[n / 2] = (x[n] + x[n + 1]) * kSqrtHalf;
        for (int32_t k = 1; k <= half; ++k) x[n - k] = t[k];
    }
    v->points = n;
    v->complex = 0;
    v->delta = 0.5 * v->delta;
    return 0;
}

int32_t inverse(dsp_vec *v, int32_t n, const double *w, dsp_vec *s) {
    s->points = n / 2 + 1;
    s->complex = 1;
    if (dsp_alloc(s) < 0) return -1;
    double *x = v->data, *y = s->data;
    y[0] = x[0];
    y[1] = 0.0;
    for (int32_t k = 1; k <= (n - 1) / 2; ++k) {
        const double c = w[2 * (k - 1)], sn = w[2 * (k - 1) + 1];
        y[2 * k] = x[k] * c + x[n - k] * sn;
        y[2 * k + 1] = x[k] * sn - x[n - k] * c;
    }
    if (n % 2 == 0) {
        y[n] = x[n / 2] * kSqrt2;
        y[n + 1] = 0.0;
    }
    s->delta = v->delta;
    const int32_t rc = dspi_irdft(s, n % 2);
    if (rc < 0) return rc;
    y = s->data;
    for (int32_t i = 0; i < (n + 1) / 2; ++i) x[2 * i] = y[i];
    for (int32_t i = 0; i < n / 2; ++i) x[2 * i + 1] = y[n - 1 - i];
    v->delta = 0.5 * s->delta;
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_dct(dsp_vec *v, int32_t options) {
    if (!dsp::readable(v)) return -1;
    if (v->complex) return -1;
    const int32_t n = v->points;
    if (n <= 0) {
        v->delta = v->delta == 0.0 ? dsp::kHuge : 0.5 / v->delta;
        return 0;
    }
    if (!real_dft_fits(n)) return -1;
    const double *w = table(n);
    if (!w) return -1;
    dsp_vec *s = scratch();
    double *x = v->data;
    const bool scaled = (options & 2) != 0;
    if (options & 1) {
        if (scaled) {
            for (int32_t i = 0; i < n; ++i) x[i] = x[i] * 0.5;
            x[0] = x[0] * kSqrt2;
        }
        return inverse(v, n, w, s);
    }
    const int32_t rc = forward(v, n, w, s);
    if (rc < 0) return rc;
    if (scaled) {
        x = v->data;
        for (int32_t i = 0; i < n; ++i) x[i] = x[i] * 2.0;
        x[0] = x[0] * kSqrtHalf;
    }
    return 0;
}

}  // extern "C"
