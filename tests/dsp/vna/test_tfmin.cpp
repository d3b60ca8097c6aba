// The layer-thickness fit on synthetic measurements of a metal-backed slab,
// generated from the closed form of its input impedance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "dsp/verira.h"

namespace {

using cd = std::complex<double>;
const double kPi = 3.141592653589793;
// Metres per mil. Thickness limits go into the fit in mils, while the fitted thickness comes out
// in metres.
const double kMil = 2.54e-05;

// Material of the tables: linear in the parameter p, so that the spline
// through the tabulated values is the material itself.
cd eps_of(double p, double ghz) { return cd(2.0 + p, -(0.05 + 0.02 * p) * (1.0 + ghz / 10.0)); }
cd mu_of(double p, double ghz) { return cd(1.0 + 0.1 * p, -0.02 * p - 0.001 * ghz); }

// Reflection of a slab of thickness d on metal at normal incidence:
// Zin = j eta tan(k d), G = (Zin - eta0) / (Zin + eta0), exp(+j w t).
cd slab(double p, double d, double ghz) {
    const double mu0 = 4e-7 * kPi, eps0 = 8.854e-12;
    const double eta0 = std::sqrt(mu0 / eps0), c = 1.0 / std::sqrt(mu0 * eps0);
    const cd eps = eps_of(p, ghz), mu = mu_of(p, ghz);
    // The frequency is in GHz, hence the factor 1e9. For the positive p used here eps and mu have
    // positive real and negative imaginary parts, which means loss under exp(+j w t), and the
    // principal square roots of k and of the impedance stay on matching branches.
    const cd k = 2.0 * kPi * ghz * 1e9 / c * std::sqrt(eps * mu);
    const cd zin = cd(0, 1) * eta0 * std::sqrt(mu / eps) * std::tan(k * d);
    return (zin - eta0) / (zin + eta0);
}

struct Slab {
    std::unique_ptr<tfmin_tables> tables{new tfmin_tables()};
    std::unique_ptr<tfmin_measurement> meas{new tfmin_measurement()};
    tfmin_result result{};

