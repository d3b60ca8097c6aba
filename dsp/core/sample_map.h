// Per-sample loops shared by the element-wise members and the utilities.
#ifndef DSP_CORE_SAMPLE_MAP_H
#define DSP_CORE_SAMPLE_MAP_H

#include "dsp/core/complex.h"

namespace dsp {

// y[i] = fr(x[i]) for real data, fc(x[i]) for complex data; x may be y.
template <class FR, class FC>
void map_same(const double *x, double *y, int32_t n, bool cplx, FR fr, FC fc) {
    if (!cplx) {
        for (int32_t i = 0; i < n; ++i) y[i] = fr(x[i]);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const Cx r = fc(Cx{x[2 * i], x[2 * i + 1]});
        y[2 * i] = r.re;
        y[2 * i + 1] = r.im;
    }
}

// Real result from real or complex data; complex data is packed to one
// double per point at the front of y (reading ahead of writing, so x may be
// y).
template <class FR, class FC>
void map_to_real(const double *x, double *y, int32_t n, bool cplx, FR fr, FC fc) {
    if (!cplx) {
        for (int32_t i = 0; i < n; ++i) y[i] = fr(x[i]);
        return;
    }
    for (int32_t i = 0; i < n; ++i) y[i] = fc(Cx{x[2 * i], x[2 * i + 1]});
}

// The in-place helpers below refuse a record that is null or has no
// samples to read (-1, nothing touched).

// In place, keeping the record's kind.
template <class FR, class FC>
int32_t apply_same(dsp_vec *v, FR fr, FC fc) {
    if (!readable(v)) return -1;
    map_same(v->data, v->data, count_of(v), v->complex != 0, fr, fc);
    return 0;
}

// In place; a complex record becomes real.
template <class FR, class FC>
int32_t apply_to_real(dsp_vec *v, FR fr, FC fc) {
    if (!readable(v)) return -1;
    map_to_real(v->data, v->data, count_of(v), v->complex != 0, fr, fc);
    if (v->complex && v->points > 0) v->complex = 0;
    return 0;
}

// In place on a real record; -1 (record unchanged) on a complex one.
template <class F>
int32_t apply_real_only(dsp_vec *v, F f) {
    if (!readable(v) || v->complex) return -1;
    const int32_t n = count_of(v);
    double *x = v->data;
    for (int32_t i = 0; i < n; ++i) x[i] = f(x[i]);
    return 0;
}

// Turns a real record complex with sample i = f(x[i]), filled from the last
// sample backwards after growing.  -1 when growing fails.
template <class F>
int32_t widen_with(dsp_vec *v, F f) {
    if (!readable(v)) return -1;
    const int32_t n = count_of(v);
    if (n == 0) return 0;
    v->complex = 1;
    if (dsp_realloc(v, v->points, 0) < 0) return -1;
    double *x = v->data;
    for (int32_t i = n - 1; i >= 0; --i) {
        const Cx r = f(x[i]);
        x[2 * i] = r.re;
        x[2 * i + 1] = r.im;
    }
    return 0;
}

// In place with a complex result: a real record is widened with sample
// i = fw(x[i]), a complex one is mapped through fc.
template <class FW, class FC>
int32_t apply_complex(dsp_vec *v, FW fw, FC fc) {
    if (!readable(v)) return -1;
    if (!v->complex) return widen_with(v, fw);
    return apply_same(
        v, [](double x) { return x; }, fc);
}

}  // namespace dsp

#endif
