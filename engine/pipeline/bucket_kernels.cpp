#include "engine/pipeline/bucket_kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

namespace {

// Levels beyond this are the library's infinity; keeping every bin inside
// it keeps sums, cubic terms and power conversions finite.
constexpr double kLevelLimit = 1e100;
// Smallest power or voltage taken back to dB (-1000 dB / -2000 dB).
constexpr double kLinearFloor = 1e-100;

// A bin read as a level: NaN counts as the floor, the rest is limited to
// +-kLevelLimit.
inline double level(double v) {
    if (!(v >= -kLevelLimit)) return -kLevelLimit;
    return v < kLevelLimit ? v : kLevelLimit;
}

// A spread read as a level difference: NaN counts as no spread.
inline double spreadLevel(double v) { return v != v ? 0.0 : level(v); }

// An integral position (the result of floor or ceil) as an index limited
// to [lo, hi]; NaN gives lo.
inline int32_t clampedIndex(double v, int32_t lo, int32_t hi) {
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return static_cast<int32_t>(v);
}

// clampedIndex(std::floor(v), 0, hi) without the floor: the same index for
// every v, NaN included (floor(v) > 0 exactly when v >= 1, and below hi
// exactly when v is).
inline int32_t floorIndex(double v, int32_t hi) {
    if (!(v >= 1.0)) return 0;
    if (!(v < hi)) return hi;
    return static_cast<int32_t>(v);
}

inline bool usable(const BucketFrame &f) { return f.bins != nullptr && f.n >= 1; }

// Buckets a kernel visits: the written ones and the trailing one.
inline int64_t bucketTotal(const BucketFrame &f, int32_t count) {
    return (count > 0 ? count : 0) + (f.trailing ? 1 : 0);
}

inline double centre(const BucketFrame &f, int64_t i) { return f.start + static_cast<double>(i) * f.r; }

inline bool oddBucket(const BucketFrame &f, int64_t i) { return f.firstOdd != ((i & 1) != 0); }

inline double centreBin(const BucketFrame &f) { return level(f.bins[f.n / 2]); }

// The vertex of the parabola through (-1, a), (0, b), (1, c): its offset
// from the middle point (0 when the three lie on a line) and its value.
struct Vertex {
    double offset;
    double value;
};

inline Vertex parabolicPeak(double a, double b, double c) {
    const double den = 2.0 * (a + c) - 4.0 * b;
    const double d = den != 0.0 ? (a - c) / den : 0.0;
    return {d, b - (a - c) * d / 4.0};
}

// The bins of the bucket centred at x: its own range (bins within
// x -+ R/2, as far as the frame's bins reach) and the part of it inside the
// owned range [lo, hi].
struct BucketRange {
    double first, last;  // own range, limited to 0 .. n - 1
    int32_t from, to;    // owned part
    bool empty;
};

BucketRange bucketRange(const BucketFrame &f, double x) {
    const double top = f.n - 1;
    BucketRange b;
    b.first = std::fmax(std::ceil(x - f.r / 2.0), 0.0);
    b.last = std::fmin(std::floor(x + f.r / 2.0), top);
    const double from = std::fmax(b.first, std::ceil(f.lo));
    const double to = std::fmin(b.last, std::floor(f.hi));
    b.empty = !(from <= to);
    b.from = b.empty ? 0 : clampedIndex(from, 0, f.n - 1);
    b.to = b.empty ? -1 : clampedIndex(to, 0, f.n - 1);
    return b;
}

// The largest bin met so far in a bucket (sign -1: the smallest, the
// values being negated on the way in and out).  `bin` decides which of two
// candidates wins, `value` is its parabolic estimate.
struct Candidate {
    bool found = false;
    double bin = 0.0;
    double value = 0.0;
};

// The extreme of the owned part of a bucket's range.  It is refined when it
// is not at an edge of the bucket's own range and no neighbour beats it; an
// edge of the owned range is no edge of the bucket, the bins beyond it are
// the next frame's, and refining there keeps a peak on a frame boundary at
// its full height.
Candidate rangeExtreme(const BucketFrame &f, const BucketRange &b, double sign) {
    Candidate c;
    if (b.empty) return c;
    int32_t u = b.from;
    double best = sign * level(f.bins[u]);
    for (int32_t k = b.from + 1; k <= b.to; ++k) {
        const double v = sign * level(f.bins[k]);
        if (v > best) {
            best = v;
            u = k;
        }
    }
    c.found = true;
    c.bin = sign * best;
    c.value = c.bin;
    if (u > b.first && u < b.last) {
        const double a = sign * level(f.bins[u - 1]);
        const double e = sign * level(f.bins[u + 1]);
        if (a <= best && e <= best) c.value = sign * parabolicPeak(a, best, e).value;
    }
    return c;
}

// Of an earlier and a later candidate, the one with the more extreme bin
// (the earlier on a tie, as a single scan would keep it).
Candidate merge(const Candidate &earlier, const Candidate &later, double sign) {
    if (!earlier.found) return later;
    if (!later.found) return earlier;
    return sign * later.bin > sign * earlier.bin ? later : earlier;
}

// Catmull-Rom interpolation over n samples read through `sample`; the
// coefficients are recomputed only when the base index changes.  The four
// samples around the base slide along when it moves up by one or two, as it
// does from one bucket to the next, so each bin is read about once.
template <class Sample>
class CatmullRom {
  public:
    CatmullRom(int32_t n, Sample sample) : n_(n), sample_(sample) {}

