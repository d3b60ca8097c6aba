// WindowSpec: the window an acquisition is analysed with (length, table
// index, shape) and the WindowVec built for it, rebuilt only when the length,
// index or shape change.
#ifndef CORVANE_PIPELINE_WINDOW_SPEC_H
#define CORVANE_PIPELINE_WINDOW_SPEC_H

#include <cstdint>

namespace corvane {

class WindowVec;

class WindowSpec {
  public:
    WindowSpec() = default;
    ~WindowSpec();
    WindowSpec(const WindowSpec &) = delete;
    WindowSpec &operator=(const WindowSpec &) = delete;

    // Makes window match (length, index, shape).  A dsp kind builds a new
    // window each time; an engine family regenerates the existing window in
    // place when reusable, so its storage is kept.  Nothing happens when the
    // window was built for the same length, index and shape.  A failed
    // allocation of the window object leaves window null.
    void prepare();
    // Hands over a window to own (the previous one is destroyed).
    void adopt(WindowVec *w);
    void set(int32_t len, int32_t idx, double shp) {
        length = len;
        index = idx;
        shape = shp;
    }

    int32_t length = 0;
    int32_t index = 0;
    double shape = 3.5;
    uint8_t reusable = 0;
    WindowVec *window = nullptr;  // owned
    int32_t builtLength = 0;
    int32_t builtIndex = 0;
    double builtShape = 0.0;
};

}  // namespace corvane

#endif
