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
                // The bin at the step's lower edge, inside the bins; a width
                // that is not a number takes bin 0 (a NaN position converted
                // to an index read far outside the bins).
                const double at = std::ceil(f.n / 2 - 0.5 * W_);
                out[0] = f.bins[at > 0.0 ? static_cast<int32_t>(std::min(at, f.n - 1.0)) : 0];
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
    // Without storage for the buckets (an allocation failure) the kernel
    // fills what the vector holds and the rest of the step is lost: the
    // trace comes up short and the sweep's end marks it "no signal".
    const int32_t held = std::min(c.bucketVec.points(), count);
    BucketFrame f;
    f.bins = c.binVec.data();
    f.n = n;
    f.start = binPosition(c.firstBucket, s, n);
    f.r = R_;
    f.lo = lowBin(n);
    f.hi = highBin(n);
    f.trailing = reach > last && held == count;
    f.firstOdd = (c.firstBucket & 1) != 0;
    f.spread = c.exBinVec.points() == n ? c.exBinVec.data() : nullptr;
    runDetector(f, c.bucketVec.data(), held);
    lastBucket_ += count;
}

// ---- signal-lock options

namespace {

// Option 1: the bins either side of a lock at bin position x.
constexpr double kBinBelowLock = 0.1;  // bin floor(x - 0.1)
constexpr double kBinAboveLock = 1.1;  // bin floor(x + 1.1)
// A bucket that holds no lock level yet takes one up to this much (dB)
// below its own value: the lock's corrected level is the better estimate.
constexpr double kUnmarkedSlack = 1.0;
// The normal detector places locks like the peak detector from this RBW
// (times the bucket spacing) on, below it in its even buckets.
constexpr double kNormalWideRbw = 0.355;

// Option 2.
constexpr double kEdgeReachBins = 7.32;  // a lock this close to an edge may spill over
constexpr double kSpreadRbw = 0.5;       // RBW (times the bucket spacing) needed
constexpr double kMinBucketsPerStep = 2.0;
constexpr double kSkirtFloorDb = -60.0;  // the skirt walk ends below this
constexpr double kShapePointsPerUnit = 64.0;
constexpr double kShapeLastPoint = 256.0;

// The locks of a chunk that count: never more than the records hold.
int32_t lockTotal(const ConvChunk &c) { return std::clamp(c.lockCount, 0, SiglockFactory::kMaxLocks); }

// The integers from first to last (integral doubles) inside [lo, hi]; empty
// (first > last) otherwise, also for NaN bounds.
struct IndexRange {
    int32_t first = 0, last = -1;
};

IndexRange clampedRange(double first, double last, int32_t lo, int32_t hi) {
    const double a = std::fmax(first, lo);
    const double b = std::fmin(last, hi);
    if (!(a <= b) || first != first || last != last) return {};
    return {static_cast<int32_t>(a), static_cast<int32_t>(b)};
}

// The parabola through (h, a), (o, b), (e, c) with h < o < e.
struct Parabola {
    double h, o, e, a, b, c;
    double at(double u) const {
        return a * (u - o) * (u - e) / ((h - o) * (h - e)) + b * (u - h) * (u - e) / ((o - h) * (o - e)) +
               c * (u - h) * (u - o) / ((e - h) * (e - o));
    }
};

}  // namespace

double BuckInterp::bucketPosition(double z, int32_t s, int32_t n) const {
    return (z - n / 2) / R_ + ((s - 0.5) * B_ - 0.5 - E_);
}

bool BuckInterp::lockMarked(int32_t k) const {
    return k >= 0 && static_cast<size_t>(k) < lockMarks_.size() && lockMarks_[static_cast<size_t>(k)] != 0;
}

double BuckInterp::binsPerShapeUnit() const {
    return d_ && d_->windowLength() > 0 ? static_cast<double>(d_->fftSize()) / d_->windowLength() : 0.0;
}

double BuckInterp::shapeDb(double t) const {
    const ShapeView shape = shapeOf(d_->dirWinShape());
    if (!(t >= 0.0 && t <= kShapeLastPoint && t < shape.count)) return -HUGE_VAL;
    const double v = shape.values[static_cast<int32_t>(t)];
    return v > 0.0 ? 10.0 * std::log10(v) : -HUGE_VAL;
}

// Bucket i of c takes the lock level when it exceeds the bucket's value, or
// the value less kUnmarkedSlack while no lock level has been placed there;
// the bucket is then marked.
bool BuckInterp::raiseToLock(ConvChunk &c, int32_t i, double level) {
    double &v = c.bucketVec.data()[i];
    const int32_t k = c.firstBucket + i;
    if (!(level > (lockMarked(k) ? v : v - kUnmarkedSlack))) return false;
    v = level;
    if (k >= 0 && static_cast<size_t>(k) < lockMarks_.size()) lockMarks_[static_cast<size_t>(k)] = 1;
    return true;
}

