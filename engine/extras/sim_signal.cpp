#include "engine/extras/sim_signal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/corvane.h"
#include "engine/sequencer/barrier.h"

namespace corvane {

namespace {

constexpr int32_t kQuietLevel = 10;
constexpr double kSignalScale = 0.3;
constexpr int32_t kDescRate = 1000;  // frequencies in cycles per 1000 samples

std::unique_ptr<SignalVec> g_signal;
std::unique_ptr<DspVector> g_copy;

// ln(rate / 1000), also for a rate so small that rate x 0.001 underflows.
double logKilo(double rate) {
    const double scaled = rate * 0.001;
    return scaled >= DBL_MIN ? std::log(scaled) : std::log(rate) - std::log(1000.0);
}

// Copies count samples of v, times amplitude, into out: 2 x count doubles
// for a complex output, else count, taking the real part of each sample of
// a complex vector.
void writeSamples(const DspVector &v, double *out, bool complexOut, int32_t count, double amplitude) {
    const double *d = v.data();
    const int64_t n = count;
    if (complexOut) {
        for (int64_t i = 0; i < 2 * n; ++i) out[i] = d[i] * amplitude;
    } else {
        const int64_t stride = v.isComplex() ? 2 : 1;
        for (int64_t i = 0; i < n; ++i) out[i] = d[i * stride] * amplitude;
    }
}

// A vector holds the request's samples when generation and mixing did not
// fail to allocate: count points, complex as expected.
bool holds(const DspVector &v, int32_t count, bool complex) {
    return v.points() == count && v.isComplex() == complex && (count == 0 || v.data());
}

}  // namespace

SignalDesc describeSimSignal(double frequencyHz, double sampleRateHz, bool isComplex, int32_t count, int32_t burst) {
    const bool rateUsable = std::isfinite(sampleRateHz) && sampleRateHz > 0.0;
    int32_t level = kQuietLevel;
    if (burst >= 1 && rateUsable) level = 1 - static_cast<int32_t>(std::trunc(-5.0 * logKilo(sampleRateHz)));
    const double g = frequencyHz / sampleRateHz;
    if (!rateUsable || !(std::fabs(g) < 0.5)) {
        // 2 x count noise values (saturated: genSimSignal never asks for more
        // than 2^31 - 2).
        const int32_t values = static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(count), INT32_MAX));
        return SignalDesc{kSignalNoise, values, kDescRate, 0, level, 1, 0};
    }
    return SignalDesc{isComplex ? kSignalComplexTone : kSignalRealTone,
                      count,
                      kDescRate,
                      static_cast<int32_t>(std::trunc(g * kDescRate)),
                      level,
                      level,
                      burst};
}

void releaseSimSignals() {
    g_signal.reset();
    g_copy.reset();
}

const SignalVec *simSignalVector() { return g_signal.get(); }
const DspVector *simSignalCopy() { return g_copy.get(); }

}  // namespace corvane

int32_t genSimSignal(double *outA, double frequencyHz, double sampleRateHz, uint8_t isComplex, int32_t count,
                     double amplitude, uint8_t conjugate, double offsetHz, double *outB, int32_t burst) {
    using namespace corvane;
    return guarded(0, [&] {
        if (!outA || count < 0 || count > kMaxSimSamples) return 0;
        const SignalDesc desc = describeSimSignal(frequencyHz, sampleRateHz, isComplex != 0, count, burst);
        if (!g_signal) g_signal = std::make_unique<SignalVec>(0);
        SignalVec &signal = *g_signal;
        signal.generateFrom(desc);
        signal.setTag("SimSigVec");
        if (signal.points() != desc.sampleCount) return 0;  // could not allocate
        if (desc.signalKind == kSignalNoise) signal.reshape(count, true, false);
        signal.scale(kSignalScale);
        if (conjugate) signal.negateImaginary();

        const bool shifted = offsetHz != 0.0;
        if (shifted) {
            if (!g_copy) g_copy = std::make_unique<DspVector>(0, false);
            g_copy->assign(signal);
            g_copy->setTag("SimSigVec2");
            // A shift that is no frequency (a sample rate of 0, an infinite
            // offset) leaves the signal where it is instead of making it NaN.
            double f = offsetHz / sampleRateHz;
            if (!std::isfinite(f)) f = 0.0;
            if (conjugate) f = -f;
            signal.mixDown(f);
            g_copy->mixDown(-f);
        }

        // A real request whose signal became complex (noise, or a shift)
        // gets the real part of each sample: always count doubles.
        const bool stored = desc.signalKind != kSignalRealTone || shifted;
        if (holds(signal, count, stored)) writeSamples(signal, outA, isComplex != 0, count, amplitude);
        if (shifted && outB && holds(*g_copy, count, stored))
            writeSamples(*g_copy, outB, isComplex != 0, count, amplitude);
        return 0;
    });
}
