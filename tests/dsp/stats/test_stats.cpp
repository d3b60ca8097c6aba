// Statistics against textbook two-pass formulas, the documented edge values
// and closed-form least squares.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

#include "dsp/verira.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;
using Fn = int32_t (*)(const dsp_vec *, dsp_vec *);

// Runs one real reduction and hands back its single value. The checks are EXPECT because gtest's
// fatal assertions only work in functions returning void, so a failed check is reported and
// data[0] is still read.
double one(Fn f, const std::vector<double> &x) {
    Vec in, out;
    vt::set_real(in, x);
    EXPECT_EQ(f(in, out), 0);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(out->complex, 0);
    return out->data[0];
}

// Complex counterpart of one(). A result flagged real is widened to a complex number with
// imaginary part 0, so callers can compare any reduction or take .real() whichever form the output
// has.
std::complex<double> one_c(Fn f, const std::vector<std::complex<double>> &x) {
    Vec in, out;
    vt::set_cplx(in, x);
    EXPECT_EQ(f(in, out), 0);
    EXPECT_EQ(out->points, 1);
    return out->complex ? std::complex<double>(out->data[0], out->data[1]) : out->data[0];
}

// Two-pass reference moments in long double.
struct Moments {
    long double mean = 0, m2 = 0, m3 = 0, m4 = 0;
    // The mean has to be complete before the second loop, since each deviation is taken from it.
    // The input must not be empty: every moment is divided by x.size().
    explicit Moments(const std::vector<double> &x) {
        for (double v : x) mean += v;
        mean /= x.size();
        for (double v : x) {
            const long double d = v - mean;
            m2 += d * d;
            m3 += d * d * d;
            m4 += d * d * d * d;
        }
        // Dividing by n gives population moments; a test that needs the sample variance rescales
        // by n / (n - 1) itself.
        m2 /= x.size();
        m3 /= x.size();
        m4 /= x.size();
    }
};

