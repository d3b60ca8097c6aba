// The engine through its exports, driven as a host application drives it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/corvane.h"
#include "engine/sequencer/plan_summary.h"
#include "platform/alloc_layer.h"
#include "support/engine_host.h"

namespace {

using vt::Host;
using vt::Request;
using vt::todo;
using vt::tone;

class EngineProtocol : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(startupSA(4096, 0), nullptr); }
    void TearDown() override { terminateSA(); }
};

TEST_F(EngineProtocol, StartupSweepFollowsThePlan) {
    int32_t steps = -1;
    EXPECT_EQ(diagCheckConfig(&steps), 6);
    EXPECT_EQ(steps, 6);
    Host h;
    h.toneHz = 0.0;
    h.amplitude = 0.1;
    ASSERT_TRUE(h.sweep());

    // Sweep start, then per step: tune, acquire, block processed, and trace
    // points once the next step has been converted.
    ASSERT_FALSE(h.requests.empty());
    EXPECT_EQ(h.requests.front().code, 1);
    int tunes = 0, acquires = 0;
    for (const Request &q : h.requests) {
        if (q.code == 2) ++tunes;
        if (q.code == 3) {
            ++acquires;
            EXPECT_EQ(q.v1, 2500000.0);
            EXPECT_EQ(q.count, 91);
            EXPECT_EQ(q.flag, 1);
        }
    }
    EXPECT_EQ(tunes, 6);
    EXPECT_EQ(acquires, 6);
    ASSERT_EQ(h.tunes.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(h.tunes[k], -2149414.0625 + k * 859765.625) << k;
    EXPECT_DOUBLE_EQ(h.tunes.front(), -h.tunes.back());
    EXPECT_EQ(h.chunks, (std::vector<int32_t>{21, 24, 23, 23, 46}));

    // The tone at the span centre reads 20 log10(0.1) = -20 dB at point 68.
    int best = 0;
    for (int i = 0; i < 137; ++i) {
        EXPECT_TRUE(std::isfinite(h.trace[i]));
        EXPECT_GE(h.trace[i], -500.0f);
        if (h.trace[i] > h.trace[best]) best = i;
    }
    EXPECT_EQ(best, 68);
    EXPECT_NEAR(h.trace[68], -20.0, 0.05);
    // Nothing beyond the host's 137 points is written.
    for (int i = 137; i < 2048; ++i) ASSERT_EQ(h.trace[i], -1234.0f) << i;
}

TEST_F(EngineProtocol, RepeatedSweepsGiveTheSameTrace) {
    Host h;
    h.toneHz = 1.0e6;
    h.amplitude = 0.5;
    ASSERT_TRUE(h.sweep());
    const std::vector<float> first(h.trace.begin(), h.trace.begin() + 137);
    ASSERT_TRUE(h.sweep());
    EXPECT_EQ(std::vector<float>(h.trace.begin(), h.trace.begin() + 137), first);
}

TEST_F(EngineProtocol, DwellRepeatsAcquisitionsWithoutRetuning) {
    uint8_t adj = 9;
    // Average 3 acquisitions per step, sample detector.
    ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, 1, 1, 2.5e6, 3, 3, 40.8, 0, 0, 0, 0, &adj), 0);
    EXPECT_EQ(adj, 0);
    Host h;
    h.amplitude = 0.1;
    ASSERT_TRUE(h.sweep());
    int tunes = 0, acquires = 0;
    for (const Request &q : h.requests) {
        tunes += q.code == 2;
        acquires += q.code == 3;
    }
    EXPECT_EQ(tunes, 6);
    EXPECT_EQ(acquires, 18);
    EXPECT_NEAR(h.trace[68], -20.0, 0.05);
}

TEST_F(EngineProtocol, PairedStepsGiveTheUnpairedTrace) {
    Host single;
    single.toneHz = -0.7e6;
    single.amplitude = 0.2;
    ASSERT_TRUE(single.sweep());

    ASSERT_EQ(stopSeqMo(), 0);
    uint8_t adj = 9;
    ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 1, 0, &adj), 0);
    Host paired;
    paired.toneHz = single.toneHz;
    paired.amplitude = single.amplitude;
    ASSERT_TRUE(paired.sweep());
    int tunes = 0;
    for (const Request &q : paired.requests) tunes += q.code == 2;
    EXPECT_EQ(tunes, 3);
    EXPECT_EQ(paired.blocksDeposited, 6);
    EXPECT_EQ(paired.tunes, single.tunes);
    for (int i = 0; i < 137; ++i) EXPECT_FLOAT_EQ(paired.trace[i], single.trace[i]) << i;
}

