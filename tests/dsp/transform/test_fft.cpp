// Complex FFT, the bit-reversal permutations and their tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "dsp/transform/fft.h"
#include "dsp/transform/fft_kernels.h"
#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

using tref::cd;

namespace {

// ---- Against the naive DFT, every power of two up to 2^12 ---------------

class FftNaive : public ::testing::TestWithParam<int> {};

TEST_P(FftNaive, ForwardAndInverseMatchTheDefiningSum) {
    const int m = GetParam();
    if (m > 10 && tref::small_target()) GTEST_SKIP() << "naive sums too slow under emulation";
    const std::size_t n = std::size_t(1) << m;
    const auto x = tref::random_cplx(n, 100 + m);
    for (int dir = 0; dir < 2; ++dir) {
        vt::Vec v;
        vt::set_cplx(v, x, 0.5);
        ASSERT_EQ(dspi_fft(v, dir == 0 ? 0 : -7), 0);  // any non-zero value is inverse
        EXPECT_EQ(v->complex, 1);
        EXPECT_EQ(v->points, static_cast<int32_t>(n));
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), tref::naive_dft(x, dir != 0)), 1e-13) << "dir " << dir;
        EXPECT_DOUBLE_EQ(v->delta, 1.0 / (0.5 * static_cast<double>(n)));
    }
}

INSTANTIATE_TEST_SUITE_P(Pow2, FftNaive, ::testing::Range(0, 13));

TEST(Fft, RealInputIsWidenedFirst) {
    const std::size_t n = 64;
    const auto r = tref::random_real(n, 5);
    std::vector<cd> x(r.begin(), r.end());
    vt::Vec v;
    vt::set_real(v, r);
    ASSERT_EQ(dspi_fft(v, 0), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_LT(tref::rel_err(vt::cplx_of(v), tref::naive_dft(x, false)), 1e-13);
}

TEST(Fft, RoundTripsReturnTheInput) {
    const int top = tref::small_target() ? 14 : 16;
    for (int m = 1; m <= top; ++m) {
        const std::size_t n = std::size_t(1) << m;
        const auto x = tref::random_cplx(n, 7 + m);
        vt::Vec v;
        vt::set_cplx(v, x, 0.25);
        ASSERT_EQ(dspi_fft(v, 0), 0);
        ASSERT_EQ(dspi_fft(v, 1), 0);
        EXPECT_LT(tref::rel_err(vt::cplx_of(v), x), 1e-13) << "n " << n;
        EXPECT_DOUBLE_EQ(v->delta, 0.25);
    }
}

// ---- Small cases with known answers -------------------------------------

TEST(Fft, ImpulseAtOneOfLengthEight) {
    vt::Vec v;
    vt::set_cplx(v, {0, 1, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(dspi_fft(v, 0), 0);
    const auto X = vt::cplx_of(v);
    EXPECT_NEAR(X[1].real(), 0.08838834764831845, 1e-16);
    EXPECT_NEAR(X[1].imag(), -0.08838834764831845, 1e-16);
    for (int k = 0; k < 8; ++k) {
        const cd want = std::polar(0.125, -2.0 * M_PI * k / 8.0);
        EXPECT_NEAR(std::abs(X[k] - want), 0.0, 1e-16) << k;
    }
}

TEST(Fft, ConstantGoesToBinZero) {
    vt::Vec v;
    vt::set_real(v, std::vector<double>(32, 3.0), 0.5);
    ASSERT_EQ(dspi_fft(v, 0), 0);
    const auto X = vt::cplx_of(v);
    EXPECT_EQ(X[0], cd(3.0, 0.0));
    for (int k = 1; k < 32; ++k) EXPECT_LT(std::abs(X[k]), 1e-15) << k;
    EXPECT_DOUBLE_EQ(v->delta, 1.0 / 16.0);
}

TEST(Fft, LengthOneKeepsValuesAndStaysReal) {
    vt::Vec v;
    vt::set_real(v, {4.5}, 0.25);
    ASSERT_EQ(dspi_fft(v, 0), 0);
    EXPECT_EQ(v->complex, 0);
    EXPECT_EQ(v->data[0], 4.5);
    EXPECT_EQ(v->delta, 4.0);
}

TEST(Fft, LengthTwo) {
    vt::Vec v;
    vt::set_real(v, {1, 3}, 0.0);
    ASSERT_EQ(dspi_fft(v, 0), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{2, 0}, {-1, 0}}));
    EXPECT_EQ(v->delta, 1e100);
    vt::set_cplx(v, {{1, 2}, {3, -4}});
    ASSERT_EQ(dspi_fft(v, 1), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<cd>{{4, -2}, {-2, 6}}));
}

