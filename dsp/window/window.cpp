// Catalogue windowing with the process-wide cache of generated windows.
#include "dsp/core/scratch.h"
#include "dsp/window/catalogue.h"

namespace {

constexpr int32_t kSlots = 16;
// The options that shape the window (the rotation bits do not).
constexpr int32_t kKeyMask = DSP_WOPT_NORM_MASK | DSP_WOPT_SYMMETRIC | DSP_WOPT_LENGTH;

struct Entry {
    dsp_vec window;
    int32_t points;
    int32_t kind;
    int32_t options;  // options & 0xF
    double length;    // compared only with the length option
    bool valid;
};

// The entry array is allocated on the first insertion.  While fewer than
// 16 slots are in use a new window takes the next unused one; after that the
// slots are reused in rotation, oldest first.
struct Cache {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::WindowCache;
    Entry *entries = nullptr;
    int32_t used = 0;
    int32_t next = 0;
    void init() {}
    void release() {
        if (entries == nullptr) return;
        for (int32_t i = 0; i < kSlots; ++i) dsp_destroy(&entries[i].window);
        dsp::raw_free(entries);
    }
};

bool matches(const Entry &e, int32_t points, int32_t kind, int32_t key, double length) {
    if (!e.valid || e.points != points || e.kind != kind || e.options != key) return false;
    return (key & DSP_WOPT_LENGTH) == 0 || dsp::nearly_equal(length, e.length) != 0;
}

// The cached window of this key, generated on a miss; null on failure, in
// which case no entry keeps the key.
dsp_vec *cached_window(int32_t points, int32_t kind, int32_t options, double length) {
    const int32_t key = options & kKeyMask;
    Cache &c = dsp::Scratch<Cache>::use();
    for (int32_t i = 0; i < c.used; ++i)
        if (matches(c.entries[i], points, kind, key, length)) return &c.entries[i].window;

    if (c.entries == nullptr) {
        c.entries = static_cast<Entry *>(dsp::raw_alloc(sizeof(Entry) * kSlots));
        if (c.entries == nullptr) return nullptr;
        for (int32_t i = 0; i < kSlots; ++i) {
            dsp_init(&c.entries[i].window);
            c.entries[i].valid = false;
        }
    }
    const bool fresh = c.used < kSlots;
    const int32_t slot = fresh ? c.used++ : c.next;
    if (!fresh) c.next = (c.next + 1) % kSlots;

    Entry &e = c.entries[slot];
    e.valid = false;
    e.points = points;
    e.kind = kind;
    e.options = key;
    e.length = length;
    e.window.points = points;
    e.window.complex = 0;
    if (dsp_alloc(&e.window) < 0 || dsp::win::generate(&e.window, kind, key, length) < 0) {
        // Hand the slot back so that the next new window takes it again.
        if (fresh)
            --c.used;
        else
            c.next = slot;
        return nullptr;
    }
    e.valid = true;
    return &e.window;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_window2(dsp_vec *v, int32_t kind, int32_t options, double length) {
    if (!dsp::readable(v) || (options & DSP_WOPT_NORM_MASK) == 3) return -1;
    if (kind != 0 || (options & DSP_WOPT_LENGTH) != 0) {
        dsp_vec *w = cached_window(v->points, kind, options, length);
        if (w == nullptr) return -1;
        w->delta = v->delta;
        if (dspb_mul(v, w, v) < 0) return -1;
    }
    const bool rotate = kind == 0 ? (options & DSP_WOPT_ROTATE_UNIFORM) != 0 : (options & DSP_WOPT_NO_ROTATE) == 0;
    if (rotate && dspi_swap_halves2(v) < 0) return -1;
    return 0;
}

DSP_API int32_t dspi_window(dsp_vec *v, int32_t kind, int32_t options) {
    if ((options & DSP_WOPT_LENGTH) != 0) return -1;
    return dspi_window2(v, kind, options, 0.0);
}

}  // extern "C"
