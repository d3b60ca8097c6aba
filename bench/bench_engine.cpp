// The engine through its exports, beside a bare pipeline on FFTW.
//
//   engine_sweep/<plan>      one sweep per iteration, driven by a minimal
//                            host loop that deposits precomputed blocks (the
//                            receiver costs nothing); counters: blocks per
//                            sweep, time per block, heap allocations per
//                            sweep after the first
//   reference_block/<plan>   the same blocks through window, FFT (FFTW,
//                            FFTW_MEASURE), |X|^2 and dB of the kept bins,
//                            with the plan's window length and FFT size
//
// Plans: the start-up settings and a heavy plan (bench/bench_plans.h).
//
// After the rows a table compares the two per block, measured apart from
// them and interleaved: engine and reference take turns in batches for
// several rounds and each keeps its fastest batch, so that load from other
// work on the machine falls on both alike.  Target: the engine at most 2x
// the reference per block and no allocation per sweep after the first.
//
// --rounds=N sets the rounds of the table; --tables-only and --no-tables
// run one of the two parts.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_main.h"
#include "bench/bench_plans.h"
#include "bench/export_host.h"
#include "engine/sequencer/plan_summary.h"

namespace {

using bench_plans::Plan;

constexpr double kTwoPi = 6.283185307179586476925286766559;
// 10 / ln 10: dB from the natural logarithm, which the C library computes
// in about half the time of log10.
constexpr double kDbPerNeper = 4.3429448190325182765112891891661;

using bench_host::ExportHost;
using bench_host::kBlockPool;

// The bare pipeline of one block at the plan's window length L and FFT size
// N: window multiply into the zero-padded FFT input (placed centred and
// rotated by N/2, as the engine pads and swaps), one FFTW transform, then
// |X|^2 and dB of the numBins bins around the centre, the scale of the
// window and transform folded into one offset.  The out-of-place transform
// keeps its input, so the zeros of the padding are written once.
class ReferencePipeline {
  public:
    explicit ReferencePipeline(const corvane::PlanSummary &p)
        : n_(p.fftSize),
          length_(p.windowLength),
          bins_(p.numBins),
          window_(static_cast<size_t>(p.windowLength)),
          db_(static_cast<size_t>(p.numBins)) {
        in_ = fftw_alloc_complex(static_cast<size_t>(n_));
        out_ = fftw_alloc_complex(static_cast<size_t>(n_));
        plan_ = fftw_plan_dft_1d(n_, in_, out_, FFTW_FORWARD, FFTW_MEASURE);
        std::fill(reinterpret_cast<double *>(in_), reinterpret_cast<double *>(in_ + n_), 0.0);
        double gain = 0.0;
        for (int32_t i = 0; i < length_; ++i) {
            window_[i] = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / length_);
            gain += window_[i];
        }
        // |X / (N gain/N)|^2 = |X|^2 / gain^2: full-scale tone at 0 dB.
        offsetDb_ = -20.0 * std::log10(gain);
        first_ = ((n_ - length_) / 2 + n_ / 2) % n_;
        binStart_ = (n_ - bins_ / 2) % n_;
    }
    ~ReferencePipeline() {
        fftw_destroy_plan(plan_);
        fftw_free(in_);
        fftw_free(out_);
    }
    ReferencePipeline(const ReferencePipeline &) = delete;
    ReferencePipeline &operator=(const ReferencePipeline &) = delete;

    void process(const double *iq) {
        // Both index ranges wrap around the end of the transform at most once.
        const int32_t inSplit = std::min(length_, n_ - first_);
        windowInto(iq, 0, inSplit, in_ + first_);
        if (inSplit < length_) windowInto(iq, inSplit, length_, in_);
        fftw_execute(plan_);
        const int32_t outSplit = std::min(bins_, n_ - binStart_);
        decibelsOf(out_ + binStart_, 0, outSplit);
        if (outSplit < bins_) decibelsOf(out_, outSplit, bins_);
    }
    const double *db() const { return db_.data(); }

  private:
    // Samples i0 .. i1 - 1 of the block, windowed, to dst[0 ...].
    void windowInto(const double *iq, int32_t i0, int32_t i1, fftw_complex *dst) const {
        for (int32_t i = i0; i < i1; ++i) {
            dst[i - i0][0] = iq[2 * i] * window_[i];
            dst[i - i0][1] = iq[2 * i + 1] * window_[i];
        }
    }
    // Bins k0 .. k1 - 1 of the output from src[0 ...].
    void decibelsOf(const fftw_complex *src, int32_t k0, int32_t k1) {
        for (int32_t k = k0; k < k1; ++k) {
            const double p = src[k - k0][0] * src[k - k0][0] + src[k - k0][1] * src[k - k0][1];
            db_[k] = kDbPerNeper * std::log(std::max(p, 1e-30)) + offsetDb_;
        }
    }

    int32_t n_, length_, bins_;
    std::vector<double> window_, db_;
    fftw_complex *in_ = nullptr, *out_ = nullptr;
    fftw_plan plan_ = nullptr;
    double offsetDb_ = 0.0;
    int32_t first_ = 0, binStart_ = 0;
};

// ---- Google Benchmark rows -----------------------------------------------------

void setPlanCounters(benchmark::State &st, const corvane::PlanSummary &p, int32_t blocks) {
    st.counters["steps"] = p.numSteps;
    st.counters["window"] = p.windowLength;
    st.counters["fft"] = p.fftSize;
    st.counters["bins"] = p.numBins;
    st.counters["blocks/sweep"] = blocks;
}

