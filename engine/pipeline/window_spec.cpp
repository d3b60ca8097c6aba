/*
 * Keeps one owned window in step with the requested length, index and shape: prepare() compares
 * them with the built values, looks up the source in the window table and passes new objects to
 * adopt().
 */
#include "engine/pipeline/window_spec.h"

#include <new>

#include "engine/pipeline/window_table.h"
#include "engine/pipeline/window_vec.h"

namespace corvane {

WindowSpec::~WindowSpec() { delete window; }

void WindowSpec::adopt(WindowVec *w) {
    if (w == window) return;
    delete window;
    window = w;
}

void WindowSpec::prepare() {
    if (window && builtLength == length && builtIndex == index && builtShape == shape) return;
    const WindowSource src = windowSource(index);
    if (src.dspKind >= 0) {
        adopt(new (std::nothrow) WindowVec(0));
        // With window null the next prepare() fails the comparison above and tries again.
        if (!window) return;
        window->makeCatalogue(length, src.dspKind);
    } else {
        if (!(window && reusable)) {
            adopt(new (std::nothrow) WindowVec(0));
            if (!window) return;
        }
        window->makeFamily(length, src.family, shape);
    }
    builtLength = length;
    builtIndex = index;
    builtShape = shape;
}

}  // namespace corvane
