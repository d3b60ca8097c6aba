// Kernel tables: the built-in kernels against direct evaluation of their
// coefficient lists, their gains one input sample apart, and the shape rules
// of the table builders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/verira.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;

struct KernelCase {
    int kind;
    bool poly;    // polynomial in the cosine, else cosine series
    int points;   // the table size of the one-call interpolator
    double gain;  // sum of K over points one input sample apart
    std::vector<double> coef;
};

const KernelCase kKernels[] = {
    {0,
     true,
     8194,
     1.0,
     {8.0, 0.03983447921, 0.129570053212, 0.156299536071, 0.084178353573, 0.018708674012, 0.001094282508}},
    {1,
     true,
     13314,
     0.971377,
     {13.0, 0.05334388816061538, 0.09948840661353847, -0.5523586150938461, -0.96833591689, 0.2909142788258462,
      1.1917464242612308, 0.6030843760147693, 0.07212686520523076}},
    {2,
     false,
     2050,
     1.0,
     {8.0, 0.125, 0.194117084888939, 0.08883480823357748, 0.022122753640933936, 0.002478902484869871,
      7.38484334237839e-05, 3.371125058247346e-09, 3.74911427827312e-09, -1.594651940934445e-08, 1.0611265319746411e-08,
      3.180517033162374e-09}},
    {3,
     false,
     10242,
     0.999197,
     {10.0, 0.09991966, 0.200142671498, 0.1999988799964, 0.19426551865140002, 0.141105717886, 0.054357881018,
      0.0078228941126, 0.000164891239632}},
    {4,
     false,
     13314,
     1.0,
     {13.0,
      0.07692307692307693,
      0.3636161165001,
      1.194489746221777,
      1.8352454548154924,
      1.2924626750082309,
      0.41479959754854384,
      0.05103747392790277,
      0.0012502776544880308,
      2.497434259574139e-07,
      9.75489931959823e-07,
      -1.2434185763521924e-06,
      6.673599263884277e-07,
      -1.6808751344240308e-07,
      -0.0,
      -2.7678818205989692e-08,
      2.860853976077846e-08,
      1.031973871690523e-06,
      -1.1140819941422848e-06,
      3.1005813708163463e-07,
      -6.28208788582543e-08,
      -6.033860749333631e-08,
      3.384014045762908e-07,
      -1.0192138280526692e-06,
      3.994612820391208e-07,
      6.797387253493977e-07,
      -2.800306660491323e-07,
      -0.0,
      2.937035867740869e-07,
      -7.924844322778462e-07,
      -1.2840060784070462e-07,
      9.309088489915308e-07,
      -3.2972762414723e-07,
      7.090212186165907e-08,
      3.566672978869454e-08,
      -3.217759142263339e-07,
      3.115681380815085e-07,
      8.603243168804616e-07,
      -8.114130859620616e-07,
      2.805783428091915e-08}},
};

// Direct evaluation in long double: the cosine series term by term, the
// polynomial by explicit powers (not Horner's rule).
double direct(const std::vector<double> &c, bool poly, long double theta) {
    long double k = 0.0L;
    const long double x = std::cos(theta);
    for (size_t i = 1; i < c.size(); ++i) {
        const long double e = static_cast<long double>(i - 1);
        k += c[i] * (poly ? std::pow(x, e) : std::cos(e * theta));
    }
    return static_cast<double>(k);
}

class KernelTable : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelTable, MatchesDirectEvaluation) {
    const KernelCase &kc = GetParam();
    Vec tab, list;
    tab->points = kc.points;
    ASSERT_EQ(dspc_rsmp(tab, kc.kind), 0);
    ASSERT_EQ(tab->points, kc.points);
    EXPECT_EQ(tab->complex, 0);
    const int n = kc.points;
    const double *t = tab->data;
    EXPECT_EQ(t[0], kc.coef[0]);
    const long double two_pi = 6.28318530717958647692528676655900577L;
    for (int i = 0; i <= (n - 2) / 2; ++i) {
        const double ref = direct(kc.coef, kc.poly, two_pi * i / (n - 2));
        ASSERT_NEAR(t[n / 2 + i], ref, 1e-14) << "i = " << i;
        ASSERT_EQ(t[n / 2 - i], t[n / 2 + i]) << "i = " << i;
    }
    // The generic builders give the same table from the listed coefficients.
    vt::set_real(list, kc.coef);
    Vec again;
    again->points = n;
    ASSERT_EQ(kc.poly ? dspc_rsmp_pcos(again, list) : dspc_rsmp_cos(again, list), 0);
    EXPECT_EQ(vt::real_of(again), vt::real_of(tab));
}

TEST_P(KernelTable, GainOneInputSampleApart) {
    const KernelCase &kc = GetParam();
    Vec tab;
    tab->points = kc.points;
    ASSERT_EQ(dspc_rsmp(tab, kc.kind), 0);
    const int S = static_cast<int>(kc.coef[0]);
    const int P = (kc.points - 2) / S;
    ASSERT_EQ(P * S, kc.points - 2);
    for (int u : {0, 1, P / 3, P / 2, P - 1}) {
        double sum = 0.0;
        for (int m = 0; m < S; ++m) sum += tab->data[1 + u + m * P];
        EXPECT_NEAR(sum, kc.gain, 5e-7) << "phase " << u;
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, KernelTable, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<KernelCase> &i) {
                             return "Kind" + std::to_string(i.param.kind);
                         });

