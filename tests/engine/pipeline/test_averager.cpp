// SpectrumAverager: every mode and policy against means, root mean squares
// and extremes formed in the test from the spectra fed in, and the rules
// that restart a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "engine/pipeline/averager.h"
#include "pipeline_vectors.h"

namespace {

using corvane::DspVector;
using corvane::SpectrumAverager;
using cplx = std::complex<double>;
using Spectrum = std::vector<cplx>;

// Five points of two doubles each make ten doubles for complex input, so a result that mixes up
// points and stored doubles fails the size check.
constexpr int kPoints = 5;
// With a target of 3, nine spectra give three full runs under kStartOver and six steps past the
// target (k = 3 to 8) under kMovingMean.
constexpr int kSpectra = 9;

// Real spectra use the same complex type with an imaginary part of 0, so one set of helpers serves
// both kinds. Expected values are formed from the spectra returned here, so no test depends on the
// particular random numbers.
std::vector<Spectrum> randomSpectra(bool complexInput, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<Spectrum> out(kSpectra, Spectrum(kPoints));
    for (auto &s : out)
        for (auto &c : s) c = complexInput ? cplx(u(gen), u(gen)) : cplx(u(gen), 0.0);
    return out;
}

// What a mode combines: complex values kept in mode 0, magnitudes of complex
// values in the others, real values as they are.
cplx prepared(int mode, bool complexInput, cplx x) {
    // Real input keeps its sign even in the magnitude modes, so their mean can be negative. A
    // complex 3 + 4i becomes 5 with a zero imaginary part.
    if (mode == SpectrumAverager::kMean || !complexInput) return x;
    return std::abs(x);
}

// The combination of spectra [first, last] at point i, formed directly.
cplx combine(int mode, bool complexInput, const std::vector<Spectrum> &s, int first, int last, int i) {
    cplx acc = 0.0;
    // Starts from the first spectrum and not from 0, since real values can all be negative and a
    // maximum started at 0 would then never be replaced.
    double ext = prepared(mode, complexInput, s[first][i]).real();
    for (int k = first; k <= last; ++k) {
        cplx v = prepared(mode, complexInput, s[k][i]);
        // std::norm is the squared magnitude, so this takes the raw value and needs no prepared()
        // step. For a real value it is simply the square.
        if (mode == SpectrumAverager::kRootMeanSquare)
            acc += std::norm(s[k][i]);
        else
            acc += v;
        if (mode == SpectrumAverager::kMaximum) ext = std::max(ext, v.real());
        if (mode == SpectrumAverager::kMinimum) ext = std::min(ext, v.real());
    }
    // Both ends are included: spectra 3 to 5 count as 3.
    double n = last - first + 1;
    switch (mode) {
        case SpectrumAverager::kRootMeanSquare:
            return std::sqrt(acc.real() / n);
        case SpectrumAverager::kMaximum:
        case SpectrumAverager::kMinimum:
            return ext;
        // Both means end here; they differ only in what prepared() passed into the sum.
        default:
            return acc / n;
    }
}

struct Case {
    int mode;
    int policy;
    int target;
    bool complexInput;
};

// googletest needs names that are unique and made of letters, digits and underscores. All four
// fields go in, giving for example mode2_policy0_target3_complex.
std::string caseName(const testing::TestParamInfo<Case> &info) {
    const Case &c = info.param;
    return "mode" + std::to_string(c.mode) + "_policy" + std::to_string(c.policy) + "_target" +
           std::to_string(c.target) + (c.complexInput ? "_complex" : "_real");
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    // Five modes, three policies, two targets and two kinds of input make 60 cases. Target 1
    // covers the result that is just the latest spectrum, target 3 the runs that build up.
    for (int mode = 0; mode <= 4; ++mode)
        for (int policy = 0; policy <= 2; ++policy)
            for (int target : {1, 3})
                for (bool complexInput : {false, true}) out.push_back({mode, policy, target, complexInput});
    return out;
}

class AveragerModes : public testing::TestWithParam<Case> {};

TEST_P(AveragerModes, EveryResultMatchesTheSpectraCombinedDirectly) {
    const Case c = GetParam();
    // The seed depends on the mode alone, so all policies and targets of one mode and input kind
    // see the same spectra.
    const auto spectra = randomSpectra(c.complexInput, 11u + static_cast<unsigned>(c.mode));
    SpectrumAverager avg;
    avg.setMode(c.mode);
    avg.setPolicy(c.policy);
    avg.setTarget(c.target);

    std::vector<cplx> moving(kPoints);  // the moving mean (policy 1 past the target)
    for (int k = 0; k < kSpectra; ++k) {
        DspVector x;
        if (c.complexInput)
            pt::setComplex(x, spectra[k]);
        else {
            std::vector<double> re;
            for (cplx v : spectra[k]) re.push_back(v.real());
            pt::setReal(x, re);
        }
        const auto before = pt::values(x);
        avg.accumulate(x);
        EXPECT_EQ(pt::values(x), before) << "the input is left as it was";

        DspVector &r = avg.result();
        const bool keepsComplex = c.mode == SpectrumAverager::kMean && c.complexInput;
        ASSERT_EQ(r.points(), kPoints);
        ASSERT_EQ(r.isComplex(), keepsComplex);

        // The spectra the result stands for.
        int first = 0;
        // Integer division finds the start of the current run: k = 7 with target 3 gives 6, so the
        // result stands for spectra 6 and 7.
        if (c.policy == SpectrumAverager::kStartOver) first = k / c.target * c.target;
        // A target below 2 leaves nothing to combine, so the result is the newest spectrum.
        // kUnlimited is exempt because it combines everything since spectrum 0 whatever the
        // target.
        if (c.target < 2 && c.policy != SpectrumAverager::kUnlimited) first = k;
        // The first moving step is at k == target, the fourth spectrum for a target of 3. Up to
        // then the plain mean from spectrum 0 applies.
        const bool pastTarget = c.policy == SpectrumAverager::kMovingMean && k >= c.target && c.target >= 2;

        for (int i = 0; i < kPoints; ++i) {
            cplx want;
            // Maximum and minimum skip the moving formula: past the target they still cover every
            // spectrum since the first, through combine().
            if (pastTarget && c.mode <= SpectrumAverager::kRootMeanSquare) {
                // The mean leaves the sum before the new spectrum enters:
                // m' = m + (v - m) / target, on |x|^2 for the root mean square.
                const double n = c.target;
                if (c.mode == SpectrumAverager::kRootMeanSquare)
                    want = std::sqrt(std::norm(moving[i]) + (std::norm(spectra[k][i]) - std::norm(moving[i])) / n);
                else
                    want = moving[i] + (prepared(c.mode, c.complexInput, spectra[k][i]) - moving[i]) / n;
            } else {
                want = combine(c.mode, c.complexInput, spectra, first, k, i);
            }
            // Stored at every step, also before the target, because the first moving step starts
            // from the plain mean of the spectra before it. For the root mean square this is the
            // root, which std::norm squares again.
            moving[i] = want;
            const cplx got = keepsComplex ? cplx(r.data()[2 * i], r.data()[2 * i + 1]) : cplx(r.data()[i], 0.0);
            EXPECT_NEAR(got.real(), want.real(), 1e-12) << "spectrum " << k << " point " << i;
            EXPECT_NEAR(got.imag(), want.imag(), 1e-12) << "spectrum " << k << " point " << i;
        }

        // Under kStartOver with target 3, k = 5 is third in its run and complete, while k = 6
        // opens a new run and is not. Under the other policies the run stays complete once the
        // target is reached.
        const int inRun = c.policy == SpectrumAverager::kStartOver ? k % c.target + 1 : k + 1;
        EXPECT_EQ(avg.complete(), inRun >= c.target) << "spectrum " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModesAndPolicies, AveragerModes, testing::ValuesIn(allCases()), caseName);

// A fixture of an averager part-way through a run of three.
class AveragerRestart : public testing::Test {
  protected:
    // Leaves a mean of {2, 3} over two spectra, one short of the target. If the count is wrong,
    // the fatal assertion keeps the test body from running.
    void SetUp() override {
        avg.setMode(SpectrumAverager::kMean);
        avg.setPolicy(SpectrumAverager::kMovingMean);
        avg.setTarget(3);
        feed({1.0, 2.0});
        feed({3.0, 4.0});
        ASSERT_EQ(avg.count(), 2);
    }
    void feed(const std::vector<double> &x) {
        DspVector v;
        pt::setReal(v, x);
        avg.accumulate(v);
    }
    SpectrumAverager avg;
};

TEST_F(AveragerRestart, ANewSizeStartsARunWithTheNewSpectrumAlone) {
    feed({5.0, 6.0, 7.0});
    EXPECT_EQ(avg.count(), 1);
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{5.0, 6.0, 7.0}));
}

