/*
 * Corvane: the FFT spectrum-analyzer engine.
 *
 * One process-wide engine, driven by the host application through plain
 * C functions.  Everything runs on the caller's thread; the engine holds no
 * locks, so call it from one thread at a time.  Usable from C99 and C++.
 */
#ifndef CORVANE_H
#define CORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define CORVANE_API __declspec(dllexport)
#elif defined(__GNUC__)
#define CORVANE_API __attribute__((visibility("default")))
#else
#define CORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Acquisition information the host passes with every deposit of samples:
 * ten 32-bit words, 40 bytes, little-endian.  The engine copies the whole
 * record into the chunk it fills.
 */
typedef struct AcqInfo {
    int32_t ifBand;           /* IF band number: selects the band's IF compensation */
    int32_t reserved1;        /* copied, not used by the engine */
    int32_t ifMirror;         /* non-zero: the IF compensation curve is applied mirrored */
    int32_t spectrumInverted; /* non-zero: the block's spectrum is inverted (samples are conjugated) */
    int32_t hasSecondBlock;   /* non-zero: the deposit carries a second block (paired steps) */
    int32_t reserved2;        /* copied, not used by the engine */
    double ifOffset1;         /* Hz: aligns the IF compensation with the first block's spectrum */
    double ifOffset2;         /* Hz: the same for the second block */
} AcqInfo;

/* The record's layout is part of the interface: check it wherever the header
 * is compiled (C99 has no static assertion, so a negative array size fails
 * the build there). */
#if defined(__cplusplus)
#define CORVANE_LAYOUT_CHECK(name, cond) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CORVANE_LAYOUT_CHECK(name, cond) _Static_assert(cond, #name)
#else
#define CORVANE_LAYOUT_CHECK(name, cond) typedef char corvane_layout_check_##name[(cond) ? 1 : -1]
#endif

CORVANE_LAYOUT_CHECK(AcqInfo_size, sizeof(AcqInfo) == 40);
CORVANE_LAYOUT_CHECK(AcqInfo_ifBand, offsetof(AcqInfo, ifBand) == 0);
CORVANE_LAYOUT_CHECK(AcqInfo_reserved1, offsetof(AcqInfo, reserved1) == 4);
CORVANE_LAYOUT_CHECK(AcqInfo_ifMirror, offsetof(AcqInfo, ifMirror) == 8);
CORVANE_LAYOUT_CHECK(AcqInfo_spectrumInverted, offsetof(AcqInfo, spectrumInverted) == 12);
CORVANE_LAYOUT_CHECK(AcqInfo_hasSecondBlock, offsetof(AcqInfo, hasSecondBlock) == 16);
CORVANE_LAYOUT_CHECK(AcqInfo_reserved2, offsetof(AcqInfo, reserved2) == 20);
CORVANE_LAYOUT_CHECK(AcqInfo_ifOffset1, offsetof(AcqInfo, ifOffset1) == 24);
CORVANE_LAYOUT_CHECK(AcqInfo_ifOffset2, offsetof(AcqInfo, ifOffset2) == 32);

