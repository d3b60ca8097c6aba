// Element-wise members: a table of worked values (the clamps, floors and
// guards at the edges of each domain), the members that change a record's
// kind, real-only members on complex data, and the destination forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "bessel_ref.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;
using C = std::complex<double>;

// These digits give the double nearest pi. Rows with tolerance 0, such as phase_real and
// rtop_real, compare a member's result with this value directly, so a shorter literal would fail
// them.
constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

// A record's contents as stored: the kind and the doubles.
struct Data {
    bool cplx;
    std::vector<double> x;  // interleaved when cplx
};

// The vector is taken by value and moved, so a braced list in the table ends up in the Data
// without a second copy.
Data R(std::vector<double> x) { return {false, std::move(x)}; }
// Flattens complex values into the order a record stores them in: {{1, -2}, {3, 4}} becomes 1, -2,
// 3, 4.
Data Z(std::vector<C> z) {
    Data d{true, {}};
    for (const C &c : z) {
        d.x.push_back(c.real());
        d.x.push_back(c.imag());
    }
    return d;
}

// Fills a record from a table entry. The ASSERT needs a void function and on failure leaves this
// helper alone, so the calling test would still go on to its next line.
void load(dsp_vec *v, const Data &d, double delta) {
    // Kind and point count are set before dsp_alloc because the call gets nothing but the record
    // to work out the block size from; the copy below relies on that size.
    v->complex = d.cplx ? 1 : 0;
    // Points count samples, not doubles: four interleaved doubles are two complex points.
    v->points = static_cast<int32_t>(d.cplx ? d.x.size() / 2 : d.x.size());
    ASSERT_EQ(dsp_alloc(v), 0);
    std::copy(d.x.begin(), d.x.end(), v->data);
    v->delta = delta;
}

// Relative tolerance, absolute below 1.
void expect_data(const dsp_vec *v, const Data &want, double tol) {
    // Kind and count are fatal checks because the loop below indexes v->data by the expected
    // length; with a shorter record it would compare leftovers or read past the block.
    ASSERT_EQ(v->complex != 0, want.cplx);
    const size_t n = want.cplx ? want.x.size() / 2 : want.x.size();
    ASSERT_EQ(v->points, static_cast<int32_t>(n));
    for (size_t i = 0; i < want.x.size(); ++i) {
        const double w = want.x[i];
        // With tol 1e-15, an expected 1e100 allows an error of 1e85 and an expected 0.25 allows
        // 1e-15. A tol of 0 asks for equality, though 0 and -0 still count as equal.
        EXPECT_NEAR(v->data[i], w, tol * std::max(1.0, std::fabs(w))) << "double " << i;
    }
}

// One table row: the input is loaded with its delta, op runs on it in place, and the record must
// then hold want, including its kind and length.
struct Case {
    std::string name;
    // A std::function rather than a plain pointer, because db() returns a lambda with a captured
    // factor, which does not convert to one.
    std::function<int32_t(dsp_vec *)> op;
    Data in;
    double delta;
    Data want;
    double tol;
};

// GoogleTest finds this by argument type and prints the row's name on failure; otherwise it would
// fall back to dumping the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Fixture for the table rows, which run as Table/Elementwise. The plain TEST(Elementwise, ...)
// cases share just the name: they derive from ::testing::Test and run as suite Elementwise, so the
// two fixtures do not clash.
class Elementwise : public ::testing::TestWithParam<Case> {};

TEST_P(Elementwise, WorkedValues) {
    const Case &c = GetParam();
    Vec v;
    load(v, c.in, c.delta);
    // Arguments outside a function's domain are not errors: rows such as besy_domain or log_real
    // still expect status 0, with the substitute value in the sample.
    ASSERT_EQ(c.op(v), 0);
    expect_data(v, c.want, c.tol);
}

// Natural logarithm of DBL_MIN, the smallest normal double (about 2.2e-308). It is the expected
// result where the argument is 0 or negative, in place of -infinity or NaN.
const double kLnMin = -708.3964185322641;
// The same floor in decimal. The subnormal 1e-320 in log10_real lands here too, although its true
// logarithm is about -320, and db10_real_floor expects ten times this value, -3076.53.
const double kLog10Min = -307.6526555685888;

// Lambdas for the members with extra arguments.
auto db(double k) {
    // The factor is captured by value because the lambda is stored in the table and runs long
    // after db() has returned. With k = 20, the value 10i gives 20 * log10(10) = 20 and 20 *
    // (pi/2) / ln 10 = 13.64; 1e200 is first clamped to 1e100 and so gives 2000, not 4000.
    return [k](dsp_vec *v) { return dspi_db(v, k); };
}

