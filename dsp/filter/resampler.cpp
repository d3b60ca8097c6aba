// The multi-stage resampler: a coefficient object (filters, kernel table and
// the split of the ratio into octave stages and a fractional rest) shared by
// streams, and a state object per stream holding every filter, kernel and
// decimator history between blocks.
#include <cmath>
#include <cstring>

#include "dsp/core/scratch.h"
#include "dsp/filter/history.h"
#include "dsp/filter/resampler_halve.h"

namespace {

constexpr int32_t kKernelPoints = 13314;  // span 13 at 1024 table steps per sample
constexpr int32_t kStageDiscard = 33;

// Taps of a half filter minus one: the history a filter stage keeps.
int32_t history_len(const dsp_vec *half, int32_t odd) {
    const int32_t p = dsp::count_of(half);
    const int32_t taps = odd ? 2 * p - 1 : 2 * p;
    return taps > 1 ? taps - 1 : 0;
}

// Span + 2 values for the interpolator, 0 for an empty table.  An invalid
// span is clamped here; the interpolator rejects the table itself.
int32_t kernel_history_len(const dsp_vec *kernel) {
    if (kernel->points < 1) return 0;
    const double span = kernel->data[0] + 0.5;
    const double top = static_cast<double>(kernel->points);
    const int64_t s = span >= 0.0 && span < top ? static_cast<int64_t>(span) : (span >= top ? kernel->points : 0);
    return static_cast<int32_t>(s + 2 > INT32_MAX ? INT32_MAX : s + 2);
}

// Brings a history record to the wanted kind and length, keeping its values
// and its delta.
int32_t fit(dsp_vec *v, int32_t complex_flag, int32_t len) { return dsp::history_fit(v, v->delta, complex_flag, len); }

void zero(dsp_vec *v) {
    const int32_t n = dsp::count_of(v);
    if (n > 0) std::memset(v->data, 0, static_cast<std::size_t>(n) * dsp::width(v) * sizeof(double));
}

void release_stages(dsph_rsmp_state *s) {
    for (int32_t i = 0; i < s->stage_count; ++i) {
        dsp_destroy(&s->stage_fir[i]);
        dsp_destroy(&s->stage_deci[i]);
    }
    dsp::raw_free(s->stage_fir);
    dsp::raw_free(s->stage_deci);
    s->stage_fir = nullptr;
    s->stage_deci = nullptr;
    s->stage_count = 0;
}

bool skips_fraction(const dsph_rsmp_coef *c) { return c->force_fractional == 0 && dsp::nearly_equal(c->ratio, 1.0); }

// Drops the first min(*pending, points) samples of v and lowers *pending.
int32_t drop_pending(dsp_vec *v, int32_t *pending) {
    const int32_t n = dsp::count_of(v);
    const int32_t k = *pending < 0 ? 0 : (*pending < n ? *pending : n);
    if (k == 0) return 0;
    *pending -= k;
    return dspi_shift(v, k);
}

// Kernel outputs to ask for: enough to leave `requested` samples after the
// final halving and the start-up drop, computed in 64 bits and capped by
// what a block of n inputs can give at this step (which changes nothing but
// keeps the output's growth bounded).
int32_t kernel_request(int64_t phase, int32_t requested, int32_t pending, int32_t n, double step) {
    if (phase > INT32_MAX) phase = INT32_MAX;  // the request saturates below anyway
    int64_t want = phase + 2 * (static_cast<int64_t>(requested) + pending) - 1;
    if (want < 0) want = 0;
    const double most = step > 0.0 ? (static_cast<double>(n) + 1.0) / step + 2.0 : 0.0;
    if (step > 0.0 && most < static_cast<double>(want)) want = static_cast<int64_t>(most);
    return want > INT32_MAX ? INT32_MAX : static_cast<int32_t>(want);
}

int32_t convert(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsph_rsmp_coef *c, dsph_rsmp_state *s,
                bool has_state) {
    const int32_t requested = dsp::count_of(out);
    int32_t rc = dsph_rsmp_state_alloc(c, s, in->complex);
    if (rc < 0) return rc;

    // Octave stages: low-pass, keep every second sample (one pass computing
    // only the kept samples).
    const dsp_vec *current = in;
    for (int32_t i = 0; i < c->stages; ++i) {
        rc = dsp::halve(current, out, work, &c->lowpass, c->lowpass_odd, &s->stage_fir[i], &s->stage_deci[i]);
        if (rc < 0) return rc;
        current = out;
    }
    if (has_state && c->stages >= 1 && (rc = drop_pending(out, &s->stage_pending)) < 0) return rc;

    const bool fraction = !skips_fraction(c);
    if (fraction) {
        // Equaliser, kernel at twice the output rate, low-pass, halving.
        const int64_t phase = dsp::decimator_phase(&s->deci_hist);
        const int32_t pending = has_state ? s->fraction_pending : 0;
        rc = dspd_sfir(current, work, &c->equalizer, c->equalizer_odd, 0, &s->equalizer_hist);
        if (rc < 0) return rc;
        const double step = c->ratio * 0.5;
        out->points = kernel_request(phase, requested, pending < 0 ? 0 : pending, work->points, step);
        rc = dspd_rsmp(work, out, c->kernel_mode, &c->kernel, step, &s->kernel_hist);
        if (rc < 0) return rc;
        rc = dsp::halve(out, out, work, &c->lowpass, c->lowpass_odd, &s->lowpass_hist, &s->deci_hist);
        if (rc < 0) return rc;
        if (has_state && (rc = drop_pending(out, &s->fraction_pending)) < 0) return rc;
    } else if (c->stages < 1) {
        rc = dsp_copy(out, in);
        if (rc < 0) return rc;
    }
    if (out->points > requested) out->points = requested;
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dsph_rsmp_coef_init(dsph_rsmp_coef *c) {
    if (!c) return 0;
    dsp_init(&c->lowpass);
    dsp_init(&c->equalizer);
    dsp_init(&c->kernel);
    c->lowpass_odd = 0;
    c->equalizer_odd = 0;
    c->kernel_mode = 0;
    c->ratio = 0.0;
    c->stages = 0;
    c->force_fractional = 0;
    c->stage_discard = 0;
    c->fraction_discard = 0;
    return 0;
}

DSP_API int32_t dsph_rsmp_coef_destroy(dsph_rsmp_coef *c) {
    if (!c) return 0;
    dsp_destroy(&c->lowpass);
    dsp_destroy(&c->equalizer);
    dsp_destroy(&c->kernel);
    return dsph_rsmp_coef_init(c);
}

DSP_API int32_t dsph_rsmp_coef_alloc(dsph_rsmp_coef *c, int32_t reserved) {
    if (!c || reserved != 0) return -1;
    int32_t rc = dspc_fir2(&c->lowpass, 101);
    if (rc < 0) return rc;
    c->lowpass_odd = 1;
    rc = dspc_fir2(&c->equalizer, 100);
    if (rc < 0) return rc;
    c->equalizer_odd = 1;
    c->kernel.delta = 1.0;
    c->kernel.points = kKernelPoints;
    c->kernel.complex = 0;
    rc = dspc_rsmp(&c->kernel, 4);
    if (rc < 0) return rc;
    // Linear interpolation between table phases; nothing here selects the
    // nearest-phase mode.
    c->kernel_mode = 1;
    return 0;
}

DSP_API int32_t dsph_rsmp_coef_setup(dsph_rsmp_coef *c, double ratio, int32_t force, int32_t reserved) {
    if (!c) return -1;
    // Not finite (an infinite ratio would halve for ever) or not positive:
    // no conversion.
    if (!(ratio > 0.0) || !std::isfinite(ratio)) ratio = 1.0;
    int32_t stages = 0;
    while (ratio >= 2.0) {
        ++stages;
        ratio *= 0.5;
    }
    if (reserved != 0) return -1;
    c->stages = stages;
    c->force_fractional = force;
    c->ratio = ratio;
    c->stage_discard = stages > 0 ? kStageDiscard : 0;
    if (skips_fraction(c)) {
        c->fraction_discard = 0;
    } else {
        // A tiny ratio saturates instead of overflowing.
        const int64_t d = static_cast<int64_t>(dsp::iceil(35.0 / ratio)) + 19;
        c->fraction_discard = d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
    }
    return 0;
}

DSP_API int32_t dsph_rsmp_state_init(dsph_rsmp_state *s) {
    if (!s) return 0;
    s->stage_count = 0;
    s->stage_fir = nullptr;
    s->stage_deci = nullptr;
    s->stage_pending = 0;
    dsp_init(&s->equalizer_hist);
    dsp_init(&s->kernel_hist);
    dsp_init(&s->lowpass_hist);
    dsp_init(&s->deci_hist);
    s->fraction_pending = 0;
    return 0;
}

DSP_API int32_t dsph_rsmp_state_destroy(dsph_rsmp_state *s) {
    if (!s) return 0;
    release_stages(s);
    dsp_destroy(&s->equalizer_hist);
    dsp_destroy(&s->kernel_hist);
    dsp_destroy(&s->lowpass_hist);
    dsp_destroy(&s->deci_hist);
    return dsph_rsmp_state_init(s);
}

DSP_API int32_t dsph_rsmp_state_alloc(const dsph_rsmp_coef *c, dsph_rsmp_state *s, int32_t complex_flag) {
    if (!s) return 0;
    if (!c) return -1;
    const int32_t cplx = complex_flag ? 1 : 0;
    if (s->stage_count != c->stages) {
        release_stages(s);
        if (c->stages > 0) {
            // A hand-filled stage count could overflow the byte size.
            if (static_cast<uint64_t>(c->stages) > SIZE_MAX / sizeof(dsp_vec)) return -1;
            const std::size_t bytes = static_cast<std::size_t>(c->stages) * sizeof(dsp_vec);
            s->stage_fir = static_cast<dsp_vec *>(dsp::raw_alloc(bytes));
            s->stage_deci = static_cast<dsp_vec *>(dsp::raw_alloc(bytes));
            if (!s->stage_fir || !s->stage_deci) return -1;
            for (int32_t i = 0; i < c->stages; ++i) {
                dsp_init(&s->stage_fir[i]);
                dsp_init(&s->stage_deci[i]);
            }
            s->stage_count = c->stages;
        }
    }
    const int32_t fir_len = history_len(&c->lowpass, c->lowpass_odd);
    for (int32_t i = 0; i < s->stage_count; ++i) {
        if (fit(&s->stage_fir[i], cplx, fir_len) < 0) return -1;
        if (fit(&s->stage_deci[i], cplx, 1) < 0) return -1;
    }
    if (fit(&s->equalizer_hist, cplx, history_len(&c->equalizer, c->equalizer_odd)) < 0) return -1;
    if (fit(&s->kernel_hist, cplx, kernel_history_len(&c->kernel)) < 0) return -1;
    if (fit(&s->lowpass_hist, cplx, fir_len) < 0) return -1;
    if (fit(&s->deci_hist, cplx, 1) < 0) return -1;
    return 0;
}

DSP_API int32_t dsph_rsmp_state_reset(const dsph_rsmp_coef *c, dsph_rsmp_state *s) {
    if (!s) return 0;
    if (!c) return -1;
    for (int32_t i = 0; i < s->stage_count; ++i) {
        zero(&s->stage_fir[i]);
        zero(&s->stage_deci[i]);
    }
    zero(&s->equalizer_hist);
    zero(&s->kernel_hist);
    zero(&s->lowpass_hist);
    zero(&s->deci_hist);
    s->stage_pending = c->stage_discard;
    s->fraction_pending = c->fraction_discard;
    return 0;
}

DSP_API int32_t dsph_rsmp(const dsp_vec *in, dsp_vec *out, dsp_vec *work, const dsph_rsmp_coef *c, dsph_rsmp_state *s) {
    if (!dsp::readable(in) || !out || !c) return -1;
    // Temporaries for a missing state (zero history, nothing dropped) or work
    // vector, released on every exit path.  The work vector is reshaped while
    // the input is read and before the output is written: one that is either
    // of them, or shares their storage, gives way to a temporary too.
    const bool work_clashes = work == in || work == out || (work && (dsp::shares(work, in) || dsp::shares(work, out)));
    dsph_rsmp_state own_state;
    dsp::ScopedVec own_work(work_clashes ? nullptr : work);
    const bool has_state = s != nullptr;
    if (!has_state) {
        dsph_rsmp_state_init(&own_state);
        s = &own_state;
    }
    int32_t rc = convert(in, out, own_work.get(), c, s, has_state);
    if (!has_state && dsph_rsmp_state_destroy(&own_state) < 0 && rc >= 0) rc = -1;
    return rc;
}

}  // extern "C"