TEST(KernelTableShape, Kind2Landmarks) {
    Vec tab;
    tab->points = 2050;
    ASSERT_EQ(dspc_rsmp(tab, 2), 0);
    EXPECT_EQ(tab->data[0], 8.0);
    EXPECT_NEAR(tab->data[1025], 0.432627, 5e-7);
    EXPECT_EQ(tab->data[1], tab->data[2049]);
}

TEST(KernelTableShape, UnknownKindLeavesTableUntouched) {
    Vec tab;
    vt::set_real(tab, {1, 2, 3, 4});
    for (int kind : {-1, 5, 100}) {
        EXPECT_EQ(dspc_rsmp(tab, kind), -1);
        EXPECT_EQ(vt::real_of(tab), (std::vector<double>{1, 2, 3, 4}));
    }
}

TEST(KernelTableShape, SmallTablesAndShortLists) {
    Vec list, tab;
    vt::set_real(list, {3.0, 0.5, 0.25});
    tab->points = 5;
    EXPECT_EQ(dspc_rsmp_cos(tab, list), -1);  // odd n
    tab->points = 2;
    ASSERT_EQ(dspc_rsmp_cos(tab, list), 0);
    EXPECT_EQ(vt::real_of(tab), (std::vector<double>{3.0, 0.75}));
    ASSERT_EQ(dspc_rsmp_pcos(tab, list), 0);
    EXPECT_EQ(vt::real_of(tab), (std::vector<double>{3.0, 0.75}));
    tab->points = 1;
    ASSERT_EQ(dspc_rsmp_cos(tab, list), 0);
    EXPECT_EQ(vt::real_of(tab), (std::vector<double>{3.0}));
    // A list of one value: zeros with the span in front, any n.
    vt::set_real(list, {6.0});
    tab->points = 5;
    ASSERT_EQ(dspc_rsmp_cos(tab, list), 0);
    EXPECT_EQ(vt::real_of(tab), (std::vector<double>{6.0, 0, 0, 0, 0}));
    // An empty list: all zeros.
    list->points = 0;
    tab->points = 3;
    ASSERT_EQ(dspc_rsmp_pcos(tab, list), 0);
    EXPECT_EQ(vt::real_of(tab), (std::vector<double>{0, 0, 0}));
}

TEST(KernelTableShape, ComplexListRejectedComplexTableKept) {
    Vec list, tab;
    vt::set_cplx(list, {{4.0, 0}, {0.5, 0}, {0.25, 0}});
    tab->points = 6;
    EXPECT_EQ(dspc_rsmp_cos(tab, list), -1);
    EXPECT_EQ(tab->complex, 0);

    vt::set_real(list, {4.0, 0.5, 0.25});
    tab->points = 6;
    tab->complex = 1;
    ASSERT_EQ(dspc_rsmp_cos(tab, list), 0);
    ASSERT_EQ(tab->complex, 1);
    ASSERT_EQ(tab->points, 6);
    // theta = 0, pi/2, pi at values 3, 4 (and 2), 5 (and 1).
    const std::vector<std::complex<double>> want = {{4.0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {0.5, 0}, {0.25, 0}};
    const auto got = vt::cplx_of(tab);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), 1e-15) << i;
        EXPECT_EQ(got[i].imag(), 0.0) << i;
    }
}

TEST(KernelTableShape, RejectedComplexTableHoldsItsShape) {
    // A table that enters complex and is rejected keeps its complex flag;
    // its storage must then hold that many complex values, also when it
    // was empty on entry (a later reader walks 2 n doubles).
    struct Case {
        const char *name;
        int32_t points;
        bool complex_list;
        bool pcos;
    };
    const Case cases[] = {
        {"odd n, series", 5, false, false},
        {"odd n, polynomial", 7, false, true},
        {"complex list, series", 6, true, false},
        {"complex list, polynomial", 8, true, true},
    };
    for (const Case &k : cases) {
        Vec list, tab;
        if (k.complex_list)
            vt::set_cplx(list, {{4.0, 0}, {0.5, 0}, {0.25, 0}});
        else
            vt::set_real(list, {4.0, 0.5, 0.25});
        tab->points = k.points;
        tab->complex = 1;
        EXPECT_EQ(k.pcos ? dspc_rsmp_pcos(tab, list) : dspc_rsmp_cos(tab, list), -1) << k.name;
        EXPECT_EQ(tab->complex, 1) << k.name;
        EXPECT_EQ(tab->points, k.points) << k.name;
        EXPECT_GE(tab->capacity, 2 * k.points) << k.name;
        // The record is usable as it stands: a copy reads all of it.
        Vec copy;
        ASSERT_EQ(dsp_copy(copy, tab), 0) << k.name;
        EXPECT_EQ(copy->points, k.points) << k.name;
    }
}

}  // namespace