// Lengths that are not powers of two change nothing, not even past points.
TEST(Fft, BadLengthsLeaveTheRecordUnchanged) {
    for (int32_t n : {0, 3, 6, 12, -4}) {
        for (int cplx = 0; cplx < 2; ++cplx) {
            vt::Vec v;
            v->points = 16;
            v->complex = 1;
            dsp_alloc(v);
            for (int i = 0; i < 32; ++i) v->data[i] = 100.0 + i;
            v->points = n;
            v->complex = cplx;
            v->delta = 0.5;
            EXPECT_EQ(dspi_fft(v, 0), -1);
            EXPECT_EQ(dspi_fft(v, 1), -1);
            EXPECT_EQ(dspi_bitrev(v), -1);
            EXPECT_EQ(dspi_bitrev_scale(v), -1);
            EXPECT_EQ(v->points, n);
            EXPECT_EQ(v->complex, cplx);
            EXPECT_EQ(v->delta, 0.5);
            for (int i = 0; i < 32; ++i) EXPECT_EQ(v->data[i], 100.0 + i) << n;
        }
    }
}

// The transform writes nothing past its 2N doubles.
TEST(Fft, TailPastTheSamplesIsUntouched) {
    vt::Vec v;
    v->points = 40;
    v->complex = 1;
    dsp_alloc(v);
    for (int i = 0; i < 80; ++i) v->data[i] = -9.0;
    const auto x = tref::random_cplx(32, 3);
    v->points = 32;
    for (int i = 0; i < 32; ++i) {
        v->data[2 * i] = x[i].real();
        v->data[2 * i + 1] = x[i].imag();
    }
    ASSERT_EQ(dspi_fft(v, 0), 0);
    for (int i = 64; i < 80; ++i) EXPECT_EQ(v->data[i], -9.0);
}

// ---- Permutations -------------------------------------------------------

