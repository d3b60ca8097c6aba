// DwellProcess: averaging and holding the spectra of one step, the counts of
// acquisitions a step needs, and the difference between log, power and
// voltage averaging of noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/pipeline/dwell_process.h"
#include "pipeline_vectors.h"

namespace {

using corvane::DspVector;
using corvane::DwellProcess;
using corvane::kYDecibel;

// Drives a dwell process as the chunk processor's step stage does: the step
// is entered, the spectrum averaged when the average count is 2 or more,
// then held when the hold count is 2 or more.  Returns true when the
// acquisition produced a finished spectrum (in `out`, spread in `spread`).
struct StepStage {
    DwellProcess dwell;
    DspVector holdInput;
    DspVector out;
    DspVector spread;
    int32_t lastStep1 = -1;

    bool acquire(int32_t step, const std::vector<double> &db) {
        DspVector bins;
        pt::setReal(bins, db);
        lastStep1 = step;
        dwell.beginStep(step);
        DspVector &avgOut = dwell.holdCount() < 2 ? out : holdInput;
        DspVector *spectrum = &bins;
        if (dwell.averageCount() >= 2) {
            if (!dwell.averageStep(bins, avgOut, spread)) return false;
            spectrum = &avgOut;
        }
        if (dwell.holdCount() >= 2) return dwell.holdStep(*spectrum, out, spread);
        if (spectrum != &out) out.assign(*spectrum);
        return true;
    }

