// Detector kernels of the bucket stage against brute-force references, on
// bins-per-bucket ratios below, near and far above one bin; frames joined
// by a trailing bucket against one run over all bins; closed-form peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/pipeline/bucket_kernels.h"
#include "tests/engine/pipeline/bucket_reference.h"

namespace {

using corvane::BucketCarry;
using corvane::BucketFrame;
using corvane::Extreme;

enum class Kernel {
    kInterpolate,
    kExtremaMax,
    kExtremaMin,
    kRangeMax,
    kRangeMin,
    kAverageLog,
    kAveragePower,
    kAverageVoltage,
    kNormal,
    kNormalSpread,
    kInterpolatingNormal,
};

const char *kernelName(Kernel k) {
    switch (k) {
        case Kernel::kInterpolate:
            return "Interpolate";
        case Kernel::kExtremaMax:
            return "ExtremaMax";
        case Kernel::kExtremaMin:
            return "ExtremaMin";
        case Kernel::kRangeMax:
            return "RangeMax";
        case Kernel::kRangeMin:
            return "RangeMin";
        case Kernel::kAverageLog:
            return "AverageLog";
        case Kernel::kAveragePower:
            return "AveragePower";
        case Kernel::kAverageVoltage:
            return "AverageVoltage";
        case Kernel::kNormal:
            return "Normal";
        case Kernel::kNormalSpread:
            return "NormalSpread";
        case Kernel::kInterpolatingNormal:
            return "InterpolatingNormal";
    }
    return "?";
}

bool usesSpread(Kernel k) { return k == Kernel::kNormalSpread || k == Kernel::kInterpolatingNormal; }

void runKernel(Kernel k, const BucketFrame &f, double *out, int count, BucketCarry &carry) {
    switch (k) {
        case Kernel::kInterpolate:
            corvane::interpolateBuckets(f, out, count, carry);
            break;
        case Kernel::kExtremaMax:
            corvane::interpolateBuckets(f, out, count, carry);
            corvane::mapExtrema(f, out, count, Extreme::kMaximum, carry);
            break;
        case Kernel::kExtremaMin:
            corvane::interpolateBuckets(f, out, count, carry);
            corvane::mapExtrema(f, out, count, Extreme::kMinimum, carry);
            break;
        case Kernel::kRangeMax:
            corvane::rangeExtremeBuckets(f, out, count, Extreme::kMaximum, carry);
            break;
        case Kernel::kRangeMin:
            corvane::rangeExtremeBuckets(f, out, count, Extreme::kMinimum, carry);
            break;
        case Kernel::kAverageLog:
            corvane::averageBuckets(f, out, count, corvane::kAverageLog, carry);
            break;
        case Kernel::kAveragePower:
            corvane::averageBuckets(f, out, count, corvane::kAveragePower, carry);
            break;
        case Kernel::kAverageVoltage:
            corvane::averageBuckets(f, out, count, corvane::kAverageVoltage, carry);
            break;
        case Kernel::kNormal:
        case Kernel::kNormalSpread:
            corvane::normalBuckets(f, out, count, carry);
            break;
        case Kernel::kInterpolatingNormal:
            corvane::interpolatingNormalBuckets(f, out, count, carry);
            break;
    }
}

std::vector<double> reference(Kernel k, const std::vector<double> &y, const std::vector<double> &spread,
                              const bref::Layout &l, int count) {
    switch (k) {
        case Kernel::kInterpolate:
            return bref::interpolated(y, l, count);
        case Kernel::kExtremaMax:
            return bref::extremaMapped(y, l, count, 1.0);
        case Kernel::kExtremaMin:
            return bref::extremaMapped(y, l, count, -1.0);
        case Kernel::kRangeMax:
            return bref::rangeExtremeBuckets(y, l, count, 1.0);
        case Kernel::kRangeMin:
            return bref::rangeExtremeBuckets(y, l, count, -1.0);
        case Kernel::kAverageLog:
            return bref::averaged(y, l, count, 0);
        case Kernel::kAveragePower:
            return bref::averaged(y, l, count, 1);
        case Kernel::kAverageVoltage:
            return bref::averaged(y, l, count, 2);
        case Kernel::kNormal:
            return bref::normal(y, {}, l, count);
        case Kernel::kNormalSpread:
            return bref::normal(y, spread, l, count);
        case Kernel::kInterpolatingNormal:
            return bref::interpolatingNormal(y, spread, l, count);
    }
    return {};
}

// A frame over n bins with buckets centred at start + i * r.
BucketFrame frame(const double *bins, int n, double start, double r, double lo, double hi, bool trailing = false,
                  bool firstOdd = false, const double *spread = nullptr) {
    BucketFrame f;
    f.bins = bins;
    f.n = n;
    f.start = start;
    f.r = r;
    f.lo = lo;
    f.hi = hi;
    f.trailing = trailing;
    f.firstOdd = firstOdd;
    f.spread = spread;
    return f;
}

// Bins with every shape the detectors tell apart: a slow ramp (buckets
// that only rise), a smooth tone (one peak over many bins) and noise (many
// peaks, buckets that rise and fall), in dB.
struct Spectrum {
    std::vector<double> bins, spread;
};

Spectrum makeSpectrum(int n, double r, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(-1.5, 1.5), sp(0.0, 0.6);
    Spectrum s;
    s.bins.resize(n);
    s.spread.resize(n);
    const double tone = 0.55 * n + 0.3 * r;
    for (int k = 0; k < n; ++k) {
        double v = -60.0 + 0.11 * k;
        if (k > n / 2) v += noise(gen);
        v += 40.0 * std::exp(-0.5 * std::pow((k - tone) / (1.7 + 0.4 * r), 2));
        s.bins[k] = v;
        s.spread[k] = sp(gen);
    }
    return s;
}

// ---- Each kernel against its reference, over bins-per-bucket ratios --------

class KernelVsReference : public ::testing::TestWithParam<std::tuple<Kernel, double>> {};

TEST_P(KernelVsReference, MatchesBruteForce) {
    const Kernel kernel = std::get<0>(GetParam());
    const double r = std::get<1>(GetParam());
    const int n = static_cast<int>(std::ceil(40 * r)) + 41;
    const Spectrum s = makeSpectrum(n, r, 7u);
    // Start off any bin or half-bin grid; the owned range cuts a bin or two
    // off each end, so bucket ranges are clamped there.
    bref::Layout l;
    l.start = 0.3137;
    l.r = r;
    l.lo = 1.25;
    l.hi = n - 2.75;
    l.firstOdd = true;
    const int count = static_cast<int>(std::floor((n - 1 - l.start) / r)) + 1;

    const BucketFrame f = frame(s.bins.data(), n, l.start, r, l.lo, l.hi, false, l.firstOdd,
                                usesSpread(kernel) ? s.spread.data() : nullptr);
    BucketCarry carry;
    carry.clear();
    std::vector<double> out(count, corvane::kBucketUnset);
    const std::vector<double> before = s.bins;
    runKernel(kernel, f, out.data(), count, carry);

    const std::vector<double> want = reference(kernel, s.bins, s.spread, l, count);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(out[i], want[i], 1e-9 * (1.0 + std::fabs(want[i]))) << "bucket " << i;
    EXPECT_EQ(std::memcmp(before.data(), s.bins.data(), n * sizeof(double)), 0) << "bins modified";
}

const Kernel kAllKernels[] = {Kernel::kInterpolate,  Kernel::kExtremaMax,         Kernel::kExtremaMin,
                              Kernel::kRangeMax,     Kernel::kRangeMin,           Kernel::kAverageLog,
                              Kernel::kAveragePower, Kernel::kAverageVoltage,     Kernel::kNormal,
                              Kernel::kNormalSpread, Kernel::kInterpolatingNormal};

std::string paramName(const ::testing::TestParamInfo<std::tuple<Kernel, double>> &info) {
    std::string r = std::to_string(std::get<1>(info.param));
    r.erase(r.find_last_not_of('0') + 1);
    for (char &c : r)
        if (c == '.') c = '_';
    return std::string(kernelName(std::get<0>(info.param))) + "_R" + r;
}

INSTANTIATE_TEST_SUITE_P(Ratios, KernelVsReference,
                         ::testing::Combine(::testing::ValuesIn(kAllKernels), ::testing::Values(0.5, 1.88, 4.0, 60.0)),
                         paramName);

// ---- Two frames joined by a trailing bucket equal one run ------------------

class SplitFrames : public ::testing::TestWithParam<std::tuple<Kernel, double>> {};

TEST_P(SplitFrames, TrailingBucketCarriesIntoTheNextFrame) {
    const Kernel kernel = std::get<0>(GetParam());
    const double r = std::get<1>(GetParam());
    const int total = static_cast<int>(std::ceil(40 * r)) + 41;
    const Spectrum s = makeSpectrum(total, r, 11u);
    const double x0 = 0.3137, lo = 0.6, hi = total - 2.75;  // no bucket misses every bin
    const int count = static_cast<int>(std::floor((hi - x0) / r));
    const bool spread = usesSpread(kernel);

    auto part = [&](int offset, int n, double start, double flo, double fhi, bool trailing, bool odd) {
        return frame(s.bins.data() + offset, n, start, r, flo, fhi, trailing, odd,
                     spread ? s.spread.data() + offset : nullptr);
    };

    std::vector<double> whole(count);
    BucketCarry carry;
    carry.clear();
    runKernel(kernel, part(0, total, x0, lo, hi, false, true), whole.data(), count, carry);

    // Split inside bucket `mid`, once above and once below its centre (the
    // interpolating kernels carry the bucket only in the first case).
    const int mid = count / 2;
    for (double cut : {0.3, -0.3}) {
        SCOPED_TRACE(cut);
        const double h = x0 + (mid + cut) * r;
        const int countA = static_cast<int>(std::floor((h - x0) / r - 0.5)) + 1;
        ASSERT_GT(countA, 0);
        ASSERT_LT(countA, count);
        // Each frame reaches four bins past its own range, as steps overlap.
        const int endA = static_cast<int>(std::floor(h)) + 4;
        const int offB = static_cast<int>(std::floor(h)) - 4;
        std::vector<double> split(count, corvane::kBucketUnset);
        carry.clear();
        runKernel(kernel, part(0, endA, x0, lo, h, true, true), split.data(), countA, carry);
        runKernel(kernel, part(offB, total - offB, x0 + countA * r - offB, h - offB, hi - offB, false, countA % 2 == 0),
                  split.data() + countA, count - countA, carry);
        for (int i = 0; i < count; ++i) EXPECT_NEAR(split[i], whole[i], 1e-9) << "bucket " << i;
    }
}

// A bucket narrower than a bin can miss every bin, and then shows its own
// frame's centre bin, which no split can reproduce; the kernels over bucket
// ranges are used for wider buckets only.
std::vector<std::tuple<Kernel, double>> splitCases() {
    std::vector<std::tuple<Kernel, double>> cases;
    for (Kernel k : kAllKernels) {
        const bool overRanges =
            k == Kernel::kRangeMax || k == Kernel::kRangeMin || k == Kernel::kNormal || k == Kernel::kNormalSpread;
        for (double r : {0.5, 1.88, 4.0, 60.0})
            if (!overRanges || r > 1.0) cases.emplace_back(k, r);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ratios, SplitFrames, ::testing::ValuesIn(splitCases()), paramName);

// Bucket 4 (bins 17.5 .. 22.5, odd) split at bin 20.5 between two frames,
// against one run over all bins.
struct BoundaryCase {
    const char *name;
    Kernel kernel;
    double b[5];  // bins 18 .. 22; the others are -20
    double want;  // bucket 4
};

class BoundaryBucket : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryBucket, SplitRunEqualsOneRun) {
    const BoundaryCase &c = GetParam();
    std::vector<double> bins(41, -20.0);
    for (int k = 0; k < 5; ++k) bins[18 + k] = c.b[k];
    const double r = 5.0, h = 20.5;
    const BucketFrame whole = frame(bins.data(), 41, 0.0, r, 0.0, 40.0, false, true);
    const BucketFrame a = frame(bins.data(), 25, 0.0, r, 0.0, h, true, true);
    const BucketFrame b = frame(bins.data() + 16, 25, 4 * r - 16, r, h - 16, 24.0, false, true);
    BucketCarry carry;
    carry.clear();
    double one[5], split[5];
    runKernel(c.kernel, whole, one, 5, carry);
    carry.clear();
    runKernel(c.kernel, a, split, 4, carry);
    runKernel(c.kernel, b, split + 4, 1, carry);
    EXPECT_NEAR(one[4], c.want, 1e-12);
    EXPECT_NEAR(split[4], c.want, 1e-12);
}

const BoundaryCase kBoundaryCases[] = {
    // Vertex 0 at 20.4: the refinement of bin 20 reaches across the boundary.
    {"PeakOnTheBoundaryKeepsItsHeight", Kernel::kRangeMax, {-2.88, -0.98, -0.08, -0.18, -1.28}, 0.0},
    // Bin 20 has the larger estimate (11.21), bin 22 the larger bin.
    {"LargerBinWinsAcrossTheBoundary", Kernel::kRangeMax, {0.0, 9.9, 10.0, 0.0, 10.5}, 10.5},
    // 9.9 after the 10 is no fall (the estimate 11.21 would make it one):
    // the bucket only rose and shows its maximum.
    {"FallIsJudgedOnBinsNotOnTheEstimate", Kernel::kNormal, {-20.0, 0.0, 10.0, 9.9, 9.7}, 10.0 + 9.9 * 9.9 / 80.8},
};

INSTANTIATE_TEST_SUITE_P(Cases, BoundaryBucket, ::testing::ValuesIn(kBoundaryCases),
                         [](const ::testing::TestParamInfo<BoundaryCase> &i) { return std::string(i.param.name); });

// ---- Closed forms ----------------------------------------------------------

// Catmull-Rom reproduces a quadratic exactly away from the ends.
TEST(Interpolation, ReproducesQuadraticsAtEveryRatio) {
    for (double r : {0.5, 1.88, 4.0, 60.0}) {
        SCOPED_TRACE(r);
        const int n = static_cast<int>(40 * r) + 8;
        std::vector<double> bins(n);
        auto q = [](double x) { return -3.0 + 0.25 * x - 0.0125 * x * x; };
        for (int k = 0; k < n; ++k) bins[k] = q(k);
        const BucketFrame f = frame(bins.data(), n, 1.3, r, 0.0, n - 1.0);
        const int count = static_cast<int>((n - 3 - f.start) / r);
        std::vector<double> out(count);
        BucketCarry carry;
        carry.clear();
        corvane::interpolateBuckets(f, out.data(), count, carry);
        for (int i = 0; i < count; ++i) EXPECT_NEAR(out[i], q(f.start + i * r), 1e-9) << i;
    }
}

// R = 0.5: the interpolated buckets follow a parabolic peak, and the bucket
// nearest the vertex is moved to the vertex level (raised for a maximum,
// lowered for a minimum).
TEST(ExtremaMapping, BucketNearestTheVertexReachesIt) {
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        auto q = [sign](double x) { return sign * (-2.0 * (x - 10.3) * (x - 10.3)); };
        std::vector<double> bins(24);
        for (int k = 0; k < 24; ++k) bins[k] = q(k);
        const BucketFrame f = frame(bins.data(), 24, 1.0, 0.5, 0.0, 23.0);
        const int count = 38;  // centres 1.0 .. 19.5
        std::vector<double> out(count);
        BucketCarry carry;
        carry.clear();
        corvane::interpolateBuckets(f, out.data(), count, carry);
        corvane::mapExtrema(f, out.data(), count, sign > 0 ? Extreme::kMaximum : Extreme::kMinimum, carry);
        // Vertex 10.3 falls in bucket 19 (centre 10.5, where the curve is
        // 0.08 below it).
        for (int i = 0; i < count; ++i) {
            const double want = i == 19 ? 0.0 : q(1.0 + 0.5 * i);
            EXPECT_NEAR(out[i], want, 1e-9) << i;
        }
    }
}

