// The two-operand family: worked values, division by zero, in-place calls
// with the destination as either operand (and the mixed loops that widen
// it), and the polynomial product against a direct convolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "support/vec_util.h"

namespace {

using vt::Vec;
using C = std::complex<double>;
using CV = std::vector<C>;

// With the default tolerance of 0 the values must match exactly. The count is asserted before the
// loop indexes got; a failed assertion leaves only this helper, and the calling test goes on.
void expect_cplx(const dsp_vec *v, const CV &want, double tol = 0.0) {
    ASSERT_EQ(v->points, static_cast<int32_t>(want.size()));
    const CV got = vt::cplx_of(v);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "sample " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "sample " << i;
    }
}

// The missing fourth sample of a counts as 0, so the last sum is 0 + 40. The result's delta is the
// mean (2 + 4) / 2 = 3.
TEST(Binary, AddPadsTheShorterOperandAndAveragesDelta) {
    Vec a, b, d;
    vt::set_real(a, {1, 2, 3}, 2.0);
    vt::set_real(b, {10, 20, 30, 40}, 4.0);
    ASSERT_EQ(dspb_add(a, b, d), 0);
    EXPECT_EQ(vt::real_of(d), (std::vector<double>{11, 22, 33, 40}));
    EXPECT_EQ(d->delta, 3.0);
    EXPECT_EQ(d->complex, 0);
}

// The third sample of b counts as 0 + 0i, which leaves 3 - 0 = 3. The destination is the real
// operand, so it also has to become complex.
TEST(Binary, SubPadsWithComplexZero) {
    Vec a, b;
    vt::set_real(a, {1, 2, 3});
    vt::set_cplx(b, {{1, 1}, {1, 0}});
    ASSERT_EQ(dspb_sub(a, b, a), 0);
    expect_cplx(a, {{0, -1}, {1, 0}, {3, 0}});
}

// The result needs six doubles where a held three. A plain forward loop in place would store the
// imaginary part 5 over the second real sample of a before reading it.
TEST(Binary, AddOfRealAndComplexIntoTheRealOperand) {
    Vec a, b;
    vt::set_real(a, {1, 2, 3});
    vt::set_cplx(b, {{1, 5}, {2, 6}, {3, 7}});
    ASSERT_EQ(dspb_add(a, b, a), 0);
    EXPECT_EQ(a->complex, 1);
    expect_cplx(a, {{2, 5}, {4, 6}, {6, 7}});
}

// Real over real: a nonzero dividend over 0 gives +1e100 whatever its sign, so -2 / 0 is not
// negative, and 0 / 0 gives 0.
TEST(Binary, DivisionByZero) {
    Vec a, b, d;
    vt::set_real(a, {1, -2, 0});
    vt::set_real(b, {0, 0, 0});
    ASSERT_EQ(dspb_div(a, b, d), 0);
    EXPECT_EQ(vt::real_of(d), (std::vector<double>{1e100, 1e100, 0}));

    // Real over complex: 1 / i = -i, and 2 / (2 + i) = 2(2 - i) / 5 = 0.8 - 0.4i. The second
    // quotient is rounded, hence the tolerance.
    vt::set_real(a, {1, 2}, 2.0);
    vt::set_cplx(b, {{0, 1}, {2, 1}}, 4.0);
    ASSERT_EQ(dspb_div(a, b, d), 0);
    expect_cplx(d, {{0, -1}, {0.8, -0.4}}, 1e-15);
    EXPECT_EQ(d->delta, 3.0);

    // Complex over complex: a zero divisor puts 1e100 in both parts even though the dividend 1 +
    // 0i has no imaginary part. The last sample is (2 + 4i) / 2i = 2 - i.
    vt::set_cplx(a, {{0, 0}, {1, 0}, {2, 4}});
    vt::set_cplx(b, {{0, 0}, {0, 0}, {0, 2}});
    ASSERT_EQ(dspb_div(a, b, d), 0);
    expect_cplx(d, {{0, 0}, {1e100, 1e100}, {2, -1}});

    // The same dividends over a real divisor follow the same zero rule; (2 + 4i) / 2 = 1 + 2i.
    vt::set_real(b, {0, 0, 2});
    ASSERT_EQ(dspb_div(a, b, d), 0);
    expect_cplx(d, {{0, 0}, {1e100, 1e100}, {1, 2}});

    // Real over complex: a zero divisor gives 0 + 0i for a zero dividend
    // (also -0), else 1e+100 in both parts, whatever the dividend's sign.
    vt::set_real(a, {0, -0.0, -3, 4});
    vt::set_cplx(b, {{0, 0}, {-0.0, 0}, {0, -0.0}, {0, 2}});
    ASSERT_EQ(dspb_div(a, b, d), 0);
    expect_cplx(d, {{0, 0}, {0, 0}, {1e100, 1e100}, {0, -2}});
}

