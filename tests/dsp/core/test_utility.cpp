// Rearranging utilities: padding placements and scalings (and their inverse
// as round trips), zeroing borrowed storage, rotations, shifts, reversal,
// interleaving zeros, sorting with NaN, shuffling and multiplication by j.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <string>

#include "dsp/core/random.h"
#include "platform/rand15.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;
using C = std::complex<double>;
using DV = std::vector<double>;

DV iota(int n, double first = 1) {
    DV x(n);
    std::iota(x.begin(), x.end(), first);
    return x;
}

using vt::expect_near;

struct PadCase {
    std::string name;
    bool pad;  // dspi_zpad2, else dspi_unzpad
    DV in;
    int32_t m;
    int32_t options;
    DV want;
};

void PrintTo(const PadCase &c, std::ostream *os) { *os << c.name; }

class Padding : public ::testing::TestWithParam<PadCase> {};

TEST_P(Padding, WorkedValues) {
    const PadCase &c = GetParam();
    Vec v;
    vt::set_real(v, c.in, 0.5);
    ASSERT_EQ(c.pad ? dspi_zpad2(v, c.m, c.options) : dspi_unzpad(v, c.m, c.options), 0);
    expect_near(vt::real_of(v), c.want, 1e-15);
    EXPECT_EQ(v->delta, 0.5);
}

const PadCase kPadCases[] = {
    {"zpad_split", true, iota(5), 8, 0x302, {1, 2, 3, 0, 0, 0, 4, 5}},
    {"zpad_centre_odd_into_even", true, iota(5), 8, 0x102, {0, 0, 1, 2, 3, 4, 5, 0}},
    {"zpad_end", true, iota(5), 8, 0x202, {0, 0, 0, 1, 2, 3, 4, 5}},
    {"zpad_front", true, iota(5), 8, 0x002, {1, 2, 3, 4, 5, 0, 0, 0}},
    {"zpad_split_scaled", true, iota(5), 8, 0x300, {1.6, 3.2, 4.8, 0, 0, 0, 6.4, 8}},
    {"zpad_root_scaled", true, {1, 2}, 8, 0x001, {2, 4, 0, 0, 0, 0, 0, 0}},
    {"zpad_centre_even_into_odd", true, iota(4), 7, 0x102, {0, 1, 2, 3, 4, 0, 0}},
    {"zpad_empty_scaled", true, {}, 3, 0x100, {0, 0, 0}},
    {"zpad_not_longer", true, iota(3), 3, 0x000, {1, 2, 3}},
    {"zpad_shorter_ignores_bad_options", true, iota(3), 2, 0x402, {1, 2, 3}},
    {"unzpad_longer_ignores_bad_options", false, iota(3), 5, 3, {1, 2, 3}},
    {"unzpad_centre", false, iota(8), 5, 0x102, {3, 4, 5, 6, 7}},
    {"unzpad_split", false, iota(8), 5, 0x302, {1, 2, 3, 7, 8}},
    {"unzpad_front_scaled", false, iota(8), 5, 0x000, {0.625, 1.25, 1.875, 2.5, 3.125}},
    {"unzpad_centre_odd", false, iota(7), 4, 0x102, {2, 3, 4, 5}},
    {"unzpad_end", false, iota(7), 3, 0x202, {5, 6, 7}},
    {"unzpad_to_zero", false, iota(4), 0, 0x000, {}},
    {"unzpad_not_shorter", false, iota(4), 4, 0x000, {1, 2, 3, 4}},
};

INSTANTIATE_TEST_SUITE_P(Table, Padding, ::testing::ValuesIn(kPadCases),
                         [](const ::testing::TestParamInfo<PadCase> &i) { return i.param.name; });

TEST(Padding, BadOptionsFailAndLeaveTheRecord) {
    for (int32_t options : {3, 0x402, 0x703, 0x500}) {
        Vec v;
        vt::set_real(v, iota(4));
        const int32_t cap = v->capacity;
        EXPECT_EQ(dspi_zpad2(v, 8, options), -1) << options;
        EXPECT_EQ(dspi_unzpad(v, 2, options), -1) << options;
        EXPECT_EQ(vt::real_of(v), iota(4));
        EXPECT_EQ(v->capacity, cap);
    }
}