// A vertex that falls into the trailing bucket is carried to the next
// frame's bucket 0.
TEST(ExtremaMapping, VertexInTheTrailingBucketIsCarried) {
    std::vector<double> bins(30);
    for (int k = 0; k < 30; ++k) bins[k] = -2.0 * (k - 10.3) * (k - 10.3);
    const BucketFrame f = frame(bins.data(), 30, 0.0, 1.0, 0.0, 10.45, true);  // bucket 10 (9.5 .. 10.5) is partial
    BucketCarry carry;
    carry.clear();
    std::vector<double> out(10);
    corvane::interpolateBuckets(f, out.data(), 10, carry);
    corvane::mapExtrema(f, out.data(), 10, Extreme::kMaximum, carry);
    ASSERT_TRUE(carry.peakPending);
    EXPECT_NEAR(carry.peakValue, 0.0, 1e-12);
    EXPECT_TRUE(carry.interpPending);  // centre 10 lies below hi
    EXPECT_NEAR(carry.interpMax, -0.18, 1e-12);

    const BucketFrame g = frame(bins.data(), 30, 10.0, 1.0, 10.45, 29.0);
    double next[3];
    corvane::interpolateBuckets(g, next, 3, carry);
    corvane::mapExtrema(g, next, 3, Extreme::kMaximum, carry);
    EXPECT_NEAR(next[0], 0.0, 1e-12);
    EXPECT_NEAR(next[1], -2.0 * 0.7 * 0.7, 1e-12);
    EXPECT_FALSE(carry.peakPending);
    EXPECT_FALSE(carry.interpPending);
}

