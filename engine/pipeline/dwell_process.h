// DwellProcess: combines the spectra taken at one frequency step.  First
// `averageCount` acquisitions are averaged into one spectrum (a moving mean
// of magnitudes, restarted at every new step); then, for the peak-type
// detectors (0 maximum, 2 minimum, 4 both), the running maximum and/or
// minimum of `holdCount` such averages is held.  The chunk processor owns one
// per block of a deposit and asks the first how many acquisitions a step
// still needs, so the engine can repeat the step without retuning.
#ifndef CORVANE_PIPELINE_DWELL_PROCESS_H
#define CORVANE_PIPELINE_DWELL_PROCESS_H

#include <cstdint>

#include "engine/pipeline/averager.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

class DwellProcess {
  public:
    // averageType of the plan.
    enum AverageType : int32_t { kAverageLog = 0, kAveragePower = 1, kAverageVoltage = 2 };
    // The detectors that hold extremes over several averaged spectra.
    enum HoldDetector : int32_t { kDetectMaximum = 0, kDetectMinimum = 2, kDetectMaxMin = 4 };

    DwellProcess() = default;
    DwellProcess(const DwellProcess &) = delete;
    DwellProcess &operator=(const DwellProcess &) = delete;

    // Averaged spectra held per step: acqPerStep - averageCount + 1, at least
    // 1, for detectors 0, 2 and 4; 1 for every other detector.
    static int32_t holdCountFor(int32_t detector, int32_t acqPerStep, int32_t averageCount);
    // Takes the plan's averaging type, average count and detector; the hold
    // count follows from acqPerStep (holdCountFor).
    void configure(int32_t averageType, int32_t averageCount, int32_t detector, int32_t acqPerStep);

    // Sweep start: no step seen, counters 0.
    void resetDwell();
    // A spectrum of step s arrives: at a step other than the last one seen
    // the average and hold counters restart.  Returns whether they did.
    bool beginStep(int32_t s);
    // Averages or holds at all (average count > 1 or hold count > 1).
    bool dwells() const { return averager_.target() > 1 || holdCount_ > 1; }

    // Feeds one spectrum to the averaging.  A dB input (yUnit 1) is averaged
    // as power (averageType 1) or voltage (2), log values directly (0); the
    // input serves as scratch for that conversion.  When the average is
    // complete the output receives a copy of it (in dB again after a
    // conversion), the spread gets 0 points, and the call returns true.
    bool averageStep(DspVector &input, DspVector &output, DspVector &spread);
    // Feeds one averaged spectrum to the hold.  When holdCount spectra are
    // held the output receives the minimum (detector 2) or the maximum, the
    // spread the difference maximum - minimum (detector 4) or 0 points, and
    // the call returns true.  Other detectors hold nothing: the input passes
    // straight to the output.
    bool holdStep(DspVector &input, DspVector &output, DspVector &spread);

    // Acquisitions step s still needs before its buckets are complete (the
    // chunk processor's last first-block step is lastStep1).
    int32_t repeatsNeeded(int32_t s, int32_t lastStep1) const;

    int32_t averageType() const { return avgType_; }
    int32_t averageCount() const { return averager_.target(); }
    int32_t averagesDone() const { return averager_.count(); }
    int32_t holdCount() const { return holdCount_; }
    int32_t holdsDone() const { return holdsDone_; }
    int32_t detector() const { return detector_; }
    int32_t lastStep() const { return lastStep_; }
    bool complete() const { return complete_ != 0; }
    DspVector &heldMaximum() { return holdMax_; }
    DspVector &heldMinimum() { return holdMin_; }

    NamedObject identity{"DwellProcess"};

  private:
    int32_t avgType_ = kAverageLog;
    SpectrumAverager averager_;
    int32_t lastStep_ = -1;
    uint8_t complete_ = 1;
    int32_t holdCount_ = 1;
    int32_t holdsDone_ = 0;
    int32_t detector_ = 0;
    DspVector holdMax_;
    DspVector holdMin_;
};

}  // namespace corvane

#endif
