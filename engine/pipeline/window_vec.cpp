/*
 * Fills a window vector from the dsp catalogue or from a formula, then derives its figures and
 * measures its bandwidth on a zero-padded spectrum. Both make functions size the vector, write the
 * values and only then call computeFigures(), since the figures describe the values present at
 * that moment. measure() works on a copy in scratch_, which it allocates on first use and keeps
 * for further levels until the window is rebuilt or destroyed.
 */
#include "engine/pipeline/window_vec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace corvane {

double besselI0Series(double x) {
    const double h = 0.5 * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 25; ++k) {
        // term is h^k / k!, so its square is the k-th series term: x = 2 adds 1, 0.25, 0.0278 and
        // so on to the leading 1, about 2.28 in all.
        term *= h / k;
        sum += term * term;
    }
    return sum;
}

WindowVec::WindowVec(int32_t reservePoints) : DspVector(0, false) {
    identity = NamedObject("WindowVec");
    reserve(reservePoints, false, false);
}

WindowVec::~WindowVec() { dropScratch(); }

void WindowVec::dropScratch() {
    delete scratch_;
    scratch_ = nullptr;
}

void WindowVec::nameByLength() {
    char tag[32];
    std::snprintf(tag, sizeof tag, "Window %4d", static_cast<int>(points()));
    setTag(tag);
}

void WindowVec::computeFigures() {
    const int32_t n = points();
    double sum = 0.0, sumSq = 0.0, top = n > 0 ? -HUGE_VAL : 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double w = data()[i];
        sum += w;
        sumSq += w * w;
        top = std::max(top, w);
    }
    peak = top;
    coherentGain = n > 0 ? sum / n : 0.0;
    // For the values 0, 0.5, 1, 0.5 the sum is 2 and the sum of squares 1.5, giving 4 * 1.5 / 4 =
    // 1.5 bins. The test keeps an all-zero window from dividing by zero.
    enbw = sum != 0.0 ? n * sumSq / (sum * sum) : 0.0;
}

int32_t WindowVec::makeCatalogue(int32_t length, int32_t dspKind) {
    dropScratch();
    reshape(length, false, false);
    kind = dspKind;
    family = kFamilyNone;
    shape = 2.5;
    flags = 2;
    fill(1.0);
    int32_t rc = -1;
    if (body()) {
        rc = body()->withRecord(false, [&](dsp_vec *r) { return dspi_window(r, dspKind, DSP_WOPT_NORM_PEAK); });
        // dsp leaves the window in zero-phase order; the analysis wants it
        // centred.  Kind 0 is not rotated by dsp, so it stays as it is.
        if (rc == 0 && dspKind != 0) rc = body()->withRecord(false, [](dsp_vec *r) { return dspi_swap_halves(r); });
    }
    computeFigures();
    nameByLength();
    return rc;
}

void WindowVec::makeFamily(int32_t length, int32_t fam, double shp) {
    dropScratch();
    reshape(length, false, false);
    kind = kKindEngineFamily;
    family = fam;
    shape = shp;
    flags = 2;
    const int32_t n = points();
    double *w = data();
    const double c = 0.5 * n;
    if (fam == kFamilyGaussian) {
        // The first sample becomes exp(-shape^2 / 2) whatever N is: shape 3.5 gives exp(-6.125),
        // about 0.0022.
        const double s = shp * 1.4142136 / n;
        for (int32_t i = 0; i < n; ++i) w[i] = std::exp(-((i - c) * s) * ((i - c) * s));
    } else if (fam == kFamilyKaiser) {
        const double beta = M_PI * shp;
        const double norm = besselI0Series(beta);
        for (int32_t i = 0; i < n; ++i) {
            const double u = (i - c) / c;
            w[i] = besselI0Series(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) / norm;
        }
    } else {
        std::fill(w, w + n, 0.0);
    }
    const double top = minMax(false).max;
    // With odd N no sample sits on the centre, so the largest value stays below 1 until this
    // division. An all-zero window is left as it is.
    if (n > 0 && top > 0.0 && std::isfinite(top)) divideBy(top);
    computeFigures();
    nameByLength();
}

double WindowVec::measure(double levelDb, DspVector *shapeOut) {
    const int32_t n = points();
    // The spectrum is compared as power, so 3.01 dB becomes a ratio of about 0.5 and 6.02 dB about
    // 0.25.
    const double t = std::pow(10.0, -0.1 * levelDb);
    const double resolution = static_cast<double>(n) / kMeasureSize;
    if (!scratch_) scratch_ = new (std::nothrow) DspVector(kMeasureSize, true);
    if (!scratch_ || n <= 0 || n > kMeasureSize) return 0.0;
    DspVector &s = *scratch_;
    s.assign(*this);
    s.toComplex();
    s.padCentered(kMeasureSize, 0);
    if (s.points() != kMeasureSize || s.forwardTransform() != 0) return 0.0;
    s.magnitudeSquared();
    const double top = s.minMax(false).max;
    if (top > 0.0 && std::isfinite(top)) s.divideBy(top);
    const double *v = s.data();
    const int32_t m = s.points();

    double bandwidth = 0.0;
    if (m > 0 && v[0] >= t) {
        for (int32_t k = 1; k < m; ++k) {
            if (v[k] < t) {
                // Points k - 1 and k straddle t, so the divisor is positive. With k = 30, values
                // 0.6 and 0.4, t = 0.5 and N = 256, position is 29.5 and the bandwidth 29.5 / 64 *
                // 2, about 0.92 bins; doubling covers the other side of DC.
                const double position = (k - 1) + (v[k - 1] - t) / (v[k - 1] - v[k]);
                bandwidth = resolution * position * 2.0;
                break;
            }
        }
    }
    if (shapeOut && m > 0) {
        const double dc = v[0];
        if (dc != 0.0) s.divideBy(dc);
        const int32_t count = std::min(shapeOut->points(), m);
        shapeOut->reshape(count, false, false);
        if (shapeOut->points() == count) std::copy(s.data(), s.data() + count, shapeOut->data());
        shapeOut->setAxisX(kXOther, 0.0, resolution);
    }
    return bandwidth;
}

}  // namespace corvane