/* ---- Lifecycle and the measurement protocol ----------------------------
 *
 * startupSA creates the engine with the start-up settings (5 MHz span,
 * 50 kHz RBW, 137 points, 2.5 MHz complex sampling, peak detector, power
 * averaging); updateSeqMo changes them while no sweep runs.  A sweep is a
 * sequence of requests the engine posts and the host carries out:
 *
 *   for (;;) {
 *       if (clickSeqMo(-1, &adjusted) != 2) continue;    run to the next request
 *       code = todoSeqMo(&seq, &v1, &v2, &count, &flag);
 *       1: a sweep started
 *       2: tune the receiver to the step centre v1 (Hz, relative to the span
 *          centre); with flag 1 a second step v2 too
 *       3: capture count complex samples at v1 samples/s (one block per tuned
 *          step) and depositAcquisition them
 *       5: the previous block has been processed
 *       6: new trace points: getNewTraceData
 *       if (clickSeqMo(seq, &adjusted) == 3) the sweep is complete
 *   }
 *
 * clickSeqMo results: 0 acknowledged (or nothing posted), 1 refused (wrong
 * number, nothing pending, -1 while a request is pending, or an acquisition
 * acknowledged before its deposit; nothing changes), 2 a request is
 * pending, 3 acknowledged the last request of a completed sweep (the next
 * clickSeqMo(-1) starts a new sweep).  Sequence numbers are positive and
 * wrap from 2147483647 to 1.  settingsAdjusted (written when not null) is 1
 * while the plan departs from a request or IF compensation refused a block
 * of the current sweep.
 *
 * Without an engine (before startupSA, after terminateSA, or when start-up
 * could not allocate it): clickSeqMo and updateSeqMo return 1, todoSeqMo 0
 * (sequence number 0), stopSeqMo and diagCheckConfig 0, deposits and reads
 * 0 with nothing written, plantings are ignored, settingsAdjusted is 0. */

/* Creates the engine (a second call replaces the first engine).  maxSamples:
 * the largest block the receiver can capture; ifBandsMinusOne + 1 IF band
 * slots (clamped to 1 .. 1024).  Returns an opaque non-null pointer, or null
 * when the engine could not be allocated. */
CORVANE_API void *startupSA(int32_t maxSamples, int32_t ifBandsMinusOne);
/* Destroys the engine, its settings, the simulated-signal vectors and the
 * window table (the curve fit stays).  Harmless when repeated. */
CORVANE_API void terminateSA(void);
/* Stores the settings and plans them when no sweep runs (after startupSA or
 * stopSeqMo): returns 0, or 1 without planning while a request is pending
 * or a sweep has run since (the settings then take effect at the next
 * accepted call).  usableBwPercent outside (0, 100) counts as 40.8.  Nothing
 * is rejected: values the plan cannot meet are changed and reported through
 * settingsAdjusted.  detector: 0 peak, 1 sample, 2 negative peak, 3 average,
 * 4 normal; averageType: 0 log, 1 power, 2 voltage. */
CORVANE_API int32_t updateSeqMo(double spanHz, double rbwHz, int32_t numPoints, int32_t detector, int32_t averageType,
                                double sampleRateHz, int32_t acqPerStep, int32_t averageCount, double usableBwPercent,
                                uint8_t ifCompensation, uint8_t oddStepCount, uint8_t pairedSteps,
                                uint8_t siglockEnable, uint8_t *settingsAdjusted);
/* -1 runs the engine to its next request; a sequence number acknowledges the
 * pending request.  Results above. */
CORVANE_API int32_t clickSeqMo(int32_t sequenceNumber, uint8_t *settingsAdjusted);
/* Ends the sweep in progress; a pending request is dropped and its number
 * refused.  Returns 0. */
CORVANE_API int32_t stopSeqMo(void);
/* The pending request (0: none) and its values: the sequence number always;
 * for 2 the two step offsets and the pair flag; for 3 the sample rate, the
 * samples per block and the complex flag (1).  Null pointers are skipped. */
CORVANE_API int32_t todoSeqMo(int32_t *sequenceNumber, double *value1, double *value2, int32_t *sampleCount,
                              uint8_t *flag);
/* The number of frequency steps of the current plan, also stored through
 * numSteps when not null. */
CORVANE_API int32_t diagCheckConfig(int32_t *numSteps);
/* Hands over the samples of request 3: samples1 holds the block of the first
 * step (count complex samples, re and im interleaved), samples2 that of the
 * second step of a paired tune (ignored after a single tune).  Returns 1
 * when taken, 0 when nothing was taken (no acquisition pending, null
 * samples1 or info, a paired tune without a second block). */
CORVANE_API int32_t depositAcquisition(const double *samples1, const AcqInfo *info, const double *samples2);
/* Copies the trace points produced since the last call into trace at their
 * own indices (dB relative to a full-scale complex sample, each in
 * [-500, 500], -500 meaning no signal) and returns how many there were.
 * trace must hold numPoints floats; nothing is written at or beyond it. */
