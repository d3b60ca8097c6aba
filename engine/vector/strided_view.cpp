#include "engine/vector/strided_view.h"

#include <algorithm>

namespace corvane {

StridedView makeView(double *data, int32_t capacity, int32_t kind, int32_t start, int32_t count) {
    StridedView v;
    v.kind = kind;
    if (!data || capacity <= 0 || start < 0 || count <= 0 || kind < kViewReal || kind > kViewImagParts) return v;
    const int64_t width = kind == kViewReal ? 1 : 2;
    const int64_t offset = static_cast<int64_t>(start) * width + (kind == kViewImagParts ? 1 : 0);
    if (offset >= capacity) return v;
    const int64_t left = capacity - offset;
    // Elements that fit: a pair needs both doubles, a strided part only its own.
    const int64_t fit = kind == kViewReal ? left : kind == kViewComplex ? left / 2 : (left + 1) / 2;
    v.p = data + offset;
    v.count = static_cast<int32_t>(std::min<int64_t>(fit, count));
    return v;
}

}  // namespace corvane
