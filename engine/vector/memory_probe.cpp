#include "engine/vector/memory_probe.h"

#include <algorithm>

#include "engine/vector/alloc_table.h"
#include "engine/vector/dsp_vector.h"
#include "platform/alloc_layer.h"

namespace corvane {
namespace {

constexpr int kBlockBytes = 4096;
constexpr int kMaxBlocks = 2048;

// Sets v to points and tells whether the storage could be had.
bool fits(DspVector &v, int64_t points) {
    v.setSize(static_cast<int32_t>(points));
    return AllocTable::instance().takeFailures() == 0 && v.points() == points;
}

void release(DspVector &v) { v.reshape(0, false, true); }

// Zero-filled 4 kB blocks until one fails (at most 2048); all freed again.
int countBlocks() {
    void *blocks[kMaxBlocks];
    int n = 0;
    while (n < kMaxBlocks) {
        void *p = plat::layer_alloc_zeroed(1, kBlockBytes);
        if (!p) break;
        blocks[n++] = p;
    }
    for (int i = 0; i < n; ++i) plat::layer_free(blocks[i]);
    return n;
}

}  // namespace

ProbeResult probeMemory(int64_t limitKb) {
    limitKb = std::clamp<int64_t>(limitKb, 0, kProbeMaxLimitKb);
    const int64_t limit = limitKb * 128;  // points of 8 bytes
    AllocTable::instance().takeFailures();
    DspVector v(0, false);

    // Coarse: doubling from 1024 points up to the limit.
    int64_t good = 0, bad = limit;
    for (int64_t b = 1024; b < limit; b *= 2) {
        if (!fits(v, b)) {
            bad = b;
            break;
        }
        good = b;
    }
    // Fine: ten steps between the last size that fitted and the first that
    // did not.
    const int64_t step = (bad - good) / 10;
    for (int t = 0; t < 10 && step > 0; ++t) {
        if (!fits(v, good + step)) break;
        good += step;
    }

    ProbeResult r{0, 0};
    release(v);
    if (fits(v, good)) r.blockKb = countBlocks() * (kBlockBytes / 1024);
    release(v);
    AllocTable::instance().takeFailures();
    r.vectorKb = static_cast<int>(static_cast<double>(good) * 8.0 / 1024.0 + 0.5);
    return r;
}

}  // namespace corvane
