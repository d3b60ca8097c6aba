// Strided views of a vector body's samples: the element walk every
// element-wise operation of DspVector runs over.
//
// A view is (address, count, kind):
//   kind 1  real points, one double each
//   kind 2  complex points, re/im pairs
//   kind 3  the real parts of complex points (stride 2 doubles)
//   kind 4  the imaginary parts of complex points (stride 2 doubles)
// The start address is data + start * (1 for kind 1, else 2) doubles (+1 for
// kind 4).  The count is clipped to the storage capacity, so a view can
// never reach past the block, whatever start and count were asked for.
#ifndef CORVANE_VECTOR_STRIDED_VIEW_H
#define CORVANE_VECTOR_STRIDED_VIEW_H

#include <cstdint>

namespace corvane {

enum ViewKind : int32_t {
    kViewNone = 0,
    kViewReal = 1,
    kViewComplex = 2,
    kViewRealParts = 3,
    kViewImagParts = 4,
};

struct StridedView {
    double *p = nullptr;
    int32_t count = 0;
    int32_t kind = kViewReal;

    // Doubles between consecutive elements (kind 1: 1, others 2).
    int32_t stride() const { return kind == kViewReal ? 1 : 2; }
    // True for kinds whose elements are single doubles (1, 3, 4).
    bool realValued() const { return kind != kViewComplex; }
    double &at(int32_t i) const { return p[static_cast<int64_t>(i) * stride()]; }
    // Complex points seen as their 2 count doubles (kind 1); other kinds as
    // they are.
    StridedView flat() const {
        if (kind != kViewComplex) return *this;
        return StridedView{p, 2 * count, kViewReal};
    }
};

// The view of start, count elements of the given kind over a block of
// capacity doubles; negative start or count, an unknown kind or a start at
// or beyond the capacity give an empty view.
StridedView makeView(double *data, int32_t capacity, int32_t kind, int32_t start, int32_t count);

// Calls f(i) for i = 0 .. n - 1, four indices per round and then the rest.
template <class F>
inline void forEach4(int32_t n, F &&f) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        f(i);
        f(i + 1);
        f(i + 2);
        f(i + 3);
    }
    for (; i < n; ++i) f(i);
}

}  // namespace corvane

#endif