// R = 4: each bucket is the largest of its bins; the bucket holding a peak
// between two bins shows the parabola's vertex.
TEST(RangeExtreme, PeakBetweenBinsIsRefined) {
    std::vector<double> bins(41);
    for (int k = 0; k < 41; ++k) bins[k] = 5.0 - 0.5 * (k - 21.3) * (k - 21.3);
    const BucketFrame f = frame(bins.data(), 41, 0.0, 4.0, 0.0, 40.0);
    double out[11];
    BucketCarry carry;
    carry.clear();
    corvane::rangeExtremeBuckets(f, out, 11, Extreme::kMaximum, carry);
    for (int i = 0; i < 11; ++i) {
        // Largest bin of 4i - 2 .. 4i + 2: the one nearest 21.3.
        const int nearest = std::clamp(21, 4 * i - 2, 4 * i + 2);
        const double want = i == 5 ? 5.0 : bins[std::clamp(nearest, 0, 40)];
        EXPECT_NEAR(out[i], want, 1e-12) << i;
    }
}

// The power average of a -10 dB and a -20 dB bin with equal overlap.
TEST(Average, TwoBinsPowerAverage) {
    const double bins[] = {-10.0, -20.0};
    const BucketFrame f = frame(bins, 2, 0.5, 2.0, -0.5, 1.5);
    double out[3];
    BucketCarry carry;
    carry.clear();
    corvane::averageBuckets(f, out, 1, corvane::kAveragePower, carry);
    corvane::averageBuckets(f, out + 1, 1, corvane::kAverageLog, carry);
    corvane::averageBuckets(f, out + 2, 1, corvane::kAverageVoltage, carry);
    EXPECT_NEAR(out[0], 10.0 * std::log10((0.1 + 0.01) / 2.0), 1e-12);
    EXPECT_NEAR(out[0], -12.596, 5e-4);
    EXPECT_NEAR(out[1], -15.0, 1e-12);
    EXPECT_NEAR(out[2], 20.0 * std::log10((std::sqrt(0.1) + 0.1) / 2.0), 1e-12);
    EXPECT_EQ(bins[0], -10.0);
    EXPECT_EQ(bins[1], -20.0);
}

