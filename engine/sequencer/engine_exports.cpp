// The engine's lifecycle and measurement exports.  They forward to the one
// process-wide engine; every body runs behind the exception barrier.
//
// Without an engine (before startupSA, after terminateSA, or when start-up
// could not allocate it) the calls are refusals or no-ops: clickSeqMo and
// updateSeqMo return 1, todoSeqMo 0 with sequence number 0, stopSeqMo 0,
// diagCheckConfig 0, deposits and reads 0 with nothing written, planting is
// ignored; out-pointers are written only when non-null, settingsAdjusted 0.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/corvane.h"
#include "engine/extras/sim_signal.h"
#include "engine/pipeline/window_table.h"
#include "engine/sequencer/barrier.h"
#include "engine/sequencer/fft_seq_domain.h"
#include "engine/sequencer/plan_summary.h"
#include "engine/sequencer/seq_mo_config.h"

namespace {

using corvane::FFTSeqDomain;
using corvane::SeqMoConfig;

// Both objects are owned here. Either can be null while the other exists, after a failed
// allocation or an exception during start-up, so each export tests the ones it uses.
SeqMoConfig *g_config = nullptr;
FFTSeqDomain *g_engine = nullptr;

// IF band slots of the compensator: at least one, at most 1024.
constexpr int64_t kMaxIfBands = 1024;

void writeAdjusted(uint8_t *out, bool adjusted) {
    if (out) *out = adjusted ? 1 : 0;
}

// Runs at termination and before a repeated start-up. The simulated signals and the window table
// live outside the engine object, so deleting the engine does not free them and they are released
// here. Nulling the pointers lets a second call pass harmlessly.
void teardown() {
    // The engine may refer to the record; it goes first.
    delete g_engine;
    g_engine = nullptr;
    delete g_config;
    g_config = nullptr;
    corvane::releaseSimSignals();
    corvane::WindowTable::instance().release();
}

}  // namespace

