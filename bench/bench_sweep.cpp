// The desk simulator's host loop (sweep::runSweeps on a sweep::ToneScene)
// and its writers, beside the engine alone.
//
//   sim_sweeps/<plan>       runSweeps of a batch of sweeps per iteration
//                           (start-up included); counters: the LoopTimes
//                           split per sweep into engine, simulated receiver
//                           and the rest of the loop
//   sim_writer/<plan>/<w>   one CSV, JSON or SVG of the finished trace into a
//                           null stream
//
// Plans: the start-up settings and a heavy plan (bench/bench_plans.h), on
// the program's default scene (two tones over a noise floor).
//
// After the rows a table gives the split per sweep, measured apart from the
// rows and interleaved: in each round the engine alone (the minimal host of
// bench/export_host.h, receiver free), the loop on a receiver that only
// copies precomputed blocks, the program's loop on the tone scene with and
// without its LoopTimes, and the writers take turns; each keeps its fastest
// round.  Target: loop and writers add at most 10 % to the engine's own
// time (the receiver is the simulation's cost and stands apart).
//
// --rounds=N sets the rounds of the table; --tables-only and --no-tables
// run one of the two parts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_main.h"
#include "bench/bench_plans.h"
#include "bench/export_host.h"
#include "tools/sweep/host_loop.h"
#include "tools/sweep/scene.h"
#include "tools/sweep/trace_writers.h"

namespace {

using bench_plans::Plan;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

sweep::Settings settingsFor(const Plan &p) {
    sweep::Settings s;  // its defaults are the start-up settings
    s.spanHz = p.spanHz;
    s.rbwHz = p.rbwHz;
    s.points = p.points;
    s.detector = p.detector;
    s.averageType = p.averageType;
    s.averageCount = p.averageCount;
    s.acqPerStep = p.acqPerStep;
    s.sampleRateHz = p.sampleRateHz;
    s.maxSamples = p.maxSamples;
    return s;
}

// The program's default scene: two tones over a noise floor, seed 1.
sweep::ToneScene defaultScene(const sweep::Settings &s) {
    return sweep::ToneScene({{s.centreHz - 1.0e6, -20.0}, {s.centreHz + 1.3e6, -45.0}}, -130.0, 1);
}

// Sweeps per runSweeps call: enough that start-up is a small part of it.
int32_t sweepsPerRun(const Plan &p) { return p.startup ? 200 : 4; }

// Swallows everything written to it.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

enum class Writer { kCsv, kJson, kSvg };

void write(Writer w, std::ostream &out, const sweep::Settings &s, const sweep::SweepResult &r) {
    switch (w) {
        case Writer::kCsv:
            sweep::writeCsv(out, r);
            break;
        case Writer::kJson:
            sweep::writeJson(out, s, r);
            break;
        case Writer::kSvg:
            sweep::writeSvg(out, s, r);
            break;
    }
}

// ---- Google Benchmark rows -----------------------------------------------------

void BM_SimSweeps(benchmark::State &st, const Plan *plan) {
    const sweep::Settings s = settingsFor(*plan);
    sweep::ToneScene scene = defaultScene(s);
    const int32_t n = sweepsPerRun(*plan);
    sweep::LoopTimes times;
    double wall = 0.0;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        const sweep::SweepResult r = sweep::runSweeps(s, scene, n, {}, &times);
        wall += secondsSince(t0);
        benchmark::DoNotOptimize(r.levelDb.data());
    }
    const double sweeps = static_cast<double>(st.iterations()) * n;
    st.counters["sweeps/run"] = n;
    st.counters["sweeps/s"] = benchmark::Counter(sweeps, benchmark::Counter::kIsRate);
    st.counters["engine us"] = times.engine / sweeps * 1e6;
    st.counters["receiver us"] = times.receiver / sweeps * 1e6;
    st.counters["rest us"] = (wall - times.engine - times.receiver) / sweeps * 1e6;
}

void BM_Writer(benchmark::State &st, const Plan *plan, Writer w) {
    const sweep::Settings s = settingsFor(*plan);
    sweep::ToneScene scene = defaultScene(s);
    const sweep::SweepResult r = sweep::runSweeps(s, scene, 1);
    NullBuffer buffer;
    std::ostream out(&buffer);
    for (auto _ : st) write(w, out, s, r);
    st.counters["points"] = static_cast<double>(r.levelDb.size());
}

BENCHMARK_CAPTURE(BM_SimSweeps, startup, &bench_plans::kStartup)
    ->Name("sim_sweeps/startup")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimSweeps, heavy, &bench_plans::kHeavy)->Name("sim_sweeps/heavy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, startup_csv, &bench_plans::kStartup, Writer::kCsv)
    ->Name("sim_writer/startup/csv")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Writer, startup_json, &bench_plans::kStartup, Writer::kJson)
    ->Name("sim_writer/startup/json")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Writer, startup_svg, &bench_plans::kStartup, Writer::kSvg)
    ->Name("sim_writer/startup/svg")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Writer, heavy_csv, &bench_plans::kHeavy, Writer::kCsv)
    ->Name("sim_writer/heavy/csv")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Writer, heavy_json, &bench_plans::kHeavy, Writer::kJson)
    ->Name("sim_writer/heavy/json")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Writer, heavy_svg, &bench_plans::kHeavy, Writer::kSvg)
    ->Name("sim_writer/heavy/svg")
    ->Unit(benchmark::kMicrosecond);

// ---- Interleaved table ---------------------------------------------------------

int g_rounds = 15;