TEST_F(EngineProtocol, RefusalsChangeNothing) {
    uint8_t adj = 0;
    EXPECT_EQ(clickSeqMo(5, &adj), 1);  // nothing pending
    ASSERT_EQ(clickSeqMo(-1, &adj), 2);
    Request q = todo();
    ASSERT_EQ(q.code, 1);
    EXPECT_EQ(clickSeqMo(-1, &adj), 1);         // -1 while pending
    EXPECT_EQ(clickSeqMo(q.seq + 1, &adj), 1);  // wrong number
    EXPECT_EQ(todo().code, 1);
    // Settings are refused while a sweep runs.
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 1);
    ASSERT_EQ(clickSeqMo(q.seq, &adj), 0);
    ASSERT_EQ(clickSeqMo(-1, &adj), 2);
    ASSERT_EQ(todo().code, 2);
    ASSERT_EQ(clickSeqMo(todo().seq, &adj), 0);
    ASSERT_EQ(clickSeqMo(-1, &adj), 2);
    q = todo();
    ASSERT_EQ(q.code, 3);
    // Acknowledging an acquisition without a deposit is refused; the
    // request stays pending until the samples arrive.
    EXPECT_EQ(clickSeqMo(q.seq, &adj), 1);
    EXPECT_EQ(todo().code, 3);
    std::vector<double> block;
    tone(block, q.count, q.v1, 0.0, 0.1);
    AcqInfo info{};
    EXPECT_NE(depositAcquisition(block.data(), &info, nullptr), 0);
    EXPECT_EQ(clickSeqMo(q.seq, &adj), 0);
    // After stopSeqMo the old number is stale and the settings are taken.
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 1);
    EXPECT_EQ(stopSeqMo(), 0);
    EXPECT_EQ(clickSeqMo(q.seq, &adj), 1);
    EXPECT_EQ(updateSeqMo(10e6, 100e3, 201, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 0);
    Host h;
    h.amplitude = 0.1;
    EXPECT_TRUE(h.sweep());
}

TEST_F(EngineProtocol, UsablePercentOutOfRangeStoresDefault) {
    uint8_t adj = 0;
    for (double p : {0.0, 100.0, -5.0, std::nan("")}) {
        ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, p, 0, 0, 0, 0, &adj), 0);
        EXPECT_EQ(diagCheckConfig(nullptr), 6) << p;
    }
}

TEST_F(EngineProtocol, UnreachableRbwIsReportedAsAdjusted) {
    uint8_t adj = 0;
    ASSERT_EQ(updateSeqMo(5e6, 10.0, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 0);
    EXPECT_EQ(adj, 1);
    ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 0);
    EXPECT_EQ(adj, 0);
}

TEST_F(EngineProtocol, HostileSettingsStillSweep) {
    uint8_t adj = 0;
    const double bad[] = {std::nan(""), HUGE_VAL, -1.0, 0.0, 1e300, 5e-324};
    for (double v : bad) {
        ASSERT_EQ(stopSeqMo(), 0);
        ASSERT_EQ(updateSeqMo(v, v, -7, 99, -3, v, -1, -5, v, 1, 1, 1, 1, &adj), 0);
        EXPECT_EQ(adj, 1);
        Host h;
        h.amplitude = 0.1;
        EXPECT_TRUE(h.sweep(1000000)) << v << " requests " << h.requests.size() << " last "
                                      << (h.requests.empty() ? -1 : h.requests.back().code);
        const corvane::PlanSummary p = corvane::planSummary();
        for (int i = 0; i < std::min(p.numPoints, 2048); ++i) ASSERT_TRUE(std::isfinite(h.trace[i]));
    }
    // Huge counts are planned within bounds (and reported).
    ASSERT_EQ(stopSeqMo(), 0);
    ASSERT_EQ(updateSeqMo(5e6, 50e3, 1 << 30, 0, 1, 2.5e6, 1 << 30, 1 << 30, 40.8, 0, 0, 0, 0, &adj), 0);
    EXPECT_EQ(adj, 1);
    const corvane::PlanSummary p = corvane::planSummary();
    EXPECT_LE(p.numPoints, 1 << 20);
    EXPECT_LE(p.averageCount, 1000000);
    EXPECT_LE(p.acqPerStep, 1000000);
}

