// Our transforms beside FFTW 3 (in place, double, FFTW_MEASURE and
// FFTW_ESTIMATE plans) in one run, with a table of ratios at the end.
//
//   complex FFT 2^6 .. 2^20   forward + inverse pairs (our forward carries
//                             1/N, so the data keep their size; FFTW's pair
//                             grows by N and is brought back by an exact
//                             power of two every 16 pairs, a cost of under
//                             one pass per 32 transforms)
//   real FFT 2^10 .. 2^20     forward, input restored before each call
//   DFT 1000 .. 100000        forward, input restored before each call
//
// Times in the table are per transform, the fastest of the repetitions
// (e.g. --benchmark_repetitions=5).  --isa=scalar|sse2|avx2 picks the
// butterfly instruction set (default: the best this processor has).
#include "dsp/transform/fft.h"
#include "dsp/verira.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> random_doubles(std::size_t n) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = u(gen);
    return x;
}

// A record that owns storage for `need` doubles.
struct Rec {
    dsp_vec v;
    explicit Rec(int32_t points, int32_t cplx, const std::vector<double> &src) {
        dsp_init(&v);
        v.points = points;
        v.complex = cplx;
        dsp_alloc(&v);
        std::memcpy(v.data, src.data(), static_cast<std::size_t>(cplx ? 2 * points : points) * sizeof(double));
    }
    ~Rec() { dsp_destroy(&v); }
};

// ---- complex FFT -----------------------------------------------------------

void BM_dsp_fft(benchmark::State &st) {
    const int32_t n = static_cast<int32_t>(st.range(0));
    Rec r(n, 1, random_doubles(2 * static_cast<std::size_t>(n)));
    for (auto _ : st) {
        dspi_fft(&r.v, 0);
        dspi_fft(&r.v, 1);
        benchmark::DoNotOptimize(r.v.data);
    }
}

void fftw_pairs(benchmark::State &st, unsigned flags) {
    const int n = static_cast<int>(st.range(0));
    fftw_complex *buf = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan f = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, flags);
    fftw_plan b = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, flags);
    const auto src = random_doubles(2 * static_cast<std::size_t>(n));
    std::memcpy(buf, src.data(), src.size() * sizeof(double));
    // 16 pairs multiply by n^16 = 2^(16 log2 n): undone exactly.
    const double undo = std::ldexp(1.0, -16 * static_cast<int>(std::lround(std::log2(n))));
    double *d = reinterpret_cast<double *>(buf);
    int count = 0;
    for (auto _ : st) {
        fftw_execute(f);
        fftw_execute(b);
        if (++count == 16) {
            count = 0;
            for (int i = 0; i < 2 * n; ++i) d[i] *= undo;
        }
        benchmark::DoNotOptimize(buf);
    }
    fftw_destroy_plan(f);
    fftw_destroy_plan(b);
    fftw_free(buf);
}
void BM_fftw_measure_fft(benchmark::State &st) { fftw_pairs(st, FFTW_MEASURE); }
void BM_fftw_estimate_fft(benchmark::State &st) { fftw_pairs(st, FFTW_ESTIMATE); }

// ---- real FFT ----------------------------------------------------------------

void BM_dsp_rfft(benchmark::State &st) {
    const int32_t n = static_cast<int32_t>(st.range(0));
    const auto src = random_doubles(static_cast<std::size_t>(n));
    Rec r(n, 1, random_doubles(2 * static_cast<std::size_t>(n)));  // room for the widening
    for (auto _ : st) {
        r.v.points = n;
        r.v.complex = 0;
        std::memcpy(r.v.data, src.data(), src.size() * sizeof(double));
        dspi_rfft(&r.v);
        benchmark::DoNotOptimize(r.v.data);
    }
}

void fftw_real(benchmark::State &st, unsigned flags) {
    const int n = static_cast<int>(st.range(0));
    double *buf = fftw_alloc_real(2 * (static_cast<std::size_t>(n) / 2 + 1));
    fftw_plan p = fftw_plan_dft_r2c_1d(n, buf, reinterpret_cast<fftw_complex *>(buf), flags);
    const auto src = random_doubles(static_cast<std::size_t>(n));
    for (auto _ : st) {
        std::memcpy(buf, src.data(), src.size() * sizeof(double));
        fftw_execute(p);
        benchmark::DoNotOptimize(buf);
    }
    fftw_destroy_plan(p);
    fftw_free(buf);
}
void BM_fftw_measure_rfft(benchmark::State &st) { fftw_real(st, FFTW_MEASURE); }
void BM_fftw_estimate_rfft(benchmark::State &st) { fftw_real(st, FFTW_ESTIMATE); }

// ---- DFT of any length --------------------------------------------------------

void BM_dsp_dft(benchmark::State &st) {
    const int32_t n = static_cast<int32_t>(st.range(0));
    const auto src = random_doubles(2 * static_cast<std::size_t>(n));
    Rec r(n, 1, src);
    dspi_dft(&r.v, 0);  // builds the chirp cache and grows the record once
    for (auto _ : st) {
        r.v.points = n;
        std::memcpy(r.v.data, src.data(), src.size() * sizeof(double));
        dspi_dft(&r.v, 0);
        benchmark::DoNotOptimize(r.v.data);
    }
}

