// The transforms on records in every storage state: borrowed blocks (worked
// on in place when they fit, moved to owned storage when the result needs
// more room), and lengths refused before anything is read or written.
#include <gtest/gtest.h>

#include <functional>

#include "dsp/transform/transform_ref.h"
#include "dsp/verira.h"
#include "support/vec_util.h"

using tref::cd;

namespace {

// A record over the caller's own array (capacity 0), released at the end
// (only owned storage is freed).
struct Borrowed {
    std::vector<double> block;
    dsp_vec v;
    Borrowed(std::vector<double> b, int32_t points, int32_t cplx, double delta) : block(std::move(b)) {
        dsp_init(&v);
        v.data = block.data();
        v.points = points;
        v.complex = cplx;
        v.delta = delta;
    }
    Borrowed(const Borrowed &) = delete;
    Borrowed &operator=(const Borrowed &) = delete;
    ~Borrowed() { dsp_destroy(&v); }
};

std::vector<double> interleave(const std::vector<cd> &x) {
    std::vector<double> out;
    for (const cd &z : x) {
        out.push_back(z.real());
        out.push_back(z.imag());
    }
    return out;
}

// Bin multipliers of the Hilbert transform on the defining sums: 0 at DC
// and at the Nyquist bin, -j for the positive and +j for the negative
// frequencies.
std::vector<cd> hilbert_ref(const std::vector<cd> &x) {
    const int n = static_cast<int>(x.size());
    auto X = tref::naive_dft(x, false);
    X[0] = 0.0;
    for (int k = 1; k < n; ++k) {
        if (2 * k == n)
            X[k] = 0.0;
        else
            X[k] *= 2 * k < n ? cd(0, -1) : cd(0, 1);
    }
    return tref::naive_dft(X, true);
}

bool is_pow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

struct Op {
    const char *name;
    bool real_input;
    std::function<bool(int)> takes;  // lengths the operation is run on
    std::function<int32_t(dsp_vec *)> run;
    // The expected samples for an input x (as complex values) and length n.
    std::function<std::vector<cd>(const std::vector<cd> &)> want;
};

std::vector<Op> ops() {
    auto all = [](int) { return true; };
    auto pow2 = [](int n) { return is_pow2(n); };
    auto half = [](std::vector<cd> X) {
        X.resize(X.size() / 2 + 1);
        return X;
    };
    return {
        {"fft_fwd_cplx", false, pow2, [](dsp_vec *v) { return dspi_fft(v, 0); },
         [](const std::vector<cd> &x) { return tref::naive_dft(x, false); }},
        {"fft_inv_real", true, pow2, [](dsp_vec *v) { return dspi_fft(v, 1); },
         [](const std::vector<cd> &x) { return tref::naive_dft(x, true); }},
        {"dft_fwd_cplx", false, all, [](dsp_vec *v) { return dspi_dft(v, 0); },
         [](const std::vector<cd> &x) { return tref::naive_dft(x, false); }},
        {"dft_inv_real", true, all, [](dsp_vec *v) { return dspi_dft(v, 1); },
         [](const std::vector<cd> &x) { return tref::naive_dft(x, true); }},
        {"rfft", true, pow2, dspi_rfft, [half](const std::vector<cd> &x) { return half(tref::naive_dft(x, false)); }},
        {"rdft", true, all, dspi_rdft, [half](const std::vector<cd> &x) { return half(tref::naive_dft(x, false)); }},
        {"hilbert_real", true, all, dspi_hilbert, hilbert_ref},
        {"hilbert_cplx", false, all, dspi_hilbert, hilbert_ref},
        {"analytic_real", true, all, dspi_analytic,
         [](const std::vector<cd> &x) {
             const auto h = hilbert_ref(x);
             std::vector<cd> out(x.size());
             for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] + cd(0, 1) * h[i];
             return out;
         }},
        {"rdft_then_irdft", true, all,
         [](dsp_vec *v) {
             const int32_t n = v->points;
             const int32_t rc = dspi_rdft(v);
             return rc < 0 ? rc : dspi_irdft(v, n % 2);
         },
         [](const std::vector<cd> &x) { return x; }},
        {"dct_then_inverse", true, all,
         [](dsp_vec *v) {
             const int32_t rc = dspi_dct(v, 2);
             return rc < 0 ? rc : dspi_dct(v, 3);
         },
         [](const std::vector<cd> &x) { return x; }},
    };
}

// Every operation on a borrowed record of lengths 1 ... 17 and a few more
// gives the result of the defining sums; a result that fits the caller's
// block (a complex transform of the same length) is made in it, any other
// ends in owned storage.
TEST(TransformRecords, BorrowedRecordsGiveTheDefiningResults) {
    for (const Op &op : ops()) {
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16, 17, 31, 32, 100}) {
            if (!op.takes(n)) continue;
            std::vector<cd> x;
            std::vector<double> block;
            if (op.real_input) {
                const auto r = tref::random_real(n, 2000 + n);
                x.assign(r.begin(), r.end());
                block = r;
            } else {
                x = tref::random_cplx(n, 3000 + n);
                block = interleave(x);
            }
            Borrowed b(block, n, op.real_input ? 0 : 1, 0.5);
            ASSERT_EQ(op.run(&b.v), 0) << op.name << " n " << n;
            const auto want = op.want(x);
            ASSERT_EQ(b.v.points, static_cast<int32_t>(want.size())) << op.name << " n " << n;
            EXPECT_LT(tref::rel_err(vt::cplx_of(&b.v), want), 1e-13) << op.name << " n " << n;
            EXPECT_EQ(b.v.data == b.block.data(), b.v.capacity <= 0) << op.name << " n " << n;
            if (!op.real_input && is_pow2(n)) {
                EXPECT_EQ(b.v.data, b.block.data()) << op.name << " n " << n;  // in place
            }
        }
    }
}

