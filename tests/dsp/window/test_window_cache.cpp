// The window cache, observed through the allocation hook: a hit allocates
// nothing, a miss grows its entry record (and fails while the hook fails).
#include <cstdlib>

#include "window_test_util.h"

namespace {

int g_allocs = 0;
bool g_fail = false;

int counting_alloc(dsp_vec *v) {
    ++g_allocs;
    if (v->capacity > 0) std::free(v->data);
    v->data = nullptr;
    if (g_fail) return -1;
    const size_t need = static_cast<size_t>(v->points) * (v->complex ? 2 : 1);
    v->data = static_cast<double *>(std::malloc((need > 0 ? need : 1) * sizeof(double)));
    return 0;
}

class WindowCache : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(dsp_free_internal(), 0);
        dsp_lib_alloc(counting_alloc, nullptr);
        g_allocs = 0;
        g_fail = false;
    }
    void TearDown() override {
        g_fail = false;
        dsp_free_internal();
        dsp_lib_alloc(nullptr, nullptr);
    }

    // Windows a fresh record of ones; returns the result code and counts
    // only the allocations of the windowing call.
    int32_t apply(int32_t n, int32_t kind, int32_t options, double length = 0.0, int *allocs = nullptr,
                  std::vector<double> *out = nullptr) {
        vt::Vec v;
        const bool fail = g_fail;
        g_fail = false;
        vt::set_real(v, std::vector<double>(static_cast<size_t>(n), 1.0), 0.125);
        g_fail = fail;
        const int before = g_allocs;
        const int32_t rc = dspi_window2(v, kind, options, length);
        if (allocs) *allocs = g_allocs - before;
        if (out) *out = vt::real_of(v);
        g_fail = false;
        return rc;
    }
};

TEST_F(WindowCache, HitReusesTheWindowAndMissGeneratesOne) {
    int allocs = -1;
    std::vector<double> first, again;
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x22, 0.0, &allocs, &first), 0);
    EXPECT_EQ(allocs, 1);
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x02, 0.0, &allocs), 0);  // rotation is not part of the key
    EXPECT_EQ(allocs, 0);
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x22, 99.0, &allocs, &again), 0);  // length ignored without 0x8
    EXPECT_EQ(allocs, 0);
    EXPECT_EQ(first, again);
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x21, 0.0, &allocs), 0);  // another mode
    EXPECT_EQ(allocs, 1);
    ASSERT_EQ(apply(9, DSP_WINDOW_HANN, 0x22, 0.0, &allocs), 0);  // another length
    EXPECT_EQ(allocs, 1);
    ASSERT_EQ(apply(8, DSP_WINDOW_HAMMING, 0x22, 0.0, &allocs), 0);  // another kind
    EXPECT_EQ(allocs, 1);
}

TEST_F(WindowCache, LengthParameterIsPartOfTheKeyWithTheLengthOption) {
    int allocs = -1;
    ASSERT_EQ(apply(16, DSP_WINDOW_HANN, 0x2a, 6.0, &allocs), 0);
    EXPECT_EQ(allocs, 1);
    ASSERT_EQ(apply(16, DSP_WINDOW_HANN, 0x2a, 6.0 * (1.0 + 1e-15), &allocs), 0);  // nearly equal: hit
    EXPECT_EQ(allocs, 0);
    ASSERT_EQ(apply(16, DSP_WINDOW_HANN, 0x2a, 7.0, &allocs), 0);
    EXPECT_EQ(allocs, 1);
}