// A lock value for bucket i >= the chunk's count, a bucket of a later step
// (the next step's bucket 0, or bucket 1 for the even buckets of the normal
// detector).  One carry at a time: a second value for the same bucket is
// merged as placing both in turn would (the sample detector sets, so the
// later value wins; the others keep the larger), one for another bucket
// replaces it.
void BuckInterp::carryLock(const ConvChunk &c, int32_t i, double level) {
    const int64_t k = static_cast<int64_t>(c.firstBucket) + i;
    if (k >= numPoints_) return;
    if (carry_.lockPending && carry_.lockBucket == k && detector_ != 1) level = std::fmax(level, carry_.lockValue);
    carry_.lockPending = true;
    carry_.lockValue = level;
    carry_.lockBucket = static_cast<int32_t>(k);
}

// A carried lock value goes into its bucket once a chunk holds it.
void BuckInterp::placeLockCarry(ConvChunk &c) {
    if (!carry_.lockPending) return;
    const int64_t i = static_cast<int64_t>(carry_.lockBucket) - c.firstBucket;
    if (i >= c.bucketVec.points()) return;
    carry_.lockPending = false;
    if (i < 0) return;
    if (detector_ == 1)
        c.bucketVec.data()[i] = carry_.lockValue;
    else
        raiseToLock(c, static_cast<int32_t>(i), carry_.lockValue);
}

// One lock of c at its corrected level.  Bucket positions (bucket i of the
// chunk centred at i) come from the bucket stage's own mapping of this step,
// so the level lands in the bucket the kernels put the tone in.
void BuckInterp::placeLock(ConvChunk &c, const SiglockRecord &lock, double level) {
    const int32_t n = c.binVec.points();
    const int32_t count = c.bucketVec.points();
    const double *bins = c.binVec.data();
    double *out = c.bucketVec.data();
    const double x = lock.position();
    const double base = c.firstBucket;
    const double o = bucketPosition(x, c.stepIndex, n) - base;
    if (!std::isfinite(o) || !std::isfinite(level) || !bins) return;

    // The lobe as a parabola through the lock and the bins either side;
    // none when those bins are not in the chunk.
    const double zH = std::floor(x - kBinBelowLock), zE = std::floor(x + kBinAboveLock);
    bool lobe = zH >= 0.0 && zE <= n - 1.0;
    Parabola p{};
    if (lobe) {
        p = {bucketPosition(zH, c.stepIndex, n) - base,
             o,
             bucketPosition(zE, c.stepIndex, n) - base,
             bins[static_cast<int32_t>(zH)],
             level,
             bins[static_cast<int32_t>(zE)]};
        lobe = p.h < o && o < p.e && std::isfinite(p.a) && std::isfinite(p.c);
    }
    // The lock's own bucket: placed, carried when it belongs to a later
    // step (a lock lies inside its step's band, so at most one bucket on).
    auto lockBucket = [&](double i) {
        if (i >= 0.0 && i < count)
            raiseToLock(c, static_cast<int32_t>(i), level);
        else if (i >= count && i <= count + 1.0)
            carryLock(c, static_cast<int32_t>(i), level);
    };

    const bool wide = d_->cfg().rbwHz >= kNormalWideRbw * d_->bucketSpacing();
    if (detector_ == 1) {
        // Sample: every bucket centred between H and E shows the lobe there.
        if (!lobe) return;
        const IndexRange r = clampedRange(std::ceil(p.h), std::floor(p.e), 0, count);
        for (int32_t i = r.first; i <= r.last; ++i) {
            if (i < count)
                out[i] = p.at(i);
            else
                carryLock(c, i, p.at(i));
        }
    } else if (detector_ == 0 || (detector_ == 4 && wide)) {
        // Peak: a bucket below the lock shows the lobe at its upper edge, one
        // above it at its lower edge (where each reaches highest), the
        // bucket holding the lock its level.  A bucket that already holds a
        // lock level (lobes of close locks in wide buckets) is only raised.
        if (lobe) {
            auto edge = [&](int32_t i, double v) {
                if (!lockMarked(c.firstBucket + i) || v > out[i]) out[i] = v;
            };
            const IndexRange below = clampedRange(std::floor(p.h - 0.5) + 1.0, std::floor(o - 0.5), 0, count - 1);
            for (int32_t i = below.first; i <= below.last; ++i) edge(i, p.at(i + 0.5));
            const IndexRange above = clampedRange(std::ceil(o + 0.5), std::ceil(p.e + 0.5) - 1.0, 0, count - 1);
            for (int32_t i = above.first; i <= above.last; ++i) edge(i, p.at(i - 0.5));
        }
        lockBucket(std::floor(o + 0.5));
    } else if (detector_ == 4) {
        // Normal with a narrow RBW: the level goes into an even trace bucket.
        lockBucket(2.0 * std::floor((base + o + 1.5) / 2.0) - base);
    }
}

