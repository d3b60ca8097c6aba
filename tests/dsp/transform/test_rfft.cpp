// Real-input FFT and its inverse.
#include <gtest/gtest.h>

#include <set>

#include "dsp/transform/fft_kernels.h"
#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

using tref::cd;

namespace {

class RfftNaive : public ::testing::TestWithParam<int> {};

TEST_P(RfftNaive, HalfSpectrumMatchesTheDefiningSum) {
    if (GetParam() > 10 && tref::small_target()) GTEST_SKIP() << "naive sums too slow under emulation";
    const std::size_t n = std::size_t(1) << GetParam();
    const auto r = tref::random_real(n, 40 + GetParam());
    auto full = tref::naive_dft(std::vector<cd>(r.begin(), r.end()), false);
    full.resize(n / 2 + 1);
    vt::Vec v;
    vt::set_real(v, r, 0.5);
    ASSERT_EQ(dspi_rfft(v), 0);
    ASSERT_EQ(v->points, static_cast<int32_t>(n / 2 + 1));
    EXPECT_EQ(v->complex, n > 1 ? 1 : 0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(v), full), 1e-13);
    if (n > 1) {
        EXPECT_EQ(v->data[1], 0.0);
        EXPECT_EQ(v->data[n + 1], 0.0);
    }
    EXPECT_DOUBLE_EQ(v->delta, 1.0 / (0.5 * static_cast<double>(n)));
}

INSTANTIATE_TEST_SUITE_P(Pow2, RfftNaive, ::testing::Range(1, 13));

TEST(Rfft, LengthOneTwoAndBadInput) {
    vt::Vec v;
    vt::set_real(v, {5}, 0.25);
    ASSERT_EQ(dspi_rfft(v), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{5}));
    EXPECT_EQ(v->delta, 4.0);
    vt::set_real(v, {1, 3});
    ASSERT_EQ(dspi_rfft(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{2, 0}, {-1, 0}}));
    vt::set_real(v, {1, 2, 3}, 0.5);
    EXPECT_EQ(dspi_rfft(v), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(v->delta, 0.5);
    vt::set_cplx(v, {{1, 0}, {2, 0}});
    EXPECT_EQ(dspi_rfft(v), -1);
    EXPECT_EQ(v->points, 2);
    vt::set_real(v, {});
    EXPECT_EQ(dspi_rfft(v), -1);
}

TEST(Rfft, RoundTripThroughIrfft) {
    const int top = tref::small_target() ? 12 : 16;
    for (int m = 1; m <= top; ++m) {
        const std::size_t n = std::size_t(1) << m;
        const auto r = tref::random_real(n, 60 + m);
        vt::Vec v;
        vt::set_real(v, r, 0.125);
        ASSERT_EQ(dspi_rfft(v), 0);
        ASSERT_EQ(dspi_irfft(v), 0);
        ASSERT_EQ(v->complex, 0);
        ASSERT_EQ(v->points, static_cast<int32_t>(n));
        const auto back = vt::real_of(v);
        double err = 0.0;
        for (std::size_t i = 0; i < n; ++i) err = std::fmax(err, std::fabs(back[i] - r[i]));
        EXPECT_LT(err, 1e-13) << n;
        EXPECT_DOUBLE_EQ(v->delta, 0.125);
    }
}

// Long records, on both sides of the lengths whose top butterfly writes
// the bins directly, of those whose leaves read the unpermuted record and
// of those transformed as packed complex values, up to 2^20: the half
// spectrum of the complex transform of the same values (itself checked
// against the defining sum), with the imaginary parts of bins 0 and n/2
// exactly zero.  Each transform carries the rounding of its twiddle tables
// (a recurrence restarted every 256 entries), about 5e-14 of the largest
// bin at 2^20 for either; the packed values use other tables than the
// complex transform, so the two errors add.
TEST(Rfft, LongRecordsMatchTheComplexTransform) {
    const std::set<std::size_t> lengths = {dsp::kRealTopBinsFrom / 2, dsp::kRealTopBinsFrom, dsp::kRealUnpermutedFrom,
                                           dsp::kRealPackedFrom / 2,  dsp::kRealPackedFrom,  2 * dsp::kRealPackedFrom,
                                           std::size_t(1) << 20};
    for (const std::size_t n : lengths) {
        const auto r = tref::random_real(n, 77 + static_cast<int>(n % 1000));
        vt::Vec c;
        vt::set_cplx(c, std::vector<cd>(r.begin(), r.end()));
        ASSERT_EQ(dspi_fft(c, 0), 0);
        auto want = vt::cplx_of(c);
        want.resize(n / 2 + 1);
        vt::Vec v;
        vt::set_real(v, r);
        ASSERT_EQ(dspi_rfft(v), 0);
        ASSERT_EQ(v->points, static_cast<int32_t>(n / 2 + 1));
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), want), 2e-13) << n;
        EXPECT_EQ(v->data[1], 0.0) << n;
        EXPECT_EQ(v->data[n + 1], 0.0) << n;
    }
}

// irfft refuses a bin count whose output length is not a power of two and
// leaves the record as it was.
TEST(Irfft, BadBinCountsLeaveTheRecordUnchanged) {
    for (int32_t bins : {0, 1, 4, 6, 7}) {
        vt::Vec v;
        std::vector<cd> x;
        for (int i = 0; i < bins; ++i) x.emplace_back(i + 1, -i);
        vt::set_cplx(v, x, 0.25);
        EXPECT_EQ(dspi_irfft(v), -1) << bins;
        EXPECT_EQ(v->points, bins);
        EXPECT_EQ(v->complex, 1);
        EXPECT_EQ(v->delta, 0.25);
        EXPECT_EQ(vt::cplx_of(v), x);
    }
}

TEST(Irfft, IgnoresImaginaryPartsOnlyInTheMirror) {
    // Half spectrum of [1, 2, 3, 4] / 4 style data, checked against the sum.
    const std::vector<cd> half = {{2.5, 0}, {-0.5, 0.5}, {-0.5, 0}};
    vt::Vec v;
    vt::set_cplx(v, half);
    ASSERT_EQ(dspi_irfft(v), 0);
    const auto got = vt::real_of(v);
    const std::vector<double> want = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-15);
}

}  // namespace
