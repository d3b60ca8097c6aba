// processBinsToBuckets: the bucket stage's detector kernels over the
// caller's arrays, with a carry of its own (never the engine's).
#include <cmath>

#include "engine/corvane.h"
#include "engine/pipeline/bucket_kernels.h"
#include "engine/sequencer/barrier.h"
#include "platform/rand15.h"

namespace corvane {

namespace {

inline bool positiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// Buckets past the bins: uniform noise in [-80, -70] dB.
void fillNoise(double *buckets, int32_t from, int32_t to) {
    for (int32_t k = from; k < to; ++k)
        buckets[k] = (plat::rand15() / static_cast<double>(plat::kRand15Max) - 0.5) * 10.0 - 75.0;
}

void binsToBuckets(int32_t nBins, const double *bins, int32_t nBuckets, double *buckets, double binSpacing,
                   double bucketSpacing, int32_t detector, int32_t averageType) {
    if (nBins < 1 || nBuckets < 1 || !bins || !buckets) return;
    if (!positiveFinite(binSpacing) || !positiveFinite(bucketSpacing)) return;

    // Buckets the bins cover; the quotient may overflow to infinity.
    const double covered = std::floor((nBins - 1.0) * binSpacing / bucketSpacing);
    const int32_t filled = covered + 1.0 < nBuckets ? static_cast<int32_t>(covered + 1.0) : nBuckets;

    BucketFrame f;
    f.bins = bins;
    f.n = nBins;
    f.start = 0.0;
    f.r = bucketSpacing / binSpacing;
    // A bucket of 2 * nBins + 2 bins already spans every bin from bucket 0,
    // the only bucket such a ratio leaves; the limit keeps an overflowed
    // ratio from making its centre 0 * inf.
    const double widest = 2.0 * nBins + 2.0;
    if (!(f.r <= widest)) f.r = widest;
    f.lo = 0.0;
    f.hi = nBins - 1e-10;

    BucketCarry carry;
    carry.clear();
    switch (detector) {
        case 0:
        case 2:
            if (f.r > 3.0)
                rangeExtremeBuckets(f, buckets, filled, detector == 0 ? Extreme::kMaximum : Extreme::kMinimum, carry);
            else
                interpolateBuckets(f, buckets, filled, carry);
            break;
        case 3:
            if (f.r > 1.0) {
                f.hi = nBins;
                averageBuckets(f, buckets, filled, averageType, carry);
            } else {
                interpolateBuckets(f, buckets, filled, carry);
            }
            break;
        case 4:
            if (f.r > 3.0)
                normalBuckets(f, buckets, filled, carry);
            else
                interpolateBuckets(f, buckets, filled, carry);
            break;
        default:
            interpolateBuckets(f, buckets, filled, carry);
            break;
    }
    fillNoise(buckets, filled < 0 ? 0 : filled, nBuckets);
}

}  // namespace

}  // namespace corvane

extern "C" CORVANE_API void processBinsToBuckets(int32_t nBins, const double *bins, int32_t nBuckets, double *buckets,
                                                 double binSpacing, double bucketSpacing, int32_t detector,
                                                 int32_t averageType) {
    corvane::guarded_void([&] {
        corvane::binsToBuckets(nBins, bins, nBuckets, buckets, binSpacing, bucketSpacing, detector, averageType);
    });
}
