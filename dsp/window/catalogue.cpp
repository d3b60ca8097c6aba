// The window catalogue: coefficient tables, shape parameters, the name
// table and the kind-to-generator dispatch.
#include "dsp/window/catalogue.h"

#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/window/generators.h"

namespace dsp::win {
namespace {

// Cosine-sum rows: kind, mode, count, a0, a1, ...  Mode 2 is mode 0 divided
// by the sum of its coefficients, mode 1 is mode 0 divided by
// sqrt(a0^2 + 1/2 sum a_k^2).
struct RowEntry {
    int32_t kind;
    // Matches the mode bits of the options (0 mean, 1 rms, 2 peak), so cosine_row can compare it
    // directly with the masked options.
    int32_t mode;
    // Entries of a in use. The rest of a is zero-filled, and the generator sums only the first
    // count terms.
    int32_t count;
    // Seven is the longest row here (kinds 11 and 13). A longer sum needs a larger array.
    double a[7];
};

// The three rows of a kind must stay proportional, because table_peak in scale.cpp takes the ratio
// of their a0 as the window's peak; change one and the other two have to follow. Kind 3 as an
// example: 1 + 0.85185 = 1.85185, and 1 / 1.85185 = 0.54, the a0 of its mode 2 row.
constexpr RowEntry kRows[] = {
    {0, 0, 1, {1.0}},
    {0, 1, 1, {1.0}},
    {0, 2, 1, {1.0}},
    {2, 0, 2, {1.0, 1.0}},
    {2, 1, 2, {0.816496580927726, 0.816496580927726}},
    {2, 2, 2, {0.5, 0.5}},
    {3, 0, 2, {1.0, 0.8518518518518519}},
    {3, 1, 2, {0.8566034682170329, 0.729699250703398}},
    {3, 2, 2, {0.54, 0.46}},
    {4, 0, 3, {1.0, 1.1904761904761905, 0.19047619047619047}},
    {4, 1, 3, {0.76099944650684, 0.905951722031952, 0.144952275525112}},
    {4, 2, 3, {0.42, 0.5, 0.08}},
    {5, 0, 3, {1.0, 1.171912, 0.184449}},
    {5, 1, 3, {0.766131803818887, 0.897839054477, 0.14131224508259}},
    {5, 2, 3, {0.424383190860823, 0.497339753968089, 0.078277055171088}},
    {6, 0, 4, {1.0, 1.36998268534551, 0.405410267365249, 0.0354275820197432}},
    {6, 1, 4, {0.703382979783909, 0.963622503470687, 0.28515868189436, 0.0249191582075858}},
    {6, 2, 4, {0.355768, 0.487396, 0.144232, 0.012604}},
    {7, 0, 5, {1.0, 1.45875529058, 0.543087184, 0.08816718498, 0.00390252806}},
    {7, 1, 5, {0.67186010909274, 0.98007948866869, 0.364878614689109, 0.0592360145190626, 0.00262195292812908}},
    {7,
     2,
     5,
     {0.3232153788984078, 0.47149214396487166, 0.1755341299514293, 0.028496990099716707, 0.0012613570855745683}},
    {8, 0, 4, {0.9994484, 1.911456, 1.078578, 0.183162}},
    {8, 1, 4, {0.540110737248871, 1.03296769435899, 0.582873071546678, 0.0989823615265958}},
    {8, 2, 4, {0.239523981482822, 0.458092235226179, 0.258487878813733, 0.0438959044772663}},
    {9, 0, 5, {0.9996403, 1.940411, 1.3079112, 0.4038558, 0.0350962}},
    {9, 1, 5, {0.511503346408074, 0.992883860231563, 0.669241681837557, 0.206647924424725, 0.0179582833407247}},
    {9, 2, 5, {0.213283237831627, 0.414006058783449, 0.279055911943774, 0.0861666667911267, 0.00748812465002295}},
    {10, 0, 6, {0.999760855, 1.959279864368, 1.482207318028, 0.639636244612, 0.1236443547086, 0.00669641875546}},
    {10,
     1,
     6,
     {0.486122572817733, 0.952677996716077, 0.720706788313935, 0.311015994818339, 0.0601206893875967,
      0.00325605898429494}},
    {10,
     2,
     6,
     {0.191847568346755, 0.375972989750395, 0.28442588877861, 0.122742011293553, 0.0237265428747444,
      0.00128499895594193}},
    {11,
     0,
     7,
     {0.999820406, 1.968927018592, 1.58314833527, 0.813811630104, 0.226727679792, 0.0278660778114, 0.000908305448086}},
    {11,
     1,
     7,
     {0.468805828779846, 0.923210265782527, 0.742322484061889, 0.381588166666788, 0.106310350533314, 0.013066126301104,
      0.000425895376629477}},
    {11,
     2,
     7,
     {0.177865709213752, 0.350267506494545, 0.281638382006947, 0.144775183509154, 0.0403343233670632,
      0.00495730999606168, 0.000161585412477099}},
    {12, 0, 6, {0.99974762, 1.95719157697, 1.462421292406, 0.611433912448, 0.11186507767, 0.00553658087878}},
    {12,
     1,
     6,
     {0.489148752531658, 0.957599497301472, 0.715522134332392, 0.299157636933899, 0.0547324765765759,
      0.00270889530114197}},
    {12,
     2,
     6,
     {0.194193773561842, 0.380170365312055, 0.284064801584131, 0.118766633064811, 0.0217289855238924,
      0.00107544095326841}},
    {13,
     0,
     7,
     {0.999813874, 1.967871907162, 1.57208459675, 0.79456597081, 0.21505509556, 0.0252934034374, 0.00076928806393}},
    {13,
     1,
     7,
     {0.470756142359013, 0.926560244624348, 0.740206251856888, 0.374116444065528, 0.101257353806709, 0.0119092416488318,
      0.000362214498874338}},
    {13,
     2,
     7,
     {0.179324203849725, 0.352952756714861, 0.281965299769994, 0.142511435204976, 0.0385717630030842,
      0.0045365638065367, 0.00013797765082358}},
};

// Kaiser beta of kinds 14 ... 19 and Gaussian sigma of kinds 20 ... 22.
constexpr double kKaiserBeta[] = {9.473960131326246,  10.751776690564654, 12.014077292090791,
                                  13.264372446115681, 14.505082414495599, 15.73795091271457};
// Sigma is a fraction of N, so the edge value does not depend on the window length. For kind 20
// the sample at distance N/2 is exp(-1 / (8 * 0.1583722^2)), about 0.0068 of the peak.
constexpr double kGaussSigma[] = {0.1583722, 0.1442161, 0.1328102};
// gen_sinc reaches this angle at distance N/2, so a half-width of pi puts the first zero of
// sin(t)/t on the window's edge and only the main lobe is kept.
constexpr double kRiemannHalfWidth = dsp::kPi;
constexpr double kRiemannPower = 1.0;
// A quarter of the window is taper, half of that on each side. With N = 16 the top is flat up to
// distance 6, the value at distance 7 is 0.5 and at distance 8 it is 0.
constexpr double kTukeyRatio = 0.25;

}  // namespace

// The returned pointer refers to the static table, so it stays valid for the whole run and must
// not be freed.
CosRow cosine_row(int32_t kind, int32_t mode) {
    for (const RowEntry &r : kRows)
        if (r.kind == kind && r.mode == mode) return {r.a, r.count};
    // Kind 1, kinds from 14 up and mode 3 end here; a may be read only once count is known to be
    // non-zero.
    return {nullptr, 0};
}

// Kinds 8 to 13 have a mode-0 a0 slightly off 1 (0.9994484 for kind 8), and gen_cosine normalises
// to that mean. measured_scale divides by this value so that its scale factor agrees with the
// generated samples.
double mode0_a0(int32_t kind) {
    const CosRow r = cosine_row(kind, DSP_WOPT_NORM_MEAN);
    return r.count > 0 ? r.a[0] : 1.0;
}

int32_t generate(dsp_vec *w, int32_t kind, int32_t options, double length) {
    if (w->complex) return -1;
    // A window of no extent, or of one that is not a number, has no shape.
    if ((options & DSP_WOPT_LENGTH) != 0 && !(length > 0.0 && std::isfinite(length))) return -1;
    // gen_constant reads length with or without 0x8 and clamps its ceiling to 1 ... N. With N = 8
    // and length 2.5, three samples are set, and mode 0 scales them by 8/3 to bring the mean to 1.
    if (kind == 0) return gen_constant(w, 1.0, options, length);
    if (kind == 1) return gen_triangle(w, options);
    if (kind >= 2 && kind <= 13) {
        // The mask drops the symmetric and length bits, which would match no row. The row has to
        // be of the same mode as the options handed on, since the aliasing correction in
        // gen_cosine assumes it.
        const CosRow r = cosine_row(kind, options & DSP_WOPT_NORM_MASK);
        if (r.count == 0) return -1;  // mode 3
        return gen_cosine(w, r.a, r.count, options, length);
    }
    // The range test also keeps the index inside the table: kind 14 reads entry 0 and kind 19
    // entry 5. Adding a beta means moving these bounds and renumbering the later kinds.
    if (kind >= 14 && kind <= 19) return gen_kaiser(w, kKaiserBeta[kind - 14], options);
    if (kind >= 20 && kind <= 22) return gen_gauss(w, kGaussSigma[kind - 20], options);
    if (kind == 23) return gen_sinc(w, kRiemannHalfWidth, kRiemannPower, options);
    if (kind == 24) return gen_tukey(w, kTukeyRatio, options);
    return -1;
}

}  // namespace dsp::win

