// FreqStepper: issues the frequency steps of a sweep from the directive's
// plan, one tuning at a time, singly or (with paired steps in force) two
// steps per tuning.  Offsets are relative to the span centre, in Hz.
#ifndef CORVANE_PIPELINE_FREQ_STEPPER_H
#define CORVANE_PIPELINE_FREQ_STEPPER_H

#include <cstdint>

#include "engine/vector/named_object.h"

namespace corvane {

class FFTDirective;

class FreqStepper {
  public:
    enum Mode : int32_t { kFirst = 0, kNext = 1, kHold = 2 };

    FreqStepper() : identity("FreqStepper") {}
    virtual ~FreqStepper() = default;

    void setDirective(const FFTDirective *d) { directive_ = d; }
    const FFTDirective *directive() const { return directive_; }

    // Issues the next tuning: code -1 (first step) or 1 for a single step,
    // -2 or 2 for a pair (freq2 then holds the second offset), 0 when nothing
    // is issued (hold mode, or no directive).  countOut receives the steps
    // issued so far.  With paired steps and an odd step count one step goes
    // alone: with oddStepCount the middle step h = (N + 1) / 2, and for an
    // even h also h - 1 and h + 1; without it the last step when h is even,
    // the middle one when h is odd.  Null outputs are skipped.
    int32_t next(int32_t *countOut, double *freq1Out, double *freq2Out);
    // True when step e (1-based) is taken alone in a paired sweep.
    bool single(int32_t e) const;

    void reset() {
        mode_ = kFirst;
        count_ = 0;
    }
    void hold() { mode_ = kHold; }

    int32_t mode() const { return mode_; }
    int32_t count() const { return count_; }
    double freq() const { return freq_; }

    NamedObject identity;

  private:
    const FFTDirective *directive_ = nullptr;
    double freq_ = 0.0;
    int32_t mode_ = kFirst;
    int32_t count_ = 0;
};

}  // namespace corvane

#endif
