// Record storage rules, growth, the memory hooks, copying, appending,
// comparison, the tolerant rounding helpers and the release order of the
// library's scratch state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "dsp/core/internal.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;

// Hooks that allocate through malloc, remember every live block and check
// that each release is of a block they handed out.
struct HookLedger {
    // Static, because a hook is a plain function that receives the record and no context pointer.
    // The fixture clears this shared state before each test.
    static std::set<double *> live;
    static int allocs, reallocs, frees, bad_frees;
    // One-shot switch: alloc clears it as it fails, so the next request succeeds again. The
    // realloc hook does not look at it.
    static bool fail_next;

    // Allocates without keeping contents. The old block goes first and data is nulled, so a
    // failing call leaves no dangling pointer behind. It calls release_block directly, which keeps
    // frees a count of release-hook calls only. Capacity is not written here; the tests expect the
    // library to have updated it after the hook returns.
    static int alloc(dsp_vec *v) {
        ++allocs;
        // Only a positive capacity marks an owned block. A borrowed one, with capacity 0, may be a
        // stack array that std::free must not get.
        if (v->capacity > 0) release_block(v->data);
        v->data = nullptr;
        if (fail_next) {
            fail_next = false;
            return -1;
        }
        // Complex samples take two doubles each. Widening to 64 bits before doubling keeps the
        // product from overflowing: 1200000000 complex points need 2400000000 doubles, above
        // INT32_MAX.
        const int64_t need = v->complex ? 2 * int64_t(v->points) : v->points;
        v->data = static_cast<double *>(std::malloc(size_t(need) * sizeof(double)));
        live.insert(v->data);
        return 0;
    }
    // The two integer arguments are ignored because std::realloc itself keeps the leading
    // contents. For a borrowed record old is null, so this acts as a plain malloc and copies
    // nothing; the old samples have to be carried over by the caller.
    static int realloc(dsp_vec *v, int32_t, int32_t) {
        ++reallocs;
        const int64_t need = v->complex ? 2 * int64_t(v->points) : v->points;
        double *old = v->capacity > 0 ? v->data : nullptr;
        // The old address is struck off before std::realloc runs, since the block may move and the
        // old pointer is then no longer valid.
        if (old && !live.erase(old)) ++bad_frees;
        v->data = static_cast<double *>(std::realloc(old, size_t(need) * sizeof(double)));
        live.insert(v->data);
        return 0;
    }
    static int release(dsp_vec *v) {
        ++frees;
        release_block(v->data);
        return 0;
    }
    // Shared by alloc and release. An address missing from live is counted rather than asserted on
    // the spot, so TearDown reports it through bad_frees.
    static void release_block(double *p) {
        if (!live.erase(p)) ++bad_frees;
        std::free(p);
    }
};
std::set<double *> HookLedger::live;
int HookLedger::allocs, HookLedger::reallocs, HookLedger::frees, HookLedger::bad_frees;
bool HookLedger::fail_next;

// Puts the ledger's hooks in place for one test and restores the earlier ones afterwards. Records
// local to a test body are destroyed before TearDown runs, so by then live must be empty; a block
// still listed was not given back.
class Hooked : public ::testing::Test {
  protected:
    void SetUp() override {
        HookLedger::live.clear();
        HookLedger::allocs = HookLedger::reallocs = HookLedger::frees = HookLedger::bad_frees = 0;
        HookLedger::fail_next = false;
        dsp_lib_alloc(HookLedger::alloc, &prev_alloc_);
        dsp_lib_realloc(HookLedger::realloc, &prev_realloc_);
        dsp_lib_free(HookLedger::release, &prev_free_);
    }
    void TearDown() override {
        dsp_alloc_hook a = nullptr;
        dsp_realloc_hook r = nullptr;
        dsp_free_hook f = nullptr;
        // Each setter hands back the hook it replaces. Getting the ledger's own functions here
        // shows that they stayed installed for the whole test.
        dsp_lib_alloc(prev_alloc_, &a);
        dsp_lib_realloc(prev_realloc_, &r);
        dsp_lib_free(prev_free_, &f);
        EXPECT_EQ(a, &HookLedger::alloc);
        EXPECT_EQ(r, &HookLedger::realloc);
        EXPECT_EQ(f, &HookLedger::release);
        EXPECT_TRUE(HookLedger::live.empty()) << HookLedger::live.size() << " blocks leaked";
        EXPECT_EQ(HookLedger::bad_frees, 0);
    }
    dsp_alloc_hook prev_alloc_ = nullptr;
    dsp_realloc_hook prev_realloc_ = nullptr;
    dsp_free_hook prev_free_ = nullptr;
};