TEST(Bitrev, KnownOrders) {
    vt::Vec v;
    vt::set_real(v, {0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(dspi_bitrev(v), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{0, 4, 2, 6, 1, 5, 3, 7}));
    std::vector<double> r16(16);
    for (int i = 0; i < 16; ++i) r16[i] = i;
    vt::set_real(v, r16, 0.5);
    ASSERT_EQ(dspi_bitrev(v), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
    EXPECT_EQ(v->delta, 0.5);
    for (int n : {1, 2}) {
        std::vector<double> r(n, 0.0);
        for (int i = 0; i < n; ++i) r[i] = i + 1;
        vt::set_real(v, r);
        ASSERT_EQ(dspi_bitrev(v), 0);
        EXPECT_EQ(vt::real_of(v), r);
    }
}

TEST(Bitrev, ScaleMultipliesEverySampleOnce) {
    std::vector<cd> x;
    for (int k = 0; k < 8; ++k) x.emplace_back(k, -k);
    vt::Vec v;
    vt::set_cplx(v, x);
    ASSERT_EQ(dspi_bitrev_scale(v), 0);
    const std::vector<double> want = {0, 0.5, 0.25, 0.75, 0.125, 0.625, 0.375, 0.875};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vt::cplx_of(v)[k], cd(want[k], -want[k])) << k;
    // Every size: each sample scaled exactly once, also the fixed points.
    for (int m = 0; m <= 11; ++m) {
        const int n = 1 << m;
        std::vector<double> r(n);
        for (int i = 0; i < n; ++i) r[i] = i;
        vt::set_real(v, r);
        ASSERT_EQ(dspi_bitrev_scale(v), 0);
        std::vector<double> back = vt::real_of(v);
        vt::set_real(v, back);
        ASSERT_EQ(dspi_bitrev(v), 0);
        for (int i = 0; i < n; ++i) ASSERT_EQ(v->data[i], static_cast<double>(i) / n) << n;
    }
}

// ---- Tables, entry by entry --------------------------------------------

uint32_t reverse_bits(uint32_t i, int m) {
    uint32_t r = 0;
    for (int b = 0; b < m; ++b) r |= ((i >> b) & 1u) << (m - 1 - b);
    return r;
}

// The lists hold exactly the indices that move, in pairs (i, r(i)) with the
// smaller index first, and exactly the 2^ceil(m/2) palindromes as fixed
// points, closed by their end marks.
TEST(BitrevTables, ListsHoldEachMovingPairOnceSmallerFirst) {
    for (int m = 0; m <= 12; ++m) {
        const uint32_t n = 1u << m;
        const uint32_t palindromes = 1u << ((m + 1) / 2);
        const int32_t *sw = nullptr, *fx = nullptr;
        ASSERT_TRUE(dsp::bitrev_tables(m, &sw, &fx));
        uint32_t pairs = 0;
        for (; *sw; sw += 2, ++pairs) {
            ASSERT_LT(sw[0], sw[1]) << "m " << m << " pair " << pairs;
            ASSERT_EQ(reverse_bits(sw[0], m), static_cast<uint32_t>(sw[1])) << "m " << m;
        }
        EXPECT_EQ(pairs, (n - palindromes) / 2) << m;
        std::set<int32_t> fixed;
        for (; *fx != dsp::kBitrevEnd; ++fx) fixed.insert(*fx);
        std::set<int32_t> want;
        for (uint32_t i = 0; i < n; ++i)
            if (reverse_bits(i, m) == i) want.insert(static_cast<int32_t>(i));
        EXPECT_EQ(fixed, want) << m;
        EXPECT_EQ(want.size(), palindromes) << m;
    }
}

TEST(BitrevTables, EveryIndexListedOnceWithinCapacity) {
    for (int m = 0; m <= 14; ++m) {
        const uint32_t n = 1u << m;
        const int32_t *sw = nullptr, *fx = nullptr;
        ASSERT_TRUE(dsp::bitrev_tables(m, &sw, &fx));
        std::vector<int> seen(n, 0);
        uint32_t used = 0;
        for (; *sw; sw += 2, used += 2) {
            ASSERT_NE(sw[0], sw[1]);
            ASSERT_EQ(reverse_bits(sw[0], m), static_cast<uint32_t>(sw[1]));
            ++seen[sw[0]];
            ++seen[sw[1]];
        }
        EXPECT_LE(used + 1, n) << m;
        uint32_t fixed = 0;
        for (; *fx != dsp::kBitrevEnd; ++fx, ++fixed) {
            ASSERT_EQ(reverse_bits(*fx, m), static_cast<uint32_t>(*fx));
            ++seen[*fx];
        }
        EXPECT_LE(fixed + 1, 2u * ((1u << (m / 2)) + 1)) << m;
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], 1) << "m " << m << " i " << i;
    }
}

TEST(TwiddleTable, TriplesMatchTheirAngles) {
    for (std::size_t n : {4u, 8u, 16u, 64u, 1024u, 8192u}) {
        const double *t = dsp::twiddle_table(n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(dsp::twiddle_table(n), t);  // cached
        // Up to 256 rotation steps separate an entry from a fresh cos/sin,
        // so a few ulps of drift are expected.
        auto check = [&](std::size_t triple, double phi) {
            const double c = std::cos(phi), s = std::sin(phi);
            EXPECT_NEAR(t[3 * triple], c, 4e-15) << n << " " << triple;
            EXPECT_NEAR(t[3 * triple + 1], -c - s, 8e-15) << n << " " << triple;
            EXPECT_NEAR(t[3 * triple + 2], s - c, 8e-15) << n << " " << triple;
        };
        for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], (i % 3 == 0) ? 1.0 : -1.0);
        const double theta = 2.0 * M_PI / static_cast<double>(n);
        for (std::size_t k = 1; k < n / 4; ++k) {
            check(2 * k, static_cast<double>(k) * theta);
            check(2 * k + 1, static_cast<double>(3 * k) * theta);
        }
        if (n >= 8) {
            const double *q = t + 6 * (n / 8);
            EXPECT_EQ(q[0], 0.7071067811865476);
            EXPECT_EQ(q[1], -1.4142135623730951);
            EXPECT_EQ(q[2], 0.0);
        }
    }
}

