// Generators: worked tones and ramps, long tones against direct cos/sin
// (the periodic restart keeps the error flat), the derived random draws
// against their defining formulas, and the statistics of each distribution
// for a fixed seed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "dsp/core/random.h"
#include "platform/rand15.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;
using C = std::complex<double>;
using DV = std::vector<double>;

constexpr double kPi = 3.141592653589793;

void shape(dsp_vec *v, int32_t points, bool cplx, double delta) {
    v->points = points;
    v->complex = cplx ? 1 : 0;
    v->delta = delta;
}

void seed(uint32_t s) {
    plat::rand15_seed(s);
    dsp::rand_clear_cache();
}

// Seeds the source and fills v with n values of the distribution.
void draw(dsp_vec *v, uint32_t s, int32_t n, bool cplx, int32_t distribution) {
    seed(s);
    shape(v, n, cplx, 1.0);
    ASSERT_EQ(dspc_rand(v, distribution), 0);
}

TEST(Tone, QuarterRateCosineAndExponential) {
    Vec v;
    shape(v, 4, false, 1.0);
    ASSERT_EQ(dspc_cos(v, 0.25, 0.0), 0);
    const DV want = {1, 0, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v->data[i], want[i], 1e-15);

    Vec z;
    shape(z, 4, true, 1.0);
    ASSERT_EQ(dspc_cos(z, 0.25, 0.0), 0);
    EXPECT_EQ(z->complex, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(z->data[2 * i], want[i], 1e-15);
        EXPECT_EQ(z->data[2 * i + 1], 0.0);
    }

    ASSERT_EQ(dspc_cexp(z, 0.25, 0.0), 0);
    const std::vector<C> wz = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(z->data[2 * i], wz[i].real(), 1e-15);
        EXPECT_NEAR(z->data[2 * i + 1], wz[i].imag(), 1e-15);
    }

    // A real record handed to dspc_cexp gets the cosine.
    shape(v, 4, false, 1.0);
    ASSERT_EQ(dspc_cexp(v, 0.25, kPi / 2), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_NEAR(v->data[1], -1.0, 1e-15);
}

// Over a long record the error against cos/sin of the exact angle stays at
// rounding level: the recursion restarts from cos and sin every 256
// samples.  Both the reference angle and each block's starting angle round
// to about one ulp of the largest angle, which bounds the difference; with a
// slow tone that bound is far below the drift of an unrestarted recursion.
TEST(Tone, LongRecordsTrackDirectCosAndSin) {
    const int32_t n = sizeof(void *) == 4 ? 40000 : 200000;
    for (double f : {0.001, 0.1234567}) {
        const double delta = 0.3, phase = -0.7;
        const double omega = 2 * kPi * f * delta;
        Vec re, cx;
        shape(re, n, false, delta);
        shape(cx, n, true, delta);
        ASSERT_EQ(dspc_cos(re, f, phase), 0);
        ASSERT_EQ(dspc_cexp(cx, f, phase), 0);
        double worst = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const double a = omega * i + phase;
            worst = std::max(worst, std::fabs(re->data[i] - std::cos(a)));
            worst = std::max(worst, std::fabs(cx->data[2 * i] - std::cos(a)));
            worst = std::max(worst, std::fabs(cx->data[2 * i + 1] - std::sin(a)));
        }
        EXPECT_LT(worst, 2 * DBL_EPSILON * omega * n + 2e-14) << "f " << f;
    }
}

TEST(Line, RampByRepeatedStep) {
    Vec v;
    shape(v, 5, false, 0.5);
    ASSERT_EQ(dspc_line(v, 2.0, 1.0), 0);
    EXPECT_EQ(vt::real_of(v), (DV{1, 2, 3, 4, 5}));

    shape(v, 3, true, 0.25);
    ASSERT_EQ(dspc_line(v, -4.0, 0.0), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{0, 0}, {-1, 0}, {-2, 0}}));
}

TEST(Rand, UnknownOrRealOnlyDistributionsFailAfterGrowing) {
    Vec v;
    shape(v, 8, false, 1.0);
    EXPECT_EQ(dspc_rand(v, 4), -1);
    EXPECT_EQ(dspc_rand(v, -1), -1);
    EXPECT_GE(v->capacity, 8);
    shape(v, 8, true, 1.0);
    EXPECT_EQ(dspc_rand(v, 2), -1);
    EXPECT_EQ(dspc_rand(v, 3), -1);
    EXPECT_GE(v->capacity, 16);
}

