// The count the correction calls return for their points start .. end-1.
#ifndef DSP_VNA_POINTS_H
#define DSP_VNA_POINTS_H

#include <cstdint>

namespace dsp {
namespace vna {

// end - start, formed in 64 bits and clamped to the int32 range: an empty or
// reversed range gives 0 or a negative value, never a wrapped-around count.
inline int32_t points_done(int32_t start, int32_t end) {
    const int64_t d = static_cast<int64_t>(end) - start;
    return d < INT32_MIN ? INT32_MIN : (d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d));
}

}  // namespace vna
}  // namespace dsp

#endif
