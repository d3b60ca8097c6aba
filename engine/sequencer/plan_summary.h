// The current engine's plan in a few numbers, for the project's own tools
// and tests (not exported: a host application sees the plan through the
// requests and diagCheckConfig).
#ifndef CORVANE_SEQUENCER_PLAN_SUMMARY_H
#define CORVANE_SEQUENCER_PLAN_SUMMARY_H

#include <cstdint>

namespace corvane {

struct PlanSummary {
    bool valid = false;  // false without an engine
    int32_t numSteps = 0, windowLength = 0, fftSize = 0, numBins = 0;
    double sampleRate = 0.0, binSpacing = 0.0, bucketSpacing = 0.0, stepWidth = 0.0, startOffset = 0.0;
    double windowShape = 0.0;
    // The settings as planned.
    double rbwHz = 0.0;
    int32_t numPoints = 0, detector = 0, averageType = 0, averageCount = 0, acqPerStep = 0;
    bool adjusted = false;
};

PlanSummary planSummary();

}  // namespace corvane

#endif