CORVANE_API int32_t getNewTraceData(float *trace);
/* Signal-lock results of the sweep so far, two values per lock (position in
 * bins, frequency in Hz relative to the span centre), copied into out at
 * their buffer positions below max.  Returns the number of values pending
 * before the copy; values cut off by max come again with the next call. */
CORVANE_API int32_t getLatestSiglockData(double *out, int32_t max);
/* Plants the digital IF response: count gains in dB spaced spacingHz apart,
 * centred on IF offset 0 (an even count gets a last point of 0 dB).
 * Ignored for count <= 0, id <= 0, null values, a spacing that is not
 * finite and positive, or the id planted last. */
CORVANE_API void plantDifFRV(int32_t id, const double *values, int32_t count, double spacingHz);
/* Plants the analog IF response of band (serving bands band .. lastBand;
 * lastBand is clamped to band .. band slots - 1), as plantDifFRV.  A band
 * outside the slots is ignored. */
CORVANE_API void plantAifFRV(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count,
                             double spacingHz);
/* ---- Bins to buckets ------------------------------------------------- */

/* Converts nBins FFT bins (dB, spaced binSpacing) into nBuckets display
 * buckets (spaced bucketSpacing) with a detector, as the engine does for a
 * trace.  Bucket i is centred on bin position i * R, R = bucketSpacing /
 * binSpacing bins per bucket.
 *   detector 0 peak / 2 negative peak: largest / smallest bin of each
 *     bucket, refined parabolically (R > 3); otherwise interpolation.
 *   detector 3 average: overlap-weighted mean of the bins under each bucket
 *     (R > 1), averageType 0 of the dB values, 1 of the power, 2 of the
 *     voltage (any other value: of the dB values); otherwise interpolation.
 *   detector 4 normal: odd buckets whose bins rose and fell by more than
 *     0.38 dB show their minimum, the others their maximum (R > 3);
 *     otherwise interpolation.
 *   any other detector: Catmull-Rom interpolation of the bins.
 * The first min(floor((nBins - 1) * binSpacing / bucketSpacing) + 1,
 * nBuckets) buckets come from the bins; the rest are filled with noise
 * between -80 and -70 dB from the engine's 15-bit random source.  Bins
 * are only read (never beyond bins[nBins - 1]); NaN bins count as the
 * lowest level and every bucket written is finite.  Writes nothing unless
 * both counts are >= 1, both pointers are non-null and both spacings are
 * finite and positive.  Works with or without an engine and leaves the
 * engine's trace and bucket state alone. */
CORVANE_API void processBinsToBuckets(int32_t nBins, const double *bins, int32_t nBuckets, double *buckets,
                                      double binSpacing, double bucketSpacing, int32_t detector, int32_t averageType);

/* ---- Memory and debug diagnostics -------------------------------------
 * None of these is needed for a measurement; all may be called at any time,
 * with or without an engine. */

/* Sets the numbered diagnostic parameter index (0 ... 16) of the engine's
 * frequency plan to value; -1.0 unsets it, any value >= 0 sets it (NaN
 * counts as unset).  Takes effect at the next planning.  Without an engine,
 * or with an index outside 0 ... 16, nothing is stored.  Returns index. */
CORVANE_API int32_t directiveMiscDiagParm(int32_t index, double value);

/* Kilobytes (rounded) of storage held by the engine's listed vectors. */
CORVANE_API int32_t dumpDspVectorAllocInfo(void);

/* Memory probe: the largest vector that can still be allocated, searched up
 * to limitKb kilobytes (a limit <= 0 searches nothing; limits are capped at
 * 16777215 kB), is stored through outKb in kilobytes when outKb is not null.
 * Returns that figure plus up to 8192 kB of 4 kB blocks the heap still gives
 * after it.  Everything allocated is freed before returning; the probe holds
 * up to the limit (plus 8 MB) for the duration of the call. */
