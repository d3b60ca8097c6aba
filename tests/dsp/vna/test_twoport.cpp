// Two-port correction against the twelve-term model; matrix inversion,
// products and the storage pool.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstring>

#include "cx_util.h"
#include "dsp/verira.h"
#include "dsp/vna/matrix.h"

namespace {

using vnat::at;
using vnat::cd;
using vnat::raw;

// Error terms and device of one random two-port set-up, with the readings
// the twelve-term model gives for it.
struct TwoPort {
    int n;
    // Order S11, S12, S21, S22 in every group, as Correct2Port takes them.
    std::array<std::vector<cd>, 4> track, match, offset, device, meas;
    explicit TwoPort(int points, unsigned seed) : n(points) {
        std::mt19937 gen(seed);
        for (int e = 0; e < 4; ++e) {
            track[e] = vnat::random_cx(n, gen, 0.3);
            // The real part stays above 0.68, because the correction divides by the tracking
            // terms.
            for (cd &t : track[e]) t += 0.9;
            match[e] = vnat::random_cx(n, gen, 0.25);
            offset[e] = vnat::random_cx(n, gen, 0.05);
            device[e] = vnat::random_cx(n, gen, 0.9);
            meas[e].resize(n);
        }
        for (int i = 0; i < n; ++i) {
            const cd s11 = device[0][i], s12 = device[1][i], s21 = device[2][i], s22 = device[3][i];
            const cd ds = s11 * s22 - s12 * s21;
            // The match group follows the S-parameter order of the readings, not the forward and
            // reverse order of the terms: index 0 is the forward source match, 1 the reverse load
            // match, 2 the forward load match and 3 the reverse source match. Swapping 1 and 2
            // would still compile and give wrong results.
            const cd esf = match[0][i], elr = match[1][i], elf = match[2][i], esr = match[3][i];
            // The forward denominator df belongs to the readings of S11 and S21, the reverse one
            // dr to S22 and S12. That is why the readings are filled in the order 0, 2, 3, 1.
            const cd df = 1.0 - esf * s11 - elf * s22 + esf * elf * ds;
            const cd dr = 1.0 - esr * s22 - elr * s11 + esr * elr * ds;
            meas[0][i] = offset[0][i] + track[0][i] * (s11 - elf * ds) / df;
            meas[2][i] = offset[2][i] + track[2][i] * s21 / df;
            meas[3][i] = offset[3][i] + track[3][i] * (s22 - elr * ds) / dr;
            meas[1][i] = offset[1][i] + track[1][i] * s12 / dr;
        }
    }
};

// Owns interleaved copies of the four arrays of a group. The pointers from p and w refer to these
// copies and are valid only while the object lives.
struct Raw4 {
    std::array<std::vector<double>, 4> a;
    explicit Raw4(const std::array<std::vector<cd>, 4> &v) {
        for (int e = 0; e < 4; ++e) a[e] = raw(v[e]);
    }
    const double *p(int e) const { return a[e].data(); }
    double *w(int e) { return a[e].data(); }
};

// Passes the groups in the order tracking, match, offset, readings, outputs. Without isolation the
// S12 and S21 offsets, the leakage terms, go in as null; the two directivities are still passed.
int32_t correct(const TwoPort &t, Raw4 &out, int32_t start, int32_t end, bool isolation = true) {
    const Raw4 tr(t.track), ma(t.match), of(t.offset), me(t.meas);
    return Correct2Port(tr.p(0), tr.p(1), tr.p(2), tr.p(3), ma.p(0), ma.p(1), ma.p(2), ma.p(3), of.p(0),
                        isolation ? of.p(1) : nullptr, isolation ? of.p(2) : nullptr, of.p(3), me.p(0), me.p(1),
                        me.p(2), me.p(3), out.w(0), out.w(1), out.w(2), out.w(3), start, end);
}

TEST(Correct2Port, RecoversDeviceFromTwelveTermReadings) {
    const TwoPort t(30, 11);
    Raw4 out(t.device);
    // The copy of the device only gave the arrays their size. It is cleared because it already
    // holds the expected answer, and a call that wrote nothing would otherwise pass.
    for (auto &v : out.a) std::fill(v.begin(), v.end(), 0.0);
    EXPECT_EQ(correct(t, out, 0, t.n), t.n);
    const char *names[4] = {"S11", "S12", "S21", "S22"};
    for (int e = 0; e < 4; ++e)
        for (int i = 0; i < t.n; ++i) vnat::expect_near(at(out.a[e], i), t.device[e][i], 1e-11, names[e], i);
}

// The closed form of the correction on readings that are not from a model.
TEST(Correct2Port, MatchesClosedForm) {
    TwoPort t(20, 12);
    std::mt19937 gen(13);
    for (int e = 0; e < 4; ++e) t.meas[e] = vnat::random_cx(t.n, gen);
    Raw4 out(t.meas);
    correct(t, out, 0, t.n);
    for (int i = 0; i < t.n; ++i) {
        // Each reading is freed of its offset and tracking first. Note the letters: b is the S21
        // reading, at index 2, and c the S12 reading, at index 1. With all match terms zero den is
        // 1 and the four results are just a, b, c and d.
        const cd a = (t.meas[0][i] - t.offset[0][i]) / t.track[0][i];
        const cd c = (t.meas[1][i] - t.offset[1][i]) / t.track[1][i];
        const cd b = (t.meas[2][i] - t.offset[2][i]) / t.track[2][i];
        const cd d = (t.meas[3][i] - t.offset[3][i]) / t.track[3][i];
        const cd esf = t.match[0][i], elr = t.match[1][i], elf = t.match[2][i], esr = t.match[3][i];
        const cd den = (1.0 + a * esf) * (1.0 + d * esr) - b * c * elf * elr;
        vnat::expect_near(at(out.a[0], i), (a * (1.0 + d * esr) - b * c * elf) / den, 1e-11, "S11", i);
        vnat::expect_near(at(out.a[2], i), b * (1.0 + d * (esr - elf)) / den, 1e-11, "S21", i);
        vnat::expect_near(at(out.a[1], i), c * (1.0 + a * (esf - elr)) / den, 1e-11, "S12", i);
        vnat::expect_near(at(out.a[3], i), (d * (1.0 + a * esf) - b * c * elr) / den, 1e-11, "S22", i);
    }
}

TEST(Correct2Port, IdealTermsAndNullIsolation) {
    TwoPort t(5, 14);
    // Tracking 1 and zero match and offset terms make the denominator 1, so each S-parameter
    // equals its reading exactly. A null isolation array has to act like the zero offsets used
    // here.
    for (int e = 0; e < 4; ++e) {
        t.track[e].assign(t.n, 1.0);
        t.match[e].assign(t.n, 0.0);
        t.offset[e].assign(t.n, 0.0);
    }
    Raw4 out(t.meas), out_null(t.meas);
    correct(t, out, 0, t.n);
    correct(t, out_null, 0, t.n, false);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(out.a[e], raw(t.meas[e]));
        EXPECT_EQ(out_null.a[e], raw(t.meas[e]));
    }
}

