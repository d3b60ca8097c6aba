// Correlation against the direct sum, scratch and aliasing rules.
#include <gtest/gtest.h>

#include "support/vec_util.h"
#include "transform_ref.h"

namespace {

using tref::cd;

// r[k] = (1/L) sum_{i<L} b[i + k] conj(a[i]), k = 0 .. N - L.
std::vector<cd> direct(const std::vector<cd> &a, const std::vector<cd> &b, int32_t l) {
    std::vector<cd> r;
    // Adding l to k, rather than subtracting it from the size, avoids unsigned wraparound: a
    // template longer than b yields an empty result. N = 7 and L = 3 give k = 0 to 4, five lags.
    for (size_t k = 0; k + l <= b.size(); ++k) {
        cd acc = 0.0;
        // The conjugate falls on the template a, so swapping the operands would change a complex
        // result.
        for (int32_t i = 0; i < l; ++i) acc += b[i + k] * std::conj(a[i]);
        r.push_back(acc / static_cast<double>(l));
    }
    return r;
}

// Widening real data lets one direct sum serve as the reference for real and complex operands
// alike.
std::vector<cd> as_cplx(const std::vector<double> &x) { return std::vector<cd>(x.begin(), x.end()); }

TEST(SpectrumCorr, ShortRealExample) {
    const std::vector<double> a = {1, 2, 0.5};
    const std::vector<double> b = {0.5, -1, 3, 2, 0, 1.5, -2};
    vt::Vec va, vb, dst;
    // The deltas 1 and 3 differ so that the expected 2.0 can only be their mean, not a copy of
    // either.
    vt::set_real(va, a, 1.0);
    vt::set_real(vb, b, 3.0);
    // A length below 3 uses just the leading points of a. With l = 3 the second lag is (-1 + 6 +
    // 1)/3 = 2. dst is reused while its length grows from 5 to 7.
    for (int32_t l : {3, 2, 1}) {
        for (int32_t halve : {0, 1}) {
            ASSERT_EQ(dsph_corr(va, vb, dst, nullptr, l, halve), 0);
            EXPECT_EQ(dst->complex, 0);
            EXPECT_EQ(dst->delta, 2.0);
            std::vector<cd> want = direct(as_cplx(a), as_cplx(b), l);
            // The direct sum knows nothing of the halve flag, so its factor of 0.5 is applied
            // here.
            for (cd &z : want) z *= halve ? 0.5 : 1.0;
            EXPECT_LT(tref::rel_err(vt::cplx_of(dst), want), 1e-14) << l << " " << halve;
        }
    }
    // This entry point takes no halve argument and must match the unhalved result.
    ASSERT_EQ(dspb_corr(va, vb, dst, nullptr, 3), 0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(dst), direct(as_cplx(a), as_cplx(b), 3)), 1e-14);
    EXPECT_EQ(dst->points, 5);
}

TEST(SpectrumCorr, InvalidTemplateLength) {
    vt::Vec va, vb, dst;
    vt::set_real(va, {1, 2, 0.5});
    vt::set_real(vb, {1, 2, 3, 4, 5, 6, 7});
    vt::set_real(dst, {9});
    // The length may not exceed the points of a, here 3, and may not be 0.
    EXPECT_EQ(dsph_corr(va, vb, dst, nullptr, 4, 0), -1);
    EXPECT_EQ(dsph_corr(va, vb, dst, nullptr, 0, 0), -1);
    EXPECT_EQ(dsph_corr(vb, va, dst, nullptr, 4, 0), -1);  // template longer than the signal
    EXPECT_EQ(dsph_corr(nullptr, vb, dst, nullptr, 1, 0), -1);
    EXPECT_EQ(dsph_corr(va, nullptr, dst, nullptr, 1, 0), -1);
    EXPECT_EQ(dsph_corr(va, vb, nullptr, nullptr, 1, 0), -1);
    // None of the refused calls may touch dst, so it still holds its single 9.
    EXPECT_EQ(vt::real_of(dst), (std::vector<double>{9}));
}

// n is the length of the signal b and l the number of template points used. The name becomes the
// test suffix, so it must be unique and alphanumeric.
struct Mix {
    const char *name;
    bool complex_a;
    bool complex_b;
    int32_t n;
    int32_t l;
};

