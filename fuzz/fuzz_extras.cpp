// libFuzzer target for the curve fit and the simulated signal: a sequence of
// performCurveFit, coefficientsOfCurveFit, responseOfCurveFit,
// purgeCurveFitResources, genSimSignal and terminateSA calls with arbitrary
// arguments.  After every call: the host arrays given to be read are
// unchanged; outputs sized to their documented layout (order + 1
// coefficients of the fit in force, count or 2 x count samples) have intact
// guard elements after them; a call that must write nothing wrote nothing;
// a fit of well-scaled data and a signal of a finite amplitude are finite.
//
// Bounds the fuzzer needs to hold its arrays: fit counts above 256 are
// folded into 0 ... 256 and orders above 32 into 0 ... 32; sample counts
// above 4096 are folded into 0 ... 4096, except that a count above
// 2^30 - 1 is passed as it is with an empty array (nothing may be written).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/corvane.h"
#include "fuzz/fuzz_input.h"
#include "platform/rand15.h"

namespace {

using fuzz::Guarded;
using fuzz::require;

constexpr int32_t kMaxFitPoints = 256;
constexpr int32_t kMaxOrder = 32;
constexpr int32_t kMaxSamples = 4096;
constexpr int32_t kMaxSimSamples = (1 << 30) - 1;

struct State {
    bool fit = false;  // a fit exists
    int32_t order = 0;
    bool finiteFit = false;  // the fit in force came from well-scaled data
};

bool unchanged(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void fit(fuzz::Input &in, State &s) {
    const int32_t count = in.count(kMaxFitPoints);
    int32_t order = in.count(kMaxOrder);
    const uint8_t mode = in.byte();
    const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    std::vector<double> x(n), y(n);
    // Mode 0: raw values from the input.  Otherwise well-scaled data: x on
    // a grid of distinct points, y within +-1000, and an order the points
    // can carry, whose fit must be finite.
    const bool scaled = mode & 1;
    if (scaled) order = count > 1 ? order % (count < 13 ? count : 13) : 0;
    for (size_t i = 0; i < n; ++i) {
        if (scaled) {
            x[i] = static_cast<double>(i) + (in.byte() % 100) * 0.001;
            y[i] = (static_cast<double>(in.byte()) - 128.0) * 8.0;
        } else {
            x[i] = in.f64();
            y[i] = in.f64();
        }
    }
    const std::vector<double> x0 = x, y0 = y;
    const double *xa = (mode & 2) ? nullptr : x.data();
    const double *ya = (mode & 4) ? nullptr : y.data();
    performCurveFit(count, xa, ya, order);
    require(unchanged(x, x0) && unchanged(y, y0));
    if (count > 0 && order >= 0 && xa && ya) {
        s.fit = true;
        s.order = order;
        s.finiteFit = scaled;
    }
}

void readFit(fuzz::Input &in, const State &s) {
    const uint8_t nulls = in.byte();
    Guarded<double> centre(1);
    Guarded<double> coefficients(s.fit ? static_cast<size_t>(s.order) + 1 : 0);
    coefficientsOfCurveFit((nulls & 1) ? nullptr : centre.data(), (nulls & 2) ? nullptr : coefficients.data());
    require(centre.guardsIntact() && coefficients.guardsIntact());
    if (!s.fit || (nulls & 1)) require(centre.written() == 0);
    if (!s.fit || (nulls & 2)) require(coefficients.written() == 0);
    if (s.fit && !(nulls & 2)) require(coefficients.written() == coefficients.size());
    if (s.fit && s.finiteFit) {
        if (!(nulls & 1)) require(std::isfinite(centre[0]));
        for (size_t i = 0; !(nulls & 2) && i < coefficients.size(); ++i) require(std::isfinite(coefficients[i]));
    }
    const double x = in.f64();
    const double r = responseOfCurveFit(x);
    if (!s.fit) require(r == 0.0);
    if (s.fit && s.finiteFit && std::fabs(x) <= 2048.0) require(std::isfinite(r));
}

void simulate(fuzz::Input &in) {
    int32_t count = in.i32();
    if (count > kMaxSamples && count <= kMaxSimSamples)
        count = static_cast<int32_t>(static_cast<uint32_t>(count) % (kMaxSamples + 1));
    const double frequency = in.f64();
    const double rate = in.f64();
    const uint8_t flags = in.byte();
    const double amplitude = in.f64();
    const double offset = in.f64();
    const int32_t burst = in.i32();
    const bool isComplex = flags & 1;
    const bool conjugate = flags & 2;

    // Nothing may be written for a negative count or one above the limit.
    const bool writes = count >= 0 && count <= kMaxSimSamples && !(flags & 4);
    const size_t layout = writes ? static_cast<size_t>(count) * (isComplex ? 2 : 1) : 0;
    Guarded<double> a(layout), b(layout);
    genSimSignal((flags & 4) ? nullptr : a.data(), frequency, rate, isComplex, count, amplitude, conjugate, offset,
                 (flags & 8) ? nullptr : b.data(), burst);
    require(a.guardsIntact() && b.guardsIntact());
    if (!writes) {
        require(a.written() == 0 && b.written() == 0);
        return;
    }
    // outB only carries the copy of a shifted signal.
    if (offset == 0.0 || (flags & 8)) require(b.written() == 0);
    if (std::isfinite(amplitude) && std::fabs(amplitude) <= 1e300) {
        for (size_t i = 0; i < layout; ++i) {
            if (!a.untouched(i)) require(std::isfinite(a[i]));
            if (!b.untouched(i)) require(std::isfinite(b[i]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    plat::rand15_seed(1);
    fuzz::Input in(data, size);
    State s;
    for (int op = 0; op < 64 && !in.done(); ++op) {
        switch (in.byte() % 6) {
            case 0:
                fit(in, s);
                break;
            case 1:
                readFit(in, s);
                break;
            case 2:
                purgeCurveFitResources();
                s = State();
                break;
            case 3:
            case 4:
                simulate(in);
                break;
            default:
                // Releases the simulated-signal vectors; the fit stays.
                terminateSA();
                break;
        }
    }
    purgeCurveFitResources();
    terminateSA();
    return 0;
}
