// FFTDirective: turns the measurement settings into the frequency plan (how
// many samples one acquisition holds, the analysis window and its shape, the
// FFT size, the frequency steps covering the span and the bins kept around
// each step centre), and holds the numbered diagnostic parameters that alter
// the plan.  One directive exists per engine; current() reaches it for the
// diagnostic export.
//
// Planning never fails and never hangs, whatever the settings: it works in
// double, bounds every loop, and converts only clamped values to integers.
// Every request it cannot meet is replaced (see plan()) and sets adjusted(),
// which the engine reports as settingsAdjusted.
#ifndef CORVANE_PIPELINE_FFT_DIRECTIVE_H
#define CORVANE_PIPELINE_FFT_DIRECTIVE_H

#include <cstdint>

#include "engine/pipeline/window_spec.h"
#include "engine/sequencer/seq_mo_config.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

// Diagnostic parameters read by planning.
enum DiagParm : int32_t {
    kDiagIfCompOff = 2,       // >= 2: IF compensation off
    kDiagExtraSample = 3,     // set: window one sample longer
    kDiagNoShapeAdjust = 4,   // set: Kaiser shape not adjusted to the rounded length
    kDiagSiglockOff = 7,      // unset: signal lock runs regardless of siglockEnable
    kDiagSiglockOpt1Off = 8,  // unset (with signal lock): option 1
    kDiagSiglockOpt2Off = 9,  // unset (with signal lock, wide RBW): option 2
    kDiagNoOversize = 12,     // set: FFT not 1.2 times the window
    kDiagFftDoublings = 13,   // set: FFT doubled floor(value + 0.5) times, at most 4
    kDiagNoGuard = 15,        // set: no guard band of two bins between steps
};

// Bounds of the plan.
constexpr int32_t kMinPoints = 10;
constexpr int32_t kMaxPoints = 1 << 20;
constexpr int32_t kMaxCount = 1000000;        // averageCount, acqPerStep
constexpr int32_t kMaxSteps = (1 << 20) - 1;  // frequency steps per sweep
constexpr int32_t kMaxFftSize = 1 << 30;      // the largest dsp transform
constexpr int32_t kDefaultLimit = 1000000;    // samples, without maxSamples
constexpr double kDefaultSampleRate = 2500000.0;

// The process-wide acquisition limit (maxSamples of startupSA; 0 = none).
void setAcquisitionLimit(int32_t maxSamples);
int32_t acquisitionLimit();

class FFTDirective {
  public:
    static constexpr int32_t kDiagCount = 17;

    // All diagnostic parameters unset (-1.0); the directive becomes
    // current().  With maxSamples > 0 that becomes the acquisition limit and
    // a window vector with storage for maxSamples points is reserved for
    // the first engine-family window to reuse.
    explicit FFTDirective(int32_t maxSamples = 0);
    virtual ~FFTDirective();
    FFTDirective(const FFTDirective &) = delete;
    FFTDirective &operator=(const FFTDirective &) = delete;

    // The directive of the engine, null without one.
    static FFTDirective *current();

    // Plans cfg (copied; the copy holds the corrected values):
    //  - sample rate not finite or <= 0: 2500000.0; span or RBW not finite or
    //    <= 0: the record defaults 50000000.0 and 1000000.0; numPoints clamped
    //    to 10 ... 2^20, averageCount and acqPerStep to 1 ... 10^6; detector
    //    outside 0 ... 4 planned as 1, average type outside 0 ... 2 as 0,
    //    windowIndex outside 0 ... 12 as 12; each such replacement adjusts;
    //  - the window length follows the RBW; an RBW too wide for 5 samples is
    //    halved, one too narrow for the acquisition limit doubled (adjusted),
    //    the loops bounded; the window never exceeds the limit;
    //  - FFT size, steps, bins as the plan's rules give, each clamped so every
    //    count stays in range (adjusted when a clamp bites).
    void plan(const SeqMoConfig &cfg);

    // Diagnostic parameters: set stores value when 0 <= index < 17.  get is
    // true when 0 <= index < 17 and the value is set (>= 0; NaN is unset),
    // storing it through out when out is given.
    void setMiscParm(int32_t index, double value);
    bool getMiscParm(int32_t index, double *out = nullptr) const;