// clang-format off
const Case kCases[] = {
    // Decimal logarithms clamp the components, the natural one the magnitude.
    {"db10_real_floor", db(10), R({100, 0, -1}), 1, R({20, -3076.5265556858876, -3076.5265556858876}), 1e-15},
    {"db20_complex", db(20), Z({{0, 10}, {0, 0}, {1e200, 0}}), 1,
     Z({{20, 13.643763538418412}, {-6153.053111371775, 0}, {2000, 0}}), 1e-15},
    {"log10_real", dspi_log10, R({1000, 1e-320, 0.1}), 1, R({3, kLog10Min, -1}), 1e-15},
    {"log10_complex", dspi_log10, Z({{0, -100}, {-1, 0}}), 1, Z({{2, -0.6821881769209206}, {0, 1.3643763538418414}}),
     1e-15},
    {"log_complex_clamped", dspi_log, Z({{1e200, 1e200}}), 1, Z({{115.12925464970229, 0.7853981633974483}}), 1e-15},
    {"log_complex_floor", dspi_log, Z({{0, 0}, {-kE, 0}}), 1, Z({{kLnMin, 0}, {1, kPi}}), 1e-15},
    {"log_real", dspi_log, R({kE, 0, -1}), 1, R({1, kLnMin, kLnMin}), 1e-15},
    {"exp_real", dspi_exp, R({1, 300, -800}), 1, R({kE, 1e100, 0}), 1e-15},
    {"exp_complex", dspi_exp, Z({{0, kPi / 2}, {1, kPi}, {231, 0}}), 1, Z({{0, 1}, {-kE, 0}, {1e100, 0}}), 1e-15},
    {"exp10_real", dspi_exp10, R({2, -1e101, 3, 1, 101}), 1, R({100, -1e101, 1000, 10, 1e100}), 1e-14},
    {"exp10_complex", dspi_exp10, Z({{2, 0}, {-1e101, 0}, {101, 0}, {0, 0.5}}), 1,
     Z({{100, 0}, {-1e100, 0}, {1e100, 0}, {std::cos(0.5 * 2.302585092994046), std::sin(0.5 * 2.302585092994046)}}),
     1e-14},
    {"recip_real", dspi_recip, R({0, 4, -0.5}), 1, R({1e100, 0.25, -2}), 0},
    {"recip_complex", dspi_recip, Z({{0, 0}, {2, 0}, {1e101, 0}, {0, 2}}), 1, Z({{0, 0}, {0.5, 0}, {10, 0}, {0, -0.5}}),
     1e-15},
    // 1/x overflows only for subnormal x: +-1e+100 there, the quotient itself
    // everywhere else.
    {"recip_real_overflow", dspi_recip, R({1e-310, -1e-310, 4.9e-324, 1e-300, -0x1p-1000}), 1,
     R({1e100, -1e100, 1e100, 1e300, -0x1p1000}), 1e-15},
    // Small complex values whose |z|^2 underflows (to 0 or to a subnormal
    // whose reciprocal overflows): the reciprocal is still 1/z, and
    // +-1e+100 only where 1/z itself is beyond the double range.
    {"recip_complex_tiny", dspi_recip,
     Z({{0x1p-600, 0}, {0x1p-540, 0x1p-540}, {3e-160, -4e-160}, {0, 1e-160}, {-0x1p-1000, 0x1p-1060}, {4.9e-324, 0},
        {-1e-310, 1e-310}, {1e-150, 0}}),
     1,
     Z({{0x1p600, 0}, {0x1p539, -0x1p539}, {1.2e159, 1.6e159}, {0, -1e160}, {-0x1p1000, -0x1p940}, {1e100, 0},
        {-1e100, -1e100}, {1e150, 0}}),
     1e-15},
    {"sqrt_real", dspi_sqrt, R({4, -4, 0}), 1, R({2, 0, 0}), 0},
    {"sqrt_complex", dspi_sqrt, Z({{-4, 0}, {1e101, 0}, {0, 0}, {0, 2}}), 1, Z({{0, 2}, {1e50, 0}, {0, 0}, {1, 1}}),
     1e-15},
    {"square_real", dspi_square, R({-3, 2e100, -1e101}), 1, R({9, 1e100, 1e100}), 0},
    {"square_complex", dspi_square, Z({{1, 2}, {2e100, 0}}), 1, Z({{-3, 4}, {1e200, 0}}), 1e-15},
    {"magsq_real", dspi_magsq, R({-3, 1e101}), 1, R({9, 1e100}), 0},
    {"magsq_complex", dspi_magsq, Z({{3, 4}, {1, -2e100}}), 1, R({25, 1e100}), 0},
    {"mag_complex", dspi_mag, Z({{3, -4}, {0, 0}}), 1, R({5, 0}), 0},
    {"mag_real", dspi_mag, R({-2, 3}), 1, R({2, 3}), 0},
    {"abs_real", dspi_abs, R({-2, 3}), 1, R({2, 3}), 0},
    {"neg_complex", dspi_neg, Z({{1, -2}}), 1, Z({{-1, 2}}), 0},
    {"conj_complex", dspi_conj, Z({{1, -2}}), 1, Z({{1, 2}}), 0},
    {"conj_real", dspi_conj, R({1, -2}), 1, R({1, -2}), 0},
    {"real_complex", dspi_real, Z({{1, -2}, {3, 4}}), 1, R({1, 3}), 0},
    {"imag_complex", dspi_imag, Z({{1, -2}, {3, 4}}), 1, R({-2, 4}), 0},
    {"imag_real", dspi_imag, R({1, -2}), 1, R({0, 0}), 0},
    {"phase_real", dspi_phase, R({-2, 3, 0}), 1, R({kPi, 0, 0}), 0},
    {"phase_complex", dspi_phase, Z({{0, 0}, {-1, 0}, {0, -1}}), 1, R({0, kPi, -kPi / 2}), 1e-15},
    {"rtop_real", dspi_rtop, R({-2, 3}), 1, Z({{2, kPi}, {3, 0}}), 0},
    {"rtop_complex", dspi_rtop, Z({{0, 0}, {0, -2}, {3, 4}}), 1,
     Z({{0, 0}, {2, -kPi / 2}, {5, 0.9272952180016122}}), 1e-15},
    {"scale_complex", [](dsp_vec *v) { return dspi_scale(v, -2); }, Z({{1, 2}}), 1, Z({{-2, -4}}), 0},
    {"cscale_real", [](dsp_vec *v) { return dspi_cscale(v, 0, 2); }, R({1, 2}), 1, Z({{0, 2}, {0, 4}}), 0},
    {"cscale_complex", [](dsp_vec *v) { return dspi_cscale(v, 1, 1); }, Z({{1, 2}}), 1, Z({{-1, 3}}), 0},
    {"offset_complex", [](dsp_vec *v) { return dspi_offset(v, 3); }, Z({{1, 1}, {2, 0}}), 1, Z({{4, 1}, {5, 0}}), 0},
    {"offset_real", [](dsp_vec *v) { return dspi_offset(v, 3); }, R({1, -4}), 1, R({4, -1}), 0},
    {"acos", dspi_acos, R({2, 0.5, -1.5}), 1, R({0, 1.0471975511965979, 0}), 1e-15},
    {"asin", dspi_asin, R({2, 0.5, -1}), 1, R({0, 0.5235987755982989, -kPi / 2}), 1e-15},
    {"sinc", dspi_sinc, R({0, kPi / 2, kPi}), 1, R({1, 0.6366197723675814, 0}), 1e-15},
    {"sinh_guard", dspi_sinh, R({231, -231, 1}), 1, R({1e100, -1e100, std::sinh(1.0)}), 1e-15},
    {"cosh_guard", dspi_cosh, R({231, -231, 1}), 1, R({1e100, 1e100, std::cosh(1.0)}), 1e-15},
    {"sin", dspi_sin, R({kPi / 2, 0}), 1, R({1, 0}), 1e-15},
    {"cos", dspi_cos, R({0, kPi}), 1, R({1, -1}), 1e-15},
    {"tan", dspi_tan, R({kPi / 4}), 1, R({1}), 1e-15},
    {"atan", dspi_atan, R({1, -1e300}), 1, R({kPi / 4, -kPi / 2}), 1e-15},
    {"tanh", dspi_tanh, R({0, 800}), 1, R({0, 1}), 1e-15},
    {"besy_domain", dspi_besy0, R({0, -1}), 1, R({0, 0}), 0},
    {"besy1_domain", dspi_besy1, R({0, -1}), 1, R({0, 0}), 0},
    {"besj0_origin", dspi_besj0, R({0, -1}), 1, R({1, 0.7651976865579666}), 1e-15},
    {"besi0_guard", dspi_besi0, R({231, -231}), 1, R({1e100, 1e100}), 0},
    // Running sum and backward difference (the difference follows its
    // formula: x[-1] = 0, factor 1/delta, 1e+100 for delta 0).
    {"integ_real", dspi_integ, R({1, 2, 3}), 0.5, R({0.5, 1.5, 3}), 0},
    {"integ_complex", dspi_integ, Z({{1, -1}, {2, 3}}), 2, Z({{2, -2}, {6, 4}}), 0},
    {"differ_real", dspi_differ, R({1, 2, 3}), 0.5, R({2, 2, 2}), 0},
    {"differ_delta0", dspi_differ, R({1, 2, 3}), 0, R({1e100, 1e100, 1e100}), 0},
    // 1/delta overflows for a subnormal delta: the factor is +-1e+100 as for
    // 0, so equal neighbours still differ by 0.
    {"differ_delta_subnormal", dspi_differ, R({1, 1, 3}), 1e-310, R({1e100, 0, 2e100}), 0},
    {"differ_delta_negative_subnormal", dspi_differ, Z({{1, -1}, {1, 2}}), -1e-310, Z({{-1e100, 1e100}, {0, -3e100}}),
     1e-15},
    {"differ_complex", dspi_differ, Z({{1, 1}, {4, -1}}), 1, Z({{1, 1}, {3, -2}}), 0},
    {"pdiffer_real", dspi_pdiffer, R({5, 4, 3, 2}), 1, R({4, 6, 6}), 0},
    {"pdiffer_one_point", dspi_pdiffer, R({5}), 1, R({}), 0},
    {"pdiffer_complex", dspi_pdiffer, Z({{1, 1}, {2, -3}, {1, 1}}), 1, Z({{2, -3}, {2, 2}}), 0},
    // Phase unwrapping: the first sample is folded too.
    {"unwrap", dspi_unwrap, R({3, -3, 2.9, -3.1, 10}), 1,
     R({3, 3.2831853071795862, 2.9, 3.183185307179586, 3.7168146928204133}), 1e-15},
    {"unwrap_wnd0", [](dsp_vec *v) { return dspi_unwrap_wnd(v, 0); }, R({3, -3, 2.9, -3.1, 10}), 1,
     R({3, -3, 2.9, -3.1, -2.5663706143591725}), 1e-15},
    {"unwrap_wnd1", [](dsp_vec *v) { return dspi_unwrap_wnd(v, 1); }, R({3, -3, 2.9, -3.1, 10}), 1,
     R({3, 3.2831853071795862, 2.9, 3.183185307179586, 3.7168146928204133}), 1e-15},
    // Window 2: references are the mean of the last two outputs.
    {"unwrap_wnd2", [](dsp_vec *v) { return dspi_unwrap_wnd(v, 2); }, R({3, -3, 3, -3}), 1,
     R({3, -3 + 2 * kPi, 3, -3 + 2 * kPi}), 1e-15},
    // Level crossings, written as positions on the x axis.
    {"edge_rising", [](dsp_vec *v) { return dspi_edge(v, 1, 1.5); }, R({0, 1, 2, 3, 2, 1, 0}), 0.5, R({0.75}), 0},
    {"edge_falling", [](dsp_vec *v) { return dspi_edge(v, 2, 1.5); }, R({0, 1, 2, 3, 2, 1, 0}), 0.5, R({2.25}), 0},
    {"edge_both", [](dsp_vec *v) { return dspi_edge(v, 3, 1.5); }, R({0, 1, 2, 3, 2, 1, 0}), 0.5, R({0.75, 2.25}),
     0},
    {"edge_none", [](dsp_vec *v) { return dspi_edge(v, 0, 1.5); }, R({0, 1, 2, 3, 2, 1, 0}), 0.5, R({}), 0},
    {"edge_plateau", [](dsp_vec *v) { return dspi_edge(v, 3, 1); }, R({0, 1, 1, 1, 0}), 0.5, R({1.5}), 0},
    {"edge_many", [](dsp_vec *v) { return dspi_edge(v, 3, 0); }, R({-1, 1, -1, 1}), 1, R({0.5, 1.5, 2.5}), 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Elementwise, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return i.param.name; });

