// FIR filtering beside FFTW 3 references and a plain loop, in one run, with
// a table of ratios at the end (ours / reference; lower is better).
//
//   one_call/L   dspd_fir on 2^20 real samples in one call, against the same
//                algorithm on FFTW: one r2c/c2r convolution of the same
//                transform length with the filter spectrum precomputed and
//                the wrap-around outputs recomputed directly
//   stream/L     the same signal in blocks of 4096 with a history, against
//                an FFTW overlap-save of the same filter (transform 8192)
//   ols/L/F      FFTW overlap-save of the whole 2^20 samples with transform
//                length F; the table takes the best F for each L and sets
//                our one call and our stream in blocks of 4096 beside it
//   direct/L     dspd_fir on the direct path (2^16 real samples, L <= 45),
//                against a plain loop over taps and outputs that the
//                compiler vectorises (-O3)
//   paired/L     dspd_sfir, symmetric half filter on the paired direct
//                path, against the same plain loop with the full filter
//   cplx_direct  complex input, real 35-tap filter, against the plain loop
//                on the interleaved doubles
//
// FFTW plans use FFTW_MEASURE and are made outside the timed loops.  On a
// busy machine run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true: the table takes the fastest
// repetition of each.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/verira.h"

namespace {

constexpr int32_t kSignal = 1 << 20;
constexpr int32_t kBlock = 4096;
constexpr int32_t kDirectSignal = 1 << 16;

std::vector<double> random_doubles(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = u(gen);
    return x;
}

struct Rec {
    dsp_vec v;
    Rec() { dsp_init(&v); }
    Rec(const std::vector<double> &src, int32_t cplx) {
        dsp_init(&v);
        v.points = static_cast<int32_t>(cplx ? src.size() / 2 : src.size());
        v.complex = cplx;
        dsp_alloc(&v);
        std::memcpy(v.data, src.data(), src.size() * sizeof(double));
    }
    ~Rec() { dsp_destroy(&v); }
};

// Smallest power of two >= m.
int32_t pow2_at_least(int64_t m) {
    int32_t f = 1;
    while (f < m) f <<= 1;
    return f;
}

// The transform length dspd_fir picks (the L^2 > 9 k N rule).
int32_t fir_length(int32_t taps, int32_t n) {
    int64_t k = 0;
    while ((int64_t{1} << k) < n) ++k;
    const int64_t l = taps;
    return pow2_at_least(l * l > 9 * k * n ? l + n - 1 : n);
}

// ---- plain loop -------------------------------------------------------------

// y[d] = sum_j f[j] x[d - j * w] over doubles d; x[-1 ..] readable.  Taps
// outside, outputs inside: the inner loop vectorises without reordering.
void plain_fir(const double *x, double *y, int64_t count, const double *f, int taps, int w) {
    std::fill(y, y + count, 0.0);
    for (int j = 0; j < taps; ++j) {
        const double fj = f[j];
        const double *xj = x - static_cast<int64_t>(j) * w;
        for (int64_t d = 0; d < count; ++d) y[d] += fj * xj[d];
    }
}

// ---- FFTW references ---------------------------------------------------------

// An r2c/c2r pair of length f with the filter's spectrum (scaled by 1/f, so
// a forward-multiply-inverse round is the circular convolution).
struct FftwFilter {
    int32_t f;
    double *buf;
    fftw_complex *spectrum, *h;
    fftw_plan fwd, inv;
    FftwFilter(const std::vector<double> &filter, int32_t len) : f(len) {
        buf = fftw_alloc_real(f);
        spectrum = fftw_alloc_complex(f / 2 + 1);
        h = fftw_alloc_complex(f / 2 + 1);
        fwd = fftw_plan_dft_r2c_1d(f, buf, spectrum, FFTW_MEASURE);
        inv = fftw_plan_dft_c2r_1d(f, spectrum, buf, FFTW_MEASURE);
        std::fill(buf, buf + f, 0.0);
        std::copy(filter.begin(), filter.end(), buf);
        fftw_execute(fwd);
        for (int k = 0; k <= f / 2; ++k) h[k][0] = spectrum[k][0] / f, h[k][1] = spectrum[k][1] / f;
    }
    ~FftwFilter() {
        fftw_destroy_plan(fwd);
        fftw_destroy_plan(inv);
        fftw_free(buf);
        fftw_free(spectrum);
        fftw_free(h);
    }
    // buf -> circular convolution of buf with the filter, in buf.
    void convolve() {
        fftw_execute(fwd);
        for (int k = 0; k <= f / 2; ++k) {
            const double re = spectrum[k][0] * h[k][0] - spectrum[k][1] * h[k][1];
            const double im = spectrum[k][0] * h[k][1] + spectrum[k][1] * h[k][0];
            spectrum[k][0] = re, spectrum[k][1] = im;
        }
        fftw_execute(inv);
    }
};

// dspd_fir's algorithm on FFTW: one transform of the block at the length
// dspd_fir picks, the wrap-around outputs recomputed directly.
struct FftwBlock : FftwFilter {
    int32_t n;
    std::vector<double> taps;
    FftwBlock(const std::vector<double> &filter, int32_t n_)
        : FftwFilter(filter, fir_length(static_cast<int32_t>(filter.size()), n_)), n(n_), taps(filter) {}
    void run(const double *x, double *y) {
        std::copy(x, x + n, buf);
        std::fill(buf + n, buf + f, 0.0);
        convolve();
        std::copy(buf, buf + n, y);
        const int64_t l = static_cast<int64_t>(taps.size());
        const int64_t wrapped = l + n - 1 - f;
        for (int64_t i = 0; i < wrapped; ++i) {
            double acc = 0.0;
            for (int64_t j = 0; j <= i && j < l; ++j) acc += taps[j] * x[i - j];
            y[i] = acc;
        }
    }
};

// Overlap-save: [last L - 1 inputs, block] through one transform of the
// smallest power of two that holds them.
struct FftwOls : FftwFilter {
    std::vector<double> tail;
    FftwOls(const std::vector<double> &filter, int32_t block)
        : FftwFilter(filter, pow2_at_least(static_cast<int64_t>(block) + filter.size() - 1)),
          tail(filter.size() - 1, 0.0) {}
    void block(const double *x, int32_t n, double *y) {
        const int32_t keep = static_cast<int32_t>(tail.size());
        std::copy(tail.begin(), tail.end(), buf);
        std::copy(x, x + n, buf + keep);
        std::fill(buf + keep + n, buf + f, 0.0);
        std::copy(x + n - keep, x + n, tail.begin());
        convolve();
        std::copy(buf + keep, buf + keep + n, y);
    }
};

// ---- benchmarks -------------------------------------------------------------

// dspd_fir (or dspd_sfir with an even half filter when `half` is set) on n
// random samples in one call.
void run_dsp(benchmark::State &st, int32_t n, int32_t cplx, bool half) {
    const int taps = static_cast<int>(st.range(0));
    Rec in(random_doubles(static_cast<std::size_t>(cplx ? 2 : 1) * n, 3), cplx);
    Rec filt(random_doubles(half ? taps / 2 : taps, 4), 0), out;
    for (auto _ : st) {
        if (half)
            dspd_sfir(&in.v, &out.v, &filt.v, 0, 0, nullptr);
        else
            dspd_fir(&in.v, &out.v, &filt.v, nullptr);
        benchmark::DoNotOptimize(out.v.data);
    }
}

// The plain loop on the same data (w = 2: interleaved complex samples); a
// half filter is mirrored to its full length first.
void run_plain(benchmark::State &st, int w, bool half) {
    const int taps = static_cast<int>(st.range(0));
    const int64_t count = static_cast<int64_t>(w) * kDirectSignal;
    std::vector<double> x(w * taps + count, 0.0), y(count);
    const auto src = random_doubles(count, 3);
    std::copy(src.begin(), src.end(), x.begin() + w * taps);
    auto f = random_doubles(half ? taps / 2 : taps, 4);
    if (half)
        for (int i = taps / 2 - 1; i >= 0; --i) f.push_back(f[i]);
    for (auto _ : st) {
        plain_fir(x.data() + w * taps, y.data(), count, f.data(), taps, w);
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_one_call_dsp(benchmark::State &st) { run_dsp(st, kSignal, 0, false); }

void BM_one_call_fftw(benchmark::State &st) {
    const int taps = static_cast<int>(st.range(0));
    const auto x = random_doubles(kSignal, 3);
    std::vector<double> y(kSignal);
    FftwBlock conv(random_doubles(taps, 4), kSignal);
    for (auto _ : st) {
        conv.run(x.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}

void BM_stream_dsp(benchmark::State &st) {
    const int taps = static_cast<int>(st.range(0));
    const auto x = random_doubles(kSignal, 3);
    Rec filt(random_doubles(taps, 4), 0), hist, out, part;
    part.v.points = kBlock;
    dsp_alloc(&part.v);
    for (auto _ : st) {
        for (int32_t at = 0; at < kSignal; at += kBlock) {
            std::memcpy(part.v.data, x.data() + at, sizeof(double) * kBlock);
            dspd_fir(&part.v, &out.v, &filt.v, &hist.v);
            benchmark::DoNotOptimize(out.v.data);
        }
    }
}

void BM_stream_fftw(benchmark::State &st) {
    const int taps = static_cast<int>(st.range(0));
    const auto x = random_doubles(kSignal, 3);
    std::vector<double> part(kBlock), y(kBlock);
    FftwOls ols(random_doubles(taps, 4), kBlock);
    for (auto _ : st) {
        for (int32_t at = 0; at < kSignal; at += kBlock) {
            std::memcpy(part.data(), x.data() + at, sizeof(double) * kBlock);
            ols.block(part.data(), kBlock, y.data());
            benchmark::DoNotOptimize(y.data());
        }
    }
}

// FFTW overlap-save over the whole signal with transform length F.
void BM_ols_fftw(benchmark::State &st) {
    const int taps = static_cast<int>(st.range(0));
    const int32_t f = static_cast<int32_t>(st.range(1));
    const int32_t block = f - (taps - 1);
    const auto x = random_doubles(kSignal, 3);
    std::vector<double> y(kSignal + block);
    FftwOls ols(random_doubles(taps, 4), block);
    for (auto _ : st) {
        std::fill(ols.tail.begin(), ols.tail.end(), 0.0);
        int32_t at = 0;
        for (; at + block <= kSignal; at += block) ols.block(x.data() + at, block, y.data() + at);
        if (at < kSignal) {
            std::vector<double> last(block, 0.0);
            std::copy(x.begin() + at, x.end(), last.begin());
            ols.block(last.data(), block, y.data() + at);
        }
        benchmark::DoNotOptimize(y.data());
    }
}

void ols_args(benchmark::internal::Benchmark *b) {
    for (int taps : {64, 512})
        for (int64_t f = 2 * taps; f <= 65536; f *= 2) b->Args({taps, f});
}

void BM_direct_dsp(benchmark::State &st) { run_dsp(st, kDirectSignal, 0, false); }
void BM_direct_plain(benchmark::State &st) { run_plain(st, 1, false); }
void BM_paired_dsp(benchmark::State &st) { run_dsp(st, kDirectSignal, 0, true); }
void BM_paired_plain(benchmark::State &st) { run_plain(st, 1, true); }
void BM_cplx_direct_dsp(benchmark::State &st) { run_dsp(st, kDirectSignal, 1, false); }
void BM_cplx_direct_plain(benchmark::State &st) { run_plain(st, 2, false); }

BENCHMARK(BM_one_call_dsp)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_one_call_fftw)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_dsp)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_fftw)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ols_fftw)->Apply(ols_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_direct_dsp)->Arg(8)->Arg(16)->Arg(32)->Arg(45)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_direct_plain)->Arg(8)->Arg(16)->Arg(32)->Arg(45)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_paired_dsp)->Arg(16)->Arg(32)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_paired_plain)->Arg(16)->Arg(32)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cplx_direct_dsp)->Arg(16)->Arg(35)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cplx_direct_plain)->Arg(16)->Arg(35)->Unit(benchmark::kMicrosecond);