// Properties of the table of a length with many rotation restarts: the
// cosine and sine of angle k theta (sine read from the mirror triple
// n/4 - k) drift from the true values by at most one epsilon per rotation
// step since the last fresh cos/sin (k = 1, 257, 513, ..., which are exact);
// each even triple is (c, -c - s, s - c) of its own c and s, its mirror
// shares the sum term and negates the difference term; every odd triple
// T(3k theta) is an exact copy or negation of the even triple of the angle
// it reduces to.
TEST(TwiddleTable, DriftBoundAndSymmetries) {
    for (std::size_t n : {std::size_t(8192), std::size_t(65536)}) {
        const double *t = dsp::twiddle_table(n);
        ASSERT_NE(t, nullptr);
        const double theta = 2.0 * M_PI / static_cast<double>(n);
        const long double theta_l = 2.0L * 3.14159265358979323846264338327950288L / static_cast<long double>(n);
        for (std::size_t k = 1; k < n / 8; ++k) {
            const double *e = t + 6 * k, *m = t + 6 * (n / 4 - k);
            const double c = e[0], s = m[0];
            const std::size_t steps = (k - 1) % 256;
            if (steps == 0) {
                ASSERT_EQ(c, std::cos(static_cast<double>(k) * theta)) << n << " " << k;
                ASSERT_EQ(s, std::sin(static_cast<double>(k) * theta)) << n << " " << k;
            }
            const long double angle = static_cast<long double>(k) * theta_l;
            const double bound = static_cast<double>(steps + 1) * DBL_EPSILON;
            ASSERT_LE(std::fabs(static_cast<double>(c - std::cos(angle))), bound) << n << " " << k;
            ASSERT_LE(std::fabs(static_cast<double>(s - std::sin(angle))), bound) << n << " " << k;
            ASSERT_EQ(e[1], -c - s) << n << " " << k;
            ASSERT_EQ(e[2], s - c) << n << " " << k;
            ASSERT_EQ(m[1], e[1]) << n << " " << k;
            ASSERT_EQ(m[2], -e[2]) << n << " " << k;
        }
        for (std::size_t k = 1; k < n / 4; ++k) {
            const std::size_t k3 = 3 * k;
            const double *o = t + 6 * k + 3;
            if (k3 < n / 4) {  // 3k theta itself
                const double *e = t + 6 * k3;
                EXPECT_TRUE(o[0] == e[0] && o[1] == e[1] && o[2] == e[2]) << n << " " << k;
            } else if (k3 < n / 2) {  // pi - 3k theta
                const double *e = t + 6 * (n / 2 - k3);
                EXPECT_TRUE(o[0] == -e[0] && o[1] == -e[2] && o[2] == -e[1]) << n << " " << k;
            } else {  // 3k theta - pi
                const double *e = t + 6 * (k3 - n / 2);
                EXPECT_TRUE(o[0] == -e[0] && o[1] == -e[1] && o[2] == -e[2]) << n << " " << k;
            }
        }
    }
}

// ---- Caches ---------------------------------------------------------------

TEST(FftCache, RepeatedTransformsAllocateNothing) {
    dsp_lib_alloc(tref::counting_alloc, nullptr);
    dsp_lib_realloc(tref::counting_realloc, nullptr);
    {
        vt::Vec v;
        vt::set_cplx(v, tref::random_cplx(1024, 1));
        ASSERT_EQ(dspi_fft(v, 0), 0);
        const double *tw = dsp::twiddle_table(1024);
        tref::alloc_count() = 0;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(dspi_fft(v, i & 1), 0);
            ASSERT_EQ(dspi_bitrev(v), 0);
        }
        EXPECT_EQ(tref::alloc_count(), 0);
        EXPECT_EQ(dsp::twiddle_table(1024), tw);
    }
    dsp_lib_alloc(nullptr, nullptr);
    dsp_lib_realloc(nullptr, nullptr);
}

TEST(FftCache, FreeInternalThenTransformRebuildsTheTables) {
    const auto x = tref::random_cplx(256, 2);
    vt::Vec a, b;
    vt::set_cplx(a, x);
    vt::set_cplx(b, x);
    ASSERT_EQ(dspi_fft(a, 0), 0);
    ASSERT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(dsp_free_internal(), 0);  // twice is harmless
    ASSERT_EQ(dspi_fft(b, 0), 0);
    ASSERT_EQ(std::memcmp(a->data, b->data, 512 * sizeof(double)), 0);
    ASSERT_EQ(dspi_fft(a, 1), 0);
    EXPECT_LT(tref::rel_err(vt::cplx_of(a), x), 1e-14);
}

