// The null rule over every call that takes records: each record argument in
// turn is null, and each record whose samples the call reads is in the state
// a failed growth leaves (data null, capacity 0, points kept).  The call must
// refuse with -1 and touch nothing: the other records keep their shape,
// storage and samples, and the unreadable record stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/vec_util.h"

namespace {

// How a call uses a record argument.
enum Role {
    Read,         // samples read (in place, operands, tables, coefficients)
    Write,        // only sized and written
    OptionalRead  // may be null (a history): read when given
};

// Sets the size of every record array, so a call with more records than this needs it raised
// first. The spline interpolation calls use all five.
constexpr int kMaxRecords = 5;
using Records = dsp_vec *[kMaxRecords];

// One entry of the call table. roles[k] describes r[k], and the length of roles decides how many
// records the test builds and checks.
struct Call {
    const char *name;
    std::vector<Role> roles;
    // Receives the array after one slot has been swapped for a null or a record without storage,
    // and returns the library status unchanged.
    std::function<int32_t(Records &)> run;
    // Gives the records their valid shapes; the default is 8 real samples
    // 1 .. 8 (increasing, so they also serve as abscissae) in each.
    std::function<void(Records &)> setup = nullptr;
};

void fill_default(dsp_vec *v) { vt::set_real(v, {1, 2, 3, 4, 5, 6, 7, 8}); }

// A resampler coefficient object for ratio 1.5, made once.
const dsph_rsmp_coef *coef_15() {
    // The object is set up on first use and kept until the program ends, so the pointer handed out
    // stays valid for every case that runs a resampler.
    static dsph_rsmp_coef c;
    static bool made = false;
    if (!made) {
        dsph_rsmp_coef_init(&c);
        dsph_rsmp_coef_alloc(&c, 0);
        dsph_rsmp_coef_setup(&c, 1.5, 0, 0);
        made = true;
    }
    return &c;
}

int32_t write_to_temp(const dsp_vec *v, int32_t options) {
    // The temporary file disappears when it is closed, so the write cases leave nothing on disk.
    // Closing is skipped for a null stream, which std::fclose does not accept.
    FILE *f = std::tmpfile();
    const int32_t rc = dspf_fwrite2(v, f, options);
    if (f) std::fclose(f);
    return rc;
}

// Wraps one call expression in a lambda over r. Commas within the call's own parentheses do not
// split the macro argument, so a whole call can be passed as it stands.
#define R1(call) [](Records &r) { return call; }

// The table is built once, on first use, so it is ready even when the test cases are generated
// during static initialisation. Cases refer to entries by index and test names are made from the
// entry names, so the order must stay fixed within a run and the names must be unique.
const std::vector<Call> &calls() {
    static const std::vector<Call> all = [] {
        std::vector<Call> c;
        // Without a setup argument the stored function is empty, which tells the test to fill
        // every record with the default samples.
        auto add = [&c](const char *name, std::vector<Role> roles, std::function<int32_t(Records &)> run,
                        std::function<void(Records &)> setup = nullptr) {
            c.push_back(Call{name, std::move(roles), std::move(run), std::move(setup)});
        };
        // Records.
        add("dsp_copy", {Write, Read}, R1(dsp_copy(r[0], r[1])));
        add("dsp_copy_at_most", {Write, Read}, R1(dsp_copy_at_most(r[0], r[1], 4)));
        add("dspu_subvec", {Read, Write}, R1(dspu_subvec(r[0], r[1], 1, 4)));
        add("dsp_append", {Read, Read}, R1(dsp_append(r[0], r[1])));
        // Written out by hand because the call needs a local variable for its result, which the
        // macro has no room for.
        add("dsp_cmp", {Read, Read}, [](Records &r) {
            int32_t result = 0;
            return dsp_cmp(r[0], r[1], 0.0, &result);
        });
        // The sizing calls are marked Write, so cases() gives them the null fault only. A record
        // without storage is a normal input for them and would not be refused.
        add("dsp_alloc", {Write}, R1(dsp_alloc(r[0])));
        add("dsp_realloc", {Write}, R1(dsp_realloc(r[0], 8, 0)));
        // Two operands.
        add("dspb_add", {Read, Read, Write}, R1(dspb_add(r[0], r[1], r[2])));
        add("dspb_sub", {Read, Read, Write}, R1(dspb_sub(r[0], r[1], r[2])));
        add("dspb_mul", {Read, Read, Write}, R1(dspb_mul(r[0], r[1], r[2])));
        add("dspb_conj_mul", {Read, Read, Write}, R1(dspb_conj_mul(r[0], r[1], r[2])));
        add("dspb_div", {Read, Read, Write}, R1(dspb_div(r[0], r[1], r[2])));
        add("dspb_min", {Read, Read, Write}, R1(dspb_min(r[0], r[1], r[2])));
        add("dspb_max", {Read, Read, Write}, R1(dspb_max(r[0], r[1], r[2])));
        add("dspb_avg_add", {Read, Read, Write}, R1(dspb_avg_add(r[0], r[1], r[2], 0.5)));
        add("dspb_ritoc", {Read, Read, Write}, R1(dspb_ritoc(r[0], r[1], r[2])));
        add("dspb_pmul", {Read, Read, Write}, R1(dspb_pmul(r[0], r[1], r[2])));
        add("dspb_inter", {Read, Read, Write}, R1(dspb_inter(r[0], r[1], r[2])));
        add("dspbs_dot", {Read, Read, Write}, R1(dspbs_dot(r[0], r[1], r[2])));
        // Element-wise, one record in place.
        const std::vector<std::pair<const char *, int32_t (*)(dsp_vec *)>> in_place = {
            {"dspi_neg", dspi_neg},
            {"dspi_conj", dspi_conj},
            {"dspi_real", dspi_real},
            {"dspi_imag", dspi_imag},
            {"dspi_abs", dspi_abs},
            {"dspi_mag", dspi_mag},
            {"dspi_magsq", dspi_magsq},
            {"dspi_phase", dspi_phase},
            {"dspi_rtop", dspi_rtop},
            {"dspi_recip", dspi_recip},
            {"dspi_square", dspi_square},
            {"dspi_sqrt", dspi_sqrt},
            {"dspi_exp", dspi_exp},
            {"dspi_exp10", dspi_exp10},
            {"dspi_log", dspi_log},
            {"dspi_log10", dspi_log10},
            {"dspi_sin", dspi_sin},
            {"dspi_cos", dspi_cos},
            {"dspi_tan", dspi_tan},
            {"dspi_atan", dspi_atan},
            {"dspi_tanh", dspi_tanh},
            {"dspi_asin", dspi_asin},
            {"dspi_acos", dspi_acos},
            {"dspi_sinh", dspi_sinh},
            {"dspi_cosh", dspi_cosh},
            {"dspi_sinc", dspi_sinc},
            {"dspi_besj0", dspi_besj0},
            {"dspi_besj1", dspi_besj1},
            {"dspi_besy0", dspi_besy0},
            {"dspi_besy1", dspi_besy1},
            {"dspi_besi0", dspi_besi0},
            {"dspi_erf", dspi_erf},
            {"dspi_erfc", dspi_erfc},
            {"dspi_gamma", dspi_gamma},
            {"dspi_lgamma", dspi_lgamma},
            {"dspi_integ", dspi_integ},
            {"dspi_differ", dspi_differ},
            {"dspi_pdiffer", dspi_pdiffer},
            {"dspi_unwrap", dspi_unwrap},
            {"dspi_timesi", dspi_timesi},
            // Utilities.
            {"dspi_rtoc", dspi_rtoc},
            {"dspi_zinter", dspi_zinter},
            {"dspi_rev", dspi_rev},
            {"dspi_shuffle", dspi_shuffle},
            {"dspi_sort", dspi_sort},
            {"dspi_swap_halves", dspi_swap_halves},
            {"dspi_swap_halves2", dspi_swap_halves2},
            // Transforms.
            {"dspi_bitrev", dspi_bitrev},
            {"dspi_bitrev_scale", dspi_bitrev_scale},
            {"dspi_rfft", dspi_rfft},
            {"dspi_rdft", dspi_rdft},
            {"dspi_recon", dspi_recon},
            {"dspi_hilbert", dspi_hilbert},
            {"dspi_analytic", dspi_analytic},
            // Filters and polynomials.
            {"dspi_proots", dspi_proots},
            {"dspi_pztoc", dspi_pztoc},
            {"dspi_ptor", dspi_ptor},
        };
        // Every member of a list of calls of one shape, run by invoke.
        auto add_each = [&add](const auto &list, std::vector<Role> roles, auto invoke) {
            // Each lambda copies f and invoke. The lists are locals of the table builder and are
            // gone by the time the tests run, so a captured reference would dangle.
            for (const auto &m : list) {
                const auto f = m.second;
                add(m.first, roles, [f, invoke](Records &r) { return invoke(f, r); });
            }
        };
        // The generic parameter f lets add_each serve this list and the statistics list below,
        // whose function pointers have different types.
        add_each(in_place, {Read}, [](auto f, Records &r) { return f(r[0]); });
        // The fixed extra arguments must be ones the call accepts. If it refused them it would
        // return -1 whatever the record looked like, and the case would prove nothing about the
        // null rule.
        add("dspi_scale", {Read}, R1(dspi_scale(r[0], 2.0)));
        add("dspi_cscale", {Read}, R1(dspi_cscale(r[0], 1.0, 2.0)));
        add("dspi_offset", {Read}, R1(dspi_offset(r[0], 1.0)));
        add("dspi_limit", {Read}, R1(dspi_limit(r[0], 0, 2.0, 5.0, nullptr)));
        add("dspi_db", {Read}, R1(dspi_db(r[0], 10.0)));
        add("dspi_unwrap_wnd", {Read}, R1(dspi_unwrap_wnd(r[0], 3)));
        add("dspi_edge", {Read}, R1(dspi_edge(r[0], 3, 4.5)));
        add("dspi_addcos", {Read}, R1(dspi_addcos(r[0], 0, 0.1, 1.0, 0.0)));
        add("dspi_zpad", {Read}, R1(dspi_zpad(r[0], 12)));
        add("dspi_zpad2", {Read}, R1(dspi_zpad2(r[0], 12, 0x100)));
        add("dspi_unzpad", {Read}, R1(dspi_unzpad(r[0], 4, 0x100)));
        add("dspi_shift", {Read}, R1(dspi_shift(r[0], 2)));
        // Zeroing works in place but reads no samples, so the role is Write and no failed growth
        // case is made for it.
        add("dspi_zero", {Write}, R1(dspi_zero(r[0])));
        add("dspu_mag", {Read, Write}, R1(dspu_mag(r[0], r[1])));
        add("dspu_magsq", {Read, Write}, R1(dspu_magsq(r[0], r[1])));
        add("dspu_sqrt", {Read, Write}, R1(dspu_sqrt(r[0], r[1])));
        // Generators.
        add("dspc_cos", {Write}, R1(dspc_cos(r[0], 0.1, 0.0)));
        add("dspc_cexp", {Write}, R1(dspc_cexp(r[0], 0.1, 0.0)));
        add("dspc_line", {Write}, R1(dspc_line(r[0], 1.0, 0.0)));
        add("dspc_rand", {Write}, R1(dspc_rand(r[0], 0)));
        // Transforms and pipelines.
        add("dspi_fft", {Read}, R1(dspi_fft(r[0], 0)));
        add("dspi_dft", {Read}, R1(dspi_dft(r[0], 0)));
        add("dspi_irdft", {Read}, R1(dspi_irdft(r[0], 0)));
        add("dspi_orecon", {Read}, R1(dspi_orecon(r[0], 1)));
        add("dspi_dct", {Read}, R1(dspi_dct(r[0], 0)));
        // The inverse real transform needs a half spectrum: 8 real samples correspond to 8 / 2 + 1
        // = 5 complex values, the first and last of them real.
        add("dspi_irfft", {Read}, R1(dspi_irfft(r[0])), [](Records &r) {
            vt::set_cplx(r[0], {{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 0}});
        });
        add("dsph_fft", {Read, Write}, R1(dsph_fft(r[0], r[1], 0, 1.0, DSP_WINDOW_HANN, 0)));
        add("dsph_dft", {Read, Write}, R1(dsph_dft(r[0], r[1], DSP_WINDOW_HANN, 0)));
        // Arguments fixed at nullptr have no entry in roles, so no case puts a fault on them.
        add("dsph_avg", {Read, Read}, R1(dsph_avg(r[0], r[1], nullptr, 1, 3, 0, -1.0, 0.0)));
        add("dsph_corr", {Read, Read, Write}, R1(dsph_corr(r[0], r[1], r[2], nullptr, 4, 0)));
        add("dspb_corr", {Read, Read, Write}, R1(dspb_corr(r[0], r[1], r[2], nullptr, 4)));
        // Windows.
        add("dspi_window", {Read}, R1(dspi_window(r[0], DSP_WINDOW_HANN, 0)));
        add("dspi_window2", {Read}, R1(dspi_window2(r[0], DSP_WINDOW_HANN, 0x08, 7.5)));
        add("dspi_window_kaiser", {Read}, R1(dspi_window_kaiser(r[0], 4.0, 0)));
        add("dspi_window_gauss", {Read}, R1(dspi_window_gauss(r[0], 0.4, 0)));
        add("dspi_window_sinc", {Read}, R1(dspi_window_sinc(r[0], 1.0, 1.0, 0)));
        add("dspi_window_tukey", {Read}, R1(dspi_window_tukey(r[0], 0.5, 0)));
        add("dspi_window_cos", {Read, Read}, R1(dspi_window_cos(r[0], r[1])));
        add("dspi_window_fir", {Read}, R1(dspi_window_fir(r[0], 101, 0.1)));
        // Filters, splines and interpolation.
        add("dspd_fir", {Read, Write, Read, OptionalRead}, R1(dspd_fir(r[0], r[1], r[2], r[3])));
        // Roles follow the index in r, not the position in the call: r[3] is the sixth argument
        // here.
        add("dspd_sfir", {Read, Write, Read, OptionalRead}, R1(dspd_sfir(r[0], r[1], r[2], 1, 0, r[3])));
        add("dspd_deci", {Read, Write, OptionalRead}, R1(dspd_deci(r[0], r[1], 2, r[2])));
        add("dspd_hwfilt", {Read, Write, OptionalRead}, R1(dspd_hwfilt(r[0], r[1], nullptr, r[2])));
        add("dspi_hwfilt", {Read}, R1(dspi_hwfilt(r[0], nullptr)));
        add("dspc_fir", {Write}, R1(dspc_fir(r[0], 3, 0.2, 0.0)));
        add("dspc_fir2", {Write}, R1(dspc_fir2(r[0], 100)));
        add("dspb_cspline_2d", {Read, Read, Write}, R1(dspb_cspline_2d(r[0], r[1], r[2], 0.0, 0.0, 3, 3)));
        add("dsp_interp", {Read, Read, OptionalRead, Read, Write}, R1(dsp_interp(r[0], r[1], r[2], r[3], r[4], 5)),
            [](Records &r) {
                // All records are filled first and r[2] is then overwritten with the second
                // derivatives of r[1] over r[0]. In the other order the fill would wipe them out.
                for (int k = 0; k < 5; ++k) fill_default(r[k]);
                dspb_cspline_2d(r[0], r[1], r[2], 0.0, 0.0, 3, 3);
            });
        add("dsp_cspline", {Read, Read, OptionalRead, Read, Write}, R1(dsp_cspline(r[0], r[1], r[2], r[3], r[4])),
            [](Records &r) {
                for (int k = 0; k < 5; ++k) fill_default(r[k]);
                dspb_cspline_2d(r[0], r[1], r[2], 0.0, 0.0, 3, 3);
            });
        // Resampling.
        add("dspc_rsmp_cos", {Write, Read}, R1(dspc_rsmp_cos(r[0], r[1])));
        add("dspc_rsmp_pcos", {Write, Read}, R1(dspc_rsmp_pcos(r[0], r[1])));
        // The table size is raised to 2050 before dsp_alloc, so that points and storage agree.
        // Changing points alone would leave a record that claims more samples than it was given
        // room for.
        add("dspc_rsmp", {Write}, R1(dspc_rsmp(r[0], 2)), [](Records &r) {
            fill_default(r[0]);
            r[0]->points = 2050;
            dsp_alloc(r[0]);
        });
        // r[2] becomes a real kernel table of 2050 values, built by the library itself, so that
        // the resampler has a valid table whenever the fault sits on another record.
        const auto with_table = [](Records &r) {
            for (int k = 0; k < 4; ++k) fill_default(r[k]);
            r[2]->points = 2050;
            dspc_rsmp(r[2], 2);
            r[3]->points = 0;  // a fresh history
        };
        add("dspd_rsmp", {Read, Write, Read, OptionalRead}, R1(dspd_rsmp(r[0], r[1], 1, r[2], 0.5, r[3])), with_table);
        add("dspd_rsmp2", {Read, Write, OptionalRead}, R1(dspd_rsmp2(r[0], r[1], 1, 2, 0.5, r[2])));
        // The coefficient object is shared by all cases of this call and passed as const.
        add("dsph_rsmp", {Read, Write}, R1(dsph_rsmp(r[0], r[1], nullptr, coef_15(), nullptr)));
        // Statistics and polynomials.
        const std::vector<std::pair<const char *, int32_t (*)(const dsp_vec *, dsp_vec *)>> stats = {
            {"dsps_sum", dsps_sum},
            {"dsps_mean", dsps_mean},
            {"dsps_median", dsps_median},
            {"dsps_min", dsps_min},
            {"dsps_max", dsps_max},
            {"dsps_gmean", dsps_gmean},
            {"dsps_hmean", dsps_hmean},
            {"dsps_magsq_sum", dsps_magsq_sum},
            {"dsps_rms", dsps_rms},
            {"dsps_pop_var", dsps_pop_var},
            {"dsps_samp_var", dsps_samp_var},
            {"dsps_pop_stddev", dsps_pop_stddev},
            {"dsps_samp_stddev", dsps_samp_stddev},
            {"dsps_skew", dsps_skew},
            {"dsps_excess", dsps_excess},
            {"dsps_lin_regres", dsps_lin_regres},
            {"dsps_lin_regres2", dsps_lin_regres2},
            {"dsps_proots", dsps_proots},
        };
        add_each(stats, {Read, Write}, [](auto f, Records &r) { return f(r[0], r[1]); });
        add("dsps_hist", {Read, Write}, R1(dsps_hist(r[0], r[1], 0.0, 1.0, 4)));
        add("dsps_peak", {Read, Write}, R1(dsps_peak(r[0], r[1], 0x100, 0)));
        add("dsps_peval", {Read, Write}, R1(dsps_peval(r[0], r[1], 0.5)));
        add("dsps_psolve", {Read, Write}, R1(dsps_psolve(r[0], r[1], -0.5)));
        add("dsps_pcsolve", {Read, Write}, R1(dsps_pcsolve(r[0], r[1], 0.1, 0.5)));
        // Files.
        add("dspf_fwrite", {Read}, R1(write_to_temp(r[0], 0)));
        add("dspf_fwrite_ascii", {Read}, R1(write_to_temp(r[0], 1)));
        return c;
    }();
    return all;
}

#undef R1

// The two ways a record is made unusable: the pointer itself is null, or the record exists but has
// no storage.
enum class Fault { Null, FailedGrowth };

// Holds indices into calls() and roles instead of pointers, which keeps a case cheap to copy and
// easy to name.
struct Case {
    int call;
    int arg;
    Fault fault;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it a case would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << calls()[c.call].name << " record " << c.arg << (c.fault == Fault::Null ? " null" : " failed growth");
}

std::vector<Case> cases() {
    std::vector<Case> out;
    const auto &all = calls();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        for (int k = 0; k < static_cast<int>(all[i].roles.size()); ++k) {
            const Role role = all[i].roles[k];
            // A null is an allowed value for an optional record, so refusing it is not expected.
            if (role != OptionalRead) out.push_back({i, k, Fault::Null});
            // An output without storage is legal, since the call sizes it itself. Only records
            // whose samples are read must be refused in this state.
            if (role != Write) out.push_back({i, k, Fault::FailedGrowth});
        }
    }
    return out;
}