// The results are positions on the x axis, no longer evenly spaced samples, so the input spacing
// of 0.5 must not stay on the record. Here the level 1.5 is crossed at index 1.5 and again at 4.5,
// giving 0.75 and 2.25.
TEST(Elementwise, EdgeLeavesDeltaOne) {
    Vec v;
    vt::set_real(v, {0, 1, 2, 3, 2, 1, 0}, 0.5);
    ASSERT_EQ(dspi_edge(v, 3, 1.5), 0);
    EXPECT_EQ(v->delta, 1.0);
}

TEST(Elementwise, RecipOfComplexZeroIsZeroMinusZeroI) {
    Vec v;
    vt::set_cplx(v, {{0, 0}});
    ASSERT_EQ(dspi_recip(v), 0);
    EXPECT_EQ(v->data[0], 0.0);
    // -0.0 compares equal to 0.0, so neither EXPECT_EQ nor the recip_complex row can see this
    // sign; signbit can.
    EXPECT_TRUE(std::signbit(v->data[1]));
}

TEST(Elementwise, LimitSwapsBoundsAndReportsChanges) {
    Vec v;
    // A start value that is neither 0 nor 1 shows whether the member writes the flag at all.
    int32_t flag = -7;
    vt::set_real(v, {-5, 0, 5});
    // The bounds arrive as 3 and -1 and act as the range -1 to 3: -5 rises to -1, 0 stays, 5 drops
    // to 3. The expected result does not depend on the 12345.
    ASSERT_EQ(dspi_limit(v, 12345, 3, -1, &flag), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{-1, 0, 3}));
    EXPECT_EQ(flag, 1);

    vt::set_real(v, {0.5});
    // The flag still holds 1 from the call above, so the 0 expected below proves that the member
    // also writes it when no sample changes.
    ASSERT_EQ(dspi_limit(v, 0, -1, 3, &flag), 0);
    EXPECT_EQ(vt::real_of(v), std::vector<double>{0.5});
    EXPECT_EQ(flag, 0);

    // Complex parts are clamped independently; a null flag is allowed.
    vt::set_cplx(v, {{-5, 0.5}, {2, 9}});
    ASSERT_EQ(dspi_limit(v, 0, -1, 1, nullptr), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{-1, 0.5}, {1, 1}}));
}

