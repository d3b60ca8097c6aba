// Point-by-point combination of two spectra of the same shape, for the
// running extremes of the averager and the dwell hold (the vector layer has
// no element-wise maximum or minimum).
#ifndef CORVANE_PIPELINE_POINTWISE_H
#define CORVANE_PIPELINE_POINTWISE_H

#include <cstddef>

#include "engine/vector/dsp_vector.h"

namespace corvane {

// Doubles behind the record's points (re/im pairs count twice), bounded by
// the storage actually there.
inline size_t valueCount(const DspVector &v) {
    size_t n = v.points() > 0 ? static_cast<size_t>(v.points()) * (v.isComplex() ? 2u : 1u) : 0u;
    size_t cap = v.capacity() > 0 ? static_cast<size_t>(v.capacity()) : 0u;
    return v.data() ? (n < cap ? n : cap) : 0u;
}

// acc[i] = pick(acc[i], v[i]) over the values both records hold.
template <class Pick>
void combineValues(DspVector &acc, const DspVector &v, Pick pick) {
    size_t n = valueCount(acc);
    size_t m = valueCount(v);
    if (m < n) n = m;
    double *a = acc.data();
    const double *b = v.data();
    for (size_t i = 0; i < n; ++i) a[i] = pick(a[i], b[i]);
}

// acc = max(acc, v) and acc = min(acc, v), point by point.  A NaN in v is
// never taken over, so one bad spectrum cannot erase a held extreme.
inline void keepMaximum(DspVector &acc, const DspVector &v) {
    combineValues(acc, v, [](double a, double b) { return b > a ? b : a; });
}
inline void keepMinimum(DspVector &acc, const DspVector &v) {
    combineValues(acc, v, [](double a, double b) { return b < a ? b : a; });
}

}  // namespace corvane

#endif
