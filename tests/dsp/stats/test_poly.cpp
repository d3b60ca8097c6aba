// Polynomial evaluation and roots: polynomials built from known roots, with
// residuals judged relative to the size of the coefficients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/verira.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;
using C = std::complex<double>;

// Ascending coefficients of lead * prod (x - r), in long double.
std::vector<double> from_roots(const std::vector<C> &roots, double lead = 1.0) {
    std::vector<std::complex<long double>> c = {1.0L};
    for (const C &r : roots) {
        std::vector<std::complex<long double>> n(c.size() + 1, 0.0L);
        for (size_t k = 0; k < c.size(); ++k) {
            n[k + 1] += c[k];
            n[k] -= std::complex<long double>(r) * c[k];
        }
        c = n;
    }
    std::vector<double> out;
    for (auto v : c) out.push_back(static_cast<double>(v.real() * lead));
    return out;
}

// |p(z)| relative to sum |c_k| |z|^k, the size of the terms it cancels.
double rel_residual(const std::vector<double> &c, C z) {
    C p = 0;
    double size = 0;
    for (size_t k = c.size(); k-- > 0;) {
        p = p * z + c[k];
        size = size * std::abs(z) + std::fabs(c[k]);
    }
    return size > 0 ? std::abs(p) / size : std::abs(p);
}

// Pairs every expected root with the nearest found one; the error is judged
// relative to max(1, |root|), or to |root| itself when relative.
void expect_roots(std::vector<C> found, std::vector<C> expect, double tol, bool relative = false) {
    ASSERT_EQ(found.size(), expect.size());
    for (const C &e : expect) {
        auto best =
            std::min_element(found.begin(), found.end(), [&](C a, C b) { return std::abs(a - e) < std::abs(b - e); });
        EXPECT_LT(std::abs(*best - e), tol * (relative ? std::abs(e) : std::max(1.0, std::abs(e))))
            << "root " << e << " found " << *best;
        found.erase(best);
    }
}

TEST(Poly, Evaluate) {
    Vec c, out;
    vt::set_real(c, {1, 2, 3});
    ASSERT_EQ(dsps_peval(c, out, 2.0), 0);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(out->data[0], 17.0);
    vt::set_real(c, {});
    ASSERT_EQ(dsps_peval(c, out, 2.0), 0);
    EXPECT_EQ(out->data[0], 0.0);
    vt::set_cplx(c, {{1, 1}});
    EXPECT_EQ(dsps_peval(c, out, 2.0), -1);
}

// ---- Closed forms ---------------------------------------------------------

struct ClosedCase {
    const char *name;
    std::vector<double> coef;
    std::vector<C> roots;
    bool complex_out;
};

