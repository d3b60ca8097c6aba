// One averaging step, all modes, weights, powers and the scratch rules.
#include <gtest/gtest.h>

#include <cmath>

#include "support/vec_util.h"

namespace {

using Rows = std::vector<std::vector<double>>;

// Feeds the rows with n = 1, 2, ... and returns acc after each step.
Rows run(const Rows &rows, int32_t options, int32_t period, double a, double b, bool with_scratch) {
    // Both records outlive the loop, so each step builds on the acc left by the one before. acc
    // starts empty and is filled by the first step.
    vt::Vec acc, scratch;
    Rows out;
    for (size_t i = 0; i < rows.size(); ++i) {
        vt::Vec fresh;
        vt::set_real(fresh, rows[i]);
        // The step number counts from 1, and step 1 copies the record, so acc needs no setup
        // before the loop.
        EXPECT_EQ(dsph_avg(fresh, acc, with_scratch ? scratch.get() : nullptr, options, static_cast<int32_t>(i + 1),
                           period, a, b),
                  0);
        EXPECT_EQ(vt::real_of(fresh), rows[i]);  // the new record is left alone
        out.push_back(vt::real_of(acc));
    }
    return out;
}

// A tolerance of 0.0 demands exact equality. The size asserts leave this helper before an index
// can run past the shorter side, but the calling test goes on.
void expect_rows(const Rows &got, const Rows &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "step " << i;
        for (size_t j = 0; j < got[i].size(); ++j) EXPECT_NEAR(got[i][j], want[i][j], tol) << "step " << i;
    }
}

// All values are positive, so their reciprocals and logarithms stay finite in the harmonic and
// geometric tests. The second column rises and falls, which moves both its maximum and its
// minimum.
const Rows kFeed = {{1, 2}, {3, 6}, {5, 1}, {7, 7}, {9, 0.5}, {2, 2}};

TEST(SpectrumAvg, RunningMeanThenCappedExponential) {
    for (bool scratch : {false, true}) {
        // With bit 0x10 the weight is 1/n until n reaches b = 4, then stays at 1/4. Step 5 gives 4
        // + (9 - 4)/4 = 5.25 and step 6 gives 5.25 + (2 - 5.25)/4 = 4.4375.
        expect_rows(run({{1, 2}, {3, 6}, {5, 1}, {7, 7}, {9, 0}, {2, 2}}, 0x11, 0, -1.0, 4.0, scratch),
                    {{1, 2}, {2, 4}, {3, 3}, {4, 4}, {5.25, 3}, {4.4375, 2.75}}, 1e-14);
    }
}

TEST(SpectrumAvg, RunningMeanWithoutCapIsTheMean) {
    // Without bit 0x10 the same b = 4 has no effect: the first column at step 5 is 25/5 = 5, not
    // 5.25.
    const Rows got = run(kFeed, 0x01, 0, -1.0, 4.0, false);
    std::vector<double> sum(2, 0.0);
    for (size_t i = 0; i < kFeed.size(); ++i) {
        for (int j = 0; j < 2; ++j) {
            sum[j] += kFeed[i][j];
            EXPECT_NEAR(got[i][j], sum[j] / (i + 1), 1e-14);
        }
    }
}

TEST(SpectrumAvg, FixedWeight) {
    // A weight of 0.25 goes to the new record: 0.75 * 10 + 0.25 * 0 = 7.5. The first record is
    // still taken whole.
    expect_rows(run({{10, 20}, {0, 0}}, 0x01, 0, 0.25, 0.0, false), {{10, 20}, {7.5, 15}}, 1e-15);
}

TEST(SpectrumAvg, HoldModes) {
    // Maximum and minimum are held per element, so a result can mix records: {5, 6} takes 5 from
    // the third and 6 from the second. Values are picked, not computed, hence the zero tolerance.
    expect_rows(run(kFeed, 0x02, 0, 0.0, 0.0, false), {{1, 2}, {3, 6}, {5, 6}, {7, 7}, {9, 7}, {9, 7}}, 0.0);
    expect_rows(run(kFeed, 0x03, 0, 0.0, 0.0, false), {{1, 2}, {1, 2}, {1, 1}, {1, 1}, {1, 0.5}, {1, 0.5}}, 0.0);
}

