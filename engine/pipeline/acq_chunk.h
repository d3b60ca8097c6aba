// AcqChunk: what the host captured for one tune request: one or two blocks
// of samples, the frequency step(s) they belong to, and the host's
// acquisition information record.
//
// A chunk is handed out for filling (clearDeposit), receives the host's
// samples (deposit), and is then processed.  The deposited flag tells the
// engine whether the host delivered anything since the chunk was handed out,
// so a missing deposit is never processed as a spectrum taken steps earlier.
#ifndef CORVANE_PIPELINE_ACQ_CHUNK_H
#define CORVANE_PIPELINE_ACQ_CHUNK_H

#include <cstdint>

#include "engine/corvane.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

class AcqChunk {
  public:
    // Tags the blocks "<name> A" and "<name> B" (13 characters at most) and,
    // for maxSamples > 0, reserves 2 x maxSamples complex points for block A
    // and maxSamples for block B.
    AcqChunk(const char *name, int32_t maxSamples);
    AcqChunk(const AcqChunk &) = delete;
    AcqChunk &operator=(const AcqChunk &) = delete;

    // Step index (1-based) and centre offset (Hz) of the first block, and of
    // the second (stepIndex2 -1 when the tune covers one step).
    void setStep(int32_t stepIndex1, double stepFreq1, int32_t stepIndex2, double stepFreq2);
    // Both blocks: raw samples as acquired (y unit 15, offset 0, scale 1) on
    // a time axis from 0 with step 1 / sampleRate (1 when the rate is not a
    // positive finite number).
    void prepare(double sampleRate);

    // Fills the chunk with the host's samples: `points` samples per block
    // (re/im pairs when complex).  Block B is taken exactly when the tune was
    // paired (pairedTune), whatever the record's hasSecondBlock says; info is
    // copied as given.  Returns 1 when the chunk took the deposit, 0 when it
    // took nothing: samples1 or info null, a paired tune without a second
    // block (hasSecondBlock 0 or samples2 null), fewer than one point, or
    // storage for the blocks not to be had.
    int deposit(const double *samples1, const AcqInfo *info, const double *samples2, int32_t points, bool complex,
                bool pairedTune);
    // The chunk is handed out for filling: it holds no deposit.
    void clearDeposit() { deposited_ = false; }
    // A deposit arrived since the chunk was handed out.
    bool deposited() const { return deposited_; }
    // The deposit holds a second block (the engine's paired tune): what the
    // processing must follow, rather than the host's hasSecondBlock.
    bool hasSecondBlock() const { return deposited_ && secondBlock_; }

    int32_t stepIndex1() const { return stepIndex1_; }
    int32_t stepIndex2() const { return stepIndex2_; }
    double stepFreq1() const { return stepFreq1_; }
    double stepFreq2() const { return stepFreq2_; }
    const AcqInfo &info() const { return info_; }
    DspVector &blockA() { return blockA_; }
    DspVector &blockB() { return blockB_; }

    NamedObject identity{"AcqChunk"};

  private:
    int32_t stepIndex1_ = -1;
    int32_t stepIndex2_ = -1;
    double stepFreq1_ = 0.0;
    double stepFreq2_ = 0.0;
    AcqInfo info_{};
    DspVector blockA_;
    DspVector blockB_;
    bool deposited_ = false;
    bool secondBlock_ = false;
};

}  // namespace corvane

#endif