TEST(Binary, MinMaxBySizeTiesTakeB) {
    Vec a, b, d;
    // One complex operand is enough to compare by magnitude: 3 is smaller than -4 here. The second
    // pair, i against 1, ties at magnitude 1, so both min and max return b's 1.
    vt::set_cplx(a, {{3, 0}, {0, 1}});
    vt::set_real(b, {-4, 1});
    ASSERT_EQ(dspb_min(a, b, d), 0);
    expect_cplx(d, {{3, 0}, {1, 0}});
    ASSERT_EQ(dspb_max(a, b, d), 0);
    expect_cplx(d, {{-4, 0}, {1, 0}});

    // Two real operands compare by signed value, so the minimum of -3 and -4 is -4; by magnitude
    // it would be -3.
    vt::set_real(a, {1, 5, -3});
    vt::set_real(b, {2, 5, -4});
    ASSERT_EQ(dspb_min(a, b, d), 0);
    EXPECT_EQ(vt::real_of(d), (std::vector<double>{1, 5, -4}));
    // Components beyond 1e+100 count as 1e+100 squared magnitude: a tie.
    vt::set_cplx(a, {{1e200, 0}});
    vt::set_cplx(b, {{0, 1e150}});
    // Without the limit, squaring 1e200 would overflow to infinity and the maximum would be a.
    ASSERT_EQ(dspb_max(a, b, d), 0);
    expect_cplx(d, {{0, 1e150}});
}

TEST(Binary, WorkedValues) {
    Vec a, b, d;
    vt::set_real(a, {10, 20});
    vt::set_real(b, {0, 0});
    // The weight applies to a: b + 0.25 * (a - b) turns 10 and 0 into 2.5.
    ASSERT_EQ(dspb_avg_add(a, b, d, 0.25), 0);
    EXPECT_EQ(vt::real_of(d), (std::vector<double>{2.5, 5}));

    // The dot product does not conjugate: (1 + i) * i + 2 * 3 = 5 + i. Conjugating b would give 7
    // - i. The destination keeps its own delta of 7 instead of taking one from the operands.
    vt::set_cplx(a, {{1, 1}, {2, 0}});
    vt::set_cplx(b, {{0, 1}, {3, 0}});
    d->delta = 7.0;
    ASSERT_EQ(dspbs_dot(a, b, d), 0);
    expect_cplx(d, {{5, 1}});
    EXPECT_EQ(d->delta, 7.0);

    // The real parts come from a and the imaginary parts from b. Writing into a makes it complex,
    // which is why the next call must reject it as a source.
    vt::set_real(a, {1, 2});
    vt::set_real(b, {3, 4});
    ASSERT_EQ(dspb_ritoc(a, b, a), 0);
    expect_cplx(a, {{1, 3}, {2, 4}});
    EXPECT_EQ(dspb_ritoc(a, b, d), -1);  // complex source

    // Unlike add and sub, mul refuses operands of different lengths rather than padding the
    // shorter one. Setting points to 0 first makes a write to the point count visible.
    vt::set_real(a, {1, 2, 3});
    vt::set_real(b, {1, 2});
    d->points = 0;
    EXPECT_EQ(dspb_mul(a, b, d), -1);
    EXPECT_EQ(d->points, 0);  // nothing written
}