class ClosedForm : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedForm, FindsTheRoots) {
    const ClosedCase &c = GetParam();
    Vec in, out;
    vt::set_real(in, c.coef);
    ASSERT_EQ(dsps_proots(in, out), 0);
    EXPECT_EQ(out->complex, c.complex_out ? 1 : 0);
    expect_roots(vt::cplx_of(out), c.roots, 1e-7);
    for (C z : vt::cplx_of(out)) EXPECT_LT(rel_residual(c.coef, z), 1e-12) << z;
    if (!out->complex) {
        EXPECT_TRUE(std::is_sorted(out->data, out->data + out->points));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedForm,
    ::testing::Values(ClosedCase{"linear", {3, -2}, {1.5}, false},
                      ClosedCase{"quadratic_real", {2, -3, 1}, {1, 2}, false},
                      ClosedCase{"quadratic_complex", {1, 0, 1}, {{0, 1}, {0, -1}}, true},
                      ClosedCase{"quadratic_zero_root", {0, 0, 2}, {0, 0}, false},
                      ClosedCase{"cubic_leading_zeros", {6, -11, 6, -1, 0, 0}, {1, 2, 3}, false},
                      ClosedCase{"cubic_one_real", from_roots({2, {-1, 3}, {-1, -3}}), {2, {-1, 3}, {-1, -3}}, true},
                      ClosedCase{"cubic_triple", from_roots({1.5, 1.5, 1.5}), {1.5, 1.5, 1.5}, false},
                      ClosedCase{"quartic_real", from_roots({-2, 0.5, 1, 4}), {-2, 0.5, 1, 4}, false},
                      ClosedCase{"quartic_complex",
                                 from_roots({{1, 2}, {1, -2}, {-3, 0.5}, {-3, -0.5}}),
                                 {{1, 2}, {1, -2}, {-3, 0.5}, {-3, -0.5}},
                                 true},
                      ClosedCase{"quartic_mixed", from_roots({-1, 3, {0, 1}, {0, -1}}), {-1, 3, {0, 1}, {0, -1}}, true},
                      ClosedCase{"quintic_real", from_roots({-3, -1, 0.5, 2, 5}, 2.0), {-3, -1, 0.5, 2, 5}, false},
                      ClosedCase{"quintic_complex",
                                 from_roots({0.7, {1, 1}, {1, -1}, {-2, 3}, {-2, -3}}),
                                 {0.7, {1, 1}, {1, -1}, {-2, 3}, {-2, -3}},
                                 true},
                      ClosedCase{"constant", {5}, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Roots all far below or far above 1: the closed forms must not underflow or
// overflow on the way (their intermediates grow with up to the twelfth power
// of the roots).  Judged relative to each root.
TEST(ClosedForm, TinyAndHugeRootsKeepTheirPrecision) {
    const std::vector<std::vector<C>> shapes = {{-1.5, 2.5},         {2, {-1, 3}, {-1, -3}},
                                                {-2, 0.5, 1, 4},     {{1, 2}, {1, -2}, {-3, 0.5}, {-3, -0.5}},
                                                {-3, -1, 0.5, 2, 5}, {0.7, {1, 1}, {1, -1}, {-2, 3}, {-2, -3}}};
    for (double scale : {1e-60, 1e-40, 1e40, 1e60}) {
        for (const auto &shape : shapes) {
            std::vector<C> roots;
            for (C r : shape) roots.push_back(r * scale);
            const std::vector<double> coef = from_roots(roots);
            Vec in, out;
            vt::set_real(in, coef);
            ASSERT_EQ(dsps_proots(in, out), 0);
            SCOPED_TRACE(scale);
            expect_roots(vt::cplx_of(out), roots, 1e-9, true);
        }
    }
    // x^3 + 3e-120 x: roots 0 and +-i sqrt(3e-120); x^4 - 1e-300: 1e-75 times
    // the fourth roots of 1; [1, 1e200, 1]: -1e200 and -1e-200.
    Vec in, out;
    vt::set_real(in, {0, 3e-120, 0, 1});
    ASSERT_EQ(dsps_proots(in, out), 0);
    expect_roots(vt::cplx_of(out), {0, {0, std::sqrt(3e-120)}, {0, -std::sqrt(3e-120)}}, 1e-70);
    vt::set_real(in, {-1e-300, 0, 0, 0, 1});
    ASSERT_EQ(dsps_proots(in, out), 0);
    expect_roots(vt::cplx_of(out), {1e-75, -1e-75, {0, 1e-75}, {0, -1e-75}}, 1e-84);
    vt::set_real(in, {1, 1e200, 1});
    ASSERT_EQ(dsps_proots(in, out), 0);
    ASSERT_EQ(out->points, 2);
    EXPECT_EQ(out->complex, 0);
    EXPECT_DOUBLE_EQ(out->data[0], -1e200);
    EXPECT_DOUBLE_EQ(out->data[1], -1e-200);
}

TEST(ClosedForm, OrderAndLimits) {
    Vec in, out;
    vt::set_real(in, {1, 0, 1});
    ASSERT_EQ(dsps_proots(in, out), 0);
    EXPECT_EQ(out->data[1], -1.0);  // negative imaginary part first
    vt::set_real(in, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(dsps_proots(in, out), -1);
    vt::set_cplx(in, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_proots(in, out), -1);
    // In place.
    vt::set_real(in, {2, -3, 1});
    ASSERT_EQ(dsps_proots(in, in), 0);
    EXPECT_EQ(vt::real_of(in), (std::vector<double>{1, 2}));
}

// ---- One root near a guess -------------------------------------------------

TEST(Psolve, ConvergesWithinBounds) {
    Vec c, out;
    vt::set_real(c, {-2, 0, 1});
    ASSERT_EQ(dsps_psolve(c, out, 1.0), 0);
    EXPECT_NEAR(out->data[0], std::sqrt(2.0), 4e-16);
    ASSERT_EQ(dsps_psolve(c, out, -5.0), 0);  // below L: starts at L
    EXPECT_NEAR(out->data[0], -std::sqrt(2.0), 4e-16);

    const auto p = from_roots({-4, 0.25, 3, 10}, 1e8);
    vt::set_real(c, p);
    for (double guess : {-100.0, 0.0, 2.9, 50.0}) {
        ASSERT_EQ(dsps_psolve(c, out, guess), 0) << guess;
        EXPECT_LT(rel_residual(p, out->data[0]), 1e-14) << guess;
    }
    // No real root: -1.
    vt::set_real(c, {1, 0, 1});
    EXPECT_EQ(dsps_psolve(c, out, 0.3), -1);
    vt::set_real(c, {4});
    EXPECT_EQ(dsps_psolve(c, out, 0.0), -1);
    vt::set_cplx(c, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_psolve(c, out, 0.0), -1);
}

TEST(Pcsolve, ComplexAndRealRoots) {
    Vec c, out;
    for (double scale : {1.0, 1e10, 1e-10}) {
        vt::set_real(c, {scale, 0, scale});
        ASSERT_EQ(dsps_pcsolve(c, out, 0.3, 0.8), 0) << scale;
        ASSERT_EQ(out->complex, 1);
        EXPECT_NEAR(out->data[0], 0.0, 1e-15);
        EXPECT_NEAR(std::fabs(out->data[1]), 1.0, 1e-15);
    }
    // A real root comes back as a real point.
    vt::set_real(c, from_roots({1, 2, 3}));
    ASSERT_EQ(dsps_pcsolve(c, out, 2.2, 0.1), 0);
    EXPECT_EQ(out->complex, 0);
    EXPECT_NEAR(out->data[0], 2.0, 1e-14);
    // c0 = 0 with a complex root: the root stays complex.
    vt::set_real(c, {0, 1, 0, 1});
    ASSERT_EQ(dsps_pcsolve(c, out, 0.1, 0.9), 0);
    ASSERT_EQ(out->complex, 1);
    EXPECT_NEAR(std::fabs(out->data[1]), 1.0, 1e-15);
    // No root to find, or complex coefficients: -1.
    vt::set_real(c, {3, 0, 0});
    EXPECT_EQ(dsps_pcsolve(c, out, 0.0, 0.0), -1);
    vt::set_cplx(c, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_pcsolve(c, out, 0.0, 0.0), -1);
    // In place.
    vt::set_real(c, {4, 0, 1});
    ASSERT_EQ(dsps_pcsolve(c, c, 0.0, 1.0), 0);
    EXPECT_EQ(c->points, 1);
    EXPECT_NEAR(std::fabs(c->data[1]), 2.0, 1e-15);
}

// ---- All roots ---------------------------------------------------------------

struct AllCase {
    const char *name;
    std::vector<C> roots;
    double lead;
    double tol;  // on the roots (relative to max(1, |root|))
};

class AllRoots : public ::testing::TestWithParam<AllCase> {};

TEST_P(AllRoots, FindsEveryRootByDeflation) {
    const AllCase &c = GetParam();
    const auto coef = from_roots(c.roots, c.lead);
    Vec v;
    vt::set_real(v, coef);
    ASSERT_EQ(dspi_proots(v), 0);
    EXPECT_EQ(v->complex, 1);
    const auto found = vt::cplx_of(v);
    expect_roots(found, c.roots, c.tol);
    for (C z : found) EXPECT_LT(rel_residual(coef, z), 1e-11) << z;
    // Sorted by squared magnitude, then real part.
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LE(std::norm(found[i - 1]), std::norm(found[i]) * (1 + 1e-15));
}

std::vector<C> unit_roots(int m) {
    std::vector<C> r;
    for (int k = 0; k < m; ++k) r.push_back(std::polar(1.0, (2 * k + 1) * M_PI / m));
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AllRoots,
    ::testing::Values(AllCase{"real", {1, 2, 3, 4, 5, 6}, 1.0, 1e-9},
                      AllCase{"complex_pairs", {{1, 2}, {1, -2}, {-0.5, 0.1}, {-0.5, -0.1}, 3}, 1.0, 1e-12},
                      AllCase{"repeated", {2, 2, -1, -1, -1}, 1.0, 1e-4},
                      AllCase{"badly_scaled", {1e-3, 1, 1e3, -2e3}, 1e-200, 1e-9},
                      AllCase{"large_lead", {0.1, -0.2, 7, {2, 5}, {2, -5}}, 1e150, 1e-12},
                      AllCase{"unit_circle", unit_roots(12), 3.0, 1e-10}, AllCase{"zero_roots", {0, 0, 1}, 1.0, 1e-12},
                      AllCase{"linear", {-7}, 2.0, 1e-15},
                      // 1/lead overflows: the monic polynomial is still found.
                      AllCase{"subnormal_lead", {1, -2, 3}, 1e-310, 1e-9},
                      AllCase{"subnormal_lead_complex", {{0.5, 1}, {0.5, -1}, -4}, 3e-315, 1e-6}),
    [](const auto &info) { return std::string(info.param.name); });

// Roots all far below or far above 1 are found to their own precision, not
// to an absolute one.
TEST(AllRoots, TinyAndHugeRootsKeepTheirPrecision) {
    const std::vector<std::vector<C>> shapes = {
        {1, 2, 3, 4, 5, 6}, {{1, 2}, {1, -2}, {-0.5, 0.1}, {-0.5, -0.1}, 3}, unit_roots(8)};
    for (double scale : {1e-35, 1e-25, 1e25, 1e35}) {  // coefficients up to scale^8 stay normal
        for (const auto &shape : shapes) {
            std::vector<C> roots;
            for (C r : shape) roots.push_back(r * scale);
            Vec v;
            vt::set_real(v, from_roots(roots));
            ASSERT_EQ(dspi_proots(v), 0) << scale;
            SCOPED_TRACE(scale);
            expect_roots(vt::cplx_of(v), roots, 1e-9, true);
        }
    }
}

TEST(AllRoots, DocumentedCaseAndFailures) {
    Vec v;
    vt::set_real(v, {2, -3, 1});
    ASSERT_EQ(dspi_proots(v), 0);
    ASSERT_EQ(v->complex, 1);
    EXPECT_EQ(v->points, 2);
    EXPECT_NEAR(v->data[0], 1.0, 1e-15);
    EXPECT_EQ(v->data[1], 0.0);
    EXPECT_NEAR(v->data[2], 2.0, 1e-15);
    EXPECT_EQ(v->data[3], 0.0);

    // Zero leading coefficients are dropped; a constant has no roots.
    vt::set_real(v, {2, -3, 1, 0, 0});
    ASSERT_EQ(dspi_proots(v), 0);
    EXPECT_EQ(v->points, 2);
    vt::set_real(v, {5});
    ASSERT_EQ(dspi_proots(v), 0);
    EXPECT_EQ(v->points, 0);

    // Empty or all-zero: -1 and the record left as it was.
    vt::set_real(v, {0, 0, 0});
    EXPECT_EQ(dspi_proots(v), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{0, 0, 0}));
    vt::set_real(v, {});
    EXPECT_EQ(dspi_proots(v), -1);
    vt::set_cplx(v, {{1, 0}, {1, 0}});
    EXPECT_EQ(dspi_proots(v), -1);

    // Coefficients that are not numbers, at either end of a quadratic and of
    // a linear polynomial, and a linear root beyond the double range: -1 and
    // the record left as it was.
    std::vector<std::vector<double>> refused = {{1e308, 1e-308}, {-1e300, 1e-300}};
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (std::vector<double> c : {std::vector<double>{2, -3, 1}, std::vector<double>{2, 1}}) {
            for (size_t at : {size_t{0}, c.size() - 1}) {
                std::vector<double> with_bad = c;
                with_bad[at] = bad;
                refused.push_back(with_bad);
            }
        }
    }
    for (const std::vector<double> &c : refused) {
        vt::set_real(v, c);
        EXPECT_EQ(dspi_proots(v), -1) << c[0] << ", " << c[1];
        const auto back = vt::real_of(v);
        ASSERT_EQ(back.size(), c.size());
        for (size_t k = 0; k < c.size(); ++k)
            EXPECT_TRUE(back[k] == c[k] || (std::isnan(back[k]) && std::isnan(c[k]))) << k;
    }
}

TEST(RootsToCoefficients, ProductOfLinearFactors) {
    Vec v;
    vt::set_real(v, {1, 2});
    ASSERT_EQ(dspi_pztoc(v), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{2, -3, 1}));

    vt::set_real(v, {});
    ASSERT_EQ(dspi_pztoc(v), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1}));

