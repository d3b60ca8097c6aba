// Detector kernels of the bucket stage: they turn one frame of FFT bins (dB)
// into display buckets over plain arrays.
//
// A frame is one run of a kernel: n bins, the bin position of bucket 0's
// centre, R bins per bucket (bucket i is centred at start + i * R and spans
// R bins), and the bin range [lo, hi] the frame owns.  A kernel writes
// `count` buckets; when the frame has a trailing bucket, bucket `count` is
// only partly inside the frame and its state goes into the carry instead,
// so that the next frame (whose bucket 0 is the same bucket) completes it.
// Running a kernel over two frames joined this way gives the buckets of one
// run over both (the average up to rounding), provided the bins of each
// frame reach a few bins past its own range, as the steps of a sweep do.
// (A bucket narrower than a bin may hold no bin at all; it then shows its
// frame's centre bin.)
//
// Bins are read as levels: NaN counts as the floor -1e100 and every value is
// limited to +-1e100, so finite buckets come out of any input.  Indices are
// always clamped to 0 .. n - 1; no kernel reads outside the bins or writes
// outside out[0 .. count - 1].  No kernel modifies the bins.
#ifndef CORVANE_PIPELINE_BUCKET_KERNELS_H
#define CORVANE_PIPELINE_BUCKET_KERNELS_H

#include <cstdint>

namespace corvane {

// A bucket that has no value yet.
constexpr double kBucketUnset = -9876.54321;
// The carried peak and maximum values of a cleared carry.
constexpr double kCarryClearedLevel = -999.0;
// Level change (dB) that makes the normal detector call a bucket risen or
// fallen.
constexpr double kNormalThreshold = 0.38;

// Average kernel modes.
constexpr int32_t kAverageLog = 0;      // mean of the dB values
constexpr int32_t kAveragePower = 1;    // mean of 10^(dB/10)
constexpr int32_t kAverageVoltage = 2;  // mean of 10^(dB/20)

enum class Extreme { kMaximum, kMinimum };

struct BucketFrame {
    const double *bins = nullptr;  // n levels in dB
    int32_t n = 0;
    double start = 0.0;  // bin position of bucket 0's centre
    double r = 1.0;      // bins per bucket
    double lo = 0.0;     // bin range owned by this frame
    double hi = 0.0;
    bool trailing = false;           // bucket `count` is partial: into the carry
    bool firstOdd = false;           // bucket 0 is an odd trace bucket
    const double *spread = nullptr;  // n spreads (hold maximum - minimum), or null
};

// What a partial bucket of one frame hands to the next frame.  Each kernel
// uses its own fields; a sweep runs one kernel family, so they never mix.
struct BucketCarry {
    // Range-extreme kernel: the largest (smallest) bin met so far in the
    // bucket and its parabolic estimate.  The bin decides which candidate
    // wins, the estimate is shown.  Extrema mapping carries the raise for
    // the partial bucket in peakValue / minValue.
    bool peakPending = false;
    double peakBin = kCarryClearedLevel;
    double peakValue = kCarryClearedLevel;
    bool minPending = false;
    double minBin = 0.0;
    double minValue = 0.0;
    // Average kernel: weighted sum (power or voltage for those modes) and
    // weight sum so far.
    bool avgPending = false;
    double avgSum = 0.0;
    double avgWeight = 0.0;
    // Interpolation kernels: the partial bucket's interpolated maximum and
    // minimum curve values, taken instead of bucket 0's own value.
    bool interpPending = false;
    double interpMax = kCarryClearedLevel;
    double interpMin = 0.0;
    // Normal kernel: the partial bucket's state (largest bin and its
    // estimate, minimum, rose and fell).
    bool normalPending = false;
    double normalPeakBin = kCarryClearedLevel;
    double normalMax = kCarryClearedLevel;
    double normalMin = 0.0;
    bool normalRose = false;
    bool normalFell = false;
    // Normal kernels: the maximum an odd bucket that rose and fell hands to
    // the bucket after it, which shows the larger of it and its own.
    bool handPending = false;
    double handMax = kCarryClearedLevel;
    // Signal-lock level for a bucket of the next frame (its bucket 0, the
    // trailing bucket of this one): the level and the bucket's trace index.
    bool lockPending = false;
    double lockValue = 0.0;
    int32_t lockBucket = -1;

    // Back to the state of construction: every flag cleared, the carried
    // peak and maximum values at kCarryClearedLevel, everything else 0.
    void clear() { *this = BucketCarry(); }
};

// Catmull-Rom interpolation of the bins at every bucket centre.  Bucket 0
// takes a pending carry instead of its own value when its centre lies below
// lo; a trailing bucket centred above hi is neither evaluated nor carried.
void interpolateBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry);

// After interpolation: every local maximum (minimum) of the bins whose
// parabolic peak lies in [lo, hi] raises (lowers) the bucket it falls in to
// the parabolic peak value; one that falls in the trailing bucket is
// carried to the next frame's bucket 0.  Does nothing unless R > 0.
void mapExtrema(const BucketFrame &f, double *out, int32_t count, Extreme which, BucketCarry &carry);

// Largest (smallest) bin of each bucket's range, refined parabolically when
// it is not at the bucket's edge.  A bucket whose range misses the owned
// bins shows the centre bin.
void rangeExtremeBuckets(const BucketFrame &f, double *out, int32_t count, Extreme which, BucketCarry &carry);

// Overlap-weighted mean of the bins under each bucket, in the domain of
// averageType (kAverage*; any other value averages the dB values), shown in
// dB.  Works on a private copy of the bins.
void averageBuckets(const BucketFrame &f, double *out, int32_t count, int32_t averageType, BucketCarry &carry);

// Normal detector over bucket ranges: odd buckets whose bins both rose and
// fell by more than kNormalThreshold show their minimum (bins - spread with
// spread data) and hand their maximum to the next bucket; every other
// bucket shows its maximum.
void normalBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry);

// Normal detector by interpolation (R <= 1 with spread data): the
// Catmull-Rom values f of the bins and g of bins - spread; an odd bucket
// with f - g > kNormalThreshold shows g and hands f on, every other bucket
// shows f (or the handed value when larger).
void interpolatingNormalBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry);

}  // namespace corvane

#endif
