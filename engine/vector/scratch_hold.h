// Holds on dsp's internal scratch memory.  dsp keeps tables and scratch
// records between calls; the engine releases them (dsp_free_internal) when
// it is destroyed, unless something still holds them: the engine itself
// holds one while it lives, and a window-table build holds one for its
// duration.  The count never goes below 0.
#ifndef CORVANE_VECTOR_SCRATCH_HOLD_H
#define CORVANE_VECTOR_SCRATCH_HOLD_H

namespace corvane {

void addScratchHold();
void removeScratchHold();
int scratchHolds();
// Removes the engine's hold and, when no hold is left, releases dsp's
// scratch memory.  Returns whether it was released.
bool releaseEngineScratchHold();

// A hold for the lifetime of a scope.
class ScratchHold {
  public:
    ScratchHold() { addScratchHold(); }
    ~ScratchHold() { removeScratchHold(); }
    ScratchHold(const ScratchHold &) = delete;
    ScratchHold &operator=(const ScratchHold &) = delete;
};

}  // namespace corvane

#endif
