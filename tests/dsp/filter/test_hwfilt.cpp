// The fixed recursive cascade against its transfer function run as one
// direct-form recursion, plus settling, streaming and the default history.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "support/vec_util.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Multiplies k copies of p together by repeated convolution, lowest power first, so k = 0 gives
// {1}. Each pass adds p.size() - 1 coefficients: the four-term numerator raised to 4 has 13
// coefficients, and {1, 0, 0.5} raised to 4 has 9.
std::vector<double> poly_pow(const std::vector<double> &p, int k) {
    std::vector<double> r{1.0};
    for (int i = 0; i < k; ++i) {
        std::vector<double> t(r.size() + p.size() - 1, 0.0);
        for (size_t a = 0; a < r.size(); ++a)
            for (size_t b = 0; b < p.size(); ++b) t[a + b] += r[a] * p[b];
        r = t;
    }
    return r;
}

// y = B(z)/A(z) x with B = N^4, A = (1 + 0.5 z^-2)^4, from rest.
std::vector<double> reference(const std::vector<double> &x) {
    const auto b = poly_pow({0.25, 0.5, 0.5, 0.25}, 4);
    const auto a = poly_pow({1.0, 0.0, 0.5}, 4);
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double acc = 0.0;
        // The bound k <= n treats samples before index 0 as zero and also keeps the unsigned n - k
        // from wrapping.
        for (size_t k = 0; k < b.size() && k <= n; ++k) acc += b[k] * x[n - k];
        // Starts at k = 1 because a[0] is 1, so y[n] needs no final division.
        for (size_t k = 1; k < a.size() && k <= n; ++k) acc -= a[k] * y[n - k];
        y[n] = acc;
    }
    return y;
}

std::vector<double> noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = u(gen);
    return x;
}

TEST(Hwfilt, MatchesTransferFunctionInBlocks) {
    const auto x = noise(1000, 1);
    const auto want = reference(x);
    vt::Vec in, out;
    vt::set_real(in, x, 0.5);
    vt::Vec fresh;
    ASSERT_EQ(dspd_hwfilt(in, out, nullptr, fresh), 0);
    EXPECT_EQ(out->delta, 0.5);
    // 12 is the degree of B: four numerator factors of degree 3.
    EXPECT_EQ(fresh->points, 12);
    const auto one = vt::real_of(out);
    // The cascade and the single direct-form recursion round differently, hence a tolerance here,
    // while the block runs below must match exactly.
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(one[i], want[i], 1e-12) << i;
    // Blocks of 1 and 10 are shorter than the 12-point history, 989 leaves a last block of 11, and
    // 0 selects random lengths from 0 to 49, so empty blocks occur too.
    for (int block : {1, 10, 989, 0}) {
        std::mt19937 gen(block);
        vt::Vec hist;
        std::vector<double> got;
        for (size_t at = 0; at < x.size();) {
            const size_t len = std::min<size_t>(block ? block : gen() % 50, x.size() - at);
            vt::Vec part;
            vt::set_real(part, {x.begin() + at, x.begin() + at + len});
            ASSERT_EQ(dspd_hwfilt(part, part, nullptr, hist), 0);
            for (double v : vt::real_of(part)) got.push_back(v);
            at += len;
        }
        EXPECT_EQ(got, one) << block;  // the same recursion, bit for bit
    }
}

// Complex input runs the parts separately, with a complex history.
TEST(Hwfilt, ComplexPartsAreIndependent) {
    const auto re = noise(200, 2), im = noise(200, 3);
    std::vector<std::complex<double>> z;
    for (size_t i = 0; i < re.size(); ++i) z.emplace_back(re[i], im[i]);
    vt::Vec in, out, hist;
    vt::set_cplx(in, z);
    ASSERT_EQ(dspd_hwfilt(in, out, nullptr, hist), 0);
    EXPECT_EQ(hist->complex, 1);
    const auto wr = reference(re), wi = reference(im);
    const auto got = vt::cplx_of(out);
    for (size_t i = 0; i < z.size(); ++i) {
        ASSERT_NEAR(got[i].real(), wr[i], 1e-12);
        ASSERT_NEAR(got[i].imag(), wi[i], 1e-12);
    }
}

// Unit gain at 0; zeros at 1/2 and 1/3 of the sample rate.
TEST(Hwfilt, SettlesOnConstantAndRejectsZeros) {
    for (double nu : {0.0, 0.5, 1.0 / 3.0}) {
        std::vector<double> x(400);
        // At nu = 0 the numerator sums to 1.5 and the denominator to 1 + 0.5, so the gain is 1. At
        // nu = 1/2 the taps alternate in sign: 0.25 - 0.5 + 0.5 - 0.25 = 0. At nu = 1/3 the outer
        // taps add to 0.5 and the inner ones to -0.5.
        for (size_t n = 0; n < x.size(); ++n) x[n] = std::cos(2 * kPi * nu * n);
        vt::Vec in, out, hist;
        vt::set_real(in, x);
        ASSERT_EQ(dspd_hwfilt(in, out, nullptr, hist), 0);
        // The poles have radius sqrt(0.5), so the start-up transient is far below the tolerance by
        // the last sample.
        EXPECT_NEAR(out->data[399], nu == 0.0 ? 1.0 : 0.0, 1e-12) << nu;
    }
}

// Successive in-place calls continue one stream through the default history.
TEST(Hwfilt, DefaultHistoryContinuesTheStream) {
    // The reference starts from rest, so history left by an earlier in-place call has to go first.
    ASSERT_EQ(dsp_free_internal(), 0);
    const auto x = noise(300, 4);
    const auto want = reference(x);
    std::vector<double> got;
    for (size_t at = 0; at < x.size(); at += 100) {
        vt::Vec part;
        vt::set_real(part, {x.begin() + at, x.begin() + at + 100});
        ASSERT_EQ(dspi_hwfilt(part, nullptr), 0);
        for (double v : vt::real_of(part)) got.push_back(v);
    }
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-12) << i;
    ASSERT_EQ(dsp_free_internal(), 0);  // restarts from rest
    vt::Vec part;
    vt::set_real(part, {x.begin(), x.begin() + 10});
    ASSERT_EQ(dspi_hwfilt(part, nullptr), 0);
    // Output 9 depends on all ten inputs and on any history carried over, so this one sample shows
    // whether the restart was complete.
    EXPECT_NEAR(part->data[9], want[9], 1e-12);
    ASSERT_EQ(dsp_free_internal(), 0);
}

TEST(Hwfilt, ReservedArgumentRejected) {
    // Only the address matters: a non-null reserved pointer is refused, and the output, history
    // and input must stay as they were.
    int dummy = 0;
    vt::Vec in, out, hist;
    vt::set_real(in, {1, 2, 3});
    EXPECT_EQ(dspd_hwfilt(in, out, &dummy, hist), -1);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(hist->points, 0);
    EXPECT_EQ(dspi_hwfilt(in, &dummy), -1);
    EXPECT_EQ(vt::real_of(in), (std::vector<double>{1, 2, 3}));
}

}  // namespace
