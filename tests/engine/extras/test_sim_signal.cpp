// Simulated signal through genSimSignal: tone level and frequency read off a
// DFT of the output, the shifted pair, noise-only requests, the burst
// pattern, the request description, the output layout and the inputs that
// write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/corvane.h"
#include "engine/extras/sim_signal.h"
#include "engine/vector/alloc_table.h"
#include "platform/rand15.h"

namespace {

using C = std::complex<double>;
using corvane::SignalDesc;

constexpr double kSentinel = 1234.5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One genSimSignal call, its arguments in the export's order.
struct Request {
    explicit Request(double frequency = 250, double rate = 1000, bool isComplex = false, int samples = 4,
                     double amp = 1, bool conj = false, double offset = 0, int burstLength = 0)
        : frequencyHz(frequency),
          rateHz(rate),
          complex(isComplex),
          count(samples),
          amplitude(amp),
          conjugate(conj),
          offsetHz(offset),
          burst(burstLength) {}
    double frequencyHz, rateHz;
    bool complex;
    int count;
    double amplitude;
    bool conjugate;
    double offsetHz;
    int burst;
};

struct Output {
    std::vector<double> a, b;  // each with 4 sentinels past the layout
    int layout = 0;
    std::vector<C> samplesA() const { return samples(a); }
    std::vector<C> samplesB() const { return samples(b); }
    bool complex = false;

