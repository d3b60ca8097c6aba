// Memory and debug diagnostics of the engine's C interface.
#include "engine/corvane.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/sequencer/barrier.h"
#include "engine/vector/alloc_table.h"
#include "engine/vector/memory_probe.h"
#include "platform/debug_sink.h"

using corvane::guarded;
using corvane::guarded_void;

extern "C" {

CORVANE_API int32_t directiveMiscDiagParm(int32_t index, double value) {
    guarded_void([&] {
        // The index is returned even when there is no current directive, so the result does not
        // tell whether the value was stored.
        if (corvane::FFTDirective *d = corvane::FFTDirective::current()) d->setMiscParm(index, value);
    });
    return index;
}

CORVANE_API int32_t dumpDspVectorAllocInfo(void) {
    return guarded(0, [] { return corvane::AllocTable::instance().heldKilobytes(); });
}

CORVANE_API int32_t testApproxKbytesAvailable(int32_t limitKb, int32_t *outKb) {
    // Cleared before the probe runs, so the caller reads 0 if the probe does not finish.
    if (outKb) *outKb = 0;
    return guarded(0, [&] {
        const corvane::ProbeResult r = corvane::probeMemory(limitKb);
        if (outKb) *outKb = r.vectorKb;
        // The return value adds both parts while outKb gets the vector part only: 300 and 50
        // return 350 and store 300.
        return r.vectorKb + r.blockKb;
    });
}

CORVANE_API void setDebugLevelSA(int32_t level) {
    guarded_void([&] { plat::debug_set_level(level); });
}

}  // extern "C"
