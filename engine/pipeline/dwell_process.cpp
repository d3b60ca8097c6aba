/*
 * Combines the spectra of one frequency step in two stages that share their progress counters.
 * beginStep comes first and restarts both counters when the step changes; averageStep then folds a
 * spectrum into the average, and holdStep takes finished averages and keeps their extremes. Both
 * stages write complete_, so it reflects whichever ran last. The settings from configure outlast
 * resetDwell, which clears progress only.
 */
#include "engine/pipeline/dwell_process.h"

#include <algorithm>
#include <limits>

#include "engine/pipeline/pointwise.h"

namespace corvane {

namespace {

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

int32_t clampCount(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(n, 1), kMaxCount)); }

}  // namespace

int32_t DwellProcess::holdCountFor(int32_t detector, int32_t acqPerStep, int32_t averageCount) {
    if (detector != kDetectMaximum && detector != kDetectMinimum && detector != kDetectMaxMin) return 1;
    // A moving mean is first complete after averageCount acquisitions and again with each further
    // one, so 10 acquisitions averaged by 4 give 7 spectra to hold. The 64-bit sum cannot
    // overflow, and an average longer than acqPerStep gives 1.
    return clampCount(int64_t{acqPerStep} - averageCount + 1);
}

void DwellProcess::configure(int32_t averageType, int32_t averageCount, int32_t detector, int32_t acqPerStep) {
    avgType_ = averageType;
    averager_.setTarget(averageCount);
    detector_ = detector;
    holdCount_ = holdCountFor(detector, acqPerStep, averageCount);
}

void DwellProcess::resetDwell() {
    lastStep_ = -1;
    complete_ = 1;
    averager_.restart();
    holdsDone_ = 0;
}

bool DwellProcess::beginStep(int32_t s) {
    if (s == lastStep_) return false;
    averager_.restart();
    holdsDone_ = 0;
    lastStep_ = s;
    return true;
}

bool DwellProcess::averageStep(DspVector &input, DspVector &output, DspVector &spread) {
    // Power and voltage averaging of a dB spectrum run on 10^(y/10) and
    // 10^(y/20); log averaging takes the dB values as they are.
    const bool voltage = avgType_ == kAverageVoltage;
    const double k = voltage ? 20.0 : 10.0;
    const bool convert = input.meta().yUnit == kYDecibel && avgType_ != kAverageLog;
    if (convert) {
        // Overwrites the caller's input: 20 dB becomes 100 as power or 10 as voltage.
        input.fromDecibels(k, 10.0);
        input.meta().yUnit = voltage ? kYLinear : kYLinearPower;
    }

    averager_.accumulate(input);
    const bool done = averager_.complete();
    if (done) {
        // A copy, never the averager's own storage: the conversion back to dB
        // below must not reach the running mean.
        output.assign(averager_.result());
        spread.reshape(0, false, false);
        if (convert) {
            output.toDecibels(k, 10.0, 0.0, 1e-100);
            output.meta().yUnit = kYDecibel;
        }
    }
    complete_ = done;
    return done;
}

bool DwellProcess::holdStep(DspVector &input, DspVector &output, DspVector &spread) {
    const bool keepsMax = detector_ == kDetectMaximum || detector_ == kDetectMaxMin;
    const bool keepsMin = detector_ == kDetectMinimum || detector_ == kDetectMaxMin;
    if (!keepsMax && !keepsMin) {
        output.assign(input);
        spread.reshape(0, false, false);
        complete_ = 1;
        return true;
    }

    // A spectrum of another shape than the held one cannot be compared point
    // by point: the hold starts afresh with it.
    DspVector &held = keepsMax ? holdMax_ : holdMin_;
    if (holdsDone_ > 0 && (input.size() != held.size() || input.isComplex() != held.isComplex())) holdsDone_ = 0;

    // The count before this spectrum: at 0 the input is copied over whatever an earlier step left
    // in the hold vectors, instead of being compared with it.
    const int32_t k = holdsDone_;
    if (holdsDone_ < kMaxCount) ++holdsDone_;
    if (k == 0) {
        if (keepsMax) holdMax_.assign(input);
        if (keepsMin) holdMin_.assign(input);
    } else {
        if (keepsMax) keepMaximum(holdMax_, input);
        if (keepsMin) keepMinimum(holdMin_, input);
    }

    const bool done = holdsDone_ >= holdCount_;
    if (done) {
        output.assign(detector_ == kDetectMinimum ? holdMin_ : holdMax_);
        if (detector_ == kDetectMaxMin) {
            spread.assign(holdMax_);
            spread.subtract(holdMin_);
        } else {
            spread.reshape(0, false, false);
        }
    }
    complete_ = done;
    return done;
}

int32_t DwellProcess::repeatsNeeded(int32_t s, int32_t lastStep1) const {
    const int64_t n = averager_.target();
    const int64_t h = holdCount_;
    const int64_t avgDone = averager_.count();
    const int64_t held = holdsDone_;
    int64_t r;
    if (n <= 1 && h <= 1) {
        // Without dwelling, one acquisition finishes a step, so the caller's last step alone
        // decides.
        r = s != lastStep1 ? 1 : 0;
    } else if (s < lastStep_) {
        r = 0;
    } else if (s > lastStep_) {
        // The first average takes n acquisitions and every later one a single acquisition more: n
        // = 4 and h = 7 need 10.
        r = h + n - 1;
    } else if (h > 1) {
        // The acquisition that completes the first average also fills the first hold, hence the -
        // 1: with n = 4, h = 7, two averaged and none held, 7 + 2 - 1 = 8 remain.
        r = (n > 1 && n != avgDone) ? (h - held) + (n - avgDone) - 1 : h - held;
    } else {
        r = n > 1 ? n - avgDone : 0;
    }
    // Surplus holds make the result negative: h = 7 with 9 held gives -2.
    return static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(r, std::numeric_limits<int32_t>::min()), kMaxCount));
}

}  // namespace corvane
