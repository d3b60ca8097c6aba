// processBinsToBuckets: detector choice by bins per bucket, the noise past
// the covered buckets, and what it must never do with the caller's arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corvane.h"
#include "platform/rand15.h"
#include "tests/engine/pipeline/bucket_reference.h"

namespace {

// Exactly representable in binary, so the constant itself adds no rounding to the ratios formed
// from it.
constexpr double kBinSpacing = 19531.25;

// A tone over a sloped floor with a ripple, in dB.
std::vector<double> spectrum(int n) {
    // With 301 bins the tone is centred at 120.7, between two bins, so a peak detector that skips
    // the refinement gives a different level from one that refines.
    std::vector<double> y(n);
    for (int k = 0; k < n; ++k)
        y[k] =
            -70.0 + 0.05 * k + 2.0 * std::sin(1.7 * k) + 45.0 * std::exp(-0.5 * std::pow((k - 0.4 * n - 0.3) / 3.1, 2));
    return y;
}

// Named apart from the detector numbers because one detector can lead to different kernels,
// depending on how many bins fall in a bucket.
enum class Want { kInterpolated, kPeak, kNegativePeak, kAverage, kNormal };

struct DispatchCase {
    const char *name;
    int32_t detector;
    int32_t averageType;
    double r;
    Want want;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, DetectorAndRatioPickTheKernel) {
    const DispatchCase &c = GetParam();
    const int n = 301;
    const std::vector<double> bins = spectrum(n);
    const double bucketSpacing = c.r * kBinSpacing;
    // Counts the buckets whose centres lie no further than the last bin, so no noise enters the
    // comparison: 300 / 4 + 1 = 76 buckets at a ratio of 4, and 6 at a ratio of 60.
    const int count = static_cast<int>(std::floor((n - 1) * kBinSpacing / bucketSpacing)) + 1;
    // The fill value is far from any level in the spectrum, so a bucket left unwritten fails.
    std::vector<double> out(count, 1e9);
    processBinsToBuckets(n, bins.data(), count, out.data(), kBinSpacing, bucketSpacing, c.detector, c.averageType);

    bref::Layout l;
    l.r = bucketSpacing / kBinSpacing;
    // Ranges end a hair below n here; the averaging case below replaces this with n itself, so the
    // order of the two assignments matters.
    l.hi = n - 1e-10;
    std::vector<double> want;
    switch (c.want) {
        case Want::kInterpolated:
            want = bref::interpolated(bins, l, count);
            break;
        case Want::kPeak:
            want = bref::rangeExtremeBuckets(bins, l, count, 1.0);
            break;
        case Want::kNegativePeak:
            want = bref::rangeExtremeBuckets(bins, l, count, -1.0);
            break;
        case Want::kAverage:
            l.hi = n;
            want = bref::averaged(bins, l, count, c.averageType);
            break;
        case Want::kNormal:
            want = bref::normal(bins, {}, l, count);
            break;
    }
    // The tolerance grows with the level, and the added 1 keeps it from vanishing for levels near
    // 0.
    for (int i = 0; i < count; ++i) EXPECT_NEAR(out[i], want[i], 1e-9 * (1.0 + std::fabs(want[i]))) << "bucket " << i;
}

// The rows pin the switch points from both sides. Peak still interpolates at 1.88 but not at 3.2,
// while the average already has its own kernel at 1.88 and interpolates only at 0.5. Detector 1
// and unknown detectors interpolate even for wide buckets.
const DispatchCase kDispatchCases[] = {
    {"PeakHalfBin", 0, 0, 0.5, Want::kInterpolated},
    {"PeakNarrow", 0, 0, 1.88, Want::kInterpolated},
    {"PeakJustOverThree", 0, 0, 3.2, Want::kPeak},
    {"PeakFour", 0, 0, 4.0, Want::kPeak},
    {"PeakSixty", 0, 0, 60.0, Want::kPeak},
    {"NegativePeakNarrow", 2, 0, 1.88, Want::kInterpolated},
    {"NegativePeakFour", 2, 0, 4.0, Want::kNegativePeak},
    {"NegativePeakSixty", 2, 0, 60.0, Want::kNegativePeak},
    {"SampleFour", 1, 0, 4.0, Want::kInterpolated},
    {"AverageHalfBin", 3, 1, 0.5, Want::kInterpolated},
    {"AverageLogNarrow", 3, 0, 1.88, Want::kAverage},
    {"AveragePowerNarrow", 3, 1, 1.88, Want::kAverage},
    {"AverageVoltageNarrow", 3, 2, 1.88, Want::kAverage},
    {"AverageLogFour", 3, 0, 4.0, Want::kAverage},
    {"AveragePowerFour", 3, 1, 4.0, Want::kAverage},
    {"AverageVoltageSixty", 3, 2, 60.0, Want::kAverage},
    {"AverageUnknownTypeIsLog", 3, 7, 4.0, Want::kAverage},
    {"NormalNarrow", 4, 0, 1.88, Want::kInterpolated},
    {"NormalFour", 4, 0, 4.0, Want::kNormal},
    {"NormalSixty", 4, 0, 60.0, Want::kNormal},
    {"UnknownDetector", 9, 0, 4.0, Want::kInterpolated},
    {"NegativeDetector", -1, 0, 60.0, Want::kInterpolated},
};

INSTANTIATE_TEST_SUITE_P(Cases, Dispatch, ::testing::ValuesIn(kDispatchCases),
                         [](const ::testing::TestParamInfo<DispatchCase> &i) { return std::string(i.param.name); });

// Two bins at -10 and -20 dB, one bucket of two bins: equal overlaps.
TEST(BinsToBuckets, PowerAverageOfTwoBins) {
    const double bins[] = {-10.0, -20.0};
    double out = 0.0;
    // The powers 0.1 and 0.01 average to 0.055, which is -12.6 dB. Averaging the dB values would
    // give -15, so the test also tells the average types apart.
    processBinsToBuckets(2, bins, 1, &out, 1.0, 2.0, 3, 1);
    EXPECT_NEAR(out, 10.0 * std::log10((0.1 + 0.01) / 2.0), 1e-12);
    EXPECT_NEAR(out, -12.6, 0.01);
}

// R = 4, detector 0: the bucket holding the vertex of a parabolic peak
// between two bins shows the vertex, the others their largest bin.
TEST(BinsToBuckets, PeakBetweenBinsIsRefined) {
    std::vector<double> bins(41);
    // The vertex at 21.3 lies in bucket 5, which is centred on bin 20 and reaches from 18 to 22.
    // Its largest bin, 21, is only -20.045, so reaching -20 takes the refinement. Buckets 4 and 6
    // see just the flanks and show their edge bins 18 and 22.
    for (int k = 0; k < 41; ++k) bins[k] = -20.0 - 0.5 * (k - 21.3) * (k - 21.3);
    double out[11];
    processBinsToBuckets(41, bins.data(), 11, out, 1.0, 4.0, 0, 0);
    EXPECT_NEAR(out[5], -20.0, 1e-12);
    EXPECT_EQ(out[4], bins[18]);
    EXPECT_EQ(out[6], bins[22]);
}

// ---- Noise past the covered buckets ----------------------------------------

TEST(BinsToBuckets, UncoveredBucketsGetNoiseFromTheEngineSource) {
    std::vector<double> bins(11, -30.0);
    double out[10];
    // Seeded right before the call, because the expected values need the sequence from its start.
    // They also require that covered buckets draw nothing and each noise bucket draws once.
    plat::rand15_seed(1);  // sequence 41, 18467, 6334, 26500, ...
    processBinsToBuckets(11, bins.data(), 10, out, 1.0, 2.0, 1, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], -30.0) << i;  // floor(10 / 2) + 1 covered
    const int draws[] = {41, 18467, 6334, 26500};
    // A draw from 0 to 32767 maps linearly onto -80 to -70; the first one, 41, gives about -79.99.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[6 + i], (draws[i] / 32767.0 - 0.5) * 10.0 - 75.0) << i;
}

