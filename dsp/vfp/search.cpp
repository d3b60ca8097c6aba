// Searches for extremes in index ranges of 64-bit float arrays.
#include <cstdint>

#include "dsp/verira.h"

namespace {

struct Greater {
    bool operator()(double a, double b) const { return a > b; }
};
struct Less {
    bool operator()(double a, double b) const { return a < b; }
};

// First index of the extreme in [start, end) outside [skip_start, skip_end):
// the first value looked at is the candidate and a later value replaces it
// only when strictly better, so the first of equal values wins.  No
// comparison with NaN holds: a later NaN never replaces the candidate, and a
// NaN candidate is never replaced ([NaN, 1, 5, 3] gives 0).
template <typename Better>
int32_t find_extreme(const double *data, int32_t start, int32_t end, int32_t skip_start, int32_t skip_end) {
    const auto skipped = [&](int32_t i) { return i >= skip_start && i < skip_end; };
    int32_t best = start;
    if (skipped(start)) {
        if (skip_end >= end) return -1;
        best = skip_end;
    }
    // In 64 bits: best + 1 does not fit when best is INT32_MAX.
    if (static_cast<int64_t>(end) <= static_cast<int64_t>(best) + 1) return best;
    if (!data || best < 0) return -1;
    for (int32_t i = best + 1; i < end; ++i)
        if (!skipped(i) && Better()(data[i], data[best])) best = i;
    return best;
}

}  // namespace

extern "C" {

DSP_API int32_t vfpd_FindMax(const double *data, int32_t start, int32_t end) {
    return find_extreme<Greater>(data, start, end, 0, 0);
}

DSP_API int32_t vfpd_FindMin(const double *data, int32_t start, int32_t end) {
    return find_extreme<Less>(data, start, end, 0, 0);
}

DSP_API int32_t vfpd_FindMax2(const double *data, int32_t start, int32_t end, int32_t skip_start, int32_t skip_end) {
    return find_extreme<Greater>(data, start, end, skip_start, skip_end);
}

DSP_API int32_t vfpd_FindMin2(const double *data, int32_t start, int32_t end, int32_t skip_start, int32_t skip_end) {
    return find_extreme<Less>(data, start, end, skip_start, skip_end);
}

DSP_API int32_t vfpd_FindMinMax(const double *data, int32_t start, int32_t end, int32_t *max_index,
                                int32_t *min_index) {
    if (start > end || start < 0 || !data || !max_index || !min_index) return 0;
    int32_t hi = start, lo = start;
    // Only a range of two or more values is scanned (start + 1 would not
    // fit when start = end = INT32_MAX).
    for (int32_t i = start < end ? start + 1 : end; i < end; ++i) {
        if (data[i] < data[lo])
            lo = i;
        else if (data[i] > data[hi])
            hi = i;
    }
    *max_index = hi;
    *min_index = lo;
    return 1;
}

}  // extern "C"