// It is b that gets conjugated: (1 + 2i) * (-i) = 2 - i. With a real a the rule still holds, so 2
// * conj(i) = -2i.
TEST(Binary, ConjMul) {
    Vec a, b, d;
    vt::set_cplx(a, {{1, 2}, {3, -1}});
    vt::set_cplx(b, {{0, 1}, {2, 2}});
    ASSERT_EQ(dspb_conj_mul(a, b, d), 0);
    expect_cplx(d, {C(1, 2) * std::conj(C(0, 1)), C(3, -1) * std::conj(C(2, 2))});
    vt::set_real(a, {2, 3});
    ASSERT_EQ(dspb_conj_mul(a, b, d), 0);
    expect_cplx(d, {{0, -2}, {6, -6}});
}

// The result takes the delta of a, 1, and not the mean of 1 and 3.
TEST(Binary, Interleave) {
    Vec a, b, d;
    vt::set_real(a, {1, 2, 3}, 1.0);
    vt::set_real(b, {4, 5, 6}, 3.0);
    ASSERT_EQ(dspb_inter(a, b, d), 0);
    EXPECT_EQ(vt::real_of(d), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(d->delta, 1.0);
    vt::set_cplx(b, {{4, 1}, {5, 2}, {6, 3}});
    ASSERT_EQ(dspb_inter(a, b, a), 0);  // in place, widened
    expect_cplx(a, {{1, 0}, {4, 1}, {2, 0}, {5, 2}, {3, 0}, {6, 3}});
}

// Every member that runs the four-way loop, against a reference computed
// sample by sample here, for each mix of real and complex operands and each
// placement of the destination (separate, a, b).
struct MemberCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // A plain function pointer: a lambda can stand here only if it captures nothing, as the
    // avg_add entry does with its weight written in.
    int32_t (*fn)(const dsp_vec *, const dsp_vec *, dsp_vec *);
    std::function<C(C, C)> ref;
};

// Two real operands are compared by value, anything complex by magnitude;
// real operands arrive here with imaginary part exactly 0.
bool both_real(C a, C b) { return a.imag() == 0.0 && b.imag() == 0.0; }
// The <= hands ties to b, as the library does. std::norm is the squared magnitude, which orders
// values the same way as the magnitude itself.
C ref_min(C a, C b) {
    if (both_real(a, b)) return b.real() <= a.real() ? b : a;
    return std::norm(b) <= std::norm(a) ? b : a;
}
// The operands are swapped around <= compared with ref_min, so that a tie still returns b.
C ref_max(C a, C b) {
    if (both_real(a, b)) return a.real() <= b.real() ? b : a;
    return std::norm(a) <= std::norm(b) ? b : a;
}

// The div reference is a bare a / b with no rule for zero divisors, so the test that uses this
// table has to keep b away from 0. Placements point into the table, which therefore has to outlive
// them.
const MemberCase kMembers[] = {
    {"add", dspb_add, [](C a, C b) { return a + b; }},
    {"sub", dspb_sub, [](C a, C b) { return a - b; }},
    {"mul", dspb_mul, [](C a, C b) { return a * b; }},
    {"conj_mul", dspb_conj_mul, [](C a, C b) { return a * std::conj(b); }},
    {"div", dspb_div, [](C a, C b) { return a / b; }},
    {"min", dspb_min, ref_min},
    {"max", dspb_max, ref_max},
    {"avg_add", [](const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return dspb_avg_add(a, b, d, 0.25); },
     [](C a, C b) { return b + 0.25 * (a - b); }},
};

enum class Dest { Separate, A, B };

struct Placement {
    const MemberCase *member;
    bool a_cplx, b_cplx;
    Dest dest;
};

class InPlace : public ::testing::TestWithParam<Placement> {};

