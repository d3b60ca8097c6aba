// A short tour of the vector library: builds two records, combines them and
// prints what happened at each step.
#include "dsp/verira.h"

#include <cstdio>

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
    dsp_alloc(&b);
    for (int i = 0; i < 4; ++i) b.data[i] = 10.0 * (i + 1);
    show("b (owned)", b);

    dspb_add(&a, &b, &c);
    show("a + b (shorter operand padded)", c);

    dspi_rtoc(&c);
    show("widened to complex", c);

    dspb_mul(&c, &b, &c);
    show("(a + b) * b, in place", c);

    dspi_zpad(&a, 6);
    show("a padded to 6 (now owned)", a);
    std::printf("caller's array still holds %g %g %g\n", xs[0], xs[1], xs[2]);

    dsp_destroy(&a);
    dsp_destroy(&b);
    dsp_destroy(&c);
    dsp_free_internal();
    return 0;
}
