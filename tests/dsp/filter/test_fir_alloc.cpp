// Allocation failures injected one at a time into the streaming filters,
// the splines and the interpolation: every call either succeeds with the
// right result or returns a negative code, without a crash or a leak
// (the sanitizer build checks both).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "support/vec_util.h"

namespace {

int g_count = 0;
int g_fail_at = -1;
bool g_armed = false;  // counting starts once the inputs are built

bool fail_now() { return g_armed && g_count++ == g_fail_at; }
void arm() { g_armed = true; }

int alloc_hook(dsp_vec *v) {
    if (v->capacity > 0) std::free(v->data);
    const int64_t need = static_cast<int64_t>(v->points) * (v->complex ? 2 : 1);
    v->data = fail_now() ? nullptr : static_cast<double *>(std::malloc(static_cast<size_t>(need) * sizeof(double)));
    return 0;
}

int realloc_hook(dsp_vec *v, int32_t, int32_t) {
    const int64_t need = static_cast<int64_t>(v->points) * (v->complex ? 2 : 1);
    if (fail_now()) {
        if (v->capacity > 0) std::free(v->data);
        v->data = nullptr;
        return 0;
    }
    v->data = static_cast<double *>(std::realloc(v->data, static_cast<size_t>(need) * sizeof(double)));
    return 0;
}

struct Hooks {
    explicit Hooks(int fail_at) {
        g_count = 0;
        g_fail_at = fail_at;
        g_armed = false;
        dsp_lib_alloc(alloc_hook, nullptr);
        dsp_lib_realloc(realloc_hook, nullptr);
    }
    ~Hooks() {
        g_armed = false;
        dsp_lib_alloc(nullptr, nullptr);
        dsp_lib_realloc(nullptr, nullptr);
    }
};

// The record's doubles after a successful call (nothing after a failure,
// when the storage may be gone).
std::vector<double> result(const dsp_vec *v, int32_t status) {
    if (status != 0 || !v->data) return {};
    return std::vector<double>(v->data, v->data + v->points * (v->complex ? 2 : 1));
}

std::vector<double> signal(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::sin(0.1 * i) + 0.01 * i;
    return x;
}

// Runs op (which builds its own inputs, calls arm() and returns its status
// and result) with the k-th allocation after arm() failing, for every k until a run needs fewer.
void sweep(const char *name, const std::function<int32_t(std::vector<double> *)> &op) {
    std::vector<double> want;
    ASSERT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(op(&want), 0) << name;
    int failures = 0;
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(dsp_free_internal(), 0);
        std::vector<double> got;
        int32_t status;
        int used;
        {
            Hooks h(k);
            status = op(&got);
            used = g_count;
        }
        if (status == 0) {
            EXPECT_EQ(got, want) << name << " failing allocation " << k;
        }
        if (used <= k) break;  // this run never reached the failing one
        EXPECT_LT(status, 0) << name << " ignored failing allocation " << k;
        ++failures;
    }
    EXPECT_GT(failures, 0) << name << " allocated nothing";
    ASSERT_EQ(dsp_free_internal(), 0);
}