  private:
    std::vector<C> samples(const std::vector<double> &v) const {
        std::vector<C> s;
        const int n = complex ? layout / 2 : layout;
        for (int i = 0; i < n; ++i) s.emplace_back(complex ? C(v[2 * i], v[2 * i + 1]) : C(v[i], 0));
        return s;
    }
};

// Runs a request from a known state of the random source (the vectors are
// created first, so their construction draws do not move the sequence).
Output run(const Request &r, uint32_t seed = 1, bool withB = true) {
    if (!corvane::simSignalVector()) {
        double none = 0;
        genSimSignal(&none, 250, 1000, 0, 0, 1, 0, 0, nullptr, 0);
    }
    Output o;
    o.complex = r.complex;
    o.layout = r.count > 0 ? (r.complex ? 2 * r.count : r.count) : 0;
    o.a.assign(o.layout + 4, kSentinel);
    o.b.assign(o.layout + 4, kSentinel);
    plat::rand15_seed(seed);
    genSimSignal(o.a.data(), r.frequencyHz, r.rateHz, r.complex, r.count, r.amplitude, r.conjugate, r.offsetHz,
                 withB ? o.b.data() : nullptr, r.burst);
    return o;
}

void expectUntouchedFrom(const std::vector<double> &v, size_t from) {
    for (size_t i = from; i < v.size(); ++i) EXPECT_EQ(v[i], kSentinel) << "index " << i;
}

// |X_k| of the DFT with the factor 1/N, k = 0..N-1.
std::vector<double> spectrum(const std::vector<C> &x) {
    const size_t n = x.size();
    std::vector<C> tw(n);
    for (size_t i = 0; i < n; ++i) tw[i] = std::polar(1.0, -2 * M_PI * static_cast<double>(i) / n);
    std::vector<double> mag(n);
    for (size_t k = 0; k < n; ++k) {
        C s = 0;
        for (size_t i = 0; i < n; ++i) s += x[i] * tw[(i * k) % n];
        mag[k] = std::abs(s) / static_cast<double>(n);
    }
    return mag;
}

// Every bin of the spectrum holds its expected level (2% of the loudest)
// and no other bin more than the noise floor.
void expectLines(const std::vector<double> &mag, const std::vector<std::pair<int, double>> &lines) {
    double loudest = 0;
    for (const auto &l : lines) loudest = std::max(loudest, l.second);
    for (size_t k = 0; k < mag.size(); ++k) {
        double want = 0;
        for (const auto &l : lines)
            if (static_cast<size_t>(l.first) == k) want = l.second;
        EXPECT_NEAR(mag[k], want, 0.02 * loudest) << "bin " << k;
    }
}

class SimSignalTest : public ::testing::Test {
  protected:
    void SetUp() override { corvane::releaseSimSignals(); }
    void TearDown() override { corvane::releaseSimSignals(); }
};

// 250 Hz at 1 kHz: a quarter turn per sample, so consecutive values are
// 0.3 sin and 0.3 cos of the same phase, and every second value flips sign.
TEST_F(SimSignalTest, QuarterRateToneAdvancesAQuarterTurnPerSample) {
    for (int count : {4, 1000}) {
        const Output o = run(Request(250, 1000, false, count));
        expectUntouchedFrom(o.a, count);
        expectUntouchedFrom(o.b, 0);
        for (int n = 0; n + 1 < count; ++n) {
            EXPECT_LE(std::fabs(o.a[n]), 0.3 + 0.0003);
            EXPECT_NEAR(o.a[n] * o.a[n] + o.a[n + 1] * o.a[n + 1], 0.09, 5e-4) << n;
            if (n + 2 < count) {
                EXPECT_NEAR(o.a[n + 2], -o.a[n], 1e-3) << n;
            }
        }
    }
}

struct ToneCase {
    const char *name;
    Request request;                            // 1000 samples
    std::vector<std::pair<int, double>> lines;  // bins of their DFT
};

class SimSignalTone : public SimSignalTest, public ::testing::WithParamInterface<ToneCase> {};

// The tone lands in the bin of its quantised frequency (cycles per 1000
// samples) at 0.3 x amplitude (a real tone: half of it at +f and -f).
TEST_P(SimSignalTone, LandsInItsBinAtItsLevel) {
    const Output o = run(GetParam().request, 77);
    expectUntouchedFrom(o.a, o.layout);
    expectLines(spectrum(o.samplesA()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    SimSignal, SimSignalTone,
    ::testing::Values(
        ToneCase{"RealQuantised", Request(1234, 10000, false, 1000), {{123, 0.15}, {877, 0.15}}},
        ToneCase{"ComplexQuantised", Request(1234, 10000, true, 1000), {{123, 0.3}}},
        ToneCase{"ComplexConjugated", Request(1234, 10000, true, 1000, 1, true), {{877, 0.3}}},
        ToneCase{"ComplexNegative", Request(-2000, 10000, true, 1000, 2), {{800, 0.6}}},
        ToneCase{"RealAmplitude", Request(249.9, 1000, false, 1000, 2.5), {{249, 0.375}, {751, 0.375}}},
        ToneCase{"RealConjugateHasNoEffect", Request(100, 1000, false, 1000, 1, true), {{100, 0.15}, {900, 0.15}}}),
    [](const ::testing::TestParamInfo<ToneCase> &i) { return std::string(i.param.name); });

struct ShiftCase {
    const char *name;
    bool complex, conjugate;
    std::vector<std::pair<int, double>> linesA, linesB;
};

class SimSignalShift : public SimSignalTest, public ::testing::WithParamInterface<ShiftCase> {};

// 100 Hz at 1 kHz shifted by 50 Hz: the signal moves up into outA and the
// copy down into outB; conjugation mirrors both the tone and the shift.  A
// real tone (+-100) shifted gives the real part of the complex result.
TEST_P(SimSignalShift, SignalUpCopyDown) {
    const ShiftCase &sc = GetParam();
    const Output o = run(Request(100, 1000, sc.complex, 1000, 1, sc.conjugate, 50), 5);
    expectUntouchedFrom(o.a, o.layout);
    expectUntouchedFrom(o.b, o.layout);
    expectLines(spectrum(o.samplesA()), sc.linesA);
    expectLines(spectrum(o.samplesB()), sc.linesB);
}

INSTANTIATE_TEST_SUITE_P(SimSignal, SimSignalShift,
                         ::testing::Values(ShiftCase{"Complex", true, false, {{150, 0.3}}, {{50, 0.3}}},
                                           ShiftCase{"ComplexConjugated", true, true, {{850, 0.3}}, {{950, 0.3}}},
                                           ShiftCase{"Real",
                                                     false,
                                                     false,
                                                     {{150, 0.075}, {850, 0.075}, {50, 0.075}, {950, 0.075}},
                                                     {{50, 0.075}, {950, 0.075}, {150, 0.075}, {850, 0.075}}}),
                         [](const ::testing::TestParamInfo<ShiftCase> &i) { return std::string(i.param.name); });

// A real request whose signal became complex receives the real part of each
// stored sample, count doubles in all.
TEST_F(SimSignalTest, RealShiftedOutputIsTheRealPartOfEachSample) {
    const Output o = run(Request(100, 1000, false, 64, -2, false, 30));
    const corvane::SignalVec *v = corvane::simSignalVector();
    ASSERT_TRUE(v->isComplex());
    ASSERT_EQ(v->points(), 64);
    for (int n = 0; n < 64; ++n) EXPECT_EQ(o.a[n], v->data()[2 * n] * -2) << n;
    expectUntouchedFrom(o.a, 64);
}

TEST_F(SimSignalTest, ShiftWithoutSecondArrayWritesOnlyTheFirst) {
    const Output o = run(Request(100, 1000, true, 1000, 1, false, 50), 9, false);
    expectUntouchedFrom(o.a, o.layout);
    expectUntouchedFrom(o.b, 0);
    expectLines(spectrum(o.samplesA()), {{150, 0.3}});
}

// A shift is taken in turns per sample modulo whole turns: 1250 Hz at
// 1 kHz shifts like 250 Hz, and a shift of 5 kHz at a sample rate of 7e-304
// (some 7e306 turns per sample, whose multiples overflow) gives finite
// samples (the noise of that rate) in both arrays.
TEST_F(SimSignalTest, ShiftIsReducedToAFractionOfATurn) {
    const Output o = run(Request(100, 1000, true, 1000, 1, false, 1250), 5);
    expectLines(spectrum(o.samplesA()), {{350, 0.3}});
    expectLines(spectrum(o.samplesB()), {{850, 0.3}});

    const Output tiny = run(Request(1000, 7.06335e-304, false, 256, 1, false, 5000));
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(std::isfinite(tiny.a[i])) << i;
        EXPECT_TRUE(std::isfinite(tiny.b[i])) << i;
    }
    expectUntouchedFrom(tiny.a, 256);
    expectUntouchedFrom(tiny.b, 256);
}

struct NoiseCase {
    const char *name;
    Request request;  // 500 samples, amplitude 2
};

class SimSignalNoise : public SimSignalTest, public ::testing::WithParamInterface<NoiseCase> {};

// A tone at or beyond half the rate, or a rate that is no rate, gives noise
// alone: 0.3 x 10 x 2e-4 x u, within +-0.0003 x amplitude, in the request's
// layout.
TEST_P(SimSignalNoise, OnlyNoiseWithinItsBound) {
    const Output o = run(GetParam().request, 3);
    double top = 0;
    for (int i = 0; i < o.layout; ++i) {
        ASSERT_TRUE(std::isfinite(o.a[i])) << i;
        top = std::max(top, std::fabs(o.a[i]));
    }
    EXPECT_LE(top, 2 * 0.0003 * std::sqrt(2.0));
    EXPECT_GT(top, 2 * 0.0002);  // level 10, not silence
    expectUntouchedFrom(o.a, o.layout);
}

Request noiseRequest(double frequency, double rate, bool complex, double offset = 0) {
    return Request(frequency, rate, complex, 500, 2, false, offset);
}

INSTANTIATE_TEST_SUITE_P(SimSignal, SimSignalNoise,
                         ::testing::Values(NoiseCase{"HalfRateReal", noiseRequest(500, 1000, false)},
                                           NoiseCase{"HalfRateComplex", noiseRequest(500, 1000, true)},
                                           NoiseCase{"NegativeHalfRate", noiseRequest(-500, 1000, true)},
                                           NoiseCase{"BeyondHalfRate", noiseRequest(1700, 1000, false)},
                                           NoiseCase{"NaNFrequency", noiseRequest(kNaN, 1000, true)},
                                           NoiseCase{"ZeroRate", noiseRequest(100, 0, true)},
                                           NoiseCase{"ZeroRateShifted", noiseRequest(100, 0, true, 25)},
                                           NoiseCase{"NegativeRate", noiseRequest(100, -1000, false)},
                                           NoiseCase{"NaNRate", noiseRequest(100, kNaN, true)},
                                           NoiseCase{"InfiniteRate", noiseRequest(100, kInf, false)}),
                         [](const ::testing::TestParamInfo<NoiseCase> &i) { return std::string(i.param.name); });

// Noise values are u x 10 x 2e-4, u = r / 32767 - 0.5 with r the engine's
// 15-bit source, each scaled by 0.3 and the amplitude; a real request gets
// the real parts, that is every second value drawn.
TEST_F(SimSignalTest, NoiseComesFromTheFifteenBitSource) {
    for (bool complex : {true, false}) {
        const Output o = run(Request(500, 1000, complex, 8), 4242);
        plat::rand15_seed(4242);
        for (int i = 0; i < 16; ++i) {
            const double want = (plat::rand15() * 3.051850947599719e-05 - 0.5) * 10 * 2e-4 * 0.3;
            if (complex) {
                EXPECT_DOUBLE_EQ(o.a[i], want) << i;
            } else if (i % 2 == 0) {
                EXPECT_DOUBLE_EQ(o.a[i / 2], want) << i;
            }
        }
    }
    // The C library's generator plays no part.
    const Request r(250, 1000, false, 16);
    const Output first = run(r, 11);
    std::srand(99);
    (void)std::rand();
    const Output again = run(r, 11);
    EXPECT_EQ(first.a, again.a);
    EXPECT_NE(run(r, 12).a, first.a);
}

// Bursts of 16 at 1 MHz: the tone is on for 16 samples and off for 16 in
// turn, the first period starting at a random point; the noise level is 35.
TEST_F(SimSignalTest, BurstsAlternateEveryHalfPeriod) {
    std::vector<int> firstRuns;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const Output o = run(Request(10000, 1e6, true, 400, 1, false, 0, 16), seed);
        const std::vector<C> s = o.samplesA();
        std::vector<int> runs;
        bool on = std::abs(s[0]) > 0.15;
        EXPECT_TRUE(on) << "the pattern starts on";
        int length = 0;
        double offPeak = 0;
        for (const C &v : s) {
            const bool now = std::abs(v) > 0.15;
            if (!now) offPeak = std::max({offPeak, std::fabs(v.real()), std::fabs(v.imag())});
            if (now == on) {
                ++length;
                continue;
            }
            runs.push_back(length);
            on = now;
            length = 1;
        }
        ASSERT_GE(runs.size(), 3u);
        EXPECT_GE(runs[0], 2);
        EXPECT_LE(runs[0], 18);
        for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], 16) << "run " << i << " seed " << seed;
        firstRuns.push_back(runs[0]);
        // Off: noise of level 35, within 0.3 x 35 x 1e-4 and above level 10's bound.
        EXPECT_LE(offPeak, 0.3 * 35 * 1e-4);
        EXPECT_GT(offPeak, 0.3 * 10 * 1e-4);
    }
    std::sort(firstRuns.begin(), firstRuns.end());
    EXPECT_NE(firstRuns.front(), firstRuns.back()) << "the pattern starts at a random point";
}

