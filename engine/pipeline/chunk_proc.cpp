#include "engine/pipeline/chunk_proc.h"

#include <algorithm>
#include <cmath>

#include "engine/pipeline/window_vec.h"

namespace corvane {

namespace {

// The signal-lock buffer holds two values (position, frequency) per lock.
constexpr int32_t kSiglockBufferPoints = 50;

}  // namespace

ChunkProc::ChunkProc(int32_t ifBandCount, int32_t traceCapacity)
    : slrBuffer_(0),
      identity_("ChunkProc"),
      ifComp_(std::make_unique<IFCompensator>(ifBandCount)),
      binVec_(0, false),
      fftVec_(0, true),
      buckets_(traceCapacity),
      holdInput_(0, false) {
    slrBuffer_.setTag("ChP SLRBuf");
    binVec_.setTag("ChP ChewBin");
    fftVec_.setTag("ChP FFTBuf");
}

ChunkProc::~ChunkProc() = default;

void ChunkProc::attach(FFTDirective *d) {
    directive_ = d;
    if (!d) return;
    const SeqMoConfig &cfg = d->cfg();
    keepLinear_ = cfg.averageCount > 1 && cfg.averageType == 1;
    for (DwellProcess *dw : {&dwell1_, &dwell2_})
        dw->configure(cfg.averageType, cfg.averageCount, cfg.detector, cfg.acqPerStep);
    buckets_.attach(d);
    if (d->dirWinShape().points() > 0 && d->windowLength() > 0)
        siglock_.configureShape(&d->dirWinShape(), static_cast<double>(d->fftSize()) / d->windowLength());
    if (d->siglockOn()) slrBuffer_.setSize(kSiglockBufferPoints);
}

void ChunkProc::reset() {
    lastStep1_ = lastStep2_ = -1;
    buckets_.reset();
    dwell1_.resetDwell();
    dwell2_.resetDwell();
    slrBuffer_.resetProgress();
}

int32_t ChunkProc::repeatsNeeded(int32_t stepIndex) const { return dwell1_.repeatsNeeded(stepIndex, lastStep1_); }

void ChunkProc::process(AcqChunk &chunk, ProgressVector &trace) {
    if (!directive_) return;
    const bool inverted = chunk.info().spectrumInverted != 0;
    spectrum(chunk.blockA(), inverted);
    stepStage(1, chunk, trace);
    if (chunk.hasSecondBlock()) {
        spectrum(chunk.blockB(), inverted);
        stepStage(2, chunk, trace);
    }
}

void ChunkProc::toDecibels(DspVector &v) const {
    v.toDecibels(10.0, 10.0, dbOffset_, dbFloor_);
    v.meta().yUnit = kYDecibel;
}

// Block (time axis, y scale 1) -> bins of linear power or dB around the step
// centre, with the window's gain removed: a complex tone of amplitude A at a
// bin centre reads A^2 (20 log10 A dB).  The block is conjugated when
// inverted, windowed, padded centred to the FFT size and swapped into the
// transform buffer in one pass; the kept bins are read out of the swapped
// spectrum straight into their power.
void ChunkProc::spectrum(DspVector &block, bool inverted) {
    FFTDirective &d = *directive_;
    const bool cplx = d.complexSampling() != 0;
    if (!block.isComplex() && block.points() < 100) block.offset(-block.mean());

    d.prepareWindow();
    WindowVec *window = d.windowSpec().window;
    const int32_t fftSize = d.fftSize();
    const int32_t n = block.points();
    fftVec_.loadTransformInput(block, window, cplx && inverted, fftSize);
    VectorMeta &m = fftVec_.meta();
    if (window) m.yScale *= window->coherentGain;
    if (n < fftSize) m.yScale *= static_cast<double>(n) / fftSize;
    if (!fftVec_.isComplex()) m.yScale *= 0.5;
    fftVec_.forwardTransform(0);

    const int32_t numBins = d.numBins();
    int32_t centre = cplx ? fftSize / 2 : fftSize / 4;
    if (!cplx && inverted) centre = 3 * fftSize / 4;
    binVec_.assignPower(fftVec_, centre - numBins / 2, numBins, fftVec_.isComplex());
    VectorMeta &bm = binVec_.meta();
    bm.yScale = 1.0;
    if (keepLinear_)
        bm.yUnit = kYLinearPower;
    else
        toDecibels(binVec_);
    bm.xStart = -(numBins / 2) * bm.xStep;
}

void ChunkProc::stepStage(int k, const AcqChunk &chunk, ProgressVector &trace) {
    FFTDirective &d = *directive_;
    const int32_t s = k == 1 ? chunk.stepIndex1() : chunk.stepIndex2();
    const double f = k == 1 ? chunk.stepFreq1() : chunk.stepFreq2();
    DwellProcess &dw = k == 1 ? dwell1_ : dwell2_;
    (k == 1 ? lastStep1_ : lastStep2_) = s;

    ConvChunk &cur = buckets_.current();
    ConvChunk &prev = buckets_.previous();

    if (dw.dwells()) {
        dw.beginStep(s);
        DspVector &avgOut = dw.holdCount() < 2 ? cur.binVec : holdInput_;
        DspVector *inUse = &binVec_;
        if (dw.averageCount() >= 2) {
            if (!dw.averageStep(binVec_, avgOut, cur.exBinVec)) return;
            inUse = &avgOut;
        }
        DspVector &done = *inUse;
        if (done.meta().yUnit == kYLinearPower) toDecibels(done);
        if (dw.holdCount() >= 2) {
            if (!dw.holdStep(done, cur.binVec, cur.exBinVec)) return;
        } else if (&done != &cur.binVec) {
            cur.binVec.assign(done);
            cur.exBinVec.setSize(0);
        }
    } else {
        cur.binVec.assign(binVec_);
        cur.exBinVec.setSize(0);
    }

    const int32_t n = buckets_.advance();
    buckets_.begin(cur, n, f);

    if (d.siglockOn()) searchLocks(cur);

    if (d.ifCompEffective()) {
        const AcqInfo &info = chunk.info();
        const double offset = k == 1 ? info.ifOffset1 : info.ifOffset2;
        if (!ifComp_->compensate(cur, info.ifBand, info.ifMirror != 0, offset)) d.setIfCompFailed(true);
    }

    buckets_.bucketize(cur);
    if (d.siglockOn() && d.siglockOpt1()) buckets_.applyLockOption1(siglock_, cur);
    if (d.siglockOn() && d.siglockOpt2()) buckets_.applyLockOption2(siglock_, prev, cur);

    if (prev.bucketVec.size() > 0) trace.appendFrom(prev.bucketVec);
    if (buckets_.complete() && cur.bucketVec.size() > 0) trace.appendFrom(cur.bucketVec);
}

// Locks of the step's band, in order; each found lock also goes to the
// host's signal-lock buffer as its position in bins and its frequency.
void ChunkProc::searchLocks(ConvChunk &cur) {
    const FFTDirective &d = *directive_;
    const int32_t nBins = cur.binVec.size();
    const double widthBins = d.stepWidth() / d.binSpacing();
    cur.recordsWritten = SiglockFactory::kRecordCount;
    cur.lockCount = searchStepLocks(siglock_, cur.locks, SiglockFactory::kRecordCount, cur.binVec, widthBins);
    if (cur.lockCount < 1) return;
    for (int32_t i = 0; i < cur.lockCount; ++i) {
        const SiglockRecord &r = cur.locks[i];
        const double pos = r.peakBin + r.peakOffset;
        slrBuffer_.appendValue(pos);
        slrBuffer_.appendValue((pos - nBins / 2) * d.binSpacing() + cur.stepFreq);
    }
    if (d.siglockOpt2()) buckets_.markLockEdges(cur);
}

// Buffer positions below max are copied to the same positions of out; the
// count returned is what was pending, so values cut off come again.
int32_t ChunkProc::readSiglock(double *out, int32_t max) { return out ? slrBuffer_.readNew(out, max) : 0; }

void ChunkProc::plantDif(int32_t id, const double *values, int32_t count, double spacing) {
    ifComp_->plantDif(id, values, count, spacing);
}

void ChunkProc::plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count,
                         double spacing) {
    ifComp_->plantAif(id, band, lastBand, values, count, spacing);
}

}  // namespace corvane
