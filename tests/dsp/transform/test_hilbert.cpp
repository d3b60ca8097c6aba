// Hilbert transform and analytic signal: identities of tones.
#include <gtest/gtest.h>

#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

using tref::cd;

namespace {

class HilbertTone : public ::testing::TestWithParam<int> {};

// cos(w n) + 0.3 -> sin(w n) (constant removed); the analytic signal is
// e^(j w n) + 0.3.  The tone sits on a bin so the identities are exact.
TEST_P(HilbertTone, CosBecomesSinAndAnalyticIsTheExponential) {
    const int n = GetParam();
    const int bin = n / 4 > 0 ? n / 4 : 1;
    // Angles reduced modulo 2 pi in integers, so the reference is exact.
    auto ang = [&](int i) { return 2.0 * M_PI * ((bin * i) % n) / n; };
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::cos(ang(i)) + 0.3;
    vt::Vec v;
    vt::set_real(v, x, 0.5);
    ASSERT_EQ(dspi_hilbert(v), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(v->delta, 0.5);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v->data[i], std::sin(ang(i)), 1e-13) << n << " " << i;
    vt::set_real(v, x, 0.0);
    ASSERT_EQ(dspi_analytic(v), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(v->points, n);
    EXPECT_EQ(v->delta, 0.0);
    const auto z = vt::cplx_of(v);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(std::abs(z[i] - (std::polar(1.0, ang(i)) + 0.3)), 0.0, 1e-13) << n << " " << i;
}

INSTANTIATE_TEST_SUITE_P(Lengths, HilbertTone, ::testing::Values(8, 12, 13, 64, 100, 1024));

// Random data of every short length against the bin multipliers applied to
// the defining sums: -j above DC, +j for the negative frequencies, 0 at DC
// and at the Nyquist bin; the analytic signal doubles the positive bins and
// clears the negative ones.
TEST(Hilbert, RandomDataMatchesTheBinMultipliers) {
    for (int n = 1; n <= 40; ++n) {
        const auto x = tref::random_cplx(n, 600 + n);
        auto bins = tref::naive_dft(x, false), bins_a = bins;
        for (int k = 0; k < n; ++k) {
            const bool pos = k > 0 && 2 * k<n, neg = 2 * k> n;
            bins[k] *= pos ? cd(0, -1) : neg ? cd(0, 1) : cd(0, 0);
            bins_a[k] *= pos ? 2.0 : neg ? 0.0 : 1.0;
        }
        vt::Vec v;
        vt::set_cplx(v, x, 0.25);
        ASSERT_EQ(dspi_hilbert(v), 0);
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), tref::naive_dft(bins, true)), 1e-13) << n;
        EXPECT_EQ(v->delta, 0.25);
        vt::set_cplx(v, x, 0.25);
        ASSERT_EQ(dspi_analytic(v), 0);
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), tref::naive_dft(bins_a, true)), 1e-13) << n;
        // Real input: Hilbert stays real, analytic is x + j Hilbert(x).
        std::vector<double> r(n);
        for (int i = 0; i < n; ++i) r[i] = x[i].real();
        vt::set_real(v, r);
        ASSERT_EQ(dspi_hilbert(v), 0);
        ASSERT_EQ(v->complex, 0);
        const auto h = vt::real_of(v);
        vt::set_real(v, r);
        ASSERT_EQ(dspi_analytic(v), 0);
        ASSERT_EQ(v->complex, 1);
        const auto z = vt::cplx_of(v);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(std::abs(z[i] - cd(r[i], h[i])), 0.0, 1e-13) << n << " " << i;
    }
}

TEST(Hilbert, ComplexExponentialAndNyquist) {
    const int n = 16;
    std::vector<cd> z(n);
    std::vector<double> alt(n);
    for (int i = 0; i < n; ++i) {
        z[i] = std::polar(1.0, 2.0 * M_PI * 3 * i / n);
        alt[i] = (i % 2) ? -1.0 : 1.0;
    }
    vt::Vec v;
    vt::set_cplx(v, z);
    ASSERT_EQ(dspi_hilbert(v), 0);
    const auto h = vt::cplx_of(v);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(std::abs(h[i] - cd(0, -1) * z[i]), 0.0, 1e-14) << i;
    // The Nyquist tone of an even length is cleared; analytic keeps it.
    vt::set_real(v, alt);
    ASSERT_EQ(dspi_hilbert(v), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v->data[i], 0.0, 1e-14);
    vt::set_real(v, alt);
    ASSERT_EQ(dspi_analytic(v), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(std::abs(vt::cplx_of(v)[i] - alt[i]), 0.0, 1e-14);
}

TEST(Hilbert, ShortAndEmpty) {
    vt::Vec v;
    vt::set_real(v, {2.5}, 0.5);
    ASSERT_EQ(dspi_hilbert(v), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(v->data[0], 0.0);
    EXPECT_EQ(v->delta, 0.5);
    vt::set_real(v, {2.5}, 0.5);
    ASSERT_EQ(dspi_analytic(v), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(vt::cplx_of(v)[0], cd(2.5, 0));
    vt::set_real(v, {}, 0.5);
    EXPECT_EQ(dspi_hilbert(v), 0);
    EXPECT_EQ(dspi_analytic(v), 0);
    EXPECT_EQ(v->delta, 0.5);
    EXPECT_EQ(v->complex, 0);
}

}  // namespace