// A receiver that costs next to nothing: each capture copies one of the
// benchmark's precomputed blocks (made at the first capture of a length), so
// runSweeps on it times the host loop around the engine.
class PooledScene : public sweep::Scene {
  public:
    void capture(double, double sampleRateHz, int32_t count, double *iq) override {
        if (count != count_) {
            pool_ = bench_host::makeBlocks(count, sampleRateHz);
            count_ = count;
        }
        const std::vector<double> &b = pool_[next_++ % bench_host::kBlockPool];
        std::copy(b.begin(), b.end(), iq);
    }

  private:
    std::vector<std::vector<double>> pool_;
    int32_t count_ = -1;
    uint32_t next_ = 0;
};

// Per sweep, in seconds (writers: per run, all three).
struct Split {
    double engineAlone = INFINITY;                // minimal host, receiver free
    double startCost = INFINITY;                  // runSweeps of no sweep: start, plan, stop
    double freeLoop = 0.0;                        // runSweeps on the pooled scene
    double program = 0.0;                         // runSweeps on the tone scene, as the program runs it
    double loopEngine = 0.0, loopReceiver = 0.0;  // LoopTimes of a timed run on the tone scene
    double writers = INFINITY;                    // CSV + JSON + SVG of the last trace
    double allocsPerSweep = 0.0;                  // of the program's loop after its first sweep
};

// Fastest time of run() over the rounds is kept in best.
template <class Run>
void keepFastest(double &best, Run run) {
    const auto t0 = Clock::now();
    run();
    best = std::min(best, secondsSince(t0));
}

Split measure(const Plan &p) {
    const sweep::Settings s = settingsFor(p);
    sweep::ToneScene scene = defaultScene(s);
    PooledScene pooled;
    const int32_t n = sweepsPerRun(p);
    Split out;

    // Allocations of the loop itself: a run of n sweeps against a run of one,
    // after a first run has made what the process keeps between runs.
    sweep::runSweeps(s, scene, 1);
    alloc_counter::Counts before = alloc_counter::now();
    sweep::runSweeps(s, scene, 1);
    const int64_t one = alloc_counter::since(before).total();
    before = alloc_counter::now();
    sweep::SweepResult last = sweep::runSweeps(s, scene, n);
    out.allocsPerSweep = static_cast<double>(alloc_counter::since(before).total() - one) / (n - 1);

    NullBuffer buffer;
    std::ostream null(&buffer);
    double freeRun = INFINITY, programRun = INFINITY, timedRun = INFINITY;  // whole runs
    for (int r = 0; r < g_rounds; ++r) {
        {
            bench_host::ExportHost host(p);
            host.sweep();  // the first sweep may allocate
            double batch = INFINITY;
            keepFastest(batch, [&] {
                for (int32_t i = 0; i < n; ++i) host.sweep();
            });
            out.engineAlone = std::min(out.engineAlone, batch / n);
        }
        keepFastest(out.startCost, [&] { sweep::runSweeps(s, pooled, 0); });
        keepFastest(freeRun, [&] { sweep::runSweeps(s, pooled, n); });
        keepFastest(programRun, [&] { last = sweep::runSweeps(s, scene, n); });

        sweep::LoopTimes times;
        const double was = timedRun;
        keepFastest(timedRun, [&] { sweep::runSweeps(s, scene, n, {}, &times); });
        if (timedRun < was) {
            out.loopEngine = times.engine / n;
            out.loopReceiver = times.receiver / n;
        }
        keepFastest(out.writers, [&] {
            for (Writer w : {Writer::kCsv, Writer::kJson, Writer::kSvg}) write(w, null, s, last);
        });
    }
    out.freeLoop = (freeRun - out.startCost) / n;
    out.program = (programRun - out.startCost) / n;
    return out;
}

void printTable() {
    std::printf("\nsimulator per sweep, us (fastest of %d interleaved rounds)\n", g_rounds);
    std::printf("%-8s %9s %9s %6s | %9s %9s %9s %6s | %9s %6s %6s | %7s\n", "plan", "engine", "loop", "adds", "program",
                "engine", "receiver", "adds", "writers", "w/1", "w/10%", "start");
    for (const Plan *p : bench_plans::kPlans) {
        const Split t = measure(*p);
        const double us = 1e6, e = t.engineAlone;
        std::printf("%-8s %9.2f %9.2f %5.1f%% | %9.2f %9.2f %9.2f %5.1f%% | %9.1f %5.0f%% %6.0f | %7.1f\n", p->name,
                    e * us, t.freeLoop * us, 100.0 * (t.freeLoop - e) / e, t.program * us, t.loopEngine * us,
                    t.loopReceiver * us, 100.0 * (t.program - t.loopReceiver - e) / e, t.writers * us,
                    100.0 * t.writers / e, std::ceil(t.writers / (0.1 * e)), t.startCost * us);
        std::printf("%-8s loop allocations per sweep after the first: %.1f\n", "", t.allocsPerSweep);
    }
    std::printf(
        "engine: the engine alone (bench/export_host.h, receiver free).  loop: runSweeps on a receiver that\n"
        "copies precomputed blocks; adds: what it adds to the engine alone (target: at most 10 %%).\n"
        "program: runSweeps on the default tone scene without LoopTimes, as corvane-sweep runs it; engine and\n"
        "receiver: the LoopTimes split of a timed run; adds: program less receiver against the engine alone.\n"
        "writers: CSV + JSON + SVG of the trace, once per run; w/1: against one sweep of the engine (a run\n"
        "of one sweep, the default); w/10%%: sweeps per run that bring the writers to 10 %%.  start: runSweeps\n"
        "of no sweep (start-up, plan, stop), once per run.\n");
}

}  // namespace

int main(int argc, char **argv) { return bench_main::run(argc, argv, g_rounds, printTable); }