TEST(BinsToBuckets, NoiseStaysBetweenMinus80AndMinus70) {
    std::vector<double> bins(5, 0.0), out(20000);
    processBinsToBuckets(5, bins.data(), 20000, out.data(), 1.0, 4.0, 0, 0);
    double sum = 0.0;
    // Five bins at a ratio of 4 cover buckets 0 and 1 only, which leaves 19998 noise buckets.
    for (int i = 2; i < 20000; ++i) {
        ASSERT_GE(out[i], -80.0) << i;
        ASSERT_LE(out[i], -70.0) << i;
        sum += out[i];
    }
    // A uniform spread of 10 dB has a standard deviation of about 2.9, so the mean of 19998 values
    // strays by about 0.02. The limit of 0.1 is some five times that.
    EXPECT_NEAR(sum / 19998, -75.0, 0.1);
}

// ---- The caller's arrays ----------------------------------------------------

TEST(BinsToBuckets, BinsAreNeverModified) {
    const std::vector<double> original = spectrum(120);
    for (int det = 0; det <= 4; ++det)
        for (int type = 0; type <= 2; ++type)
            for (double r : {0.5, 4.0, 60.0}) {
                // A fresh copy for each call keeps a change made by one combination from showing
                // up in the next.
                std::vector<double> bins = original, out(40);
                processBinsToBuckets(120, bins.data(), 40, out.data(), 1.0, r, det, type);
                ASSERT_EQ(std::memcmp(bins.data(), original.data(), bins.size() * sizeof(double)), 0)
                    << "detector " << det << " type " << type << " R " << r;
            }
}

