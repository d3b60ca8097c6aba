// The recursive oscillator behind the tone generators and the cosine adder:
// (cos, sin) of omega n + phase, advanced by the rotation of one step and
// recomputed exactly at the start of every block of 256 samples, so the
// rounding error of the recursion cannot grow along a long record.
#ifndef DSP_CORE_TONE_H
#define DSP_CORE_TONE_H

#include <cmath>
#include <cstdint>

#include "dsp/core/complex.h"

namespace dsp {

constexpr int32_t kToneBlock = 256;

// Calls put(n, c, s) for n = 0 .. count - 1.
template <class Put>
void tone_walk(int32_t count, double omega, double phase, Put put) {
    const double cw = std::cos(omega);
    const double sw = std::sin(omega);
    for (int64_t start = 0; start < count; start += kToneBlock) {
        const double angle = omega * static_cast<double>(start) + phase;
        double c = std::cos(angle);
        double s = std::sin(angle);
        const int64_t end = count - start > kToneBlock ? start + kToneBlock : count;
        for (int32_t n = static_cast<int32_t>(start); n < end; ++n) {
            put(n, c, s);
            const double next_c = c * cw - s * sw;
            s = s * cw + c * sw;
            c = next_c;
        }
    }
}

// The step angle 2 pi f delta.
inline double tone_step(double f, double delta) { return kTwoPi * f * delta; }

}  // namespace dsp

#endif
