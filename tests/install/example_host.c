/* A measurement host in C99 against the installed engine: one sweep at the
 * start-up settings with a simulated receiver that sees one tone, then the
 * strongest trace point.  Exits 0 when the tone is where it was put. */
#include <engine/corvane.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#define POINTS 137
#define SPAN_HZ 5.0e6
#define TONE_HZ 1.0e6      /* relative to the span centre */
#define TONE_AMPLITUDE 0.1 /* -20 dBFS */

/* The receiver tuned to offset tuneHz: count complex samples of the tone. */
static void capture(double *iq, int count, double rate, double tuneHz) {
    const double f = TONE_HZ - tuneHz;
    int n;
    for (n = 0; n < count; ++n) {
        const double ph = 6.283185307179586 * f * n / rate;
        const int inBand = fabs(f) < 0.5 * rate; /* the anti-alias filter */
        iq[2 * n] = inBand ? TONE_AMPLITUDE * cos(ph) : 0.0;
        iq[2 * n + 1] = inBand ? TONE_AMPLITUDE * sin(ph) : 0.0;
    }
}

int main(void) {
    float trace[POINTS];
    double *blockA = NULL, *blockB = NULL;
    double tune1 = 0.0, tune2 = 0.0;
    int pair = 0, done = 0, best = 0, i;
    long guard;
    uint8_t adjusted = 0;

    if (!startupSA(4096, 0)) return 1;
    if (updateSeqMo(SPAN_HZ, 50e3, POINTS, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, 0, &adjusted) != 0) return 1;

    for (guard = 0; !done && guard < 100000; ++guard) {
        int32_t seq = 0, count = 0;
        double v1 = 0.0, v2 = 0.0;
        uint8_t flag = 0;
        int32_t code, ack;
        if (clickSeqMo(-1, &adjusted) != 2) continue; /* run to the next request */
        code = todoSeqMo(&seq, &v1, &v2, &count, &flag);
        if (code == 2) { /* tune */
            tune1 = v1;
            tune2 = v2;
            pair = flag != 0;
        } else if (code == 3) { /* acquire and deposit */
            AcqInfo info = {0};
            blockA = (double *)realloc(blockA, 2 * (size_t)count * sizeof(double));
            blockB = (double *)realloc(blockB, 2 * (size_t)count * sizeof(double));
            if (!blockA || !blockB) return 1;
            capture(blockA, count, v1, tune1);
            if (pair) capture(blockB, count, v1, tune2);
            info.hasSecondBlock = pair;
            depositAcquisition(blockA, &info, pair ? blockB : NULL);
        } else if (code == 6) { /* new trace points */
            getNewTraceData(trace);
        }
        ack = clickSeqMo(seq, &adjusted);
        if (ack == 1) return 1;
        done = ack == 3;
    }
    terminateSA();
    free(blockA);
    free(blockB);
    if (!done) return 1;

    for (i = 1; i < POINTS; ++i)
        if (trace[i] > trace[best]) best = i;
    printf("peak at point %d (%.0f Hz from the centre): %.2f dB\n", best,
           -0.5 * SPAN_HZ + best * SPAN_HZ / (POINTS - 1), trace[best]);
    /* 1 MHz from the centre lands on point 68 + 27.2 = 95. */
    return best == 95 && fabs(trace[best] + 20.0) < 0.5 ? 0 : 1;
}