// The fixed seed makes the data repeat from run to run, so a tolerance that holds once keeps
// holding with the same standard library.
std::vector<double> noisy(size_t n, double offset, double scale, unsigned seed) {
    std::mt19937_64 g(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = offset + scale * (d(g) + 0.3 * d(g) * d(g));  // skewed noise
    return x;
}

// One row per reduction and input. The name becomes the gtest suffix, so it must be unique in the
// table and hold only letters, digits and underscores.
struct EdgeCase {
    const char *name;
    Fn fn;
    std::vector<double> in;
    double expect;
};

class StatsEdge : public ::testing::TestWithParam<EdgeCase> {};

// Besides the value, one() requires status 0 and exactly one real point, so the empty inputs in
// the table must succeed as well.
TEST_P(StatsEdge, GivesDocumentedValue) {
    const EdgeCase &c = GetParam();
    EXPECT_DOUBLE_EQ(one(c.fn, c.in), c.expect);
}

// Worked values: {1, 2, 3, 4} has mean 2.5 and squared deviations summing to 5, so 5/4 = 1.25 for
// the population and 5/3 for the sample. {-1, -4} has product 4 and geometric mean 2, while the
// negative product of {2, -8} gives 0. The reciprocals of {1, -1} cancel, which is reported as
// 1e100. In magsq_sum the square of 2e100 counts as 1e100. Constant or empty data has excess -3,
// the fourth-moment term counting as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StatsEdge,
    ::testing::Values(
        EdgeCase{"pop_var", dsps_pop_var, {1, 2, 3, 4}, 1.25},
        EdgeCase{"samp_var", dsps_samp_var, {1, 2, 3, 4}, 1.6666666666666667},
        EdgeCase{"pop_var_single", dsps_pop_var, {7}, 0.0}, EdgeCase{"samp_var_single", dsps_samp_var, {7}, 0.0},
        EdgeCase{"pop_var_empty", dsps_pop_var, {}, 0.0},
        EdgeCase{"samp_stddev", dsps_samp_stddev, {1, 2, 3, 4}, std::sqrt(1.6666666666666667)},
        EdgeCase{"pop_stddev", dsps_pop_stddev, {1, 2, 3, 4}, std::sqrt(1.25)},
        EdgeCase{"median_even", dsps_median, {3, 1, 2, 10}, 2.5},
        EdgeCase{"median_odd", dsps_median, {3, -1, 2, 10, 7}, 3.0}, EdgeCase{"median_empty", dsps_median, {}, 0.0},
        EdgeCase{"hmean_zero", dsps_hmean, {1, 0, 2}, 0.0}, EdgeCase{"hmean", dsps_hmean, {1, 2, 4}, 3.0 / 1.75},
        EdgeCase{"hmean_opposite", dsps_hmean, {1, -1}, 1e100}, EdgeCase{"hmean_empty", dsps_hmean, {}, 0.0},
        EdgeCase{"gmean_negatives", dsps_gmean, {-1, -4}, 2.0},
        EdgeCase{"gmean_negative_product", dsps_gmean, {2, -8}, 0.0},
        EdgeCase{"gmean_zero", dsps_gmean, {2, 0, 8}, 0.0}, EdgeCase{"gmean", dsps_gmean, {1, 3, 9}, 3.0},
        EdgeCase{"sum", dsps_sum, {1, 2, 3.5}, 6.5}, EdgeCase{"mean_empty", dsps_mean, {}, 0.0},
        EdgeCase{"min", dsps_min, {3, -2, 5}, -2.0}, EdgeCase{"min_capped", dsps_min, {2e100, 3e100}, 1e100},
        EdgeCase{"max", dsps_max, {3, -2, 5}, 5.0}, EdgeCase{"max_capped", dsps_max, {-2e100}, -1e100},
        EdgeCase{"max_empty", dsps_max, {}, 0.0}, EdgeCase{"magsq_sum", dsps_magsq_sum, {3, -4, 2e100}, 25.0 + 1e100},
        EdgeCase{"rms", dsps_rms, {3, -4}, std::sqrt(12.5)}, EdgeCase{"rms_empty", dsps_rms, {}, 0.0},
        EdgeCase{"skew_constant", dsps_skew, {2, 2, 2}, 0.0}, EdgeCase{"skew_empty", dsps_skew, {}, 0.0},
        EdgeCase{"excess_equal", dsps_excess, {5, 5}, -3.0}, EdgeCase{"excess_empty", dsps_excess, {}, -3.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Stats, MomentsMatchTwoPassFormulas) {
    // Short data, and data long enough to span several blocks of 2048 with
    // a large offset that a plain single-pass sum would cancel badly.
    for (size_t n : {5u, 37u, 10000u}) {
        // Only the long run gets the 1e6 offset. Its variance is then a few units against squares
        // near 1e12, where double rounding of a raw sum of squares is far above the tolerance used
        // below.
        const auto x = noisy(n, n > 100 ? 1e6 : 3.0, 2.0, 7u + static_cast<unsigned>(n));
        const Moments m(x);
        const double tol = 1e-9;
        EXPECT_NEAR(one(dsps_mean, x), static_cast<double>(m.mean), tol * std::fabs(static_cast<double>(m.mean)));
        // The tolerance is relative to the variance, not to the squared mean, so precision lost to
        // the offset shows up here.
        EXPECT_NEAR(one(dsps_pop_var, x), static_cast<double>(m.m2), tol * static_cast<double>(m.m2));
        EXPECT_NEAR(one(dsps_samp_var, x), static_cast<double>(m.m2 * n / (n - 1)), tol * static_cast<double>(m.m2));
        // Skew and excess are ratios in which the data's scale cancels, so the checks on them can
        // use an absolute tolerance.
        const double skew = static_cast<double>(m.m3 / std::pow(m.m2, 1.5L));
        const double excess = static_cast<double>(m.m4 / (m.m2 * m.m2) - 3);
        EXPECT_NEAR(one(dsps_skew, x), skew, 1e-7);
        EXPECT_NEAR(one(dsps_excess, x), excess, 1e-7);
        // The RMS is taken about zero, not about the mean, so it needs its own sum of raw squares
        // instead of m2.
        long double s2 = 0;
        for (double v : x) s2 += static_cast<long double>(v) * v;
        EXPECT_NEAR(one(dsps_rms, x), std::sqrt(static_cast<double>(s2 / n)),
                    1e-12 * std::sqrt(static_cast<double>(s2 / n)));
    }
}

TEST(Stats, SumOfLongRunKeepsSmallTerms) {
    // 1 followed by many tiny terms: only the first block (which holds the 1)
    // drops them; every later block sums its own 2048 first.  A plain
    // running sum would drop all of them.
    std::vector<double> x(100001, 1e-16);
    // 1e-16 is less than half the spacing of doubles just above 1 (about 1.1e-16), so adding it to
    // 1 on its own changes nothing.
    x[0] = 1.0;
    // The 97953 terms after the first block add up to about 9.8e-12. A plain running sum would
    // return 0 here and miss by about a thousand times the tolerance, while rounding in adding
    // some 48 block sums to 1 stays below it.
    EXPECT_NEAR(one(dsps_sum, x) - 1.0, (100001 - 2048) * 1e-16, 1e-14);
}

// The direct products would be 1e-1500 and 1e1500, both outside the range of double, so the mean
// cannot come from one plain running product.
TEST(Stats, GmeanOfLongVectorDoesNotUnderflow) {
    std::vector<double> small(500, 1e-3), big(500, 1e3);
    EXPECT_NEAR(one(dsps_gmean, small), 1e-3, 1e-15);
    EXPECT_NEAR(one(dsps_gmean, big), 1e3, 1e-9);
}

TEST(Stats, ComplexReductions) {
    const std::vector<std::complex<double>> z = {{1, 2}, {-3, 0.5}, {2, -4}, {0.5, 0.5}};
    std::complex<double> sum = 0;
    double magsq = 0;
    for (auto v : z) {
        sum += v;
        magsq += std::norm(v);
    }
    EXPECT_NEAR(std::abs(one_c(dsps_sum, z) - sum), 0, 1e-15);
    EXPECT_NEAR(std::abs(one_c(dsps_mean, z) - sum / 4.0), 0, 1e-15);
    EXPECT_DOUBLE_EQ(one_c(dsps_magsq_sum, z).real(), magsq);
    EXPECT_DOUBLE_EQ(one_c(dsps_rms, z).real(), std::sqrt(magsq / 4));
    double var = 0;
    // Complex variance is the mean squared distance from the complex mean, hence a real number.
    for (auto v : z) var += std::norm(v - sum / 4.0);
    EXPECT_NEAR(one_c(dsps_pop_var, z).real(), var / 4, 1e-14);
    // Extremes are ordered by squared magnitude, here 5, 9.25, 20 and 0.5, and the sample itself
    // is returned, not its magnitude.
    EXPECT_EQ(one_c(dsps_min, z), std::complex<double>(0.5, 0.5));
    EXPECT_EQ(one_c(dsps_max, z), std::complex<double>(2, -4));
    // Median: sorted by squared magnitude the middle two are (1,2) and (-3,0.5).
    EXPECT_EQ(one_c(dsps_median, z), std::complex<double>(-1, 1.25));
    // Harmonic and geometric means against the complex formulas.
    std::complex<double> inv = 0, prod = 1;
    for (auto v : z) {
        inv += 1.0 / v;
        prod *= v;
    }
    EXPECT_NEAR(std::abs(one_c(dsps_hmean, z) - 4.0 / inv), 0, 1e-14);
    // The expected root uses the argument of the whole product, wrapped to (-pi, pi], before
    // dividing by 4. The four arguments add up to about 215.5 degrees, which wraps to -144.5 and
    // gives -36.1; dividing the unwrapped sum would give 53.9, a different fourth root.
    EXPECT_NEAR(std::abs(one_c(dsps_gmean, z) - std::polar(std::pow(std::abs(prod), 0.25), std::arg(prod) / 4)), 0,
                1e-14);
    EXPECT_EQ(one_c(dsps_gmean, {{1, 1}, {0, 0}}), std::complex<double>(0, 0));
    EXPECT_EQ(one_c(dsps_mean, {}), std::complex<double>(0, 0));
}

TEST(Stats, ComplexExtremesCountOutOfRangePartsAsHuge) {
    // Ties go to the first sample; a part beyond 1e+100 counts as 1e+100.
    EXPECT_EQ(one_c(dsps_max, {{1, 0}, {0, 1}, {0, -1}}), std::complex<double>(1, 0));
    // The cap only affects the comparison: the winning sample comes back with its own value,
    // 2e100.
    EXPECT_EQ(one_c(dsps_max, {{1e6, 0}, {2e100, 0}}), std::complex<double>(2e100, 0));
    // Neither sample gets below the cap, NaN included, so the minimum is 1e100 in both parts and
    // not one of the samples.
    EXPECT_EQ(one_c(dsps_min, {{2e100, 0}, {0, NAN}}), std::complex<double>(1e100, 1e100));
}

TEST(Stats, SkewAndExcessRejectComplex) {
    Vec in, out;
    vt::set_cplx(in, {{1, 2}, {3, 4}});
    EXPECT_EQ(dsps_skew(in, out), -1);
    EXPECT_EQ(dsps_excess(in, out), -1);
}

TEST(Stats, OutputMayBeTheInput) {
    Vec v;
    vt::set_real(v, {3, 1, 2, 10});
    // With the same vector as input and output, all samples must be used before the single result
    // replaces them.
    ASSERT_EQ(dsps_median(v, v), 0);
    EXPECT_EQ(v->points, 1);
    EXPECT_EQ(v->data[0], 2.5);
    vt::set_real(v, {1, 2, 3, 4});
    // Here the record grows from 4 points to 20 while it is also the source. The data is y = x + 1
    // for x = 0, 1, 2, 3, so slope and intercept are both 1.
    ASSERT_EQ(dsps_lin_regres2(v, v), 0);
    EXPECT_EQ(v->points, 20);
    EXPECT_NEAR(v->data[0], 1.0, 1e-15);
    EXPECT_NEAR(v->data[1], 1.0, 1e-15);
}

// ---- Histogram ------------------------------------------------------------

TEST(Hist, CountsWithInclusiveTopEdge) {
    Vec in, out;
    vt::set_real(in, {0, 0.5, 1, 2.9999, 3, 4, 4.5, -0.1, 4 * (1 + 4e-16)});
    // Four bins of width 1 cover 0 to 4. The values 3, 4 and the one a rounding step or two above
    // 4 share the last bin, while 4.5 and -0.1 are not counted, so 7 of the 9 samples appear.
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1.0, 4), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{2, 1, 1, 3}));
    EXPECT_EQ(out->delta, 1.0);
    EXPECT_EQ(out->complex, 0);
}