TEST(SpectrumAvg, HarmonicAndGeometricMeans) {
    for (bool scratch : {false, true}) {
        const Rows h = run(kFeed, 0x04, 0, -1.0, 0.0, scratch);
        const Rows g = run(kFeed, 0x05, 0, -1.0, 0.0, scratch);
        for (size_t i = 0; i < kFeed.size(); ++i) {
            for (int j = 0; j < 2; ++j) {
                double inv = 0.0, logs = 0.0;
                // The sums restart at record 0 for every step, so the reference carries no
                // rounding over from earlier steps. For 1 and 3 the harmonic mean is 2/(1 + 1/3) =
                // 1.5 and the geometric mean is sqrt(3).
                for (size_t r = 0; r <= i; ++r) {
                    inv += 1.0 / kFeed[r][j];
                    logs += std::log(kFeed[r][j]);
                }
                EXPECT_NEAR(h[i][j], (i + 1) / inv, 1e-13);
                EXPECT_NEAR(g[i][j], std::exp(logs / (i + 1)), 1e-13);
            }
        }
    }
}

TEST(SpectrumAvg, Decimation) {
    // Period 3 takes records 1 and 4 and leaves acc alone in between; period 1 takes every record.
    expect_rows(run(kFeed, 0x06, 3, 0.0, 0.0, false), {{1, 2}, {1, 2}, {1, 2}, {7, 7}, {7, 7}, {7, 7}}, 0.0);
    expect_rows(run(kFeed, 0x06, 1, 0.0, 0.0, false), kFeed, 0.0);
    vt::Vec fresh, acc;
    vt::set_real(fresh, {1});
    vt::set_real(acc, {5});
    // A period of 0 is refused after the first step, and acc keeps its value.
    EXPECT_EQ(dsph_avg(fresh, acc, nullptr, 0x06, 4, 0, 0.0, 0.0), -1);
    EXPECT_EQ(vt::real_of(acc), (std::vector<double>{5}));
}

TEST(SpectrumAvg, FirstRecordIsCopiedWhateverTheMode) {
    for (int32_t mode = 0; mode < 16; ++mode) {
        vt::Vec fresh, acc;
        vt::set_real(fresh, {3, 4});
        // acc starts with three points, so the copy must also change its length to two.
        vt::set_real(acc, {100, 100, 100});
        ASSERT_EQ(dsph_avg(fresh, acc, nullptr, mode, 1, 2, 0.5, 0.0), 0) << mode;
        EXPECT_EQ(vt::real_of(acc), (std::vector<double>{3, 4})) << mode;
    }
}

TEST(SpectrumAvg, UnknownModesDoNothing) {
    vt::Vec fresh, acc;
    vt::set_real(fresh, {3, 4});
    vt::set_real(acc, {1, 1});
    // Modes 7 to 15 report success yet leave acc as it was. acc is set once before the loop, so a
    // change made by one mode would also show in the later ones.
    for (int32_t mode = 7; mode < 16; ++mode) {
        ASSERT_EQ(dsph_avg(fresh, acc, nullptr, mode, 5, 2, 0.5, 0.0), 0);
        EXPECT_EQ(vt::real_of(acc), (std::vector<double>{1, 1}));
    }
}