    // Acquisitions made at one step before the engine moves on: it repeats
    // the step while repeatsNeeded, taken before the chunk is processed, is
    // above 1.  The spectra are taken from `source` in turn.
    int acquisitionsAtStep(int32_t step, const std::vector<std::vector<double>> &source, int *finished) {
        int n = 0;
        *finished = 0;
        for (;;) {
            int32_t need = dwell.repeatsNeeded(step, lastStep1);
            if (acquire(step, source[static_cast<size_t>(n) % source.size()])) ++*finished;
            ++n;
            if (need <= 1 || n > 100) return n;
        }
    }
};

std::vector<double> pointwiseMean(const std::vector<std::vector<double>> &s, size_t first, size_t last) {
    std::vector<double> m(s[first].size(), 0.0);
    for (size_t k = first; k <= last; ++k)
        for (size_t i = 0; i < m.size(); ++i) m[i] += s[k][i];
    for (double &v : m) v /= static_cast<double>(last - first + 1);
    return m;
}

void expectValuesNear(const DspVector &v, const std::vector<double> &want, double tol) {
    auto got = pt::values(v);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "point " << i;
}

TEST(DwellHoldCount, FollowsTheAcquisitionsPerStepForThePeakDetectorsOnly) {
    struct Case {
        int32_t detector, acqPerStep, averageCount, want;
    };
    const Case cases[] = {
        {0, 5, 2, 4}, {2, 5, 2, 4}, {4, 5, 2, 4}, {1, 5, 2, 1},
        {3, 5, 2, 1}, {0, 1, 4, 1}, {4, 3, 1, 3}, {0, INT32_MAX, -5, INT32_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DwellProcess::holdCountFor(c.detector, c.acqPerStep, c.averageCount), c.want)
            << "detector " << c.detector << " acqPerStep " << c.acqPerStep << " averageCount " << c.averageCount;
}

TEST(DwellProcess, ConstructedAndResetLikeASweepStart) {
    DwellProcess d;
    EXPECT_STREQ(d.identity.name(), "DwellProcess");
    EXPECT_EQ(d.lastStep(), -1);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(d.averageCount(), 1);
    EXPECT_EQ(d.holdCount(), 1);

    StepStage s;
    s.dwell.configure(1, 3, 0, 4);
    s.acquire(2, {-10.0});
    EXPECT_EQ(s.dwell.lastStep(), 2);
    EXPECT_EQ(s.dwell.averagesDone(), 1);
    EXPECT_FALSE(s.dwell.complete());
    s.dwell.resetDwell();
    EXPECT_EQ(s.dwell.lastStep(), -1);
    EXPECT_EQ(s.dwell.averagesDone(), 0);
    EXPECT_EQ(s.dwell.holdsDone(), 0);
    EXPECT_TRUE(s.dwell.complete());
}

TEST(DwellProcess, FourAveragesOfTheNormalDetectorTakeFourAcquisitionsAndYieldTheMean) {
    StepStage s;
    s.dwell.configure(DwellProcess::kAverageLog, 4, 1, 4);
    EXPECT_EQ(s.dwell.holdCount(), 1);
    EXPECT_EQ(s.dwell.repeatsNeeded(1, -1), 4);

    const std::vector<std::vector<double>> spectra = {{-10, -3}, {-20, -5}, {-14, -4}, {-8, -9}};
    const std::vector<int32_t> needBefore = {4, 3, 2, 1};
    for (size_t k = 0; k < spectra.size(); ++k) {
        EXPECT_EQ(s.dwell.repeatsNeeded(1, s.lastStep1), needBefore[k]) << "before acquisition " << k + 1;
        const bool done = s.acquire(1, spectra[k]);
        EXPECT_EQ(done, k == 3) << "acquisition " << k + 1;
    }
    expectValuesNear(s.out, pointwiseMean(spectra, 0, 3), 1e-12);
    EXPECT_EQ(s.spread.points(), 0);
    EXPECT_EQ(s.dwell.repeatsNeeded(1, s.lastStep1), 0);
    EXPECT_EQ(s.dwell.repeatsNeeded(2, s.lastStep1), 4) << "the next step starts over";
    EXPECT_EQ(s.dwell.repeatsNeeded(0, s.lastStep1), 0) << "an earlier step needs nothing";

    int finished = 0;
    EXPECT_EQ(s.acquisitionsAtStep(2, spectra, &finished), 4);
    EXPECT_EQ(finished, 1);
}

TEST(DwellProcess, TwoAveragesHeldOverFiveAcquisitionsGiveTheMaximumOfTheMovingMeans) {
    StepStage s;
    s.dwell.configure(DwellProcess::kAverageLog, 2, 0, 5);
    ASSERT_EQ(s.dwell.holdCount(), 4);

    const std::vector<std::vector<double>> spectra = {
        {-10, -3, 0}, {-20, -5, -2}, {-2, -40, -1}, {-30, -1, -6}, {-12, -12, 3}};
    int finished = 0;
    EXPECT_EQ(s.acquisitionsAtStep(7, spectra, &finished), 5);
    EXPECT_EQ(finished, 1) << "only the last acquisition completes the hold";

    // The moving mean of two after each acquisition from the second on,
    // m' = m + (v - m) / 2, and the maximum of the four.
    std::vector<double> m = pointwiseMean(spectra, 0, 1);
    std::vector<double> held = m;
    for (size_t k = 2; k < spectra.size(); ++k)
        for (size_t i = 0; i < m.size(); ++i) {
            m[i] += (spectra[k][i] - m[i]) / 2.0;
            held[i] = std::max(held[i], m[i]);
        }
    expectValuesNear(s.out, held, 1e-12);
    EXPECT_EQ(s.spread.points(), 0);
}

TEST(DwellProcess, RepeatsNeededCountsDownThroughAverageAndHold) {
    StepStage s;
    s.dwell.configure(DwellProcess::kAverageLog, 2, 0, 5);
    const std::vector<int32_t> needBefore = {5, 4, 3, 2, 1};
    for (size_t k = 0; k < needBefore.size(); ++k) {
        EXPECT_EQ(s.dwell.repeatsNeeded(3, s.lastStep1), needBefore[k]) << "before acquisition " << k + 1;
        s.acquire(3, {-1.0});
    }
    EXPECT_EQ(s.dwell.repeatsNeeded(3, s.lastStep1), 0);

    // No dwell at all: one acquisition per new step, none for the last one.
    StepStage plain;
    plain.dwell.configure(DwellProcess::kAverageLog, 1, 1, 1);
    EXPECT_EQ(plain.dwell.repeatsNeeded(1, plain.lastStep1), 1);
    plain.acquire(1, {-1.0});
    EXPECT_EQ(plain.dwell.repeatsNeeded(1, plain.lastStep1), 0);
    EXPECT_EQ(plain.dwell.repeatsNeeded(2, plain.lastStep1), 1);

    // Hold only: three held spectra of a max-min detector.
    StepStage hold;
    hold.dwell.configure(DwellProcess::kAverageLog, 1, 4, 3);
    const std::vector<int32_t> holdNeed = {3, 2, 1};
    for (size_t k = 0; k < holdNeed.size(); ++k) {
        EXPECT_EQ(hold.dwell.repeatsNeeded(5, hold.lastStep1), holdNeed[k]);
        EXPECT_EQ(hold.acquire(5, {-1.0}), k == 2);
    }
}

TEST(DwellProcess, MaxMinHoldOfThreeSpectraPassesOnTheSpread) {
    StepStage s;
    s.dwell.configure(DwellProcess::kAverageLog, 1, 4, 3);
    ASSERT_EQ(s.dwell.holdCount(), 3);
    const std::vector<std::vector<double>> spectra = {{-10, -3, -7}, {-20, 5, -7}, {-15, -4, -1}};
    EXPECT_FALSE(s.acquire(1, spectra[0]));
    EXPECT_FALSE(s.acquire(1, spectra[1]));
    EXPECT_TRUE(s.acquire(1, spectra[2]));
    expectValuesNear(s.out, {-10, 5, -1}, 0.0);
    expectValuesNear(s.spread, {10, 9, 6}, 0.0);
    expectValuesNear(s.dwell.heldMinimum(), {-20, -4, -7}, 0.0);
}

TEST(DwellProcess, MinimumHoldGivesTheMinimumAndNoSpread) {
    StepStage s;
    s.dwell.configure(DwellProcess::kAverageLog, 1, 2, 2);
    EXPECT_FALSE(s.acquire(1, {-10, -3}));
    EXPECT_TRUE(s.acquire(1, {-20, 5}));
    expectValuesNear(s.out, {-20, -3}, 0.0);
    EXPECT_EQ(s.spread.points(), 0);

    // A new step restarts the hold from its first spectrum.
    EXPECT_FALSE(s.acquire(2, {1, 1}));
    EXPECT_TRUE(s.acquire(2, {2, 0}));
    expectValuesNear(s.out, {1, 0}, 0.0);
}

TEST(DwellProcess, AHoldOfANonPeakDetectorPassesTheSpectrumThrough) {
    DwellProcess d;
    d.configure(DwellProcess::kAverageLog, 1, 1, 5);
    DspVector in, out, spread;
    pt::setReal(in, {-3.0, -4.0});
    pt::setReal(spread, {9.0});
    EXPECT_TRUE(d.holdStep(in, out, spread));
    expectValuesNear(out, {-3.0, -4.0}, 0.0);
    EXPECT_EQ(spread.points(), 0);
}

TEST(DwellProcess, AHeldSpectrumOfAnotherLengthStartsTheHoldAfresh) {
    DwellProcess d;
    d.configure(DwellProcess::kAverageLog, 1, 0, 2);
    DspVector in, out, spread;
    pt::setReal(in, {-3.0, -4.0});
    EXPECT_FALSE(d.holdStep(in, out, spread));
    pt::setReal(in, {-9.0, -9.0, -9.0});
    EXPECT_FALSE(d.holdStep(in, out, spread));
    pt::setReal(in, {-1.0, -10.0, -5.0});
    EXPECT_TRUE(d.holdStep(in, out, spread));
    expectValuesNear(out, {-1.0, -9.0, -5.0}, 0.0);
}

TEST(DwellProcess, LogAveragingTakesDbValuesAndPowerAveragingTheirPowers) {
    struct Case {
        int32_t averageType;
        double want;
    };
    const Case cases[] = {
        {DwellProcess::kAverageLog, -15.0},
        {DwellProcess::kAveragePower, 10.0 * std::log10((0.1 + 0.01) / 2.0)},              // about -12.6
        {DwellProcess::kAverageVoltage, 20.0 * std::log10((std::sqrt(0.1) + 0.1) / 2.0)},  // about -13.3
    };
    for (const Case &c : cases) {
        DwellProcess d;
        d.configure(c.averageType, 2, 1, 2);
        DspVector a, b, out, spread;
        pt::setReal(a, {-10.0});
        pt::setReal(b, {-20.0});
        EXPECT_FALSE(d.averageStep(a, out, spread));
        EXPECT_TRUE(d.averageStep(b, out, spread));
        ASSERT_EQ(out.points(), 1);
        EXPECT_NEAR(out.data()[0], c.want, 1e-12) << "averageType " << c.averageType;
        EXPECT_EQ(out.meta().yUnit, kYDecibel);
    }
}

TEST(DwellProcess, LinearSpectraAreAveragedAsTheyAre) {
    DwellProcess d;
    d.configure(DwellProcess::kAveragePower, 2, 1, 2);
    DspVector a, b, out, spread;
    pt::setReal(a, {0.1, 4.0}, corvane::kYLinearPower);
    pt::setReal(b, {0.3, 2.0}, corvane::kYLinearPower);
    d.averageStep(a, out, spread);
    EXPECT_TRUE(d.averageStep(b, out, spread));
    expectValuesNear(out, {0.2, 3.0}, 1e-15);
    EXPECT_EQ(out.meta().yUnit, corvane::kYLinearPower);
}

TEST(DwellProcess, TheDbOutputIsACopySoTheMovingMeanGoesOnInPower) {
    // Power averaging past the average count: each spectrum moves the mean
    // of powers; converting an output to dB must not reach that mean.
    DwellProcess d;
    d.configure(DwellProcess::kAveragePower, 2, 0, 4);
    const double dbs[] = {-10.0, -20.0, -13.0, -30.0};
    double mean = 0.0;
    DspVector out, spread;
    for (int k = 0; k < 4; ++k) {
        DspVector in;
        pt::setReal(in, {dbs[k]});
        const double p = std::pow(10.0, dbs[k] / 10.0);
        mean = k == 0 ? p : k == 1 ? (mean + p) / 2.0 : mean + (p - mean) / 2.0;
        const bool done = d.averageStep(in, out, spread);
        EXPECT_EQ(done, k >= 1);
        if (done) {
            ASSERT_EQ(out.points(), 1);
            EXPECT_NEAR(out.data()[0], 10.0 * std::log10(mean), 1e-12) << "acquisition " << k + 1;
            out.fill(-999.0);  // whatever the caller does with it
        }
    }
}

// Noise power in each bin is exponentially distributed (chi-square with two
// degrees of freedom).  Averaged over many acquisitions, the mean of dB
// values lies 10 gamma / ln 10 = 2.507 dB and the mean of voltages
// -10 log10(pi / 4) = 1.049 dB below the mean power.  The finite average
// count shifts both a little; the shifts are taken into account below.
TEST(DwellProcess, LogAndVoltageAveragingOfNoiseLieBelowPowerAveragingByTheExpectedAmounts) {
    constexpr int kBins = 2048;
    constexpr int kAverages = 200;
    const double muDb = -37.0;

    DwellProcess log, power, voltage;
    log.configure(DwellProcess::kAverageLog, kAverages, 1, kAverages);
    power.configure(DwellProcess::kAveragePower, kAverages, 1, kAverages);
    voltage.configure(DwellProcess::kAverageVoltage, kAverages, 1, kAverages);
    DspVector outLog, outPower, outVoltage, spread;

    std::mt19937_64 gen(20240611u);
    std::vector<double> db(kBins);
    int done = 0;
    for (int k = 0; k < kAverages; ++k) {
        for (double &y : db) {
            // Exponential power of mean 10^(muDb/10) from a uniform in (0, 1).
            const double u = (static_cast<double>(gen() >> 11) + 0.5) * 0x1.0p-53;
            y = muDb + 10.0 * std::log10(-std::log(u));
        }
        DspVector a, b, c;
        pt::setReal(a, db);
        pt::setReal(b, db);
        pt::setReal(c, db);
        done += log.averageStep(a, outLog, spread);
        done += power.averageStep(b, outPower, spread);
        done += voltage.averageStep(c, outVoltage, spread);
    }
    ASSERT_EQ(done, 3);

    // Per-bin differences, their means over the bins, and the standard
    // errors of those means.
    auto meanAndError = [&](const DspVector &other) {
        double s = 0.0, s2 = 0.0;
        for (int i = 0; i < kBins; ++i) {
            const double d = outPower.data()[i] - other.data()[i];
            s += d;
            s2 += d * d;
        }
        const double mean = s / kBins;
        const double var = (s2 - kBins * mean * mean) / (kBins - 1);
        return std::make_pair(mean, std::sqrt(var / kBins));
    };

    const double dbPerNeper = 10.0 / std::log(10.0);
    const double gamma = 0.57721566490153286;
    double harmonic = 0.0;  // H(N - 1)
    for (int j = 1; j < kAverages; ++j) harmonic += 1.0 / j;
    // E[ln(mean of N powers / mu)] = psi(N) - ln N = H(N - 1) - gamma - ln N.
    const double powerBias = dbPerNeper * (harmonic - gamma - std::log(double(kAverages)));
    // E[ln(mean of N voltages)] is ln E[v] - Var[v] / (2 N E[v]^2) to first
    // order, with E[v]^2 = pi mu / 4 and Var[v] = mu (1 - pi / 4).
    const double pi = std::acos(-1.0);
    const double voltageBias = -2.0 * dbPerNeper * (4.0 / pi - 1.0) / (2.0 * kAverages);

    const double wantLog = powerBias + dbPerNeper * gamma;                             // about 2.51 dB
    const double wantVoltage = powerBias - 10.0 * std::log10(pi / 4.0) - voltageBias;  // about 1.05 dB
    const auto gotLog = meanAndError(outLog);
    const auto gotVoltage = meanAndError(outVoltage);
    EXPECT_NEAR(gotLog.first, wantLog, 5.0 * gotLog.second);
    EXPECT_NEAR(gotVoltage.first, wantVoltage, 5.0 * gotVoltage.second);
    EXPECT_NEAR(gotLog.first, 2.51, 0.08);
    EXPECT_NEAR(gotVoltage.first, 1.05, 0.08);

    // The power average itself sits at the noise level.
    double meanPowerDb = 0.0;
    for (int i = 0; i < kBins; ++i) meanPowerDb += outPower.data()[i];
    meanPowerDb /= kBins;
    EXPECT_NEAR(meanPowerDb, muDb + powerBias, 0.04);
}

}  // namespace
