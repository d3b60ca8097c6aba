// Discrete cosine transform against its defining sum.
#include <gtest/gtest.h>

#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

namespace {

// X[k] = (1/N) sum x[n] cos(pi (2n + 1) k / 2N), scaled form: 2X, X[0] by
// sqrt(1/2) further.
std::vector<double> direct_dct(const std::vector<double> &x, bool scaled) {
    const std::size_t n = x.size();
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        double acc = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            acc += x[i] * std::cos(M_PI * static_cast<double>((2 * i + 1) * k) / (2.0 * n));
        out[k] = acc / static_cast<double>(n);
        if (scaled) out[k] *= k == 0 ? M_SQRT2 : 2.0;
    }
    return out;
}

double max_diff(const std::vector<double> &a, const std::vector<double> &b) {
    double e = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) e = std::fmax(e, std::fabs(a[i] - b[i]));
    return a.size() == b.size() ? e : INFINITY;
}

struct Case {
    int n;
    int options;
};

class DctSum : public ::testing::TestWithParam<Case> {};

TEST_P(DctSum, ForwardMatchesAndInverseRestores) {
    const Case c = GetParam();
    const auto x = tref::random_real(c.n, 800 + c.n);
    vt::Vec v;
    vt::set_real(v, x, 0.5);
    ASSERT_EQ(dspi_dct(v, c.options), 0);
    EXPECT_EQ(v->complex, 0);
    ASSERT_EQ(v->points, c.n);
    EXPECT_LT(max_diff(vt::real_of(v), direct_dct(x, c.options & 2)), 1e-14);
    EXPECT_DOUBLE_EQ(v->delta, 1.0 / (2.0 * c.n * 0.5));
    ASSERT_EQ(dspi_dct(v, c.options | 1), 0);
    EXPECT_EQ(v->complex, 0);
    ASSERT_EQ(v->points, c.n);
    EXPECT_LT(max_diff(vt::real_of(v), x), 1e-13);
    EXPECT_DOUBLE_EQ(v->delta, 0.5);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 64, 100, 257, 600, 1024})
        for (int opt : {0, 2}) out.push_back({n, opt});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DctSum, ::testing::ValuesIn(cases()), [](const auto &info) {
    return "n" + std::to_string(info.param.n) + (info.param.options ? "_scaled" : "");
});

TEST(Dct, LengthEightDeltaAndBadInput) {
    vt::Vec v;
    vt::set_real(v, {1, 2, 3, 4, 5, 6, 7, 8}, 0.5);
    ASSERT_EQ(dspi_dct(v, 0), 0);
    EXPECT_EQ(v->delta, 0.125);
    EXPECT_NEAR(v->data[0], 4.5, 1e-15);
    ASSERT_EQ(dspi_dct(v, 1), 0);
    EXPECT_EQ(v->delta, 0.5);
    vt::set_cplx(v, {{1, 0}, {2, 0}}, 0.5);
    EXPECT_EQ(dspi_dct(v, 0), -1);
    EXPECT_EQ(v->points, 2);
    EXPECT_EQ(v->delta, 0.5);
    vt::set_real(v, {}, 0.25);
    ASSERT_EQ(dspi_dct(v, 0), 0);
    EXPECT_EQ(v->delta, 2.0);
    vt::set_real(v, {}, 0.0);
    ASSERT_EQ(dspi_dct(v, 1), 0);
    EXPECT_EQ(v->delta, 1e100);
}

// A length whose real DFT cannot fit a record (its chirp-z convolution would
// need more than 2^31 doubles) is refused before any sample is read or
// moved, so a small borrowed block can stand in for the huge record.
TEST(Dct, LengthTheRealDftCannotTakeChangesNothing) {
    double block[4] = {1, 2, 3, 4};
    for (int options : {0, 1, 2, 3}) {
        dsp_vec v;
        dsp_init(&v);
        v.data = block;
        v.points = (INT32_C(1) << 29) + 3;
        v.delta = 0.5;
        EXPECT_EQ(dspi_dct(&v, options), -1) << options;
        EXPECT_EQ(v.data, block);
        EXPECT_EQ(v.points, (INT32_C(1) << 29) + 3);
        EXPECT_EQ(v.complex, 0);
        EXPECT_EQ(v.delta, 0.5);
        EXPECT_EQ(std::vector<double>(block, block + 4), (std::vector<double>{1, 2, 3, 4}));
    }
}

// The cached table follows the length: alternating lengths stay right, and
// so does a transform after dsp_free_internal.
TEST(Dct, TableFollowsTheLength) {
    for (int round = 0; round < 2; ++round) {
        for (int n : {10, 11, 10}) {
            const auto x = tref::random_real(n, n + round);
            vt::Vec v;
            vt::set_real(v, x);
            ASSERT_EQ(dspi_dct(v, 0), 0);
            EXPECT_LT(max_diff(vt::real_of(v), direct_dct(x, false)), 1e-14);
        }
        ASSERT_EQ(dsp_free_internal(), 0);
    }
}

}  // namespace
