// FIR designs: closed forms at small sizes and frequency responses of long
// designs; the fixed half filters' passbands and stopbands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "support/vec_util.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> design(int taps, int kind, double p1, double p2 = 0.0) {
    vt::Vec v;
    v->points = taps;
    EXPECT_EQ(dspc_fir(v, kind, p1, p2), 0);
    return vt::real_of(v);
}

// Response sum_n h[n] e^{-j 2 pi nu t_n} about the filter centre, so a
// symmetric design gives a real value and an antisymmetric one imaginary.
std::complex<double> response(const std::vector<double> &h, double nu) {
    std::complex<double> acc = 0.0;
    const double c = (h.size() - 1) / 2.0;
    for (size_t n = 0; n < h.size(); ++n) acc += h[n] * std::polar(1.0, -2.0 * kPi * nu * (n - c));
    return acc;
}

double sum(const std::vector<double> &h) {
    double s = 0.0;
    for (double v : h) s += v;
    return s;
}

void expect_taps(const std::vector<double> &got, const std::vector<double> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "tap " << i;
}

TEST(FirDesign, LowAndHighPassClosedForms) {
    expect_taps(design(5, 3, 0.2), {0.0935, 0.3027, 0.4, 0.3027, 0.0935}, 5e-5);
    expect_taps(design(5, 2, 0.2), {-0.0935, -0.3027, 0.6, -0.3027, -0.0935}, 5e-5);
    // Even length: taps at t = +-0.5, +-1.5.
    const double f = 0.2;
    const auto h = design(4, 3, f);
    for (int n = 0; n < 4; ++n) {
        const double t = n - 1.5;
        EXPECT_NEAR(h[n], std::sin(2 * kPi * f * t) / (kPi * t), 1e-15);
    }
}

TEST(FirDesign, ComplementsNeedOddLength) {
    for (int kind : {1, 2}) {
        for (int taps : {4, 0, -1}) {
            vt::Vec v;
            v->points = taps;
            EXPECT_EQ(dspc_fir(v, kind, 0.2, 0.1), -1) << kind << " " << taps;
            EXPECT_EQ(v->data, nullptr);
        }
    }
    vt::Vec v;
    v->points = 5;
    EXPECT_EQ(dspc_fir(v, 11, 0.1, 0), -1);
    EXPECT_EQ(dspc_fir(v, -1, 0.1, 0), -1);
}

TEST(FirDesign, SmoothingDefaults) {
    expect_taps(design(5, 4, 0.0), {0.03913965, 0.2486703, 0.4243801, 0.2486703, 0.03913965}, 1e-12);
    const auto h9 = design(9, 4, 0.0);
    EXPECT_NEAR(sum(h9), 1.0, 1e-15);
    EXPECT_EQ(h9[4], 0.3232153788984078);
    // x = 0 for N = 3 is the same as x = 6.321022275.
    expect_taps(design(3, 4, 0.0), design(3, 4, 6.321022275), 0.0);
    expect_taps(design(12, 4, 0.0), design(12, 4, 12 * kPi / 2 + 1.4), 0.0);
    expect_taps(design(13, 4, 0.0), design(13, 4, -14 * kPi / 2), 0.0);
    const auto s = design(13, 4, 3.0);
    EXPECT_NEAR(s[0], std::sinh(3.0 * std::sqrt(1.0 - std::pow(12.0 / 14.0, 2))) / std::sinh(3.0) * s[6], 1e-15);
}

// Unit-sum designs have gain 1 at zero frequency; every design keeps the
// destination's delta and comes back complex when it was.
TEST(FirDesign, UnitSumKindsAndComplexDestination) {
    for (int kind : {4, 5, 7, 9}) {
        for (int taps : {6, 11, 31}) {
            vt::Vec v;
            v->points = taps;
            v->complex = 1;
            v->delta = 0.25;
            ASSERT_EQ(dspc_fir(v, kind, kind == 4 || kind == 9 ? 0.0 : 0.1, 0.3), 0);
            EXPECT_EQ(v->complex, 1);
            EXPECT_EQ(v->delta, 0.25);
            double s = 0.0;
            for (int n = 0; n < taps; ++n) {
                s += v->data[2 * n];
                EXPECT_EQ(v->data[2 * n + 1], 0.0);
            }
            EXPECT_NEAR(s, 1.0, 1e-14) << kind << " " << taps;
        }
    }
    vt::Vec none;
    EXPECT_EQ(dspc_fir(none, 7, 0.1, 0), 0);
    EXPECT_EQ(none->data, nullptr);
}

