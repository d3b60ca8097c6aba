// Centred moving averages of real, phase and complex data.
#include <algorithm>
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/verira.h"
#include "dsp/vfp/complex_index.h"

namespace {

using dsp::vfp::cx;

using dsp::kPi;
using dsp::kTwoPi;

// Validates a smoothing call: 1 to go on, otherwise the value to return
// (0 for an empty range, -1 for a bad one).  A range running past the
// total length (or a total below 1) is refused: the shrinking windows
// would otherwise get a negative width there.
int32_t check(const double *in, const double *out, int32_t total, int32_t start, int32_t end, int32_t aperture) {
    if (start == end) return 0;
    if (start < 0 || start > end) return -1;
    if (aperture < 3 || aperture % 2 == 0) return -1;
    if (total < 1 || end > total) return -1;
    if (!in || !out) return -1;
    return 1;
}

// Walks the outputs start, start + 1, ...: emit(i, half, running) gets the
// half width of the window i - half .. i + half and whether the previous
// window had the same width (so a running sum can slide).  Stops at the
// first window that reaches past end - 1; returns the outputs written.
template <typename Emit>
int32_t windows(int32_t total, int32_t start, int32_t end, int32_t aperture, Emit emit) {
    const int32_t last = end - 1;
    int32_t prev_width = 0;
    int32_t i = start;
    for (; i <= last; ++i) {
        const int32_t half = std::min({i, total - 1 - i, aperture / 2});
        if (i + half > last) break;
        const int32_t width = 2 * half + 1;
        emit(i, half, width == prev_width);
        prev_width = width;
    }
    return i - start;
}

// A running sum over a window of value(j), slid or recomputed.
struct RunningSum {
    double sum = 0.0;
    template <typename Value>
    double next(int32_t i, int32_t half, bool running, Value value) {
        if (running) {
            sum -= value(i - half - 1);
            sum += value(i + half);
        } else {
            sum = 0.0;
            for (int32_t j = i - half; j <= i + half; ++j) sum += value(j);
        }
        return sum / (2 * half + 1);
    }
};

// Mean of the window in radians, unwrapped as it goes (the first index
// also looks at the sample before it), wrapped back into [-pi, pi].
double phase_mean(const double *in, int32_t i, int32_t half) {
    double turns = 0.0, sum = 0.0;
    for (int32_t j = i - half; j <= i + half; ++j) {
        if (j > 0) {
            const double d = in[j] - in[j - 1];
            if (d < -kPi)
                turns += 1.0;
            else if (d > kPi)
                turns -= 1.0;
        }
        sum += in[j] + turns * kTwoPi;
    }
    double mean = sum / (2 * half + 1);
    if (mean > kPi)
        mean -= (1.0 - std::trunc(-(mean - kPi) / kTwoPi)) * kTwoPi;
    else if (mean < -kPi)
        mean += (1.0 + std::trunc(-(mean + kPi) / kTwoPi)) * kTwoPi;
    return mean;
}

}  // namespace

extern "C" {

DSP_API int32_t vfpd_Smooth(const double *in, double *out, int32_t total, int32_t start, int32_t end, int32_t aperture,
                            int32_t phase) {
    const int32_t ok = check(in, out, total, start, end, aperture);
    if (ok != 1) return ok;
    if (phase)
        return windows(total, start, end, aperture,
                       [&](int32_t i, int32_t half, bool) { out[i] = phase_mean(in, i, half); });
    RunningSum s;
    const auto value = [&](int32_t j) { return in[j]; };
    return windows(total, start, end, aperture,
                   [&](int32_t i, int32_t half, bool running) { out[i] = s.next(i, half, running, value); });
}

DSP_API int32_t vfpd_SmoothCpx(const double *in, double *out, int32_t total, int32_t start, int32_t end,
                               int32_t aperture) {
    const int32_t ok = check(in, out, total, start, end, aperture);
    if (ok != 1) return ok;
    RunningSum mag, arg;
    const auto magnitude = [&](int32_t j) {
        const double *v = cx(in, j);
        return std::sqrt(v[0] * v[0] + v[1] * v[1]);
    };
    const auto angle = [&](int32_t j) { return std::atan2(cx(in, j)[1], cx(in, j)[0]); };
    return windows(total, start, end, aperture, [&](int32_t i, int32_t half, bool running) {
        const double m = mag.next(i, half, running, magnitude);
        const double phi = arg.next(i, half, running, angle);
        cx(out, i)[0] = m * std::cos(phi);
        cx(out, i)[1] = m * std::sin(phi);
    });
}

}  // extern "C"
