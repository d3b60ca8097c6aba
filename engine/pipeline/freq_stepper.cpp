/*
 * Turns the directive's start offset and step width into successive tunings. next() asks single()
 * about the step after count_, then adds the step width for each further step, so a pair leaves
 * freq_ at its second step. With a directive set, hold() suppresses a single call, because next()
 * ends in kNext mode.
 */
#include "engine/pipeline/freq_stepper.h"

#include "engine/pipeline/fft_directive.h"

namespace corvane {

bool FreqStepper::single(int32_t e) const {
    const int32_t n = directive_ ? directive_->numSteps() : 0;
    if (!directive_ || !directive_->pairedOn()) return true;
    if (e >= n) return true;  // the last step has no partner
    if (n % 2 == 0) return false;
    const int32_t h = (n + 1) / 2;
    // N = 7 gives h = 4: steps 3, 4 and 5 go alone between the pairs 1-2 and 6-7.
    if (directive_->cfg().oddStepCount) return e == h || (h % 2 == 0 && (e == h - 1 || e == h + 1));
    return h % 2 == 0 ? e == n : e == h;
}

int32_t FreqStepper::next(int32_t *countOut, double *freq1Out, double *freq2Out) {
    if (!directive_) return 0;
    const bool pair = !single(count_ + 1);
    int32_t code = 0;
    if (mode_ != kHold) {
        freq_ = mode_ == kFirst ? directive_->startOffset() : freq_ + directive_->stepWidth();
        if (freq1Out) *freq1Out = freq_;
        ++count_;
        code = 1;
        if (pair) {
            freq_ += directive_->stepWidth();
            if (freq2Out) *freq2Out = freq_;
            ++count_;
            code = 2;
        }
        if (mode_ == kFirst) code = -code;
    }
    if (countOut) *countOut = count_;
    mode_ = kNext;
    return code;
}

}  // namespace corvane
