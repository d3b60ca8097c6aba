/* verira: vna family - network-analyzer error correction.
 *
 * Complex arrays are pairs of doubles, real part first, one value per
 * frequency point; a call processes the points start .. end-1 of every
 * array it is given and touches no other point.  Complex division is scaled
 * by the larger part of the divisor; a zero or NaN divisor gives NaN in
 * both parts of that point's results, the other points are unaffected.
 * The matrix helpers behind these calls share one process-wide storage
 * pool: call them from one thread at a time.
 */
#ifndef VERIRA_VNA_H
#define VERIRA_VNA_H

#include "base.h"

DSP_BEGIN_DECLS

/* ---- One-port correction -------------------------------------------- */

/* Error model M = e00 + e10e01 G / (1 - e11 G): directivity e00, source
 * match e11, reflection tracking e10e01.  Per point, d = measured - e00 and
 * corrected = d / (d e11 + e10e01).  corrected may be the measured array.
 * Returns end - start (zero or negative, with nothing done, when
 * start >= end; formed without overflow and clamped at INT32_MIN); 0 with
 * nothing done for a null array or start < 0. */
DSP_API int32_t Correct1Port(const double *directivity, const double *source_match, const double *reflection_tracking,
                             const double *measured, double *corrected, int32_t start, int32_t end);

/* The three one-port terms from the raw readings measured1..3 of three
 * standards whose known reflections are standard1..3 (any three distinct
 * values, e.g. open 1, short -1, load 0).  Per point the 3 x 3 system
 * gK x0 + x1 - gK mK x2 = mK is solved by matrix inversion; on return
 * measured1 holds the directivity, measured2 the source match and measured3
 * the reflection tracking, in the order Correct1Port takes them.  A point
 * whose standards do not determine the terms gets NaN in all three.  The
 * floating-point control word (rounding, flush, exception flags) is left as
 * the caller had it.  Nothing is done for a null array, start < 0 or when
 * the matrix storage cannot be had. */
DSP_API void Compute1PortTerms(double *measured1, double *measured2, double *measured3, const double *standard1,
                               const double *standard2, const double *standard3, int32_t start, int32_t end);

/* Enhanced-response correction of a reflection and a transmission taken
 * with a one-port calibration at the source port:
 *   d = s11m - e00, z = e11 d + e10e01,
 *   s21 = (e10e01 s21m) / (z transmission_tracking),
 *   s11 = d / z, minus load_match s21^2 when correct_load_match != 0.
 * corrected_s11 and corrected_s21 may each be null (not written); every
 * input of a point is read before its outputs are written, so the outputs
 * may share storage with any input.  load_match is read only when
 * correct_load_match != 0 and corrected_s11 is not null (then it must not
 * be null).  Returns end - start as Correct1Port; 0 with nothing done for a
 * required null array or start < 0. */
DSP_API int32_t ApplyEnhancedResponse(const double *directivity, const double *source_match,
                                      const double *reflection_tracking, const double *load_match,
                                      const double *transmission_tracking, const double *measured_s11,
                                      const double *measured_s21, double *corrected_s11, double *corrected_s21,
                                      int32_t start, int32_t end, uint8_t correct_load_match);

/* ---- Two-port correction and matrices -------------------------------- */

/* Twelve-term two-port correction.  Five groups of four arrays, each in the
 * order S11, S12, S21, S22:
 *   tracking  forward reflection, reverse transmission, forward
 *             transmission, reverse reflection tracking
 *   match     forward source, reverse load, forward load, reverse source
 *   offset    forward directivity, reverse isolation, forward isolation,
 *             reverse directivity (the isolation arrays may be null: 0)
 *   measured  raw S11, S12, S21, S22
 *   corrected S11, S12, S21, S22 (each may be null: not written)
 * Per point X = (measured - offset) / tracking element-wise,
 * Y = X .* match + I, and the corrected matrix is X Y^-1.  A point whose Y
 * is singular gets NaN in all four outputs.  Returns end - start as
 * Correct1Port (zero or negative, clamped at INT32_MIN, with nothing done,
 * when start >= end); 0 with nothing written for a required null array,
 * start < 0 or missing matrix storage. */
DSP_API int32_t Correct2Port(const double *tracking_s11, const double *tracking_s12, const double *tracking_s21,
                             const double *tracking_s22, const double *match_s11, const double *match_s12,
                             const double *match_s21, const double *match_s22, const double *offset_s11,
                             const double *offset_s12, const double *offset_s21, const double *offset_s22,
                             const double *measured_s11, const double *measured_s12, const double *measured_s21,
                             const double *measured_s22, double *corrected_s11, double *corrected_s12,
                             double *corrected_s21, double *corrected_s22, int32_t start, int32_t end);

/* Inverts the n x n complex matrix (row-major) in place by Gauss-Jordan
 * elimination with partial pivoting by modulus.  Returns 1 on success, 1
 * for n <= 0 (nothing changed); 0 when the matrix is singular (no pivot of
 * modulus >= 2.220446049250313e-12), matrix is null or storage is short -
 * the array is then unchanged.  The control word is saved and restored
 * around the call. */
DSP_API int32_t invert(double *matrix, int32_t n);