// Runs one member on random operands and compares each sample with its reference. The expected
// values come from xa and xb, which the call cannot touch, because a or b may be overwritten by
// the result.
TEST_P(InPlace, MatchesTheSampleReference) {
    const Placement &p = GetParam();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2, 2);
    // An odd count leaves a remainder for a loop that takes samples in pairs or larger even
    // groups.
    const int n = 37;
    CV xa(n), xb(n);
    for (int i = 0; i < n; ++i) {
        xa[i] = {u(rng), p.a_cplx ? u(rng) : 0.0};
        // Adding 3 puts the real part of b between 1 and 5, so division never meets a divisor near
        // 0. Braced initializers evaluate left to right, so the real part is drawn first and the
        // fixed seed repeats the same samples.
        xb[i] = {u(rng) + 3.0, p.b_cplx ? u(rng) : 0.0};
    }
    Vec a, b, sep;
    vt::load(a, xa, p.a_cplx);
    vt::load(b, xb, p.b_cplx);
    b->delta = 2.0;
    dsp_vec *d = p.dest == Dest::A ? a.get() : p.dest == Dest::B ? b.get() : sep.get();
    ASSERT_EQ(p.member->fn(a, b, d), 0);
    EXPECT_EQ(d->complex, (p.a_cplx || p.b_cplx) ? 1 : 0);
    // The mean of 1 and 2. When the destination is b, its old delta of 2 is an input as well, so
    // it must be read before it is replaced.
    EXPECT_EQ(d->delta, 1.5);
    const CV got = vt::cplx_of(d);
    ASSERT_EQ(got.size(), size_t(n));
    for (int i = 0; i < n; ++i) {
        const C want = p.member->ref(xa[i], xb[i]);
        EXPECT_NEAR(got[i].real(), want.real(), 1e-13) << i;
        EXPECT_NEAR(got[i].imag(), want.imag(), 1e-13) << i;
    }
}

// Eight members, four mixes of real and complex, and three destinations make 96 cases.
std::vector<Placement> all_placements() {
    std::vector<Placement> out;
    for (const MemberCase &m : kMembers)
        for (int ac = 0; ac < 2; ++ac)
            for (int bc = 0; bc < 2; ++bc)
                for (Dest d : {Dest::Separate, Dest::A, Dest::B}) out.push_back({&m, ac == 1, bc == 1, d});
    return out;
}

// Builds names such as add_cr_intoA: a complex, b real, result written into a. GoogleTest requires
// the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Binary, InPlace, ::testing::ValuesIn(all_placements()), [](const auto &info) {
    const Placement &p = info.param;
    const char *dest = p.dest == Dest::A ? "intoA" : p.dest == Dest::B ? "intoB" : "separate";
    return std::string(p.member->name) + "_" + (p.a_cplx ? "c" : "r") + (p.b_cplx ? "c" : "r") + "_" + dest;
});

// dspb_ritoc and dspb_inter with the destination apart, as a and as b, for
// each mix of operands, against the samples laid out here.
TEST(Binary, RitocAndInterleaveWhereverTheResultGoes) {
    const CV xa = {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}};
    const CV xb = {{10, 6}, {20, 7}, {30, 8}, {40, 9}, {50, 1}};
    for (int ac = 0; ac < 2; ++ac)
        for (int bc = 0; bc < 2; ++bc)
            for (Dest dest : {Dest::Separate, Dest::A, Dest::B})
                for (bool inter : {false, true}) {
                    if (!inter && (ac || bc)) continue;  // ritoc takes real sources only
                    SCOPED_TRACE(testing::Message() << (inter ? "inter" : "ritoc") << ", a " << (ac ? "c" : "r")
                                                    << ", b " << (bc ? "c" : "r") << ", dest " << int(dest));
                    Vec a, b, sep;
                    CV ra, rb;
                    // A real operand keeps only the real parts. The expected samples are later
                    // built from ra and rb, since a or b may hold the result by then.
                    for (int i = 0; i < 5; ++i) {
                        ra.push_back(ac ? xa[i] : C(xa[i].real(), 0));
                        rb.push_back(bc ? xb[i] : C(xb[i].real(), 0));
                    }
                    vt::load(a, ra, ac, 1.0);
                    vt::load(b, rb, bc, 3.0);
                    dsp_vec *d = dest == Dest::A ? a.get() : dest == Dest::B ? b.get() : sep.get();
                    CV want;
                    if (inter) {
                        ASSERT_EQ(dspb_inter(a, b, d), 0);
                        for (int i = 0; i < 5; ++i) {
                            want.push_back(ra[i]);
                            want.push_back(rb[i]);
                        }
                        // Interleaving takes a's delta even when the result goes into b, whose own
                        // 3 must give way. The ritoc branch below expects the mean, (1 + 3) / 2 =
                        // 2.
                        EXPECT_EQ(d->delta, 1.0);
                        EXPECT_EQ(d->complex, (ac || bc) ? 1 : 0);
                    } else {
                        ASSERT_EQ(dspb_ritoc(a, b, d), 0);
                        for (int i = 0; i < 5; ++i) want.push_back({ra[i].real(), rb[i].real()});
                        EXPECT_EQ(d->delta, 2.0);
                        EXPECT_EQ(d->complex, 1);
                    }
                    expect_cplx(d, want);
                }
}

