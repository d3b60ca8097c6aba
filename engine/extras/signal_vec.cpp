#include "engine/extras/signal_vec.h"

#include <cmath>

#include "platform/rand15.h"

namespace corvane {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kRand15Scale = 3.051850947599719e-05;  // 1 / 32767
constexpr double kNoisePerUnit = 2e-4;
constexpr double kJitterPerUnit = 2e-6;

double noiseValue(int32_t level) { return uniformDraw() * level * kNoisePerUnit; }

}  // namespace

double uniformDraw() { return plat::rand15() * kRand15Scale - 0.5; }

SignalVec::SignalVec(int32_t samples) : DspVector(0, false), desc_(kDefaultSignalDesc) {
    identity = NamedObject("SignalVec");
    desc_.sampleCount = samples;
    generate();
}

void SignalVec::generateFrom(const SignalDesc &desc) {
    desc_ = desc;
    generate();
}

double SignalVec::stepTurns() const { return desc_.rate > 0 ? static_cast<double>(desc_.frequency) / desc_.rate : 0.0; }

void SignalVec::generate() {
    const bool complex = desc_.signalKind == kSignalComplexTone;
    reshape(desc_.sampleCount, complex, false);
    const int32_t n = points();  // 0 after an allocation failure
    double *out = data();
    switch (desc_.signalKind) {
        case kSignalNoise:
            generateNoise(out, n);
            break;
        case kSignalRealTone:
            generateRealTone(out, n);
            break;
        case kSignalComplexTone:
            generateComplexTone(out, n);
            break;
        default:
            break;  // other kinds leave the zero-filled samples
    }
    setAxisX(kXTime, 0.0, desc_.rate > 0 ? 1.0 / desc_.rate : 1.0);
}

void SignalVec::generateNoise(double *out, int32_t values) {
    for (int32_t i = 0; i < values; ++i) out[i] = noiseValue(desc_.noiseAmp);
}

void SignalVec::generateRealTone(double *out, int32_t samples) {
    const double step = stepTurns();
    double phi = uniformDraw();
    (void)uniformDraw();  // drawn and discarded
    for (int32_t i = 0; i < samples; ++i) {
        phi += (uniformDraw() * desc_.phaseNoise * kJitterPerUnit + step) * kTwoPi;
        const double e = noiseValue(desc_.noiseAmp);
        out[i] = std::sin(phi) + e;
    }
}

// With bursts of B samples, `start` marks the beginning of the current "on"
// period: the tone is on while n <= start + B, off for the B samples after,
// and the next period begins at start + 2B.  The first period starts at a
// random point of the pattern.
void SignalVec::generateComplexTone(double *out, int32_t samples) {
    const double step = stepTurns();
    const int64_t b = desc_.burst > 0 ? desc_.burst : 0;
    double phi = uniformDraw();
    int64_t start = 0;
    if (b > 0) start = 1 - static_cast<int64_t>(std::trunc(uniformDraw() * static_cast<double>(b) + b / 2));
    for (int32_t i = 0; i < samples; ++i) {
        const int64_t n = i;
        phi += (uniformDraw() * desc_.phaseNoise * kJitterPerUnit + step) * kTwoPi;
        const double e1 = noiseValue(desc_.noiseAmp);
        bool on = true;
        if (b > 0 && start + b < n) {
            const int64_t next = start + 2 * b;
            if (n <= next)
                on = false;
            else
                start = next;
        }
        double *p = out + 2 * static_cast<int64_t>(i);
        if (on) {
            p[0] = -std::sin(phi) + e1;
            p[1] = std::cos(phi) + e1;
        } else {
            p[0] = e1;
            p[1] = noiseValue(desc_.noiseAmp);
        }
    }
}

}  // namespace corvane
