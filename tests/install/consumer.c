/* A downstream program: builds against the installed headers and both
 * libraries.  It includes <complex.h> first, so the record's complex flag is
 * reached through the accessors.  With a file name it also writes its result
 * there (binary) for the installed dspcat to read. */
#include <complex.h>
#include <dsp/verira.h>
#include <engine/corvane.h>
#include <stdio.h>

int main(int argc, char **argv) {
    double x[3] = {1.0, 2.0, 3.0};
    dsp_vec a, s, e;
    int32_t kb = -1;
    dsp_init(&a);
    dsp_init(&s);
    dsp_init(&e);
    a.data = x; /* borrowed */
    a.points = 3;
    if (dspb_add(&a, &a, &s) != 0 || s.points != 3 || s.data[2] != 6.0 || dsp_is_complex(&s)) {
        fprintf(stderr, "unexpected sum\n");
        return 1;
    }
    if (dspi_rtoc(&s) != 0 || !dsp_is_complex(&s)) {
        fprintf(stderr, "not widened\n");
        return 1;
    }
    /* A complex exponential of a quarter cycle per sample: 1, i. */
    e.points = 2;
    if (dsp_set_complex(&e, 1) != 0 || dspc_cexp(&e, 0.25, 0.0) != 0) {
        fprintf(stderr, "no exponential\n");
        return 1;
    }
    const double complex z = e.data[2] + e.data[3] * I;
    if (cabs(z - I) > 1e-15) {
        fprintf(stderr, "unexpected exponential\n");
        return 1;
    }
    if (argc > 1) {
        FILE *f = dspf_fopen(argv[1], "wb");
        if (!f || dspf_fwrite(&s, f) != 0 || dspf_fclose(f) != 0) {
            fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    }
    printf("verira %d: 2 * [1 2 3] = [%g %g %g]\n", (int)dsp_version(), s.data[0], s.data[2], s.data[4]);
    dsp_destroy(&s);
    dsp_destroy(&e);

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