// dspbs_dot against the sum written out, for each mix of real and complex
// operands and each placement of the one-point result: a separate record,
// either operand, and an operand that borrows the caller's array (its block
// is replaced by an owned one of one or two doubles).
TEST(Binary, DotIsTheWholeSumWhereverTheResultGoes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2, 2);
    const int n = 23;
    for (int ac = 0; ac < 2; ++ac)
        for (int bc = 0; bc < 2; ++bc)
            for (Dest dest : {Dest::Separate, Dest::A, Dest::B})
                for (bool borrowed : {false, true}) {
                    if (borrowed && dest == Dest::Separate) continue;
                    SCOPED_TRACE(testing::Message() << "a " << (ac ? "c" : "r") << ", b " << (bc ? "c" : "r")
                                                    << ", dest " << int(dest) << (borrowed ? ", borrowed" : ""));
                    // A real operand has 23 doubles, a complex one 46 with real and imaginary
                    // parts alternating. The arrays are declared before the records, so a borrowed
                    // array is still alive when its record is destroyed.
                    std::vector<double> ra(size_t(n) * (ac + 1)), rb(size_t(n) * (bc + 1));
                    for (double &x : ra) x = u(rng);
                    for (double &x : rb) x = u(rng);
                    C want = 0.0;
                    for (int i = 0; i < n; ++i) {
                        const C xa = ac ? C(ra[2 * i], ra[2 * i + 1]) : C(ra[i], 0.0);
                        const C xb = bc ? C(rb[2 * i], rb[2 * i + 1]) : C(rb[i], 0.0);
                        want += xa * xb;
                    }
                    // Copies from before the call, to show afterwards that the caller's arrays
                    // were left alone.
                    const std::vector<double> ra0 = ra, rb0 = rb;
                    Vec a, b, sep;
                    // The point count and kind are set before dsp_alloc, which gets nothing but
                    // the record to size the block from. A borrowing record just points at the
                    // caller's array. A failed assertion in here leaves only the lambda.
                    auto load = [&](dsp_vec *v, std::vector<double> &raw, bool cplx, bool borrow) {
                        v->points = n;
                        v->complex = cplx ? 1 : 0;
                        if (borrow) {
                            v->data = raw.data();
                        } else {
                            ASSERT_EQ(dsp_alloc(v), 0);
                            std::copy(raw.begin(), raw.end(), v->data);
                        }
                    };
                    load(a, ra, ac, borrowed && dest == Dest::A);
                    load(b, rb, bc, borrowed && dest == Dest::B);
                    a->delta = 5.0;
                    b->delta = 9.0;
                    sep->delta = 7.0;
                    dsp_vec *d = dest == Dest::A ? a.get() : dest == Dest::B ? b.get() : sep.get();
                    // Has to be read before the call, because d may be one of the operands; the
                    // dot product must leave this value as it is.
                    const double delta_before = d->delta;
                    ASSERT_EQ(dspbs_dot(a, b, d), 0);
                    EXPECT_EQ(d->points, 1);
                    EXPECT_EQ(d->complex, (ac || bc) ? 1 : 0);
                    EXPECT_EQ(d->delta, delta_before);
                    EXPECT_NEAR(d->data[0], want.real(), 1e-12);
                    // A real result may own a block of a single double, so the second one is read
                    // only for a complex result.
                    if (ac || bc) {
                        EXPECT_NEAR(d->data[1], want.imag(), 1e-12);
                    }
                    EXPECT_EQ(ra, ra0);  // a borrowed array is never written
                    EXPECT_EQ(rb, rb0);
                }
}