    // Builds the analysis window of windowSpec (see WindowSpec::prepare).
    void prepareWindow() { windowSpec_.prepare(); }

    // ---- the plan
    const SeqMoConfig &cfg() const { return cfg_; }
    int32_t maxSamples() const { return maxSamples_; }
    double bucketSpacing() const { return bucketSpacing_; }
    double bucketSpan() const { return bucketSpan_; }
    double stepWidth() const { return stepWidth_; }
    double binSpacing() const { return binSpacing_; }
    double startOffset() const { return startOffset_; }
    int32_t numSteps() const { return numSteps_; }
    uint8_t complexSampling() const { return complexSampling_; }
    double windowSeconds() const { return windowSeconds_; }
    int32_t windowLength() const { return windowLength_; }
    double acqSeconds() const { return acqSeconds_; }
    int32_t windowIndex() const { return windowIndex_; }
    double windowShape() const { return windowShape_; }
    int32_t fftSize() const { return fftSize_; }
    int32_t fftSizeCopy() const { return fftSizeCopy_; }
    int32_t numBins() const { return numBins_; }
    double binsSpan() const { return binsSpan_; }
    double usableBw() const { return usableBw_; }
    double sampleRate() const { return sampleRate_; }
    uint8_t ifCompOn() const { return ifCompOn_; }
    uint8_t pairedOn() const { return pairedOn_; }
    uint8_t siglockOn() const { return siglockOn_; }
    uint8_t siglockOpt1() const { return siglockOpt1_; }
    uint8_t siglockOpt2() const { return siglockOpt2_; }
    uint8_t adjusted() const { return adjusted_; }
    // IF compensation in force and the plan met every request.
    bool ifCompEffective() const { return ifCompOn_ && !adjusted_; }
    uint8_t ifCompFailed() const { return ifCompFailed_; }
    void setIfCompFailed(bool failed) { ifCompFailed_ = failed ? 1 : 0; }
    WindowSpec &windowSpec() { return windowSpec_; }
    const WindowSpec &windowSpec() const { return windowSpec_; }
    // Frequency-domain shape of the current window ("DirWinFdSha", 257 points).
    DspVector &dirWinShape() { return dirWinShape_; }
    const DspVector &dirWinShape() const { return dirWinShape_; }
    double lastShape() const { return lastShape_; }

    NamedObject identity;

  private:
    void planBasics();
    void planWindow();
    void planFftSize();
    void planSteps();
    void planBins();
    void updateShapeVector();
    // window length for the current RBW, in double (not yet clamped).
    double lengthFor(double rbw) const;
    bool isSet(int32_t index) const { return getMiscParm(index); }

    double misc_[kDiagCount];
    int32_t maxSamples_ = 0;
    SeqMoConfig cfg_;
    double bucketSpacing_ = 0.0;
    double bucketSpan_ = 0.0;
    double stepWidth_ = 0.0;
    double binSpacing_ = 0.0;
    double startOffset_ = 0.0;
    int32_t numSteps_ = 0;
    uint8_t complexSampling_ = 1;
    double windowSeconds_ = 0.0;
    int32_t windowLength_ = 0;
    double acqSeconds_ = 0.0;
    int32_t windowIndex_ = 12;
    double windowShape_ = 3.5;
    int32_t fftSize_ = 0;
    int32_t numBins_ = 0;
    double binsSpan_ = 0.0;
    double usableBw_ = 0.0;
    double sampleRate_ = kDefaultSampleRate;
    uint8_t ifCompOn_ = 0;
    uint8_t pairedOn_ = 0;
    uint8_t siglockOn_ = 0;
    uint8_t siglockOpt1_ = 0;
    uint8_t siglockOpt2_ = 0;
    WindowSpec windowSpec_;
    int32_t fftSizeCopy_ = 0;
    DspVector dirWinShape_;
    double lastShape_ = 1.0;
    uint8_t adjusted_ = 0;
    uint8_t ifCompFailed_ = 0;
    double bw3_ = 1.0;  // 3.01 dB bandwidth of the table window planned with
};

}  // namespace corvane

#endif