    // Complex roots: a conjugate pair gives real coefficients in complex form.
    vt::set_cplx(v, {{1, 2}, {1, -2}, {3, 0}});
    ASSERT_EQ(dspi_pztoc(v), 0);
    ASSERT_EQ(v->complex, 1);
    const auto want = from_roots({{1, 2}, {1, -2}, 3});
    ASSERT_EQ(v->points, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v->data[2 * k], want[k], 1e-14);
        EXPECT_NEAR(v->data[2 * k + 1], 0.0, 1e-14);
    }

    // Round trip: roots of a polynomial rebuild its monic coefficients.
    const auto p = from_roots({-2, 0.5, {1, 1}, {1, -1}, 4});
    vt::set_real(v, p);
    ASSERT_EQ(dspi_proots(v), 0);
    ASSERT_EQ(dspi_pztoc(v), 0);
    for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(v->data[2 * k], p[k], 1e-12 * 32);
}

TEST(PolarToRect, ConvertsComplexOnly) {
    Vec v;
    vt::set_cplx(v, {{2, M_PI / 2}, {1, 0}, {3, M_PI}});
    ASSERT_EQ(dspi_ptor(v), 0);
    EXPECT_NEAR(v->data[0], 0.0, 1e-15);
    EXPECT_NEAR(v->data[1], 2.0, 1e-15);
    EXPECT_EQ(v->data[2], 1.0);
    EXPECT_NEAR(v->data[4], -3.0, 1e-15);
    vt::set_real(v, {2, 1});
    ASSERT_EQ(dspi_ptor(v), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{2, 1}));
}

}  // namespace
