// Interpolation-kernel tables: a symmetric kernel sampled finely over its
// span, built from a cosine series or a polynomial in the cosine, and the
// five built-in kernels.
#include "dsp/filter/rsmp_table.h"

#include <cmath>

#include "dsp/core/complex.h"

namespace {

using dsp::kTwoPi;

// Kernel value at angle theta from the coefficients c[1] .. c[m-1].
double cos_series(const double *c, int32_t m, double theta) {
    // Coefficients start at c[1], the constant term; c[0] holds the span, which build() copies to
    // the table itself. c[1] is read unconditionally, so m must be at least 2, which build()
    // checks before it calls a kernel.
    double k = c[1];
    // c[i] weights the harmonic i - 1: c[2] goes with cos(theta), c[3] with cos(2 theta).
    for (int32_t i = 2; i < m; ++i) k += c[i] * std::cos(static_cast<double>(i - 1) * theta);
    return k;
}

// Power form of the same kernel idea: c[i] weights cos(theta) to the power i - 1. Horner's scheme
// runs from the highest power down and stops at c[1], leaving out the span in c[0]. With m = 4 it
// gives (c[3] x + c[2]) x + c[1].
double cos_poly(const double *c, int32_t m, double theta) {
    const double x = std::cos(theta);
    double k = c[m - 1];
    for (int32_t i = m - 2; i >= 1; --i) k = k * x + c[i];
    return k;
}

using KernelFn = double (*)(const double *, int32_t, double);

// Grows the table in its own kind (a rejected complex table keeps room for
// its complex values), builds it as real, then restores the complex flag it
// came with.
int32_t build(dsp_vec *table, const dsp_vec *coef, KernelFn kernel) {
    if (!table || !dsp::readable(coef)) return -1;
    const int32_t was_complex = table->complex ? 1 : 0;
    const int32_t n = dsp::count_of(table);
    const int32_t m = dsp::count_of(coef);
    // Allocated while the complex flag is still the caller's; clearing it first would size the
    // record for real values only.
    if (dsp_alloc(table) < 0) return -1;
    table->complex = 0;
    double *t = table->data;
    // Too short for a kernel, or no coefficients beyond the span: the table is zeroed and keeps
    // just the span, if there is one. This still counts as success.
    if (n < 2 || m < 2) {
        for (int32_t i = 0; i < n; ++i) t[i] = 0.0;
        if (n >= 1 && m >= 1) t[0] = coef->data[0];
    } else {
        // The kernel values fill t[1] .. t[n-1] around one centre, so their number must be odd and
        // n even. The flag is put back here because this exit skips the conversion at the end.
        if ((n & 1) != 0 || coef->complex) {
            table->complex = was_complex;
            return -1;
        }
        const double *c = coef->data;
        const int32_t half = n / 2;
        // One turn is spread over n - 2 steps, so theta reaches pi at both ends of the table. With
        // n = 2 there is only the centre value, and the 0.0 avoids dividing by zero.
        const double step = n > 2 ? kTwoPi / static_cast<double>(n - 2) : 0.0;
        t[0] = c[0];
        // Each value is computed once and mirrored, which makes the table exactly symmetric. For n
        // = 10, half is 5 and i runs 0 .. 4, filling t[5] outward to t[1] and t[9]; t[0] keeps the
        // span.
        for (int32_t i = 0; i <= (n - 2) / 2; ++i) {
            const double k = kernel(c, m, static_cast<double>(i) * step);
            t[half + i] = k;
            t[half - i] = k;
        }
    }
    if (was_complex) return dspi_rtoc(table);
    return 0;
}

enum class Form { Poly, Series };

// points - 2 must be a multiple of the span in coef[0], or dspd_rsmp rejects the table. Kind 0 has
// (8194 - 2) / 8 = 1024 steps per input sample.
struct BuiltIn {
    Form form;
    int32_t points;  // table size dspd_rsmp2 uses
    const double *coef;
    // Length of coef including the leading span.
    int32_t count;
};

const double kKind0[] = {8.0,           0.03983447921, 0.129570053212, 0.156299536071, 0.084178353573, 0.018708674012,
                         0.001094282508};
const double kKind1[] = {13.0,
                         0.05334388816061538,
                         0.09948840661353847,
                         -0.5523586150938461,
                         -0.96833591689,
                         0.2909142788258462,
                         1.1917464242612308,
                         0.6030843760147693,
                         0.07212686520523076};
const double kKind2[] = {8.0,
                         0.125,
                         0.194117084888939,
                         0.08883480823357748,
                         0.022122753640933936,
                         0.002478902484869871,
                         7.38484334237839e-05,
                         3.371125058247346e-09,
                         3.74911427827312e-09,
                         -1.594651940934445e-08,
                         1.0611265319746411e-08,
                         3.180517033162374e-09};
const double kKind3[] = {10.0,           0.09991966,     0.200142671498,  0.1999988799964,  0.19426551865140002,
                         0.141105717886, 0.054357881018, 0.0078228941126, 0.000164891239632};
const double kKind4[] = {13.0,
                         0.07692307692307693,
                         0.3636161165001,
                         1.194489746221777,
                         1.8352454548154924,
                         1.2924626750082309,
                         0.41479959754854384,
                         0.05103747392790277,
                         0.0012502776544880308,
                         2.497434259574139e-07,
                         9.75489931959823e-07,
                         -1.2434185763521924e-06,
                         6.673599263884277e-07,
                         -1.6808751344240308e-07,
                         -0.0,
                         -2.7678818205989692e-08,
                         2.860853976077846e-08,
                         1.031973871690523e-06,
                         -1.1140819941422848e-06,
                         3.1005813708163463e-07,
                         -6.28208788582543e-08,
                         -6.033860749333631e-08,
                         3.384014045762908e-07,
                         -1.0192138280526692e-06,
                         3.994612820391208e-07,
                         6.797387253493977e-07,
                         -2.800306660491323e-07,
                         -0.0,
                         2.937035867740869e-07,
                         -7.924844322778462e-07,
                         -1.2840060784070462e-07,
                         9.309088489915308e-07,
                         -3.2972762414723e-07,
                         7.090212186165907e-08,
                         3.566672978869454e-08,
                         -3.217759142263339e-07,
                         3.115681380815085e-07,
                         8.603243168804616e-07,
                         -8.114130859620616e-07,
                         2.805783428091915e-08};

template <std::size_t N>
constexpr int32_t count_of(const double (&)[N]) {
    return static_cast<int32_t>(N);
}

// The position in this list is the kind number callers pass. rsmp.cpp sizes its table cache with
// its own kKinds, so adding a kind means raising that constant too.
const BuiltIn kBuiltIn[] = {
    {Form::Poly, 8194, kKind0, count_of(kKind0)},    {Form::Poly, 13314, kKind1, count_of(kKind1)},
    {Form::Series, 2050, kKind2, count_of(kKind2)},  {Form::Series, 10242, kKind3, count_of(kKind3)},
    {Form::Series, 13314, kKind4, count_of(kKind4)},
};
constexpr int32_t kKinds = static_cast<int32_t>(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));

}  // namespace

namespace dsp {

// dspd_rsmp2 relies on the -1 to turn away a bad kind before it indexes its cache.
int32_t rsmp_table_points(int32_t kind) {
    if (kind < 0 || kind >= kKinds) return -1;
    return kBuiltIn[kind].points;
}

}  // namespace dsp

extern "C" {

DSP_API int32_t dspc_rsmp_cos(dsp_vec *table, const dsp_vec *coef) { return build(table, coef, cos_series); }

DSP_API int32_t dspc_rsmp_pcos(dsp_vec *table, const dsp_vec *coef) { return build(table, coef, cos_poly); }

// The size comes from table->points as set by the caller, not from the built-in entry;
// kind_table() sets it from rsmp_table_points() first.
DSP_API int32_t dspc_rsmp(dsp_vec *table, int32_t kind) {
    if (kind < 0 || kind >= kKinds) return -1;
    const BuiltIn &k = kBuiltIn[kind];
    // A borrowed record over the constant list; build() only reads it.
    dsp_vec coef;
    dsp_init(&coef);
    coef.data = const_cast<double *>(k.coef);
    coef.points = k.count;
    return build(table, &coef, k.form == Form::Poly ? cos_poly : cos_series);
}

}  // extern "C"