// (1 + x)(1 + 2x + 3x^2) = 1 + 3x + 5x^2 + 3x^3: two and three coefficients give 2 + 3 - 1 = 4,
// more than the destination a held.
TEST(Binary, PolynomialProductAgainstDirectConvolution) {
    Vec a, b, d;
    vt::set_real(a, {1, 1});
    vt::set_real(b, {1, 2, 3});
    ASSERT_EQ(dspb_pmul(a, b, a), 0);
    EXPECT_EQ(vt::real_of(a), (std::vector<double>{1, 3, 5, 3}));

    std::mt19937 rng(5);
    std::normal_distribution<double> g;
    // Only the first entry names std::tuple; the element type is deduced from it and the other
    // entries convert to it.
    for (auto [na, nb, ac, bc] :
         {std::tuple{7, 13, true, false}, {13, 7, false, true}, {9, 9, true, true}, {1, 5, false, false}}) {
        CV xa(na), xb(nb);
        for (C &c : xa) c = {g(rng), ac ? g(rng) : 0.0};
        for (C &c : xb) c = {g(rng), bc ? g(rng) : 0.0};
        Vec va, vb;
        vt::load(va, xa, ac);
        vt::load(vb, xb, bc);
        ASSERT_EQ(dspb_pmul(va, vb, vb), 0);  // destination is an operand
        // Starts at zero and adds each product to the coefficient i + j. Lengths 7 and 13 give 19
        // points, so the destination vb has to grow while it is still an operand.
        CV want(na + nb - 1);
        for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j) want[i + j] += xa[i] * xb[j];
        expect_cplx(vb, want, 1e-12);
        EXPECT_EQ(vb->complex, (ac || bc) ? 1 : 0);
    }
    // An empty operand is a success with an empty result. The length formula alone would give 2 +
    // 0 - 1 = 1 point.
    Vec empty;
    vt::set_real(a, {1, 2});
    ASSERT_EQ(dspb_pmul(a, empty, d), 0);
    EXPECT_EQ(d->points, 0);
}

// A reallocation hook that always moves an owned block and scribbles over
// the old one, which it keeps until the test ends: a read through a stale
// pointer gives -999 instead of undefined behaviour.
struct MovingRealloc {
    // Static because the hook is a plain function without an object to reach; instances therefore
    // share this list.
    static std::vector<double *> graveyard;
    // Sizes the new block from the record and ignores the other arguments, so points and complex
    // must already describe the result. Three complex points need six doubles.
    static int hook(dsp_vec *v, int32_t, int32_t) {
        const size_t need = size_t(v->complex ? 2 * int64_t(v->points) : v->points);
        double *fresh = static_cast<double *>(std::malloc(need * sizeof(double)));
        // A capacity above 0 marks an owned block. A borrowed array is neither copied, overwritten
        // nor queued for release. For an owned block the copy must come before the fill, or the
        // new block would receive -999 too.
        if (v->data && v->capacity > 0) {
            std::memcpy(fresh, v->data, std::min(need, size_t(v->capacity)) * sizeof(double));
            std::fill(v->data, v->data + v->capacity, -999.0);
            graveyard.push_back(v->data);
        }
        v->data = fresh;
        return 0;
    }
    dsp_realloc_hook prev = nullptr;
    MovingRealloc() { dsp_lib_realloc(hook, &prev); }
    // Puts the previous hook back before freeing the old blocks. They are released with std::free,
    // so the library's own blocks must come from the C heap.
    ~MovingRealloc() {
        dsp_lib_realloc(prev, nullptr);
        for (double *p : graveyard) std::free(p);
        graveyard.clear();
    }
};
std::vector<double *> MovingRealloc::graveyard;