// ---- Vector and scalar paths agree bit for bit -------------------------

// A transform the instruction-set tests run: its name in failure messages,
// the kind of input it gets and the call.
struct IsaOp {
    const char *name;
    bool real_input;
    int32_t (*run)(dsp_vec *);
};

const IsaOp kForwardFft{"forward FFT", false, [](dsp_vec *v) { return dspi_fft(v, 0); }};
const IsaOp kInverseFft{"inverse FFT", false, [](dsp_vec *v) { return dspi_fft(v, 1); }};
const IsaOp kRealFft{"real FFT", true, dspi_rfft};
const IsaOp kIsaOps[] = {
    kForwardFft,
    kInverseFft,
    {"bit reversal", false, dspi_bitrev},
    {"scaled bit reversal of a real record", true, dspi_bitrev_scale},
    {"scaled bit reversal", false, dspi_bitrev_scale},
    kRealFft,
    {"bit reversal of a real record", true, dspi_bitrev},
};

// The samples of op on x (complex input) or r (real input) under every
// instruction set up to best, selected in turn.
std::vector<std::vector<double>> under_every_isa(const IsaOp &op, const std::vector<cd> &x,
                                                 const std::vector<double> &r, dsp::FftIsa best) {
    std::vector<std::vector<double>> results;
    for (int isa = 0; isa <= static_cast<int>(best); ++isa) {
        dsp::fft_select_isa(static_cast<dsp::FftIsa>(isa));
        vt::Vec v;
        if (op.real_input)
            vt::set_real(v, r);
        else
            vt::set_cplx(v, x);
        EXPECT_EQ(op.run(v), 0) << op.name;
        const std::size_t need = static_cast<std::size_t>(v->complex ? 2 * v->points : v->points);
        results.emplace_back(v->data, v->data + need);
    }
    dsp::fft_select_isa(best);
    return results;
}

TEST(FftIsa, EveryInstructionSetGivesTheScalarBits) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    for (int m = 0; m <= 16; ++m) {
        const std::size_t n = std::size_t(1) << m;
        const auto x = tref::random_cplx(n, 900 + m);
        const auto r = tref::random_real(n, 700 + m);
        for (const IsaOp &op : kIsaOps) {
            const auto results = under_every_isa(op, x, r, best);
            for (std::size_t i = 1; i < results.size(); ++i)
                ASSERT_EQ(std::memcmp(results[0].data(), results[i].data(), results[0].size() * sizeof(double)), 0)
                    << op.name << " 2^" << m << ", instruction set " << i;
        }
    }
}

// Butterflies of blocks beyond the laid twiddle copies read the table
// itself: the first complex length with such a block, on every instruction
// set.  (Real butterflies always have copies: kRealLaidMax is the longest
// real transform done in real stages.)
TEST(FftIsa, TransformsPastTheLaidCopiesGiveTheScalarBits) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    if (best == dsp::FftIsa::Scalar) GTEST_SKIP() << "one instruction set";
    const std::size_t n = 2 * dsp::kLaidMax;
    const auto x = tref::random_cplx(n, 4141);
    for (const IsaOp &op : {kForwardFft, kInverseFft}) {
        const auto results = under_every_isa(op, x, {}, best);
        for (std::size_t i = 1; i < results.size(); ++i)
            ASSERT_EQ(std::memcmp(results[0].data(), results[i].data(), results[0].size() * sizeof(double)), 0)
                << op.name << " of " << n << " points, instruction set " << i;
    }
}

// ---- The reference arithmetic, written out apart from the kernels --------
//
// The operations every instruction set must perform on each value, in their
// order: the split-radix decimation in frequency block by block (sample j
// of a block of L with quarter q: a + d, c + e, then u and v of a - d and
// c - e rotated by the three-multiplication product with the table's
// triples of w^j and w^3j), the 2-point butterflies, and the bit-reversed
// order with the forward 1/N applied to every value on the way.  Any
// reorganisation of the walk, the leaves or the permutation has to give
// these bits.
void ref_rotate(double &x, double &y, const double *t, bool inv) {
    const double k1 = (x + y) * t[0];
    const double re = k1 + t[inv ? 1 : 2] * y;
    const double im = k1 + t[inv ? 2 : 1] * x;
    x = re;
    y = im;
}