// Collects the time per iteration of every run for the ratio table.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::map<int64_t, double>> ns;  // name -> taps -> ns/iteration
    std::map<int64_t, int64_t> best_f;                    // taps -> FFTW's best overlap-save length
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const double t = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            const std::string base = name.substr(0, slash);
            const int64_t taps = std::stoll(name.substr(slash + 1));
            const auto second = name.find('/', slash + 1);
            if (second != std::string::npos) {
                // ols/L/F: keep the best F of each L.
                const int64_t f = std::stoll(name.substr(second + 1));
                auto &best = ns[base];
                if (!best.count(taps) || t < best[taps]) {
                    best[taps] = t;
                    best_f[taps] = f;
                }
                continue;
            }
            auto &slot = ns[base];
            // With repetitions the fastest run counts (the least disturbed).
            if (!slot.count(taps) || t < slot[taps]) slot[taps] = t;
        }
    }
};

void print_table(Collector &c) {
    struct Pair {
        const char *label, *ours, *ref, *target;
    };
    const Pair pairs[] = {{"one call, 2^20 samples", "BM_one_call_dsp", "BM_one_call_fftw", "<= 2"},
                          {"stream, blocks of 4096", "BM_stream_dsp", "BM_stream_fftw", "<= 2.5"},
                          {"one call / best FFTW OLS", "BM_one_call_dsp", "BM_ols_fftw", "<= 1.3"},
                          {"stream / best FFTW OLS", "BM_stream_dsp", "BM_ols_fftw", "<= 1.3"},
                          {"direct, real", "BM_direct_dsp", "BM_direct_plain", "<= 1.5"},
                          {"paired symmetric", "BM_paired_dsp", "BM_paired_plain", "<= 1.5"},
                          {"direct, complex input", "BM_cplx_direct_dsp", "BM_cplx_direct_plain", "<= 1.5"}};
    std::printf("\n%-24s %6s %14s %14s %8s %8s\n", "case", "taps", "ours (us)", "reference (us)", "ratio", "target");
    for (const Pair &p : pairs) {
        for (const auto &[taps, t] : c.ns[p.ours]) {
            const auto it = c.ns[p.ref].find(taps);
            if (it == c.ns[p.ref].end()) continue;
            std::printf("%-24s %6lld %14.1f %14.1f %8.2f %8s\n", p.label, static_cast<long long>(taps), t / 1e3,
                        it->second / 1e3, t / it->second, p.target);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    print_table(c);
    for (const auto &[taps, f] : c.best_f)
        std::printf("FFTW overlap-save, %lld taps: best transform length %lld\n", static_cast<long long>(taps),
                    static_cast<long long>(f));
    benchmark::Shutdown();
    return 0;
}