TEST(EngineLifecycle, CallsWithoutAnEngine) {
    terminateSA();
    terminateSA();  // twice is harmless
    uint8_t adj = 7;
    EXPECT_EQ(clickSeqMo(-1, &adj), 1);
    EXPECT_EQ(adj, 0);
    adj = 7;
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 1);
    EXPECT_EQ(adj, 0);
    int32_t seq = 5;
    EXPECT_EQ(todoSeqMo(&seq, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(seq, 0);
    EXPECT_EQ(stopSeqMo(), 0);
    int32_t steps = 5;
    EXPECT_EQ(diagCheckConfig(&steps), 0);
    EXPECT_EQ(steps, 0);
    double samples[4] = {};
    AcqInfo info{};
    EXPECT_EQ(depositAcquisition(samples, &info, nullptr), 0);
    float trace[4] = {1, 2, 3, 4};
    EXPECT_EQ(getNewTraceData(trace), 0);
    EXPECT_EQ(trace[0], 1.0f);
    double locks[4] = {};
    EXPECT_EQ(getLatestSiglockData(locks, 4), 0);
    plantDifFRV(1, samples, 4, 1000.0);
    plantAifFRV(1, 0, 0, samples, 4, 1000.0);
    // Null out-pointers are fine everywhere.
    EXPECT_EQ(clickSeqMo(-1, nullptr), 1);
    EXPECT_EQ(todoSeqMo(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(diagCheckConfig(nullptr), 0);
}

TEST(EngineLifecycle, SecondStartupReplacesTheFirst) {
    ASSERT_NE(startupSA(4096, 0), nullptr);
    uint8_t adj = 0;
    ASSERT_EQ(clickSeqMo(-1, &adj), 2);
    ASSERT_NE(startupSA(4096, 3), nullptr);
    // A fresh engine: nothing pending, settings accepted.
    EXPECT_EQ(todoSeqMo(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 0);
    terminateSA();
}

// An engine short of vector storage (the vector layer refuses every
// allocation after the first n of start-up, and after the first m of the
// sweep) still runs without a fault: the sweep may not complete, but
// nothing is written outside the buckets it holds and every trace value
// that arrives is in range.
TEST(EngineLifecycle, ShortOfStorageRunsSafely) {
    for (long long n = 0; n < 16; ++n) {
        for (long long m = 0; m < 16; ++m) {
            plat::layer_fail_after(n);
            const bool started = startupSA(4096, 3) != nullptr;
            plat::layer_fail_after(m);
            Host h;
            h.amplitude = 0.5;
            if (started) h.sweep(2000);
            plat::layer_reset();
            terminateSA();
            for (float v : h.trace) {
                ASSERT_TRUE(v == -1234.0f || (v >= -500.0f && v <= 500.0f)) << n << " then " << m << " allocations";
            }
        }
    }
}

// terminateSA hands dsp's transform tables back: a sweep with long windows
// leaves no more heap behind than start-up and termination alone.
TEST(EngineLifecycle, TerminateReleasesTheTransformTables) {
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    };
    ASSERT_NE(startupSA(16384, 0), nullptr);
    terminateSA();
    const long long before = inUse();
    ASSERT_NE(startupSA(16384, 0), nullptr);
    ASSERT_EQ(updateSeqMo(5e6, 1e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, nullptr), 0);
    ASSERT_GE(corvane::planSummary().fftSize, 8192);
    Host h;
    ASSERT_TRUE(h.sweep());
    terminateSA();
    // The tables of an 8192-point transform alone take some 300 kB.
    EXPECT_LT(inUse() - before, 128 * 1024);
}

}  // namespace

#include "engine/sequencer/fft_seq_domain.h"

namespace {

TEST(SequenceNumber, WrapsToOneNeverZeroOrNegative) {
    EXPECT_EQ(corvane::nextSequenceNumber(0), 1);
    EXPECT_EQ(corvane::nextSequenceNumber(41), 42);
    EXPECT_EQ(corvane::nextSequenceNumber(2147483646), 2147483647);
    EXPECT_EQ(corvane::nextSequenceNumber(2147483647), 1);
}

}  // namespace