void ref_block(double *x, std::size_t L, const double *tw, std::size_t n, bool inv) {
    if (L == 2) {
        const double ar = x[0], ai = x[1];
        x[0] = ar + x[2];
        x[1] = ai + x[3];
        x[2] = ar - x[2];
        x[3] = ai - x[3];
    }
    if (L < 4) return;
    const std::size_t q = L / 4;
    for (std::size_t j = 0; j < q; ++j) {
        double *a = x + 2 * j, *c = a + 2 * q, *d = a + 4 * q, *e = a + 6 * q;
        const double t1r = a[0] - d[0], t1i = a[1] - d[1], t2r = c[0] - e[0], t2i = c[1] - e[1];
        a[0] = a[0] + d[0];
        a[1] = a[1] + d[1];
        c[0] = c[0] + e[0];
        c[1] = c[1] + e[1];
        double ur = t1r + t2i, ui = t1i - t2r, vr = t1r - t2i, vi = t1i + t2r;
        if (inv) {
            ur = t1r - t2i;
            ui = t1i + t2r;
            vr = t1r + t2i;
            vi = t1i - t2r;
        }
        if (j > 0) {
            const double *t = tw + 6 * j * (n / L);
            ref_rotate(ur, ui, t, inv);
            ref_rotate(vr, vi, t + 3, inv);
        }
        d[0] = ur;
        d[1] = ui;
        e[0] = vr;
        e[1] = vi;
    }
    ref_block(x, L / 2, tw, n, inv);
    ref_block(x + L, L / 4, tw, n, inv);
    ref_block(x + L + L / 2, L / 4, tw, n, inv);
}

// The forward transform's scale is f (1/N unless given).
std::vector<double> ref_fft(const std::vector<cd> &in, bool inv, double f = 0.0) {
    const std::size_t n = in.size();
    std::vector<double> x(reinterpret_cast<const double *>(in.data()),
                          reinterpret_cast<const double *>(in.data()) + 2 * n);
    ref_block(x.data(), n, dsp::twiddle_table(n), n, inv);
    const int m = dsp::log2_exact(n);
    if (f == 0.0) f = 1.0 / static_cast<double>(n);
    std::vector<double> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = reverse_bits(static_cast<uint32_t>(i), m);
        out[2 * i] = inv ? x[2 * r] : x[2 * r] * f;
        out[2 * i + 1] = inv ? x[2 * r + 1] : x[2 * r + 1] * f;
    }
    return out;
}

TEST(FftIsa, EveryInstructionSetGivesTheBitsOfTheReferenceArithmetic) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    const int top = tref::small_target() ? 14 : 17;
    for (int m = 2; m <= top; ++m) {
        const std::size_t n = std::size_t(1) << m;
        const auto x = tref::random_cplx(n, 1300 + m);
        for (int inv = 0; inv < 2; ++inv) {
            const auto want = ref_fft(x, inv != 0);
            const auto results = under_every_isa(inv ? kInverseFft : kForwardFft, x, {}, best);
            for (std::size_t i = 0; i < results.size(); ++i)
                ASSERT_EQ(std::memcmp(want.data(), results[i].data(), want.size() * sizeof(double)), 0)
                    << "2^" << m << " inverse " << inv << ", instruction set " << i;
        }
    }
}

