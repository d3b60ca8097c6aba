// The simulated-signal generator behind genSimSignal: the description of a
// request and the two process-wide vectors it works in ("SimSigVec", the
// signal, and "SimSigVec2", its copy shifted the other way).
#ifndef CORVANE_EXTRAS_SIM_SIGNAL_H
#define CORVANE_EXTRAS_SIM_SIGNAL_H

#include <cstdint>

#include "engine/extras/signal_vec.h"

namespace corvane {

// Largest sample count of a request: the noise of a request takes 2 x count
// values, which must fit a 32-bit count.
constexpr int32_t kMaxSimSamples = INT32_MAX / 2;

// The description for a request.  Noise level L = 10, or with burst >= 1
// L = 1 - trunc(-5 ln(sampleRateHz / 1000)).  A tone at or beyond half the
// rate (|frequencyHz / sampleRateHz| >= 0.5, also NaN), or a sample rate that
// is not finite or <= 0 (then L = 10), gives 2 x count values of noise;
// otherwise the tone's frequency is trunc(1000 frequencyHz / sampleRateHz)
// cycles per 1000 samples with noise and jitter level L.
SignalDesc describeSimSignal(double frequencyHz, double sampleRateHz, bool isComplex, int32_t count, int32_t burst);

// Destroys the two simulated-signal vectors, the signal first (engine
// teardown; the next genSimSignal creates them again).
void releaseSimSignals();

// The two vectors, null before the first use and after releaseSimSignals.
const SignalVec *simSignalVector();
const DspVector *simSignalCopy();

}  // namespace corvane

#endif
