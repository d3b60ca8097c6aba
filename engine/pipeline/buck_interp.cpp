#include "engine/pipeline/buck_interp.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// A bucket index from a position, without overflow for any plan.
int32_t clampedFloor(double x, int32_t hi) {
    if (!(x < hi)) return hi;
    if (!(x > -1.0)) return -1;
    return static_cast<int32_t>(std::floor(x));
}

}  // namespace

BuckInterp::BuckInterp(int32_t traceCapacity)
    : ring_{ConvChunk(traceCapacity), ConvChunk(traceCapacity), ConvChunk(traceCapacity)} {
    carry_.clear();
}

void BuckInterp::attach(const FFTDirective *d) {
    d_ = d;
    if (!d) return;
    const double bucketSpan = d->bucketSpan();
    R_ = d->bucketSpacing() / d->binSpacing();
    B_ = d->cfg().numPoints * d->stepWidth() / bucketSpan;
    E_ = (d->stepWidth() * d->numSteps() / bucketSpan - 1.0) * bucketSpan / (2.0 * d->bucketSpacing());
    W_ = d->stepWidth() / d->binSpacing();
    numSteps_ = d->numSteps();
    detector_ = d->cfg().detector;
    averageType_ = d->cfg().averageType;
    if (d->cfg().numPoints != numPoints_) lockMarks_.assign(static_cast<size_t>(d->cfg().numPoints) + 2, 0);
    numPoints_ = d->cfg().numPoints;
}

void BuckInterp::reset() {
    stepCount_ = 0;
    lastBucket_ = -1;
    for (ConvChunk &c : ring_) c.begin(0, 0.0);
    carry_.clear();
    std::fill(lockMarks_.begin(), lockMarks_.end(), 0);
}

// The detector's kernel for this plan's bins per bucket.
void BuckInterp::runDetector(const BucketFrame &f, double *out, int32_t count) {
    const bool spread = f.spread != nullptr;
    switch (detector_) {
        case 1:  // sample
            if (B_ >= 1.0) {
                interpolateBuckets(f, out, count, carry_);
            } else if (count > 0) {
                const double at = std::ceil(f.n / 2 - 0.5 * W_);
                out[0] = f.bins[static_cast<int32_t>(std::clamp(at, 0.0, f.n - 1.0))];
            }
            break;
        case 3:  // average
            if (R_ > 1.0)
                averageBuckets(f, out, count, averageType_, carry_);
            else
                interpolateBuckets(f, out, count, carry_);
            break;
        case 4:  // normal
            if (R_ > 3.0 || (spread && R_ > 1.0)) {
                normalBuckets(f, out, count, carry_);
            } else if (spread) {
                interpolatingNormalBuckets(f, out, count, carry_);
            } else {
                interpolateBuckets(f, out, count, carry_);
                mapExtrema(f, out, count, Extreme::kMaximum, carry_);
            }
            break;
        default: {  // 0 peak, 2 negative peak
            const Extreme which = detector_ == 2 ? Extreme::kMinimum : Extreme::kMaximum;
            if (R_ > 3.0) {
                rangeExtremeBuckets(f, out, count, which, carry_);
            } else {
                interpolateBuckets(f, out, count, carry_);
                mapExtrema(f, out, count, which, carry_);
            }
        }
    }
}

double BuckInterp::binPosition(double k, int32_t s, int32_t n) const {
    return (k - ((s - 0.5) * B_ - 0.5 - E_)) * R_ + n / 2;
}

void BuckInterp::bucketize(ConvChunk &c) {
    if (!d_ || numPoints_ < 1) return;
    const int32_t s = c.stepIndex;
    const int32_t n = c.binVec.points();
    const double b = s * B_ - 0.5 - E_;
    int32_t last = numPoints_ - 1, reach = numPoints_ - 1;
    if (stepCount_ < numSteps_) {
        last = clampedFloor(b - 0.5, numPoints_);
        reach = clampedFloor(b + 0.5, numPoints_);
        if (last >= numPoints_ || reach >= numPoints_) last = reach = numPoints_ - 1;
    }
    c.firstBucket = lastBucket_ + 1;
    const int32_t count = std::max(0, last - lastBucket_);
    c.bucketVec.setSize(count);
    c.bucketVec.setAxisY(kYDecibel, 0.0, 1.0);
    if (n < 1) {
        c.bucketVec.fill(-500.0);
        lastBucket_ += count;
        return;
    }
    BucketFrame f;
    f.bins = c.binVec.data();
    f.n = n;
    f.start = binPosition(c.firstBucket, s, n);
    f.r = R_;
    f.lo = lowBin(n);
    f.hi = highBin(n);
    f.trailing = reach > last;
    f.firstOdd = (c.firstBucket & 1) != 0;
    f.spread = c.exBinVec.points() == n ? c.exBinVec.data() : nullptr;
    runDetector(f, c.bucketVec.data(), count);
    lastBucket_ += count;
}

}  // namespace corvane