struct DescCase {
    const char *name;
    double frequencyHz, rateHz;
    bool complex;
    int count, burst;
    SignalDesc want;
};

class SimSignalDescription : public ::testing::TestWithParam<DescCase> {};

TEST_P(SimSignalDescription, FromTheRequest) {
    const DescCase &dc = GetParam();
    const SignalDesc d = corvane::describeSimSignal(dc.frequencyHz, dc.rateHz, dc.complex, dc.count, dc.burst);
    EXPECT_EQ(d.signalKind, dc.want.signalKind);
    EXPECT_EQ(d.sampleCount, dc.want.sampleCount);
    EXPECT_EQ(d.rate, dc.want.rate);
    EXPECT_EQ(d.frequency, dc.want.frequency);
    EXPECT_EQ(d.noiseAmp, dc.want.noiseAmp);
    EXPECT_EQ(d.phaseNoise, dc.want.phaseNoise);
    EXPECT_EQ(d.burst, dc.want.burst);
}

INSTANTIATE_TEST_SUITE_P(
    SimSignal, SimSignalDescription,
    ::testing::Values(DescCase{"QuarterRate", 250, 1000, false, 4, 0, {1, 4, 1000, 250, 10, 10, 0}},
                      DescCase{"Quantised", 1234, 10000, true, 100, 0, {4, 100, 1000, 123, 10, 10, 0}},
                      DescCase{"NegativeTruncatesTowardsZero", -1234, 10000, true, 5, 0, {4, 5, 1000, -123, 10, 10, 0}},
                      DescCase{"BurstLevelAtOneMegahertz", 1e4, 1e6, true, 64, 16, {4, 64, 1000, 10, 35, 35, 16}},
                      DescCase{"NoBurstKeepsLevelTen", 1e4, 1e6, true, 64, 0, {4, 64, 1000, 10, 10, 10, 0}},
                      DescCase{"BurstAtOneKilohertz", 100, 1000, true, 8, 3, {4, 8, 1000, 100, 1, 1, 3}},
                      DescCase{"HalfRateNoise", 500, 1000, false, 4, 0, {0, 8, 1000, 0, 10, 1, 0}},
                      DescCase{"HalfRateNoiseKeepsBurstLevel", 5e5, 1e6, true, 4, 16, {0, 8, 1000, 0, 35, 1, 0}},
                      DescCase{"NaNRate", 100, kNaN, true, 4, 16, {0, 8, 1000, 0, 10, 1, 0}},
                      DescCase{"SubnormalRate", 0, 4.9e-324, true, 4, 16, {4, 4, 1000, 0, -3755, -3755, 16}}),
    [](const ::testing::TestParamInfo<DescCase> &i) { return std::string(i.param.name); });