// The decimal members agree: dspi_db(k) is k times dspi_log10.
TEST(Elementwise, DbIsScaledLog10) {
    // The negative factor turns the floor for 0 into a large positive value, about 923 for k = -3,
    // so a floor applied after the scaling would show.
    for (double k : {10.0, 20.0, -3.0}) {
        Vec a, b;
        // The samples mix ordinary values with the edges: a zero, a tiny magnitude, and components
        // beyond the 1e100 clamp. Both members have to treat these alike for the ratio to hold.
        vt::set_cplx(a, {{0.3, -2}, {1e-30, 0}, {5, 5}, {0, 0}, {-1e150, 1e120}});
        // The second record is copied from the first before either member runs, since both work in
        // place.
        vt::set_cplx(b, vt::cplx_of(a));
        ASSERT_EQ(dspi_db(a, k), 0);
        ASSERT_EQ(dspi_log10(b), 0);
        // The tolerance is purely relative. Where a result is 0, as for the imaginary part of
        // 1e-30, it shrinks to 0 and both sides must be exactly 0.
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(a->data[i], k * b->data[i], 1e-12 * std::fabs(a->data[i]));
    }
}

// Against the C library over a sweep of ordinary arguments.
TEST(Elementwise, MatchesLibraryFunctionsInsideTheirDomains) {
    struct Fn {
        int32_t (*op)(dsp_vec *);
        double (*ref)(double);
    };
    // The standard functions are overloaded; the pointer type of ref selects the double versions.
    const Fn fns[] = {{dspi_sin, std::sin},   {dspi_cos, std::cos},   {dspi_tan, std::tan},   {dspi_atan, std::atan},
                      {dspi_tanh, std::tanh}, {dspi_sinh, std::sinh}, {dspi_cosh, std::cosh}, {dspi_exp, std::exp},
                      {dspi_asin, std::asin}, {dspi_acos, std::acos}};
    for (const Fn &f : fns) {
        std::vector<double> x;
        // 41 arguments from -0.98 to 0.98, which stay inside [-1, 1]. Beyond that range dspi_asin
        // and dspi_acos give 0 instead of the library's NaN, and the comparison would fail.
        for (int i = -20; i <= 20; ++i) x.push_back(i * 0.049);
        Vec v;
        vt::set_real(v, x);
        ASSERT_EQ(f.op(v), 0);
        // There is no tolerance: inside the domain the member has to return the very double the
        // library returns, so a separate approximation that differs in the last bit fails.
        for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(v->data[i], f.ref(x[i])) << x[i];
    }
}