// The average spans up to bin position nBins, whose cell lies past the last
// bin; a value placed there must not count.
TEST(BinsToBuckets, AverageNeverReadsPastTheLastBin) {
    std::vector<double> bins(10, -30.0);
    // The extra element belongs to the vector, so reading it is defined behaviour and shows up as
    // a wildly wrong average instead of a crash.
    bins[9] = 1000.0;  // not one of the 9 bins
    for (int type = 0; type <= 2; ++type) {
        double out[3];
        processBinsToBuckets(9, bins.data(), 3, out, 1.0, 4.0, 3, type);
        for (double v : out) EXPECT_NEAR(v, -30.0, 1e-12) << "type " << type;
    }
}

// With more than 2^21 bins, nBins - 1e-10 rounds to nBins: the range of the
// last bucket still ends at the last bin, which is neither beaten by the
// value past it nor refined with it.
TEST(BinsToBuckets, RangesOfLongRecordsEndAtTheLastBin) {
    // Doubles just above 2^21 are 2^-31 apart, about 4.7e-10, so taking away 1e-10 is less than
    // half a step and is lost.
    const int32_t n = (1 << 21) + 1;
    ASSERT_EQ(n - 1e-10, static_cast<double>(n));
    std::vector<double> bins(n + 1, 0.0);
    bins[n - 1] = 1.0;
    // n / 8 + 1 is 262145, and the last centre 262144 * 8 = 2097152 equals n - 1.
    const int32_t count = n / 8 + 1;  // the last bucket is centred on the last bin
    std::vector<double> out(count);
    // The value 1000 would win as the largest bin if it were read. The value 0.5 would not win,
    // but a parabola through 0, 1 and 0.5 peaks at about 1.02, so it reveals a refinement that
    // uses the bin past the end.
    for (double past : {1000.0, 0.5}) {
        bins[n] = past;
        for (int det : {0, 4}) {
            processBinsToBuckets(n, bins.data(), count, out.data(), 1.0, 8.0, det, 0);
            EXPECT_EQ(out[count - 1], 1.0) << "detector " << det << " past " << past;
        }
    }
}

// Null pointers are given as flags because the arrays exist only inside the test body. Each row of
// the table spoils a single argument.
struct BadArgs {
    const char *name;
    int32_t nBins;
    bool nullBins;
    int32_t nBuckets;
    bool nullBuckets;
    double binSpacing;
    double bucketSpacing;
};

class Rejected : public ::testing::TestWithParam<BadArgs> {};

TEST_P(Rejected, WritesNothing) {
    const BadArgs &c = GetParam();
    // 123 can come neither from the bins at -40 nor from the noise, so any write shows. All 16
    // elements are checked, also those past the 8 buckets asked for.
    std::vector<double> bins(16, -40.0), out(16, 123.0);
    processBinsToBuckets(c.nBins, c.nullBins ? nullptr : bins.data(), c.nBuckets, c.nullBuckets ? nullptr : out.data(),
                         c.binSpacing, c.bucketSpacing, 0, 0);
    for (double v : out) EXPECT_EQ(v, 123.0);
}