void BM_EngineSweep(benchmark::State &st, const Plan *plan) {
    ExportHost host(*plan);
    const int32_t blocks = host.sweep();  // the first sweep may allocate
    const alloc_counter::Counts before = alloc_counter::now();
    for (auto _ : st) benchmark::DoNotOptimize(host.sweep());
    const alloc_counter::Counts allocs = alloc_counter::since(before);
    const double sweeps = static_cast<double>(st.iterations());
    setPlanCounters(st, host.plan(), blocks);
    st.counters["sweeps/s"] = benchmark::Counter(sweeps, benchmark::Counter::kIsRate);
    st.counters["s/block"] =
        benchmark::Counter(sweeps * blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["allocs/sweep"] = static_cast<double>(allocs.total()) / sweeps;
}

void BM_ReferenceBlocks(benchmark::State &st, const Plan *plan) {
    corvane::PlanSummary summary;
    int32_t blocks = 0;
    std::vector<std::vector<double>> pool;
    {
        ExportHost host(*plan);
        blocks = host.sweep();
        summary = host.plan();
        pool = host.blocks();
    }
    ReferencePipeline ref(summary);
    uint32_t next = 0;
    // One iteration: as many blocks as one sweep of the engine.
    for (auto _ : st) {
        for (int32_t b = 0; b < blocks; ++b) ref.process(pool[next++ % kBlockPool].data());
        benchmark::DoNotOptimize(ref.db());
    }
    setPlanCounters(st, summary, blocks);
    const double sweeps = static_cast<double>(st.iterations());
    st.counters["s/block"] =
        benchmark::Counter(sweeps * blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_EngineSweep, startup, &bench_plans::kStartup)
    ->Name("engine_sweep/startup")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EngineSweep, heavy, &bench_plans::kHeavy)
    ->Name("engine_sweep/heavy")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineSweep, startup_lock_if, &bench_plans::kStartupLockIf)
    ->Name("engine_sweep/startup+lock+if")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EngineSweep, heavy_lock_if, &bench_plans::kHeavyLockIf)
    ->Name("engine_sweep/heavy+lock+if")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceBlocks, startup, &bench_plans::kStartup)
    ->Name("reference_block/startup")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReferenceBlocks, heavy, &bench_plans::kHeavy)
    ->Name("reference_block/heavy")
    ->Unit(benchmark::kMillisecond);

// ---- Interleaved table ---------------------------------------------------------

int g_rounds = 30;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Sweeps per batch so that one batch takes about 5 ms.
int batchSize(ExportHost &host) {
    const auto t0 = Clock::now();
    host.sweep();
    const double s = secondsSince(t0);
    return std::max(1, static_cast<int>(0.005 / std::max(s, 1e-9)));
}

struct Row {
    corvane::PlanSummary plan;
    int32_t blocks = 0;
    double sweepSeconds = INFINITY, refPerBlock = INFINITY;
    int64_t startAllocs = 0, firstSweepAllocs = 0;
    double allocsPerSweep = 0.0;
    double oursPerBlock() const { return sweepSeconds / blocks; }
};

Row measure(const Plan &p) {
    Row row;
    ExportHost host(p);
    row.startAllocs = host.startAllocations();
    alloc_counter::Counts before = alloc_counter::now();
    row.blocks = host.sweep();
    row.firstSweepAllocs = alloc_counter::since(before).total();
    row.plan = host.plan();

    constexpr int kAllocSweeps = 10;
    before = alloc_counter::now();
    for (int i = 0; i < kAllocSweeps; ++i) host.sweep();
    row.allocsPerSweep = static_cast<double>(alloc_counter::since(before).total()) / kAllocSweeps;

    ReferencePipeline ref(row.plan);
    const int k = batchSize(host);
    uint32_t next = 0;
    for (int r = 0; r < g_rounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < k; ++i) host.sweep();
        row.sweepSeconds = std::min(row.sweepSeconds, secondsSince(t0) / k);
        t0 = Clock::now();
        for (int i = 0; i < k * row.blocks; ++i) ref.process(host.blocks()[next++ % kBlockPool].data());
        benchmark::DoNotOptimize(ref.db());
        row.refPerBlock = std::min(row.refPerBlock, secondsSince(t0) / (static_cast<double>(k) * row.blocks));
    }
    return row;
}

void printTable() {
    std::printf("\nengine per block against the reference pipeline (fastest of %d interleaved rounds)\n", g_rounds);
    std::printf("%-8s %5s %6s %5s %5s %6s %4s %10s %11s %10s %6s %12s %6s %6s\n", "plan", "steps", "window", "fft",
                "bins", "blocks", "adj", "sweeps/s", "ours us/blk", "ref us/blk", "ratio", "allocs/sweep", "start",
                "1st");
    for (const Plan *p : bench_plans::kPlans) {
        const Row r = measure(*p);
        std::printf("%-8s %5d %6d %5d %5d %6d %4d %10.1f %11.3f %10.3f %6.2f %12.1f %6lld %6lld\n", p->name,
                    r.plan.numSteps, r.plan.windowLength, r.plan.fftSize, r.plan.numBins, r.blocks,
                    r.plan.adjusted ? 1 : 0, 1.0 / r.sweepSeconds, r.oursPerBlock() * 1e6, r.refPerBlock * 1e6,
                    r.oursPerBlock() / r.refPerBlock, r.allocsPerSweep, static_cast<long long>(r.startAllocs),
                    static_cast<long long>(r.firstSweepAllocs));
    }
    std::printf(
        "allocs/sweep: heap allocations per sweep after the first (target 0); start: of startupSA and\n"
        "updateSeqMo; 1st: of the first sweep.  Target ratio: at most 2.\n");
    if (!alloc_counter::countsMalloc()) std::printf("(allocations: operator new only on this C library)\n");
}

}  // namespace

int main(int argc, char **argv) { return bench_main::run(argc, argv, g_rounds, printTable); }
