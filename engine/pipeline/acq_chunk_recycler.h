// AcqChunkRecycler: the engine's two acquisition chunks, so the host can
// fill one while the engine processes the other.  A chunk is busy from
// acquire until release.
#ifndef CORVANE_PIPELINE_ACQ_CHUNK_RECYCLER_H
#define CORVANE_PIPELINE_ACQ_CHUNK_RECYCLER_H

#include <cstdint>

#include "engine/pipeline/acq_chunk.h"
#include "engine/vector/named_object.h"

namespace corvane {

class AcqChunkRecycler {
  public:
    // Both chunks ("AcqChunkA", "AcqChunkB") reserve for maxSamples samples
    // per block; both start free.
    explicit AcqChunkRecycler(int32_t maxSamples);
    AcqChunkRecycler(const AcqChunkRecycler &) = delete;
    AcqChunkRecycler &operator=(const AcqChunkRecycler &) = delete;

    // Both chunks free.
    void reset();
    // Chunk A when free, else chunk B when free, else null.  The chunk
    // returned is busy and handed out for filling: it holds no deposit.
    AcqChunk *acquire();
    // Makes chunk A or chunk B free again; any other pointer is ignored.
    // Returns null, for the caller's pointer.
    AcqChunk *release(AcqChunk *chunk);

    AcqChunk &chunkA() { return chunkA_; }
    AcqChunk &chunkB() { return chunkB_; }
    bool isFree(const AcqChunk *chunk) const { return chunk && (chunk == freeA_ || chunk == freeB_); }

    NamedObject identity{"AcqChunkRecycler"};

  private:
    AcqChunk chunkA_;
    AcqChunk chunkB_;
    AcqChunk *freeA_;
    AcqChunk *freeB_;
};

}  // namespace corvane

#endif