    double at(double x) {
        const int32_t j = floorIndex(x, n_ - 1);
        if (j != j_) {
            load(j);
            c1_ = (p1_ - pm_) / 2.0;
            c3_ = (p2_ - p0_) / 2.0 + 2.0 * p0_ + c1_ - 2.0 * p1_;
            c2_ = p1_ - c3_ - c1_ - p0_;
            j_ = j;
        }
        const double t = x - j;
        return p0_ + c1_ * t + c2_ * t * t + c3_ * t * t * t;
    }

  private:
    // The samples at j - 1, j, j + 1 and j + 2, each index limited to
    // 0 .. n - 1.  One step up (j_ + 1 <= n - 1) reuses j, j + 1 and
    // j + 2 of the old base, two steps up j + 1 and j + 2; both are the same
    // limited indices as a fresh read.
    void load(int32_t j) {
        const int32_t top = n_ - 1;
        if (j_ >= 0 && j == j_ + 1) {
            pm_ = p0_;
            p0_ = p1_;
            p1_ = p2_;
            p2_ = sample_(std::min(j + 2, top));
        } else if (j_ >= 0 && j == j_ + 2) {
            pm_ = p1_;
            p0_ = p2_;
            p1_ = sample_(std::min(j + 1, top));
            p2_ = sample_(std::min(j + 2, top));
        } else {
            pm_ = sample_(std::max(j - 1, 0));
            p0_ = sample_(j);
            p1_ = sample_(std::min(j + 1, top));
            p2_ = sample_(std::min(j + 2, top));
        }
    }

    int32_t n_;
    Sample sample_;
    int32_t j_ = -1;
    double pm_ = 0.0, p0_ = 0.0, p1_ = 0.0, p2_ = 0.0;
    double c1_ = 0.0, c2_ = 0.0, c3_ = 0.0;
};

template <class Sample>
CatmullRom<Sample> catmullRom(int32_t n, Sample sample) {
    return CatmullRom<Sample>(n, sample);
}

// The bucket walk of the interpolating kernels.  eval(x, max, min) gives
// the curve values at a centre, show(i, max, min) places bucket i.  Bucket 0
// takes a pending carry when its centre lies below lo; the trailing bucket
// goes into the carry unless its centre lies above hi.
template <class Eval, class Show>
void walkInterpolated(const BucketFrame &f, int32_t count, BucketCarry &carry, Eval eval, Show show) {
    const int64_t total = bucketTotal(f, count);
    for (int64_t i = 0; i < total; ++i) {
        const double x = centre(f, i);
        const bool trail = i == count;
        const bool takeCarry = i == 0 && carry.interpPending && x < f.lo;
        if (i == 0) carry.interpPending = false;
        double vmax, vmin;
        if (takeCarry) {
            vmax = carry.interpMax;
            vmin = carry.interpMin;
        } else if (trail && x > f.hi) {
            break;
        } else {
            eval(x, vmax, vmin);
        }
        if (trail) {
            carry.interpPending = true;
            carry.interpMax = vmax;
            carry.interpMin = vmin;
        } else {
            show(i, vmax, vmin);
        }
    }
}

// Takes the maximum handed on by the bucket before, if any.
inline bool takeHand(BucketCarry &carry, double &value) {
    const bool had = carry.handPending;
    value = carry.handMax;
    carry.handPending = false;
    return had;
}

inline void handOn(BucketCarry &carry, double value) {
    carry.handPending = true;
    carry.handMax = value;
}

inline double toLinear(double db, int32_t type) {
    if (type == kAveragePower) return std::fmin(std::pow(10.0, db / 10.0), kLevelLimit);
    if (type == kAverageVoltage) return std::fmin(std::pow(10.0, db / 20.0), kLevelLimit);
    return db;
}

inline double toDb(double v, int32_t type) {
    if (type == kAveragePower) return 10.0 * std::log10(std::fmax(v, kLinearFloor));
    if (type == kAverageVoltage) return 20.0 * std::log10(std::fmax(v, kLinearFloor));
    return v;
}

}  // namespace

void interpolateBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry) {
    if (!usable(f)) return;
    auto curve = catmullRom(f.n, [&f](int32_t k) { return level(f.bins[k]); });
    walkInterpolated(
        f, count, carry, [&](double x, double &vmax, double &vmin) { vmax = vmin = curve.at(x); },
        [&](int64_t i, double vmax, double) { out[i] = vmax; });
}

namespace {

// mapExtrema for one extreme: its sign known to the compiler, the products
// with it fold into copies and negations.
template <Extreme kWhich>
void mapExtremaOf(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry) {
    constexpr double sign = kWhich == Extreme::kMaximum ? 1.0 : -1.0;
    bool &pending = kWhich == Extreme::kMaximum ? carry.peakPending : carry.minPending;
    double &carried = kWhich == Extreme::kMaximum ? carry.peakValue : carry.minValue;
    auto beats = [sign](double v, double current) { return sign * v > sign * current; };

    if (pending && count > 0) {
        if (beats(carried, out[0])) out[0] = carried;
        pending = false;
    }
    if (f.n < 3) return;
    // A vertex lies within half a bin of its bin, so the bins next to the
    // owned range can hold a peak inside it.
    const int32_t first = clampedIndex(std::ceil(f.lo) - 1.0, 1, f.n - 2);
    const int32_t last = clampedIndex(std::floor(f.hi) + 1.0, 1, f.n - 2);
    // The peak of the parabola through bins i - 1, i, i + 1 (sign applied).
    auto place = [&](int32_t i, double a, double b, double c) {
        const Vertex p = parabolicPeak(a, b, c);
        const double pos = i + p.offset;
        if (pos < f.lo || pos > f.hi) return;
        // The bucket is floor(y); the comparisons below are those of
        // floor(y) with the integral bounds.
        const double y = (pos - f.start) / f.r + 0.5;
        const double v = sign * p.value;
        if (y >= 0.0 && y < count) {
            const int32_t idx = static_cast<int32_t>(y);
            if (beats(v, out[idx])) out[idx] = v;
        } else if (y >= count && y < count + 1.0 && f.trailing) {
            if (!pending || beats(v, carried)) carried = v;
            pending = true;
        }
    };
    // The three bins around i slide along, each read once.
    double a = sign * level(f.bins[first - 1]);
    double b = sign * level(f.bins[first]);
    for (int32_t i = first; i <= last; ++i) {
        const double c = sign * level(f.bins[i + 1]);
        if (b >= a && b >= c) place(i, a, b, c);
        a = b;
        b = c;
    }
}

}  // namespace

void mapExtrema(const BucketFrame &f, double *out, int32_t count, Extreme which, BucketCarry &carry) {
    if (!usable(f) || !(f.r > 0.0)) return;
    if (which == Extreme::kMaximum)
        mapExtremaOf<Extreme::kMaximum>(f, out, count, carry);
    else
        mapExtremaOf<Extreme::kMinimum>(f, out, count, carry);
}

void rangeExtremeBuckets(const BucketFrame &f, double *out, int32_t count, Extreme which, BucketCarry &carry) {
    if (!usable(f)) return;
    const bool isMax = which == Extreme::kMaximum;
    const double sign = isMax ? 1.0 : -1.0;
    bool &pending = isMax ? carry.peakPending : carry.minPending;
    double &pendingBin = isMax ? carry.peakBin : carry.minBin;
    double &pendingValue = isMax ? carry.peakValue : carry.minValue;

    const int64_t total = bucketTotal(f, count);
    for (int64_t i = 0; i < total; ++i) {
        Candidate c = rangeExtreme(f, bucketRange(f, centre(f, i)), sign);
        if (i == 0 && pending) {
            Candidate carried;
            carried.found = true;
            carried.bin = pendingBin;
            carried.value = pendingValue;
            c = merge(carried, c, sign);
            pending = false;
        }
        if (i == count) {
            pending = c.found;
            pendingBin = c.bin;
            pendingValue = c.value;
        } else {
            out[i] = c.found ? c.value : centreBin(f);
        }
    }
}