// The real-input counterpart: the scaled bit reversal of the real values,
// then the real split-radix decimation in time block by block on those
// values in place (the half and the quarters first, then the block: its
// head, the quarter point with sqrt(1/2) applied directly, and element j
// taking Z1[j] and Z3[j] of the quarters rotated by conj w^j and conj w^3j
// with the three-multiplication product), the result halfcomplex (re k at
// k, im k at L - k) and read out as the n/2 + 1 bins.  However the kernels
// lay the values out (in place, in the upper half, unpermuted, bins
// written by the top butterfly), these are the bits.
void ref_real_block(double *x, std::size_t L, const double *tw, std::size_t n) {
    if (L == 2) {
        const double a = x[0];
        x[0] = a + x[1];
        x[1] = a - x[1];
    }
    if (L < 4) return;
    ref_real_block(x, L / 2, tw, n);
    ref_real_block(x + L / 2, L / 4, tw, n);
    ref_real_block(x + 3 * L / 4, L / 4, tw, n);
    const std::size_t q = L / 4, e = L / 8;
    const double s0 = x[3 * q] + x[2 * q];
    x[3 * q] = x[3 * q] - x[2 * q];
    x[2 * q] = x[0] - s0;
    x[0] = x[0] + s0;
    if (q == 1) return;
    const double h = 0.7071067811865476;
    const double s1 = (x[2 * q + e] + x[3 * q + e]) * h, s2 = (x[2 * q + e] - x[3 * q + e]) * h;
    x[3 * q + e] = x[q + e] - s1;
    x[2 * q + e] = -x[q + e] - s1;
    x[q + e] = x[e] - s2;
    x[e] = x[e] + s2;
    for (std::size_t j = 1; j < e; ++j) {
        const double *t = tw + 6 * j * (n / L);
        double z1r = x[2 * q + j], z1i = x[3 * q - j], z3r = x[3 * q + j], z3i = x[4 * q - j];
        ref_rotate(z1r, z1i, t, false);
        ref_rotate(z3r, z3i, t + 3, false);
        const double er = x[j], ei = x[2 * q - j], fr = x[q - j], fi = x[q + j];
        const double sr = z1r + z3r, si = z1i + z3i, dr = z1r - z3r, di = z1i - z3i;
        x[j] = er + sr;
        x[2 * q - j] = er - sr;
        x[q - j] = fr - di;
        x[q + j] = fr + di;
        x[2 * q + j] = si - ei;
        x[4 * q - j] = ei + si;
        x[3 * q + j] = fi - dr;
        x[3 * q - j] = -fi - dr;
    }
}

// From kRealPackedFrom: the complex reference on the n/2 values z[j] =
// x[2j] + i x[2j+1] with the scale 1/(2n), then each bin k = 1 .. n/4 - 1
// and its mirror n/2 - k from a = Z[k], b = Z[n/2 - k]: E = a + conj b, O
// = (a - conj b) / i as (ai + bi, br - ar), bin k = E + P and bin n/2 - k =
// conj(E - P) with P = w^k O by the three-multiplication product.  For k
// <= n/8 the triple is that of w^k in the length-n table; above, with j =
// n/4 - k, the product is taken as -i conj(w^j conj O): the triple of w^j
// on (ai + bi, ar - br), then P = (-im, -re).  Bins 0 and n/2 are Z[0]'s
// re + im and re - im doubled, bin n/4 is conj Z[n/4] doubled.
std::vector<double> ref_rfft_packed(const std::vector<double> &r) {
    const std::size_t n = r.size(), h = n / 2;
    std::vector<cd> z(h);
    for (std::size_t j = 0; j < h; ++j) z[j] = cd(r[2 * j], r[2 * j + 1]);
    std::vector<double> x = ref_fft(z, false, 0.5 / static_cast<double>(n));
    x.resize(n + 2);
    const double *tw = dsp::twiddle_table(n);
    std::vector<double> out(n + 2);
    for (std::size_t k = 1; k < n / 4; ++k) {
        const double ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * (h - k)], bi = x[2 * (h - k) + 1];
        const double er = ar + br, ei = ai - bi;
        double pr, pi;
        if (k <= n / 8) {
            pr = ai + bi;
            pi = br - ar;
            ref_rotate(pr, pi, tw + 6 * k, false);
        } else {
            double ur = ai + bi, ui = ar - br;
            ref_rotate(ur, ui, tw + 6 * (n / 4 - k), false);
            pr = -ui;
            pi = -ur;
        }
        out[2 * k] = er + pr;
        out[2 * k + 1] = ei + pi;
        out[2 * (h - k)] = er - pr;
        out[2 * (h - k) + 1] = pi - ei;
    }
    const double r0 = x[0] + x[0], i0 = x[1] + x[1];
    out[0] = r0 + i0;
    out[n] = r0 - i0;
    out[n / 2] = x[n / 2] + x[n / 2];
    out[n / 2 + 1] = -(x[n / 2 + 1] + x[n / 2 + 1]);
    return out;
}