TEST_F(Hooked, EveryBlockIsReleasedThroughTheHooks) {
    {
        // The inner scope ends these records' lives before the counters are read, so their final
        // releases are included in frees.
        Vec a, b, c;
        vt::set_real(a, {1, 2, 3});
        vt::set_cplx(b, {{1, 1}, {2, 0}, {0, 3}, {4, 4}});
        ASSERT_EQ(dspb_add(a, b, c), 0);   // padded temporary, destination growth
        ASSERT_EQ(dspb_mul(c, b, c), 0);   // in place
        ASSERT_EQ(dsp_append(a, b), 0);    // widen + grow with contents
        ASSERT_EQ(dspb_pmul(a, b, a), 0);  // temporary, copy back
        ASSERT_EQ(dsp_append(c, c), 0);
        // The 3-point operand is padded to 4 in the sum, the product keeps 4, and appending c to
        // itself doubles that to 8.
        EXPECT_EQ(c->points, 8);
    }
    EXPECT_GT(HookLedger::allocs, 0);
    EXPECT_GT(HookLedger::reallocs, 0);
    EXPECT_GT(HookLedger::frees, 0);
}

TEST_F(Hooked, FailedAllocationLeavesAnEmptyOwnedState) {
    Vec a;
    a->points = 4;
    // Set after the shape and right before the call, so the failure hits exactly this allocation.
    HookLedger::fail_next = true;
    EXPECT_EQ(dsp_alloc(a), -1);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->capacity, 0);
    EXPECT_EQ(a->points, 4);  // the new shape is kept
    EXPECT_EQ(dsp_destroy(a), 0);
    // With capacity 0 there is nothing owned, so destroying the record must not reach the free
    // hook.
    EXPECT_EQ(HookLedger::frees, 0);
}