TEST(Hist, ComplexMagnitudesZeroWidthAndErrors) {
    Vec in, out;
    vt::set_cplx(in, {{3, 4}, {0, 1}, {6, 8}});
    // The magnitudes are 5, 1 and 10: 1 falls in bin 0, 5 opens bin 1, and 10 sits on the
    // inclusive top edge, so it joins bin 1.
    ASSERT_EQ(dsps_hist(in, out, 0.0, 5.0, 2), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{1, 2}));
    EXPECT_EQ(out->delta, 5.0);

    vt::set_real(in, {2, 2, 3});
    // With zero width, only values equal to the lower bound count, all in the first bin; the 3 is
    // dropped.
    ASSERT_EQ(dsps_hist(in, out, 2.0, 0.0, 3), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{2, 0, 0}));

    // A negative bin count is an error, but zero bins is a valid request with an empty result.
    EXPECT_EQ(dsps_hist(in, out, 0.0, 1.0, -1), -1);
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1.0, 0), 0);
    EXPECT_EQ(out->points, 0);

    // Magnitudes beyond 1e+50 (squares beyond 1e+100) are still counted by
    // their size; only a part outside +-1e+100 makes the value 1e+100.
    vt::set_cplx(in, {{3e60, 4e60}, {-6e80, 8e80}, {2e100, 0}, {0, -1e99}});
    // The first sample has magnitude 5e60 and belongs in bin 5 of width 1e60, although its square,
    // 2.5e121, is past the 1e100 limit.
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1e60, 20), 0);
    EXPECT_EQ(vt::real_of(out)[5], 1.0);
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1e80, 20), 0);
    EXPECT_EQ(vt::real_of(out)[10], 1.0);
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1e99, 2), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{2, 1}));  // 1e+100 is out; 1e+99 lands in bin 1
    // A zero-width bin at 1e100 matches only an exact value, which shows that the sample 2e100 is
    // counted as exactly 1e100.
    ASSERT_EQ(dsps_hist(in, out, 1e100, 0.0, 1), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{1}));

    // In place: the input is read before the result replaces it.
    vt::set_real(in, {0.5, 1.5, 1.7});
    // The result has more points than the input, so the record must also be able to grow in place.
    ASSERT_EQ(dsps_hist(in, in, 0.0, 1.0, 5), 0);
    EXPECT_EQ(vt::real_of(in), (std::vector<double>{1, 2, 0, 0, 0}));
}

