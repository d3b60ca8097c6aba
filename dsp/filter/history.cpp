// The streaming call frame: history sizing, the in-place output substitute
// and the cascade's default history (the records shared by the filtering,
// decimation and resampling paths).
#include "dsp/filter/history.h"

#include "dsp/core/scratch.h"

namespace {

struct SharedRecords {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::FilterShared;
    dsp_vec substitute;
    dsp_vec cascade;
    bool busy = false;  // substitute handed out and not yet returned
    void init() {
        dsp_init(&substitute);
        dsp_init(&cascade);
    }
    void release() {
        dsp_destroy(&substitute);
        dsp_destroy(&cascade);
    }
};

SharedRecords &shared() { return dsp::Scratch<SharedRecords>::use(); }

// Complex to real in place, keeping the real parts.
void keep_real_parts(dsp_vec *v) {
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    // Ascending order makes the overlap harmless, since slot i is written only after x[2i] is
    // read: 1, 2, 3, 4 (two complex points) becomes 1, 3.
    for (int32_t i = 0; i < n; ++i) x[i] = x[2 * i];
    v->complex = 0;
}

}  // namespace

namespace dsp {

int32_t history_fit(dsp_vec *hist, double delta, int32_t complex_flag, int32_t len) {
    if (!hist) return 0;
    if (!readable(hist)) return -1;
    hist->delta = delta;
    if (complex_flag && !hist->complex) {
        if (dspi_rtoc(hist) < 0) return -1;
    } else if (!complex_flag && hist->complex) {
        keep_real_parts(hist);
    }
    // A negative count is treated as an empty record, so padding starts from zero points.
    if (hist->points < 0) hist->points = 0;
    return dspi_zpad(hist, len);
}

int32_t stream_out_begin(StreamOut *s, dsp_vec *out, std::initializer_list<const dsp_vec *> operands, int32_t points,
                         int32_t complex_flag, double delta, const dsp_vec *forward) {
    s->out = out;
    s->dst = out;
    s->shared = false;
    dsp_init(&s->temp);
    points = points > 0 ? points : 0;
    bool clash = false;
    for (const dsp_vec *op : operands) clash = clash || op == out || (op && shares(out, op));
    if (forward && (forward == out || shares(out, forward)))
        clash = clash || need_of(points, complex_flag) > out->capacity;
    if (clash) {
        SharedRecords &g = shared();
        // A nested call finds busy set and uses its own temp, leaving the outer call's unfinished
        // result intact.
        if (!g.busy) {
            g.busy = true;
            s->shared = true;
            s->dst = &g.substitute;
        } else {
            s->dst = &s->temp;
        }
    }
    dsp_vec *d = s->dst;
    d->points = points;
    d->complex = complex_flag ? 1 : 0;
    d->delta = delta;
    return dsp_alloc(d);
}

int32_t stream_out_end(StreamOut *s, int32_t status) {
    // The copy must come before busy is cleared, while the substitute still belongs to this call.
    // A negative status skips it, so a substituted output leaves the caller's record unwritten.
    if (s->dst != s->out && status >= 0 && dsp_copy(s->out, s->dst) < 0) status = -1;
    if (s->shared) shared().busy = false;
    // Runs even when temp was never used, which relies on stream_out_begin having initialised it.
    dsp_destroy(&s->temp);
    s->dst = s->out;
    s->shared = false;
    return status;
}

dsp_vec *cascade_history() { return &shared().cascade; }

}  // namespace dsp
