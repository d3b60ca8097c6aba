// Axis generation, phase unwrapping and display formatting of complex data.
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/verira.h"
#include "dsp/vfp/complex_index.h"

namespace {

using dsp::vfp::cx;

using dsp::kPi;
using dsp::kTwoPi;
constexpr double kInvTwoPi = 0.15915494309189535;
using dsp::kDegPerRad;

// Shared by both axes: the two ends exactly, the inner points from value(i).
template <typename Value>
void expand(double *out, int32_t count, double first, double last, Value value) {
    if (!out || count < 1) return;
    out[0] = first;
    if (count < 2) return;
    for (int32_t i = 1; i < count - 1; ++i) out[i] = value(i);
    // Stored as given, so rounding in value(i) cannot shift the end point; a count of 1 keeps just
    // first.
    out[count - 1] = last;
}

}  // namespace

extern "C" {

DSP_API void vfpd_ExpandLinear(double *out, int32_t count, double first, double last) {
    const double step = count > 1 ? (last - first) / (count - 1) : 0.0;
    expand(out, count, first, last, [&](int32_t i) { return i * step + first; });
}

DSP_API void vfpd_ExpandLog(double *out, int32_t count, double first, double last) {
    // The negated tests also turn away NaN; out is then left untouched.
    if (!(first > 0.0) || !(last > 0.0)) return;
    const double l0 = std::log10(first);
    const double span = count > 1 ? std::log10(last) - l0 : 0.0;
    // Equal steps in the exponent: 1 to 1000 in 4 points has span 3, so i = 1 gives 10^(3/3) = 10.
    expand(out, count, first, last, [&](int32_t i) { return std::pow(10.0, l0 + i * span / (count - 1)); });
}

DSP_API void vfpd_UnwrapPhase(const double *data, int32_t start, int32_t end, double *phase) {
    if (start >= end || start < 0 || !data || !phase) return;
    // Turns accumulated by an earlier call over the preceding indices.
    double k = 0.0;
    // Needs phase[0] and phase[start - 1] from earlier calls. Truncation can fall a turn short,
    // which the step test makes up: 0.5 and 13 give k = 1, then an angle of 0.5 becomes 6.78, a
    // step of -6.22, so k = 2 and 13.07 is stored.
    if (start > 1) k = std::trunc((phase[start - 1] - phase[0]) * kInvTwoPi);
    for (int32_t i = start; i < end; ++i) {
        const double p = k * kTwoPi + std::atan2(cx(data, i)[1], cx(data, i)[0]);
        phase[i] = p;
        if (i > 0) {
            const double step = p - phase[i - 1];
            // Angles 3.0 then -3.0 step by -6, so a turn is added and 3.283 stored; k carries it
            // to later samples.
            if (step < -kPi || std::isnan(step)) {
                k += 1.0;
                phase[i] += kTwoPi;
            } else if (step > kPi) {
                k -= 1.0;
                phase[i] -= kTwoPi;
            }
        }
    }
}

DSP_API void vfpd_FormatBuffer(int32_t format, const double *data, double *out, int32_t start, int32_t end) {
    if (format < 0 || format > 4 || start >= end || start < 0 || !data || !out) return;
    for (int32_t i = start; i < end; ++i) {
        const double re = cx(data, i)[0], im = cx(data, i)[1];
        const double p = re * re + im * im;
        double v;
        switch (format) {
            case 0:
                // p is the squared magnitude, hence 10 and not 20; zero input gives minus
                // infinity.
                v = 10.0 * std::log10(p);
                break;
            case 1:
                v = std::sqrt(p);
                break;
            case 2:
                v = std::atan2(im, re) * kDegPerRad;
                break;
            case 3: {
                const double m = std::sqrt(p);
                // m = 0.5 gives 3. The cap avoids the pole at 1 and negative results beyond it,
                // and joins smoothly, as the ratio is about 999999 there.
                v = m > 0.999998 ? 1e6 : (1.0 + m) / (1.0 - m);
                break;
            }
            // Only format 4 gets here, after the range check above.
            default:
                v = -10.0 * std::log10(p);
                break;
        }
        out[i] = v;
    }
}

}  // extern "C"
