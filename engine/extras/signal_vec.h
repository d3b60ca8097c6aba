// SignalVec: a vector that fills itself with a synthetic test signal (a real
// or complex tone with small phase and amplitude noise, optionally switched
// on and off in bursts, or noise alone) from a signal description.
#ifndef CORVANE_EXTRAS_SIGNAL_VEC_H
#define CORVANE_EXTRAS_SIGNAL_VEC_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"

namespace corvane {

enum SignalKind : int32_t { kSignalNoise = 0, kSignalRealTone = 1, kSignalComplexTone = 4 };

// What to generate.  Random draws u are uniform in [-0.5, 0.5], from the
// engine's 15-bit source.
struct SignalDesc {
    int32_t signalKind;  // SignalKind
    int32_t sampleCount;
    int32_t rate;        // samples per unit of frequency
    int32_t frequency;   // tone cycles per `rate` samples
    int32_t noiseAmp;    // additive noise: u * noiseAmp * 2e-4 per value
    int32_t phaseNoise;  // phase step jitter: u * phaseNoise * 2e-6 cycles
    int32_t burst;       // complex tone: on / off half-period in samples, 0 = continuous
};

constexpr SignalDesc kDefaultSignalDesc = {kSignalRealTone, 64, 1000, 250, 1, 1, 0};

// One uniform draw in [-0.5, 0.5]: a 15-bit value times 1/32767, minus 0.5.
double uniformDraw();

class SignalVec : public DspVector {
  public:
    // Takes the default description with `samples` samples and generates it.
    explicit SignalVec(int32_t samples);
    ~SignalVec() override = default;

    // Fills the vector from the current description: real points for noise
    // and the real tone, complex points for the complex tone; x axis in time
    // (start 0, step 1 / rate).  Noise: u * noiseAmp * 2e-4 per value.  Real
    // tone: sin(phi) plus noise, phi starting at u radians.  Complex tone:
    // (-sin phi, cos phi) plus the same noise value on both parts, or noise
    // alone while a burst is off.  The phase advances by
    // (frequency / rate + u * phaseNoise * 2e-6) turns per sample.  On an
    // allocation failure the vector is left with 0 points.
    virtual void generate();
    // Makes desc the current description (a copy is kept), then generates.
    virtual void generateFrom(const SignalDesc &desc);

    const SignalDesc &description() const { return desc_; }

  private:
    void generateNoise(double *out, int32_t values);
    void generateRealTone(double *out, int32_t samples);
    void generateComplexTone(double *out, int32_t samples);
    double stepTurns() const;

    SignalDesc desc_;
};

}  // namespace corvane

#endif