class CorrMix : public ::testing::TestWithParam<Mix> {};

TEST_P(CorrMix, MatchesTheDirectSum) {
    const Mix &m = GetParam();
    // The template gets three points more than l, so a result that used them would miss the
    // reference.
    const std::vector<double> ar = tref::random_real(m.l + 3, 1);
    const std::vector<double> br = tref::random_real(m.n, 2);
    const std::vector<cd> a = m.complex_a ? tref::random_cplx(m.l + 3, 1) : as_cplx(ar);
    const std::vector<cd> b = m.complex_b ? tref::random_cplx(m.n, 2) : as_cplx(br);
    vt::Vec va, vb, dst, scratch;
    if (m.complex_a)
        vt::set_cplx(va, a, 0.5);
    else
        vt::set_real(va, ar, 0.5);
    if (m.complex_b)
        vt::set_cplx(vb, b, 1.5);
    else
        vt::set_real(vb, br, 1.5);
    ASSERT_EQ(dsph_corr(va, vb, dst, scratch, m.l, 0), 0);
    // One complex operand is enough to make the result complex.
    EXPECT_EQ(dst->complex != 0, m.complex_a || m.complex_b);
    EXPECT_EQ(dst->delta, 1.0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(dst), direct(a, b, m.l)), 1e-13);
}

// The lengths include the edges: 64 with 64 leaves a single lag, and 65 with 1 gives 65 lags.
INSTANTIATE_TEST_SUITE_P(Spectrum, CorrMix,
                         ::testing::Values(Mix{"RealReal", false, false, 100, 17}, Mix{"CplxCplx", true, true, 100, 17},
                                           Mix{"RealCplx", false, true, 64, 64}, Mix{"CplxReal", true, false, 65, 1},
                                           Mix{"SinglePoint", false, false, 1, 1},
                                           Mix{"SinglePointCplx", true, false, 1, 1}),
                         [](const ::testing::TestParamInfo<Mix> &i) { return std::string(i.param.name); });

TEST(SpectrumCorr, OperandsSurviveWhateverTheScratch) {
    const std::vector<double> a = tref::random_real(8, 3);
    const std::vector<double> b = tref::random_real(30, 4);
    const std::vector<cd> want = direct(as_cplx(a), as_cplx(b), 8);
    for (int which = 0; which < 4; ++which) {
        vt::Vec va, vb, dst, other;
        vt::set_real(va, a);
        vt::set_real(vb, b);
        // The scratch is in turn a, b, the destination and null. Each choice must give the same
        // result with both operands unchanged to the bit.
        dsp_vec *scratch = which == 0 ? va.get() : which == 1 ? vb.get() : which == 2 ? dst.get() : nullptr;
        ASSERT_EQ(dsph_corr(va, vb, dst, scratch, 8, 0), 0) << which;
        EXPECT_LT(tref::rel_err(vt::cplx_of(dst), want), 1e-13) << which;
        EXPECT_EQ(vt::real_of(va), a) << which;
        EXPECT_EQ(vt::real_of(vb), b) << which;
    }
}

TEST(SpectrumCorr, DestinationMayBeAnOperand) {
    const std::vector<double> a = tref::random_real(8, 5);
    const std::vector<double> b = tref::random_real(30, 6);
    // The reference comes from the plain vectors, so overwriting an operand record cannot affect
    // it.
    const std::vector<cd> want = direct(as_cplx(a), as_cplx(b), 5);
    vt::Vec va, vb;
    vt::set_real(va, a);
    vt::set_real(vb, b);
    // The result replaces the signal itself, whose 30 points become 30 - 5 + 1 = 26.
    ASSERT_EQ(dsph_corr(va, vb, vb, nullptr, 5, 0), 0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(vb), want), 1e-13);
    // The previous call overwrote the signal, so it is loaded again; the template is still intact.
    vt::set_real(vb, b);
    // Here the template receives the result while the signal is offered as scratch, and the signal
    // must still come through unchanged.
    ASSERT_EQ(dsph_corr(va, vb, va, vb, 5, 0), 0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(va), want), 1e-13);
    EXPECT_EQ(vt::real_of(vb), b);
}

}  // namespace
