// The frequency stepper: step offsets of a sweep, the paired-step patterns,
// hold mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/freq_stepper.h"
#include "plan_fixture.h"

namespace {

using corvane::FreqStepper;

// Drives the frequency stepper over planned sweeps and checks the order, count and offsets of the
// tunings it issues. sweep() resets the stepper and collects one Tuning per next() call until the
// plan's steps are used up, and pattern() turns the list into text for comparison. A code of 1 is
// a single step and 2 a pair, negative for the first tuning of a sweep, and 0 means nothing new to
// tune. The count includes both steps of a pair.
struct Tuning {
    int32_t code, count;
    double f1, f2;
};

// Every tuning of one sweep, from reset until the plan's steps are issued.
std::vector<Tuning> sweep(FreqStepper &s, int32_t steps) {
    std::vector<Tuning> out;
    s.reset();
    // The cap of 100 ends the loop if the stepper stops advancing its count.
    while (s.count() < steps && out.size() < 100) {
        // The -1.0 marks a second offset that next() has not written.
        Tuning t{0, 0, 0.0, -1.0};
        t.code = s.next(&t.count, &t.f1, &t.f2);
        out.push_back(t);
    }
    return out;
}

// The pattern as text: "12 3 45" for pairs 1-2, 4-5 and step 3 alone.
std::string pattern(const std::vector<Tuning> &ts) {
    std::string p;
    for (const Tuning &t : ts) {
        if (!p.empty()) p += ' ';
        const int last = t.count;
        if (t.code == 2 || t.code == -2) p += std::to_string(last - 1);
        p += std::to_string(last);
    }
    return p;
}

// Null offset pointers are accepted, and the caller's count keeps its -5.
TEST(FreqStepper, WithoutDirectiveIssuesNothing) {
    FreqStepper s;
    int32_t count = -5;
    EXPECT_EQ(s.next(&count, nullptr, nullptr), 0);
    EXPECT_EQ(count, -5);
    EXPECT_STREQ(s.identity.name(), "FreqStepper");
}

TEST_F(PlanTest, StartupSweepOffsets) {
    plan();
    FreqStepper s;
    s.setDirective(&d);
    const auto ts = sweep(s, d.numSteps());
    ASSERT_EQ(ts.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(ts[k].code, k == 0 ? -1 : 1);
        EXPECT_EQ(ts[k].count, k + 1);
        EXPECT_DOUBLE_EQ(ts[k].f1, -2149414.0625 + k * 859765.625);
        EXPECT_EQ(ts[k].f2, -1.0) << "single steps leave the second offset alone";
    }
    EXPECT_DOUBLE_EQ(ts[5].f1, -ts[0].f1) << "symmetric about the centre";
}

// A hold lasts for one call: next() returns 0 with the count still 1 and the offset untouched,
// then the mode is back to kNext and step 2 follows as if nothing had come between.
TEST_F(PlanTest, HoldRepeatsWithoutTuning) {
    plan();
    FreqStepper s;
    s.setDirective(&d);
    s.reset();
    int32_t count = 0;
    double f1 = 0.0;
    EXPECT_EQ(s.next(&count, &f1, nullptr), -1);
    s.hold();
    double again = 123.0;
    EXPECT_EQ(s.next(&count, &again, nullptr), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(again, 123.0);
    EXPECT_EQ(s.mode(), FreqStepper::kNext);
    EXPECT_EQ(s.next(&count, &f1, nullptr), 1);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(f1, d.startOffset() + d.stepWidth());
}

// A span, the odd-count request, and the step count and pairing expected from them.
struct PairCase {
    double span;
    bool odd;
    int32_t steps;
    const char *pattern;
};

class PairedSteps : public PlanTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairedSteps, Pattern) {
    const PairCase c = GetParam();
    d.setMiscParm(15, 1.0);  // steps without guard band: ceil(span / 1.02 MHz)
    cfg.spanHz = c.span;
    cfg.pairedSteps = 1;
    cfg.oddStepCount = c.odd;
    plan();
    ASSERT_EQ(d.numSteps(), c.steps);
    ASSERT_EQ(d.pairedOn(), 1);
    FreqStepper s;
    s.setDirective(&d);
    const auto ts = sweep(s, d.numSteps());
    EXPECT_EQ(pattern(ts), c.pattern);
    // Offsets advance by one step width per step, pairs included.
    double f = d.startOffset() - d.stepWidth();
    // f starts one width below the first step, so the first tuning obeys the same rule as the
    // rest. After a pair it continues from the second offset.
    for (const Tuning &t : ts) {
        EXPECT_DOUBLE_EQ(t.f1, f + d.stepWidth());
        f = t.f1;
        if (t.code == 2 || t.code == -2) {
            EXPECT_DOUBLE_EQ(t.f2, t.f1 + d.stepWidth());
            f = t.f2;
        }
    }
    // The first tuning is negative whether it is a single step (-1) or a pair (-2).
    EXPECT_LT(ts.front().code, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, PairedSteps,
                         ::testing::Values(PairCase{4.9e6, false, 5, "12 3 45"},
                                           PairCase{6.9e6, false, 7, "12 34 56 7"},
                                           PairCase{6.9e6, true, 7, "12 3 4 5 67"}, PairCase{4.9e6, true, 5, "12 3 45"},
                                           PairCase{2.9e6, false, 3, "12 3"}, PairCase{2.9e6, true, 3, "1 2 3"},
                                           PairCase{5.9e6, false, 6, "12 34 56"}, PairCase{0.9e6, false, 1, "1"}));

}  // namespace