TEST_F(Hooked, BorrowedStorageIsNeverHandedToTheHooks) {
    double mine[3] = {7, 8, 9};
    dsp_vec v;
    dsp_init(&v);
    v.data = mine;
    v.points = 3;
    ASSERT_EQ(dspi_zpad(&v, 6), 0);  // realloc hook sees data == null
    EXPECT_NE(v.data, mine);
    EXPECT_EQ(v.capacity, 6);
    EXPECT_EQ(vt::real_of(&v), (std::vector<double>{7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(mine[0], 7);
    EXPECT_EQ(mine[2], 9);
    // A plain dsp_vec has to be destroyed by hand; otherwise the block gained by padding would
    // still be in live at TearDown.
    dsp_destroy(&v);
}

TEST(Record, InitAndDestroyOfAnEmptyRecord) {
    dsp_vec v;
    // Values other than the defaults, so the checks below show that dsp_init overwrites whatever
    // the record held.
    v.delta = 3;
    v.reserved = 9;
    EXPECT_EQ(dsp_init(&v), 0);
    EXPECT_EQ(dsp_destroy(&v), 0);
    EXPECT_EQ(v.delta, 1.0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.capacity, 0);
    EXPECT_EQ(v.reserved, 0);
}

TEST(Record, AllocGrowsToTheExactNeedAndNeverShrinks) {
    Vec v;
    EXPECT_EQ(dsp_alloc(v), 0);  // need 0: nothing allocated
    EXPECT_EQ(v->data, nullptr);
    v->points = 5;
    v->complex = 1;
    ASSERT_EQ(dsp_alloc(v), 0);
    EXPECT_EQ(v->capacity, 10);
    double *block = v->data;
    // 3 real samples need 3 doubles and the block holds 10, so the same address and capacity must
    // remain.
    v->points = 3;
    v->complex = 0;
    ASSERT_EQ(dsp_alloc(v), 0);
    EXPECT_EQ(v->data, block);
    EXPECT_EQ(v->capacity, 10);
}

TEST(Record, NoNeedAllocatesNothingWhateverTheCapacity) {
    // capacity <= 0 is borrowed (data set) or empty (data null); a need of 0
    // fits any storage, so nothing is allocated, moved or lost.
    double mine[2] = {4, 5};
    // Runs 24 combinations. Negative capacities matter because a bare "need > capacity" test would
    // allocate for them: 0 is greater than INT32_MIN. With complex set, -3 points give a need of
    // -6, which must also count as no need.
    for (double *data : {mine, static_cast<double *>(nullptr)})
        for (int32_t capacity : {0, -1, INT32_MIN})
            for (int32_t points : {0, -3})
                for (bool keep : {false, true}) {
                    SCOPED_TRACE(testing::Message() << (data ? "borrowed" : "empty") << ", capacity " << capacity
                                                    << ", points " << points << (keep ? ", realloc" : ", alloc"));
                    dsp_vec v;
                    dsp_init(&v);
                    v.data = data;
                    v.capacity = capacity;
                    v.points = points;
                    v.complex = 1;
                    EXPECT_EQ(keep ? dsp_realloc(&v, 2, 0) : dsp_alloc(&v), 0);
                    EXPECT_EQ(v.data, data);
                    EXPECT_EQ(v.capacity, capacity);
                    EXPECT_EQ(v.points, points);
                }
    EXPECT_EQ(mine[0], 4.0);
}

TEST(Record, NeedsBeyondA32BitCountFailWithoutAllocating) {
    Vec v;
    vt::set_real(v, {1, 2});
    // As complex, this shape needs 2 * 2147483647 = 4294967294 doubles, which a signed 32-bit
    // count cannot hold.
    v->points = INT32_MAX;
    v->complex = 1;
    EXPECT_EQ(dsp_alloc(v), -1);
    EXPECT_EQ(dsp_realloc(v, 2, 0), -1);
    EXPECT_EQ(v->capacity, 2);  // storage untouched
    // Puts back the shape that matches the two stored doubles before they are read and the record
    // is destroyed.
    v->points = 2;
    v->complex = 0;
    EXPECT_EQ(v->data[1], 2.0);
}

// Operations that shape their own result: a result whose need passes a
// signed 32-bit count fails before any record is touched, also when the
// result would go into an operand.  The large operands are borrowed records
// over a small array; nothing may read them.
struct Fields {
    // Snapshot of a record's header for before-and-after comparison. data is compared as an
    // address, so changed samples behind the same pointer would not show; the caller checks those
    // separately.
    double delta;
    double *data;
    int32_t capacity, points, complex;
    bool operator==(const Fields &o) const {
        return delta == o.delta && data == o.data && capacity == o.capacity && points == o.points &&
               complex == o.complex;
    }
};
Fields fields_of(const dsp_vec *v) { return {v->delta, v->data, v->capacity, v->points, v->complex}; }

TEST(Record, ResultsBeyondA32BitCountFailWithRecordsUntouched) {
    static double dummy_a[4], dummy_b[4];
    // Builds a borrowed record, as dsp_init leaves capacity at 0. The delta of 2.0 differs from
    // the default 1.0, so a reset header would be noticed.
    auto big = [](dsp_vec *v, double *dummy, int32_t points, int32_t cplx) {
        dsp_init(v);
        v->data = dummy;
        v->points = points;
        v->complex = cplx;
        v->delta = 2.0;
    };
    struct Case {
        const char *name;
        int32_t a_points, a_cplx, b_points, b_cplx;
        // The lambdas in the table capture nothing, which lets them convert to this plain function
        // pointer.
        int (*call)(dsp_vec *a, dsp_vec *b, dsp_vec *small);
    };
    // Each operand fits a 32-bit count by itself; only the result does not. Appending 600000000
    // real points to as many complex ones gives 1200000000 complex points, or 2400000000 doubles.
    // Appending one complex point to 1200000000 real ones widens them all, for 2400000002. The
    // real polynomial product has 1200000000 + 1000000000 - 1 = 2199999999 points, still above
    // 2147483647.
    const Case cases[] = {
        {"append real to complex", 600000000, 1, 600000000, 0,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *) { return dsp_append(a, b); }},
        {"append complex to real", 1200000000, 0, 1, 1,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *) { return dsp_append(a, b); }},
        {"interleave complex in place", 600000000, 1, 600000000, 1,
         [](dsp_vec *a, dsp_vec *, dsp_vec *) { return dspb_inter(a, a, a); }},
        {"interleave mixed into b", 600000000, 0, 600000000, 1,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *) { return dspb_inter(a, b, b); }},
        {"interleave mixed apart", 600000000, 1, 600000000, 0,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *d) { return dspb_inter(a, b, d); }},
        {"interleave real apart", 1200000000, 0, 1200000000, 0,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *d) { return dspb_inter(a, b, d); }},
        {"polynomial product apart", 600000000, 1, 600000000, 1,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *d) { return dspb_pmul(a, b, d); }},
        {"polynomial product real", 1200000000, 0, 1000000000, 0,
         [](dsp_vec *a, dsp_vec *b, dsp_vec *d) { return dspb_pmul(a, b, d); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsp_vec a, b;
        big(&a, dummy_a, c.a_points, c.a_cplx);
        big(&b, dummy_b, c.b_points, c.b_cplx);
        Vec small;
        // An owned destination with its own delta and contents, so a call that shapes or clears
        // the result before checking its size is caught.
        vt::set_real(small, {1, 2}, 3.0);
        const Fields fa = fields_of(&a), fb = fields_of(&b), fs = fields_of(small);
        EXPECT_EQ(c.call(&a, &b, small), -1);
        EXPECT_TRUE(fields_of(&a) == fa);
        EXPECT_TRUE(fields_of(&b) == fb);
        EXPECT_TRUE(fields_of(small) == fs);
        EXPECT_EQ(vt::real_of(small), (std::vector<double>{1, 2}));
    }
}

