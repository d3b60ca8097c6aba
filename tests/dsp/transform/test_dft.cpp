// DFT of any length (chirp-z path and its cache), real DFTs and the
// Hermitian reconstruction.
#include <gtest/gtest.h>

#include <cstring>

#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

using tref::cd;

namespace {

// Transforms a copy of x held in a record of its own, so calls share nothing but the library's
// cached tables and scratch. A failed call is reported through EXPECT, as gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::vector<cd> dft_of(const std::vector<cd> &x, int dir, double delta = 1.0, double *out_delta = nullptr) {
    vt::Vec v;
    vt::set_cplx(v, x, delta);
    EXPECT_EQ(dspi_dft(v, dir), 0);
    EXPECT_EQ(v->points, static_cast<int32_t>(x.size()));
    if (out_delta) *out_delta = v->delta;
    return vt::cplx_of(v);
}

class DftNaive : public ::testing::TestWithParam<int> {};

// The new spacing is 1 / (n delta): for n = 4 and delta 0.5 it is 0.5. The inverse call starts
// from x again, not from the spectrum, so each direction is judged alone.
TEST_P(DftNaive, BothDirectionsMatchTheDefiningSum) {
    const int n = GetParam();
    const auto x = tref::random_cplx(n, 300 + n);
    double d = 0.0;
    EXPECT_LT(tref::rel_err(dft_of(x, 0, 0.5, &d), tref::naive_dft(x, false)), 1e-13) << n;
    EXPECT_DOUBLE_EQ(d, 1.0 / (0.5 * n));
    EXPECT_LT(tref::rel_err(dft_of(x, 1), tref::naive_dft(x, true)), 1e-13) << n;
}

// Range leaves out its upper end, so this runs 2 to 100, powers of two included.
INSTANTIATE_TEST_SUITE_P(Small, DftNaive, ::testing::Range(2, 101));
INSTANTIATE_TEST_SUITE_P(Primes, DftNaive, ::testing::Values(257, 1009, 2053));

TEST(Dft, RealInputAndPowerOfTwo) {
    const auto r = tref::random_real(12, 9);
    vt::Vec v;
    vt::set_real(v, r);
    ASSERT_EQ(dspi_dft(v, 0), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_LT(tref::rel_err(vt::cplx_of(v), tref::naive_dft(std::vector<cd>(r.begin(), r.end()), false)), 1e-14);
    // Powers of two take the FFT: identical bits to dspi_fft.
    const auto x = tref::random_cplx(64, 10);
    vt::Vec a, b;
    vt::set_cplx(a, x);
    vt::set_cplx(b, x);
    ASSERT_EQ(dspi_dft(a, 1), 0);
    ASSERT_EQ(dspi_fft(b, 1), 0);
    // 64 complex samples are 128 doubles. memcmp is stricter than ==, since it also tells -0.0
    // from 0.0.
    EXPECT_EQ(std::memcmp(a->data, b->data, 128 * sizeof(double)), 0);
}

TEST(Dft, LengthOneAndZero) {
    vt::Vec v;
    vt::set_real(v, {2.0}, 0.25);
    ASSERT_EQ(dspi_dft(v, 0), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(v->data[0], 2.0);
    EXPECT_EQ(v->delta, 4.0);
    // With no samples the new delta would be 1 / 0, and 1e100 takes the place of the infinity.
    vt::set_real(v, {}, 0.0);
    ASSERT_EQ(dspi_dft(v, 1), 0);
    EXPECT_EQ(v->delta, 1e100);
}

// The one-entry cache: repeated calls, a switch of direction at the same
// length (converted in place), other direction values, and a change of
// length all give the right transform.
TEST(Dft, ChirpCacheDirectionSwitches) {
    const int n = 100;
    const auto x = tref::random_cplx(n, 77);
    const auto fwd = tref::naive_dft(x, false), inv = tref::naive_dft(x, true);
    for (int round = 0; round < 3; ++round) {
        // The second forward call finds the entry ready. The last call of a round is an inverse,
        // so the next round opens with another switch of direction.
        EXPECT_LT(tref::rel_err(dft_of(x, 0), fwd), 1e-13);
        EXPECT_LT(tref::rel_err(dft_of(x, 0), fwd), 1e-13);
        EXPECT_LT(tref::rel_err(dft_of(x, 1), inv), 1e-13);
        EXPECT_LT(tref::rel_err(dft_of(x, 5), inv), 1e-13);  // same key as 1
        EXPECT_LT(tref::rel_err(dft_of(x, 0), fwd), 1e-13);
        EXPECT_LT(tref::rel_err(dft_of(x, -1), inv), 1e-13);
    }
    // Length 37 takes over the single entry, so the call for length 100 after it must rebuild, as
    // must the one after dsp_free_internal.
    const auto y = tref::random_cplx(37, 78);
    EXPECT_LT(tref::rel_err(dft_of(y, 1), tref::naive_dft(y, true)), 1e-13);
    EXPECT_LT(tref::rel_err(dft_of(x, 1), inv), 1e-13);
    ASSERT_EQ(dsp_free_internal(), 0);
    EXPECT_LT(tref::rel_err(dft_of(x, 1), inv), 1e-13);
}

TEST(Dft, RoundTripAtLargeLengths) {
    for (int n : {3000, 4095, 10007}) {
        const auto x = tref::random_cplx(n, n);
        vt::Vec v;
        vt::set_cplx(v, x, 2.0);
        // The forward transform carries the 1/n, so forward then inverse gives x back without
        // further scaling.
        ASSERT_EQ(dspi_dft(v, 0), 0);
        ASSERT_EQ(dspi_dft(v, 1), 0);
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), x), 1e-12) << n;
        EXPECT_DOUBLE_EQ(v->delta, 2.0);
    }
}