// Long designs approach their ideal responses.
TEST(FirDesign, FrequencyResponses) {
    const double f = 0.1;
    const auto lp = design(401, 3, f);
    EXPECT_NEAR(response(lp, 0.0).real(), 1.0, 0.01);
    EXPECT_NEAR(response(lp, f).real(), 0.5, 0.01);
    EXPECT_NEAR(response(lp, 0.3).real(), 0.0, 0.01);
    const auto hp = design(401, 2, f);
    EXPECT_NEAR(response(hp, 0.0).real(), 0.0, 0.01);
    EXPECT_NEAR(response(hp, 0.3).real(), 1.0, 0.01);
    const auto bp = design(401, 0, 0.25, 0.1);  // pass 0.2 .. 0.3
    EXPECT_NEAR(response(bp, 0.25).real(), 1.0, 0.01);
    EXPECT_NEAR(response(bp, 0.1).real(), 0.0, 0.01);
    const auto bs = design(401, 1, 0.25, 0.1);
    EXPECT_NEAR(response(bs, 0.25).real(), 0.0, 0.01);
    EXPECT_NEAR(response(bs, 0.05).real(), 1.0, 0.01);
    // Gaussian: -3 dB at the cut-off.
    const auto g = design(101, 7, 0.05);
    EXPECT_NEAR(std::abs(response(g, 0.05)), std::sqrt(0.5), 1e-6);
    // Differentiator: j 2 pi nu in the band; Hilbert-type: +j; ramp: 2|nu|.
    const auto d = design(401, 6, 0.25);
    EXPECT_NEAR(response(d, 0.1).imag(), 2 * kPi * 0.1, 0.01);
    EXPECT_NEAR(response(d, 0.1).real(), 0.0, 1e-12);
    const auto hi = design(401, 8, 0.5);
    EXPECT_NEAR(response(hi, 0.2).imag(), 1.0, 0.01);
    EXPECT_NEAR(response(hi, -0.2).imag(), -1.0, 0.01);
    const auto r = design(401, 10, 0.25);
    EXPECT_NEAR(r[200], 2 * 0.25 * 0.25, 1e-15);
    EXPECT_NEAR(response(r, 0.1).real(), 0.2, 0.01);
}

// Tap-exact values of short designs of every formula kind, odd and even
// lengths, with given and default shapes.  The expected taps were evaluated
// separately from the closed forms in double precision.
struct Tabled {
    int kind, taps;
    double p1, p2;
    std::vector<double> want;
};

TEST(FirDesign, ShortDesignsMatchTheirClosedForms) {
    // clang-format off
    const Tabled cases[] = {
        {0, 7, 0.2, 0.1, {-0.13889101683071245, -0.1513653457281314, 0.060791778783548744, 0.2, 0.060791778783548744, -0.1513653457281314, -0.13889101683071245}},
        {0, 6, 0.15, 0.2, {-0.1800632632314212, 0.05371294315910611, 0.35056888455419694, 0.35056888455419694, 0.05371294315910611, -0.1800632632314212}},
        {1, 7, 0.2, 0.1, {0.13889101683071245, 0.1513653457281314, -0.060791778783548744, 0.8, -0.060791778783548744, 0.1513653457281314, 0.13889101683071245}},
        {5, 6, 0.2, 0.3, {-0.03657650406928566, 0.11908938240245373, 0.2936206577963875, 0.34593425635300645, 0.23138029324743792, 0.04655191426999997}},
        {6, 7, 0.2, 0, {0.08708028183246772, 0.20857786306442147, 0.17912389370628384, 0, -0.17912389370628384, -0.20857786306442147, -0.08708028183246772}},
        {6, 6, 0.3, 0, {-0.050929581789406465, 0.4241395684328821, 0.32473012685, -0.32473012685, -0.4241395684328821, 0.050929581789406465}},
        {8, 7, 0.2, 0, {0.1919426645280109, 0.28791399679201635, 0.21994672187544406, 0, -0.21994672187544406, -0.28791399679201635, -0.1919426645280109}},
        {8, 6, 0.45, 0, {0.03729232285780565, 0.30854636698960547, 0.5370304988432252, -0.5370304988432252, -0.30854636698960547, -0.03729232285780565}},
        {9, 6, 0, 0, {0.015109974098762517, 0.13664306873489815, 0.3482469571663393, 0.3482469571663393, 0.13664306873489815, 0.015109974098762517}},
        {9, 7, 0, 0, {0.005740055770781242, 0.06973565948618907, 0.24418287125366284, 0.3606828269787338, 0.24418287125366284, 0.06973565948618907, 0.005740055770781242}},
        {9, 5, 2.5, 0, {0.10701762436085867, 0.24142577668895174, 0.30311319790037916, 0.24142577668895174, 0.10701762436085867}},
        {10, 7, 0.2, 0, {-0.04531213013427194, -0.008403364423247926, 0.05108106057583466, 0.08000000000000002, 0.05108106057583466, -0.008403364423247926, -0.04531213013427194}},
        {10, 6, 0.25, 0, {-0.07269038855564447, -0.0018474535085444, 0.10637392859530358, 0.10637392859530358, -0.0018474535085444, -0.07269038855564447}},
        {4, 6, 0, 0, {0.015643910341883196, 0.1378719532604935, 0.34648413639762327, 0.34648413639762327, 0.1378719532604935, 0.015643910341883196}},
        {4, 7, 2.0, 0, {0.08998455882725896, 0.1412606377988749, 0.17518341042765798, 0.18714278589241642, 0.17518341042765798, 0.1412606377988749, 0.08998455882725896}},
        {7, 6, 0.1, 0, {0.05183748144568592, 0.16193901498370686, 0.28622350357060716, 0.28622350357060716, 0.16193901498370686, 0.05183748144568592}},
    };
    // clang-format on
    for (const Tabled &c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", " << c.taps << " taps");
        expect_taps(design(c.taps, c.kind, c.p1, c.p2), c.want, 1e-14);
    }
}

