// Extremes: first-occurrence rules, skipped ranges and invalid arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/verira.h"

namespace {

// Checks the searches that return the index of a largest or smallest value. A table of Case runs
// four of them through one switch, and random data with many ties is compared with a plain scan.
// vfpd_FindMinMax is tested apart because it returns a status and hands both indices back through
// pointers. Ranges are half open, from start up to but not including end.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum Kind { Max, Min, Max2, Min2 };

// The skip range is half open too and is passed on only for Max2 and Min2; the other kinds ignore
// it.
struct Case {
    const char *name;
    Kind kind;
    std::vector<double> data;
    int32_t start, end, skip_start, skip_end, expect;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class VfpFind : public ::testing::TestWithParam<Case> {};

TEST_P(VfpFind, Index) {
    const Case &c = GetParam();
    // An empty list stands for a null pointer. With a reversed range the answer is still start,
    // but with 0 to 3 it is -1.
    const double *d = c.data.empty() ? nullptr : c.data.data();
    int32_t got = 0;
    switch (c.kind) {
        case Max:
            got = vfpd_FindMax(d, c.start, c.end);
            break;
        case Min:
            got = vfpd_FindMin(d, c.start, c.end);
            break;
        case Max2:
            got = vfpd_FindMax2(d, c.start, c.end, c.skip_start, c.skip_end);
            break;
        case Min2:
            got = vfpd_FindMin2(d, c.start, c.end, c.skip_start, c.skip_end);
            break;
    }
    EXPECT_EQ(got, c.expect);
}

// The first value searched is the candidate and only a strictly better one replaces it, so {3, 7,
// 7} gives 1. Comparisons with NaN are false: a NaN in first place stays and a later one never
// wins. Skipping 1 to 3 in {5, 0, 1, 3} leaves 5 and 3, so the minimum is at 3; a reversed skip
// range such as 3 to 1 skips nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, VfpFind,
    ::testing::Values(
        Case{"min_first", Min, {1, 5, 3}, 0, 3, 0, 0, 0}, Case{"min_second", Min, {5, 1, 3}, 0, 3, 0, 0, 1},
        Case{"max_first_of_equal", Max, {3, 7, 7}, 0, 3, 0, 0, 1},
        Case{"min_first_of_equal", Min, {4, 2, 9, 2}, 0, 4, 0, 0, 1},
        Case{"max_nan_never_wins", Max, {1, kNaN, 0.5, 2}, 0, 4, 0, 0, 3},
        Case{"max_nan_start_stays", Max, {kNaN, 5, 6}, 0, 3, 0, 0, 0},
        Case{"max_nan_first_is_the_answer", Max, {kNaN, 1, 5, 3}, 0, 4, 0, 0, 0},
        Case{"min_nan_first_is_the_answer", Min, {kNaN, 1, 5, 3}, 0, 4, 0, 0, 0},
        Case{"min_later_nan_never_wins", Min, {4, kNaN, 2, kNaN}, 0, 4, 0, 0, 2},
        Case{"max2_nan_at_skip_end_stays", Max2, {9, kNaN, 8, 2}, 0, 4, 0, 1, 1},
        Case{"max_subrange", Max, {9, 1, 2, 8, 9}, 1, 4, 0, 0, 3}, Case{"max_single", Max, {1, 2}, 1, 2, 0, 0, 1},
        Case{"max_empty_gives_start", Max, {}, 5, 3, 0, 0, 5}, Case{"max_null_nonempty", Max, {}, 0, 3, 0, 0, -1},
        Case{"min_negative_start", Min, {1, 2, 3}, -1, 3, 0, 0, -1},
        Case{"max2_start_skipped", Max2, {9, 1, 8, 2}, 0, 4, 0, 2, 2},
        Case{"max2_all_skipped", Max2, {9, 1, 8, 2}, 0, 4, 0, 4, -1},
        Case{"max2_inner_skip", Max2, {1, 9, 3, 2}, 0, 4, 1, 2, 2},
        Case{"max2_skip_to_last", Max2, {1, 9, 3, 2}, 0, 4, 0, 3, 3},
        Case{"min2_inner_skip", Min2, {5, 0, 1, 3}, 0, 4, 1, 3, 3},
        Case{"min2_empty_skip", Min2, {5, 0, 1, 3}, 0, 4, 3, 1, 1},
        // Empty ranges at the top of the index type give start without reading.
        Case{"max_empty_at_int_max", Max, {1, 2}, INT32_MAX, INT32_MAX, 0, 0, INT32_MAX},
        Case{"min_reversed_from_int_max", Min, {1, 2}, INT32_MAX, 0, 0, 0, INT32_MAX},
        Case{"max2_unskipped_int_max", Max2, {1, 2}, INT32_MAX, INT32_MAX, 0, 1, INT32_MAX},
        Case{"min2_reversed_from_int_max", Min2, {1, 2}, INT32_MAX, 5, 0, 1, INT32_MAX}));

TEST(VfpFind, AgreesWithScanOnRandomData) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> u(0, 9);  // many ties
    std::vector<double> d(200);
    for (double &x : d) x = u(gen);
    for (int s = 0; s < 200; s += 37) {
        for (int e = s + 2; e <= 200; e += 41) {
            int mx = s, mn = s;
            for (int i = s; i < e; ++i) {
                // Strict comparisons keep the lowest index among equal values, the rule the
                // kernels must share.
                if (d[i] > d[mx]) mx = i;
                if (d[i] < d[mn]) mn = i;
            }
            EXPECT_EQ(vfpd_FindMax(d.data(), s, e), mx);
            EXPECT_EQ(vfpd_FindMin(d.data(), s, e), mn);
        }
    }
}

TEST(VfpFindMinMax, ScanRules) {
    // Both extremes start at index 0. The second 5 and the second 1 only tie, so the maximum stays
    // at 3, while the final 0 moves the minimum to 6.
    const double d[] = {3, 3, 1, 5, 1, 5, 0};
    int32_t hi = -9, lo = -9;
    EXPECT_EQ(vfpd_FindMinMax(d, 0, 7, &hi, &lo), 1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(lo, 6);
    // A new minimum is not also considered for the maximum.
    const double e[] = {2, 1, 3};
    EXPECT_EQ(vfpd_FindMinMax(e, 0, 3, &hi, &lo), 1);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(lo, 1);
}

// An empty range succeeds and sets both indices to start. A reversed one is refused with 0, unlike
// in vfpd_FindMax, which returns start for it.
TEST(VfpFindMinMax, EmptyRangeAndRefusals) {
    const double d[] = {1, 2};
    int32_t hi = -9, lo = -9;
    EXPECT_EQ(vfpd_FindMinMax(d, 1, 1, &hi, &lo), 1);
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(vfpd_FindMinMax(d, INT32_MAX, INT32_MAX, &hi, &lo), 1);  // reads nothing
    EXPECT_EQ(hi, INT32_MAX);
    EXPECT_EQ(lo, INT32_MAX);
    // Resetting both shows that a refused call writes neither index, even when just one of the
    // pointers is null.
    hi = lo = -9;
    EXPECT_EQ(vfpd_FindMinMax(nullptr, 0, 2, &hi, &lo), 0);
    EXPECT_EQ(vfpd_FindMinMax(d, 2, 1, &hi, &lo), 0);
    EXPECT_EQ(vfpd_FindMinMax(d, 0, 2, nullptr, &lo), 0);
    EXPECT_EQ(vfpd_FindMinMax(d, 0, 2, &hi, nullptr), 0);
    EXPECT_EQ(hi, -9);
    EXPECT_EQ(lo, -9);
}

}  // namespace