TEST(FirAlloc, StreamingFiltersReportFailure) {
    const auto x = signal(300);
    for (int taps : {8, 64}) {
        sweep("dspd_fir", [&](std::vector<double> *out) {
            vt::Vec in, filt, hist;
            vt::set_real(in, x);
            vt::set_real(filt, signal(taps));
            arm();
            int32_t s = dspd_fir(in, in, filt, hist);
            if (s == 0) s = dspd_fir(in, in, filt, hist);
            *out = result(in, s);
            return s;
        });
    }
    sweep("dspd_fir complex", [&](std::vector<double> *out) {
        vt::Vec in, filt, hist, y;
        vt::set_real(in, x);
        vt::set_real(filt, signal(40));
        arm();
        int32_t s = dspi_rtoc(in);
        if (s == 0) s = dspd_fir(in, y, filt, hist);
        *out = result(y, s);
        return s;
    });
    sweep("dspd_sfir expanded", [&](std::vector<double> *out) {
        vt::Vec in, half, hist, y;
        vt::set_real(in, x);
        vt::set_real(half, signal(40));
        arm();
        const int32_t s = dspd_sfir(in, y, half, 1, 1, hist);
        *out = result(y, s);
        return s;
    });
    sweep("dspd_deci", [&](std::vector<double> *out) {
        vt::Vec in, hist, y;
        vt::set_real(in, x);
        arm();
        const int32_t s = dspd_deci(in, y, 3, hist);
        *out = result(y, s);
        return s;
    });
    sweep("dspd_hwfilt", [&](std::vector<double> *out) {
        vt::Vec in, hist;
        vt::set_real(in, x);
        arm();
        const int32_t s = dspd_hwfilt(in, in, nullptr, hist);
        *out = result(in, s);
        return s;
    });
}

TEST(FirAlloc, SplineAndInterpolationReportFailure) {
    sweep("dsp_interp", [&](std::vector<double> *out) {
        vt::Vec x, y, xo;
        vt::set_real(x, {0, 1, 2, 3, 4, 5});
        vt::set_real(y, {0, 1, 4, 9, 16, 25});
        vt::set_real(xo, {0.5, 1.5, 4.5});
        arm();
        const int32_t s = dsp_interp(x, y, nullptr, xo, xo, 5);
        *out = result(xo, s);
        return s;
    });
}

// A call that fails part way through the fast path (spectrum of a new
// filter, work record, output) leaves the cached spectrum usable: the next
// calls with the earlier filter, the new one and the other input kind give
// the same values as from a clean cache.
TEST(FirAlloc, FailedFastCallLeavesTheCacheConsistent) {
    const auto x = signal(300);
    const auto fa = signal(64);
    // Longer, so that its transform length differs (512 and 1024 points).
    std::vector<double> fb = signal(300);
    for (double &v : fb) v = 1.0 - 0.5 * v;
    auto run = [&](const std::vector<double> &f, bool complex_in, dsp_vec *y) {
        vt::Vec in, filt;
        vt::set_real(in, x);
        vt::set_real(filt, f);
        if (complex_in && dspi_rtoc(in) < 0) return -1;
        arm();  // counts only while the hooks are installed
        return static_cast<int>(dspd_fir(in, y, filt, nullptr));
    };
    std::vector<double> want[2][2];
    for (int a = 0; a < 2; ++a) {
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(dsp_free_internal(), 0);
            vt::Vec y;
            ASSERT_EQ(run(a ? fb : fa, c != 0, y), 0);
            want[a][c] = result(y, 0);
        }
    }
    for (int failing_complex = 0; failing_complex < 2; ++failing_complex) {
        int failures = 0;
        for (int k = 0; k < 40; ++k) {
            ASSERT_EQ(dsp_free_internal(), 0);
            {
                vt::Vec y;
                ASSERT_EQ(run(fa, false, y), 0);  // caches the spectrum of fa
            }
            int32_t status;
            int used;
            {
                Hooks h(k);
                vt::Vec y;
                status = run(fb, failing_complex != 0, y);
                used = g_count;
                if (status == 0) {
                    EXPECT_EQ(result(y, 0), want[1][failing_complex]) << "failing allocation " << k;
                }
            }
            for (int a : {0, 1, 0}) {
                for (int c : {0, 1}) {
                    vt::Vec y;
                    ASSERT_EQ(run(a ? fb : fa, c != 0, y), 0);
                    EXPECT_EQ(result(y, 0), want[a][c])
                        << "after failing allocation " << k << ", filter " << a << ", complex input " << c;
                }
            }
            if (used <= k) break;
            EXPECT_LT(status, 0) << "ignored failing allocation " << k;
            ++failures;
        }
        EXPECT_GT(failures, 0);
    }
    ASSERT_EQ(dsp_free_internal(), 0);
}

}  // namespace