// Comparisons with NaN are false, so a plain test for spacing <= 0 lets NaN through; the NaN and
// infinity rows cover what such a test misses.
const BadArgs kBadArgs[] = {
    {"NoBins", 0, false, 8, false, 1.0, 2.0},
    {"NegativeBins", -3, false, 8, false, 1.0, 2.0},
    {"NoBuckets", 16, false, 0, false, 1.0, 2.0},
    {"NegativeBuckets", 16, false, -1, false, 1.0, 2.0},
    {"NullBins", 16, true, 8, false, 1.0, 2.0},
    {"NullBuckets", 16, false, 8, true, 1.0, 2.0},
    {"ZeroBinSpacing", 16, false, 8, false, 0.0, 2.0},
    {"NegativeBucketSpacing", 16, false, 8, false, 1.0, -2.0},
    {"NaNBinSpacing", 16, false, 8, false, NAN, 2.0},
    {"NaNBucketSpacing", 16, false, 8, false, 1.0, NAN},
    {"InfiniteBinSpacing", 16, false, 8, false, INFINITY, 2.0},
    {"InfiniteBucketSpacing", 16, false, 8, false, 1.0, INFINITY},
    {"ZeroBucketSpacing", 16, false, 8, false, 1.0, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rejected, ::testing::ValuesIn(kBadArgs),
                         [](const ::testing::TestParamInfo<BadArgs> &i) { return std::string(i.param.name); });

// A bucket wider than all bins (the ratio even overflowing to infinity)
// takes every bin; the rest is noise.
TEST(BinsToBuckets, HugeRatioGivesOneBucketOverAllBins) {
    const std::vector<double> bins(50, -42.0);
    // The second pair gives 1e600, which a double cannot hold and turns into infinity.
    const double spacings[][2] = {{1.0, 1e12}, {1e-300, 1e300}};  // bin, bucket
    for (const auto &s : spacings) {
        for (int det = 0; det <= 4; ++det) {
            double out[4];
            processBinsToBuckets(50, bins.data(), 4, out, s[0], s[1], det, 1);
            // The comparison allows a small error because the power average goes through powers of
            // ten and a logarithm.
            EXPECT_NEAR(out[0], -42.0, 1e-9) << "detector " << det << " bucket spacing " << s[1];
            for (int i = 1; i < 4; ++i) EXPECT_TRUE(out[i] >= -80.0 && out[i] <= -70.0) << i;
        }
    }
}

// A ratio that underflows to 0 puts every bucket on bin 0.
TEST(BinsToBuckets, VanishingRatioRepeatsTheFirstBin) {
    const std::vector<double> bins = spectrum(50);
    for (int det = 0; det <= 4; ++det) {
        double out[6];
        // 1e-300 / 1e300 is too small for a double and becomes 0, so all six centres fall on bin
        // 0. The values must match exactly, for the averaging detector too.
        processBinsToBuckets(50, bins.data(), 6, out, 1e300, 1e-300, det, 1);
        for (double v : out) EXPECT_EQ(v, bins[0]) << "detector " << det;
    }
}

TEST(BinsToBuckets, HugeAndNaNBinsGiveFiniteBuckets) {
    std::vector<double> bins(150);
    const double pick[] = {-40.0, 1e308, -1e308, NAN, INFINITY, -INFINITY, 4e5, -35.0, -1e300};
    // 7 and 9 share no factor, so any nine bins in a row hold all nine values. Huge values of
    // opposite sign meet in sums and differences that overflow, and finite levels sit among NaN
    // and infinities.
    for (int k = 0; k < 150; ++k) bins[k] = pick[(k * 7) % 9];
    for (int det = 0; det <= 4; ++det)
        for (int type = 0; type <= 2; ++type)
            for (double r : {0.5, 1.88, 4.0, 60.0}) {
                // At the widest ratio only three buckets are covered, so most of the 100 are noise
                // there; at 0.5 every bucket comes from the bins.
                std::vector<double> out(100);
                processBinsToBuckets(150, bins.data(), 100, out.data(), 1.0, r, det, type);
                for (double v : out)
                    ASSERT_TRUE(std::isfinite(v)) << "detector " << det << " type " << type << " R " << r;
            }
}

}  // namespace