// Same growth path as the hooked test on borrowed storage, but run with the library's own
// allocation instead of the ledger.
TEST(Record, BorrowedRecordGrownByPaddingEndsOwningANewBlock) {
    double mine[3] = {1.5, 2.5, 3.5};
    dsp_vec v;
    dsp_init(&v);
    v.data = mine;
    v.points = 3;
    ASSERT_EQ(dspi_zpad(&v, 6), 0);
    EXPECT_NE(v.data, mine);
    EXPECT_EQ(v.capacity, 6);
    EXPECT_EQ(vt::real_of(&v), (std::vector<double>{1.5, 2.5, 3.5, 0, 0, 0}));
    EXPECT_EQ(mine[0], 1.5);
    EXPECT_EQ(mine[1], 2.5);
    EXPECT_EQ(mine[2], 3.5);
    dsp_destroy(&v);
}

TEST(Record, BorrowedDestinationOfTheFrameMovesToAnOwnedBlock) {
    // A borrowed block's size is unknown (capacity 0), so the frame's growth
    // step moves the operand values into an owned block; the caller's array
    // is never written.
    double mine[4] = {1, 2, 3, 4};
    dsp_vec a, b;
    dsp_init(&a);
    dsp_init(&b);
    a.data = mine;
    a.points = 4;
    b.data = mine;
    b.points = 4;
    // a is both operand and destination, and b reads the same array. Once a has moved to its own
    // block, b still sees the original values, so each sum is twice the input.
    ASSERT_EQ(dspb_add(&a, &b, &a), 0);
    EXPECT_NE(a.data, mine);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(vt::real_of(&a), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(mine[3], 4.0);
    dsp_destroy(&a);
}

TEST(Subvec, ClampsItsRange) {
    Vec src, dst;
    vt::set_real(src, {0, 1, 2, 3, 4, 5}, 0.25);
    // Starting at 2 leaves 4 of the 6 samples, so the requested 10 is cut to 4.
    ASSERT_EQ(dspu_subvec(src, dst, 2, 10), 0);
    EXPECT_EQ(vt::real_of(dst), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(dst->delta, 0.25);
    // A negative start is raised to 0 while the count stays 2, giving samples 0 and 1 rather than
    // just one.
    ASSERT_EQ(dspu_subvec(src, dst, -1, 2), 0);
    EXPECT_EQ(vt::real_of(dst), (std::vector<double>{0, 1}));
    // A start past the end is not an error: the call succeeds with an empty result.
    ASSERT_EQ(dspu_subvec(src, dst, 9, 2), 0);
    EXPECT_EQ(dst->points, 0);
    // The destination comes first here, the reverse of dspu_subvec.
    ASSERT_EQ(dsp_copy_at_most(dst, src, 3), 0);
    EXPECT_EQ(vt::real_of(dst), (std::vector<double>{0, 1, 2}));
}

TEST(Subvec, InPlaceKeepsASubRangeAndItsCapacity) {
    Vec r;
    vt::set_cplx(r, {{0, 0}, {1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}});
    // Source and destination overlap: doubles 4 to 9 of the block move down to 0 to 5. Capacity
    // keeps its 12 doubles, from 6 complex points.
    ASSERT_EQ(dspu_subvec(r, r, 2, 3), 0);
    EXPECT_EQ(r->capacity, 12);
    EXPECT_EQ(vt::cplx_of(r), (std::vector<std::complex<double>>{{2, -2}, {3, -3}, {4, -4}}));
}

TEST(Subvec, AliasOfTheSourceBlockSurvivesGrowth) {
    // dst is an owned record; src borrows dst's block.  Growing dst must not
    // free the block before src's samples are read.
    Vec dst;
    vt::set_real(dst, {1, 2});
    dsp_vec src;
    dsp_init(&src);
    double big[4] = {9, 8, 7, 6};
    src.data = big;
    src.points = 4;
    ASSERT_EQ(dsp_copy(dst, &src), 0);
    EXPECT_EQ(vt::real_of(dst), (std::vector<double>{9, 8, 7, 6}));
}

TEST(Append, WidensAndAppends) {
    Vec d, s;
    vt::set_real(d, {1, 2}, 3.0);
    vt::set_cplx(s, {{5, 1}, {6, 2}});
    ASSERT_EQ(dsp_append(d, s), 0);
    // A complex source turns the real destination complex, with zero imaginary parts for the old
    // samples. The destination's delta is kept.
    EXPECT_EQ(d->complex, 1);
    EXPECT_EQ(d->delta, 3.0);
    EXPECT_EQ(vt::cplx_of(d), (std::vector<std::complex<double>>{{1, 0}, {2, 0}, {5, 1}, {6, 2}}));

    Vec c, r;
    vt::set_cplx(c, {{1, 1}});
    vt::set_real(r, {5, 6});
    ASSERT_EQ(dsp_append(c, r), 0);
    EXPECT_EQ(vt::cplx_of(c), (std::vector<std::complex<double>>{{1, 1}, {5, 0}, {6, 0}}));
}

TEST(Append, ToItselfGivesTheRecordTwice) {
    Vec v;
    vt::set_real(v, {1, 2, 3});
    // The source's length has to be taken before the destination's point count goes up, since both
    // are the same field here.
    ASSERT_EQ(dsp_append(v, v), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 1, 2, 3}));
}

