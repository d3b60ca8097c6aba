// Tolerant rounding and comparison shared by the window, averaging and
// resampling code.
#include <cfloat>
#include <cmath>

#include "dsp/core/internal.h"

namespace {

constexpr double kSlack = 20.0 * DBL_EPSILON;  // 4.440892098500626e-15

int32_t clamp_count(double x, double rounded) {
    if (std::isnan(x) || x < 0.0) return 0;
    if (x > 2147483647.0) return 2147483647;
    return static_cast<int32_t>(rounded);  // toward zero
}

}  // namespace

namespace dsp {

int32_t iceil(double x) {
    if (std::isnan(x) || x < 0.0 || x > 2147483647.0) return clamp_count(x, 0.0);
    return clamp_count(x, x <= 0.5 ? std::ceil(x - kSlack) : std::ceil(x * (1.0 - kSlack)));
}

int32_t ifloor(double x) {
    if (std::isnan(x) || x < 0.0 || x > 2147483647.0) return clamp_count(x, 0.0);
    const double r = x <= 0.5 ? std::floor(x + kSlack) : std::floor(x * (1.0 + kSlack));
    // x slightly below 2^31 may round up past the range.
    return r > 2147483647.0 ? 2147483647 : clamp_count(x, r);
}

int32_t nearly_equal(double a, double b) {
    if (a == b) return 1;
    constexpr double tiny = 20.0 * DBL_MIN;  // 4.450147717014403e-307
    if (std::fabs(a) > tiny) {
        const double q = b / a;
        return (q >= 1.0 - kSlack && q <= 1.0 + kSlack) ? 1 : 0;
    }
    return std::fabs(b) <= tiny ? 1 : 0;
}

}  // namespace dsp
