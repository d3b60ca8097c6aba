// Output shaping shared by the statistics and the polynomial roots.
#include "dsp/stats/common.h"

#include <cstring>

namespace dsp {
namespace stats {

int32_t put(dsp_vec *out, int32_t points, int32_t cplx, const double *values) {
    out->points = points;
    out->complex = cplx;
    if (dsp_alloc(out) < 0) return -1;
    const int64_t need = need_of(points, cplx);
    if (need > 0) std::memmove(out->data, values, static_cast<std::size_t>(need) * sizeof(double));
    return 0;
}

}  // namespace stats
}  // namespace dsp
