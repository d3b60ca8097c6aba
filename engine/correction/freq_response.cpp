#include "engine/correction/freq_response.h"

#include <algorithm>

namespace corvane {

void FreqResponseVec::plantResponse(int32_t id, const double *values, int32_t count, double spacing) {
    const int32_t half = count / 2;
    const int32_t points = 2 * half + 1;
    reshape(points, false, false);
    if (this->points() != points) return;
    fill(0.0);
    std::copy(values, values + count, data());
    setAxisX(kXFrequency, -half * spacing, spacing);
    setAxisY(kYDecibelRatio, 0.0, 1.0);
    plantedId = id;
}

void FreqCorrBehavior::resampleFrom(int32_t n, double start, double step, bool forward, bool smooth) {
    reshape(n, false, false);
    const int32_t ns = source ? source->points() : 0;
    if (points() != n || ns < 1) {
        valid = false;
        return;
    }
    const double *src = source->data();
    double *dst = data();
    if (ns == 1) {
        std::fill(dst, dst + n, src[0]);
    } else {
        const double dxs = source->meta().xStep;
        int32_t i = 1;
        double xlo = source->x(0), xhi = xlo + dxs, x = start;
        for (int32_t j = 0; j < n; ++j, x += step) {
            while (xhi < x && i < ns - 1) {
                ++i;
                xlo = xhi;
                xhi += dxs;
            }
            const double t = (x - xlo) / dxs;
            double y;
            if (smooth && i >= 2 && i <= ns - 2) {
                // Catmull-Rom as the blend (1 - t) P(t) + t Q(t) of the
                // parabolas through src[i-2 .. i] and src[i-1 .. i+1].
                const double a = src[i - 2], b = src[i - 1], c = src[i], d = src[i + 1];
                const double p = b + 0.5 * (c - a) * t + 0.5 * (a - 2.0 * b + c) * t * t;
                const double q = b + 0.5 * (-3.0 * b + 4.0 * c - d) * t + 0.5 * (b - 2.0 * c + d) * t * t;
                y = (1.0 - t) * p + t * q;
            } else {
                y = src[i - 1] + (src[i] - src[i - 1]) * t;
            }
            dst[forward ? j : n - 1 - j] = y;
        }
    }
    setAxisX(kXFrequency, start, step);
    setAxisY(kYDecibelRatio, 0.0, 1.0);
    valid = true;
}

}  // namespace corvane
