// SeqMoConfig: the measurement settings the host hands to the engine.  A new
// record holds the record defaults; startupSA overwrites them with the
// start-up values; updateSeqMo rewrites every field but windowIndex.  The
// frequency planner copies the record and corrects what it cannot meet.
#ifndef CORVANE_SEQUENCER_SEQ_MO_CONFIG_H
#define CORVANE_SEQUENCER_SEQ_MO_CONFIG_H

#include <cstdint>

namespace corvane {

// Bucket detectors.
enum Detector : int32_t { kDetPeak = 0, kDetSample = 1, kDetNegPeak = 2, kDetAverage = 3, kDetNormal = 4 };
// Scales averages are formed on.
enum AverageType : int32_t { kAvgLog = 0, kAvgPower = 1, kAvgVoltage = 2 };

struct SeqMoConfig {
    static constexpr double kDefaultUsablePercent = 40.8;

    double spanHz = 50000000.0;
    double rbwHz = 1000000.0;
    int32_t numPoints = 601;
    double sampleRateHz = 0.0;  // <= 0: the planner uses 2500000.0
    double usableBwPercent = kDefaultUsablePercent;
    uint8_t ifCompensation = 0;
    uint8_t oddStepCount = 0;
    int32_t averageCount = 1;
    int32_t acqPerStep = 1;
    uint8_t pairedSteps = 0;
    uint8_t siglockEnable = 0;
    int32_t detector = kDetNormal;
    int32_t averageType = kAvgLog;
    int32_t windowIndex = 12;  // into the engine window table; no export changes it

    // The values startupSA sets: 5 MHz span, 50 kHz RBW, 137 points,
    // 2.5 MHz sampling, peak detector, power averaging (windowIndex kept).
    void applyStartupValues();

    // What updateSeqMo stores, in its argument order: every value as given,
    // except usableBwPercent, kept only when 0 < value < 100 (40.8 otherwise,
    // NaN included).  windowIndex is not touched.
    void update(double span, double rbw, int32_t points, int32_t det, int32_t avgType, double sampleRate,
                int32_t acquisitionsPerStep, int32_t averages, double usablePercent, uint8_t ifComp, uint8_t oddSteps,
                uint8_t paired, uint8_t siglock);
};

}  // namespace corvane

#endif