// Runs op on a new one-point record for each reference pair, so no state or neighbouring sample
// can influence a value.
void expect_table(int32_t (*op)(dsp_vec *), const BesselRef *ref, size_t n, double tol) {
    for (size_t i = 0; i < n; ++i) {
        Vec v;
        vt::set_real(v, {ref[i].x});
        ASSERT_EQ(op(v), 0);
        // The error is measured relative to y, even for small values, which makes it stricter near
        // a zero of the function than the absolute rule in expect_data.
        EXPECT_NEAR(v->data[0], ref[i].y, tol * std::fabs(ref[i].y)) << "x = " << ref[i].x;
    }
}

TEST(Elementwise, BesselFunctionsAgainstScipy) {
    // I0 on both sides of the switch from the power to the asymptotic series.
    expect_table(dspi_besi0, kI0Ref, std::size(kI0Ref), 4e-15);
    // The J and Y functions oscillate through zero, where relative error grows, so they get 1e-12
    // instead of the 4e-15 used for I0.
    expect_table(dspi_besj0, kJ0Ref, std::size(kJ0Ref), 1e-12);
    expect_table(dspi_besj1, kJ1Ref, std::size(kJ1Ref), 1e-12);
    expect_table(dspi_besy0, kY0Ref, std::size(kY0Ref), 1e-12);
    expect_table(dspi_besy1, kY1Ref, std::size(kY1Ref), 1e-12);
}

// Members that fail on complex data leave it as it was.
TEST(Elementwise, RealOnlyMembersRejectComplexRecords) {
    // Lambdas without captures convert to the same pointer type as the plain members, which lets
    // the two that need extra arguments join the array.
    int32_t (*const real_only[])(dsp_vec *) = {dspi_abs,
                                               dspi_sin,
                                               dspi_cos,
                                               dspi_tan,
                                               dspi_atan,
                                               dspi_tanh,
                                               dspi_asin,
                                               dspi_acos,
                                               dspi_sinh,
                                               dspi_cosh,
                                               dspi_sinc,
                                               dspi_besj0,
                                               dspi_besj1,
                                               dspi_besy0,
                                               dspi_besy1,
                                               dspi_besi0,
                                               dspi_unwrap,
                                               [](dsp_vec *v) { return dspi_unwrap_wnd(v, 3); },
                                               [](dsp_vec *v) { return dspi_edge(v, 3, 0.0); }};
    for (auto op : real_only) {
        Vec v;
        vt::set_cplx(v, {{1, 2}, {-3, 0.5}});
        ASSERT_EQ(op(v), -1);
        // The kind is checked as well as the samples: a member that switched the record to real
        // before failing would leave its data to be misread.
        EXPECT_EQ(v->complex, 1);
        EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{1, 2}, {-3, 0.5}}));
    }
}

TEST(Elementwise, UnprovidedSpecialFunctionsFail) {
    // Both arguments, 0.5 and 1, lie within the domains of all four functions, so the failure
    // cannot be blamed on the samples.
    for (auto op : {dspi_erf, dspi_erfc, dspi_gamma, dspi_lgamma}) {
        Vec v;
        vt::set_real(v, {0.5, 1});
        EXPECT_EQ(op(v), -1);
        EXPECT_EQ(vt::real_of(v), (std::vector<double>{0.5, 1}));
    }
}

TEST(Elementwise, NegativeUnwrapWindowFails) {
    Vec v;
    vt::set_real(v, {3, -3});
    // Zero is still a valid window: the unwrap_wnd0 row folds each sample against 0. Failure
    // starts below that and must leave the samples as they were.
    EXPECT_EQ(dspi_unwrap_wnd(v, -1), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{3, -3}));
}

// Unwrapping a wrapped ramp gives the ramp back, for any window that still
// sees the slope (the windowed reference lags by (M-1)/2 steps).
TEST(Elementwise, UnwrapRestoresAWrappedRamp) {
    // With m = 5 the mean of the last five outputs lies three steps behind the new sample, a
    // distance of 3 * 0.4 = 1.2. That is below pi, so the fold picks the right turn.
    for (int32_t m : {1, 2, 5}) {
        std::vector<double> ramp, wrapped;
        for (int i = 0; i < 200; ++i) {
            // The ramp begins at -1, inside +-pi, because unwrapping can restore a phase only up
            // to whole turns; starting outside would shift the entire result. It ends at 78.6,
            // about twelve turns up.
            ramp.push_back(0.4 * i - 1.0);
            // std::remainder folds into [-pi, pi], whereas fmod would keep the sign of the
            // argument and could return nearly a full turn.
            wrapped.push_back(std::remainder(ramp.back(), 2 * kPi));
        }
        Vec v;
        vt::set_real(v, wrapped);
        ASSERT_EQ(dspi_unwrap_wnd(v, m), 0);
        for (size_t i = 0; i < ramp.size(); ++i) ASSERT_NEAR(v->data[i], ramp[i], 1e-9) << "m " << m << " i " << i;
    }
}