// What a record looked like: its fields and, when it has storage, its doubles.
struct Snapshot {
    double delta;
    // The address is kept as well as the values, so storage that was replaced by an equal copy
    // still counts as touched.
    const double *data;
    int32_t capacity, points, complex, reserved;
    std::vector<double> values;
};

Snapshot snapshot(const dsp_vec *v) {
    Snapshot s{v->delta, v->data, v->capacity, v->points, v->complex, v->reserved, {}};
    // A complex record holds two doubles per point, so 5 complex points give 10 values. A record
    // without storage keeps an empty list and its null pointer is never followed.
    if (v->data && v->points > 0) s.values.assign(v->data, v->data + v->points * (v->complex ? 2 : 1));
    return s;
}

// Compares exactly, with no tolerance, because a refused call must not have written at all.
void expect_same(const Snapshot &a, const Snapshot &b, int arg) {
    EXPECT_EQ(a.data, b.data) << "record " << arg;
    EXPECT_EQ(a.capacity, b.capacity) << "record " << arg;
    EXPECT_EQ(a.points, b.points) << "record " << arg;
    EXPECT_EQ(a.complex, b.complex) << "record " << arg;
    EXPECT_EQ(a.reserved, b.reserved) << "record " << arg;
    EXPECT_EQ(a.delta, b.delta) << "record " << arg;
    EXPECT_EQ(a.values, b.values) << "record " << arg;
}

