#include "engine/pipeline/acq_chunk.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace corvane {

namespace {

// Largest complex point count whose doubles fit the record's 32-bit capacity.
constexpr int32_t kMaxComplexPoints = std::numeric_limits<int32_t>::max() / 2;

void tagBlock(DspVector &block, const char *name, char letter) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "%.13s %c", name ? name : "", letter);
    block.setTag(tag);
}

// Reshapes the block to the deposit's shape; false when the storage is not
// to be had.
bool shapeBlock(DspVector &block, int32_t points, bool complex) {
    block.reshape(points, complex, false);
    return block.points() == points;
}

}  // namespace

AcqChunk::AcqChunk(const char *name, int32_t maxSamples) {
    if (maxSamples > 0) {
        // Block A takes both halves of a paired tune when they arrive as one.
        int32_t pointsA = maxSamples <= kMaxComplexPoints / 2 ? 2 * maxSamples : 0;
        int32_t pointsB = maxSamples <= kMaxComplexPoints ? maxSamples : 0;
        blockA_.reserve(pointsA, true, false);
        blockB_.reserve(pointsB, true, false);
    }
    // The tags live in the allocation table entries of the blocks' storage.
    tagBlock(blockA_, name, 'A');
    tagBlock(blockB_, name, 'B');
}

void AcqChunk::setStep(int32_t stepIndex1, double stepFreq1, int32_t stepIndex2, double stepFreq2) {
    stepIndex1_ = stepIndex1;
    stepFreq1_ = stepFreq1;
    stepIndex2_ = stepIndex2;
    stepFreq2_ = stepFreq2;
}

void AcqChunk::prepare(double sampleRate) {
    const double step = (std::isfinite(sampleRate) && sampleRate > 0.0) ? 1.0 / sampleRate : 1.0;
    for (DspVector *block : {&blockA_, &blockB_}) {
        block->setAxisY(kYRaw, 0.0, 1.0);
        block->setAxisX(kXTime, 0.0, step);
    }
}

int AcqChunk::deposit(const double *samples1, const AcqInfo *info, const double *samples2, int32_t points, bool complex,
                      bool pairedTune) {
    if (!samples1 || !info) return 0;
    if (pairedTune && (info->hasSecondBlock == 0 || !samples2)) return 0;
    if (points < 1 || (complex && points > kMaxComplexPoints)) return 0;

    // Shape first, copy after: a deposit either takes everything or nothing
    // of the host's arrays.
    if (!shapeBlock(blockA_, points, complex) || (pairedTune && !shapeBlock(blockB_, points, complex))) {
        // The storage is gone with whatever an earlier deposit left in it.
        deposited_ = false;
        return 0;
    }

    blockA_.copyFromHost(samples1);
    std::memcpy(&info_, info, sizeof info_);
    if (pairedTune) blockB_.copyFromHost(samples2);
    secondBlock_ = pairedTune;
    deposited_ = true;
    return 1;
}

}  // namespace corvane
