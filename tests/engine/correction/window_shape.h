// Test support for signal lock: the engine's Kaiser analysis window, its
// measured frequency-domain power shape, and the spectrum of a windowed tone
// computed from the defining sum.
#ifndef TESTS_ENGINE_CORRECTION_WINDOW_SHAPE_H
#define TESTS_ENGINE_CORRECTION_WINDOW_SHAPE_H

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "engine/correction/siglock.h"
#include "support/vec_util.h"

namespace sltest {

constexpr int kShapePoints = 257;
constexpr int kMeasureSize = 16384;
constexpr int kMeasureWindow = 256;

// I0 by its first 26 series terms, as the engine's window family uses it.
inline double besselI0(double x) {
    double term = 1.0, sum = 0.0;
    for (int k = 0; k < 26; ++k) {
        if (k > 0) term *= (x / 2) / k;
        sum += term * term;
    }
    return sum;
}

// Engine Kaiser window of n points, centre n/2, scaled to a maximum of 1.
inline std::vector<double> kaiserWindow(int n, double shape) {
    const double beta = M_PI * shape;
    const double c = n / 2.0;
    std::vector<double> w(n);
    for (int i = 0; i < n; ++i) {
        const double u = (i - c) / c;
        w[i] = besselI0(beta * std::sqrt(1.0 - u * u)) / besselI0(beta);
    }
    const double peak = *std::max_element(w.begin(), w.end());
    for (double &x : w) x /= peak;
    return w;
}

struct Measured {
    double bandwidth = 0.0;     // at the measured level, in bins of the window
    std::vector<double> shape;  // kShapePoints points, point 0 = 1.0
    double xStep = 0.0;         // window bins per shape point
};

// Power response of the window through a centred kMeasureSize-point FFT,
// normalised to its maximum; bandwidth where it first falls below levelDb.
inline Measured measureWindow(const std::vector<double> &w, double levelDb) {
    const int n = static_cast<int>(w.size());
    vt::Vec rec;
    std::vector<std::complex<double>> x(kMeasureSize);
    const int before = (kMeasureSize - n) / 2;
    for (int i = 0; i < n; ++i) x[before + i] = w[i];
    vt::set_cplx(rec, x);
    if (dspi_fft(rec, 0) != 0) return {};
    std::vector<double> p(kMeasureSize);
    for (int i = 0; i < kMeasureSize; ++i)
        p[i] = std::norm(std::complex<double>(rec->data[2 * i], rec->data[2 * i + 1]));
    const double peak = *std::max_element(p.begin(), p.end());
    for (double &v : p) v /= peak;

    Measured m;
    const double t = std::pow(10.0, -0.1 * levelDb);
    const double resolution = static_cast<double>(n) / kMeasureSize;
    for (int k = 1; k < kMeasureSize && p[0] >= t; ++k) {
        if (p[k] < t) {
            m.bandwidth = resolution * ((k - 1) + (p[k - 1] - t) / (p[k - 1] - p[k])) * 2;
            break;
        }
    }
    m.shape.assign(p.begin(), p.begin() + kShapePoints);
    const double at0 = p[0];
    for (double &v : m.shape) v /= at0;
    m.xStep = resolution;
    return m;
}

// The shape of the Kaiser window of the given shape parameter, measured on
// kMeasureWindow points at the 3.01 dB level.
inline Measured kaiserShape(double shape) { return measureWindow(kaiserWindow(kMeasureWindow, shape), 3.01); }

// The start-up plan (2.5 MHz sampling, 50 kHz resolution bandwidth): a
// 91-sample window whose Kaiser shape is nudged from 3.5 so that the rounded
// length still gives the requested bandwidth.
struct StartupWindow {
    int length = 0;
    double shape = 0.0;
};
inline StartupWindow startupWindow() {
    const double f = kaiserShape(3.5).bandwidth;
    const double seconds = f / 50000.0;
    StartupWindow sw;
    sw.length = static_cast<int>(std::floor(2500000.0 * seconds + 0.5));
    const double r = (sw.length / 2500000.0) / seconds;
    sw.shape = 3.5 + (r * f - f) * 4.11522633744856;
    return sw;
}

// Adds the power of a complex tone of amplitude amp at frequency nu (in bins
// of an fftSize-point transform) through the window to the bins within reach
// of nu, with the window's coherent gain removed: a tone centred on a bin
// reads amp^2 there.  Tones added this way sum in power, which is exact
// enough for tones whose lobes do not meet.
inline void addTone(std::vector<double> &p, const std::vector<double> &w, int fftSize, double nu, double amp,
                    int reach = 40) {
    double gain = 0.0;
    for (double x : w) gain += x;
    const int lo = std::max(0, static_cast<int>(nu) - reach);
    const int hi = std::min(static_cast<int>(p.size()) - 1, static_cast<int>(nu) + reach);
    for (int k = lo; k <= hi; ++k) {
        std::complex<double> s = 0.0;
        for (size_t n = 0; n < w.size(); ++n)
            s += w[n] * std::polar(amp, 2 * M_PI * (nu - k) * static_cast<double>(n) / fftSize);
        p[k] += std::norm(s) / (gain * gain);
    }
}

// Linear power to dB with the engine's floor of 1e-17.
inline std::vector<double> toDb(std::vector<double> p) {
    for (double &v : p) v = 10.0 * std::log10(std::max(v, 1e-17));
    return p;
}

inline corvane::ShapeView view(const Measured &m) {
    return {m.shape.data(), static_cast<int32_t>(m.shape.size()), m.xStep};
}
inline corvane::SpectrumView view(const std::vector<double> &v, bool db) {
    return {v.data(), static_cast<int32_t>(v.size()), db};
}

}  // namespace sltest

#endif