void BuckInterp::applyLockOption1(const SiglockFactory &sl, ConvChunk &c) {
    if (!d_ || numPoints_ < 1 || detector_ == 2 || detector_ == 3) return;
    placeLockCarry(c);
    const int32_t locks = lockTotal(c);
    for (int32_t i = 0; i < locks; ++i)
        if (c.locks[i].found) placeLock(c, c.locks[i], sl.correctedPeakLevel(c.locks[i]));
}

void BuckInterp::markLockEdges(ConvChunk &c) {
    c.lockNearLow = c.lockNearHigh = 0;
    const int32_t locks = lockTotal(c);
    const int32_t n = c.binVec.points();
    const double f = binsPerShapeUnit();
    if (!d_ || locks < 1 || n < 1 || !(f > 0.0)) return;
    const SiglockRecord &first = c.locks[0];
    const double below = first.position() - lowBin(n);
    if (first.found && below <= kEdgeReachBins && d_->cfg().rbwHz >= kSpreadRbw * d_->bucketSpacing() &&
        shapeDb(std::floor((below + 1.0) / f * kShapePointsPerUnit)) >= kSkirtFloorDb)
        c.lockNearLow = 1;
    const SiglockRecord &last = c.locks[locks - 1];
    const double above = highBin(n) - last.position();
    if (last.found && above <= kEdgeReachBins && shapeDb(std::floor(above / f * kShapePointsPerUnit)) >= kSkirtFloorDb)
        c.lockNearHigh = 1;
}

// Walks dst's buckets away from the edge it shares with src.  Each bucket
// is measured at its centre (sample, average), at its edge nearer the lock
// (peak, normal) or farther from it (negative peak), r bins from the lock
// across the edge; it is raised to the window shape there plus the lock
// level.  Upwards one bin is added to the distance.  The walk ends at the
// first bucket already above the skirt, where the skirt falls to -60 dB, or
// past the shape's last point.
void BuckInterp::spreadSkirt(const ConvChunk &src, const SiglockRecord &lock, double level, ConvChunk &dst,
                             bool upwards) {
    const int32_t count = dst.bucketVec.points();
    const int32_t nSrc = src.binVec.points(), nDst = dst.binVec.points();
    const double f = binsPerShapeUnit();
    double *out = dst.bucketVec.data();
    if (count < 1 || nSrc < 1 || nDst < 1 || !(f > 0.0) || !std::isfinite(level) || !out) return;
    const double nearer = upwards ? -0.5 : 0.5;
    const double edge = detector_ == 1 || detector_ == 3 ? 0.0 : detector_ == 2 ? -nearer : nearer;
    const double d = upwards ? highBin(nSrc) - lock.position() : lock.position() - lowBin(nSrc);
    if (!std::isfinite(d)) return;
    const double lo = lowBin(nDst), hi = highBin(nDst);
    for (int32_t step = 0; step < count; ++step) {
        const int32_t i = upwards ? step : count - 1 - step;
        const double o = binPosition(static_cast<double>(dst.firstBucket) + i + edge, dst.stepIndex, nDst);
        double t;
        if (upwards) {
            const double r = o >= lo ? d + (o - lo) : d;
            t = std::ceil((r + 1.0) / f * kShapePointsPerUnit);
        } else {
            const double r = o > hi ? d : (hi - o) + d;
            t = std::fabs(std::ceil(r / f * kShapePointsPerUnit));
        }
        const bool end = !(t <= kShapeLastPoint);
        if (end) t = kShapeLastPoint;
        const double skirt = shapeDb(t);
        const double v = skirt + level;
        if (!(skirt > kSkirtFloorDb && v >= out[i])) break;
        out[i] = v;
        if (end) break;
    }
}

void BuckInterp::applyLockOption2(const SiglockFactory &sl, ConvChunk &prev, ConvChunk &cur) {
    if (!d_ || !(B_ >= kMinBucketsPerStep) || prev.stepIndex + 1 != cur.stepIndex) return;
    const int32_t prevLocks = lockTotal(prev), curLocks = lockTotal(cur);
    if (prev.lockNearHigh && prevLocks > 0) {
        const SiglockRecord &r = prev.locks[prevLocks - 1];
        spreadSkirt(prev, r, sl.correctedPeakLevel(r), cur, true);
    }
    if (cur.lockNearLow && curLocks > 0) {
        const SiglockRecord &r = cur.locks[0];
        spreadSkirt(cur, r, sl.correctedPeakLevel(r), prev, false);
    }
}

}  // namespace corvane