TEST(Correct2Port, RefusalsRangesAndOptionalOutputs) {
    const TwoPort t(6, 15);
    const Raw4 tr(t.track), ma(t.match), of(t.offset), me(t.meas);
    std::vector<double> o11(12, 3.0), o22(12, 3.0);
    // Forward directivity missing: nothing written.
    EXPECT_EQ(
        Correct2Port(tr.p(0), tr.p(1), tr.p(2), tr.p(3), ma.p(0), ma.p(1), ma.p(2), ma.p(3), nullptr, of.p(1), of.p(2),
                     of.p(3), me.p(0), me.p(1), me.p(2), me.p(3), o11.data(), nullptr, nullptr, o22.data(), 0, 6),
        0);
    EXPECT_EQ(o11, std::vector<double>(12, 3.0));
    EXPECT_EQ(
        Correct2Port(tr.p(0), tr.p(1), tr.p(2), tr.p(3), ma.p(0), ma.p(1), ma.p(2), ma.p(3), of.p(0), of.p(1), of.p(2),
                     of.p(3), me.p(0), me.p(1), me.p(2), me.p(3), o11.data(), nullptr, nullptr, o22.data(), 4, 2),
        -2);
    // Only points 2 and 3 are processed, and the null S12 and S21 outputs are skipped while the
    // other two are still written. Points 1 and 4, just outside the range, must keep their fill of
    // 3.0.
    EXPECT_EQ(
        Correct2Port(tr.p(0), tr.p(1), tr.p(2), tr.p(3), ma.p(0), ma.p(1), ma.p(2), ma.p(3), of.p(0), of.p(1), of.p(2),
                     of.p(3), me.p(0), me.p(1), me.p(2), me.p(3), o11.data(), nullptr, nullptr, o22.data(), 2, 4),
        2);
    EXPECT_EQ(at(o11, 1), cd(3.0, 3.0));
    EXPECT_NEAR(at(o11, 2).real(), t.device[0][2].real(), 1e-11);
    EXPECT_NEAR(at(o22, 3).imag(), t.device[3][3].imag(), 1e-11);
    EXPECT_EQ(at(o22, 4), cd(3.0, 3.0));
}