TEST_F(WindowCache, SixteenEntriesThenOldestReplacedFirst) {
    // Key 0 is the longest window, so that its return after eviction must
    // grow a reused slot (a visible allocation).
    ASSERT_EQ(apply(64, DSP_WINDOW_HANN, 0x22), 0);
    for (int32_t i = 1; i < 16; ++i) ASSERT_EQ(apply(7 + i, DSP_WINDOW_HANN, 0x22), 0);
    EXPECT_EQ(g_allocs, 16 * 2);  // each call: the record of ones and one entry

    // All 16 present: hits succeed while every allocation fails.
    g_fail = true;
    ASSERT_EQ(apply(64, DSP_WINDOW_HANN, 0x22), 0);
    for (int32_t i = 1; i < 16; ++i) {
        g_fail = true;
        ASSERT_EQ(apply(7 + i, DSP_WINDOW_HANN, 0x22), 0) << i;
    }

    // A 17th key takes slot 0 (key 0's storage is large enough).
    int allocs = -1;
    ASSERT_EQ(apply(30, DSP_WINDOW_HANN, 0x22, 0.0, &allocs), 0);
    EXPECT_EQ(allocs, 0);
    for (int32_t i = 1; i < 16; ++i) {
        g_fail = true;
        ASSERT_EQ(apply(7 + i, DSP_WINDOW_HANN, 0x22), 0) << i;
    }
    g_fail = true;
    ASSERT_EQ(apply(30, DSP_WINDOW_HANN, 0x22), 0);

    // Key 0 is gone: it needs a new, larger block, which fails now ...
    g_fail = true;
    std::vector<double> out;
    EXPECT_EQ(apply(64, DSP_WINDOW_HANN, 0x22, 0.0, nullptr, &out), -1);
    EXPECT_EQ(out, std::vector<double>(64, 1.0));
    // ... and succeeds once allocation works again, with the right window.
    ASSERT_EQ(apply(64, DSP_WINDOW_HANN, 0x22, 0.0, &allocs, &out), 0);
    EXPECT_EQ(allocs, 1);
    EXPECT_NEAR(out[32], 1.0, 1e-15);
    EXPECT_NEAR(out[16], 0.5, 1e-15);
}

TEST_F(WindowCache, FailedAllocationLeavesNoKeyBehind) {
    g_fail = true;
    std::vector<double> out;
    EXPECT_EQ(apply(8, DSP_WINDOW_KAISER70, 0x22, 0.0, nullptr, &out), -1);
    EXPECT_EQ(out, std::vector<double>(8, 1.0));
    g_fail = true;
    EXPECT_EQ(apply(8, DSP_WINDOW_KAISER70, 0x22), -1);
    int allocs = -1;
    ASSERT_EQ(apply(8, DSP_WINDOW_KAISER70, 0x22, 0.0, &allocs, &out), 0);
    EXPECT_EQ(allocs, 1);
    EXPECT_NEAR(out[4], 1.0, 1e-15);
    EXPECT_NEAR(out[0], 0.0005845129845, 1e-12);
}

TEST_F(WindowCache, RejectedGenerationLeavesNoKeyBehind) {
    // The entry is allocated, then the generator refuses the options; the
    // repeated call must not find a half-made entry.
    int allocs = -1;
    EXPECT_EQ(apply(8, DSP_WINDOW_BARTLETT, 0x8, 4.0, &allocs), -1);
    EXPECT_EQ(allocs, 1);
    EXPECT_EQ(apply(8, DSP_WINDOW_BARTLETT, 0x8, 4.0), -1);
}

TEST_F(WindowCache, FreeInternalDropsEveryEntry) {
    int allocs = -1;
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x22), 0);
    ASSERT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(apply(8, DSP_WINDOW_HANN, 0x22, 0.0, &allocs), 0);
    EXPECT_EQ(allocs, 1);
    ASSERT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(dsp_free_internal(), 0);  // twice is harmless
}

TEST_F(WindowCache, CallersDeltaIsKept) {
    vt::Vec a, b;
    vt::set_real(a, std::vector<double>(8, 1.0), 7.0);
    vt::set_real(b, std::vector<double>(8, 1.0), 0.3);
    ASSERT_EQ(dspi_window(a, DSP_WINDOW_BLACKMAN, 0), 0);
    ASSERT_EQ(dspi_window(b, DSP_WINDOW_BLACKMAN, 0), 0);
    EXPECT_EQ(a->delta, 7.0);
    EXPECT_EQ(b->delta, 0.3);
}

}  // namespace
