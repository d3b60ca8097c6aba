// Our transforms beside FFTW 3 (in place, double, FFTW_MEASURE and
// FFTW_ESTIMATE plans) in one run, with tables of ratios at the end.
//
//   complex FFT 2^6 .. 2^20   forward + inverse pairs (our forward carries
//                             1/N, so the data keep their size; FFTW's pair
//                             grows by N and is brought back by an exact
//                             power of two every 16 pairs, a cost of under
//                             one pass per 32 transforms)
//   complex FFT 2^6 .. 2^20   forward, input restored before each call
//   real FFT 2^10 .. 2^20     forward, input restored before each call
//   DFT 1000 .. 100000        forward, input restored before each call
//
// The Google Benchmark rows come first.  The ratio tables are measured
// apart from them, interleaved: for each size the contenders take turns in
// short batches for several rounds and each keeps its fastest batch, so
// that load from other work on the machine falls on all of them alike.
// Times in the tables are per transform.
//
// --isa=scalar|sse2|avx2 picks the butterfly instruction set (default: the
// best this processor has); --rounds=N sets the rounds of the tables;
// --tables-only and --no-tables run one of the two parts; --table=fft|fftfwd|rfft|dft
// prints that table alone; --offset=0|16|32|48
// places our samples that many bytes past a 64-byte boundary (default 0, as
// FFTW's own buffers; malloc's 16-byte alignment gives any of them).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/transform/fft.h"
#include "dsp/verira.h"

namespace {

// FFTW plans with any flag reuse the wisdom of earlier, more patient plans
// of the same size; an ESTIMATE plan must be made without it to be one.
void fftw_flags_prepare(unsigned flags) {
    if (flags & FFTW_ESTIMATE) fftw_forget_wisdom();
}

std::vector<double> random_doubles(std::size_t n) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto &v : x) v = u(gen);
    return x;
}

// ---- Contenders: one step() is one timed unit --------------------------------

// Byte offset of our records' samples from a 64-byte boundary (FFTW's
// buffers are aligned; malloc gives 16 bytes, so 16 and 48 occur too).
std::size_t g_offset = 0;

// A record holding `src` with room for `room` doubles, its storage owned
// (capacity = room) but placed at g_offset in a block of our own.
struct Rec {
    dsp_vec v;
    void *block;
    Rec(int32_t points, int32_t cplx, const std::vector<double> &src, int32_t room) {
        dsp_init(&v);
        block = std::aligned_alloc(64, ((std::size_t(room) * sizeof(double) + 64) / 64 + 1) * 64);
        v.data = reinterpret_cast<double *>(static_cast<char *>(block) + g_offset);
        v.capacity = room;
        v.points = points;
        v.complex = cplx;
        std::memcpy(v.data, src.data(), src.size() * sizeof(double));
    }
    // Rooms are chosen so that nothing grows; a record that grew anyway
    // owns a block of its own.
    ~Rec() {
        if (v.data != reinterpret_cast<double *>(static_cast<char *>(block) + g_offset))
            dsp_destroy(&v);
        else
            std::free(block);
    }
};

// The input a contender restores before each transform, kept where the
// copy into dst runs 2048 bytes apart modulo 4096.  The C library's string
// move copies many times slower on some processors when the destination
// lies just past the source modulo 4096 (the 1024-point real record was
// 16 bytes past its source), which would time the restore, not the
// transform.
struct Source {
    std::vector<double> store;
    const double *p = nullptr;
    std::size_t count = 0;
    Source(const std::vector<double> &values, const void *dst) : store(values.size() + 512), count(values.size()) {
        const auto gap = reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(store.data());
        const std::size_t k = ((gap - 2048) & 4095) / sizeof(double);
        std::memcpy(store.data() + k, values.data(), count * sizeof(double));
        p = store.data() + k;
    }
    void restore(void *dst) const { std::memcpy(dst, p, count * sizeof(double)); }
};

struct DspFftPair {
    Rec r;
    DspFftPair(int n, unsigned) : r(n, 1, random_doubles(2 * std::size_t(n)), 2 * n) {}
    void step() {
        dspi_fft(&r.v, 0);
        dspi_fft(&r.v, 1);
    }
};