TEST(Correct2Port, SingularPointGivesNaN) {
    TwoPort t(2, 16);
    // Point 0: 1 + a Esf = 0 and c Elr = 0 make the first row of Y zero.
    t.match[1][0] = 0.0;
    // This is a = (reading - offset) / track = -1 / Esf solved for the reading. With Elr also
    // zero, the denominator (1 + a Esf)(1 + d Esr) - b c Elf Elr loses both its terms, and all
    // four results depend on it.
    t.meas[0][0] = t.offset[0][0] - t.track[0][0] / t.match[0][0];
    Raw4 out(t.meas);
    correct(t, out, 0, 2);
    for (int e = 0; e < 4; ++e) {
        EXPECT_TRUE(vnat::is_nan(at(out.a[e], 0))) << e;
        EXPECT_NEAR(at(out.a[e], 1).real(), t.device[e][1].real(), 1e-11) << e;
    }
}

TEST(Invert, KnownInverses) {
    auto diag = raw({2.0, 0.0, 0.0, 4.0});
    EXPECT_EQ(invert(diag.data(), 2), 1);
    EXPECT_EQ(diag, raw({0.5, 0.0, 0.0, 0.25}));
    // The first pivot is zero, so this matrix cannot be inverted without a row exchange.
    auto swap = raw({0.0, 1.0, 1.0, 0.0});
    EXPECT_EQ(invert(swap.data(), 2), 1);
    EXPECT_EQ(swap, raw({0.0, 1.0, 1.0, 0.0}));
    // A permutation that needs two row exchanges: its inverse is its transpose.
    auto cyc = raw({0.0, 0.0, cd(0, 1), 1.0, 0.0, 0.0, 0.0, 2.0, 0.0});
    EXPECT_EQ(invert(cyc.data(), 3), 1);
    // Each entry moves to its transposed place and becomes its reciprocal: the j at row 0, column
    // 2 turns into 1 / j = -j at row 2, column 0, and the 2 at row 2, column 1 into 0.5.
    EXPECT_EQ(cyc, raw({0.0, 1.0, 0.0, 0.0, 0.0, 0.5, cd(0, -1), 0.0, 0.0}));
    auto same = raw({5.0});
    // A size of zero or less counts as an empty matrix: success, with the array untouched.
    EXPECT_EQ(invert(same.data(), 0), 1);
    EXPECT_EQ(invert(same.data(), -3), 1);
    EXPECT_EQ(same, raw({5.0}));
}

TEST(Invert, SingularLeavesArray) {
    const auto sing = raw({1.0, 2.0, 2.0, 4.0});
    auto a = sing;
    EXPECT_EQ(invert(a.data(), 2), 0);
    EXPECT_EQ(a, sing);
    // Mathematically this matrix has an inverse, but a pivot of 1e-13 is below the threshold and
    // counts as zero. The caller's array must be unchanged after a refusal, so a result may be
    // stored only once every pivot has been accepted.
    const auto tiny = raw({1e-13, 0.0, 0.0, 1.0});
    a = tiny;
    EXPECT_EQ(invert(a.data(), 2), 0);
    EXPECT_EQ(a, tiny);
    EXPECT_EQ(invert(nullptr, 2), 0);
}

