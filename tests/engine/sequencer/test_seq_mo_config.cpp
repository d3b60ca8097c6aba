// The configuration record: defaults, start-up values, what an update stores.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sequencer/seq_mo_config.h"

namespace {

using corvane::SeqMoConfig;

// Checks a settings record in three stages: the values of a fresh object, what
// applyStartupValues() overwrites, and what update() stores. The update tests pass thirteen
// positional arguments and read fields back, so they also tie each checked argument to its field.
// Of the arguments checked here, the usable-bandwidth percentage is the one that gets filtered;
// the rest come back as given, even when negative or NaN.
TEST(SeqMoConfig, RecordDefaults) {
    const SeqMoConfig c;
    EXPECT_EQ(c.spanHz, 50000000.0);
    EXPECT_EQ(c.rbwHz, 1000000.0);
    EXPECT_EQ(c.numPoints, 601);
    EXPECT_EQ(c.sampleRateHz, 0.0);
    EXPECT_EQ(c.usableBwPercent, 40.8);
    EXPECT_EQ(c.averageCount, 1);
    EXPECT_EQ(c.acqPerStep, 1);
    EXPECT_EQ(c.detector, 4);
    EXPECT_EQ(c.averageType, 0);
    EXPECT_EQ(c.windowIndex, 12);
    // One sum covers four flags. It proves them all zero as long as none of them is negative.
    EXPECT_EQ(c.ifCompensation + c.oddStepCount + c.pairedSteps + c.siglockEnable, 0);
}

TEST(SeqMoConfig, StartupValues) {
    SeqMoConfig c;
    // 7 differs from the record default of 12, so a reset to the default would show up too.
    c.windowIndex = 7;
    c.applyStartupValues();
    EXPECT_EQ(c.spanHz, 5000000.0);
    EXPECT_EQ(c.rbwHz, 50000.0);
    EXPECT_EQ(c.numPoints, 137);
    EXPECT_EQ(c.sampleRateHz, 2500000.0);
    EXPECT_EQ(c.usableBwPercent, 40.8);
    EXPECT_EQ(c.detector, 0);
    EXPECT_EQ(c.averageType, 1);
    EXPECT_EQ(c.windowIndex, 7) << "start-up does not set the window";
}

struct UsableCase {
    double in, stored;
};

class SeqMoConfigUsable : public ::testing::TestWithParam<UsableCase> {};

TEST_P(SeqMoConfigUsable, UpdateKeepsOnlyPercentsStrictlyBetween0And100) {
    SeqMoConfig c;
    c.update(1e6, 1e4, 201, 3, 2, 1e6, 4, 2, GetParam().in, 1, 1, 1, 1);
    EXPECT_EQ(c.usableBwPercent, GetParam().stored);
    EXPECT_EQ(c.spanHz, 1e6);
    EXPECT_EQ(c.rbwHz, 1e4);
    EXPECT_EQ(c.numPoints, 201);
    EXPECT_EQ(c.detector, 3);
    EXPECT_EQ(c.averageType, 2);
    EXPECT_EQ(c.sampleRateHz, 1e6);
    EXPECT_EQ(c.acqPerStep, 4);
    EXPECT_EQ(c.averageCount, 2);
    EXPECT_EQ(c.ifCompensation + c.oddStepCount + c.pairedSteps + c.siglockEnable, 4);
    EXPECT_EQ(c.windowIndex, 12);
}

// Both ends of the range are refused, as are NaN and infinity, and the fresh record then still
// reads 40.8. 99.9 and 0.5 lie inside and are stored.
INSTANTIATE_TEST_SUITE_P(Values, SeqMoConfigUsable,
                         ::testing::Values(UsableCase{0.0, 40.8}, UsableCase{100.0, 40.8}, UsableCase{-5.0, 40.8},
                                           UsableCase{NAN, 40.8}, UsableCase{INFINITY, 40.8}, UsableCase{99.9, 99.9},
                                           UsableCase{0.5, 0.5}));

TEST(SeqMoConfig, UpdateStoresOtherValuesUnchanged) {
    SeqMoConfig c;
    c.update(-1.0, NAN, 3, 9, -2, 0.0, 0, -7, 50.0, 0, 0, 0, 0);
    EXPECT_EQ(c.spanHz, -1.0);
    EXPECT_TRUE(std::isnan(c.rbwHz));
    EXPECT_EQ(c.numPoints, 3);
    EXPECT_EQ(c.detector, 9);
    EXPECT_EQ(c.averageCount, -7);
}

}  // namespace
