/*
 * Appends values through the clamps into the vector's own storage and hands readers the stretch
 * they have not taken yet. lastIndex_ marks the last value stored and readIndex_ the next to read,
 * so -1 and 0 mean empty. Both directions stop at the smaller of points and capacity, since a
 * reshape can shrink either.
 */
#include "engine/vector/progress_vector.h"

#include <algorithm>
#include <cmath>

namespace corvane {

ProgressVector::ProgressVector(int32_t points, double lowClamp, double highClamp)
    : DspVector(points, false), low_(lowClamp), high_(highClamp) {
    identity = NamedObject("ProgressVector");
}

void ProgressVector::setClamps(double low, double high) {
    low_ = low;
    high_ = high;
}

double ProgressVector::clampedValue(double value) const {
    if (clamped()) {
        // NaN compares false with both limits, so it needs its own test.
        if (std::isnan(value) || value < low_) return low_;
        if (value > high_) return high_;
    }
    return value;
}

int32_t ProgressVector::room() const {
    // After a shrink to 5 points with lastIndex_ 9 the difference is -5, which the outer max turns
    // into 0.
    return data() ? std::max(std::min(points(), capacity()) - (lastIndex_ + 1), 0) : 0;
}

bool ProgressVector::appendValue(double value) {
    if (room() < 1) return false;
    data()[++lastIndex_] = clampedValue(value);
    return true;
}

bool ProgressVector::appendFrom(DspVector &other) {
    if (&other == this) return false;
    const StridedView v = other.peekView();
    // Runs before the kind check, so a refused complex view is consumed too.
    other.consumeView();
    if (!v.realValued()) return false;
    const int32_t n = std::min(v.count, room());
    for (int32_t i = 0; i < n; ++i) data()[lastIndex_ + 1 + i] = clampedValue(v.at(i));
    lastIndex_ += n;
    return n == v.count;
}

int32_t ProgressVector::lastReadable() const { return std::min(lastIndex_, std::min(points(), capacity()) - 1); }

int32_t ProgressVector::pending() const { return std::max(lastIndex_ - readIndex_ + 1, 0); }

int32_t ProgressVector::readNew(float *out) {
    if (!out) return 0;
    const int32_t last = lastReadable();
    int32_t copied = 0;
    for (int32_t i = readIndex_; i <= last; ++i, ++copied) out[i] = static_cast<float>(data()[i]);
    readIndex_ += copied;
    return copied;
}

int32_t ProgressVector::readNewWithin(float *out, int32_t limit) {
    if (!out) return 0;
    const int32_t last = lastReadable();
    const int32_t first = readIndex_;
    for (int32_t i = first; i <= last && i < limit; ++i) out[i] = static_cast<float>(data()[i]);
    // With readIndex_ 2, last 6 and limit 5, positions 2 to 4 are written and 5 is returned. The
    // max stops the index moving back after a shrink.
    readIndex_ = std::max(first, last + 1);
    return readIndex_ - first;
}

int32_t ProgressVector::readNew(double *out, int32_t limit) {
    // Counted before the copy: readIndex_ 2, lastIndex_ 6 and limit 5 return 5 but leave two
    // pending.
    const int32_t available = pending();
    if (!out) return available;
    // A limit of 0 or less copies nothing (limit - 1 would overflow for
    // INT32_MIN).
    const int32_t last = limit > 0 ? std::min(lastReadable(), limit - 1) : -1;
    int32_t copied = 0;
    for (int32_t i = readIndex_; i <= last; ++i, ++copied) out[i] = data()[i];
    readIndex_ += copied;
    return available;
}

void ProgressVector::resetProgress() {
    lastIndex_ = -1;
    readIndex_ = 0;
}

}  // namespace corvane