    // Here p and d are the true parameter and the true thickness in metres, which the fit has to
    // find; the limits are in mils. The tables hold p = 1, 1.5, ..., 4.5 at 40 frequencies from 2
    // to 11.75 GHz.
    Slab(double p, double d, float mil_min, float mil_max, int grid) {
        const int n = 40, m = 8;
        tables->point_count = n;
        tables->table_count = m;
        for (int j = 0; j < m; ++j) tables->table_reserved[j] = 1.0f + 0.5f * j;
        for (int i = 0; i < n; ++i) {
            const double ghz = 2.0 + 0.25 * i;
            meas->measurement_reserved.frequency_ghz[i] = static_cast<float>(ghz);
            for (int j = 0; j < m; ++j) {
                const double pj = tables->table_reserved[j];
                tables->eps_re[i][j] = static_cast<float>(eps_of(pj, ghz).real());
                tables->eps_im[i][j] = static_cast<float>(eps_of(pj, ghz).imag());
                tables->mu_re[i][j] = static_cast<float>(mu_of(pj, ghz).real());
                tables->mu_im[i][j] = static_cast<float>(mu_of(pj, ghz).imag());
            }
            // The reflection is computed from p directly, not from the tables, so p may lie
            // between tabulated values and the fit must interpolate to reach it. Phase is stored
            // in degrees.
            const cd g = slab(p, d, ghz);
            meas->magnitude[i] = static_cast<float>(std::abs(g));
            meas->phase[i] = static_cast<float>(std::arg(g) * 180.0 / kPi);
        }
        meas->thickness_min = mil_min;
        meas->thickness_max = mil_max;
        meas->grid_count = grid;
    }
    void run() { tfmin(tables.get(), meas.get(), &result); }
};

// Six grid values over 1 to 4.5 are 0.7 apart: 1, 1.7, 2.4, 3.1, 3.8, 4.5. The true 2.75 lies
// midway between indices 2 and 3, so either may win the grid search, and only the refinement can
// bring the parameter within 0.01.
TEST(Tfmin, RecoversParameterAndThicknessBetweenGridPoints) {
    Slab s(2.75, 40 * kMil, 10.0f, 100.0f, 6);
    s.run();
    EXPECT_NEAR(s.result.best_parameter, 2.75, 0.01);
    EXPECT_NEAR(s.result.best_thickness, 40 * kMil, 40 * kMil * 0.002);
    EXPECT_LT(s.result.best_error, 1e-5);
    EXPECT_LE(s.result.best_error, s.result.grid_error);
    EXPECT_TRUE(s.result.grid_index == 2 || s.result.grid_index == 3) << s.result.grid_index;
    EXPECT_GT(s.result.evaluations, 30 + 6 + 20);
    // The counter starts afresh on each call.
    const tfmin_result first = s.result;
    s.run();
    EXPECT_EQ(s.result.evaluations, first.evaluations);
    EXPECT_EQ(s.result.best_parameter, first.best_parameter);
}

TEST(Tfmin, RecoversTabulatedParameter) {
    Slab s(3.5, 62 * kMil, 20.0f, 90.0f, 8);  // grid values 1, 1.5, ..., 4.5
    s.run();
    EXPECT_NEAR(s.result.best_parameter, 3.5, 0.005);
    // The step is 3.5 / 7 = 0.5, so 3.5 is grid value 1 + 5 * 0.5. The error is therefore already
    // small on the grid, before any refinement.
    EXPECT_EQ(s.result.grid_index, 5);
    EXPECT_NEAR(s.result.best_thickness, 62 * kMil, 62 * kMil * 0.002);
    EXPECT_LT(s.result.grid_error, 1e-5);
}

// Best at the first grid point: no refinement, the grid point itself.
TEST(Tfmin, EdgeOfGridIsNotRefined) {
    Slab s(1.0, 30 * kMil, 10.0f, 60.0f, 5);
    s.run();
    EXPECT_EQ(s.result.grid_index, 0);
    EXPECT_EQ(s.result.best_parameter, 1.0f);
    EXPECT_EQ(s.result.best_error, s.result.grid_error);
    EXPECT_NEAR(s.result.best_thickness, 30 * kMil, 30 * kMil * 0.002);
}

TEST(Tfmin, ThicknessStaysInRange) {
    Slab s(2.0, 60 * kMil, 10.0f, 20.0f, 4);  // the true thickness lies outside
    s.run();
    // The limits are 10 and 20 mil in metres: 10 * 2.54e-05 = 0.000254. With the true 60 mil out
    // of reach only the bounds are checked, not the parameter.
    EXPECT_GE(s.result.best_thickness, 0.000254f);
    EXPECT_LE(s.result.best_thickness, 0.000508f);
}

struct Bad {
    const char *name;
    int n, m, grid;
    bool decreasing;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
void PrintTo(const Bad &b, std::ostream *os) { *os << b.name; }

class TfminBadCounts : public ::testing::TestWithParam<Bad> {};

TEST_P(TfminBadCounts, GiveNoResult) {
    const Bad b = GetParam();
    Slab s(2.0, 40 * kMil, 10.0f, 100.0f, b.grid);
    // The slab is built with valid tables first and only the counts are replaced, so each case
    // fails for its one altered value. The decreasing case puts 0.5 after 2.0 in the parameter
    // list. The 77 evaluations show that a refused call resets the counter rather than leaving it.
    s.tables->point_count = b.n;
    s.tables->table_count = b.m;
    if (b.decreasing) s.tables->table_reserved[3] = 0.5f;
    s.result.evaluations = 77;
    s.run();
    EXPECT_TRUE(std::isnan(s.result.best_parameter));
    EXPECT_TRUE(std::isnan(s.result.best_thickness));
    EXPECT_TRUE(std::isnan(s.result.best_error));
    EXPECT_TRUE(std::isnan(s.result.grid_error));
    EXPECT_EQ(s.result.evaluations, 0);
    EXPECT_EQ(s.result.grid_index, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TfminBadCounts,
                         ::testing::Values(Bad{"no_points", 0, 8, 4, false}, Bad{"too_many_points", 1025, 8, 4, false},
                                           Bad{"one_table", 40, 1, 4, false}, Bad{"too_many_tables", 40, 21, 4, false},
                                           Bad{"one_grid_value", 40, 8, 1, false},
                                           Bad{"not_increasing", 40, 8, 4, true}));

TEST(Tfmin, NullRecords) {
    Slab s(2.0, 40 * kMil, 10.0f, 100.0f, 4);
    tfmin(nullptr, s.meas.get(), &s.result);
    EXPECT_EQ(s.result.grid_index, -1);
    // A null result record must be checked before the failure values are stored, since those too
    // are written through it.
    tfmin(s.tables.get(), s.meas.get(), nullptr);  // nothing to write
}

}  // namespace
