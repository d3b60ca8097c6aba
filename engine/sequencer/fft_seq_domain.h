// FFTSeqDomain: the engine object.  It runs a swept FFT measurement as a
// cooperative state machine that the host drives: whenever the engine needs
// something from outside (a new sweep announced, the receiver tuned, samples
// captured, a processed block or new trace points acknowledged) it posts a
// numbered request and returns; the host reads it with todo(), carries it out
// and acknowledges it with click(sequenceNumber); click(-1) then runs the
// engine on to its next request.  Acquisitions are double-buffered in the two
// chunks of the recycler: the host fills one while the engine processes the
// other.
#ifndef CORVANE_SEQUENCER_FFT_SEQ_DOMAIN_H
#define CORVANE_SEQUENCER_FFT_SEQ_DOMAIN_H

#include <cstdint>

#include "engine/pipeline/acq_chunk.h"
#include "engine/pipeline/acq_chunk_recycler.h"
#include "engine/pipeline/chunk_proc.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/pipeline/freq_stepper.h"
#include "engine/sequencer/seq_mo_config.h"
#include "engine/vector/named_object.h"
#include "engine/vector/progress_vector.h"

namespace corvane {

// Phases of one pass of the state machine.
enum SeqPhase : int32_t {
    kPhaseIdle = 0,
    kPhaseSweepStart = 1,
    kPhaseTune = 2,
    kPhaseAcquire = 3,
    kPhaseProcess = 4,
    kPhaseAdvance = 5,
};

// Requests posted to the host (0: none).
enum SeqTodo : int32_t {
    kTodoNone = 0,
    kTodoSweepStarted = 1,
    kTodoTune = 2,
    kTodoAcquire = 3,
    kTodoBlockProcessed = 5,
    kTodoTraceReady = 6,
};

// Results of click().
enum ClickResult : int32_t {
    kClickAccepted = 0,   // acknowledged, or a pass that posted nothing
    kClickRefused = 1,    // wrong number, nothing pending, or no deposit
    kClickPosted = 2,     // a pass posted a request
    kClickSweepDone = 3,  // acknowledged the last request of a completed sweep
};

enum SweepState : int32_t {
    kSweepRunning = 0,
    kSweepStoppedInProcessing = 2,
    kSweepComplete = 3,
};

// Values todo() reports with the pending request.
struct TodoValues {
    int32_t sequenceNumber = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    int32_t sampleCount = 0;
    uint8_t flag = 0;
    bool hasValue1 = false, hasValue2 = false, hasCount = false, hasFlag = false;
};

// The number after n: every posted request and every stop takes the next
// one, wrapping from INT32_MAX to 1 (never 0 or negative, so -1 can never
// acknowledge anything).
int32_t nextSequenceNumber(int32_t n);

class FFTSeqDomain {
  public:
    // cfg may be null: the engine then waits for the first reconfiguration.
    FFTSeqDomain(const SeqMoConfig *cfg, int32_t maxSamples, int32_t traceCapacity, int32_t ifBandCount);
    virtual ~FFTSeqDomain();
    FFTSeqDomain(const FFTSeqDomain &) = delete;
    FFTSeqDomain &operator=(const FFTSeqDomain &) = delete;

    int32_t click(int32_t sequenceNumber);
    int32_t todo(TodoValues *out) const;
    int32_t stop();
    int32_t reconfigure(const SeqMoConfig &cfg);

    // 1 when the plan departed from a request or IF compensation refused a
    // block of the current sweep.
    bool settingsAdjusted() const;

    int32_t deposit(const double *samples1, const AcqInfo *info, const double *samples2);
    int32_t readTrace(float *out);
    int32_t readSiglock(double *out, int32_t max);
    void plantDif(int32_t id, const double *values, int32_t count, double spacing);
    void plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count, double spacing);

    int32_t numSteps() const { return directive_.numSteps(); }
    FFTDirective &directive() { return directive_; }
    const FFTDirective &directive() const { return directive_; }
    ChunkProc &chunkProc() { return chunkProc_; }
    const ProgressVector &trace() const { return trace_; }
    int32_t sequenceNumber() const { return sequenceNumber_; }
    int32_t sweepState() const { return sweepState_; }

  private:
    void post(int32_t code);
    void planAndAttach(const SeqMoConfig &cfg);
    // The sweep-start resets: trace, chunks, stepper, dwell and bucket state.
    void resetSweep();
    void runPhase(int32_t phase);
    int32_t advance();
    void finishShortTrace();

    NamedObject identity_;
    int32_t prevPhase_ = kPhaseIdle;
    int32_t nextPhase_ = kPhaseIdle;
    int32_t todo_ = kTodoNone;
    int32_t sequenceNumber_ = 0;
    FFTDirective directive_;
    AcqChunkRecycler recycler_;
    FreqStepper stepper_;
    AcqChunk *fillChunk_ = nullptr;
    AcqChunk *procChunk_ = nullptr;
    ChunkProc chunkProc_;
    ProgressVector trace_;
    int32_t sweepState_ = kSweepRunning;
    double tuneFreq1_ = 0.0;
    double tuneFreq2_ = 0.0;
    uint8_t tunePair_ = 0;
    int32_t hostPoints_ = 0;  // trace points the host configured (its array size)
};

}  // namespace corvane

#endif