class NullRule : public ::testing::TestWithParam<Case> {};

TEST_P(NullRule, RefusesAndTouchesNothing) {
    const Case &tc = GetParam();
    const Call &call = calls()[tc.call];
    const int n = static_cast<int>(call.roles.size());
    // These own the storage throughout. Swapping a pointer in r does not affect them, so the
    // replaced record is still freed at the end of the test.
    vt::Vec store[kMaxRecords];
    // Slots beyond the call's own records stay null.
    Records r = {};
    for (int k = 0; k < n; ++k) r[k] = store[k].get();
    // Setup runs before the fault is placed, so tables and second derivatives are computed from
    // valid records.
    if (call.setup)
        call.setup(r);
    else
        for (int k = 0; k < n; ++k) fill_default(r[k]);

    // The record a failed growth leaves: the shape kept, no storage.
    dsp_vec failed;
    // Starts from the empty state and then takes only the shape of the valid record, so the
    // missing storage is what the call has to notice. Nothing is allocated, so there is nothing to
    // destroy.
    dsp_init(&failed);
    // A fresh history has no points, and an empty record without storage would be a legal input.
    // It is given 8 points so that it claims samples it does not have.
    failed.points = r[tc.arg]->points > 0 ? r[tc.arg]->points : 8;
    failed.complex = r[tc.arg]->complex;
    failed.delta = r[tc.arg]->delta;
    // Must come after the three copies above, which still read the valid record through r[tc.arg].
    r[tc.arg] = tc.fault == Fault::Null ? nullptr : &failed;

    std::vector<Snapshot> before;
    // A null record gets a blank placeholder, so that before[k] keeps matching r[k].
    for (int k = 0; k < n; ++k) before.push_back(r[k] ? snapshot(r[k]) : Snapshot{});
    EXPECT_EQ(call.run(r), -1);
    for (int k = 0; k < n; ++k)
        if (r[k]) expect_same(before[k], snapshot(r[k]), k);
}

