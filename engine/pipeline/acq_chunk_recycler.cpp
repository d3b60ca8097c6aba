/*
 * Tracks two member chunks through a pair of pointers, each null while its chunk is busy, so
 * acquire and release only move pointers.
 */
#include "engine/pipeline/acq_chunk_recycler.h"

namespace corvane {

AcqChunkRecycler::AcqChunkRecycler(int32_t maxSamples)
    : chunkA_("AcqChunkA", maxSamples), chunkB_("AcqChunkB", maxSamples), freeA_(&chunkA_), freeB_(&chunkB_) {}

// A pointer still held from acquire stays valid, but its chunk can now be handed out again.
void AcqChunkRecycler::reset() {
    freeA_ = &chunkA_;
    freeB_ = &chunkB_;
}

AcqChunk *AcqChunkRecycler::acquire() {
    AcqChunk *chunk = nullptr;
    if (freeA_) {
        chunk = freeA_;
        freeA_ = nullptr;
    } else if (freeB_) {
        chunk = freeB_;
        freeB_ = nullptr;
    }
    if (chunk) chunk->clearDeposit();
    return chunk;
}

AcqChunk *AcqChunkRecycler::release(AcqChunk *chunk) {
    if (chunk == &chunkA_) freeA_ = &chunkA_;
    if (chunk == &chunkB_) freeB_ = &chunkB_;
    return nullptr;
}

}  // namespace corvane