/* product = first (r x c) times second (c x k), both row-major; the product
 * is written column by column (entry j * r + i holds element (i, j)).
 * Returns r * k; -1 without computing when c > r (the original condition
 * c * c > r * c), when a size is negative, an array needed is null, r * k
 * exceeds the int32 range or the matrix storage cannot be had. */
DSP_API int32_t MatrixMult(const double *first, const double *second, double *product, int32_t r, int32_t c, int32_t k);

/* Resamples complex data y at abscissae x (n points, monotonic either way,
 * equal neighbours allowed) onto m abscissae xo, moving along the circle
 * through three neighbouring points rather than the straight line (the
 * straight line for arcs under 0.05 degree and when n == 2).  Abscissae
 * are compared rounded to whole numbers and interpolation is done at the
 * rounded output abscissa.  Returns 1 and stores 0 in *status when every
 * output matched an input abscissa exactly, returns 0 and stores 1 when at
 * least one was interpolated; m <= 0 writes nothing, stores 0 and returns 1.
 * Returns -1 when x is not monotonic, n < 1 or an array is null; -2 when any
 * output abscissa lies outside the input range (checked before anything is
 * written).  status may be null. */
DSP_API int32_t CircularInterpolation(int32_t n, const double *x, const double *y, int32_t m, const double *xo,
                                      double *yo, int32_t *status);

/* ---- Layer thickness fit --------------------------------------------- */

/* Caller-owned records of tfmin (32-bit floats unless noted).  Tables of
 * the layer's relative permittivity and permeability per measured frequency
 * point (row i < point_count) and tabulated material parameter value
 * (column j < table_count). */
typedef struct tfmin_tables {
    int32_t point_count;        /* N, 1 .. 1024 */
    int32_t table_count;        /* M, 2 .. 20 */
    float table_reserved[2048]; /* [0 .. M-1]: the tabulated parameter
                                   values x_j, strictly increasing */
    float eps_re[1024][20];
    float eps_im[1024][20];
    float mu_re[1024][20];
    float mu_im[1024][20];
} tfmin_tables;

typedef struct tfmin_measurement {
    struct {
        int32_t word;              /* not read */
        float frequency_ghz[1024]; /* frequency of point i in GHz */
    } measurement_reserved;
    float magnitude[1024]; /* measured reflection magnitude */
    float phase[1024];     /* measured reflection phase, degrees */
    float thickness_min;   /* thickness search range, mils */
    float thickness_max;
    int32_t grid_count; /* K >= 2 grid values of the parameter */
} tfmin_measurement;

typedef struct tfmin_result {
    float best_parameter;
    float best_thickness; /* metres */
    float best_error;
    int32_t evaluations; /* residual evaluations of the call */
    float grid_error;    /* smallest residual over the grid */
    int32_t grid_index;  /* its grid index */
} tfmin_result;

#if (defined(__cplusplus) && __cplusplus >= 201103L) || \
    (!defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define VERIRA_LAYOUT_ASSERT(c, m) static_assert(c, m)
#else
#define VERIRA_LAYOUT_ASSERT(c, m) _Static_assert(c, m)
#endif
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_tables, table_reserved) == 8, "tfmin_tables layout");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_tables, eps_re) == 8200, "tfmin_tables layout");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_tables, mu_im) == 8200 + 3 * 81920, "tfmin_tables layout");
VERIRA_LAYOUT_ASSERT(sizeof(tfmin_tables) == 335880, "tfmin_tables size");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_measurement, magnitude) == 4100, "tfmin_measurement layout");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_measurement, thickness_min) == 12292, "tfmin_measurement layout");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_measurement, grid_count) == 12300, "tfmin_measurement layout");
VERIRA_LAYOUT_ASSERT(sizeof(tfmin_measurement) == 12304, "tfmin_measurement size");
VERIRA_LAYOUT_ASSERT(offsetof(tfmin_result, grid_index) == 20, "tfmin_result layout");
VERIRA_LAYOUT_ASSERT(sizeof(tfmin_result) == 24, "tfmin_result size");
#undef VERIRA_LAYOUT_ASSERT
#endif

/* Fits a flat metal-backed layer to the measured reflection: searches the
 * material parameter p over x_0 .. x_(M-1) (a grid of K values, then up to
 * ten bracket refinements) and for each p fits the thickness d in
 * [thickness_min, thickness_max] by Newton's method, minimising
 * R = sum |G(p, d) - Gm|^2 over the N points, where
 * G = (r - E) / (1 - r E), E = exp(-2j k d), r = (Z - Z0) / (Z + Z0),
 * Z = eta0 sqrt(mu/eps), k = k0 sqrt(eps mu), with eps and mu interpolated
 * at p by natural cubic splines over the tables.  The model is computed in
 * 32-bit floats.  The frequencies are read from
 * measurement_reserved.frequency_ghz and the tabulated parameter values
 * from table_reserved.  Bad counts (N outside 1 .. 1024, M outside 2 .. 20,
 * K < 2) or parameter values not increasing give the result NaN values,
 * 0 evaluations and grid_index -1.  Uses library-static working storage:
 * one call at a time in the process. */
DSP_API void tfmin(const tfmin_tables *tables, const tfmin_measurement *measurement, tfmin_result *result);

DSP_END_DECLS

#endif
