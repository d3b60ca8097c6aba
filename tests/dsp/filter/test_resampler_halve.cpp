// The one-pass low-pass and halving against the filter and the decimator
// run one after the other, stream by stream.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "dsp/filter/resampler_halve.h"
#include "support/vec_util.h"
#include "test_rsmp_util.h"

namespace {

using vt::Vec;

// Checks that dsp::halve gives the same stream as dspd_sfir followed by dspd_deci with factor 2.
// Each HalveCase picks a half filter, its parity, real or complex noise and a block plan; the
// parameterised test feeds the same blocks to both routes in stream order. Histories carry state
// from block to block, so outputs and histories are compared after every block and the joined
// outputs once at the end. A separate test covers in-place use and an empty half filter.
struct HalveCase {
    std::string name;
    int kind;  // dspc_fir2 half filter, or 0 for the even 4-tap [1, 2, 3, 4]
    bool odd;
    bool complex;
    int plan;  // rsmpt::block_plan
};

class Halve : public ::testing::TestWithParam<HalveCase> {};

TEST_P(Halve, EqualsFilterThenDecimator) {
    const HalveCase &hc = GetParam();
    Vec half;
    if (hc.kind)
        ASSERT_EQ(dspc_fir2(half, hc.kind), 0);
    else
        vt::set_real(half, {0.1, -0.2, 0.3, 0.4});
    // Full filter length from the stored half: an odd filter counts its centre tap once, an even
    // one mirrors every value, so the 4 values of the even case give 8 taps.
    const int taps = hc.odd ? 2 * half->points - 1 : 2 * half->points;
    const int total = 700;
    Vec whole;
    if (hc.complex)
        vt::set_cplx(whole, rsmpt::cnoise(total, 40));
    else
        vt::set_real(whole, rsmpt::noise(total, 40));
    // Each route owns its history pair (fh1/dh1, fh2/dh2), declared outside the loop because
    // resetting them per block would break the stream.
    Vec fh1, dh1, fh2, dh2, blk, tmp, a, b, work;
    std::vector<std::complex<double>> got, want;
    int at = 0;
    for (int len : rsmpt::block_plan(hc.plan, total, 90)) {
        ASSERT_EQ(dspu_subvec(whole, blk, at, len), 0);
        at += len;
        ASSERT_EQ(dsp::halve(blk, a, work, half, hc.odd, fh1, dh1), 0);
        ASSERT_EQ(dspd_sfir(blk, tmp, half, hc.odd, 0, fh2), 0);
        ASSERT_EQ(dspd_deci(tmp, b, 2, dh2), 0);
        ASSERT_EQ(a->points, b->points);
        EXPECT_EQ(a->delta, b->delta);
        EXPECT_EQ(a->complex, b->complex);
        const auto pa = vt::cplx_of(a), pb = vt::cplx_of(b);
        got.insert(got.end(), pa.begin(), pa.end());
        want.insert(want.end(), pb.begin(), pb.end());
        // Blocks long enough for the paired direct form agree to the bit.
        if (len >= taps - 1) {
            for (size_t i = 0; i < pa.size(); ++i) ASSERT_EQ(pa[i], pb[i]) << i;
        }
        // Equal histories mean either route could continue the stream; this holds even for blocks
        // too short for the bit-exact check.
        EXPECT_EQ(vt::cplx_of(fh1), vt::cplx_of(fh2));
        EXPECT_EQ(vt::cplx_of(dh1), vt::cplx_of(dh2));
    }
    ASSERT_EQ(got.size(), want.size());
    // Short blocks get only this tolerance, since their outputs may differ in rounding.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_LT(std::abs(got[i] - want[i]), 1e-14) << i;
}

INSTANTIATE_TEST_SUITE_P(Streams, Halve,
                         ::testing::Values(HalveCase{"LowpassRealWhole", 101, true, false, 2},
                                           HalveCase{"LowpassComplexWhole", 101, true, true, 2},
                                           HalveCase{"LowpassRealOnes", 101, true, false, 0},
                                           HalveCase{"LowpassComplexSevens", 101, true, true, 1},
                                           HalveCase{"EqualizerRealRandom", 100, true, false, 3},
                                           HalveCase{"EvenComplexRandom", 0, false, true, 3}),
                         [](const ::testing::TestParamInfo<HalveCase> &i) { return i.param.name; });

TEST(HalveShape, InPlaceAndEmptyFilter) {
    Vec half, x, y, work, fh, dh, fh2, dh2, tmp;
    ASSERT_EQ(dspc_fir2(half, 101), 0);
    const auto v = rsmpt::noise(100, 41);
    vt::set_real(x, v, 0.5);
    // A second copy is needed because the in-place call overwrites x.
    vt::set_real(y, v, 0.5);
    ASSERT_EQ(dsp::halve(x, x, work, half, 1, fh, dh), 0);  // in place
    ASSERT_EQ(dspd_sfir(y, tmp, half, 1, 0, fh2), 0);
    ASSERT_EQ(dspd_deci(tmp, y, 2, dh2), 0);
    EXPECT_EQ(vt::real_of(x), vt::real_of(y));
    // Keeping every second sample doubles the spacing: 0.5 becomes 1.0.
    EXPECT_EQ(x->delta, 1.0);

    // An empty half filter: the copy, then every second sample.
    Vec none, out;
    vt::set_real(x, {1, 2, 3, 4, 5});
    // Here fh and dh still come from the 100-sample call above.
    ASSERT_EQ(dsp::halve(x, out, work, none, 1, fh, dh), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{1, 3, 5}));
}

}  // namespace
