/* A downstream program: builds against the installed header and library. */
#include <dsp/verira.h>
#include <stdio.h>

int main(void) {
    double x[3] = {1.0, 2.0, 3.0};
    dsp_vec a, s;
    dsp_init(&a);
    dsp_init(&s);
    a.data = x; /* borrowed */
    a.points = 3;
    if (dspb_add(&a, &a, &s) != 0 || s.points != 3 || s.data[2] != 6.0) {
        fprintf(stderr, "unexpected result\n");
        return 1;
    }
    printf("verira %d: 2 * [1 2 3] = [%g %g %g]\n", (int)dsp_version(), s.data[0], s.data[1], s.data[2]);
    dsp_destroy(&s);
    return 0;
}
