// ChunkProc: turns each deposited sample block into a power spectrum around
// its frequency step and drives everything that happens to it before it
// becomes trace points: dwell averaging and holding, the signal-lock search,
// IF compensation, and the conversion of bins into display buckets, whose
// finished buckets it appends to the engine's trace.
#ifndef CORVANE_PIPELINE_CHUNK_PROC_H
#define CORVANE_PIPELINE_CHUNK_PROC_H

#include <cstdint>
#include <memory>

#include "engine/correction/if_compensator.h"
#include "engine/correction/siglock.h"
#include "engine/pipeline/acq_chunk.h"
#include "engine/pipeline/buck_interp.h"
#include "engine/pipeline/dwell_process.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"
#include "engine/vector/progress_vector.h"

namespace corvane {

class ChunkProc {
  public:
    ChunkProc(int32_t ifBandCount, int32_t traceCapacity);
    ~ChunkProc();
    ChunkProc(const ChunkProc &) = delete;
    ChunkProc &operator=(const ChunkProc &) = delete;

    // Called with null before a plan and with the directive after it: the
    // detector, averaging, window and signal-lock settings are read here.
    void attach(FFTDirective *d);
    // Sweep start: dwell state, bucket stage and lock results cleared.
    void reset();
    // One processed chunk: both blocks of a paired tune, in order.
    void process(AcqChunk &chunk, ProgressVector &trace);

    int32_t repeatsNeeded(int32_t stepIndex) const;
    int32_t stepsConsumed() const { return buckets_.stepCount(); }

    int32_t readSiglock(double *out, int32_t max);
    void plantDif(int32_t id, const double *values, int32_t count, double spacing);
    void plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count, double spacing);

    // For tests: the spectrum of the last block and the bucket stage.
    const DspVector &binVec() const { return binVec_; }
    const BuckInterp &buckets() const { return buckets_; }
    const ProgressVector &slrBuffer() const { return slrBuffer_; }

  private:
    void spectrum(DspVector &block, bool inverted);
    void toDecibels(DspVector &v) const;
    void stepStage(int k, const AcqChunk &chunk, ProgressVector &trace);
    void searchLocks(ConvChunk &cur);

    ProgressVector slrBuffer_;
    NamedObject identity_;
    FFTDirective *directive_ = nullptr;
    std::unique_ptr<IFCompensator> ifComp_;
    SiglockFactory siglock_;
    DspVector binVec_;
    DspVector fftVec_;  // the transform input and, after it, the whole spectrum
    DwellProcess dwell1_, dwell2_;
    BuckInterp buckets_;
    double dbOffset_ = 0.0;
    double dbFloor_ = 1e-17;
    bool keepLinear_ = false;
    int32_t lastStep1_ = -1;
    int32_t lastStep2_ = -1;
    DspVector holdInput_;
};

}  // namespace corvane

#endif