void averageBuckets(const BucketFrame &f, double *out, int32_t count, int32_t averageType, BucketCarry &carry) {
    if (!usable(f)) return;
    std::vector<double> v(static_cast<size_t>(f.n));
    for (int32_t k = 0; k < f.n; ++k) v[k] = toLinear(level(f.bins[k]), averageType);

    const int64_t total = bucketTotal(f, count);
    for (int64_t i = 0; i < total; ++i) {
        const double x = centre(f, i);
        const double low = std::fmax(f.lo, x - f.r / 2.0);
        const double high = std::fmin(f.hi, x + f.r / 2.0);
        double sum = 0.0, weight = 0.0;
        if (i == 0 && carry.avgPending) {
            sum = carry.avgSum;
            weight = carry.avgWeight;
            carry.avgPending = false;
        }
        if (low < high) {
            const int32_t j0 = clampedIndex(std::floor(low + 0.5), 0, f.n - 1);
            const int32_t j1 = clampedIndex(std::floor(high + 0.5), 0, f.n - 1);
            for (int32_t j = j0; j <= j1; ++j) {
                const double overlap = std::fmin(high, j + 0.5) - std::fmax(low, j - 0.5);
                if (overlap > 0.0) {
                    sum += v[j] * overlap;
                    weight += overlap;
                }
            }
        }
        if (i == count) {
            carry.avgPending = true;
            carry.avgSum = sum;
            carry.avgWeight = weight;
        } else {
            out[i] = weight > 0.0 ? sum / weight : sum;
        }
    }
    for (int32_t i = 0; i < count; ++i) out[i] = toDb(out[i], averageType);
}

void normalBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry) {
    if (!usable(f)) return;
    const int64_t total = bucketTotal(f, count);
    for (int64_t i = 0; i < total; ++i) {
        const BucketRange b = bucketRange(f, centre(f, i));
        const bool odd = oddBucket(f, i);

        // The bucket so far: continued from the carry, or fresh.
        Candidate peak;
        double runMax = 0.0, m = 0.0;
        bool rose = false, fell = false;
        if (i == 0 && carry.normalPending) {
            peak.found = true;
            peak.bin = runMax = carry.normalPeakBin;
            peak.value = carry.normalMax;
            m = carry.normalMin;
            rose = carry.normalRose;
            fell = carry.normalFell;
            carry.normalPending = false;
        }
        if (odd && !b.empty) {
            bool started = peak.found;
            for (int32_t k = b.from; k <= b.to; ++k) {
                const double v = level(f.bins[k]);
                const double s = f.spread ? spreadLevel(f.spread[k]) : 0.0;
                if (!started) {
                    runMax = v;
                    m = v - s;
                    started = true;
                }
                if (v < runMax - kNormalThreshold) fell = true;
                if (v > m + kNormalThreshold) rose = true;
                if (f.spread && s > kNormalThreshold) rose = fell = true;
                runMax = std::max(runMax, v);
                m = std::min(m, v - s);
            }
        }
        peak = merge(peak, rangeExtreme(f, b, 1.0), 1.0);

        if (i == count) {
            // The hand-over, if any, stays pending for the bucket's rest.
            carry.normalPending = peak.found;
            carry.normalPeakBin = peak.bin;
            carry.normalMax = peak.value;
            carry.normalMin = m;
            carry.normalRose = rose;
            carry.normalFell = fell;
            continue;
        }
        double handed;
        const bool had = takeHand(carry, handed);
        double shown;
        if (peak.found)
            shown = had ? std::max(peak.value, handed) : peak.value;
        else
            shown = had ? handed : centreBin(f);
        if (odd && rose && fell) {
            out[i] = m;
            handOn(carry, shown);
        } else {
            out[i] = shown;
        }
    }
}

void interpolatingNormalBuckets(const BucketFrame &f, double *out, int32_t count, BucketCarry &carry) {
    if (!usable(f)) return;
    auto upper = catmullRom(f.n, [&f](int32_t k) { return level(f.bins[k]); });
    auto lower = catmullRom(f.n, [&f](int32_t k) { return level(f.bins[k]) - spreadLevel(f.spread[k]); });
    walkInterpolated(
        f, count, carry,
        [&](double x, double &vmax, double &vmin) {
            vmax = upper.at(x);
            vmin = f.spread ? lower.at(x) : vmax;
        },
        [&](int64_t i, double vmax, double vmin) {
            double handed;
            const bool had = takeHand(carry, handed);
            if (oddBucket(f, i) && vmax - vmin > kNormalThreshold) {
                out[i] = vmin;
                handOn(carry, vmax);
            } else {
                out[i] = had ? std::max(vmax, handed) : vmax;
            }
        });
}

}  // namespace corvane
