// The one exception barrier of the engine's C interface.  Every export runs
// its body through guarded(): an exception (std::bad_alloc from a container,
// anything else from a bug) never crosses into the host; the export returns
// its documented neutral result instead.
#ifndef CORVANE_SEQUENCER_BARRIER_H
#define CORVANE_SEQUENCER_BARRIER_H

#include <utility>

namespace corvane {

template <class R, class F>
R guarded(R fallback, F &&body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return fallback;
    }
}

template <class F>
void guarded_void(F &&body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

}  // namespace corvane

#endif