std::vector<double> ref_rfft(const std::vector<double> &r) {
    const std::size_t n = r.size();
    if (n >= dsp::kRealPackedFrom) return ref_rfft_packed(r);
    const int m = dsp::log2_exact(n);
    const double f = 1.0 / static_cast<double>(n);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = r[reverse_bits(static_cast<uint32_t>(i), m)] * f;
    ref_real_block(x.data(), n, dsp::twiddle_table(n), n);
    std::vector<double> out(n + 2, 0.0);
    for (std::size_t k = 0; k <= n / 2; ++k) out[2 * k] = x[k];
    for (std::size_t k = 1; k < n / 2; ++k) out[2 * k + 1] = x[n - k];
    return out;
}

TEST(FftIsa, EveryInstructionSetGivesTheRealBitsOfTheReferenceArithmetic) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    const int top = tref::small_target() ? 14 : 20;
    for (int m = 2; m <= top; ++m) {
        const auto r = tref::random_real(std::size_t(1) << m, 1500 + m);
        const auto want = ref_rfft(r);
        const auto results = under_every_isa(kRealFft, {}, r, best);
        for (std::size_t i = 0; i < results.size(); ++i)
            ASSERT_EQ(std::memcmp(want.data(), results[i].data(), want.size() * sizeof(double)), 0)
                << "2^" << m << ", instruction set " << i;
    }
}

// From kRealTopBinsFrom the real transform's top butterfly writes the
// bins itself, from kRealUnpermutedFrom the AVX2 leaves read the record
// before its permutation, and from kRealPackedFrom the values are
// transformed as packed complex ones: the ends of those ranges on every
// instruction set.
TEST(FftIsa, RealTransformsOfEveryKernelPathGiveTheScalarBits) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    if (best == dsp::FftIsa::Scalar) GTEST_SKIP() << "one instruction set";
    for (const std::size_t n :
         {dsp::kRealTopBinsFrom, dsp::kRealUnpermutedFrom, dsp::kRealPackedFrom / 2, dsp::kRealPackedFrom}) {
        const auto r = tref::random_real(n, 4343);
        const auto results = under_every_isa(kRealFft, {}, r, best);
        for (std::size_t i = 1; i < results.size(); ++i)
            ASSERT_EQ(std::memcmp(results[0].data(), results[i].data(), results[0].size() * sizeof(double)), 0)
                << n << " points, instruction set " << i;
    }
}

// The transforms with a product folded into the permutation (chirp-z path)
// give the bits of the plain transform followed by the products, on every
// instruction set and on both sides of the size where the fold stops.
TEST(FftIsa, FoldedProductsGiveTheBitsOfTransformThenProduct) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    const int top = tref::small_target() ? 12 : 17;
    for (int m = 2; m <= top; ++m) {
        const std::size_t n = std::size_t(1) << m;
        const auto x = tref::random_cplx(n, 300 + m), y = tref::random_cplx(n, 500 + m);
        const std::vector<double> yd(reinterpret_cast<const double *>(y.data()),
                                     reinterpret_cast<const double *>(y.data()) + 2 * n);
        dsp::FftTables t;
        ASSERT_TRUE(dsp::fft_tables(n, &t));
        for (int isa = 0; isa <= static_cast<int>(best); ++isa) {
            dsp::fft_select_isa(static_cast<dsp::FftIsa>(isa));
            for (int inverse = 0; inverse < 2; ++inverse) {
                const std::size_t keep = inverse ? n : n / 2 + 1;
                vt::Vec plain, folded;
                vt::set_cplx(plain, x);
                vt::set_cplx(folded, x);
                ASSERT_EQ(dspi_fft(plain, inverse), 0);
                for (std::size_t i = 0; i < keep; ++i)
                    dsp::cmul_one(plain->data + 2 * i, plain->data + 2 * i, yd.data() + 2 * i);
                if (inverse)
                    dsp::fft_inverse_times(folded->data, t, yd.data());
                else
                    dsp::fft_forward_times(folded->data, t, yd.data(), keep);
                ASSERT_EQ(std::memcmp(plain->data, folded->data, 2 * keep * sizeof(double)), 0)
                    << "n " << n << " inverse " << inverse << " isa " << isa;
            }
        }
    }
    dsp::fft_select_isa(best);
}

}  // namespace