struct FftwFftPair {
    int n;
    fftw_complex *buf;
    fftw_plan f, b;
    double undo;
    int count = 0;
    FftwFftPair(int n_, unsigned flags) : n(n_), buf(fftw_alloc_complex(std::size_t(n_))) {
        fftw_flags_prepare(flags);
        f = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, flags);
        b = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, flags);
        const auto src = random_doubles(2 * std::size_t(n));
        std::memcpy(buf, src.data(), src.size() * sizeof(double));
        // 16 pairs multiply by n^16 = 2^(16 log2 n): undone exactly.
        undo = std::ldexp(1.0, -16 * static_cast<int>(std::lround(std::log2(n))));
    }
    ~FftwFftPair() {
        fftw_destroy_plan(f);
        fftw_destroy_plan(b);
        fftw_free(buf);
    }
    void step() {
        fftw_execute(f);
        fftw_execute(b);
        if (++count == 16) {
            count = 0;
            double *d = reinterpret_cast<double *>(buf);
            for (int i = 0; i < 2 * n; ++i) d[i] *= undo;
        }
    }
};

// Our forward complex transform alone, input restored before each call.
struct DspFftForward {
    Rec r;
    Source src;
    DspFftForward(int n, unsigned)
        : r(n, 1, random_doubles(2 * std::size_t(n)), 2 * n), src(random_doubles(2 * std::size_t(n)), r.v.data) {}
    void step() {
        src.restore(r.v.data);
        dspi_fft(&r.v, 0);
    }
};

struct DspRfft {
    Rec r;
    Source src;
    DspRfft(int n, unsigned)
        : r(n, 0, random_doubles(std::size_t(n)), 2 * n), src(random_doubles(std::size_t(n)), r.v.data) {}
    void step() {
        r.v.points = static_cast<int32_t>(src.count);
        r.v.complex = 0;
        src.restore(r.v.data);
        dspi_rfft(&r.v);
    }
};

struct DspDft {
    Rec r;
    Source src;
    static int32_t chirp_room(int n) {
        int32_t m = 1;
        while (m < 2 * n - 2) m *= 2;
        return 2 * m;
    }
    DspDft(int n, unsigned)
        : r(n, 1, random_doubles(2 * std::size_t(n)), chirp_room(n)),
          src(random_doubles(2 * std::size_t(n)), r.v.data) {
        dspi_dft(&r.v, 0);  // builds the chirp cache and grows the record once
    }
    void step() {
        r.v.points = static_cast<int32_t>(src.count / 2);
        src.restore(r.v.data);
        dspi_dft(&r.v, 0);
    }
};

// FFTW forward transform, real (r2c) or complex, input restored each step.
template <bool Real>
struct FftwForward {
    double *buf;
    Source src;
    fftw_plan p;
    FftwForward(int n, unsigned flags)
        : buf(fftw_alloc_real(Real ? 2 * (std::size_t(n) / 2 + 1) : 2 * std::size_t(n))),
          src(random_doubles(Real ? std::size_t(n) : 2 * std::size_t(n)), buf) {
        auto *c = reinterpret_cast<fftw_complex *>(buf);
        fftw_flags_prepare(flags);
        p = Real ? fftw_plan_dft_r2c_1d(n, buf, c, flags) : fftw_plan_dft_1d(n, c, c, FFTW_FORWARD, flags);
    }
    ~FftwForward() {
        fftw_destroy_plan(p);
        fftw_free(buf);
    }
    void step() {
        src.restore(buf);
        fftw_execute(p);
    }
};

template <class C, unsigned Flags = 0>
void BM(benchmark::State &st) {
    C c(static_cast<int>(st.range(0)), Flags);
    for (auto _ : st) {
        c.step();
        benchmark::ClobberMemory();
    }
}

const std::vector<int64_t> kDftSizes = {1000, 1536, 3000, 4095, 10007, 100000};

void pow2_args(benchmark::internal::Benchmark *b, int lo, int hi) {
    for (int m = lo; m <= hi; ++m) b->Arg(int64_t(1) << m);
}
void fft_args(benchmark::internal::Benchmark *b) { pow2_args(b, 6, 20); }
void rfft_args(benchmark::internal::Benchmark *b) { pow2_args(b, 10, 20); }
void dft_args(benchmark::internal::Benchmark *b) {
    for (auto n : kDftSizes) b->Arg(n);
}