// The plain unwrap folds each jump against the previous output itself, so
// it agrees bit for bit with a direct loop, also on a long walk that has
// gathered many turns (a running sum of outputs would drift by rounding).
TEST(Elementwise, UnwrapFollowsThePreviousOutputExactly) {
    std::vector<double> x;
    double phase = 0.0;
    for (int i = 0; i < 4000; ++i) {
        // The steps vary between 2.53 and 3.27 and so fall on both sides of pi. A step of 3.2 is
        // folded to 3.2 - 2 pi = -3.08, which exercises both directions of the correction.
        phase += 2.9 + 0.37 * std::sin(0.013 * i * i);
        // The small offset, up to 0.006, keeps the samples from being a purely wrapped phase and
        // can push one slightly outside +-pi.
        x.push_back(std::remainder(phase, 2 * kPi) + 1e-3 * (i % 7));
    }
    std::vector<double> want(x.size());
    // The reference before the first sample is 0, so a first sample of 10 would come out as 10 - 4
    // pi = -2.57.
    double p = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double d = x[i] - p;
        // Both comparisons are strict: a jump of exactly the stored pi in either direction is left
        // as it is.
        if (d > kPi || d < -kPi) {
            // fmod removes whole turns and keeps the sign, leaving a jump within one turn; the
            // branches below bring it into +-pi. In the unwrap row, 10 after 3.1832 is a jump of
            // 6.8168, which becomes 0.5336, so the output is 3.7168.
            d = std::fmod(d, 2 * kPi);
            if (d > kPi)
                d -= 2 * kPi;
            else if (d < -kPi)
                d += 2 * kPi;
            want[i] = p + d;
        } else {
            // The sample itself is stored, not p + d: subtracting p and adding it back can change
            // the last bit, and the comparison below is exact.
            want[i] = x[i];
        }
        // The next jump is measured from the output, not from the raw sample; this is how a
        // correction carries on to the samples that follow.
        p = want[i];
    }
    // A window of 1 must equal the plain unwrap. The unary plus turns the lambda into a function
    // pointer, because the elements of the braced list have to share one type.
    for (int32_t (*op)(dsp_vec *) : {dspi_unwrap, +[](dsp_vec *v) { return dspi_unwrap_wnd(v, 1); }}) {
        Vec v;
        vt::set_real(v, x);
        ASSERT_EQ(op(v), 0);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(v->data[i], want[i]) << "i " << i;
    }
}

// The square root substitutes 0 only where the root r <= 0; a NaN sample
// stays NaN, complex as well as real.
TEST(Elementwise, SqrtKeepsNaN) {
    Vec r, z;
    // NaN compares false with everything, so a test for r <= 0 lets it through, while the -1
    // beside it must still become 0.
    vt::set_real(r, {NAN, -1});
    vt::set_cplx(z, {{NAN, 0}, {1, NAN}, {-1, 0}});
    ASSERT_EQ(dspi_sqrt(r), 0);
    ASSERT_EQ(dspi_sqrt(z), 0);
    EXPECT_TRUE(std::isnan(r->data[0]));
    EXPECT_EQ(r->data[1], 0.0);
    const std::vector<C> got = vt::cplx_of(z);
    // A NaN in either part makes the magnitude NaN, and with it both parts of the root.
    EXPECT_TRUE(std::isnan(got[0].real()) && std::isnan(got[0].imag()));
    EXPECT_TRUE(std::isnan(got[1].real()) && std::isnan(got[1].imag()));
    // The real part may keep a rounding residue, such as the 6e-17 that cos(pi/2) gives in
    // doubles; the imaginary part has to be exactly 1.
    EXPECT_NEAR(got[2].real(), 0.0, 1e-16);
    EXPECT_EQ(got[2].imag(), 1.0);
}

// Empty records succeed and stay as they are, even for members that would
// change the kind.
TEST(Elementwise, EmptyRecordsAreLeftAlone) {
    // The set covers members that widen to complex, narrow to real, keep the kind or drop a point.
    // With no samples there is nothing to convert, so even the kind must stay.
    int32_t (*const ops[])(dsp_vec *) = {dspi_rtop, dspi_mag,     dspi_real,
                                         dspi_log,  dspi_pdiffer, [](dsp_vec *v) { return dspi_cscale(v, 1, 2); }};
    for (auto op : ops) {
        Vec v;
        v->complex = 0;
        ASSERT_EQ(op(v), 0);
        EXPECT_EQ(v->points, 0);
        EXPECT_EQ(v->complex, 0);
        // A null pointer here means that no block was allocated for an empty result.
        EXPECT_EQ(v->data, nullptr);
    }
}