// A times its inverse is the identity, for random complex matrices.
TEST(Invert, RandomMatricesAndControlWord) {
    std::mt19937 gen(17);
    const uint32_t saved = get_fpscr();
    for (int n : {1, 3, 6, 20}) {
        const auto a = vnat::random_cx(n * n, gen);
        auto inv = raw(a);
        const uint32_t word = (saved & ~0xC0009Fu) | 0x800000u;  // downward, flags clear
        set_fpscr(word);
        EXPECT_EQ(invert(inv.data(), n), 1);
        EXPECT_EQ(get_fpscr(), word);
        // The product below is formed in the original rounding mode, not in the downward mode set
        // for the call. Both matrices are stored by rows, and the tolerance grows with n because
        // each entry sums n products.
        set_fpscr(saved);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                cd s = 0;
                for (int k = 0; k < n; ++k) s += a[i * n + k] * at(inv, k * n + j);
                vnat::expect_near(s, i == j ? 1.0 : 0.0, 1e-10 * n, "identity", i * n + j);
            }
    }
}

// Every way out of invert, early ones included, leaves the caller's
// rounding and flags as they were (the elimination itself raises inexact
// and, for the NaN entry, invalid).
struct InvertExit {
    const char *name;
    std::vector<cd> a;
    int32_t n, ret;
};

TEST(Invert, EveryExitLeavesControlWordAsFound) {
    const double nan = std::nan("");
    // The cases leave the elimination at different depths. In the three-row one the last row is
    // the sum of the first two (3 + 1 = 4, 1 + 7 = 8, 2 + 5 = 7), so two pivots succeed and the
    // third vanishes. The null case has a positive size, unlike the empty one, and so fails.
    const InvertExit cases[] = {
        {"inverted", {3.0, cd(1, 2), 0.5, 7.0}, 2, 1},
        {"singular_at_first_pivot", {0.0, 1.0, 0.0, 2.0}, 2, 0},
        {"singular_after_two_pivots", {3.0, 1.0, 2.0, 1.0, 7.0, 5.0, 4.0, 8.0, 7.0}, 3, 0},
        {"pivot_below_threshold", {1.0, 0.0, 0.0, 1e-13}, 2, 0},
        {"nan_entry", {cd(nan, 0), 1.0, 1.0, nan}, 2, 0},
        {"empty", {}, 0, 1},
        {"null", {}, 2, 0},
    };
    const uint32_t saved = get_fpscr();
    for (const InvertExit &c : cases) {
        auto a = raw(c.a);
        const uint32_t word = (saved & ~0xC0009Fu) | 0x400000u;  // upward, flags clear
        set_fpscr(word);
        const int32_t ret = invert(c.a.empty() ? nullptr : a.data(), c.n);
        // The word and the flags are read straight after the call, before the saved word is put
        // back, as that would overwrite both.
        const uint32_t after = get_fpscr();
        const int raised = fetestexcept(FE_ALL_EXCEPT);
        set_fpscr(saved);
        EXPECT_EQ(ret, c.ret) << c.name;
        EXPECT_EQ(after, word) << c.name;
        EXPECT_EQ(raised, 0) << c.name;
        if (c.ret == 0 && !c.a.empty()) {  // unchanged, bit for bit (NaN included)
            // Bytes are compared because NaN is unequal to itself, so comparing the vectors with
            // == would fail on the NaN case even when nothing had changed.
            const auto want = raw(c.a);
            EXPECT_EQ(std::memcmp(a.data(), want.data(), a.size() * sizeof(double)), 0) << c.name;
        }
    }
}

