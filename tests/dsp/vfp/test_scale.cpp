// Buffer multiplication and linear mapping against direct loops; the
// short-vector variants against the plain ones, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/verira.h"
#include "platform/fpscr.h"

namespace {

// Runs the in-place multiplications and the linear mappings on seeded data and compares them with
// loops written out in the tests. random_values supplies the samples and counts the lengths; both
// variants of a kernel get the same input and must meet the same reference exactly. A table covers
// truncation, saturation and degenerate input ranges. The last test changes the control word,
// which outlives a call, so it saves the word first and puts it back at the end.
template <typename T>
std::vector<T> random_values(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::vector<T> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<T>(u(gen));
    // Extremes the kernels must carry through unchanged in both variants.
    if (n > 3) {
        v[1] = std::numeric_limits<T>::denorm_min();
        v[2] = std::numeric_limits<T>::infinity();
        v[3] = std::numeric_limits<T>::quiet_NaN();
    }
    return v;
}

// Each length from 0 to 40 covers empty input, short tails and whole blocks with a remainder; 1027
// is a long run that, being odd, leaves a tail for any even block size.
std::vector<int> counts() {
    std::vector<int> c;
    for (int n = 0; n <= 40; ++n) c.push_back(n);
    c.push_back(1027);
    return c;
}

template <typename T>
bool same_bits(const std::vector<T> &a, const std::vector<T> &b) {
    // Bytes are compared because a NaN never equals itself under ==, while 0.0 and -0.0 would pass
    // as equal. The size test comes first so that memcmp stays inside both buffers.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(VfpMul, MatchDirectLoopAndEachOther) {
    for (int n : counts()) {
        SCOPED_TRACE(n);
        // The buffers are one longer than the count: the tail must stay.
        std::vector<float> f = random_values<float>(n + 1, 1u + n), f1 = f, f2 = f, fr = f;
        std::vector<double> d = random_values<double>(n + 1, 7u + n), d1 = d, d2 = d, dr = d;
        // The planted subnormal makes the sign of zero matter: the smallest double times -1.0e-3
        // rounds to -0.0, and a kernel that gave +0.0 would fail same_bits.
        for (int i = 0; i < n; ++i) {
            fr[i] *= 0.37f;
            dr[i] *= -1.0e-3;
        }
        vfpsbMul1(0.37f, f1.data(), n);
        vfpsbMul2(0.37f, f2.data(), n);
        vfpdbMul1(-1.0e-3, d1.data(), n);
        vfpdbMul2(-1.0e-3, d2.data(), n);
        EXPECT_TRUE(same_bits(f1, fr));
        EXPECT_TRUE(same_bits(f2, fr));
        EXPECT_TRUE(same_bits(d1, dr));
        EXPECT_TRUE(same_bits(d2, dr));
    }
}

TEST(VfpMul, NonPositiveCountAndNullDoNothing) {
    float f[2] = {1.5f, 2.5f};
    double d[2] = {1.5, 2.5};
    vfpsbMul1(2.0f, f, -3);
    vfpsbMul2(2.0f, f, 0);
    vfpdbMul1(2.0, d, 0);
    vfpdbMul2(2.0, d, -1);
    // The count is positive here, so it is the null pointer alone that must stop the call.
    vfpsbMul2(2.0f, nullptr, 100);
    vfpdbMul2(2.0, nullptr, 100);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(d[1], 2.5);
}

// The direct formula, written out once here as the reference.
int32_t ref_to_int(double v) {
    // NaN has to go first: both comparisons below are false for it, and converting it to an
    // integer is undefined. The two limits likewise keep values that do not fit away from the
    // cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}

TEST(VfpScaleToInt, VariantsMatchDirectFormula) {
    for (int n : counts()) {
        SCOPED_TRACE(n);
        const std::vector<float> fs = random_values<float>(n, 3u + n);
        const std::vector<double> ds = random_values<double>(n, 5u + n);
        std::vector<int32_t> a(n + 1, -7), b(n + 1, -7), c(n + 1, -7), e(n + 1, -7);
        std::vector<int32_t> ra(n + 1, -7), rc(n + 1, -7);
        // The input axis runs downwards, so the slope is negative: 460 / -1400, about -0.329. 800
        // maps to 20 and -600 to 480; a sample of 100 lands near 250.
        const float fsc = (480.0f - 20.0f) / (-600.0f - 800.0f);
        const double dsc = (480.0 - 20.0) / (-600.0 - 800.0);
        for (int i = 0; i < n; ++i) {
            // The cast to float drops any extra precision the expression was evaluated with, which
            // could otherwise move a value across an integer before truncation.
            ra[i] = ref_to_int(static_cast<float>((fs[i] - 800.0f) * fsc + 20.0f));
            rc[i] = ref_to_int((ds[i] - 800.0) * dsc + 20.0);
        }
        vfpsb_ScaleToInt(fs.data(), n, 800.0f, -600.0f, a.data(), 20, 480);
        vfpsb_ScaleToInt2(fs.data(), n, 800.0f, -600.0f, b.data(), 20, 480);
        vfpdb_ScaleToInt(ds.data(), n, 800.0, -600.0, c.data(), 20, 480);
        vfpdb_ScaleToInt2(ds.data(), n, 800.0, -600.0, e.data(), 20, 480);
        EXPECT_EQ(a, ra);
        EXPECT_EQ(b, ra);
        EXPECT_EQ(c, rc);
        EXPECT_EQ(e, rc);
    }
}

struct ToIntCase {
    double value, low, high;
    int32_t out_low, out_high, expect;
};

void PrintTo(const ToIntCase &c, std::ostream *os) {
    *os << c.value << " in [" << c.low << "," << c.high << "] to [" << c.out_low << "," << c.out_high << "]";
}

class VfpToIntCase : public ::testing::TestWithParam<ToIntCase> {};

// One expected value serves all four calls, so a new case must truncate to the same integer in
// single and in double precision.
TEST_P(VfpToIntCase, TruncatesSaturatesAndZeroesNaN) {
    const ToIntCase c = GetParam();
    int32_t got[4];
    const float f = static_cast<float>(c.value);
    vfpdb_ScaleToInt(&c.value, 1, c.low, c.high, &got[0], c.out_low, c.out_high);
    vfpdb_ScaleToInt2(&c.value, 1, c.low, c.high, &got[1], c.out_low, c.out_high);
    vfpsb_ScaleToInt(&f, 1, static_cast<float>(c.low), static_cast<float>(c.high), &got[2], c.out_low, c.out_high);
    vfpsb_ScaleToInt2(&f, 1, static_cast<float>(c.low), static_cast<float>(c.high), &got[3], c.out_low, c.out_high);
    for (int32_t g : got) EXPECT_EQ(g, c.expect);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// In the last case the output span is 4294967295, more than int32_t can hold. The sample equals
// low, so it adds 0 times the slope and the result is INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Cases, VfpToIntCase,
                         ::testing::Values(ToIntCase{0.75, 0.0, 1.0, 0, 100, 75},         // in range
                                           ToIntCase{0.999, 0.0, 1.0, 0, 10, 9},          // truncation, not rounding
                                           ToIntCase{-0.25, 0.0, 1.0, 0, 10, -2},         // toward zero for negatives
                                           ToIntCase{1e12, 0.0, 1.0, 0, 10, INT32_MAX},   // saturates high
                                           ToIntCase{-1e12, 0.0, 1.0, 0, 10, INT32_MIN},  // saturates low
                                           ToIntCase{kNaN, 0.0, 1.0, 0, 10, 0},           // NaN sample
                                           ToIntCase{kInf, 0.0, 1.0, 0, 10, INT32_MAX},   // infinite sample
                                           ToIntCase{0.5, 1.0, 1.0, 0, 10, INT32_MIN},    // high == low: -inf
                                           ToIntCase{1.0, 1.0, 1.0, 0, 10, 0},            // high == low: 0 * inf = NaN
                                           ToIntCase{0.0, 0.0, 1.0, INT32_MIN, INT32_MAX, INT32_MIN}));

TEST(VfpScaleToFP, MatchesFormula) {
    const std::vector<double> s = random_values<double>(40, 11u);
    std::vector<double> out(41, 99.0);
    vfpdb_ScaleToFP(s.data(), 40, -1000.0, 1000.0, out.data(), 0.0, 1.0);
    const double k = (1.0 - 0.0) / (1000.0 - -1000.0);
    for (int i = 0; i < 40; ++i) {
        // Exact equality relies on this order: subtract, multiply by the ready slope, add.
        // Dividing by 2000 instead of multiplying by k could change the last bit.
        const double ref = (s[i] - -1000.0) * k + 0.0;
        if (std::isnan(ref))
            EXPECT_TRUE(std::isnan(out[i]));
        else
            EXPECT_EQ(out[i], ref) << i;
    }
    EXPECT_EQ(out[40], 99.0);
}

// Where the control word is emulated, any vector length a caller left in it
// is 0 after a blocked call; on ARM hardware the field must already be 0.
TEST(VfpMul, ShortVectorVariantLeavesVectorLengthZero) {
    // On ARM a nonzero length field changes how ordinary VFP arithmetic instructions execute, so
    // the test sets one only where the word is emulated.
    if (plat::fpscr_is_hardware()) GTEST_SKIP() << "vector length must stay 0 on hardware";
    const uint32_t saved = get_fpscr();
    double d[16] = {};
    set_fpscr(saved | 0x30000u);
    vfpdbMul2(2.0, d, 16);
    EXPECT_EQ(get_fpscr() & 0x70000u, 0u);
    set_fpscr(saved | 0x70000u);
    vfpsbMul1(2.0f, reinterpret_cast<float *>(d), 16);  // the plain one leaves it
    EXPECT_EQ(get_fpscr() & 0x70000u, 0x70000u);
    // Also for counts shorter than one block, and for the integer mappings.
    int32_t out[32];
    // The unary plus turns each lambda into a plain function pointer; without it the four types
    // would differ and auto could not deduce a list. The 17 floats of the last call still fit in
    // the 16 doubles of d.
    const auto calls = {
        +[](double *b, int32_t *) { vfpdbMul2(2.0, b, 3); },
        +[](double *b, int32_t *) { vfpsbMul2(2.0f, reinterpret_cast<float *>(b), 15); },
        +[](double *b, int32_t *o) { vfpdb_ScaleToInt2(b, 7, 0.0, 1.0, o, 0, 100); },
        +[](double *b, int32_t *o) { vfpsb_ScaleToInt2(reinterpret_cast<float *>(b), 17, 0.0f, 1.0f, o, 0, 100); },
    };
    for (auto call : calls) {
        // The length is set again before each call, since the one before left it 0 and the check
        // would then prove nothing.
        set_fpscr(saved | 0x30000u);
        call(d, out);
        EXPECT_EQ(get_fpscr() & 0x70000u, 0u);
    }
    set_fpscr(saved);
}

}  // namespace
