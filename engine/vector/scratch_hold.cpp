/*
 * One file-local count, shared by every holder, decides whether dsp_free_internal may run.
 */
#include "engine/vector/scratch_hold.h"

#include "dsp/verira.h"

namespace corvane {
namespace {
int g_holds = 0;
}

void addScratchHold() { ++g_holds; }

void removeScratchHold() {
    if (g_holds > 0) --g_holds;
}

int scratchHolds() { return g_holds; }

bool releaseEngineScratchHold() {
    removeScratchHold();
    // From two holds the count drops to 1, so nothing is freed.
    if (g_holds >= 1) return false;
    dsp_free_internal();
    return true;
}

}  // namespace corvane
