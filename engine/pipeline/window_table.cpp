/*
 * Maps table indices to window sources and caches the measured figures of each window. For an
 * entry not yet computed, compute() builds a temporary 256-point window through WindowSpec,
 * measures it and copies the figures into the entry, which keeps them until release(). A failed
 * step returns early with computed still false, so a later call repeats the work.
 */
#include "engine/pipeline/window_table.h"

#include <cmath>
#include <new>

#include "engine/pipeline/window_spec.h"
#include "engine/pipeline/window_vec.h"
#include "engine/vector/scratch_hold.h"

namespace corvane {

WindowSource windowSource(int32_t index) {
    static constexpr WindowSource kSources[kWindowEntries] = {
        {0, kFamilyNone},  {1, kFamilyNone},      {2, kFamilyNone},    {3, kFamilyNone}, {4, kFamilyNone},
        {6, kFamilyNone},  {-1, kFamilyGaussian}, {7, kFamilyNone},    {9, kFamilyNone}, {14, kFamilyNone},
        {16, kFamilyNone}, {18, kFamilyNone},     {-1, kFamilyKaiser},
    };
    if (index < 0 || index >= kWindowEntries) return WindowSource{-1, kFamilyNone};
    return kSources[index];
}

WindowTable &WindowTable::instance() {
    static WindowTable table;
    return table;
}

const WindowEntry *WindowTable::entry(int32_t index) const {
    return index >= 0 && index < kWindowEntries ? &entries_[index] : nullptr;
}

void WindowTable::compute(int32_t index) {
    if (index < 0 || index > kAll) return;
    ScratchHold hold;
    if (index == kAll) {
        for (int32_t i = 0; i < kWindowEntries; ++i) computeOne(i);
    } else {
        computeOne(index);
    }
}

void WindowTable::computeOne(int32_t index) {
    WindowEntry &e = entries_[index];
    if (e.computed) return;
    WindowSpec wanted;
    wanted.set(256, index, 3.5);
    wanted.prepare();
    WindowVec *w = wanted.window;
    if (!w || w->points() != 256) return;
    if (!e.shape) {
        e.shape = new (std::nothrow) DspVector(kShapePoints, false);
        if (!e.shape) return;
        e.shape->setTag("TabWinFdSha");
    }
    e.shape->setSize(kShapePoints);
    // Only this call writes the shape. Its points lie 256 / 16384 = 1/64 bin apart, so 257 points
    // run from 0 to 4 bins.
    const double bw3 = w->measure(3.01, e.shape);
    if (!(bw3 > 0.0) || !std::isfinite(bw3)) return;  // left uncomputed: the planner keeps 1.0
    e.bw3 = bw3;
    e.bw6 = w->measure(6.02);
    e.bw60 = w->measure(60.0);
    e.coherentGain = w->coherentGain;
    e.enbw = w->enbw;
    e.computed = true;
}

void WindowTable::release() {
    for (WindowEntry &e : entries_) {
        delete e.shape;
        // The reset also nulls the deleted pointer, so the next compute() allocates a new shape.
        e = WindowEntry{};
    }
}

}  // namespace corvane
