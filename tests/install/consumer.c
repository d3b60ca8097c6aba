/* A downstream program: builds against the installed headers and both
 * libraries. */
#include <dsp/verira.h>
#include <engine/corvane.h>
#include <stdio.h>

int main(void) {
    double x[3] = {1.0, 2.0, 3.0};
    dsp_vec a, s;
    int32_t kb = -1;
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

    /* The engine's diagnostics work without an engine. */
    setDebugLevelSA(0);
    if (directiveMiscDiagParm(17, 1.0) != 17 || dumpDspVectorAllocInfo() < 0) {
        fprintf(stderr, "unexpected engine diagnostics\n");
        return 1;
    }
    if (testApproxKbytesAvailable(64, &kb) < kb || kb <= 0 || kb > 64) {
        fprintf(stderr, "unexpected memory probe: %d kB\n", (int)kb);
        return 1;
    }
    printf("Corvane: %d kB probed\n", (int)kb);
    return 0;
}