namespace {

// The name table: the 40 short names in kind order, then the 40 long names
// in the same order (each long name is "DSP_WINDOW_" and the short name in
// upper case).
// clang-format off
#define DSP_WINDOW_NAMES(X)                                                                       \
    X("Uniform", "UNIFORM", 0) X("Rectangular", "RECTANGULAR", 0) X("None", "NONE", 0)            \
    X("P000", "P000", 0) X("Bartlett", "BARTLETT", 1) X("Triangular", "TRIANGULAR", 1)            \
    X("Hann", "HANN", 2) X("P110", "P110", 2) X("Hamming", "HAMMING", 3) X("P100", "P100", 3)     \
    X("Blackman", "BLACKMAN", 4) X("Blackman_Harris3", "BLACKMAN_HARRIS3", 5)                     \
    X("P200", "P200", 5) X("Blackman_Harris4", "BLACKMAN_HARRIS4", 6) X("P310", "P310", 6)        \
    X("Lowleak", "LOWLEAK", 6) X("Gausstop", "GAUSSTOP", 7) X("P400", "P400", 7)                 \
    X("Flat4", "FLAT4", 8) X("P301", "P301", 8) X("Flattop", "FLATTOP", 9) X("Flat5", "FLAT5", 9) \
    X("P401", "P401", 9) X("Flat6", "FLAT6", 10) X("P511", "P511", 10) X("Flat7", "FLAT7", 11)    \
    X("P611", "P611", 11) X("P501", "P501", 12) X("P601", "P601", 13)                             \
    X("Kaiser70", "KAISER70", 14) X("Kaiser80", "KAISER80", 15) X("Kaiser90", "KAISER90", 16)     \
    X("Kaiser100", "KAISER100", 17) X("Kaiser110", "KAISER110", 18)                               \
    X("Kaiser120", "KAISER120", 19) X("Gauss60", "GAUSS60", 20) X("Gauss70", "GAUSS70", 21)       \
    X("Gauss80", "GAUSS80", 22) X("Riemann", "RIEMANN", 23) X("Sinc_Lobe", "SINC_LOBE", 23)
// clang-format on

struct NameEntry {
    const char *name;
    int32_t kind;
};

#define DSP_SHORT_NAME(s, l, k) {s, k},
// Adjacent string literals join at compile time, so "HANN" becomes "DSP_WINDOW_HANN".
#define DSP_LONG_NAME(s, l, k) {"DSP_WINDOW_" l, k},
// Order matters: the short names come first, and among aliases the earliest entry is the one
// dsp_window_to_str reports. Kind 0 therefore reads back as "Uniform", not "Rectangular" or
// "None".
constexpr NameEntry kNames[] = {DSP_WINDOW_NAMES(DSP_SHORT_NAME) DSP_WINDOW_NAMES(DSP_LONG_NAME)};
#undef DSP_SHORT_NAME
#undef DSP_LONG_NAME
#undef DSP_WINDOW_NAMES
// Adding a name to the list adds two entries, so this total rises by two.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 80, "40 short and 40 long names");

// ASCII case folding, independent of the locale.
char fold(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool equal_folded(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    // At least one string has ended here, so they are equal only if both have: "Hann" against
    // "Hanning" compares the terminator with 'i' and fails.
    return *a == *b;
}

}  // namespace

extern "C" {

// A name that does not fit is cut short and still returns 0: kind 0 with size 5 gives "Unif",
// which dsp_window_from_str does not recognise.
DSP_API int32_t dsp_window_to_str(int32_t kind, char *buf, int32_t size) {
    if (buf == nullptr || size <= 0) return -1;
    for (const NameEntry &e : kNames) {
        if (e.kind != kind) continue;
        int32_t i = 0;
        // Stopping at size - 1 keeps room for the terminator; a size of 1 yields an empty string.
        for (; i < size - 1 && e.name[i] != '\0'; ++i) buf[i] = e.name[i];
        buf[i] = '\0';
        return 0;
    }
    // The guard above ensures at least one byte, so an unnamed kind such as 24 still leaves a
    // terminated string.
    buf[0] = '\0';
    return -1;
}

DSP_API int32_t dsp_window_from_str(const char *text, int32_t *kind) {
    if (text == nullptr || kind == nullptr) return -1;
    for (const NameEntry &e : kNames) {
        // The whole text must match apart from case, with no trimming of blanks; "dsp_window_hann"
        // and "HANN" both give 2.
        if (equal_folded(text, e.name)) {
            *kind = e.kind;
            return 0;
        }
    }
    *kind = 0;
    // The 0 stored on failure is also the kind of "Uniform", so only the return value tells an
    // unknown name from a real one.
    return -1;
}

}  // extern "C"