TEST_F(SimSignalTest, RequestsThatWriteNothing) {
    struct Bad {
        const char *name;
        bool nullA;
        int count;
    };
    for (const Bad &b : {Bad{"null outA", true, 8}, Bad{"negative count", false, -1}, Bad{"INT_MIN", false, INT_MIN},
                         Bad{"count beyond 2^30 - 1", false, corvane::kMaxSimSamples + 1},
                         Bad{"INT_MAX", false, INT_MAX}, Bad{"zero count", false, 0}}) {
        SCOPED_TRACE(b.name);
        std::vector<double> a(32, kSentinel), bArr(32, kSentinel);
        EXPECT_EQ(genSimSignal(b.nullA ? nullptr : a.data(), 100, 1000, 1, b.count, 1, 0, 10, bArr.data(), 0), 0);
        expectUntouchedFrom(a, 0);
        expectUntouchedFrom(bArr, 0);
    }
}

TEST_F(SimSignalTest, VectorsAreNamedKeptAndReleased) {
    EXPECT_EQ(corvane::simSignalVector(), nullptr);
    run(Request(250, 1000, false, 32, 1, false, 10));
    const corvane::SignalVec *v = corvane::simSignalVector();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(corvane::simSignalCopy(), nullptr);
    EXPECT_STREQ(v->tag(), "SimSigVec");
    EXPECT_STREQ(corvane::simSignalCopy()->tag(), "SimSigVec2");
    EXPECT_STREQ(v->identity.name(), "SignalVec");
    EXPECT_EQ(v->description().frequency, 250);
    EXPECT_EQ(v->meta().xUnit, corvane::kXTime);
    EXPECT_DOUBLE_EQ(v->meta().xStep, 1e-3);

    // Later calls reuse the storage.
    const double *block = v->data();
    const Request smaller(250, 1000, false, 16, 1, false, 10);
    run(smaller);
    EXPECT_EQ(corvane::simSignalVector(), v);
    EXPECT_EQ(v->data(), block);

    corvane::releaseSimSignals();
    EXPECT_EQ(corvane::simSignalVector(), nullptr);
    EXPECT_EQ(corvane::simSignalCopy(), nullptr);
    const Output o = run(smaller);  // created again on demand
    EXPECT_NE(o.a[0], kSentinel);
}

// A SignalVec built on its own generates the default description: 250
// cycles per 1000 samples of a unit real tone with noise level 1.
TEST(SignalVec, ConstructionGeneratesTheDefaultTone) {
    corvane::SignalVec v(64);
    ASSERT_EQ(v.points(), 64);
    EXPECT_FALSE(v.isComplex());
    const double *d = v.data();
    for (int n = 0; n + 1 < 64; ++n) EXPECT_NEAR(d[n] * d[n] + d[n + 1] * d[n + 1], 1.0, 1e-3) << n;

    // generateFrom replaces the description.
    v.generateFrom(SignalDesc{corvane::kSignalComplexTone, 10, 1000, 0, 0, 0, 0});
    ASSERT_EQ(v.points(), 10);
    ASSERT_TRUE(v.isComplex());
    // Frequency 0, no noise: a constant phasor (-sin phi0, cos phi0).
    for (int n = 0; n < 10; ++n) {
        EXPECT_NEAR(std::hypot(v.data()[2 * n], v.data()[2 * n + 1]), 1.0, 1e-15);
        EXPECT_DOUBLE_EQ(v.data()[2 * n], v.data()[0]);
    }
}

}  // namespace