// An operand that is another record over the destination's owned block (a
// borrowed view the caller made of it): widening the destination to the
// other operand's complex result grows and moves that block, and the view's
// values must still be the ones used.
TEST(Binary, OperandViewingTheDestinationsBlockSurvivesItsGrowth) {
    // Declared before the records, so it is destroyed after them and the old blocks stay readable
    // for the whole test.
    MovingRealloc moving;
    const std::vector<double> rd = {1.5, -2, 3};
    const CV xc = {{1, 2}, {-3, 0.5}, {4, 4}};
    // The view copies the data pointer only after set_real has filled d, since filling may replace
    // the block. dsp_init comes before the fields it would otherwise reset.
    auto make = [&](Vec &d, dsp_vec *view) {
        vt::set_real(d, rd);
        dsp_init(view);
        view->data = d->data;
        view->points = 3;
    };
    for (const MemberCase &m : kMembers)
        for (bool view_is_a : {true, false}) {
            SCOPED_TRACE(testing::Message() << m.name << (view_is_a ? ", view is a" : ", view is b"));
            Vec d, c;
            dsp_vec view;
            make(d, &view);
            vt::set_cplx(c, xc);
            // For add with the view as a, the first sample is 1.5 + (1 + 2i) = 2.5 + 2i; a read
            // through the stale pointer would give -998 as the real part.
            ASSERT_EQ(view_is_a ? m.fn(&view, c, d) : m.fn(c, &view, d), 0);
            CV want;
            for (int i = 0; i < 3; ++i)
                want.push_back(view_is_a ? m.ref(C(rd[i], 0), xc[i]) : m.ref(xc[i], C(rd[i], 0)));
            expect_cplx(d, want, 1e-14);
        }
    {
        // Both sources are real here, but the result is complex, so d still grows from three
        // doubles to six.
        Vec d, im;
        dsp_vec view;
        make(d, &view);
        vt::set_real(im, {7, 8, 9});
        ASSERT_EQ(dspb_ritoc(&view, im, d), 0);
        expect_cplx(d, {{1.5, 7}, {-2, 8}, {3, 9}});
    }
    {
        // Interleaving both doubles the points and widens them: d goes from 3 doubles to 12.
        Vec d, c;
        dsp_vec view;
        make(d, &view);
        vt::set_cplx(c, xc);
        ASSERT_EQ(dspb_inter(&view, c, d), 0);
        expect_cplx(d, {{1.5, 0}, xc[0], {-2, 0}, xc[1], {3, 0}, xc[2]});
    }
    // An empty list would mean that no owned block had been replaced, and the checks above would
    // have shown nothing about stale pointers.
    EXPECT_FALSE(MovingRealloc::graveyard.empty());  // the blocks did move
}

TEST(Binary, ResultStaysInsideItsNeed) {
    // Fill the capacity past the need with a sentinel and check that it
    // survives a widening in-place call.
    Vec a, b;
    // Allocates 16 doubles for eight complex points, then relabels the record as three real ones
    // without reallocating. The complex product needs six doubles, so indexes 6 to 15 must keep
    // the sentinel.
    a->points = 8;
    a->complex = 1;
    dsp_alloc(a);
    for (int i = 0; i < 16; ++i) a->data[i] = -777.0;
    a->points = 3;
    a->complex = 0;
    for (int i = 0; i < 3; ++i) a->data[i] = i + 1;
    vt::set_cplx(b, {{1, 1}, {2, 2}, {3, 3}});
    ASSERT_EQ(dspb_mul(a, b, a), 0);
    for (int i = 6; i < 16; ++i) EXPECT_EQ(a->data[i], -777.0) << i;
}

}  // namespace