TEST(Padding, UnzpadToANegativeLengthFails) {
    Vec v;
    vt::set_real(v, iota(4));
    EXPECT_EQ(dspi_unzpad(v, -1, 0x002), -1);
    EXPECT_EQ(vt::real_of(v), iota(4));
}

// Lengths whose need does not fit a signed 32-bit count fail before
// anything changes.
TEST(Padding, OversizedLengthsFail) {
    Vec v;
    vt::set_cplx(v, {{1, 2}});
    EXPECT_EQ(dspi_zpad2(v, 0x7FFFFFFF, 0x002), -1);
    EXPECT_EQ(v->points, 1);
    EXPECT_EQ(dspi_zpad(v, 0x40000000), -1);
    EXPECT_EQ(v->points, 1);
    EXPECT_EQ(vt::cplx_of(v), std::vector<C>{C(1, 2)});

    // A record claiming 2^30 complex points without storage: doubling it
    // would overflow, so nothing is allocated.
    dsp_vec big;
    dsp_init(&big);
    big.points = 0x40000000;
    EXPECT_EQ(dspi_zinter(&big), -1);
    EXPECT_EQ(big.data, nullptr);
    EXPECT_EQ(big.points, 0x40000000);

    // Widening 2^30 borrowed real points would need 2^31 doubles: the record
    // keeps its real shape and the caller's array.
    double one[1] = {5.0};
    dsp_vec wide;
    dsp_init(&wide);
    wide.data = one;
    wide.points = 0x40000000;
    EXPECT_EQ(dspi_rtoc(&wide), -1);
    EXPECT_EQ(wide.complex, 0);
    EXPECT_EQ(wide.points, 0x40000000);
    EXPECT_EQ(wide.data, one);
    EXPECT_EQ(wide.capacity, 0);
}

// Padding then unpadding with the same options gives the samples back (the
// two scale factors cancel), for every placement and scaling, odd and even
// lengths, real and complex.
TEST(Padding, RoundTripsOverAllPlacementsAndScalings) {
    for (int32_t placement : {0x000, 0x100, 0x200, 0x300})
        for (int32_t scaling : {0, 1, 2})
            for (int n : {1, 2, 5, 6})
                for (int m : {n + 1, n + 2, 2 * n + 3})
                    for (bool cplx : {false, true}) {
                        std::vector<C> z;
                        for (int i = 0; i < n; ++i) z.emplace_back(i + 1.0, cplx ? -0.5 * i : 0.0);
                        Vec v;
                        vt::load(v, z, cplx);
                        const int32_t options = placement | scaling;
                        ASSERT_EQ(dspi_zpad2(v, m, options), 0);
                        ASSERT_EQ(v->points, m);
                        // The padding holds the samples once and zeros elsewhere.
                        int nonzero = 0;
                        for (const C &c : vt::cplx_of(v)) nonzero += c != C(0, 0);
                        EXPECT_EQ(nonzero, n);
                        ASSERT_EQ(dspi_unzpad(v, n, options), 0);
                        const std::vector<C> back = vt::cplx_of(v);
                        ASSERT_EQ(back.size(), z.size());
                        for (int i = 0; i < n; ++i) {
                            EXPECT_NEAR(back[i].real(), z[i].real(), 1e-14)
                                << "options " << options << " n " << n << " m " << m << " i " << i;
                            EXPECT_NEAR(back[i].imag(), z[i].imag(), 1e-14);
                        }
                    }
}

