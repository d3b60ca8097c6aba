/*
 * Folds spectra one at a time into a running result. Each accumulate first decides whether the run
 * restarts, then reduces the input to the value its mode combines, and finally updates the result.
 * The mean modes keep a running sum beside the result, while maximum and minimum work on the
 * result alone.
 */
#include "engine/pipeline/averager.h"

#include <limits>

#include "engine/pipeline/pointwise.h"

namespace corvane {

void SpectrumAverager::setMode(int32_t mode) {
    if (mode >= kMean && mode <= kMinimum) mode_ = mode;
}

void SpectrumAverager::setPolicy(int32_t policy) {
    if (policy >= kStartOver && policy <= kUnlimited) policy_ = policy;
}

void SpectrumAverager::applyRestartRules(const DspVector &x) {
    bool c = mode_ == kMean && x.isComplex();
    if (x.size() != result_.size() || c != result_.isComplex()) {
        result_.reshape(x.size(), c, false);
        sum_.reshape(x.size(), c, false);
        count_ = 0;
    }
    if (mode_ != prevMode_) {
        prevMode_ = mode_;
        count_ = 0;
    }
    if (target_ < prevTarget_) count_ = 0;
    // A count above the target can remain from unlimited counting. With 10 spectra summed and a
    // target of 4, removing one mean would leave 9 in a sum divided by 4, so the run restarts.
    if (count_ >= target_ && (policy_ == kStartOver || (policy_ == kMovingMean && count_ > target_))) count_ = 0;
    prevTarget_ = target_;
}

DspVector &SpectrumAverager::prepare(DspVector &x) {
    if (mode_ == kRootMeanSquare) {
        scratch_.assign(x);
        scratch_.magnitudeSquared();
        return scratch_;
    }
    if (mode_ != kMean && x.isComplex()) {
        scratch_.assign(x);
        scratch_.magnitude();
        return scratch_;
    }
    return x;
}

void SpectrumAverager::formMean(int32_t n) {
    result_.assign(sum_);
    result_.scale(1.0 / n);
    if (mode_ == kRootMeanSquare) result_.squareRoot();
}

void SpectrumAverager::accumulate(DspVector &x) {
    applyRestartRules(x);
    DspVector &v = prepare(x);

    // The first spectrum overwrites sum and result, which is why a restart only needs to zero
    // count_.
    if (count_ < 1 || (policy_ != kUnlimited && target_ < 2)) {
        sum_.assign(v);
        result_.assign(v);
        // The root mean square of one spectrum is |x|, not the |x|^2 that
        // enters the sum.
        if (mode_ == kRootMeanSquare) result_.squareRoot();
    } else {
        int32_t n = count_ + 1;
        bool full = count_ >= target_ && policy_ == kMovingMean;
        switch (mode_) {
            case kMean:
            case kMagnitudeMean:
                if (full) {
                    // With target 4, sum 20 and mean 5, a new value 9 gives 20 - 5 + 9 = 24, mean
                    // 6.
                    sum_.subtract(result_);
                    n = target_;
                }
                sum_.add(v);
                formMean(n);
                break;
            case kRootMeanSquare:
                if (full) {
                    // The result is already square-rooted but the sum holds squares, so the mean
                    // is squared again before it leaves.
                    combineValues(sum_, result_, [](double s, double r) { return s - r * r; });
                    n = target_;
                }
                sum_.add(v);
                formMean(n);
                break;
            case kMaximum:
                keepMaximum(result_, v);
                break;
            case kMinimum:
                keepMinimum(result_, v);
                break;
        }
    }

    if ((count_ < target_ || policy_ == kUnlimited) && count_ < std::numeric_limits<int32_t>::max()) ++count_;
}

}  // namespace corvane