CORVANE_API int32_t testApproxKbytesAvailable(int32_t limitKb, int32_t *outKb);

/* Debug level of the engine's prints (0 at load: silent).  Prints go to
 * standard error while the level is above 0. */
CORVANE_API void setDebugLevelSA(int32_t level);

/* ---- Curve fit ------------------------------------------------------------
 * A least-squares polynomial fit of y against x.  One fit state exists at a
 * time, independent of the engine (no startupSA needed, terminateSA leaves
 * it); it is kept until purgeCurveFitResources.  The result is a polynomial
 * in (x - centre): p(x) = sum_j c[j] (x - centre)^j, j = 0..order. */

/* Fits count points (x[i], y[i]) with a polynomial of the given order.  The x
 * values are mapped onto [-1, 1] about centre = (min + max) / 2 and the system
 * is solved by singular value decomposition, singular values below 1e-5 of
 * the largest discarded: a rank-deficient fit (fewer distinct x than
 * coefficients, or all x equal, which gives the mean of y) yields the
 * minimum-norm solution.  The work space is kept for later fits of as many
 * points and as high an order or less, which allocate nothing; a larger
 * request replaces it (the new maxima are this call's).  With count < order + 1
 * the result is the requested order with all coefficients 0 and centre 0.
 * count <= 0, order < 0 or a null array is ignored and keeps the previous
 * result; when the work space cannot be allocated no fit remains.  The host
 * arrays are only read. */
CORVANE_API void performCurveFit(int32_t count, const double *x, const double *y, int32_t order);
/* Writes the centre of the current fit through centre and its order + 1
 * coefficients (ascending powers of (x - centre)) into coefficients; a null
 * pointer is skipped.  Writes nothing when no fit exists. */
CORVANE_API void coefficientsOfCurveFit(double *centre, double *coefficients);
/* The current fit's polynomial at x (Horner's scheme in x - centre); 0.0 when
 * no fit exists. */
CORVANE_API double responseOfCurveFit(double x);
/* Releases the fit state and its work space. */
CORVANE_API void purgeCurveFitResources(void);

/* ---- Simulated signal -----------------------------------------------------
 * Synthetic sample blocks without hardware.  Needs no startupSA; the two
 * vectors it works in are kept between calls and released by terminateSA.
 * Random values come from the engine's 15-bit generator (shared with dsp). */

/* Writes count samples of a test signal into outA (and outB), each value
 * 0.3 x amplitude x the generated one.  The tone (frequencyHz at sampleRateHz,
 * quantised to trunc(1000 frequencyHz / sampleRateHz) cycles per 1000
 * samples) has unit level, a small phase jitter and additive noise; noise
 * values are u L 2e-4 (u uniform in [-0.5, 0.5]) with L = 10, or with a burst
 * L = 1 - trunc(-5 ln(sampleRateHz / 1000)).  isComplex: a complex tone,
 * output interleaved re, im (2 x count doubles per array); otherwise a real
 * tone, count doubles per array.  A tone at or beyond half the sample rate,
 * or a sample rate that is not finite or <= 0, gives noise only.  burst > 0
 * (complex tone) switches the tone on and off every burst samples, starting
 * at a random point of the pattern.  conjugate conjugates the signal and
 * mirrors the shift.  offsetHz != 0 shifts the signal up by offsetHz into
 * outA and a copy down by offsetHz into outB (outB null: only outA is
 * written).  A real request whose signal is complex (noise, or a shift) gets
 * the real part of each sample.  Nothing is written for a null outA, a
 * negative count, a count above 2^30 - 1 or when the samples cannot be
 * allocated.  Returns 0. */
CORVANE_API int32_t genSimSignal(double *outA, double frequencyHz, double sampleRateHz, uint8_t isComplex,
                                 int32_t count, double amplitude, uint8_t conjugate, double offsetHz, double *outB,
                                 int32_t burst);

#ifdef __cplusplus
}
#endif

#endif
