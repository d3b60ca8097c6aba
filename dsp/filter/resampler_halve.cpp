// Low-pass and keep every second sample in one pass.
//
// The stream z = [history (L - 1 samples), block] is split by parity into
// two arrays, so that for every tap the samples the kept outputs read lie
// one after the other: kept output k (at z index o + L - 1 + 2k, o the phase)
// reads z[c + 2k] for a constant c per tap, which is element (c >> 1) + k of
// the array of c's parity.  The sums then run like a plain paired
// convolution over consecutive outputs.
#include "dsp/filter/resampler_halve.h"

#include <cstring>

#include "dsp/filter/history.h"

namespace {

constexpr int32_t kMaxTaps = 60;

#define DSP_HALVE_INLINE inline __attribute__((always_inline))

typedef double v4d __attribute__((vector_size(32), aligned(8)));
#define DSP_HALVE_LOAD4(v, p) __builtin_memcpy(&(v), (p), sizeof(v4d))
#define DSP_HALVE_STORE4(p, v) __builtin_memcpy((p), &(v), sizeof(v4d))

struct Rows {
    const double *centre;              // odd filters: the centre tap's samples
    const double *near[kMaxTaps / 2];  // pair j: newer sample
    const double *far[kMaxTaps / 2];   // pair j: older sample
    const double *c;                   // half filter
    int32_t pairs;
    bool odd;
};

// y[d] = c[P-1] centre[d] + sum_j c[j] (near_j[d] + far_j[d]) for the doubles
// d = 0 .. count - 1, each sum in that order (the centre first, then the
// pairs from the outermost in); runs of 4 R doubles in vector registers.
template <int R>
DSP_HALVE_INLINE void rows_body(double *y, int64_t count, const Rows &r) {
    const int32_t mid = r.pairs;  // index of the centre tap of an odd filter
    int64_t d = 0;
    for (; d + 4 * R <= count; d += 4 * R) {
        v4d acc[R], a, b;
        if (r.odd) {
            const v4d cm = v4d{} + r.c[mid];
            for (int k = 0; k < R; ++k) {
                DSP_HALVE_LOAD4(a, r.centre + d + 4 * k);
                acc[k] = cm * a;
            }
        } else {
            for (int k = 0; k < R; ++k) acc[k] = v4d{};
        }
        for (int32_t j = 0; j < r.pairs; ++j) {
            const v4d cj = v4d{} + r.c[j];
            for (int k = 0; k < R; ++k) {
                DSP_HALVE_LOAD4(a, r.near[j] + d + 4 * k);
                DSP_HALVE_LOAD4(b, r.far[j] + d + 4 * k);
                acc[k] += cj * (a + b);
            }
        }
        for (int k = 0; k < R; ++k) DSP_HALVE_STORE4(y + d + 4 * k, acc[k]);
    }
    for (; d < count; ++d) {
        double acc = r.odd ? r.c[mid] * r.centre[d] : 0.0;
        for (int32_t j = 0; j < r.pairs; ++j) acc += r.c[j] * (r.near[j][d] + r.far[j][d]);
        y[d] = acc;
    }
}

void rows_base(double *y, int64_t count, const Rows &r) { rows_body<4>(y, count, r); }

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void rows_avx2(double *y, int64_t count, const Rows &r) { rows_body<8>(y, count, r); }
const bool g_avx2 = __builtin_cpu_supports("avx2");
#endif

void rows(double *y, int64_t count, const Rows &r) {
    if (count <= 0) return;
#if defined(__x86_64__) || defined(__i386__)
    if (g_avx2) return rows_avx2(y, count, r);
#endif
    rows_base(y, count, r);
}

// Both calls, through work.
int32_t two_step(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsp_vec *half, int32_t odd, dsp_vec *fir_hist,
                 dsp_vec *deci_hist) {
    const int32_t rc = dspd_sfir(in, work, half, odd, 0, fir_hist);
    if (rc < 0) return rc;
    return dspd_deci(work, out, 2, deci_hist);
}

}  // namespace

namespace dsp {

int64_t decimator_phase(const dsp_vec *hist) {
    if (hist->points < 1) return 0;
    const double v = hist->data[0] + 0.5;
    if (!(v >= 1.0)) return 0;
    if (v >= 9.0e18) return INT64_MAX;
    return static_cast<int64_t>(v);
}

int32_t halve(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsp_vec *half, int32_t odd, dsp_vec *fir_hist,
              dsp_vec *deci_hist) {
    const int32_t p = half->points;
    const int32_t taps = odd ? 2 * p - 1 : 2 * p;
    if (p < 1 || half->complex || taps > kMaxTaps || taps < 2 || !fir_hist || !deci_hist)
        return two_step(in, out, work, half, odd, fir_hist, deci_hist);

    const int32_t cplx = in->complex ? 1 : 0;
    const int w = cplx ? 2 : 1;
    const int32_t keep = taps - 1;
    const int64_t n = dsp::count_of(in);
    if (history_fit(fir_hist, in->delta, cplx, keep) < 0) return -1;
    if (history_fit(deci_hist, in->delta, cplx, 1) < 0) return -1;

    // Kept samples and the next block's phase, as the decimator counts them.
    const int64_t o = decimator_phase(deci_hist);
    int64_t count = 0, next = 0;
    if (o < n) {
        const int64_t span = n - o + 1;
        count = span / 2;
        next = 1 - span % 2;
    } else {
        next = o - n;
    }

    // z split by parity into work: even samples first, then odd ones.
    const int64_t zlen = keep + n;
    const int64_t evens = (zlen + 1) / 2;
    if (zlen + 1 > INT32_MAX) return -1;
    work->points = static_cast<int32_t>(zlen + 1);
    work->complex = cplx;
    if (dsp_alloc(work) < 0) return -1;
    double *even = work->data;
    double *odd_z = work->data + evens * w;
    const double *h = fir_hist->data;
    const double *x = in->data;
    for (int64_t i = 0; i < zlen; ++i) {
        const double *from = i < keep ? h + i * w : x + (i - keep) * w;
        double *to = (i & 1 ? odd_z : even) + (i >> 1) * w;
        for (int c = 0; c < w; ++c) to[c] = from[c];
    }

    // The new filter history: the last L - 1 samples of z.
    for (int32_t i = 0; i < keep; ++i) {
        const int64_t at = zlen - keep + i;
        const double *from = (at & 1 ? odd_z : even) + (at >> 1) * w;
        for (int c = 0; c < w; ++c) fir_hist->data[i * w + c] = from[c];
    }

    out->points = static_cast<int32_t>(count);
    out->complex = cplx;
    out->delta = in->delta * 2.0;
    if (dsp_alloc(out) < 0) return -1;
    if (count > 0) {
        auto row = [&](int64_t c) { return (c & 1 ? odd_z : even) + (c >> 1) * w; };
        Rows r;
        r.c = half->data;
        r.odd = odd != 0;
        r.pairs = odd ? p - 1 : p;
        const int64_t newest = o + keep;  // z index of kept output 0
        r.centre = row(newest - (p - 1));
        for (int32_t j = 0; j < r.pairs; ++j) {
            r.near[j] = row(newest - j);
            r.far[j] = row(newest - (keep - j));
        }
        rows(out->data, count * w, r);
    }
    deci_hist->data[0] = static_cast<double>(next);
    if (cplx) deci_hist->data[1] = 0.0;
    return 0;
}

}  // namespace dsp
