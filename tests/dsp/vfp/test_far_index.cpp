// Complex kernels at indices of 2^30 and above, where the offset of the
// imaginary part (2 i + 1) no longer fits 32 bits.  The arrays are one
// sparse mapping of 16 GiB of which only the last pages are touched, so
// this runs only where pointers are 64 bits wide and the mapping is had.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>

#include "dsp/verira.h"

namespace {

constexpr int32_t kFar = int32_t{1} << 30;  // first index whose 2 i overflows

class VfpFarIndex : public ::testing::Test {
  protected:
    void SetUp() override {
        if (sizeof(void *) < 8) GTEST_SKIP() << "needs a 64-bit address space";
        bytes_ = (static_cast<size_t>(kFar) + 8) * 2 * sizeof(double);
        void *p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) GTEST_SKIP() << "no sparse mapping of 16 GiB";
        base_ = static_cast<double *>(p);
    }
    void TearDown() override {
        if (base_) munmap(base_, bytes_);
    }
    // Complex value i of the mapping.
    void put(int64_t i, double re, double im) {
        base_[2 * i] = re;
        base_[2 * i + 1] = im;
    }
    double re(int64_t i) const { return base_[2 * i]; }
    double im(int64_t i) const { return base_[2 * i + 1]; }
    double *base_ = nullptr;
    size_t bytes_ = 0;
};

// Display formats and unwrapping read the value at the far index itself.
// Their real outputs go to the mapping too: double index kFar lies in its
// untouched middle.
TEST_F(VfpFarIndex, FormatAndUnwrapReadTheFarValue) {
    put(kFar, 0.0, -2.0);
    put(kFar + 1, -1.0, 0.0);
    double *out = base_;
    vfpd_FormatBuffer(1, base_, out, kFar, kFar + 2);
    EXPECT_EQ(out[kFar], 2.0);
    EXPECT_EQ(out[kFar + 1], 1.0);
    vfpd_FormatBuffer(2, base_, out, kFar, kFar + 2);
    EXPECT_NEAR(out[kFar], -90.0, 1e-9);
    EXPECT_NEAR(out[kFar + 1], 180.0, 1e-9);
    // Phases 0 before the start: no turns carried in.
    out[kFar] = out[kFar + 1] = 0.0;
    vfpd_UnwrapPhase(base_, kFar, kFar + 2, out);
    const double pi = 3.141592653589793;
    EXPECT_DOUBLE_EQ(out[kFar], -pi / 2);
    // pi read after -pi / 2 is a step above pi: one turn less, -pi.
    EXPECT_DOUBLE_EQ(out[kFar + 1], -pi);
}

// The complex moving average over windows at the far end of the data.
TEST_F(VfpFarIndex, SmoothCpxAtTheFarEnd) {
    const int32_t total = kFar + 3;
    for (int32_t k = 0; k < 3; ++k) put(kFar + k, 1.0 + k, 0.0);
    EXPECT_EQ(vfpd_SmoothCpx(base_, base_, total, kFar + 1, kFar + 3, 3), 2);
    EXPECT_DOUBLE_EQ(re(kFar + 1), 2.0);  // (1 + 2 + 3) / 3
    EXPECT_DOUBLE_EQ(im(kFar + 1), 0.0);
    EXPECT_DOUBLE_EQ(re(kFar + 2), 3.0);  // the last point, a window of one
}

// The circle centre of four points at the far index.
TEST_F(VfpFarIndex, CircleFitAtTheFarIndex) {
    const double deg = 3.141592653589793 / 180.0;
    const double theta[4] = {20.0, 110.0, 215.0, 300.0};
    // p0 .. p3 are the same mapping shifted by one value each.
    for (int k = 0; k < 4; ++k) put(kFar + k, 2.0 + std::cos(theta[k] * deg), 3.0 + std::sin(theta[k] * deg));
    // The output goes four values further on, where nothing was written.
    vfpd_CircleFit(base_, base_ + 2, base_ + 4, base_ + 6, base_ + 8, kFar, kFar + 1);
    EXPECT_NEAR(re(kFar + 4), 2.0, 1e-12);
    EXPECT_NEAR(im(kFar + 4), 3.0, 1e-12);
}

}  // namespace
