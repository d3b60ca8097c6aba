#include "engine/sequencer/fft_seq_domain.h"

#include <algorithm>

#include "engine/vector/scratch_hold.h"

namespace corvane {

namespace {

// Trace values outside this range are clamped on entry; the low clamp also
// stands for "no signal" when a sweep ends with points missing.
constexpr double kTraceLow = -500.0;
constexpr double kTraceHigh = 500.0;

// A pass of click(-1) runs phases until one posts a request.  Every sweep
// posts at least one request per step, and a finished sweep ends the loop, so
// a pass needs at most a handful of phases; the bound only guards against a
// plan that could otherwise never post (it ends the pass with 0).
constexpr int kMaxPhasesPerPass = 64;

}  // namespace

int32_t nextSequenceNumber(int32_t n) { return n >= INT32_MAX || n < 0 ? 1 : n + 1; }

FFTSeqDomain::FFTSeqDomain(const SeqMoConfig *cfg, int32_t maxSamples, int32_t traceCapacity, int32_t ifBandCount)
    : identity_("FFTSeqDomain"),
      directive_(maxSamples),
      recycler_(maxSamples),
      chunkProc_(ifBandCount, traceCapacity),
      trace_(traceCapacity) {
    trace_.setClamps(kTraceLow, kTraceHigh);
    // Signal lock and its two options follow the configuration flags unless
    // these diagnostic parameters are cleared again.
    directive_.setMiscParm(7, 1.0);
    directive_.setMiscParm(8, 1.0);
    directive_.setMiscParm(9, 1.0);
    addScratchHold();
    if (cfg) {
        planAndAttach(*cfg);
        resetSweep();
    }
    trace_.setTag("ProgressVec");
}

FFTSeqDomain::~FFTSeqDomain() {
    chunkProc_.attach(nullptr);
    releaseEngineScratchHold();
}

void FFTSeqDomain::post(int32_t code) {
    sequenceNumber_ = nextSequenceNumber(sequenceNumber_);
    todo_ = code;
}

void FFTSeqDomain::planAndAttach(const SeqMoConfig &cfg) {
    chunkProc_.attach(nullptr);
    directive_.plan(cfg);
    stepper_.setDirective(&directive_);
    chunkProc_.attach(&directive_);
    trace_.setSize(directive_.cfg().numPoints + 5);
    hostPoints_ = std::max<int32_t>(cfg.numPoints, 0);
}

bool FFTSeqDomain::settingsAdjusted() const { return directive_.adjusted() || directive_.ifCompFailed(); }

int32_t FFTSeqDomain::click(int32_t n) {
    if (todo_ != kTodoNone) {
        if (n != sequenceNumber_) return kClickRefused;
        // An acquisition is acknowledged only once its samples arrived;
        // otherwise the next block would be processed from stale samples.
        if (todo_ == kTodoAcquire && fillChunk_ && !fillChunk_->deposited()) return kClickRefused;
        todo_ = kTodoNone;
        return sweepState_ >= kSweepComplete ? kClickSweepDone : kClickAccepted;
    }
    if (n != -1) return kClickRefused;
    for (int pass = 0; pass < kMaxPhasesPerPass; ++pass) {
        prevPhase_ = nextPhase_;
        runPhase(prevPhase_);
        if (todo_ != kTodoNone) break;
        if (prevPhase_ == kPhaseAdvance && sweepState_ >= kSweepComplete) break;
    }
    return todo_ != kTodoNone ? kClickPosted : kClickAccepted;
}

void FFTSeqDomain::resetSweep() {
    sweepState_ = kSweepRunning;
    directive_.setIfCompFailed(false);
    chunkProc_.reset();
    trace_.resetProgress();
    recycler_.reset();
    fillChunk_ = recycler_.acquire();
    procChunk_ = nullptr;
    stepper_.reset();
}

void FFTSeqDomain::runPhase(int32_t phase) {
    switch (phase) {
        case kPhaseIdle:
            nextPhase_ = kPhaseSweepStart;
            break;
        case kPhaseSweepStart:
            resetSweep();
            post(kTodoSweepStarted);
            nextPhase_ = kPhaseTune;
            break;
        case kPhaseTune:
            if (fillChunk_) {
                int32_t count = 0;
                double f1 = 0.0, f2 = 0.0;
                const int32_t r = stepper_.next(&count, &f1, &f2);
                if (r != 0) {
                    tunePair_ = (r > 1 || r < -1) ? 1 : 0;
                    tuneFreq1_ = f1;
                    if (tunePair_) tuneFreq2_ = f2;
                    post(kTodoTune);
                }
                const int32_t issued = stepper_.count();
                fillChunk_->setStep(tunePair_ ? issued - 1 : issued, tuneFreq1_, tunePair_ ? issued : -1, tuneFreq2_);
            }
            nextPhase_ = kPhaseAcquire;
            break;
        case kPhaseAcquire:
            if (fillChunk_) post(kTodoAcquire);
            nextPhase_ = kPhaseProcess;
            break;
        case kPhaseProcess:
            if (procChunk_) chunkProc_.process(*procChunk_, trace_);
            if (fillChunk_) post(kTodoBlockProcessed);
            nextPhase_ = kPhaseAdvance;
            break;
        case kPhaseAdvance:
        default:
            if (advance() > 0) post(kTodoTraceReady);
            nextPhase_ = sweepState_ >= kSweepComplete ? kPhaseIdle : kPhaseTune;
            break;
    }
}

int32_t FFTSeqDomain::advance() {
    if (procChunk_) procChunk_ = recycler_.release(procChunk_);
    if (fillChunk_) {
        fillChunk_->prepare(directive_.sampleRate());
        if (chunkProc_.repeatsNeeded(fillChunk_->stepIndex1()) > 1) stepper_.hold();
        procChunk_ = fillChunk_;
        const int32_t k = procChunk_->hasSecondBlock() ? 2 : 1;
        if (stepper_.mode() != FreqStepper::kHold && directive_.numSteps() <= chunkProc_.stepsConsumed() + k) {
            // Every step has been acquired: the last chunk is processed in the
            // next pass and no further chunk is filled.
            recycler_.release(fillChunk_);
            fillChunk_ = nullptr;
        } else {
            fillChunk_ = recycler_.acquire();
        }
    } else if (!procChunk_) {
        finishShortTrace();
    }
    if (trace_.lastIndex() + 1 >= directive_.cfg().numPoints) sweepState_ = kSweepComplete;
    return trace_.pending();
}

// Every step is acquired and processed but the buckets did not fill the
// trace: the missing points read "no signal" and the sweep ends, so that the
// host's loop always sees the sweep complete.
void FFTSeqDomain::finishShortTrace() {
    while (trace_.lastIndex() + 1 < directive_.cfg().numPoints) {
        if (!trace_.appendValue(kTraceLow)) break;
    }
    sweepState_ = kSweepComplete;
}

int32_t FFTSeqDomain::todo(TodoValues *out) const {
    if (out) {
        out->sequenceNumber = sequenceNumber_;
        out->hasValue1 = out->hasValue2 = out->hasCount = out->hasFlag = false;
        if (todo_ == kTodoTune) {
            out->value1 = tuneFreq1_;
            out->value2 = tuneFreq2_;
            out->flag = tunePair_;
            out->hasValue1 = out->hasValue2 = out->hasFlag = true;
        } else if (todo_ == kTodoAcquire) {
            out->value1 = directive_.sampleRate();
            out->sampleCount = directive_.windowLength();
            out->flag = directive_.complexSampling();
            out->hasValue1 = out->hasCount = out->hasFlag = true;
        }
    }
    return todo_;
}

int32_t FFTSeqDomain::stop() {
    if (procChunk_ && (prevPhase_ == kPhaseAcquire || prevPhase_ == kPhaseProcess))
        sweepState_ = std::max<int32_t>(sweepState_, kSweepStoppedInProcessing);
    sequenceNumber_ = nextSequenceNumber(sequenceNumber_);
    prevPhase_ = kPhaseIdle;
    nextPhase_ = kPhaseSweepStart;
    todo_ = kTodoNone;
    return 0;
}

int32_t FFTSeqDomain::reconfigure(const SeqMoConfig &cfg) {
    if (todo_ != kTodoNone) return 1;
    if (prevPhase_ != kPhaseIdle) return 1;
    planAndAttach(cfg);
    return 0;
}

int32_t FFTSeqDomain::deposit(const double *samples1, const AcqInfo *info, const double *samples2) {
    if (!fillChunk_) return 0;
    return fillChunk_->deposit(samples1, info, samples2, directive_.windowLength(), directive_.complexSampling() != 0,
                               fillChunk_->stepIndex2() >= 0);
}

// Trace points are copied at their own indices; points beyond what the host
// configured (the planner may have raised the count) are consumed unwritten,
// so the host's array of numPoints floats is never overrun.
int32_t FFTSeqDomain::readTrace(float *out) { return trace_.readNewWithin(out, hostPoints_); }

int32_t FFTSeqDomain::readSiglock(double *out, int32_t max) { return chunkProc_.readSiglock(out, max); }

void FFTSeqDomain::plantDif(int32_t id, const double *values, int32_t count, double spacing) {
    chunkProc_.plantDif(id, values, count, spacing);
}

void FFTSeqDomain::plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count,
                            double spacing) {
    chunkProc_.plantAif(id, band, lastBand, values, count, spacing);
}

}  // namespace corvane
