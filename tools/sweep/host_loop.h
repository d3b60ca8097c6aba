// The host side of the engine's protocol, written as a measurement
// application must drive it: start the engine, configure it, then for every
// sweep run it on with clickSeqMo(-1), read each request with todoSeqMo,
// carry it out (tune, acquire and deposit, read new trace points) and
// acknowledge it with its sequence number.
#ifndef CORVANE_SWEEP_HOST_LOOP_H
#define CORVANE_SWEEP_HOST_LOOP_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sweep/scene.h"

namespace sweep {

// A receiver IF response to plant: gains in dB, spacingHz apart, the middle
// one at IF offset 0.
struct IfResponse {
    std::vector<double> gainsDb;
    double spacingHz = 0.0;
};

struct Settings {
    double centreHz = 1.0e9;  // only labels the frequency axis
    double spanHz = 5.0e6;
    double rbwHz = 50.0e3;
    int32_t points = 137;
    int32_t detector = 0;     // 0 peak, 1 sample, 2 negative peak, 3 average, 4 normal
    int32_t averageType = 1;  // 0 log, 1 power, 2 voltage
    int32_t averageCount = 1;
    int32_t acqPerStep = 1;
    double sampleRateHz = 2.5e6;
    double usablePercent = 40.8;
    bool pairedSteps = false;
    bool oddStepCount = false;
    bool siglock = false;
    bool siglockOption1 = false;  // corrected lock levels placed into the buckets
    bool siglockOption2 = false;  // lock skirts carried across step edges
    bool ifCompensation = false;
    int32_t maxSamples = 4096;
    // IF responses planted before the first sweep, and the IF band the
    // receiver reports with every acquisition.
    IfResponse dif;                                   // empty: none
    std::vector<std::pair<int32_t, IfResponse>> aif;  // (band, response)
    int32_t ifBand = 1;
};

// A signal lock of the last sweep.
struct Lock {
    double positionBins;  // in the bins of its step
    double frequencyHz;   // absolute
    double levelDb;       // the trace at the lock's bucket
};

// What the engine planned, as far as the host can see it (and, for the FFT
// size and bins per step, from the engine's plan summary).
struct PlanInfo {
    int32_t steps = 0;
    int32_t windowLength = 0;
    double sampleRateHz = 0.0;
    int32_t fftSize = 0;
    int32_t binsPerStep = 0;
    int32_t tunesPerSweep = 0;
    bool adjusted = false;
    // The settings as planned (the engine may change a request it cannot
    // meet and reports that through the adjusted flag).
    double rbwHz = 0.0;
    int32_t points = 0, detector = 0, averageType = 0, averageCount = 0, acqPerStep = 0;
};

struct SweepResult {
    PlanInfo plan;
    std::vector<double> frequencyHz;
    std::vector<float> levelDb;  // the last sweep's trace
    std::vector<Lock> locks;     // the last sweep's signal locks
    int32_t sweeps = 0;
};

// Time spent in each side of the loop, in seconds (for the benchmark):
// receiver is the scene's captures, engine all the rest of the sweeps (the
// engine's calls and the few steps of the loop between them).
struct LoopTimes {
    double engine = 0.0;
    double receiver = 0.0;
};

// Runs `sweeps` sweeps against the scene.  progress (may be empty) is called
// after each sweep with the number done.  times (may be null) adds up the
// split of the sweeps' time; without it the loop reads no clock.  Throws std::runtime_error when the
// engine cannot start or refuses an acknowledgement.
SweepResult runSweeps(const Settings &s, Scene &scene, int32_t sweeps,
                      const std::function<void(int32_t)> &progress = {}, LoopTimes *times = nullptr);

// Frequency of trace point i for the settings (centre +- span / 2).
double traceFrequency(const Settings &s, int32_t i);

}  // namespace sweep

#endif