// The size stays at two points, so only the change from real to complex can cause the restart.
// Values are compared as interleaved real and imaginary parts.
TEST_F(AveragerRestart, AComplexSpectrumInMeanModeStartsARun) {
    DspVector v;
    pt::setComplex(v, {cplx(1.0, 1.0), cplx(2.0, -2.0)});
    avg.accumulate(v);
    EXPECT_EQ(avg.count(), 1);
    EXPECT_TRUE(avg.result().isComplex());
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{1.0, 1.0, 2.0, -2.0}));
}

// The magnitudes are 5 and 6, so the means with {1, 2} are 3 and 4.
TEST_F(AveragerRestart, AComplexSpectrumInMagnitudeModeJoinsTheRunAsMagnitudes) {
    avg.setMode(SpectrumAverager::kMagnitudeMean);
    feed({1.0, 2.0});  // the mode change restarts once
    DspVector v;
    pt::setComplex(v, {cplx(3.0, 4.0), cplx(0.0, -6.0)});
    avg.accumulate(v);
    EXPECT_EQ(avg.count(), 2);
    EXPECT_FALSE(avg.result().isComplex());
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{3.0, 4.0}));
}

// Negative values expose leftovers: a maximum that still held anything of the earlier positive
// spectra would lie above -1.
TEST_F(AveragerRestart, AModeChangeStartsARun) {
    avg.setMode(SpectrumAverager::kMaximum);
    feed({-1.0, -1.0});
    EXPECT_EQ(avg.count(), 1);
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{-1.0, -1.0}));
}

