/*
 * Fills a settings record either with fixed start-up values or with the host's arguments. Both are
 * plain assignments: apart from one percentage, no value is range-checked here, so a reader of the
 * record must cope with whatever the host passed.
 */
#include "engine/sequencer/seq_mo_config.h"

namespace corvane {

void SeqMoConfig::applyStartupValues() {
    spanHz = 5000000.0;
    rbwHz = 50000.0;
    numPoints = 137;
    sampleRateHz = 2500000.0;
    usableBwPercent = kDefaultUsablePercent;
    ifCompensation = 0;
    oddStepCount = 0;
    averageCount = 1;
    acqPerStep = 1;
    pairedSteps = 0;
    siglockEnable = 0;
    detector = kDetPeak;
    averageType = kAvgPower;
}

void SeqMoConfig::update(double span, double rbw, int32_t points, int32_t det, int32_t avgType, double sampleRate,
                         int32_t acquisitionsPerStep, int32_t averages, double usablePercent, uint8_t ifComp,
                         uint8_t oddSteps, uint8_t paired, uint8_t siglock) {
    spanHz = span;
    rbwHz = rbw;
    numPoints = points;
    detector = det;
    averageType = avgType;
    sampleRateHz = sampleRate;
    acqPerStep = acquisitionsPerStep;
    averageCount = averages;
    // A NaN fails both comparisons and so takes the default; the limits are exclusive, so 100.0
    // becomes 40.8 while 99.9 is kept.
    usableBwPercent = usablePercent > 0.0 && usablePercent < 100.0 ? usablePercent : kDefaultUsablePercent;
    ifCompensation = ifComp;
    oddStepCount = oddSteps;
    pairedSteps = paired;
    siglockEnable = siglock;
}

}  // namespace corvane
