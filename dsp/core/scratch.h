// Records the library holds for itself: a temporary record owned by one
// scope, and the process-wide scratch state of a unit that is made on first
// use and given up by dsp_free_internal.
#ifndef DSP_CORE_SCRATCH_H
#define DSP_CORE_SCRATCH_H

#include "dsp/core/internal.h"

namespace dsp {

// A record owned for one scope: empty at the start, destroyed at the end.
// Given a caller's record, it hands that one out instead and leaves it
// alone (a null one gets the owned temporary).
class ScopedVec {
  public:
    ScopedVec() : v_(&own_) { dsp_init(&own_); }
    explicit ScopedVec(dsp_vec *given) : v_(given != nullptr ? given : &own_) { dsp_init(&own_); }
    ~ScopedVec() { dsp_destroy(&own_); }
    ScopedVec(const ScopedVec &) = delete;
    ScopedVec &operator=(const ScopedVec &) = delete;

    dsp_vec *get() { return v_; }
    dsp_vec *operator->() { return v_; }

  private:
    dsp_vec own_;
    dsp_vec *v_;
};

// The process-wide scratch of one unit.  State is a struct whose value-
// initialised form is its empty state, with
//   static constexpr ReleaseStep kStep;  its place among the releases
//   void init();                         readies it (dsp_init of its records)
//   void release();                      frees its records and buffers
// use() readies the state on first use (and again after a release) and
// registers its release with dsp_free_internal, which frees it and puts it
// back to State{}.
template <class State>
class Scratch {
  public:
    static State &use() {
        if (!ready_) {
            state_.init();
            ready_ = true;
            register_release(State::kStep, release);
        }
        return state_;
    }

  private:
    static int32_t release() {
        if (ready_) {
            state_.release();
            state_ = State{};
            ready_ = false;
        }
        return 0;
    }

    inline static State state_{};
    inline static bool ready_ = false;
};

}  // namespace dsp

#endif
