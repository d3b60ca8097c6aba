// Decimation with the phase carried in the history.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/vec_util.h"

namespace {

std::vector<double> ramp(int from, int n) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(from + i);
    return x;
}

TEST(Deci, TwoBlocksOfTenWithFactorThree) {
    vt::Vec hist, in, out;
    vt::set_real(hist, {0});
    vt::set_real(in, ramp(0, 10), 0.5);
    ASSERT_EQ(dspd_deci(in, out, 3, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{0, 3, 6, 9}));
    EXPECT_EQ(out->delta, 1.5);
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{2}));
    EXPECT_EQ(hist->delta, 0.5);
    vt::set_real(in, ramp(10, 10), 0.5);
    ASSERT_EQ(dspd_deci(in, out, 3, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{12, 15, 18}));
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{1}));
}

TEST(Deci, FactorBelowOneCopies) {
    vt::Vec in, out;
    vt::set_cplx(in, {{1, 2}, {3, 4}}, 0.25);
    ASSERT_EQ(dspd_deci(in, out, 0, nullptr), 0);
    EXPECT_EQ(vt::cplx_of(out), vt::cplx_of(in));
    EXPECT_EQ(out->delta, 0.25);
    EXPECT_EQ(out->complex, 1);
}

// A block shorter than the phase yields nothing and lowers the phase; a
// stored phase is rounded and a negative one counts as 0.
TEST(Deci, PhaseRulesAtBlockEdges) {
    vt::Vec hist, in, out;
    vt::set_real(hist, {4.6});
    vt::set_real(in, ramp(0, 3));
    ASSERT_EQ(dspd_deci(in, out, 7, hist), 0);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{2}));
    vt::set_real(hist, {-3});
    ASSERT_EQ(dspd_deci(in, out, 2, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{0, 2}));
}

// A factor near 2^31 must not overflow the count or the next phase.
TEST(Deci, HugeFactor) {
    vt::Vec hist, in, out;
    vt::set_real(in, ramp(0, 5));
    ASSERT_EQ(dspd_deci(in, out, 2147483647, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{0}));
    EXPECT_EQ(hist->data[0], 2147483647.0 - 5.0);
    ASSERT_EQ(dspd_deci(in, out, 2147483647, hist), 0);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(hist->data[0], 2147483647.0 - 10.0);
}

// Any cut of a complex stream gives every M-th sample; in place as well.
TEST(Deci, RandomBlocksEqualOneCall) {
    std::mt19937 gen(3);
    for (int m : {1, 2, 5, 13}) {
        std::vector<std::complex<double>> x, want, got;
        for (int i = 0; i < 500; ++i) x.emplace_back(i, -i);
        for (int i = 0; i < 500; i += m) want.push_back(x[i]);
        vt::Vec hist;
        for (size_t at = 0; at < x.size();) {
            const size_t len = std::min<size_t>(gen() % 40, x.size() - at);
            vt::Vec part;
            vt::set_cplx(part, {x.begin() + at, x.begin() + at + len});
            ASSERT_EQ(dspd_deci(part, part, m, hist), 0);
            for (const auto &s : vt::cplx_of(part)) got.push_back(s);
            at += len;
        }
        EXPECT_EQ(got, want) << m;
        EXPECT_EQ(hist->complex, 1);
    }
}

// A borrowed input decimated in place keeps the caller's array readable.
TEST(Deci, BorrowedInPlace) {
    double raw[6] = {0, 1, 2, 3, 4, 5};
    dsp_vec v;
    dsp_init(&v);
    v.data = raw;
    v.points = 6;
    ASSERT_EQ(dspd_deci(&v, &v, 2, nullptr), 0);
    EXPECT_EQ(vt::real_of(&v), (std::vector<double>{0, 2, 4}));
    dsp_destroy(&v);
}

}  // namespace
