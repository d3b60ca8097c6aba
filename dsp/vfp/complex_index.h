// Complex value i of an interleaved array.  Its offset 2 i is formed in
// pointer width: it no longer fits 32 bits from i = 2^30 on.
#ifndef DSP_VFP_COMPLEX_INDEX_H
#define DSP_VFP_COMPLEX_INDEX_H

#include <cstddef>
#include <cstdint>

namespace dsp::vfp {

inline double *cx(double *p, int32_t i) { return p + 2 * static_cast<std::ptrdiff_t>(i); }
inline const double *cx(const double *p, int32_t i) { return p + 2 * static_cast<std::ptrdiff_t>(i); }

}  // namespace dsp::vfp

#endif
