// SpectrumAverager: combines a run of spectra point by point into one.
//
// Modes: 0 mean of the values as they are (complex spectra stay complex);
// 1 mean of magnitudes (complex input is reduced to |x| first); 2 root mean
// square (|x|^2 averaged, the result square-rooted); 3 maximum; 4 minimum.
//
// Policies, once `target` spectra have been combined: 0 the next spectrum
// starts a new run; 1 the run goes on as a moving mean (the current mean
// leaves the sum before each new spectrum enters, n stays at `target`);
// 2 counting goes on without limit, every spectrum weighs the same.
//
// A run restarts (count 0) when the shape of the input changes (points, or
// the complex flag in mode 0), when the mode changes, and when the target is
// lowered below the one the run was started with.
#ifndef CORVANE_PIPELINE_AVERAGER_H
#define CORVANE_PIPELINE_AVERAGER_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"

namespace corvane {

class SpectrumAverager {
  public:
    enum Mode : int32_t { kMean = 0, kMagnitudeMean = 1, kRootMeanSquare = 2, kMaximum = 3, kMinimum = 4 };
    enum Policy : int32_t { kStartOver = 0, kMovingMean = 1, kUnlimited = 2 };

    SpectrumAverager() = default;
    SpectrumAverager(const SpectrumAverager &) = delete;
    SpectrumAverager &operator=(const SpectrumAverager &) = delete;

    int32_t target() const { return target_; }
    int32_t mode() const { return mode_; }
    int32_t policy() const { return policy_; }
    int32_t count() const { return count_; }
    void setTarget(int32_t target) { target_ = target; }
    // Values outside the modes (0 .. 4) or policies (0 .. 2) are ignored.
    void setMode(int32_t mode);
    void setPolicy(int32_t policy);

    // The next spectrum starts a new run.
    void restart() { count_ = 0; }
    // Adds one spectrum.  The input itself is not modified.
    void accumulate(DspVector &x);
    // At least `target` spectra are in the result.
    bool complete() const { return count_ >= target_; }
    // The combined spectrum, with the metadata of the run's first spectrum.
    DspVector &result() { return result_; }

  private:
    // Step 1 and 2 of a new spectrum: shape and restart rules.
    void applyRestartRules(const DspVector &x);
    // The value to combine: x itself, |x| or |x|^2 (the latter two in scratch_).
    DspVector &prepare(DspVector &x);
    // result_ = sum_ / n, square-rooted in mode 2.
    void formMean(int32_t n);

    int32_t target_ = 1;
    int32_t mode_ = kMagnitudeMean;
    int32_t policy_ = kMovingMean;
    DspVector result_;
    int32_t count_ = 0;
    int32_t prevTarget_ = 0;
    int32_t prevMode_ = kMagnitudeMean;
    DspVector sum_;
    DspVector scratch_;
};

}  // namespace corvane

#endif