TEST(SpectrumAvg, PowersOfComplexRecords) {
    vt::Vec fresh, acc, scratch;
    // Bit 0x20 averages squared magnitudes, so acc is real: 3 + 4j gives 25 and j gives 1.
    vt::set_cplx(fresh, {{3, 4}, {0, 1}});
    ASSERT_EQ(dsph_avg(fresh, acc, scratch, 0x21, 1, 0, -1.0, 0.0), 0);
    EXPECT_EQ(acc->complex, 0);
    EXPECT_EQ(vt::real_of(acc), (std::vector<double>{25, 1}));
    // The new powers are 1 and 9, so the means are (25 + 1)/2 = 13 and (1 + 9)/2 = 5.
    vt::set_cplx(fresh, {{1, 0}, {0, 3}});
    ASSERT_EQ(dsph_avg(fresh, acc, scratch, 0x21, 2, 0, -1.0, 0.0), 0);
    EXPECT_EQ(vt::real_of(acc), (std::vector<double>{13, 5}));
    EXPECT_EQ(fresh->complex, 1);  // the new record itself stays complex
}

TEST(SpectrumAvg, ScratchThatIsAccIsNotUsed) {
    // Scratch = acc (or a record over acc's storage) must not destroy the
    // running result: a temporary takes its place.
    for (int32_t mode : {0x24, 0x25, 0x21}) {
        vt::Vec fresh, acc;
        vt::set_real(fresh, {2, 8});
        vt::set_real(acc, {1, 1});
        // This second record borrows acc's storage, so it has a different address but the same
        // data, and it must not free that data.
        dsp_vec alias;
        dsp_init(&alias);
        alias.data = acc->data;
        alias.points = 2;
        ASSERT_EQ(dsph_avg(fresh, acc, acc, mode, 2, 0, 0.5, 0.0), 0) << mode;
        const std::vector<double> once = vt::real_of(acc);
        vt::set_real(acc, {1, 1});
        // The pointer is taken again because the calls since may have moved acc's storage.
        alias.data = acc->data;
        ASSERT_EQ(dsph_avg(fresh, acc, &alias, mode, 2, 0, 0.5, 0.0), 0) << mode;
        EXPECT_EQ(vt::real_of(acc), once);
        // Powers 4 and 64 averaged with 1 at weight 0.5.
        if (mode == 0x21) {
            EXPECT_EQ(once, (std::vector<double>{2.5, 32.5}));
        } else if (mode == 0x24) {
            // The reciprocals of 1 and 4 average to 0.625, which gives 1.6.
            EXPECT_NEAR(once[0], 1.0 / (0.5 * (1.0 + 0.25)), 1e-15);
            EXPECT_NEAR(once[1], 1.0 / (0.5 * (1.0 + 1.0 / 64)), 1e-14);
        } else {
            // The geometric mean at equal weights is sqrt(1 * 4) = 2 and sqrt(1 * 64) = 8.
            EXPECT_NEAR(once[0], 2.0, 1e-14);
            EXPECT_NEAR(once[1], 8.0, 1e-14);
        }
    }
}

TEST(SpectrumAvg, FailedStepStillRestoresAcc) {
    // Records of different lengths cannot be averaged; in the transformed
    // modes acc is brought back to its own values.
    for (int32_t mode : {1, 2, 3, 4, 5}) {
        vt::Vec fresh, acc;
        vt::set_real(fresh, {2, 8, 4});
        vt::set_real(acc, {3, 5});
        // Modes 4 and 5 may return acc with rounding from the round trip, so its values are
        // compared with a tolerance.
        EXPECT_EQ(dsph_avg(fresh, acc, nullptr, mode, 3, 0, 0.5, 0.0), -1) << mode;
        ASSERT_EQ(acc->points, 2);
        EXPECT_NEAR(acc->data[0], 3.0, 1e-14) << mode;
        EXPECT_NEAR(acc->data[1], 5.0, 1e-14) << mode;
    }
    vt::Vec fresh;
    vt::set_real(fresh, {1});
    EXPECT_EQ(dsph_avg(nullptr, fresh, nullptr, 1, 2, 0, 0.5, 0.0), -1);
    EXPECT_EQ(dsph_avg(fresh, nullptr, nullptr, 1, 2, 0, 0.5, 0.0), -1);
}

}  // namespace
