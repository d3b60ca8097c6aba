// ConvChunk: one frequency step on its way from bins to buckets: the step's
// bins (and, for the normal detector, the per-bin spread between the hold
// maximum and minimum), the locks found in them, and the buckets the step
// produced.  The bucket stage keeps three of them as a ring, so the current
// and the previous step are at hand together.
#ifndef CORVANE_PIPELINE_CONV_CHUNK_H
#define CORVANE_PIPELINE_CONV_CHUNK_H

#include <cstdint>

#include "engine/correction/siglock.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

struct ConvChunk {
    explicit ConvChunk(int32_t bucketCapacity) : bucketVec(bucketCapacity, false) {
        binVec.setTag("CC BinVec");
        bucketVec.setTag("CC BuckVec");
        bucketVec.setSize(0);
        exBinVec.setTag("CC ExBinVec");
    }

    // Starts the chunk for step n at frequency offset freq: no buckets, no
    // locks.  The records written since the last start are cleared, so no
    // stale lock is ever read; a chunk no search ran on has none to clear.
    void begin(int32_t n, double freq) {
        stepIndex = n;
        stepFreq = freq;
        bucketVec.setSize(0);
        for (int32_t i = 0; i < recordsWritten; ++i) locks[i] = SiglockRecord();
        recordsWritten = 0;
        lockCount = 0;
        lockNearLow = lockNearHigh = 0;
    }

    NamedObject identity{"ConvChunk"};
    int32_t stepIndex = 0;    // step number given by the bucket stage, 1-based
    int32_t firstBucket = 0;  // trace index of the first bucket
    double stepFreq = 0.0;    // centre offset of the step, Hz
    int32_t lockCount = 0;    // 0 .. SiglockFactory::kMaxLocks
    SiglockRecord locks[SiglockFactory::kRecordCount];
    // Leading records that may differ from a new record: whoever writes
    // records raises it (a lock search may write every one of them).
    int32_t recordsWritten = 0;
    uint8_t lockNearLow = 0, lockNearHigh = 0;
    DspVector binVec;
    DspVector bucketVec;
    DspVector exBinVec;
};

}  // namespace corvane

#endif
