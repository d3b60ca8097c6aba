// corvane-soak: long runs of the engine through its exports, watching its
// memory.
//
//   corvane-soak [sequences] [blocks] [seed]      (defaults 100000 1000000 1)
//
// Phase 1 runs `sequences` random protocol sequences: each starts the engine
// with random sizes, makes 10 to 40 random calls (settings from sensible to
// hostile, wrong acknowledgements and deposits, plantings, reads, stops,
// complete sweeps, simulated signals, curve fits) and terminates it.  After
// every sequence the engine must hold no vector storage and the process
// heap must be back where it was after the first sequence.
//
// Phase 2 runs sweeps at steady settings (the start-up plan with signal lock
// and IF compensation on) until `blocks` blocks have been deposited.  After
// the first sweep the engine's listed storage, the heap in use and the
// number of heap allocations must not move.
//
// The heap is watched through a counting malloc, calloc, realloc and free
// of this program (every allocation of the process, operator new included,
// goes through them): the number of calls and the bytes of the blocks held.
// Exits 1 when a figure moved, 2 on a bad argument.
#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/corvane.h"
#include "engine/sequencer/plan_summary.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

// Heap calls of the whole process and the bytes of the blocks they hold
// (the allocator's usable sizes: exact, where the allocator's own figures
// also count the blocks it keeps cached for reuse).
uint64_t g_allocations = 0;
int64_t g_liveBytes = 0;

void *counted(void *p) {
    ++g_allocations;
    if (p) g_liveBytes += static_cast<int64_t>(malloc_usable_size(p));
    return p;
}

}  // namespace

