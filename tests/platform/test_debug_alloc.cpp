// Platform stand-ins of the engine: the debug sink and the allocation layer
// with its injected failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/alloc_layer.h"
#include "platform/debug_sink.h"

namespace {

// Levels of 0 and below both silence the sink. Each capture is collected before the next starts,
// since GoogleTest allows only one stderr capture at a time.
TEST(DebugSink, WritesTextUnchangedOnlyAboveLevelZero) {
    plat::debug_set_level(0);
    testing::internal::CaptureStderr();
    plat::debug_write("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    plat::debug_set_level(-3);
    testing::internal::CaptureStderr();
    plat::debug_write("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    plat::debug_set_level(2);
    EXPECT_EQ(plat::debug_level(), 2);
    testing::internal::CaptureStderr();
    // The text must not be used as a format string: %s and %n would then look for arguments that
    // were never passed. The null after it adds no output.
    plat::debug_write("100% %s %n\n");
    plat::debug_write(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100% %s %n\n");
    // There is no fixture here to restore the level, so the test does it for later ones.
    plat::debug_set_level(0);
}

// Injected failures and simulated memory persist between tests. Resetting before and after keeps a
// test from inheriting a limit or leaving one behind, even when an ASSERT ends it early.
class AllocLayer : public ::testing::Test {
  protected:
    void SetUp() override { plat::layer_reset(); }
    void TearDown() override { plat::layer_reset(); }
};

TEST_F(AllocLayer, BlocksAreZeroFilled) {
    auto *p = static_cast<unsigned char *>(plat::layer_alloc_zeroed(1000, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8000; ++i) ASSERT_EQ(p[i], 0);
    plat::layer_free(p);
    EXPECT_EQ(plat::layer_alloc_zeroed(0, 8), nullptr);
    // The true product is about twice SIZE_MAX, so it has to be checked before multiplying; a
    // wrapped size would not match the request.
    EXPECT_EQ(plat::layer_alloc_zeroed(SIZE_MAX / 4, 8), nullptr) << "overflowing product";
}

TEST_F(AllocLayer, FailAfterCountsSuccesses) {
    // Two requests succeed, then the third and later ones fail until layer_reset(); the failure is
    // not a single event.
    plat::layer_fail_after(2);
    void *a = plat::layer_alloc_zeroed(1, 16);
    void *b = plat::layer_alloc_zeroed(1, 16);
    void *c = plat::layer_alloc_zeroed(1, 16);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(plat::layer_alloc_zeroed(1, 16), nullptr);
    plat::layer_free(a);
    plat::layer_free(b);
    plat::layer_reset();
    void *d = plat::layer_alloc_zeroed(1, 16);
    EXPECT_NE(d, nullptr);
    plat::layer_free(d);
}

TEST_F(AllocLayer, RequestsAboveAvailableMemoryAreRefused) {
    // The limit is inclusive: 65536 bytes are granted and 65537 refused.
    plat::layer_simulate_available(1 << 16);
    EXPECT_EQ(plat::layer_available_bytes(), 1u << 16);
    void *ok = plat::layer_alloc_zeroed(1 << 16, 1);
    EXPECT_NE(ok, nullptr);
    plat::layer_free(ok);
    EXPECT_EQ(plat::layer_alloc_zeroed((1 << 16) + 1, 1), nullptr);
    // Zero switches the simulation off; it does not mean that no memory is left.
    plat::layer_simulate_available(0);
    EXPECT_GT(plat::layer_available_bytes(), 1u << 20) << "the system's figure";
    // Far beyond any machine: refused up front rather than overcommitted
    // (a 64-bit address space would let the heap promise it).
    if (sizeof(void *) == 8) {
        // 2^50 bytes. With a 32-bit size_t the cast would give 0, and the null would come from the
        // zero-size rule instead, hence the pointer-size test.
        EXPECT_EQ(plat::layer_alloc_zeroed(static_cast<std::size_t>(std::uint64_t{1} << 50), 1), nullptr);
    }
}

}  // namespace
