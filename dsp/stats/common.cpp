// Output shaping and the sample order shared by the statistics and the
// polynomial roots.
#include "dsp/stats/common.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp {
namespace stats {

namespace {

// A strict weak order on doubles with NaN after every number, so that a NaN
// sample cannot break the sort.
inline bool before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

struct Cx {
    double re, im;
};

}  // namespace

int32_t put(dsp_vec *out, int32_t points, int32_t cplx, const double *values) {
    out->points = points;
    out->complex = cplx;
    if (dsp_alloc(out) < 0) return -1;
    const int64_t need = need_of(points, cplx);
    if (need > 0) std::memmove(out->data, values, static_cast<std::size_t>(need) * sizeof(double));
    return 0;
}

int32_t sort_samples(double *x, int32_t n, bool cplx) {
    if (n < 2) return 0;
    if (!cplx) {
        std::sort(x, x + n, before);
        return 0;
    }
    // Sorted through a buffer of pairs so that no double is read as a pair.
    Cx *buf = static_cast<Cx *>(raw_alloc(static_cast<std::size_t>(n) * sizeof(Cx)));
    if (!buf) return -1;
    std::memcpy(static_cast<void *>(buf), x, static_cast<std::size_t>(n) * sizeof(Cx));
    std::sort(buf, buf + n, [](const Cx &a, const Cx &b) {
        const double ma = magsq_guarded(a.re, a.im);
        const double mb = magsq_guarded(b.re, b.im);
        if (ma != mb) return before(ma, mb);
        if (a.re != b.re) return before(a.re, b.re);
        return before(a.im, b.im);
    });
    std::memcpy(x, static_cast<const void *>(buf), static_cast<std::size_t>(n) * sizeof(Cx));
    raw_free(buf);
    return 0;
}

}  // namespace stats
}  // namespace dsp