TEST(MatrixMult, ShapesAndColumnOrder) {
    const auto first = raw({1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    const auto second = raw({1.0, cd(0, 1), 2.0, 3.0});
    std::vector<double> out(14, 9.0);
    // 2 x 3 times 3 x 1: inner dimension above the row count.
    EXPECT_EQ(MatrixMult(first.data(), second.data(), out.data(), 2, 3, 1), -1);
    EXPECT_EQ(out, std::vector<double>(14, 9.0));
    // 3 x 2 times 2 x 2, written column by column.
    EXPECT_EQ(MatrixMult(first.data(), second.data(), out.data(), 3, 2, 2), 6);
    // The inputs are stored by rows but the product by columns, so element (i, j) is at j * 3 + i.
    // For example, (0, 1) is 1 * j + 2 * 3 = 6 + j and is stored as point 3. The return value 6 is
    // the number of elements written, and out[12] is the first double past them.
    const cd f[3][2] = {{1, 2}, {3, 4}, {5, 6}}, s[2][2] = {{1, cd(0, 1)}, {2, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(at(out, j * 3 + i), f[i][0] * s[0][j] + f[i][1] * s[1][j]);
    EXPECT_EQ(out[12], 9.0);
    EXPECT_EQ(MatrixMult(first.data(), second.data(), out.data(), -1, 1, 1), -1);
    EXPECT_EQ(MatrixMult(first.data(), second.data(), out.data(), 3, 1, -2), -1);
    EXPECT_EQ(MatrixMult(first.data(), second.data(), out.data(), 0, 0, 4), 0);
    EXPECT_EQ(MatrixMult(nullptr, second.data(), out.data(), 2, 1, 1), -1);
}

// The internal toolkit: copy on write, pooled reuse of blocks of the same
// shape, and an empty pool once no matrix is live.
TEST(MatrixPool, SharingPoolingAndRelease) {
    using namespace dsp::vna;
    // The counts cover all matrices in the process, so the numbers below hold only if nothing is
    // live at the start.
    ASSERT_EQ(matrix_live_blocks(), 0);
    Matrix a, b[5];
    ASSERT_TRUE(matrix_create(a, 2, 2));
    EXPECT_EQ(matrix_elements(a)[3].re, 0.0);  // fresh blocks are zero
    ASSERT_TRUE(matrix_set(a, 1, 0, {7.0, 1.0}));
    // Sharing copies no elements; both handles use one block until the write through s gives it a
    // block of its own, which makes two live blocks. Element (1, 0) of a 2 x 2 matrix is index 2.
    Matrix s = matrix_share(a);
    ASSERT_TRUE(matrix_set(s, 1, 0, {8.0, 0.0}));  // copied before the write
    EXPECT_EQ(matrix_elements(a)[2].re, 7.0);
    EXPECT_EQ(matrix_elements(s)[2].re, 8.0);
    EXPECT_EQ(matrix_live_blocks(), 2);
    const dsp::Cx *old = matrix_elements(s);
    matrix_release(s);
    EXPECT_EQ(matrix_pooled_blocks(), 1);
    Matrix again;
    // A reused block is not cleared, unlike a fresh one, so code that creates a matrix must not
    // count on zeros.
    ASSERT_TRUE(matrix_create(again, 2, 2));
    EXPECT_EQ(matrix_elements(again), old);  // the pooled block, contents kept
    EXPECT_EQ(matrix_elements(again)[2].re, 8.0);
    for (Matrix &m : b) ASSERT_TRUE(matrix_create(m, 3, 1));
    for (Matrix &m : b) matrix_release(m);
    // Five blocks of one shape were released but only four are kept, so the pool is bounded.
    // Releasing the last live matrices below then empties it.
    EXPECT_EQ(matrix_pooled_blocks(), 4);
    matrix_release(again);
    matrix_release(a);
    EXPECT_EQ(matrix_live_blocks(), 0);
    EXPECT_EQ(matrix_pooled_blocks(), 0);
    Matrix big;
    // The element count is about 1.8e19, and its size in bytes does not fit in 64 bits. Creation
    // has to fail without counting a live block, rather than allocate a wrapped, far too small
    // size.
    EXPECT_FALSE(matrix_create(big, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(matrix_live_blocks(), 0);
}

}  // namespace