// The derived draws are the stated combinations of successive 15-bit
// values.
TEST(Rand, DrawsCombineFifteenBitValues) {
    seed(77);
    double r[4];
    for (double &x : r) x = plat::rand15();
    const double u =
        r[3] / 32768.0 + r[2] / std::ldexp(1.0, 30) + r[1] / std::ldexp(1.0, 45) + r[0] / std::ldexp(1.0, 60);
    seed(77);
    EXPECT_DOUBLE_EQ(dsp::rand_uniform(), u);

    seed(78);
    const int32_t a = plat::rand15(), b = plat::rand15(), c = plat::rand15();
    seed(78);
    EXPECT_EQ(dsp::rand_int31(), (a * 2 + (b & 1)) * 32768 + c);
}

// The polar method caches its second value across calls and records: two
// one-point draws equal one two-point draw from the same seed.
TEST(Rand, NormalCacheSurvivesBetweenRecords) {
    Vec two, one;
    draw(two, 5, 2, false, 1);
    draw(one, 5, 1, false, 1);
    EXPECT_EQ(one->data[0], two->data[0]);
    ASSERT_EQ(dspc_rand(one, 1), 0);
    EXPECT_EQ(one->data[0], two->data[1]);
}

struct Stats {
    double mean, var, lo, hi;
};

Stats stats_of(const DV &x) {
    Stats s{0, 0, x[0], x[0]};
    for (double v : x) {
        s.mean += v;
        s.lo = std::min(s.lo, v);
        s.hi = std::max(s.hi, v);
    }
    s.mean /= x.size();
    for (double v : x) s.var += (v - s.mean) * (v - s.mean);
    s.var /= x.size() - 1;
    return s;
}

struct DistCase {
    const char *name;
    int32_t distribution;
    bool cplx;
    double mean, var, lo, hi;  // expected moments (per part) and bounds
};

void PrintTo(const DistCase &c, std::ostream *os) { *os << c.name; }

class Distribution : public ::testing::TestWithParam<DistCase> {};

// Moments for 40000 values with a fixed seed: the tolerances are about
// five standard errors.
TEST_P(Distribution, MomentsAndRange) {
    const DistCase &c = GetParam();
    const int32_t n = 40000;
    Vec v;
    draw(v, 31337, n, c.cplx, c.distribution);
    for (int part = 0; part < (c.cplx ? 2 : 1); ++part) {
        DV x;
        for (int32_t i = 0; i < n; ++i) x.push_back(c.cplx ? v->data[2 * i + part] : v->data[i]);
        const Stats s = stats_of(x);
        const double se = std::sqrt(c.var / n);
        EXPECT_NEAR(s.mean, c.mean, 5 * se) << "part " << part;
        EXPECT_NEAR(s.var, c.var, 0.05 * c.var) << "part " << part;
        EXPECT_GE(s.lo, c.lo);
        EXPECT_LT(s.hi, c.hi);
    }
    if (c.cplx && c.distribution == 0) {
        for (int32_t i = 0; i < n; ++i) EXPECT_LT(std::hypot(v->data[2 * i], v->data[2 * i + 1]), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Distribution,
                         ::testing::Values(DistCase{"uniform", 0, false, 0.0, 1.0 / 3.0, -1.0, 1.0},
                                           // Uniform in the disc: each part has variance 1/4.
                                           DistCase{"uniform_disc", 0, true, 0.0, 0.25, -1.0, 1.0},
                                           DistCase{"normal", 1, false, 0.0, 1.0, -7.0, 7.0},
                                           DistCase{"normal_complex", 1, true, 0.0, 1.0, -7.0, 7.0},
                                           DistCase{"exponential", 2, false, 1.0, 1.0, 0.0, 40.0},
                                           DistCase{"laplace", 3, false, 0.0, 2.0, -40.0, 40.0}),
                         [](const ::testing::TestParamInfo<DistCase> &i) { return std::string(i.param.name); });

TEST(Rand, LaplaceSignsAreBalanced) {
    Vec v;
    draw(v, 99, 20000, false, 3);
    int negative = 0;
    for (int i = 0; i < 20000; ++i) negative += v->data[i] < 0;
    EXPECT_NEAR(negative, 10000, 400);
}

TEST(Rand, SameSeedSameValues) {
    Vec a, b;
    draw(a, 4242, 64, true, 1);
    draw(b, 4242, 64, true, 1);
    EXPECT_EQ(vt::cplx_of(a), vt::cplx_of(b));
}

}  // namespace