BENCHMARK(BM<DspFftPair>)->Name("dspi_fft_pair")->Apply(fft_args);
BENCHMARK(BM<FftwFftPair, FFTW_MEASURE>)->Name("fftw_measure_pair")->Apply(fft_args);
BENCHMARK(BM<FftwFftPair, FFTW_ESTIMATE>)->Name("fftw_estimate_pair")->Apply(fft_args);
BENCHMARK(BM<DspRfft>)->Name("dspi_rfft")->Apply(rfft_args);
BENCHMARK(BM<FftwForward<true>, FFTW_MEASURE>)->Name("fftw_measure_r2c")->Apply(rfft_args);
BENCHMARK(BM<FftwForward<true>, FFTW_ESTIMATE>)->Name("fftw_estimate_r2c")->Apply(rfft_args);
BENCHMARK(BM<DspDft>)->Name("dspi_dft")->Apply(dft_args);
BENCHMARK(BM<FftwForward<false>, FFTW_MEASURE>)->Name("fftw_measure_dft")->Apply(dft_args);
BENCHMARK(BM<FftwForward<false>, FFTW_ESTIMATE>)->Name("fftw_estimate_dft")->Apply(dft_args);

// ---- Interleaved ratio tables ---------------------------------------------------

int g_rounds = 15;
std::string g_table;  // empty: all three tables

bool want_table(const char *name) { return g_table.empty() || g_table == name; }

struct Timer {
    // Steps per batch, chosen so that one batch takes about 0.3 ms.
    template <class C>
    static int batch_size(C &c) {
        using clk = std::chrono::steady_clock;
        int k = 1;
        for (;;) {
            const auto t0 = clk::now();
            for (int i = 0; i < k; ++i) c.step();
            const double ns = std::chrono::duration<double, std::nano>(clk::now() - t0).count();
            if (ns > 3e5 || k >= (1 << 20)) return k;
            k *= 2;
        }
    }
    // One untimed step first: the contenders take turns, and a batch of a
    // single long transform would otherwise be timed with the caches the
    // others left (larger tables pay more for that than the work itself).
    template <class C>
    static double batch_ns(C &c, int k) {
        using clk = std::chrono::steady_clock;
        c.step();
        const auto t0 = clk::now();
        for (int i = 0; i < k; ++i) c.step();
        return std::chrono::duration<double, std::nano>(clk::now() - t0).count() / k;
    }
};

// Fastest time per step of our contender A, FFTW's B (MEASURE) and C
// (ESTIMATE), and our complex FFT pair at length ref_n, taking turns.
template <class A, class B, class C>
void race(int n, int ref_n, double out[4]) {
    A a(n, 0);
    C c(n, FFTW_ESTIMATE);  // first, before MEASURE wisdom of this size exists
    B b(n, FFTW_MEASURE);
    DspFftPair ref(ref_n, 0);
    const int ka = Timer::batch_size(a), kb = Timer::batch_size(b), kc = Timer::batch_size(c);
    const int kr = Timer::batch_size(ref);
    out[0] = out[1] = out[2] = out[3] = INFINITY;
    for (int r = 0; r < g_rounds; ++r) {
        out[0] = std::min(out[0], Timer::batch_ns(a, ka));
        out[1] = std::min(out[1], Timer::batch_ns(b, kb));
        out[2] = std::min(out[2], Timer::batch_ns(c, kc));
        out[3] = std::min(out[3], Timer::batch_ns(ref, kr) / 2);
    }
}

void print_fft_table();
void print_fft_forward_table();
void print_rfft_table();
void print_dft_table();

void print_tables() {
    if (want_table("fft")) print_fft_table();
    if (want_table("fftfwd")) print_fft_forward_table();
    if (want_table("rfft")) print_rfft_table();
    if (want_table("dft")) print_dft_table();
}