// Builds names such as dspb_add_arg0_null, which can be used directly in a test filter.
INSTANTIATE_TEST_SUITE_P(Calls, NullRule, ::testing::ValuesIn(cases()), [](const auto &info) {
    const Case &c = info.param;
    return std::string(calls()[c.call].name) + "_arg" + std::to_string(c.arg) +
           (c.fault == Fault::Null ? "_null" : "_failed_growth");
});

// dsp_init and dsp_destroy of null do nothing.
TEST(NullRule, InitAndDestroyOfNullDoNothing) {
    EXPECT_EQ(dsp_init(nullptr), 0);
    EXPECT_EQ(dsp_destroy(nullptr), 0);
}

// The calls over plain arrays, files and objects follow the same rule: a
// null array, stream or object they need gives -1; the object calls that
// document a neutral result for null (init, destroy, a missing state) give
// it.
TEST(NullRule, ArraysStreamsAndObjects) {
    double x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t kind = 0;
    vt::Vec v;
    fill_default(v);
    EXPECT_EQ(cf_dspi_fft(nullptr, 8, 0, 0), -1);
    // Each call has exactly one null among otherwise usable arguments, so the -1 can only be due
    // to that one. The next line swaps the two arrays to cover the other side.
    EXPECT_EQ(cf_dsph_fft(nullptr, x, 8, 0, 1.0, DSP_WINDOW_HANN, 0), -1);
    EXPECT_EQ(cf_dsph_fft(x, nullptr, 8, 0, 1.0, DSP_WINDOW_HANN, 0), -1);
    EXPECT_EQ(dsp_window2_scale(nullptr, DSP_WINDOW_HANN, 0, 8, 0.0), -1);
    EXPECT_EQ(dsp_window_scale(nullptr, DSP_WINDOW_HANN, 0, 8), -1);
    EXPECT_EQ(dsp_window_enbw(nullptr, DSP_WINDOW_HANN, 8), -1);
    EXPECT_EQ(dsp_window2_enbw(nullptr, DSP_WINDOW_HANN, 8, 4.0), -1);
    EXPECT_EQ(dsp_window_to_str(DSP_WINDOW_HANN, nullptr, 16), -1);
    EXPECT_EQ(dsp_window_from_str(nullptr, &kind), -1);
    EXPECT_EQ(dsp_window_from_str("Hann", nullptr), -1);
    EXPECT_EQ(dspf_fread(v, nullptr), -1);
    EXPECT_EQ(dspf_fwrite2(v, nullptr, 0), -1);
    EXPECT_EQ(dspf_fclose(nullptr), -1);
    EXPECT_EQ(dsph_rsmp_coef_alloc(nullptr, 0), -1);
    EXPECT_EQ(dsph_rsmp_coef_setup(nullptr, 2.0, 0, 0), -1);
    EXPECT_EQ(dsph_rsmp_coef_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_coef_destroy(nullptr), 0);
    dsph_rsmp_state st;
    // The state is initialised first, so the two refusals that follow are due to the null
    // coefficient object.
    dsph_rsmp_state_init(&st);
    EXPECT_EQ(dsph_rsmp_state_alloc(nullptr, &st, 0), -1);
    EXPECT_EQ(dsph_rsmp_state_reset(nullptr, &st), -1);
    // With the arguments the other way round, a valid coefficient object and no state, the call
    // has nothing to do and succeeds.
    EXPECT_EQ(dsph_rsmp_state_alloc(coef_15(), nullptr, 0), 0);
    EXPECT_EQ(dsph_rsmp_state_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_destroy(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_destroy(&st), 0);
    // The refused read and write were both given v, and its samples must have survived.
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The failure that leaves the state, then the calls that follow it: the
// record is refused until it is given storage again, and dsp_alloc (a call
// that only sizes) accepts it.
TEST(NullRule, RecordLeftByAFailedGrowth) {
    vt::Vec v;
    // Complex storage would take 2 * (2^30 + 1) = 2147483650 doubles, just above the largest
    // int32_t, 2147483647, so the growth has to fail.
    v->points = (1 << 30) + 1;
    v->complex = 1;
    ASSERT_EQ(dspc_cos(v, 0.1, 0.0), -1);
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->capacity, 0);
    // The requested size is kept, so points alone does not tell whether a record can be read.
    EXPECT_EQ(v->points, (1 << 30) + 1);
    EXPECT_EQ(dspi_scale(v, 2.0), -1);
    EXPECT_EQ(write_to_temp(v, 0), -1);
    EXPECT_EQ(v->points, (1 << 30) + 1);
    // Only the size is lowered. The complex flag set earlier is still on, so the line below is
    // generated as complex values.
    v->points = 4;
    ASSERT_EQ(dspc_line(v, 1.0, 0.0), 0);
    ASSERT_EQ(dspi_scale(v, 2.0), 0);
    // The line holds 0, 1, 2, 3 and is then doubled, so the last value is 6 with a zero imaginary
    // part.
    EXPECT_EQ(vt::cplx_of(v)[3], std::complex<double>(6.0, 0.0));
}

}  // namespace