// The widening members on a borrowed block move the samples into a new
// owned block and leave the caller's array alone.
TEST(Elementwise, WideningMembersOnBorrowedStorage) {
    struct W {
        int32_t (*op)(dsp_vec *);
        std::vector<C> want;
    };
    const W cases[] = {{dspi_rtop, {{2, kPi}, {3, 0}}},
                       {[](dsp_vec *v) { return dspi_cscale(v, 0, 1); }, {{0, -2}, {0, 3}}},
                       {dspi_timesi, {{0, -2}, {0, 3}}}};
    for (const W &w : cases) {
        double caller[2] = {-2, 3};
        // A bare dsp_vec instead of the Vec wrapper, so the test pairs dsp_init and dsp_destroy
        // itself.
        dsp_vec v;
        dsp_init(&v);
        // The pointer is set by hand to a stack array and capacity is left alone, unlike a record
        // filled through dsp_alloc. Two real points fit there, but their complex form would
        // overrun it.
        v.data = caller;
        v.points = 2;
        ASSERT_EQ(w.op(&v), 0);
        EXPECT_NE(v.data, caller);
        // Capacity counts doubles: two complex points need four.
        EXPECT_EQ(v.capacity, 4);
        EXPECT_EQ(v.complex, 1);
        EXPECT_EQ(vt::cplx_of(&v), w.want);
        EXPECT_EQ(caller[0], -2);
        EXPECT_EQ(caller[1], 3);
        // By now the record holds the block made by the widening, so this releases that block and
        // not the stack array.
        dsp_destroy(&v);
    }
}

// An owned record whose block already has room is widened in place; the
// sentinel past the need is not touched.
TEST(Elementwise, WideningInPlaceKeepsTheTail) {
    Vec v;
    // Allocating for four complex points gives eight doubles. The record is then relabelled as
    // three real points, whose complex form needs six, leaving two spare.
    v->points = 4;
    v->complex = 1;
    ASSERT_EQ(dsp_alloc(v), 0);
    for (int i = 0; i < 8; ++i) v->data[i] = -77.0;
    v->points = 3;
    v->complex = 0;
    v->data[0] = 1;
    v->data[1] = -2;
    v->data[2] = 4;
    // The address is noted before the call, so that a move to another block can be told from
    // widening in place.
    double *block = v->data;
    ASSERT_EQ(dspi_rtop(v), 0);
    EXPECT_EQ(v->data, block);
    // Widening within one block has to avoid overwriting unread input: writing the first pair to
    // doubles 0 and 1 would destroy the -2 in double 1. Distinct sample values make such a mix-up
    // visible.
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{1, 0}, {2, kPi}, {4, 0}}));
    EXPECT_EQ(v->data[6], -77.0);
    EXPECT_EQ(v->data[7], -77.0);
}

// A complex record made real packs its results at the front and keeps its
// storage.
TEST(Elementwise, MembersThatMakeARecordRealKeepTheBlock) {
    Vec v;
    vt::set_cplx(v, {{3, 4}, {0, -1}, {-6, 8}});
    // Capacity is compared as well as the address, since the record must still know the full size
    // of its block for later growth.
    const int32_t cap = v->capacity;
    double *block = v->data;
    ASSERT_EQ(dspi_mag(v), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(v->capacity, cap);
    EXPECT_EQ(v->data, block);
    // Magnitudes of (3, 4), (0, -1) and (-6, 8), now in the first three doubles of a block that
    // held six.
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{5, 1, 10}));
}

// Pairs a two-record form with the in-place member it has to match; op reads its first argument
// and writes its second.
struct UCase {
    const char *name;
    int32_t (*op)(const dsp_vec *, dsp_vec *);
    int32_t (*inplace)(dsp_vec *);
};

void PrintTo(const UCase &c, std::ostream *os) { *os << c.name; }

class ElementwiseInto : public ::testing::TestWithParam<UCase> {};

