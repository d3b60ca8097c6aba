// Pieces shared by the spectrum pipelines and the correlation.
#ifndef DSP_TRANSFORM_PIPELINE_INTERNAL_H
#define DSP_TRANSFORM_PIPELINE_INTERNAL_H

#include <cstdint>

namespace dsp {

// The smallest power of two >= m (1 for m <= 1), or -1 above 2^30, the
// largest power of two a signed 32-bit count holds.
inline int32_t pow2_at_least(int32_t m) {
    if (m > (INT32_C(1) << 30)) return -1;
    int32_t p = 1;
    while (p < m) p <<= 1;
    return p;
}

}  // namespace dsp

#endif
