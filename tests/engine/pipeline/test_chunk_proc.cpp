// Chunk processing: a deposited block becomes bins of power with the
// window's gain removed, and then trace points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane.h"
#include "engine/pipeline/acq_chunk.h"
#include "engine/pipeline/chunk_proc.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/sequencer/seq_mo_config.h"
#include "engine/vector/progress_vector.h"
#include "support/engine_host.h"

namespace {

using namespace corvane;

constexpr double kPi = 3.14159265358979323846;

std::vector<double> toneBlock(int32_t n, double cyclesPerSample, double a) {
    std::vector<double> b(2 * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        b[2 * i] = a * std::cos(2 * kPi * cyclesPerSample * i);
        b[2 * i + 1] = a * std::sin(2 * kPi * cyclesPerSample * i);
    }
    return b;
}

// One block of the start-up plan through the chunk processor.
struct StartupBlock : ::testing::Test {
    SeqMoConfig cfg;
    FFTDirective d{4096};
    ChunkProc proc{1, 2048};
    AcqChunk chunk{"AcqChunkA", 4096};
    ProgressVector trace{2048, -500.0, 500.0};

    void SetUp() override {
        cfg.applyStartupValues();
        // As the engine starts: signal lock follows its flag (off).
        for (int32_t i : {7, 8, 9}) d.setMiscParm(i, 1.0);
        d.plan(cfg);
        proc.attach(&d);
        proc.reset();
    }
    const DspVector &process(double binOffset, double a) {
        const std::vector<double> b = toneBlock(d.windowLength(), binOffset / d.fftSize(), a);
        AcqInfo info{};
        EXPECT_EQ(chunk.deposit(b.data(), &info, nullptr, d.windowLength(), true, false), 1);
        chunk.setStep(1, d.startOffset(), -1, 0.0);
        chunk.prepare(d.sampleRate());
        proc.process(chunk, trace);
        return proc.binVec();
    }
};

TEST_F(StartupBlock, ToneAtABinCentreReadsItsPower) {
    ASSERT_EQ(d.numBins(), 51);
    for (double a : {1.0, 0.1, 1e-3}) {
        const DspVector &bins = process(0.0, a);
        ASSERT_EQ(bins.points(), 51);
        EXPECT_EQ(bins.meta().yUnit, kYDecibel);
        EXPECT_NEAR(bins.data()[25], 20.0 * std::log10(a), 1e-9) << a;
        // x counts from the step centre in bin spacings.
        EXPECT_DOUBLE_EQ(bins.x(25), 0.0);
        EXPECT_DOUBLE_EQ(bins.meta().xStep, 2500000.0 / 128);
    }
}

TEST_F(StartupBlock, ScallopingOfTheLargestBinStaysBelowHalfADecibel) {
    double worst = 0.0;
    for (double off = -0.5; off <= 0.5; off += 0.0625) {
        const DspVector &bins = process(off, 0.5);
        const double *v = bins.data();
        const double peak = *std::max_element(v, v + bins.points());
        const double loss = 20.0 * std::log10(0.5) - peak;
        EXPECT_GE(loss, -1e-9) << off;
        worst = std::max(worst, loss);
    }
    EXPECT_LE(worst, 0.4535);
    EXPECT_GT(worst, 0.3);  // the half-bin offsets are in the table
}

// Whole sweeps through the exports: a tone moved in small steps across the
// span never dips at a step boundary, and its bucket reads its level.
class ToneAcrossTheSpan : public ::testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override { ASSERT_NE(startupSA(4096, 0), nullptr); }
    void TearDown() override { terminateSA(); }

    std::vector<float> sweep(double toneHz, double a) {
        vt::Host h;
        h.toneHz = toneHz;
        h.amplitude = a;
        EXPECT_TRUE(h.sweep());
        return std::vector<float>(h.trace.begin(), h.trace.begin() + 137);
    }
};

TEST_P(ToneAcrossTheSpan, NoDipAtStepBoundaries) {
    uint8_t adj = 0;
    ASSERT_EQ(updateSeqMo(5e6, 50e3, 137, GetParam(), 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adj), 0);
    const double spacing = 5e6 / 136;
    double worst = 0.0;
    // Through every step edge (steps are 859765.625 Hz wide).
    for (double f = -2.3e6; f <= 2.3e6; f += 0.23 * spacing) {
        const std::vector<float> t = sweep(f, 0.1);
        const float peak = *std::max_element(t.begin(), t.end());
        worst = std::max(worst, -20.0 - peak);
        const int k = static_cast<int>(std::lround((f + 2.5e6) / spacing));
        // The peak sits at the bucket nearest the tone, or next to it.
        EXPECT_LE(std::abs(static_cast<int>(std::max_element(t.begin(), t.end()) - t.begin()) - k), 1) << f;
    }
    EXPECT_LT(worst, 0.6) << "detector " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(PeakAndNormal, ToneAcrossTheSpan, ::testing::Values(0, 4));

}  // namespace