// Lengths whose chirp-z convolution is 2^16 and more, checked on a few bins
// against the defining sum (a full naive transform would be too slow).
TEST(Dft, LongLengthsMatchTheSumAtSelectedBins) {
    for (int n : {32769, 40000}) {
        const auto x = tref::random_cplx(n, 40 + n);
        for (int dir = 0; dir < 2; ++dir) {
            const auto got = dft_of(x, dir);
            double err = 0.0, top = 0.0;
            for (int64_t k : {int64_t(0), int64_t(1), int64_t(7), int64_t(n / 3), int64_t(n / 2), int64_t(n - 1)}) {
                tref::cd acc = 0.0;
                for (int64_t i = 0; i < n; ++i) {
                    // Reducing i k modulo n first keeps the angle below 2 pi, where rounding costs
                    // little. For n = 40000 and i = k = 39999 the product leaves 1, so the angle
                    // is 2 pi / 40000 rather than about 251000.
                    const double ang = 2.0 * M_PI * static_cast<double>((i * k) % n) / n;
                    acc += x[i] * tref::cd(std::cos(ang), dir ? std::sin(ang) : -std::sin(ang));
                }
                if (dir == 0) acc /= static_cast<double>(n);
                err = std::fmax(err, std::abs(got[k] - acc));
                top = std::fmax(top, std::abs(acc));
            }
            // The worst error is set against the largest checked bin, so a bin that happens to be
            // small cannot fail the test alone.
            EXPECT_LT(err / top, 1e-12) << n << " dir " << dir;
        }
    }
}

TEST(Dft, CachedLengthAllocatesNothing) {
    dsp_lib_alloc(tref::counting_alloc, nullptr);
    dsp_lib_realloc(tref::counting_realloc, nullptr);
    {
        // The inner scope ends the record's life while the counting hooks are still installed.
        vt::Vec v;
        vt::set_cplx(v, tref::random_cplx(1000, 3));
        // One call in each direction fills the caches and grows the buffers before the count is
        // reset; the counted calls then alternate directions, so converting the cached entry must
        // not allocate either.
        ASSERT_EQ(dspi_dft(v, 0), 0);
        ASSERT_EQ(dspi_dft(v, 1), 0);
        tref::alloc_count() = 0;
        for (int i = 0; i < 4; ++i) ASSERT_EQ(dspi_dft(v, i & 1), 0);
        EXPECT_EQ(tref::alloc_count(), 0);
    }
    ASSERT_EQ(dsp_free_internal(), 0);  // the scratch was made with the hooks
    dsp_lib_alloc(nullptr, nullptr);
    dsp_lib_realloc(nullptr, nullptr);
}

// Fails every growth to 512 doubles or more (releasing what it replaces).
int fail_big(dsp_vec *v) {
    // Counted in doubles: 100 complex samples need 200 and pass, a kernel of 256 needs 512 and
    // fails.
    const int need = v->complex ? 2 * v->points : v->points;
    // A capacity of 0 means there is no owned block to release.
    if (v->capacity > 0) free(v->data);
    // Failure shows only as null data, since the hook returns 0 either way. Old samples are not
    // carried over.
    v->data = need >= 512 ? nullptr : static_cast<double *>(malloc(sizeof(double) * need));
    return 0;
}