// After the restart {5, 6} is the whole run. Raising the target to 4 keeps it, so {7, 8} joins and
// the means are 6 and 7.
TEST_F(AveragerRestart, ALowerTargetStartsARunAndAHigherOneDoesNot) {
    avg.setTarget(2);
    feed({5.0, 6.0});
    EXPECT_EQ(avg.count(), 1);
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{5.0, 6.0}));

    avg.setTarget(4);
    feed({7.0, 8.0});
    EXPECT_EQ(avg.count(), 2);
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{6.0, 7.0}));
}

TEST_F(AveragerRestart, RestartMakesTheNextSpectrumTheWholeRun) {
    avg.restart();
    feed({10.0, 20.0});
    EXPECT_EQ(avg.count(), 1);
    EXPECT_FALSE(avg.complete());
    EXPECT_EQ(pt::values(avg.result()), (std::vector<double>{10.0, 20.0}));
}

// The rejected values 5, -1 and 3 lie just outside the modes 0 to 4 and the policies 0 to 2, and
// must leave the earlier setting in place.
TEST(SpectrumAverager, StartsAsAMovingMeanOfMagnitudesOfOneSpectrumAndIgnoresUnknownModes) {
    SpectrumAverager avg;
    EXPECT_EQ(avg.target(), 1);
    EXPECT_EQ(avg.mode(), SpectrumAverager::kMagnitudeMean);
    EXPECT_EQ(avg.policy(), SpectrumAverager::kMovingMean);
    avg.setMode(5);
    avg.setMode(-1);
    avg.setPolicy(3);
    EXPECT_EQ(avg.mode(), SpectrumAverager::kMagnitudeMean);
    EXPECT_EQ(avg.policy(), SpectrumAverager::kMovingMean);
}

TEST(SpectrumAverager, AnEmptySpectrumCombinesToAnEmptyResult) {
    SpectrumAverager avg;
    avg.setTarget(2);
    // Three rounds with a target of 2 take the empty spectrum through the start of a run, its
    // completion and one step past the target.
    for (int k = 0; k < 3; ++k) {
        DspVector v;
        avg.accumulate(v);
        EXPECT_EQ(avg.result().points(), 0);
    }
}

}  // namespace
