// IF compensation and signal lock through whole sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/corvane.h"
#include "support/engine_host.h"

namespace {

class CorrectionSweep : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(startupSA(4096, 3), nullptr); }
    void TearDown() override { terminateSA(); }

    static void configure(uint8_t ifComp, uint8_t siglock, uint8_t *adj) {
        ASSERT_EQ(stopSeqMo(), 0);
        ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, ifComp, 0, 0, siglock, adj), 0);
    }
    static vt::Host sweepTone(double toneHz, int32_t band) {
        vt::Host h;
        h.toneHz = toneHz;
        h.amplitude = 0.1;
        h.info.ifBand = band;
        EXPECT_TRUE(h.sweep());
        return h;
    }
};

TEST_F(CorrectionSweep, FlatResponsesLowerEveryPointByTheirSum) {
    uint8_t adj = 9;
    configure(0, 0, &adj);
    const vt::Host plain = sweepTone(0.4e6, 1);

    const double dif[5] = {3, 3, 3, 3, 3};
    const double aif[5] = {2, 2, 2, 2, 2};
    plantDifFRV(1, dif, 5, 625e3);
    plantAifFRV(2, 1, 1, aif, 5, 625e3);
    configure(1, 0, &adj);
    EXPECT_EQ(adj, 0);
    const vt::Host corrected = sweepTone(0.4e6, 1);
    EXPECT_EQ(corrected.adjusted, 0);
    for (int i = 0; i < 137; ++i) EXPECT_NEAR(corrected.trace[i], plain.trace[i] - 5.0f, 1e-4) << i;
}

TEST_F(CorrectionSweep, MissingResponsesRefuseAndReport) {
    uint8_t adj = 9;
    const double aif[5] = {2, 2, 2, 2, 2};
    plantAifFRV(2, 1, 1, aif, 5, 625e3);  // no DIF planted
    configure(1, 0, &adj);
    EXPECT_EQ(adj, 0);  // planning met every request
    const vt::Host h = sweepTone(0.4e6, 1);
    EXPECT_EQ(h.adjusted, 1);  // but compensation refused the blocks
    // A block of a band whose slot was never planted is refused the same way.
    const double dif[5] = {0, 0, 0, 0, 0};
    plantDifFRV(3, dif, 5, 625e3);
    configure(1, 0, &adj);
    EXPECT_EQ(sweepTone(0.4e6, 1).adjusted, 0);
    EXPECT_EQ(sweepTone(0.4e6, 0).adjusted, 1);  // slot 0 is never used
}

TEST_F(CorrectionSweep, LocksReportPositionAndFrequency) {
    uint8_t adj = 9;
    configure(0, 1, &adj);
    for (double f : {-1.3e6, 0.123e6, 0.71e6}) {
        const vt::Host h = sweepTone(f, 1);
        std::vector<double> out(50, -1.0);
        const int32_t n = getLatestSiglockData(out.data(), 50);
        ASSERT_GE(n, 2) << f;
        ASSERT_EQ(n % 2, 0);
        // The tone is among the locks, within a small fraction of a bin
        // (2500000 / 128 Hz).
        double best = 1e300;
        for (int32_t i = 0; i + 1 < n; i += 2) best = std::min(best, std::fabs(out[i + 1] - f));
        EXPECT_LT(best, 0.05 * 2500000.0 / 128) << f;
        // Read once: an immediate second read has nothing new.
        EXPECT_EQ(getLatestSiglockData(out.data(), 50), 0);
    }
}

}  // namespace