extern "C" {
void *malloc(size_t n) { return counted(__libc_malloc(n)); }
void *calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void *aligned_alloc(size_t alignment, size_t n) { return counted(__libc_memalign(alignment, n)); }
int posix_memalign(void **out, size_t alignment, size_t n) {
    void *p = counted(__libc_memalign(alignment, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void *realloc(void *p, size_t n) {
    const int64_t before = p ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
    void *q = __libc_realloc(p, n);
    ++g_allocations;
    if (q)
        g_liveBytes += static_cast<int64_t>(malloc_usable_size(q)) - before;
    else if (n == 0)
        g_liveBytes -= before;  // realloc(p, 0) freed p
    return q;
}
void free(void *p) {
    if (p) g_liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    __libc_free(p);
}
}

namespace {

constexpr int32_t kMaxSamples = 16384;
constexpr int32_t kMaxPoints = 1001;

int64_t heapInUse() { return g_liveBytes; }

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void fillBlock(std::vector<double> &v, int32_t count, double turns);

// The host's arrays, allocated once so that the soak itself allocates
// nothing while it measures.  Every block deposited is the same tone: the
// figures watched are the engine's, not the receiver's.
struct Buffers {
    Buffers() {
        fillBlock(a, kMaxSamples, 0.01);
        fillBlock(b, kMaxSamples, 0.02);
    }
    std::vector<double> a = std::vector<double>(2 * kMaxSamples), b = std::vector<double>(2 * kMaxSamples);
    std::vector<float> trace = std::vector<float>(kMaxPoints);
    std::vector<double> locks = std::vector<double>(128);
    std::vector<double> response = std::vector<double>(101);
    std::vector<double> x = std::vector<double>(64), y = std::vector<double>(64);
    std::vector<double> sim = std::vector<double>(2 * 1024), simB = std::vector<double>(2 * 1024);
};

// A complex tone over a little noise, count samples.
void fillBlock(std::vector<double> &v, int32_t count, double turns) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    for (int32_t i = 0; i < count; ++i) {
        const double ph = 2.0 * M_PI * turns * i;
        v[2 * i] = 0.5 * std::cos(ph) + noise(rng);
        v[2 * i + 1] = 0.5 * std::sin(ph) + noise(rng);
    }
}

// Runs the engine to the end of one sweep as a host must; returns the
// blocks deposited, or -1 when the sweep did not finish within maxRequests.
int64_t sweep(Buffers &buf, int64_t maxRequests) {
    uint8_t pair = 0;
    int64_t blocks = 0;
    for (int64_t k = 0; k < maxRequests; ++k) {
        // 1: a request left pending by an earlier call; carry it out too.
        if (clickSeqMo(-1, nullptr) == 0) continue;
        int32_t seq = 0, count = 0;
        double v1 = 0.0, v2 = 0.0;
        uint8_t flag = 0;
        const int32_t code = todoSeqMo(&seq, &v1, &v2, &count, &flag);
        if (code == 0) return -1;  // no engine
        if (code == 2) pair = flag;
        if (code == 3) {
            if (count > kMaxSamples) return -1;
            AcqInfo info{};
            info.ifBand = 1;
            info.hasSecondBlock = pair;
            depositAcquisition(buf.a.data(), &info, pair ? buf.b.data() : nullptr);
            blocks += pair ? 2 : 1;
        }
        if (code == 6) getNewTraceData(buf.trace.data());
        if (clickSeqMo(seq, nullptr) == 3) return blocks;
    }
    return -1;
}

// ---- Phase 1: random protocol sequences -------------------------------------

class RandomHost {
  public:
    RandomHost(Buffers &buf, uint64_t seed) : buf_(buf), rng_(seed) {}

    void sequence() {
        startupSA(maxSamples(), pick(-2, 8));
        points_ = 137;
        const int calls = pick(10, 40);
        for (int i = 0; i < calls; ++i) call();
        terminateSA();
        purgeCurveFitResources();
    }

    int64_t peakEngineKb() const { return peakKb_; }
    int64_t sweepsCompleted() const { return sweeps_; }

  private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    double logUniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    int32_t maxSamples() { return chance(0.1) ? pick(1, 100) : pick(91, kMaxSamples); }

    double hostile(double sensible) {
        static const double kValues[] = {NAN, INFINITY, -INFINITY, -1.0, 0.0, 1e300, 5e-324};
        return chance(0.05) ? kValues[pick(0, 6)] : sensible;
    }

    void update() {
        const int32_t points = chance(0.05) ? pick(-5, 12) : pick(11, kMaxPoints - 1);
        uint8_t adjusted = 0;
        const int32_t r =
            updateSeqMo(hostile(logUniform(1e5, 2e7)), hostile(logUniform(5e3, 1e6)), points,
                        chance(0.05) ? pick(-3, 9) : pick(0, 4), chance(0.05) ? pick(-3, 9) : pick(0, 2),
                        hostile(chance(0.5) ? 2.5e6 : logUniform(1e5, 1e7)), pick(1, 4), pick(1, 4),
                        hostile(uniform(20.0, 90.0)), chance(0.5), chance(0.3), chance(0.3), chance(0.5), &adjusted);
        if (r == 0) points_ = points;
    }

    void plant() {
        const int32_t n = pick(1, 101);
        for (int32_t i = 0; i < n; ++i) buf_.response[i] = uniform(-3.0, 3.0);
        const double spacing = hostile(logUniform(100.0, 1e5));
        if (chance(0.5))
            plantDifFRV(pick(-1, 20), buf_.response.data(), n, spacing);
        else
            plantAifFRV(pick(-1, 20), pick(-1, 9), pick(-1, 9), buf_.response.data(), n, spacing);
    }

    void call() {
        switch (pick(0, 13)) {
            case 0:
                update();
                break;
            case 1:
                stopSeqMo();
                update();
                break;
            case 2:
            case 3:
            case 4:
                if (sweep(buf_, 20000) >= 0) ++sweeps_;
                break;
            case 5:
                clickSeqMo(chance(0.5) ? -1 : pick(-3, 1000), nullptr);
                break;
            case 6: {
                const int32_t n = corvane::planSummary().windowLength;
                if (n >= 1 && n <= kMaxSamples)
                    depositAcquisition(chance(0.2) ? nullptr : buf_.a.data(), nullptr, buf_.b.data());
                break;
            }
            case 7:
                if (points_ >= 0 && points_ <= kMaxPoints) getNewTraceData(buf_.trace.data());
                break;
            case 8:
                getLatestSiglockData(buf_.locks.data(), pick(-2, 128));
                break;
            case 9:
                plant();
                break;
            case 10:
                directiveMiscDiagParm(pick(-1, 17), chance(0.5) ? -1.0 : uniform(0.0, 3.0));
                break;
            case 11:
                genSimSignal(buf_.sim.data(), uniform(-1e6, 1e6), hostile(2.5e6), chance(0.5), pick(0, 1024), 1.0,
                             chance(0.5), chance(0.5) ? 0.0 : 1000.0, buf_.simB.data(), pick(0, 50));
                break;
            case 12: {
                const int32_t n = pick(1, 64);
                for (int32_t i = 0; i < n; ++i) {
                    buf_.x[i] = i;
                    buf_.y[i] = uniform(-1.0, 1.0);
                }
                performCurveFit(n, buf_.x.data(), buf_.y.data(), pick(0, 8));
                break;
            }
            default:
                stopSeqMo();
                break;
        }
        const int64_t kb = dumpDspVectorAllocInfo();
        if (kb > peakKb_) peakKb_ = kb;
    }

    Buffers &buf_;
    std::mt19937_64 rng_;
    int32_t points_ = 137;
    int64_t peakKb_ = 0;
    int64_t sweeps_ = 0;
};

bool randomSequences(Buffers &buf, int64_t sequences, uint64_t seed) {
    std::printf("phase 1: %lld random protocol sequences\n", static_cast<long long>(sequences));
    std::printf("%12s %14s %14s %12s %10s\n", "sequences", "heap in use", "engine kB", "sweeps", "seconds");
    RandomHost host(buf, seed);
    const auto t0 = std::chrono::steady_clock::now();
    int64_t baseline = 0;
    bool flat = true;
    for (int64_t s = 1; s <= sequences; ++s) {
        host.sequence();
        const int64_t held = dumpDspVectorAllocInfo(), heap = heapInUse();
        if (s == 1) baseline = heap;
        if (held != 0 || heap != baseline) flat = false;
        if (s == 1 || s % (sequences >= 10 ? sequences / 10 : 1) == 0 || s == sequences || held != 0)
            std::printf("%12lld %14lld %14lld %12lld %10.1f\n", static_cast<long long>(s), static_cast<long long>(heap),
                        static_cast<long long>(held), static_cast<long long>(host.sweepsCompleted()), secondsSince(t0));
    }
    std::printf("peak engine storage during a sequence: %lld kB; after every sequence: %s\n",
                static_cast<long long>(host.peakEngineKb()),
                flat ? "0 kB held, heap back at its first figure" : "MOVED");
    return flat;
}

// ---- Phase 2: a long run at steady settings ------------------------------

bool steadyRun(Buffers &buf, int64_t blocks) {
    std::printf("phase 2: %lld blocks at steady settings (start-up plan, signal lock and IF compensation)\n",
                static_cast<long long>(blocks));
    startupSA(4096, 3);
    for (size_t i = 0; i < buf.response.size(); ++i) buf.response[i] = 0.01 * static_cast<double>(i % 7);
    plantDifFRV(1, buf.response.data(), 41, 5000.0);
    plantAifFRV(2, 1, 3, buf.response.data(), 41, 5000.0);
    updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 1, 0, 0, 1, nullptr);
    int64_t done = sweep(buf, 1000000);
    bool flat = done > 0;
    const int64_t kb0 = dumpDspVectorAllocInfo(), heap0 = heapInUse();
    const uint64_t alloc0 = g_allocations;
    std::printf("%12s %10s %14s %14s %16s %10s\n", "blocks", "sweeps", "engine kB", "heap in use", "allocations",
                "seconds");
    std::printf("%12lld %10d %14lld %14lld %16s %10s\n", static_cast<long long>(done), 1, static_cast<long long>(kb0),
                static_cast<long long>(heap0), "(first sweep)", "");
    const auto t0 = std::chrono::steady_clock::now();
    int64_t sweeps = 1, nextReport = blocks / 10;
    while (flat && done < blocks) {
        const int64_t b = sweep(buf, 1000000);
        if (b <= 0) flat = false;
        done += b;
        ++sweeps;
        const int64_t kb = dumpDspVectorAllocInfo(), heap = heapInUse();
        const uint64_t allocs = g_allocations - alloc0;
        if (kb != kb0 || heap != heap0 || allocs != 0) flat = false;
        if (done >= nextReport || done >= blocks || !flat) {
            std::printf("%12lld %10lld %14lld %14lld %16llu %10.1f\n", static_cast<long long>(done),
                        static_cast<long long>(sweeps), static_cast<long long>(kb), static_cast<long long>(heap),
                        static_cast<unsigned long long>(allocs), secondsSince(t0));
            nextReport += blocks / 10;
        }
    }
    terminateSA();
    // The last trace, as a check that the sweeps measured the tone: its
    // peak (about -6 dB for the tone of amplitude 0.5) and where it is.
    int32_t peak = 0;
    for (int32_t i = 1; i < 137; ++i)
        if (buf.trace[i] > buf.trace[peak]) peak = i;
    std::printf("last trace: peak %.2f dB at point %d of 137\n", buf.trace[peak], peak);
    std::printf("after the first sweep: %s\n", flat ? "engine storage, heap in use and allocations flat" : "MOVED");
    return flat;
}

bool parse(const char *text, int64_t &out) {
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!end || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    int64_t sequences = 100000, blocks = 1000000, seed = 1;
    if (argc > 4 || (argc > 1 && !parse(argv[1], sequences)) || (argc > 2 && !parse(argv[2], blocks)) ||
        (argc > 3 && !parse(argv[3], seed))) {
        std::fprintf(stderr, "usage: corvane-soak [sequences] [blocks] [seed]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines as they come, also into a file
    Buffers buf;
    bool ok = true;
    if (sequences > 0) ok = randomSequences(buf, sequences, static_cast<uint64_t>(seed)) && ok;
    if (blocks > 0) ok = steadyRun(buf, blocks) && ok;
    return ok ? 0 : 1;
}