extern "C" {

CORVANE_API void *startupSA(int32_t maxSamples, int32_t ifBandsMinusOne) {
    return corvane::guarded<void *>(nullptr, [&]() -> void * {
        // Testing both pointers also clears a record left behind by a start-up that got no engine.
        if (g_engine || g_config) teardown();
        corvane::setAcquisitionLimit(maxSamples);
        g_config = new (std::nothrow) SeqMoConfig();
        // A missing record does not stop start-up: the engine's constructor then skips planning,
        // and updateSeqMo refuses with 1.
        if (g_config) g_config->applyStartupValues();
        // The sum is taken in 64 bits because adding 1 to INT32_MAX would overflow. An argument of
        // 0 gives 1 band, -5 also gives 1, and 5000 gives 1024.
        const int64_t bands = std::clamp<int64_t>(int64_t{ifBandsMinusOne} + 1, 1, kMaxIfBands);
        g_engine = new (std::nothrow) FFTSeqDomain(g_config, maxSamples, 2048, static_cast<int32_t>(bands));
        return g_engine;
    });
}

CORVANE_API void terminateSA(void) {
    corvane::guarded_void([] { teardown(); });
}

CORVANE_API int32_t updateSeqMo(double spanHz, double rbwHz, int32_t numPoints, int32_t detector, int32_t averageType,
                                double sampleRateHz, int32_t acqPerStep, int32_t averageCount, double usableBwPercent,
                                uint8_t ifCompensation, uint8_t oddStepCount, uint8_t pairedSteps,
                                uint8_t siglockEnable, uint8_t *settingsAdjusted) {
    return corvane::guarded<int32_t>(1, [&]() -> int32_t {
        if (!g_engine || !g_config) {
            writeAdjusted(settingsAdjusted, false);
            return 1;
        }
        SeqMoConfig &c = *g_config;
        c.update(spanHz, rbwHz, numPoints, detector, averageType, sampleRateHz, acqPerStep, averageCount,
                 usableBwPercent, ifCompensation, oddStepCount, pairedSteps, siglockEnable);
        // Returns 1 without replanning while a request is outstanding or when the last phase run
        // was not the idle one. stopSeqMo clears both conditions, so a host can stop and then
        // update. The adjusted flag below is written either way and after a refusal still
        // describes the plan in force.
        const int32_t status = g_engine->reconfigure(c);
        writeAdjusted(settingsAdjusted, g_engine->settingsAdjusted());
        return status;
    });
}

CORVANE_API int32_t clickSeqMo(int32_t sequenceNumber, uint8_t *settingsAdjusted) {
    return corvane::guarded<int32_t>(1, [&]() -> int32_t {
        if (!g_engine) {
            writeAdjusted(settingsAdjusted, false);
            return 1;
        }
        const int32_t r = g_engine->click(sequenceNumber);
        writeAdjusted(settingsAdjusted, g_engine->settingsAdjusted());
        return r;
    });
}

// Drops the outstanding request and moves the sequence number on, so a late acknowledgement
// carrying the old number is refused. The next clickSeqMo(-1) begins a new sweep.
CORVANE_API int32_t stopSeqMo(void) {
    return corvane::guarded<int32_t>(0, [] { return g_engine ? g_engine->stop() : 0; });
}

// Reads the outstanding request without consuming it, so repeated calls give the same answer until
// clickSeqMo acknowledges it. A tune request fills both values and the flag, and value2 counts
// only when the flag is 1. An acquire request puts the sample rate in value1, the window length in
// sampleCount and the complex-sampling choice in the flag.
CORVANE_API int32_t todoSeqMo(int32_t *sequenceNumber, double *value1, double *value2, int32_t *sampleCount,
                              uint8_t *flag) {
    return corvane::guarded<int32_t>(0, [&]() -> int32_t {
        if (!g_engine) {
            if (sequenceNumber) *sequenceNumber = 0;
            return 0;
        }
        corvane::TodoValues v;
        const int32_t code = g_engine->todo(&v);
        if (sequenceNumber) *sequenceNumber = v.sequenceNumber;
        // The has marks leave the host's variable untouched when the current request carries no
        // such value.
        if (value1 && v.hasValue1) *value1 = v.value1;
        if (value2 && v.hasValue2) *value2 = v.value2;
        if (sampleCount && v.hasCount) *sampleCount = v.sampleCount;
        if (flag && v.hasFlag) *flag = v.flag;
        return code;
    });
}

CORVANE_API int32_t diagCheckConfig(int32_t *numSteps) {
    return corvane::guarded<int32_t>(0, [&]() -> int32_t {
        const int32_t n = g_engine ? g_engine->numSteps() : 0;
        if (numSteps) *numSteps = n;
        return n;
    });
}

// Also returns 0 when the engine has no chunk to fill, as happens near the end of a sweep once the
// last step has been acquired.
CORVANE_API int32_t depositAcquisition(const double *samples1, const AcqInfo *info, const double *samples2) {
    return corvane::guarded<int32_t>(0, [&] { return g_engine ? g_engine->deposit(samples1, info, samples2) : 0; });
}

// New points go to their own trace indices, so the host passes the start of the same array on each
// call, not a moving position.
CORVANE_API int32_t getNewTraceData(float *trace) {
    return corvane::guarded<int32_t>(0, [&] { return g_engine ? g_engine->readTrace(trace) : 0; });
}

CORVANE_API int32_t getLatestSiglockData(double *out, int32_t max) {
    return corvane::guarded<int32_t>(0, [&] { return g_engine && out ? g_engine->readSiglock(out, max) : 0; });
}

CORVANE_API void plantDifFRV(int32_t id, const double *values, int32_t count, double spacingHz) {
    corvane::guarded_void([&] {
        // Checked before the engine sees the data, so an empty curve or an id of 0 or less changes
        // nothing.
        if (count <= 0 || id <= 0 || !g_engine) return;
        g_engine->plantDif(id, values, count, spacingHz);
    });
}

CORVANE_API void plantAifFRV(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count,
                             double spacingHz) {
    corvane::guarded_void([&] {
        if (count <= 0 || id <= 0 || !g_engine) return;
        g_engine->plantAif(id, band, lastBand, values, count, spacingHz);
    });
}

}  // extern "C"

namespace corvane {

// Copies the plan's figures into a value the caller can keep after the engine is gone. Without an
// engine the summary comes back with its defaults.
PlanSummary planSummary() {
    PlanSummary p;
    if (!g_engine) return p;
    const FFTDirective &d = g_engine->directive();
    p.valid = true;
    p.numSteps = d.numSteps();
    p.windowLength = d.windowLength();
    p.fftSize = d.fftSize();
    p.numBins = d.numBins();
    p.sampleRate = d.sampleRate();
    p.binSpacing = d.binSpacing();
    p.bucketSpacing = d.bucketSpacing();
    p.stepWidth = d.stepWidth();
    p.startOffset = d.startOffset();
    p.windowShape = d.windowShape();
    // Taken from the directive's configuration and not from g_config, because planning may change
    // a requested setting, such as raising the number of points.
    const SeqMoConfig &c = d.cfg();
    p.rbwHz = c.rbwHz;
    p.numPoints = c.numPoints;
    p.detector = c.detector;
    p.averageType = c.averageType;
    p.averageCount = c.averageCount;
    p.acqPerStep = c.acqPerStep;
    p.adjusted = d.adjusted();
    return p;
}

}  // namespace corvane