// The destination forms agree with the in-place members, into another
// record (tail untouched) and into the source itself.
TEST_P(ElementwiseInto, AgreesWithTheInPlaceMember) {
    const UCase &c = GetParam();
    for (bool cplx : {false, true}) {
        Vec ref, src, dst;
        if (cplx)
            vt::set_cplx(ref, {{3, 4}, {-4, 0}, {2e101, 1}, {0, 0}}, 0.25);
        else
            vt::set_real(ref, {9, -4, 2e101, 0}, 0.25);
        // The source is copied before the in-place member overwrites ref, which from then on
        // serves as the expected result.
        dsp_copy(src, ref);
        ASSERT_EQ(c.inplace(ref), 0);

        // Twelve doubles are more than the eight that four complex points need, so there is a tail
        // to watch for both kinds.
        dst->points = 12;
        ASSERT_EQ(dsp_alloc(dst), 0);
        for (int i = 0; i < 12; ++i) dst->data[i] = -77.0;
        ASSERT_EQ(c.op(src, dst), 0);
        EXPECT_EQ(dst->delta, 0.25);
        EXPECT_EQ(dst->complex, ref->complex);
        // cplx_of serves both kinds of record here, and the comparison is exact: the two forms
        // must agree to the last bit, clamped samples included.
        EXPECT_EQ(vt::cplx_of(dst), vt::cplx_of(ref));
        // dst->complex is the kind of the result. For mag on complex input the result is real, so
        // even doubles 4 to 7 must be untouched; the destination may not hold complex
        // intermediates.
        const int used = dst->complex ? 8 : 4;
        for (int i = used; i < 12; ++i) EXPECT_EQ(dst->data[i], -77.0);

        // Source and destination are now the same record, so each input has to be read before its
        // place is overwritten, also when complex input shrinks to real output.
        ASSERT_EQ(c.op(src, src), 0);
        EXPECT_EQ(src->complex, ref->complex);
        EXPECT_EQ(vt::cplx_of(src), vt::cplx_of(ref));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ElementwiseInto,
                         ::testing::Values(UCase{"mag", dspu_mag, dspi_mag}, UCase{"magsq", dspu_magsq, dspi_magsq},
                                           UCase{"sqrt", dspu_sqrt, dspi_sqrt}),
                         [](const ::testing::TestParamInfo<UCase> &i) { return std::string(i.param.name); });

TEST(Elementwise, AddcosMatchesDirectCosines) {
    const double f = 0.0123, a = 1.5, phi = 0.3, delta = 0.7;
    const int n = 1000;
    // Phase advance per sample: 2 pi * 0.0123 * 0.7 is about 0.0541 radians, so 1000 samples run
    // through some 8.6 periods. The record's delta enters here, not just the frequency.
    const double w = 2 * kPi * f * delta;
    // Variant 0 is a real record, variant 1 a complex one with the cosine added to the real part,
    // and variant 2 a complex one that also gets the sine in its imaginary part.
    for (int variant = 0; variant < 3; ++variant) {
        Vec v;
        std::vector<C> base;
        for (int i = 0; i < n; ++i) base.emplace_back(0.01 * i, -0.02 * i);
        const bool cplx = variant > 0;
        const int32_t options = variant == 2 ? 1 : 0;
        vt::load(v, base, cplx, delta);
        ASSERT_EQ(dspi_addcos(v, options, f, a, phi), 0);
        const std::vector<C> got = vt::cplx_of(v);
        for (int i = 0; i < n; ++i) {
            const double re = base[i].real() + a * std::cos(w * i + phi);
            // A real record reads back with imaginary part 0, whatever base held there. For
            // complex data without the option, the imaginary part must come through unchanged.
            const double im = !cplx ? 0.0 : base[i].imag() + (options ? a * std::sin(w * i + phi) : 0.0);
            // Each sample is checked against a directly computed cosine, so if the member steps
            // its phase along, the accumulated error must stay below 1e-12 to the last sample.
            ASSERT_NEAR(got[i].real(), re, 1e-12) << variant << " " << i;
            ASSERT_NEAR(got[i].imag(), im, 1e-12) << variant << " " << i;
        }
    }
}

}  // namespace

namespace {

// Members write only the doubles the result needs: a sentinel past the need
// (inside the owned block) survives every member, real and complex.
TEST(Elementwise, TailPastTheNeedIsNeverWritten) {
    const std::function<int32_t(dsp_vec *)> ops[] = {dspi_neg,
                                                     dspi_conj,
                                                     dspi_real,
                                                     dspi_imag,
                                                     dspi_abs,
                                                     dspi_mag,
                                                     dspi_magsq,
                                                     dspi_phase,
                                                     dspi_rtop,
                                                     dspi_recip,
                                                     dspi_square,
                                                     dspi_sqrt,
                                                     dspi_exp,
                                                     dspi_exp10,
                                                     dspi_log,
                                                     dspi_log10,
                                                     dspi_sinc,
                                                     dspi_besi0,
                                                     dspi_besy0,
                                                     dspi_integ,
                                                     dspi_differ,
                                                     dspi_pdiffer,
                                                     dspi_unwrap,
                                                     [](dsp_vec *v) { return dspi_db(v, 20); },
                                                     [](dsp_vec *v) { return dspi_scale(v, 3); },
                                                     [](dsp_vec *v) { return dspi_cscale(v, 1, -1); },
                                                     [](dsp_vec *v) { return dspi_offset(v, 1); },
                                                     [](dsp_vec *v) { return dspi_limit(v, 0, -1, 1, nullptr); },
                                                     [](dsp_vec *v) { return dspi_unwrap_wnd(v, 3); },
                                                     [](dsp_vec *v) { return dspi_edge(v, 3, 0.1); },
                                                     [](dsp_vec *v) { return dspi_addcos(v, 1, 0.1, 1, 0); }};
    const int32_t n = 7;
    // Room for 28 doubles, twice the 14 that seven complex points take, so writes well past the
    // need still land inside the block and are seen.
    const int32_t room = 4 * n;
    for (const auto &op : ops) {
        for (bool cplx : {false, true}) {
            Vec v;
            v->points = room;
            ASSERT_EQ(dsp_alloc(v), 0);
            for (int i = 0; i < room; ++i) v->data[i] = -77.0;
            // The record is relabelled after the allocation, so the member sees seven points in a
            // block with ample room and has no need to move it.
            v->points = n;
            v->complex = cplx ? 1 : 0;
            // The samples start at 0 and swing between about -3 and 3, which brings in negative
            // arguments, values past the limits of dspi_limit and crossings of the level given to
            // dspi_edge.
            for (int i = 0; i < n * (cplx ? 2 : 1); ++i) v->data[i] = std::sin(1.7 * i) * 3;
            // The status is ignored because the real-only members fail on the complex pass, and a
            // failing call must leave the tail alone too.
            op(v);
            // The input used n or 2n doubles, a widened result 2n; nothing past that.
            const int32_t used = (cplx || v->complex) ? 2 * n : n;
            for (int i = used; i < room; ++i)
                ASSERT_EQ(v->data[i], -77.0) << "double " << i << (cplx ? " complex" : " real");
        }
    }
}

}  // namespace
