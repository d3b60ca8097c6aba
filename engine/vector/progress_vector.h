// ProgressVector: an append-only result buffer over a real DspVector (the
// trace assembled during a sweep, the signal-lock buffer).  Values are
// appended at lastIndex + 1 while they fit the vector's points; readers take
// the values appended since their last read.
//
// Clamps (both 0.0 = none): a value above the high clamp is stored as the
// high clamp, below the low clamp as the low clamp, and NaN as the low clamp,
// so a buffer with clamps only ever holds finite values in [low, high].
#ifndef CORVANE_VECTOR_PROGRESS_VECTOR_H
#define CORVANE_VECTOR_PROGRESS_VECTOR_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"

namespace corvane {

class ProgressVector : public DspVector {
  public:
    // A real vector of points values, empty progress, no clamps.
    explicit ProgressVector(int32_t points = 0, double lowClamp = 0.0, double highClamp = 0.0);

    void setClamps(double low, double high);
    double lowClamp() const { return low_; }
    double highClamp() const { return high_; }
    bool clamped() const { return low_ != 0.0 || high_ != 0.0; }

    // Stores value at lastIndex + 1 unless that reaches the vector's points
    // (views are not used); returns whether it was stored.
    bool appendValue(double value);
    // appendValue for each value of other's view (real-valued views only),
    // as many as fit; true when all of them fitted.
    bool appendFrom(DspVector &other);

    // Copies the values readIndex .. lastIndex into out at the same positions
    // and moves readIndex past them; returns the number copied (0 for a null
    // out, nothing moved).
    int32_t readNew(float *out);
    // The same, but writes only the positions below limit (out holds limit
    // floats); the values at or beyond it are taken without being written.
    // Returns the number taken.
    int32_t readNewWithin(float *out, int32_t limit);
    // The same for positions below limit only (out holds limit values);
    // returns the number that were pending before the copy, so values cut
    // off by the limit are offered again by the next call.
    int32_t readNew(double *out, int32_t limit);

    // lastIndex - readIndex + 1, at least 0.
    int32_t pending() const;
    void resetProgress();

    int32_t lastIndex() const { return lastIndex_; }
    int32_t readIndex() const { return readIndex_; }

  private:
    // value as stored: limited to the clamps when there are any.
    double clampedValue(double value) const;
    // Values that still fit: up to the vector's points and its storage.
    int32_t room() const;
    // The last index that still holds a value after the storage shrank
    // under the progress (a reshape to fewer points).
    int32_t lastReadable() const;

    int32_t lastIndex_ = -1;
    int32_t readIndex_ = 0;
    double low_ = 0.0;
    double high_ = 0.0;
};

}  // namespace corvane

#endif