// Lengths that cannot be taken (an output or a chirp-z convolution beyond
// 2^31 doubles) fail before any sample is read or written: a record of that
// many points over a block of four doubles keeps its block, its contents,
// its shape and its delta.
TEST(TransformRecords, LengthsThatCannotBeTakenChangeNothing) {
    struct Case {
        const char *name;
        int32_t points, cplx;
        std::function<int32_t(dsp_vec *)> run;
    };
    const int32_t big = (INT32_C(1) << 29) + 3;  // chirp-z length 2^31
    const std::vector<Case> cases = {
        {"dft fwd", big, 1, [](dsp_vec *v) { return dspi_dft(v, 0); }},
        {"dft inv real", big, 0, [](dsp_vec *v) { return dspi_dft(v, 1); }},
        {"rdft", big, 0, dspi_rdft},
        {"hilbert", big, 0, dspi_hilbert},
        {"analytic", big, 1, dspi_analytic},
        {"irdft even chirp", (INT32_C(1) << 28) + 3, 1, [](dsp_vec *v) { return dspi_irdft(v, 0); }},
        {"irdft odd chirp", (INT32_C(1) << 28) + 3, 1, [](dsp_vec *v) { return dspi_irdft(v, 1); }},
        {"irdft even 2^30", (INT32_C(1) << 29) + 1, 1, [](dsp_vec *v) { return dspi_irdft(v, 0); }},
        {"irfft 2^30", (INT32_C(1) << 29) + 1, 1, dspi_irfft},
        {"orecon real", (INT32_C(1) << 30) + 1, 0, [](dsp_vec *v) { return dspi_orecon(v, 0); }},
        {"orecon cplx odd", (INT32_C(1) << 29) + 1, 1, [](dsp_vec *v) { return dspi_orecon(v, 1); }},
        {"recon cplx", (INT32_C(1) << 29) + 1, 1, dspi_recon},
    };
    for (const Case &c : cases) {
        const std::vector<double> block = {1, 2, 3, 4};
        Borrowed b(block, c.points, c.cplx, 0.5);
        EXPECT_EQ(c.run(&b.v), -1) << c.name;
        EXPECT_EQ(b.v.data, b.block.data()) << c.name;
        EXPECT_EQ(b.v.capacity, 0) << c.name;
        EXPECT_EQ(b.v.points, c.points) << c.name;
        EXPECT_EQ(b.v.complex, c.cplx) << c.name;
        EXPECT_EQ(b.v.delta, 0.5) << c.name;
        EXPECT_EQ(b.block, block) << c.name;
    }
}

// The inverse real DFT at its smallest bin counts: no mirror below two bins
// (one bin gives one point whatever the odd flag), two bins give 2 or 3
// points by the odd flag, checked against the inverse sum of the mirrored
// spectrum.
TEST(TransformRecords, InverseRealDftOfFewBins) {
    struct Case {
        std::vector<cd> half;
        int32_t odd;
        std::vector<cd> full;  // the spectrum the inverse sums run over
    };
    const std::vector<Case> cases = {
        {{{3, 7}}, 0, {{3, 7}}},
        {{{3, 7}}, 1, {{3, 7}}},
        {{{3, 0}, {1, 2}}, 0, {{3, 0}, {1, 2}}},
        {{{3, 0}, {1, 2}}, 1, {{3, 0}, {1, 2}, {1, -2}}},
        {{{3, 0}, {1, 2}, {-1, 0.5}}, 0, {{3, 0}, {1, 2}, {-1, 0.5}, {1, -2}}},
        {{{3, 0}, {1, 2}, {-1, 0.5}}, 1, {{3, 0}, {1, 2}, {-1, 0.5}, {-1, -0.5}, {1, -2}}},
    };
    for (const Case &c : cases) {
        vt::Vec v;
        vt::set_cplx(v, c.half, 0.25);
        ASSERT_EQ(dspi_irdft(v, c.odd), 0) << c.half.size() << " odd " << c.odd;
        const std::size_t n = c.full.size();
        ASSERT_EQ(v->points, static_cast<int32_t>(n));
        EXPECT_EQ(v->complex, 0);
        const auto sums = tref::naive_dft(c.full, true);
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(v->data[i], sums[i].real(), 1e-14) << n << " " << i;
        EXPECT_DOUBLE_EQ(v->delta, 1.0 / (static_cast<double>(n) * 0.25));
    }
}

}  // namespace