void print_fft_table() {
    std::printf("\ncomplex FFT, ns per transform (pairs / 2)\n");
    std::printf("%9s %12s %12s %12s %9s %9s\n", "N", "dspi_fft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST");
    for (int m = 6; m <= 20; ++m) {
        double t[4];
        race<DspFftPair, FftwFftPair, FftwFftPair>(1 << m, 2, t);
        std::printf("%9d %12.1f %12.1f %12.1f %9.2f %9.2f\n", 1 << m, t[0] / 2, t[1] / 2, t[2] / 2, t[0] / t[1],
                    t[0] / t[2]);
    }
}

void print_fft_forward_table() {
    std::printf("\ncomplex FFT forward, ns per transform (input restored each call)\n");
    std::printf("%9s %12s %12s %12s %9s %9s\n", "N", "dspi_fft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST");
    for (int m = 6; m <= 20; ++m) {
        double t[4];
        race<DspFftForward, FftwForward<false>, FftwForward<false>>(1 << m, 2, t);
        std::printf("%9d %12.1f %12.1f %12.1f %9.2f %9.2f\n", 1 << m, t[0], t[1], t[2], t[0] / t[1], t[0] / t[2]);
    }
}

void print_rfft_table() {
    std::printf("\nreal FFT, ns per transform (input restored each call); dspi_fft of the same N beside it\n");
    std::printf("%9s %12s %12s %12s %9s %9s %12s %10s\n", "N", "dspi_rfft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST",
                "dspi_fft", "/dspi_fft");
    for (int m = 10; m <= 20; ++m) {
        double t[4];
        race<DspRfft, FftwForward<true>, FftwForward<true>>(1 << m, 1 << m, t);
        std::printf("%9d %12.1f %12.1f %12.1f %9.2f %9.2f %12.1f %10.2f\n", 1 << m, t[0], t[1], t[2], t[0] / t[1],
                    t[0] / t[2], t[3], t[0] / t[3]);
    }
}

void print_dft_table() {
    std::printf("\nDFT, ns per transform (input restored each call); dspi_fft at the chirp-z length M beside it\n");
    std::printf("%9s %12s %12s %12s %9s %9s %9s %12s %10s\n", "N", "dspi_dft", "FFTW_MEAS", "FFTW_EST", "/MEAS", "/EST",
                "M", "dspi_fft(M)", "/fft(M)");
    for (int64_t n : kDftSizes) {
        int64_t m = 1;
        while (m < 2 * n - 2) m *= 2;
        double t[4];
        race<DspDft, FftwForward<false>, FftwForward<false>>(static_cast<int>(n), static_cast<int>(m), t);
        std::printf("%9lld %12.1f %12.1f %12.1f %9.2f %9.2f %9lld %12.1f %10.2f\n", static_cast<long long>(n), t[0],
                    t[1], t[2], t[0] / t[1], t[0] / t[2], static_cast<long long>(m), t[3], t[0] / t[3]);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args;
    bool tables_only = false, no_tables = false;
    dsp::FftIsa isa = dsp::fft_best_isa();
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--isa=", 0) == 0) {
            const std::string name = a.substr(6);
            const dsp::FftIsa want = name == "scalar" ? dsp::FftIsa::Scalar
                                     : name == "sse2" ? dsp::FftIsa::Sse2
                                                      : dsp::FftIsa::Avx2;
            isa = dsp::fft_select_isa(want);
        } else if (a.rfind("--offset=", 0) == 0) {
            g_offset = static_cast<std::size_t>(std::atoi(a.c_str() + 9)) & 48;
        } else if (a.rfind("--rounds=", 0) == 0) {
            g_rounds = std::max(1, std::atoi(a.c_str() + 9));
        } else if (a.rfind("--table=", 0) == 0) {
            g_table = a.substr(8);
            tables_only = true;
        } else if (a == "--tables-only") {
            tables_only = true;
        } else if (a == "--no-tables") {
            no_tables = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    std::printf("samples at %zu bytes past a 64-byte boundary\n", g_offset);
    std::printf("butterflies: %s\n", isa == dsp::FftIsa::Scalar ? "scalar"
                                     : isa == dsp::FftIsa::Sse2 ? "sse2"
                                                                : "avx2");
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (!tables_only) benchmark::RunSpecifiedBenchmarks();
    if (!no_tables) print_tables();
    benchmark::Shutdown();
    return 0;
}
