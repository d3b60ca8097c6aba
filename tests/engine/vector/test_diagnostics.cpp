// Memory and debug diagnostics through the C interface: held kilobytes, the
// memory probe (with the allocation layer's injected failures), debug level.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane.h"
#include "engine/vector/alloc_table.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"
#include "platform/alloc_layer.h"

namespace {

class Diagnostics : public ::testing::Test {
  protected:
    void SetUp() override { plat::layer_reset(); }
    void TearDown() override {
        plat::layer_reset();
        setDebugLevelSA(0);
    }
};

TEST_F(Diagnostics, AllocInfoCountsListedVectorsRounded) {
    const int before = dumpDspVectorAllocInfo();
    corvane::DspVector a(128 * 1000, false);  // 1000 kB
    corvane::DspVector b(64, false);          // 0.5 kB rounds up
    EXPECT_EQ(dumpDspVectorAllocInfo() - before, 1001);
    double host[256] = {};
    corvane::DspVector borrowed(host, 256, false, true);
    EXPECT_EQ(dumpDspVectorAllocInfo() - before, 1001) << "host arrays are not the engine's";
}

// A simulated 1 MB of available memory: the coarse search doubles up to
// 131072 points (1 MB) and fails at 262144; the first fine step (131072 +
// 13107 points) fails already.
TEST_F(Diagnostics, ProbeFindsTheSimulatedLimit) {
    plat::layer_simulate_available(1u << 20);
    int32_t out = -1;
    const int32_t total = testApproxKbytesAvailable(100000, &out);
    EXPECT_EQ(out, 1024);
    EXPECT_EQ(total, 1024 + 8192) << "4 kB blocks are below the simulated limit";
}

TEST_F(Diagnostics, ProbeStopsAtInjectedFailures) {
    // 1 KiB points, 2 Ki, 4 Ki fit; the fourth allocation fails.
    plat::layer_fail_after(3);
    int32_t out = -1;
    const int32_t total = testApproxKbytesAvailable(1 << 20, &out);
    EXPECT_EQ(out, 32);  // 4096 points
    EXPECT_EQ(total, 32) << "no block after the failure";
    EXPECT_EQ(corvane::AllocTable::instance().takeFailures(), 0) << "the probe clears what it caused";
}

// Limit 1 kB = 128 points: no coarse search (1024 >= 128), bad = 128,
// fine search 12, 24, ... 120 points.
TEST_F(Diagnostics, ProbeOfOneKilobyte) {
    int32_t out = -1;
    const int32_t total = testApproxKbytesAvailable(1, &out);
    EXPECT_EQ(out, 1);  // 120 points = 0.94 kB
    EXPECT_EQ(total, 1 + 8192);
}

TEST_F(Diagnostics, ProbeLimitsAndNullOutput) {
    int32_t out = -1;
    plat::layer_fail_after(0);  // the blocks fail too
    EXPECT_EQ(testApproxKbytesAvailable(0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(testApproxKbytesAvailable(-5, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(testApproxKbytesAvailable(1 << 30, nullptr), 0) << "every request refused";
    plat::layer_reset();
    plat::layer_simulate_available(64 * 1024);
    // The largest limit is capped and computed in 64 bits.
    const int32_t total = testApproxKbytesAvailable(2147483647, &out);
    EXPECT_EQ(out, 64);
    EXPECT_EQ(total, 64 + 8192);
}

TEST_F(Diagnostics, ProbeFreesWhatItAllocated) {
    const int before = dumpDspVectorAllocInfo();
    const int listed = corvane::AllocTable::instance().inUse();
    plat::layer_simulate_available(1u << 22);
    int32_t out = 0;
    testApproxKbytesAvailable(1 << 20, &out);
    EXPECT_GT(out, 0);
    EXPECT_EQ(dumpDspVectorAllocInfo(), before);
    EXPECT_LE(corvane::AllocTable::instance().inUse(), listed + 1);
}

TEST_F(Diagnostics, DebugLevelSwitchesPrints) {
    corvane::NamedObject o("FFTSeqDomain");
    testing::internal::CaptureStderr();
    o.print("quiet");
    setDebugLevelSA(1);
    o.print("loud", 0);
    setDebugLevelSA(0);
    o.print("quiet again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FFTSeqDomain loud\n");
}

}  // namespace