// A rebuild that fails half way (chirp made, kernel not) must not leave a
// cache that claims the old length.
TEST(Dft, FailedRebuildIsNotReused) {
    const auto x37 = tref::random_cplx(37, 1), x100 = tref::random_cplx(100, 2);
    // Puts length 37 in the cache, the entry that the failing rebuild then disturbs.
    EXPECT_LT(tref::rel_err(dft_of(x37, 0), tref::naive_dft(x37, false)), 1e-13);
    dsp_lib_alloc(fail_big, nullptr);
    {
        vt::Vec v;
        vt::set_cplx(v, x100, 0.5);
        EXPECT_EQ(dspi_dft(v, 0), -1);  // the kernel of length 256 cannot be made
        EXPECT_EQ(vt::cplx_of(v), x100);
        EXPECT_EQ(v->delta, 0.5);
    }
    dsp_lib_alloc(nullptr, nullptr);
    // Length 37 comes first, while the cache is as the failure left it; length 100 then has to be
    // built in full.
    EXPECT_LT(tref::rel_err(dft_of(x37, 0), tref::naive_dft(x37, false)), 1e-13);
    EXPECT_LT(tref::rel_err(dft_of(x100, 0), tref::naive_dft(x100, false)), 1e-13);
    ASSERT_EQ(dsp_free_internal(), 0);  // scratch made under the hook goes now
}

// ---- Real DFTs -----------------------------------------------------------

TEST(Rdft, BinCountsAndInverse) {
    for (int n = 1; n <= 40; ++n) {
        const auto r = tref::random_real(n, 500 + n);
        vt::Vec v;
        vt::set_real(v, r, 0.5);
        ASSERT_EQ(dspi_rdft(v), 0);
        ASSERT_EQ(v->points, n / 2 + 1) << n;
        auto want = tref::naive_dft(std::vector<cd>(r.begin(), r.end()), false);
        want.resize(n / 2 + 1);
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), want), 1e-13) << n;
        // The parity has to be passed because lengths 4 and 5 both give 3 bins.
        ASSERT_EQ(dspi_irdft(v, n % 2), 0);
        ASSERT_EQ(v->points, n);
        EXPECT_EQ(v->complex, 0);
        const auto back = vt::real_of(v);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], r[i], 1e-13) << n;
        EXPECT_DOUBLE_EQ(v->delta, 0.5);
    }
    vt::Vec c;
    vt::set_cplx(c, {{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(dspi_rdft(c), -1);
    EXPECT_EQ(c->points, 3);
    // An empty record has no bins: points stays 0, only delta changes.
    vt::Vec e;
    vt::set_real(e, {}, 0.5);
    // With no samples the new delta is plain 1 / delta, here 1 / 0.5.
    ASSERT_EQ(dspi_rdft(e), 0);
    EXPECT_EQ(e->points, 0);
    EXPECT_EQ(e->complex, 0);
    EXPECT_EQ(e->delta, 2.0);
}

// With h bins, an even length is 2h - 2, where the first and last bins have no mirror; an odd
// length is 2h - 1, where only the first has none. Three bins give 4 or 5 points, and mirrored
// complex bins are conjugated.
TEST(Orecon, MirrorsTheHalfSpectrum) {
    vt::Vec v;
    vt::set_real(v, {1, 2, 3});
    ASSERT_EQ(dspi_orecon(v, 0), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 2}));
    vt::set_real(v, {1, 2, 3});
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 3, 2}));
    const std::vector<cd> half = {{1, 0}, {2, 1}, {3, 2}};
    vt::set_cplx(v, half);
    ASSERT_EQ(dspi_recon(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{1, 0}, {2, 1}, {3, 2}, {2, -1}}));
    vt::set_cplx(v, half);
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{1, 0}, {2, 1}, {3, 2}, {3, -2}, {2, -1}}));
    // Two bins at even length make 2 points, so nothing is added and the imaginary 5 of the last
    // bin stays. The same record then serves the odd case, which appends its conjugate.
    vt::set_cplx(v, {{1, 0}, {2, 5}});
    ASSERT_EQ(dspi_orecon(v, 0), 0);
    EXPECT_EQ(v->points, 2);
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{1, 0}, {2, 5}, {2, -5}}));
    vt::set_real(v, {7});
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(v->points, 1);
}

}  // namespace
