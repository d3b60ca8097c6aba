// A short tour of the vector library: builds two records, combines them and
// prints what happened at each step.  Every call's status is checked, as a
// program using the library should.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dsp/verira.h"

namespace {

void show(const char *what, const dsp_vec &v) {
    std::printf("%-34s points=%d %s delta=%g :", what, v.points, v.complex ? "complex" : "real", v.delta);
    const int w = v.complex ? 2 : 1;
    for (int i = 0; i < v.points && i < 8; ++i) {
        if (v.complex)
            std::printf(" (%g%+gj)", v.data[w * i], v.data[w * i + 1]);
        else
            std::printf(" %g", v.data[i]);
    }
    std::printf("%s\n", v.points > 8 ? " ..." : "");
}

// Stops the tour with a message when a call fails.
void check(int32_t status, const char *call) {
    if (status >= 0) return;
    std::fprintf(stderr, "verira-demo: %s failed (%d)\n", call, status);
    std::exit(1);
}

}  // namespace

int main() {
    std::printf("verira version %d\n", dsp_version());
    double xs[3] = {1.0, 2.0, 3.0};
    dsp_vec a, b, c;
    dsp_init(&a);
    dsp_init(&b);
    dsp_init(&c);
    a.data = xs;  // borrowed from the caller
    a.points = 3;
    a.delta = 2.0;
    show("a (borrowed)", a);

    b.points = 4;
    b.delta = 4.0;
    check(dsp_alloc(&b), "dsp_alloc");
    for (int i = 0; i < 4; ++i) b.data[i] = 10.0 * (i + 1);
    show("b (owned)", b);

    check(dspb_add(&a, &b, &c), "dspb_add");
    show("a + b (shorter operand padded)", c);

    check(dspi_rtoc(&c), "dspi_rtoc");
    show("widened to complex", c);

    check(dspb_mul(&c, &b, &c), "dspb_mul");
    show("(a + b) * b, in place", c);

    check(dspi_zpad(&a, 6), "dspi_zpad");
    show("a padded to 6 (now owned)", a);
    std::printf("caller's array still holds %g %g %g\n", xs[0], xs[1], xs[2]);

    // A calibrated spectrum: a 1 kHz tone of amplitude 0.5 V sampled at
    // 8 kHz, plus a little noise, through the Hann-windowed real FFT
    // pipeline, which gives each tone's peak amplitude.
    dsp_vec tone, noise, bins, stat;
    dsp_init(&tone);
    dsp_init(&noise);
    dsp_init(&bins);
    dsp_init(&stat);
    tone.points = 1024;
    tone.delta = 1.0 / 8000.0;
    check(dspc_cos(&tone, 1000.0, 0.0), "dspc_cos");
    check(dspi_scale(&tone, 0.5), "dspi_scale");
    noise.points = 1024;
    noise.delta = tone.delta;  // two-operand results take the mean delta
    check(dspc_rand(&noise, 1), "dspc_rand");
    check(dspi_scale(&noise, 1e-3), "dspi_scale");
    check(dspb_add(&tone, &noise, &tone), "dspb_add");
    check(dsps_rms(&tone, &stat), "dsps_rms");
    std::printf("tone: %d samples at %g Hz, rms %.4f V\n", tone.points, 1.0 / tone.delta, stat.data[0]);
    check(dsph_fft(&tone, &bins, 0, 1.0, DSP_WINDOW_HANN, 0), "dsph_fft");
    int peak = 0;
    for (int i = 1; i < bins.points; ++i)
        if (std::hypot(bins.data[2 * i], bins.data[2 * i + 1]) >
            std::hypot(bins.data[2 * peak], bins.data[2 * peak + 1]))
            peak = i;
    // The bin holds the peak amplitude; dBV is the level of the rms value
    // (peak / sqrt 2) relative to 1 V.
    const double amplitude = std::hypot(bins.data[2 * peak], bins.data[2 * peak + 1]);
    const double rms = amplitude / std::sqrt(2.0);
    std::printf("spectrum: %d bins of %g Hz; peak at %g Hz, amplitude %.4f V peak = %.4f V rms (%.2f dBV)\n",
                bins.points, bins.delta, peak * bins.delta, amplitude, rms, 20.0 * std::log10(rms));
    double enbw = 0.0;
    check(dsp_window_enbw(&enbw, DSP_WINDOW_HANN, 1024), "dsp_window_enbw");
    std::printf("Hann window of 1024 points: noise bandwidth %.4f bins\n", enbw);

    dsp_destroy(&a);
    dsp_destroy(&b);
    dsp_destroy(&c);
    dsp_destroy(&tone);
    dsp_destroy(&noise);
    dsp_destroy(&bins);
    dsp_destroy(&stat);
    check(dsp_free_internal(), "dsp_free_internal");
    return 0;
}
