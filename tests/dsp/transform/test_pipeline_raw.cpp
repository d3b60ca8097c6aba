// The raw-array wrappers: what they write, how much, and nothing on failure.
#include <gtest/gtest.h>

#include "support/vec_util.h"
#include "transform_ref.h"

namespace {

using tref::cd;
// Runs cf_dspi_fft and cf_dsph_fft on plain double arrays and checks the results against a naive
// DFT and against dsph_fft on records. Output buffers go through with_guard, which appends
// sentinel doubles, and expect_guard later confirms that those sentinels survived the call. Sizes
// are counted in doubles, so a complex array of n points takes 2n of them, laid out by interleave
// as real, imaginary pairs.
constexpr double kGuard = -12345.0;

// The caller's array with guard doubles behind it (the tail check).
std::vector<double> with_guard(const std::vector<double> &x, size_t guard = 8) {
    std::vector<double> out = x;
    out.insert(out.end(), guard, kGuard);
    return out;
}

// The argument used counts doubles, not points: 16 complex points need 32. Exact comparison works
// because the sentinel is only ever copied, never computed.
void expect_guard(const std::vector<double> &buf, size_t used) {
    for (size_t i = used; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << "written past the array at " << i;
}

std::vector<double> interleave(const std::vector<cd> &z) {
    std::vector<double> out;
    for (const cd &c : z) {
        out.push_back(c.real());
        out.push_back(c.imag());
    }
    return out;
}

TEST(CfDspiFft, ComplexInPlaceBothDirections) {
    const std::vector<cd> x = tref::random_cplx(16, 1);
    for (int32_t dir : {0, 1}) {
        std::vector<double> buf = with_guard(interleave(x));
        ASSERT_EQ(cf_dspi_fft(buf.data(), 16, 1, dir), 0);
        const std::vector<double> want = interleave(tref::naive_dft(x, dir != 0));
        for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(buf[i], want[i], 1e-14) << i;
        expect_guard(buf, 32);
    }
}

TEST(CfDspiFft, RealInputGivesTheFirstHalfOfTheSpectrum) {
    const std::vector<double> r = tref::random_real(16, 2);
    std::vector<double> buf = with_guard(r);
    ASSERT_EQ(cf_dspi_fft(buf.data(), 16, 0, 0), 0);
    const std::vector<double> want = interleave(tref::naive_dft(std::vector<cd>(r.begin(), r.end()), false));
    // The 16 doubles of a real record hold eight complex bins, so bin 8 (Nyquist) has no room and
    // only the first 16 of the 32 reference doubles are compared.
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(buf[i], want[i], 1e-14) << i;  // bins 0 .. 7
    expect_guard(buf, 16);
    // With one point there is room for just the real part of bin 0, which equals the sample.
    std::vector<double> one = with_guard({4.5});
    ASSERT_EQ(cf_dspi_fft(one.data(), 1, 0, 0), 0);
    EXPECT_EQ(one[0], 4.5);
    expect_guard(one, 1);
}

TEST(CfDspiFft, FailureLeavesTheArray) {
    const std::vector<double> r = tref::random_real(24, 3);
    // The 24 doubles are 12 complex points, or 12 real points followed by 12 more values that must
    // also stay put.
    for (int32_t complex_flag : {0, 1}) {
        std::vector<double> buf = with_guard(r);
        EXPECT_EQ(cf_dspi_fft(buf.data(), 12, complex_flag, 0), -1);  // 12 is no power of two
        for (size_t i = 0; i < 24; ++i) EXPECT_EQ(buf[i], r[i]);
        expect_guard(buf, 24);
    }
    EXPECT_EQ(cf_dspi_fft(nullptr, 16, 1, 0), -1);
    std::vector<double> buf(4, 1.0);
    EXPECT_EQ(cf_dspi_fft(buf.data(), 0, 0, 0), -1);
}

TEST(CfDsphFft, MatchesThePipelineAndTruncates) {
    struct Case {
        int32_t points;
        int32_t complex_flag;
        int32_t kind;
        int32_t options;
    };
    // Real 16 yields 9 bins, 18 doubles cut to 16; complex 16 fills its 32 exactly. The inverse of
    // 17 bins gives at most 32 real samples for 34 places, so it exercises the zero fill.
    for (const Case &c :
         {Case{16, 0, 2, 0}, Case{16, 1, 2, 0}, Case{12, 0, 0, 0x80}, Case{17, 1, 0, 0x01}, Case{10, 1, 9, 0x02}}) {
        const size_t room = static_cast<size_t>(c.points) * (c.complex_flag ? 2 : 1);
        const std::vector<double> in = tref::random_real(room, 4);
        vt::Vec src, ref;
        if (c.complex_flag) {
            std::vector<cd> z;
            for (size_t i = 0; i < room; i += 2) z.emplace_back(in[i], in[i + 1]);
            vt::set_cplx(src, z);
        } else {
            vt::set_real(src, in);
        }
        // The wrapper takes no transform length, so the reference passes 0 for it.
        ASSERT_EQ(dsph_fft(src, ref, 0, 0.8, c.kind, c.options), 0);
        const size_t produced = static_cast<size_t>(ref->points) * (ref->complex ? 2 : 1);

        // The 7.0 prefill tells a zero written by the wrapper from a place it skipped.
        std::vector<double> out = with_guard(std::vector<double>(room, 7.0));
        const std::vector<double> in_copy = in;
        ASSERT_EQ(cf_dsph_fft(in.data(), out.data(), c.points, c.complex_flag, 0.8, c.kind, c.options), 0);
        EXPECT_EQ(in, in_copy);
        for (size_t i = 0; i < room; ++i) EXPECT_EQ(out[i], i < produced ? ref->data[i] : 0.0) << i;
        expect_guard(out, room);
    }
}

TEST(CfDsphFft, FailureCopiesNothing) {
    const std::vector<double> in = tref::random_real(16, 5);
    std::vector<double> out = with_guard(std::vector<double>(16, 7.0));
    // Kind 25 is one past the last window kind, 24.
    EXPECT_EQ(cf_dsph_fft(in.data(), out.data(), 16, 0, 1.0, 25, 0), -1);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], 7.0);
    expect_guard(out, 16);
    EXPECT_EQ(cf_dsph_fft(nullptr, out.data(), 16, 0, 1.0, 0, 0), -1);
    EXPECT_EQ(cf_dsph_fft(in.data(), nullptr, 16, 0, 1.0, 0, 0), -1);
}

}  // namespace