TEST(FirDesign, AntisymmetricKindsHaveZeroCentre) {
    for (int kind : {6, 8}) {
        for (int taps : {7, 8}) {
            const auto h = design(taps, kind, 0.2);
            for (int n = 0; n < taps; ++n) EXPECT_EQ(h[n], -h[taps - 1 - n]) << kind;
            if (taps % 2) {
                EXPECT_EQ(h[taps / 2], 0.0);
            }
        }
    }
}

TEST(FirDesign, DelayedLowPassIsSymmetricAboutTheDelay) {
    const auto h = design(21, 5, 0.2, 0.5);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(h[11 + k], h[10 - k], 1e-15);
    EXPECT_NEAR(sum(h), 1.0, 1e-15);
}

// Long filters with the default shape would overflow sinh: they stay
// finite, positive and of unit sum, peaked at the centre.
TEST(FirDesign, LongSinhShapesStayFinite) {
    for (int kind : {4, 9}) {
        const auto h = design(601, kind, 0.0);
        for (double v : h) ASSERT_TRUE(std::isfinite(v) && v >= 0.0) << kind;
        EXPECT_NEAR(sum(h), 1.0, 1e-12);
        EXPECT_EQ(*std::max_element(h.begin(), h.end()), h[300]);
    }
}

// A very large shape x concentrates kinds 4 and 9 on their centre taps: the
// other taps are below e^-17000 of them, so an even filter tends to two
// taps of 1/2 and an odd one to a single 1, whatever the scaling inside.
TEST(FirDesign, HugeShapeKeepsTheCentreTaps) {
    for (int kind : {4, 9}) {
        expect_taps(design(4, kind, 1.0e5), {0.0, 0.5, 0.5, 0.0}, 1e-15);
        expect_taps(design(2, kind, 1.0e6), {0.5, 0.5}, 1e-15);
        expect_taps(design(3, kind, -1.0e6), {0.0, 1.0, 0.0}, 1e-15);
    }
}

TEST(FirDesign, SinhcShapeZerosJustOutsideTheEnds) {
    for (int taps : {3, 5, 9, 15}) {
        const auto h = design(taps, 9, 0.0);
        EXPECT_NEAR(sum(h), 1.0, 1e-14);
        for (int n = 0; n < taps; ++n) {
            EXPECT_GT(h[n], 0.0);
            EXPECT_EQ(h[n], h[taps - 1 - n]);
        }
    }
    // x given: the end taps stay positive, the next positions out would be 0.
    const auto h = design(11, 9, 4.0);
    EXPECT_GT(h[0], 0.0);
    EXPECT_LT(h[0], h[1]);
}

// ---- dspc_fir2 ----------------------------------------------------------

std::vector<double> fixed_full(int kind) {
    vt::Vec v;
    EXPECT_EQ(dspc_fir2(v, kind), 0);
    std::vector<double> f = vt::real_of(v);
    for (int i = static_cast<int>(f.size()) - 2; i >= 0; --i) f.push_back(f[i]);
    return f;
}

double gain_db(const std::vector<double> &h, double nu) { return 20.0 * std::log10(std::abs(response(h, nu))); }

TEST(FirDesign2, FixedHalfFilters) {
    const auto lp = fixed_full(101);
    ASSERT_EQ(lp.size(), 39u);
    for (double nu = 0.0; nu <= 0.2; nu += 0.005) EXPECT_LT(std::fabs(gain_db(lp, nu)), 0.08) << nu;
    for (double nu = 0.3; nu <= 0.5; nu += 0.005) EXPECT_LT(gain_db(lp, nu), -69.0) << nu;
    const auto eq = fixed_full(100);
    ASSERT_EQ(eq.size(), 23u);
    EXPECT_NEAR(sum(eq), 1.0, 1e-7);  // the listed values sum to 1 - 2e-8
    const auto hb = fixed_full(102);
    ASSERT_EQ(hb.size(), 9u);
    EXPECT_NEAR(sum(hb), 1.0, 1e-9);
    EXPECT_NEAR(gain_db(hb, 0.5), 3.0, 0.05);
}

TEST(FirDesign2, ComplexDestinationAndUnknownKind) {
    vt::Vec v;
    vt::set_cplx(v, {{1, 1}}, 0.5);
    ASSERT_EQ(dspc_fir2(v, 102), 0);
    EXPECT_EQ(v->points, 5);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(v->delta, 0.5);
    EXPECT_EQ(v->data[0], 0.002115989672005283);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v->data[2 * i + 1], 0.0);
    EXPECT_EQ(dspc_fir2(v, 103), -1);
    EXPECT_EQ(v->points, 5);
    EXPECT_EQ(v->data[8], 1.155032543014937);
}

}  // namespace