TEST(Padding, ZpadOfBorrowedStorageLeavesTheCallersArray) {
    double caller[3] = {1, 2, 3};
    dsp_vec v;
    dsp_init(&v);
    v.data = caller;
    v.points = 3;
    ASSERT_EQ(dspi_zpad2(&v, 6, 0x202), 0);
    EXPECT_NE(v.data, caller);
    EXPECT_EQ(vt::real_of(&v), (DV{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(caller[0], 1);
    EXPECT_EQ(caller[2], 3);
    dsp_destroy(&v);
}

TEST(Zero, OwnedBorrowedAndUnallocated) {
    Vec v;
    vt::set_cplx(v, {{1, 2}, {3, 4}});
    ASSERT_EQ(dspi_zero(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{0, 0}, {0, 0}}));
    EXPECT_EQ(v->complex, 1);

    // A borrowed block is zeroed where it is; the one past it is untouched.
    double caller[4] = {1, 2, 3, 99};
    dsp_vec b;
    dsp_init(&b);
    b.data = caller;
    b.points = 3;
    ASSERT_EQ(dspi_zero(&b), 0);
    EXPECT_EQ(b.data, caller);
    EXPECT_EQ(b.capacity, 0);
    EXPECT_EQ(caller[0], 0);
    EXPECT_EQ(caller[2], 0);
    EXPECT_EQ(caller[3], 99);

    // A shape without storage gets storage.
    Vec e;
    e->points = 3;
    ASSERT_EQ(dspi_zero(e), 0);
    EXPECT_EQ(vt::real_of(e), (DV{0, 0, 0}));
}

struct ReorderCase {
    std::string name;
    std::function<int32_t(dsp_vec *)> op;
    DV in;
    DV want;
};

void PrintTo(const ReorderCase &c, std::ostream *os) { *os << c.name; }

class Reorder : public ::testing::TestWithParam<ReorderCase> {};

// Each case also runs on complex data with imaginary part -x, which must
// follow its real part.
TEST_P(Reorder, RealAndComplex) {
    const ReorderCase &c = GetParam();
    Vec v;
    vt::set_real(v, c.in);
    ASSERT_EQ(c.op(v), 0);
    EXPECT_EQ(vt::real_of(v), c.want);

    std::vector<C> z, zw;
    for (double x : c.in) z.emplace_back(x, -x);
    for (double x : c.want) zw.emplace_back(x, -x);
    vt::set_cplx(v, z);
    ASSERT_EQ(c.op(v), 0);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(vt::cplx_of(v), zw);
}

const ReorderCase kReorderCases[] = {
    {"swap_halves_odd", dspi_swap_halves, iota(5, 0), {3, 4, 0, 1, 2}},
    {"swap_halves2_odd", dspi_swap_halves2, iota(5, 0), {2, 3, 4, 0, 1}},
    {"swap_halves_even", dspi_swap_halves, iota(6, 0), {3, 4, 5, 0, 1, 2}},
    {"swap_halves2_even", dspi_swap_halves2, iota(6, 0), {3, 4, 5, 0, 1, 2}},
    {"swap_halves_one", dspi_swap_halves, {7}, {7}},
    {"swap_halves_empty", dspi_swap_halves, {}, {}},
    {"shift_two", [](dsp_vec *v) { return dspi_shift(v, 2); }, iota(5), {3, 4, 5}},
    {"shift_negative", [](dsp_vec *v) { return dspi_shift(v, -1); }, iota(5), iota(5)},
    {"shift_past_end", [](dsp_vec *v) { return dspi_shift(v, 9); }, iota(5), {}},
    {"rev_odd", dspi_rev, iota(5), {5, 4, 3, 2, 1}},
    {"rev_even", dspi_rev, iota(4), {4, 3, 2, 1}},
    {"sort", dspi_sort, {3, 1, 2, 2, 0}, {0, 1, 2, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Table, Reorder, ::testing::ValuesIn(kReorderCases),
                         [](const ::testing::TestParamInfo<ReorderCase> &i) { return i.param.name; });

// Members that keep or lower the number of doubles work on a borrowed block
// where it is: the record stays borrowed and the caller's array holds the
// result.
TEST(Reorder, InPlaceMembersOnBorrowedStorage) {
    struct B {
        const char *name;
        std::function<int32_t(dsp_vec *)> op;
        bool cplx;
        DV in, want;  // doubles as stored
    };
    const B cases[] = {
        {"rev", dspi_rev, true, {1, -1, 2, -2, 3, -3}, {3, -3, 2, -2, 1, -1}},
        {"shift", [](dsp_vec *v) { return dspi_shift(v, 2); }, false, iota(5), {3, 4, 5}},
        {"unzpad", [](dsp_vec *v) { return dspi_unzpad(v, 5, 0x302); }, false, iota(8), {1, 2, 3, 7, 8}},
        {"sort", dspi_sort, false, {3, -1, 2}, {-1, 2, 3}},
        {"swap_halves", dspi_swap_halves, false, iota(5, 0), {3, 4, 0, 1, 2}},
        {"swap_halves2", dspi_swap_halves2, true, {0, 0, 1, -1, 2, -2}, {1, -1, 2, -2, 0, 0}},
        {"zpad_not_longer", [](dsp_vec *v) { return dspi_zpad(v, 3); }, false, iota(3), iota(3)},
        {"zpad2_not_longer", [](dsp_vec *v) { return dspi_zpad2(v, 2, 0x102); }, true, iota(4), iota(4)},
        {"timesi_complex", dspi_timesi, true, {1, 2, 3, 4}, {-2, 1, -4, 3}},
        {"rtoc_complex", dspi_rtoc, true, {1, 2}, {1, 2}},
        {"imag_complex", dspi_imag, true, {1, 2, 3, 4}, {2, 4}},
    };
    for (const B &c : cases) {
        DV caller = c.in;
        dsp_vec v;
        dsp_init(&v);
        v.data = caller.data();
        v.complex = c.cplx ? 1 : 0;
        v.points = static_cast<int32_t>(c.cplx ? c.in.size() / 2 : c.in.size());
        ASSERT_EQ(c.op(&v), 0) << c.name;
        EXPECT_EQ(v.data, caller.data()) << c.name;
        EXPECT_EQ(v.capacity, 0) << c.name;
        const size_t used = v.points * (v.complex ? 2u : 1u);
        ASSERT_EQ(used, c.want.size()) << c.name;
        EXPECT_EQ(DV(caller.begin(), caller.begin() + used), c.want) << c.name;
        dsp_destroy(&v);
    }
}

// The two rotations undo each other; swap_halves moves index 0 to the centre.
TEST(Reorder, SwapHalvesAreInverses) {
    for (int n = 0; n <= 9; ++n) {
        Vec v;
        vt::set_real(v, iota(n, 0));
        ASSERT_EQ(dspi_swap_halves(v), 0);
        if (n > 0) {
            EXPECT_EQ(v->data[n / 2], 0.0) << n;
        }
        ASSERT_EQ(dspi_swap_halves2(v), 0);
        EXPECT_EQ(vt::real_of(v), iota(n, 0)) << n;
    }
}

// Widening to complex on every kind of storage: an owned block with room is
// filled in place from the back (nothing past the need written), a block
// too small grows to exactly the need, a borrowed block moves to an owned
// one and the caller's array stays as it was.  A complex record is left
// alone.
TEST(Rtoc, WidensOwnedRoomyTightAndBorrowedRecords) {
    enum Kind { Roomy, Tight, Borrowed };
    for (Kind kind : {Roomy, Tight, Borrowed})
        for (int n : {1, 2, 5}) {
            DV x;
            for (int i = 0; i < n; ++i) x.push_back(1.5 * i - 2.0);
            std::vector<C> want;
            for (double r : x) want.emplace_back(r, 0.0);
            DV caller = x;
            dsp_vec v;
            dsp_init(&v);
            if (kind == Borrowed) {
                v.data = caller.data();
                v.points = n;
            } else {
                v.points = kind == Roomy ? 3 * n : n;
                ASSERT_EQ(dsp_alloc(&v), 0);
                for (int i = 0; i < v.points; ++i) v.data[i] = -77.0;
                v.points = n;
                std::copy(x.begin(), x.end(), v.data);
            }
            const double *block = v.data;
            v.delta = 0.25;
            ASSERT_EQ(dspi_rtoc(&v), 0);
            EXPECT_EQ(v.complex, 1);
            EXPECT_EQ(v.points, n);
            EXPECT_EQ(v.delta, 0.25);
            EXPECT_EQ(vt::cplx_of(&v), want) << kind << " " << n;
            if (kind == Roomy) {
                EXPECT_EQ(v.data, block);
                EXPECT_EQ(v.capacity, 3 * n);
                EXPECT_EQ(v.data[2 * n], -77.0);
            } else {
                EXPECT_EQ(v.capacity, 2 * n);
            }
            if (kind == Borrowed) {
                EXPECT_NE(v.data, caller.data());
                EXPECT_EQ(caller, x);
            }
            // Already complex: unchanged, no growth.
            const double *now = v.data;
            ASSERT_EQ(dspi_rtoc(&v), 0);
            EXPECT_EQ(v.data, now);
            EXPECT_EQ(vt::cplx_of(&v), want);
            dsp_destroy(&v);
        }
}

TEST(Zinter, InsertsZerosAndHalvesDelta) {
    Vec v;
    vt::set_real(v, {1, 2, 3}, 1.0);
    ASSERT_EQ(dspi_zinter(v), 0);
    EXPECT_EQ(vt::real_of(v), (DV{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(v->delta, 0.5);

    vt::set_cplx(v, {{1, -1}, {2, -2}}, 4.0);
    ASSERT_EQ(dspi_zinter(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{1, -1}, {0, 0}, {2, -2}, {0, 0}}));
    EXPECT_EQ(v->delta, 2.0);
}

TEST(Timesi, WidensRealAndRotatesComplex) {
    Vec v;
    vt::set_real(v, {1, 2});
    ASSERT_EQ(dspi_timesi(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{0, 1}, {0, 2}}));
    ASSERT_EQ(dspi_timesi(v), 0);
    EXPECT_EQ(vt::cplx_of(v), (std::vector<C>{{-1, 0}, {-2, 0}}));

    vt::set_cplx(v, {{1, 2}});
    ASSERT_EQ(dspi_timesi(v), 0);
    EXPECT_EQ(vt::cplx_of(v), std::vector<C>{C(-2, 1)});
}

TEST(Sort, NanGoesLast) {
    Vec v;
    vt::set_real(v, {3, NAN, -1, NAN, 2, -INFINITY});
    ASSERT_EQ(dspi_sort(v), 0);
    const DV got = vt::real_of(v);
    EXPECT_EQ(got[0], -INFINITY);
    EXPECT_EQ(got[1], -1);
    EXPECT_EQ(got[2], 2);
    EXPECT_EQ(got[3], 3);
    EXPECT_TRUE(std::isnan(got[4]));
    EXPECT_TRUE(std::isnan(got[5]));
}

// Complex: squared magnitude (components clamped at 1e+100), then real
// part, then imaginary part; NaN magnitudes last.
TEST(Sort, ComplexByMagnitudeThenParts) {
    Vec v;
    vt::set_cplx(v, {{NAN, 0}, {3e100, 0}, {0, 1}, {-1, 0}, {1, 0}, {0, -1}, {1e101, 1e100}, {0.5, 0}, {0, 0}});
    ASSERT_EQ(dspi_sort(v), 0);
    const std::vector<C> got = vt::cplx_of(v);
    const std::vector<C> want = {{0, 0}, {0.5, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
    // Beyond the clamp: (1e100)^2 = 1e200 and 2e200 after clamping.
    EXPECT_EQ(got[6], C(3e100, 0));
    EXPECT_EQ(got[7], C(1e101, 1e100));
    EXPECT_TRUE(std::isnan(got[8].real()));
}

// The components are clamped before squaring, so a sample beyond the clamp
// still sorts after every sample of smaller magnitude (1e60 squares to
// 1e120, 1e200 clamps to 1e100 and squares to 1e200).
TEST(Sort, ClampedComponentsKeepTheirMagnitudeOrder) {
    Vec v;
    vt::set_cplx(v, {{1e200, 0}, {0, 1e60}, {2, 0}, {-1e90, 0}, {7e99, 7e99}, {0, -1e300}});
    ASSERT_EQ(dspi_sort(v), 0);
    const std::vector<C> want = {{2, 0}, {0, 1e60}, {-1e90, 0}, {7e99, 7e99}, {0, -1e300}, {1e200, 0}};
    EXPECT_EQ(vt::cplx_of(v), want);
}

// A shuffle is a permutation; over many shuffles of three samples every
// order appears about equally often.
TEST(Shuffle, PermutesUniformly) {
    plat::rand15_seed(2024);
    std::map<DV, int> seen;
    const int trials = 6000;
    for (int t = 0; t < trials; ++t) {
        Vec v;
        vt::set_real(v, {1, 2, 3});
        ASSERT_EQ(dspi_shuffle(v), 0);
        ++seen[vt::real_of(v)];
    }
    EXPECT_EQ(seen.size(), 6u);
    for (const auto &kv : seen) EXPECT_NEAR(kv.second, trials / 6, 150);

    Vec big;
    std::vector<C> z;
    for (int i = 0; i < 500; ++i) z.emplace_back(i, -i);
    vt::set_cplx(big, z);
    ASSERT_EQ(dspi_shuffle(big), 0);
    std::vector<C> got = vt::cplx_of(big);
    EXPECT_NE(got, z);
    for (const C &c : got) EXPECT_EQ(c.imag(), -c.real());
    std::sort(got.begin(), got.end(), [](C a, C b) { return a.real() < b.real(); });
    EXPECT_EQ(got, z);
}

}  // namespace