// ---- Peak -----------------------------------------------------------------

struct PeakCase {
    const char *name;
    std::vector<double> in;
    int32_t flags, index, rc;
    double level, pos;
};

class Peak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Peak, RefinesLevelAndPosition) {
    const PeakCase &c = GetParam();
    Vec in, out;
    vt::set_real(in, c.in);
    // This is not fatal because the level and position are also specified for rows that return -1,
    // such as gauss_nonpositive.
    EXPECT_EQ(dsps_peak(in, out, c.flags, c.index), c.rc);
    ASSERT_EQ(out->points, 2);
    EXPECT_NEAR(out->data[0], c.level, 1e-14);
    EXPECT_NEAR(out->data[1], c.pos, 1e-14);
}

const double kGauss = 0.6311264;  // exp(-a (x - x0)^2) that the two-point estimate inverts

// In parabola_offset the top sample is 4 at index 2 with neighbours 2 and 0. The parabola through
// them has second-order coefficient -3 and slope -1, so its vertex lies 1/6 to the left, at 11/6,
// with height 4 + 1/12 = 49/12. A maximum at the edge lacks a neighbour and a flat top has no
// curvature, so both keep the plain sample. An index of 9 is clamped to the last sample, 2.
INSTANTIATE_TEST_SUITE_P(Table, Peak,
                         ::testing::Values(PeakCase{"plain_max", {0, 1, 4, 1, 0}, 0x000, 0, 0, 4.0, 2.0},
                                           PeakCase{"plain_min", {3, 1, 4, -1, 0}, 0x2000, 0, 0, -1.0, 3.0},
                                           PeakCase{"given_index_clamped", {3, 1, 4}, 0x1000, 9, 0, 4.0, 2.0},
                                           PeakCase{"parabola_symmetric", {0, 1, 4, 1, 0}, 0x100, 0, 0, 4.0, 2.0},
                                           PeakCase{
                                               "parabola_offset", {0, 2, 4, 0}, 0x100, 0, 0, 49.0 / 12.0, 11.0 / 6.0},
                                           PeakCase{"parabola_at_edge", {5, 1, 0}, 0x100, 0, 0, 5.0, 0.0},
                                           PeakCase{"parabola_flat_top", {1, 1, 1}, 0x1100, 1, 0, 1.0, 1.0},
                                           PeakCase{"gauss_nonpositive", {0, 4, -1}, 0x200, 0, -1, 4.0, 1.0},
                                           PeakCase{"empty", {}, 0x100, 0, 0, 0.0, 0.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Peak, TwoPointEstimateFindsGaussianCentre) {
    for (double x0 : {3.0, 3.25, 3.5, 2.8}) {
        std::vector<double> y(8);
        // For a Gaussian of known width, the log of the ratio of two adjacent samples is linear in
        // the centre, and the height 2.0 cancels. The width must therefore match the one the
        // estimate assumes. At x0 = 3.5 samples 3 and 4 are equal, which covers a tie.
        for (size_t i = 0; i < y.size(); ++i) y[i] = 2.0 * std::exp(-kGauss * (i - x0) * (i - x0));
        Vec in, out;
        vt::set_real(in, y);
        ASSERT_EQ(dsps_peak(in, out, 0x200, 0), 0);
        EXPECT_NEAR(out->data[1], x0, 1e-6);
        const int k0 = static_cast<int>(std::floor(out->data[1]));
        const double u = out->data[1] - k0;
        EXPECT_NEAR(out->data[0], std::exp(u * u * 0.315563649157834) * y[k0], 1e-12);
    }
    // A clamped offset returns -1 with the output written.
    Vec in, out;
    // The huge ratio between the samples would put the centre far outside the data; the result is
    // held at 1.5, half a step past the last index.
    vt::set_real(in, {1e-30, 1.0});
    EXPECT_EQ(dsps_peak(in, out, 0x200, 0), -1);
    EXPECT_EQ(out->points, 2);
    EXPECT_DOUBLE_EQ(out->data[1], 1.5);
}

TEST(Peak, UnknownMethodFails) {
    Vec in, out;
    vt::set_real(in, {1, 2});
    EXPECT_EQ(dsps_peak(in, out, 0x400, 0), -1);
    // 0x500 contains the 0x100 bit of a valid method and must still fail, so the method bits have
    // to be compared as a whole, not tested one by one.
    EXPECT_EQ(dsps_peak(in, out, 0x500, 0), -1);
}

TEST(Peak, ComplexUsesSquaredMagnitude) {
    Vec in, out;
    vt::set_cplx(in, {{0, 1}, {2, 0}, {0, -1}});
    // The squared magnitudes are 1, 4, 1, so the fitted level is 4 and not the magnitude 2.
    ASSERT_EQ(dsps_peak(in, out, 0x100, 0), 0);
    EXPECT_DOUBLE_EQ(out->data[0], 4.0);
    EXPECT_DOUBLE_EQ(out->data[1], 1.0);
}

// ---- Regression -----------------------------------------------------------

// Closed-form least squares and its error statistics, two-pass, long double.
std::vector<double> reference_fit(const std::vector<double> &x, const std::vector<double> &y) {
    // Needs more than two points and a nonzero variance in both variables, because the code below
    // divides by n - 2, n - 1 and each variance.
    const long double n = x.size();
    long double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    long double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const long double vx = sxx / n, vy = syy / n, c = sxy / n, r = c / std::sqrt(vx * vy);
    // Scales the mean squared residual from a divisor of n to n - 2, as the line uses up two
    // degrees of freedom.
    const long double f = n / (n - 2);
    std::vector<double> o(20);
    // Fills seven slots for one direction of the fit. va and ma belong to the variable taken as
    // independent, vb and mb to the other; c, r and f are the same both ways, so swapping the
    // arguments gives the inverse regression.
    auto side = [&](int at, long double va, long double vb, long double ma, long double mb) {
        const long double slope = c / va;
        const long double res = f * (1 - r * r) * vb;
        // n * va is the sum of squared deviations of the independent variable, so this is the
        // variance of the slope.
        const long double vs = res / (n * va);
        const long double e2 = ma * ma + va;
        o[at] = slope;
        o[at + 1] = mb - slope * ma;
        o[at + 2] = res;
        o[at + 3] = vs;
        // The last three slots are the variance of the intercept, its covariance with the slope,
        // and their correlation, which is the covariance divided by the root of both variances.
        o[at + 4] = vs * e2;
        o[at + 5] = -vs * ma;
        o[at + 6] = -ma / std::sqrt(e2);
    };
    // Slots 0 to 6 hold y on x and slots 7 to 13 hold x on y; the means, sample variances,
    // covariance and correlation follow.
    side(0, vx, vy, mx, my);
    side(7, vy, vx, my, mx);
    o[14] = mx;
    o[15] = my;
    o[16] = sxx / (n - 1);
    o[17] = syy / (n - 1);
    o[18] = sxy / (n - 1);
    o[19] = r;
    return o;
}

TEST(Regression, MatchesClosedFormLeastSquares) {
    std::mt19937_64 g(11);
    std::normal_distribution<double> noise(0.0, 0.5);
    std::vector<double> x, y;
    std::vector<std::complex<double>> pairs;
    for (int i = 0; i < 50; ++i) {
        const double xi = 0.3 * i - 2.0 + noise(g);
        const double yi = -1.7 * xi + 4.0 + noise(g);
        x.push_back(xi);
        y.push_back(yi);
        pairs.emplace_back(xi, yi);
    }
    const auto ref = reference_fit(x, y);
    Vec in, out;
    vt::set_cplx(in, pairs);
    ASSERT_EQ(dsps_lin_regres2(in, out), 0);
    ASSERT_EQ(out->points, 20);
    // Adding 1 to the reference makes the tolerance absolute for outputs near zero and relative
    // for large ones.
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(out->data[k], ref[k], 1e-10 * (1 + std::fabs(ref[k]))) << "output " << k;

    // Real input: x = i * delta.
    std::vector<double> xs;
    for (size_t i = 0; i < y.size(); ++i) xs.push_back(i * 0.25);
    const auto ref2 = reference_fit(xs, y);
    vt::set_real(in, y, 0.25);
    ASSERT_EQ(dsps_lin_regres2(in, out), 0);
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(out->data[k], ref2[k], 1e-10 * (1 + std::fabs(ref2[k]))) << "output " << k;
}

// The correlation does not depend on the data's scale, also where the
// product of the two variances underflows or overflows (each variance itself
// is still an ordinary number).
TEST(Regression, CorrelationOfTinyAndHugeData) {
    std::mt19937_64 g(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(0.5 * i + noise(g));
        y.push_back(0.3 * x.back() + 2.0 * noise(g));
    }
    const auto ref = reference_fit(x, y);
    // Keeps the reference correlation away from 0 and 1, so a result that collapsed to either by
    // underflow or clamping could not pass.
    ASSERT_GT(std::fabs(ref[19]), 0.2);
    ASSERT_LT(std::fabs(ref[19]), 0.9);
    // At 1e-140 each variance is near 1e-280, still representable, but their product is not; at
    // 1e90 the product is near 1e360 and overflows.
    for (double scale : {1e-140, 1e-100, 1.0, 1e80, 1e90}) {
        SCOPED_TRACE(scale);
        std::vector<std::complex<double>> pairs;
        for (size_t i = 0; i < x.size(); ++i) pairs.emplace_back(x[i] * scale, y[i] * scale);
        Vec in, out;
        vt::set_cplx(in, pairs);
        ASSERT_EQ(dsps_lin_regres2(in, out), 0);
        EXPECT_NEAR(out->data[19], ref[19], 1e-12);
        // Both axes are scaled alike, so the slope is unchanged, while the residual variances in
        // slots 2 and 9 grow with the square of the scale and are divided back.
        EXPECT_NEAR(out->data[0], ref[0], 1e-12);
        EXPECT_NEAR(out->data[2] / (scale * scale), ref[2], 1e-10 * ref[2]);
        EXPECT_NEAR(out->data[9] / (scale * scale), ref[9], 1e-10 * ref[9]);
    }
}

TEST(Regression, DocumentedCases) {
    Vec in, out;
    vt::set_cplx(in, {{0, 1}, {1, 3}, {2, 5}});
    ASSERT_EQ(dsps_lin_regres(in, out), 0);
    ASSERT_EQ(out->points, 2);
    EXPECT_NEAR(out->data[0], 2.0, 1e-14);
    EXPECT_NEAR(out->data[1], 1.0, 1e-14);

    // x runs on across block boundaries.
    std::vector<double> ramp(3000);
    for (int i = 0; i < 3000; ++i) ramp[i] = i;
    vt::set_real(in, ramp, 1.0);
    ASSERT_EQ(dsps_lin_regres(in, out), 0);
    // With 3000 samples the ramp passes the 2048 block size. If x restarted at 0 in the second
    // block, the slope would no longer be 1.
    EXPECT_NEAR(out->data[0], 1.0, 1e-12);
    EXPECT_NEAR(out->data[1], 0.0, 1e-8);

    // delta 0 counts as 1.
    vt::set_real(in, {1, 3, 5}, 0.0);
    // With x = 0, 1, 2 the slope is 2. Taken literally, a zero delta would put every sample at x =
    // 0 and leave no variance to fit against.
    ASSERT_EQ(dsps_lin_regres(in, out), 0);
    EXPECT_NEAR(out->data[0], 2.0, 1e-14);
}

TEST(Regression, DegenerateInputs) {
    Vec in, out;
    // Vertical data: var x = 0.
    vt::set_cplx(in, {{1, 1}, {1, 2}, {1, 4}});
    ASSERT_EQ(dsps_lin_regres2(in, out), 0);
    // An undefined slope and intercept are reported as 1e100 and the correlation as 0, but the
    // means stay valid.
    EXPECT_EQ(out->data[0], 1e100);
    EXPECT_EQ(out->data[1], 1e100);
    EXPECT_EQ(out->data[19], 0.0);
    EXPECT_EQ(out->data[14], 1.0);

    // One sample: only the means.
    vt::set_cplx(in, {{2, 5}});
    ASSERT_EQ(dsps_lin_regres2(in, out), 0);
    for (int k = 0; k < 20; ++k) {
        // Both slopes are 0, so each intercept equals the mean of its dependent variable: slots 1
        // and 15 hold the y value 5, slots 8 and 14 the x value 2.
        const double expect = (k == 1 || k == 15) ? 5.0 : (k == 8 || k == 14) ? 2.0 : 0.0;
        EXPECT_EQ(out->data[k], expect) << k;
    }
    vt::set_real(in, {});
    // Empty input still succeeds and writes all 20 outputs, so a caller can read them without
    // checking the sample count first.
    ASSERT_EQ(dsps_lin_regres2(in, out), 0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(out->data[k], 0.0);
}

}  // namespace