// A hand-worked normal-detector run: the odd bucket 1 rises and falls and
// shows its minimum; the even bucket 2 shows the maximum bucket 1 handed on
// (5 refined through 0, 5, -3); odd bucket 3 only falls and shows its maximum.
TEST(Normal, OddBucketThatRoseAndFellShowsItsMinimum) {
    const double bins[] = {0, 0, 0, 5, -3, 5, 1, 1, 1, 1, 1, 0, 0};
    const BucketFrame f = frame(bins, 13, 0.0, 4.0, 0.0, 12.0);
    double out[4];
    BucketCarry carry;
    carry.clear();
    corvane::normalBuckets(f, out, 4, carry);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], -3.0);
    EXPECT_NEAR(out[2], 5.0 + 2.25 / 26.0, 1e-12);
    EXPECT_EQ(out[3], 1.0);
}

// ---- Levels that must not turn into infinities or NaN ----------------------

TEST(Kernels, HugeAndNaNBinsGiveFiniteBuckets) {
    std::vector<double> bins(200), spread(200);
    for (int k = 0; k < 200; ++k) {
        const double pick[] = {-40.0, 1e308, -1e308, NAN, INFINITY, -INFINITY, 3e5, -35.0};
        bins[k] = pick[(k * 7) % 8];
        spread[k] = pick[(k * 5) % 8];
    }
    for (Kernel kernel : kAllKernels) {
        for (double r : {0.5, 1.88, 4.0, 60.0}) {
            SCOPED_TRACE(std::string(kernelName(kernel)) + " R " + std::to_string(r));
            const BucketFrame f =
                frame(bins.data(), 200, 0.25, r, 0.0, 199.0, true, false, usesSpread(kernel) ? spread.data() : nullptr);
            const int count = static_cast<int>(198.0 / r);
            std::vector<double> out(count);
            BucketCarry carry;
            carry.clear();
            runKernel(kernel, f, out.data(), count, carry);
            for (int i = 0; i < count; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i << " " << out[i];
        }
    }
}

}  // namespace
