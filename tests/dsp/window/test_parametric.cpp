// Parametric windows and the FIR design windows.
#include <string>

#include "window_test_util.h"

namespace {

// The calls multiply a record in place, so starting from ones leaves the window itself in the
// record.
std::vector<double> ones(int32_t n) { return std::vector<double>(static_cast<size_t>(n), 1.0); }

// Appends the values in reverse, so {a, b} becomes {a, b, b, a} and the result always has even
// length. The index starts from the size before the first append, and testing before decrementing
// lets the unsigned counter stop after index 0.
std::vector<double> mirrored(std::vector<double> half) {
    for (size_t i = half.size(); i-- > 0;) half.push_back(half[i]);
    return half;
}

struct Param {
    const char *name;
    // A plain function pointer, which the lambdas in the table convert to only because they
    // capture nothing. Each one fixes its own parameters and options.
    int32_t (*call)(dsp_vec *);
    std::vector<double> want;
};

class ParametricWindow : public ::testing::TestWithParam<Param> {};

// The length of want sets the record length, so a row needs no separate N. The expected values
// carry about six digits, hence the 5e-7 tolerance.
TEST_P(ParametricWindow, MatchesKnownValues) {
    const Param &c = GetParam();
    vt::Vec v;
    vt::set_real(v, ones(static_cast<int32_t>(c.want.size())));
    ASSERT_EQ(c.call(v), 0);
    vt::expect_near(vt::real_of(v), c.want, 5e-7);
}

// The cosine-sum call takes no options: it gives the plain sum in zero-phase order. Coefficients
// 0.5, 0.5 therefore put the peak at sample 0, and flipping the second sign, as the next helper
// does, puts the zero there.
int32_t cos_hann(dsp_vec *v) {
    vt::Vec a;
    vt::set_real(a, {0.5, 0.5});
    return dspi_window_cos(v, a);
}
int32_t cos_inverted(dsp_vec *v) {
    vt::Vec a;
    vt::set_real(a, {0.5, -0.5});
    return dspi_window_cos(v, a);
}
// An empty coefficient row is accepted and means a sum without terms, so the record becomes all
// zeros and the call still returns 0.
int32_t cos_empty(dsp_vec *v) {
    vt::Vec a;
    return dspi_window_cos(v, a);
}

// Limits worth keeping: a sigma of 0 leaves only the centre sample, or the two middle ones with
// symmetric sampling. In SincP15 the negative lobe at distance 3 becomes 0, as a fractional power
// of a negative number is not real, while power 0 gives 1 even where the sinc is 0.
// FirKaiserNarrow has A = 7 * 0.1 * 14.36 + 7.95 = 18.0, below 21, so beta is 0 and the window is
// flat.
INSTANTIATE_TEST_SUITE_P(
    Parametric, ParametricWindow,
    ::testing::Values(
        Param{"CosHann", cos_hann, {1, 0.853553, 0.5, 0.146447, 0, 0.146447, 0.5, 0.853553}},
        Param{"CosInverted", cos_inverted, {0, 0.146447, 0.5, 0.853553, 1, 0.853553, 0.5, 0.146447}},
        Param{"CosEmpty", cos_empty, std::vector<double>(8, 0.0)},
        Param{"Gauss",
              [](dsp_vec *v) { return dspi_window_gauss(v, 0.2, 0x22); },
              {0.0439369, 0.172422, 0.457833, 0.822578, 1, 0.822578, 0.457833, 0.172422}},
        Param{"GaussZeroSigma", [](dsp_vec *v) { return dspi_window_gauss(v, 0.0, 0x22); }, {0, 0, 0, 0, 1, 0, 0, 0}},
        Param{
            "GaussZeroSigmaSym", [](dsp_vec *v) { return dspi_window_gauss(v, 0.0, 0x26); }, {0, 0, 0, 1, 1, 0, 0, 0}},
        Param{"SincP1",
              [](dsp_vec *v) { return dspi_window_sinc(v, 2.0 * M_PI, 1.0, 0x22); },
              {0, -0.212207, 0, 0.63662, 1, 0.63662, 0, -0.212207}},
        Param{"SincP2",
              [](dsp_vec *v) { return dspi_window_sinc(v, 2.0 * M_PI, 2.0, 0x22); },
              {0, 0.0450316, 0, 0.405285, 1, 0.405285, 0, 0.0450316}},
        Param{"SincP15",
              [](dsp_vec *v) { return dspi_window_sinc(v, 2.0 * M_PI, 1.5, 0x22); },
              {0, 0, 0, 0.507949, 1, 0.507949, 0, 0}},
        Param{
            "SincP0", [](dsp_vec *v) { return dspi_window_sinc(v, 2.0 * M_PI, 0.0, 0x22); }, {1, 1, 1, 1, 1, 1, 1, 1}},
        Param{"TukeyHalf", [](dsp_vec *v) { return dspi_window_tukey(v, 0.5, 0x22); }, {0, 0.5, 1, 1, 1, 1, 1, 0.5}},
        Param{"TukeyOne",
              [](dsp_vec *v) { return dspi_window_tukey(v, 1.0, 0x22); },
              {0, 0.146447, 0.5, 0.853553, 1, 0.853553, 0.5, 0.146447}},
        Param{"TukeyZero", [](dsp_vec *v) { return dspi_window_tukey(v, 0.0, 0x22); }, std::vector<double>(8, 1.0)},
        Param{"TukeyHalfSym",
              [](dsp_vec *v) { return dspi_window_tukey(v, 0.5, 0x26); },
              {0.146447, 0.853553, 1, 1, 1, 1, 0.853553, 0.146447}},
        Param{"FirGauss", [](dsp_vec *v) { return dspi_window_fir(v, 100, 0.1); },
              mirrored({0.54634, 0.734603, 0.894909, 0.987739})},
        Param{"FirKaiserNarrow", [](dsp_vec *v) { return dspi_window_fir(v, 101, 0.1); }, std::vector<double>(8, 1.0)},
        Param{"FirSincFixed", [](dsp_vec *v) { return dspi_window_fir(v, 102, 0.1); },
              mirrored({0.602607, 0.796117, 0.925888, 0.991716})},
        Param{"FirSincAdaptive", [](dsp_vec *v) { return dspi_window_fir(v, 103, 0.1); },
              mirrored({0.704849, 0.843553, 0.942216, 0.993496})},
        Param{"FirGaussZeroBandwidth", [](dsp_vec *v) { return dspi_window_fir(v, 100, 0.0); },
              std::vector<double>(8, 1.0)},
        Param{"FirUniform", [](dsp_vec *v) { return dspi_window_fir(v, 0, 0.3); }, std::vector<double>(8, 1.0)}),
    [](const ::testing::TestParamInfo<Param> &i) { return std::string(i.param.name); });

// The parametric calls with a catalogue kind's parameters give exactly the
// catalogue window, in every mode, sampling and rotation.
TEST(Parametric, AgreesWithTheCatalogueKinds) {
    // Indexed by kind - 14, and sigma below by kind - 20, so the order follows the kind numbers.
    // The comparison is exact, so these digits must be the very values that the catalogue uses; a
    // rounded copy would fail.
    const double beta[] = {9.473960131326246,  10.751776690564654, 12.014077292090791,
                           13.264372446115681, 14.505082414495599, 15.73795091271457};
    const double sigma[] = {0.1583722, 0.1442161, 0.1328102};
    for (int32_t kind = 14; kind <= 24; ++kind) {
        for (int32_t options : {0x0, 0x1, 0x2, 0x4, 0x5, 0x6, 0x20, 0x26}) {
            for (int32_t n : {1, 6, 9, 32}) {
                vt::Vec a, b;
                vt::set_real(a, ones(n), 0.5);
                vt::set_real(b, ones(n), 0.5);
                ASSERT_EQ(dspi_window(a, kind, options), 0);
                int32_t rc = -1;
                if (kind <= 19)
                    rc = dspi_window_kaiser(b, beta[kind - 14], options);
                else if (kind <= 22)
                    rc = dspi_window_gauss(b, sigma[kind - 20], options);
                else if (kind == 23)
                    rc = dspi_window_sinc(b, M_PI, 1.0, options);
                else
                    rc = dspi_window_tukey(b, 0.25, options);
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(vt::real_of(a), vt::real_of(b)) << "kind " << kind << " options " << options << " N " << n;
                EXPECT_EQ(b->delta, 0.5);
            }
        }
    }
}

// The catalogue call has to use peak mode and the default rotation, since the cosine-sum call
// offers neither choice and yields just that form. The coefficients are given as positive numbers;
// the signs seen in the natural-order formula come from shifting the centre.
TEST(Parametric, CosineSumWithACatalogueRowIsThatWindow) {
    vt::Vec a, b, row;
    vt::set_real(row, {0.42, 0.5, 0.08});
    vt::set_real(a, ones(10));
    vt::set_real(b, ones(10));
    ASSERT_EQ(dspi_window(a, DSP_WINDOW_BLACKMAN, DSP_WOPT_NORM_PEAK), 0);
    ASSERT_EQ(dspi_window_cos(b, row), 0);
    vt::expect_near(vt::real_of(b), vt::real_of(a), 1e-15);
}

TEST(Parametric, KaiserBetaIsClamped) {
    for (int32_t mode : {0, 1, 2}) {
        // The limit in rms mode is half that of the other two modes. Beta is limited by magnitude,
        // so 1000 and -1000 must both give exactly the window at the bound, and the samples must
        // stay finite there.
        const double bound = mode == 1 ? 230.25850929940458 : 460.51701859880916;
        vt::Vec a, b, c;
        vt::set_real(a, ones(16));
        vt::set_real(b, ones(16));
        vt::set_real(c, ones(16));
        ASSERT_EQ(dspi_window_kaiser(a, 1000.0, mode | 0x20), 0);
        ASSERT_EQ(dspi_window_kaiser(b, bound, mode | 0x20), 0);
        ASSERT_EQ(dspi_window_kaiser(c, -1000.0, mode | 0x20), 0);
        EXPECT_EQ(vt::real_of(a), vt::real_of(b)) << mode;
        EXPECT_EQ(vt::real_of(c), vt::real_of(b)) << mode;
        for (double x : vt::real_of(a)) EXPECT_TRUE(std::isfinite(x));
    }
}

TEST(Parametric, FirKaiserBranches) {
    // A = (N - 1) b 14.36 + 7.95 decides the beta formula.
    struct Case {
        int32_t n;
        double b;
    };
    // N = 16 gives A = 15 * 0.1 * 14.36 + 7.95 = 29.49, which uses the power formula with beta
    // near 2.04. N = 64 gives A = 98.42 and the linear formula with beta near 9.89. The flat case
    // below 21 is covered by FirKaiserNarrow.
    for (const Case &c : {Case{16, 0.1}, Case{64, 0.1}}) {
        const double a = (c.n - 1) * c.b * 14.36 + 7.95;
        const double beta = a > 50.0 ? 0.1102 * (a - 8.7) : 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
        vt::Vec x, y;
        vt::set_real(x, ones(c.n));
        vt::set_real(y, ones(c.n));
        ASSERT_EQ(dspi_window_fir(x, 101, c.b), 0);
        // 0x26 is the form that the FIR windows take: peak mode, symmetric sampling and natural
        // order.
        ASSERT_EQ(dspi_window_kaiser(y, beta, 0x26), 0);
        vt::expect_near(vt::real_of(x), vt::real_of(y), 1e-14);
    }
}

// A parametric catalogue kind keeps its own beta and the bandwidth has no effect on it, so the
// match is exact. Hann is refused, in line with its refusal of symmetric sampling, and so is the
// unknown kind 99; the record is unchanged after both.
TEST(Parametric, FirCatalogueKinds) {
    vt::Vec a, b;
    vt::set_real(a, ones(8));
    vt::set_real(b, ones(8));
    ASSERT_EQ(dspi_window_fir(a, DSP_WINDOW_KAISER70, 0.1), 0);
    ASSERT_EQ(dspi_window_kaiser(b, 9.473960131326246, 0x26), 0);
    EXPECT_EQ(vt::real_of(a), vt::real_of(b));
    vt::Vec c;
    vt::set_real(c, {1, 2, 3});
    EXPECT_EQ(dspi_window_fir(c, DSP_WINDOW_HANN, 0.1), -1);
    EXPECT_EQ(dspi_window_fir(c, 99, 0.1), -1);
    EXPECT_EQ(vt::real_of(c), (std::vector<double>{1, 2, 3}));
}

// The parametric calls follow the catalogue's option rules: no length option and no mode 3, with
// or without the symmetric bit. A complex coefficient row is refused even when its imaginary parts
// are all zero. One comparison at the end covers all five calls, since a write by any of them
// would remain visible.
TEST(Parametric, RejectedOptionsLeaveTheRecord) {
    vt::Vec v, row;
    vt::set_real(v, {1, 2, 3, 4});
    EXPECT_EQ(dspi_window_gauss(v, 0.2, 0x2a), -1);
    EXPECT_EQ(dspi_window_kaiser(v, 5.0, 0x8), -1);
    EXPECT_EQ(dspi_window_sinc(v, 1.0, 1.0, 0x3), -1);
    EXPECT_EQ(dspi_window_tukey(v, 0.5, 0x7), -1);
    vt::set_cplx(row, {{0.5, 0.0}, {0.5, 0.0}});
    EXPECT_EQ(dspi_window_cos(v, row), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4}));
}

// Without the natural-order bit the window of TukeyHalf is rotated by N / 2 = 4, so its centre
// lands on sample 0. Each imaginary part starts at twice the real one and must keep that ratio.
TEST(Parametric, ComplexRecordAndDefaultRotation) {
    vt::Vec v;
    vt::set_cplx(v, std::vector<std::complex<double>>(8, {1.0, 2.0}));
    ASSERT_EQ(dspi_window_tukey(v, 0.5, DSP_WOPT_NORM_PEAK), 0);
    const auto z = vt::cplx_of(v);
    // Zero-phase order: the flat top first, the taper edge (0) at sample 4.
    const double want[] = {1, 1, 1, 0.5, 0, 0.5, 1, 1};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(z[i].real(), want[i], 1e-15) << i;
        EXPECT_NEAR(z[i].imag(), 2.0 * want[i], 1e-15) << i;
    }
}

}  // namespace