void fftw_dft(benchmark::State &st, unsigned flags) {
    const int n = static_cast<int>(st.range(0));
    fftw_complex *buf = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan p = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, flags);
    const auto src = random_doubles(2 * static_cast<std::size_t>(n));
    for (auto _ : st) {
        std::memcpy(buf, src.data(), src.size() * sizeof(double));
        fftw_execute(p);
        benchmark::DoNotOptimize(buf);
    }
    fftw_destroy_plan(p);
    fftw_free(buf);
}
void BM_fftw_measure_dft(benchmark::State &st) { fftw_dft(st, FFTW_MEASURE); }
void BM_fftw_estimate_dft(benchmark::State &st) { fftw_dft(st, FFTW_ESTIMATE); }

const std::vector<int64_t> kDftSizes = {1000, 1536, 3000, 4095, 10007, 100000};

void pow2_args(benchmark::internal::Benchmark *b, int lo, int hi) {
    for (int m = lo; m <= hi; ++m) b->Arg(int64_t(1) << m);
}

BENCHMARK(BM_dsp_fft)->Apply([](auto *b) { pow2_args(b, 6, 20); });
BENCHMARK(BM_fftw_measure_fft)->Apply([](auto *b) { pow2_args(b, 6, 20); });
BENCHMARK(BM_fftw_estimate_fft)->Apply([](auto *b) { pow2_args(b, 6, 20); });
BENCHMARK(BM_dsp_rfft)->Apply([](auto *b) { pow2_args(b, 10, 20); });
BENCHMARK(BM_fftw_measure_rfft)->Apply([](auto *b) { pow2_args(b, 10, 20); });
BENCHMARK(BM_fftw_estimate_rfft)->Apply([](auto *b) { pow2_args(b, 10, 20); });
BENCHMARK(BM_dsp_dft)->Apply([](auto *b) { for (auto n : kDftSizes) b->Arg(n); });
BENCHMARK(BM_fftw_measure_dft)->Apply([](auto *b) { for (auto n : kDftSizes) b->Arg(n); });
BENCHMARK(BM_fftw_estimate_dft)->Apply([](auto *b) { for (auto n : kDftSizes) b->Arg(n); });

// Collects the time per iteration of every run for the ratio table (the
// fastest repetition of each, which is the least disturbed by other load).
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<int64_t, double>> ns;  // family -> size -> ns/iteration
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const std::string fam = name.substr(0, slash);
            const int64_t size = std::stoll(name.substr(slash + 1));
            const double t = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3
                                                         : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                                                  : 1.0);
            auto it = ns[fam].find(size);
            if (it == ns[fam].end() || t < it->second) ns[fam][size] = t;
        }
    }
};

double get(const std::map<int64_t, double> &m, int64_t k) {
    const auto it = m.find(k);
    return it == m.end() ? NAN : it->second;
}

void print_tables(Collector &c) {
    auto &fft = c.ns["BM_dsp_fft"], &fm = c.ns["BM_fftw_measure_fft"], &fe = c.ns["BM_fftw_estimate_fft"];
    std::printf("\ncomplex FFT, ns per transform (pairs / 2)\n");
    std::printf("%9s %12s %12s %12s %9s %9s\n", "N", "dspi_fft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST");
    for (auto &[n, t] : fft)
        std::printf("%9lld %12.1f %12.1f %12.1f %9.2f %9.2f\n", static_cast<long long>(n), t / 2, get(fm, n) / 2,
                    get(fe, n) / 2, t / get(fm, n), t / get(fe, n));
    auto &rf = c.ns["BM_dsp_rfft"], &rm = c.ns["BM_fftw_measure_rfft"], &re = c.ns["BM_fftw_estimate_rfft"];
    std::printf("\nreal FFT, ns per transform (input restored each call)\n");
    std::printf("%9s %12s %12s %12s %9s %9s %12s\n", "N", "dspi_rfft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST",
                "/dspi_fft");
    for (auto &[n, t] : rf)
        std::printf("%9lld %12.1f %12.1f %12.1f %9.2f %9.2f %12.2f\n", static_cast<long long>(n), t, get(rm, n),
                    get(re, n), t / get(rm, n), t / get(re, n), t / (get(fft, n) / 2));
    auto &df = c.ns["BM_dsp_dft"], &dm = c.ns["BM_fftw_measure_dft"], &de = c.ns["BM_fftw_estimate_dft"];
    std::printf("\nDFT, ns per transform (input restored each call); M = chirp-z length\n");
    std::printf("%9s %12s %12s %12s %9s %9s %9s %14s\n", "N", "dspi_dft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST", "M",
                "/dspi_fft(M)");
    for (auto &[n, t] : df) {
        int64_t m = 1;
        while (m < 2 * n - 2) m *= 2;
        std::printf("%9lld %12.1f %12.1f %12.1f %9.2f %9.2f %9lld %14.2f\n", static_cast<long long>(n), t, get(dm, n),
                    get(de, n), t / get(dm, n), t / get(de, n), static_cast<long long>(m), t / (get(fft, m) / 2));
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--isa=", 0) == 0) {
            const std::string isa = a.substr(6);
            const dsp::FftIsa want = isa == "scalar" ? dsp::FftIsa::Scalar
                                     : isa == "sse2" ? dsp::FftIsa::Sse2
                                                     : dsp::FftIsa::Avx2;
            const dsp::FftIsa got = dsp::fft_select_isa(want);
            std::printf("butterflies: %s\n", got == dsp::FftIsa::Scalar ? "scalar" : got == dsp::FftIsa::Sse2 ? "sse2" : "avx2");
        } else {
            args.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    print_tables(c);
    benchmark::Shutdown();
    return 0;
}