// The source is another record over the destination's block (a view the
// caller made with data = dst.data).  The result is the destination's
// samples followed by the view's, read as the view describes them, whatever
// growing or widening the destination does to the block.
struct SharedAppendCase {
    const char *name;
    bool dst_owned;
    int32_t dst_points, dst_cplx, src_points, src_cplx;
    std::vector<std::complex<double>> want;
};

TEST(Append, SourceSharingTheDestinationsBlock) {
    using Cd = std::complex<double>;
    // Over the block 1, 2, 3, 4 a complex view of 2 points reads (1,2) and (3,4). Widening the
    // real samples 1, 2 in place would write 1, 0, 2, 0 over those values, so the view must be
    // read first. The owned block has room for 4 doubles: "same view" needs 2 + 2 and fits, while
    // "longer view" needs 2 + 4 and has to grow.
    const SharedAppendCase cases[] = {
        {"borrowed, longer view", false, 2, 0, 4, 0, {{1, 0}, {2, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"owned, longer view", true, 2, 0, 4, 0, {{1, 0}, {2, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"owned, same view", true, 2, 0, 2, 0, {{1, 0}, {2, 0}, {1, 0}, {2, 0}}},
        {"owned real, complex view", true, 2, 0, 2, 1, {{1, 0}, {2, 0}, Cd(1, 2), Cd(3, 4)}},
        {"borrowed real, complex view", false, 3, 0, 2, 1, {{1, 0}, {2, 0}, {3, 0}, Cd(1, 2), Cd(3, 4)}},
        {"owned complex, real view", true, 1, 1, 3, 0, {Cd(1, 2), {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const SharedAppendCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> mine = {1, 2, 3, 4};
        Vec d;
        if (c.dst_owned) {
            vt::set_real(d, mine);
        } else {
            // Capacity is left alone, so d counts as borrowing the vector's storage and will not
            // free it.
            d->data = mine.data();
        }
        d->points = c.dst_points;
        d->complex = c.dst_cplx;
        d->delta = 0.5;
        dsp_vec s;
        dsp_init(&s);
        s.data = d->data;
        s.points = c.src_points;
        s.complex = c.src_cplx;
        // Growth may release the block that s points to, so s is not used after this call.
        ASSERT_EQ(dsp_append(d, &s), 0);
        EXPECT_EQ(d->complex, (c.dst_cplx || c.src_cplx) ? 1 : 0);
        EXPECT_EQ(d->delta, 0.5);
        EXPECT_EQ(vt::cplx_of(d), c.want);
        EXPECT_EQ(mine, (std::vector<double>{1, 2, 3, 4}));  // the caller's array
    }
}

// Expected verdict of dsp_cmp for one pair of real records. Only b's delta varies; a keeps the
// default of set_real.
struct CmpCase {
    const char *name;
    std::vector<double> a, b;
    double delta_b, tol;
    int expect;
};

class Cmp : public ::testing::TestWithParam<CmpCase> {};

TEST_P(Cmp, Verdict) {
    const CmpCase &c = GetParam();
    Vec a, b;
    vt::set_real(a, c.a);
    vt::set_real(b, c.b, c.delta_b);
    // 99 is none of the three verdicts, so a call that succeeds without writing r is noticed.
    int32_t r = 99;
    ASSERT_EQ(dsp_cmp(a, b, c.tol, &r), 0);
    EXPECT_EQ(r, c.expect);
}

INSTANTIATE_TEST_SUITE_P(Record, Cmp,
                         ::testing::Values(CmpCase{"below", {1, 2, 3}, {1, 2.05, 3}, 1.0, 0.01, -1},
                                           CmpCase{"within", {1, 2, 3}, {1, 2.05, 3}, 1.0, 0.1, 0},
                                           CmpCase{"above", {1, 2.5, 3}, {1, 2, 9}, 1.0, 0.1, 1},
                                           CmpCase{"exactly_tolerance", {1, 2}, {1, 2.5}, 1.0, 0.5, 0},
                                           CmpCase{"nan_counts_equal", {NAN, 2}, {1, 2}, 1.0, 0.0, 0},
                                           CmpCase{"delta_decides_first", {0, 0}, {9, 9}, 0.5, 0.1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Record, CmpOfDifferentLengthsAndMixedShapes) {
    Vec a, b;
    vt::set_real(a, {1, 2, 3});
    vt::set_real(b, {1, 2});
    int32_t r = 42;
    // Unequal lengths are an error, not a verdict: the call returns -1 and leaves r as it was.
    EXPECT_EQ(dsp_cmp(a, b, 0.0, &r), -1);
    EXPECT_EQ(r, 42);
    vt::set_cplx(b, {{1, 0}, {2, 0.5}, {3, 0}});
    ASSERT_EQ(dsp_cmp(a, b, 0.1, &r), 0);
    EXPECT_EQ(r, -1);  // a's imaginary 0 minus 0.5
    ASSERT_EQ(dsp_cmp(b, a, 0.1, &r), 0);
    EXPECT_EQ(r, 1);
}

TEST(Library, VersionAndSetup) {
    EXPECT_EQ(dsp_version(), 205);
    EXPECT_EQ(dsp_lib_init(), 0);
    // A deliberately invalid non-null value that is never called; it only makes visible that the
    // setter stores null when no hook was installed before.
    dsp_alloc_hook prev = reinterpret_cast<dsp_alloc_hook>(1);
    EXPECT_EQ(dsp_lib_alloc(nullptr, &prev), 0);
    EXPECT_EQ(prev, nullptr);
}

// Release steps run in their fixed order and stop at the first failure.
std::vector<int> g_order;
// Number of the step that should fail; -1 matches no step.
int32_t fail_at = -1;
// Release functions take no argument, so the template parameter gives each step its own function
// and number. The step logs itself before returning, which is why a failing step still appears in
// g_order.
template <int K>
int32_t step() {
    g_order.push_back(K);
    return K == fail_at ? -1 : 0;
}

TEST(Library, FreeInternalRunsStepsInOrderAndStopsAtAFailure) {
    using dsp::ReleaseStep;
    // Registered in the order 7, 0, 4, so the expected 0, 4, 7 can only come from the order of the
    // ReleaseStep slots.
    dsp::register_release(ReleaseStep::WindowCache, step<7>);
    dsp::register_release(ReleaseStep::FirScratch, step<0>);
    dsp::register_release(ReleaseStep::Dft, step<4>);
    g_order.clear();
    EXPECT_EQ(dsp_free_internal(), 0);
    EXPECT_EQ(g_order, (std::vector<int>{0, 4, 7}));
    fail_at = 4;
    g_order.clear();
    EXPECT_EQ(dsp_free_internal(), -1);
    EXPECT_EQ(g_order, (std::vector<int>{0, 4}));
    fail_at = -1;
    // The registrations outlive this test, so the slots are set to null to keep later
    // dsp_free_internal calls from reaching these functions.
    dsp::register_release(ReleaseStep::WindowCache, nullptr);
    dsp::register_release(ReleaseStep::FirScratch, nullptr);
    dsp::register_release(ReleaseStep::Dft, nullptr);
}

struct RoundCase {
    double x;
    int32_t ceil, floor;
};

TEST(Helpers, TolerantRounding) {
    // Negative input and NaN give 0 from both helpers. The two values next to 3 differ from it
    // only by rounding, so both give 3, where plain ceil of the first would be 4 and plain floor
    // of the second 2. Values too large for int32_t, such as 3e9, saturate at 2147483647.
    const RoundCase cases[] = {
        {-1.0, 0, 0},
        {NAN, 0, 0},
        {0.0, 0, 0},
        {1e-16, 0, 0},  // within the slack of 0
        {0.5, 1, 0},
        {3.0000000000000004, 3, 3},
        {2.9999999999999996, 3, 3},
        {3.2, 4, 3},
        {3e9, 2147483647, 2147483647},
        {1e300, 2147483647, 2147483647},
    };
    for (const RoundCase &c : cases) {
        EXPECT_EQ(dsp::iceil(c.x), c.ceil) << c.x;
        EXPECT_EQ(dsp::ifloor(c.x), c.floor) << c.x;
    }
}

TEST(Helpers, NearlyEqual) {
    EXPECT_EQ(dsp::nearly_equal(1.0, 1.0), 1);
    EXPECT_EQ(dsp::nearly_equal(1.0, 1.0 + 1e-15), 1);
    EXPECT_EQ(dsp::nearly_equal(1.0, 1.0 + 1e-14), 0);
    EXPECT_EQ(dsp::nearly_equal(-2.0, -2.0 * (1 + 4e-15)), 1);
    // The allowance scales with the operands: a fixed one near 1e-15 would also accept 0 against
    // 1e-300, which must fail in either argument order. 1e-310 is below the smallest normal double
    // and still counts as equal to 0.
    EXPECT_EQ(dsp::nearly_equal(0.0, 1e-310), 1);
    EXPECT_EQ(dsp::nearly_equal(0.0, 1e-300), 0);
    EXPECT_EQ(dsp::nearly_equal(1e-300, 0.0), 0);
    EXPECT_EQ(dsp::nearly_equal(NAN, NAN), 0);
}

}  // namespace
