// libFuzzer target for the engine's host protocol: the input is decoded into
// a sequence of export calls (start-up with any sizes, updateSeqMo with any
// values, clickSeqMo with right and wrong numbers and -1, todoSeqMo,
// deposits with any AcqInfo and any of the block pointers, trace and
// signal-lock reads, planting with any ids, bands, counts and spacings,
// diagnostic parameters, stopSeqMo, terminateSA, the curve fit and the
// simulated signal, plus stretches of a well-behaved host loop so that
// whole sweeps are reached), and every call is checked:
//   - no crash (AddressSanitizer, UndefinedBehaviorSanitizer) and no hang:
//     every clickSeqMo(-1) returns after a bounded pass, and the whole
//     input runs under libFuzzer's -timeout;
//   - nothing is written outside the arrays handed over (guard elements
//     after every output array, exact-size allocations for ASan) and the
//     arrays given to be read are unchanged;
//   - every trace value written is finite and within [-500, 500], at an
//     index below the numPoints the host configured;
//   - the request the engine posts is one of its codes, with a sample count
//     of 1 ... maxSamples and finite values.
//
// Sizes the fuzzer bounds to keep its memory and time sane (the engine
// sees every other value as decoded): maxSamples is folded into
// 1 ... 16384 (windows, blocks and transforms grow with it, and a call
// must stay well inside libFuzzer's timeout under the sanitizers);
// array counts of planting, curve fit and signal calls above a few
// thousand are folded into range (the host cannot hand over more than it
// holds); numPoints above 16384 is folded into 0 ... 16384 (a sweep of the
// 2^20 points that larger counts are clamped to takes seconds under the
// sanitizers; the unit tests plan those).  A trace buffer holds exactly
// the numPoints in force; the stretches of host loop serve at most 512
// requests per input.  A deposited block holds exactly the samples the plan
// asks for: the engine copies that many from every block it takes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/corvane.h"
#include "engine/sequencer/plan_summary.h"
#include "fuzz/fuzz_input.h"
#include "platform/alloc_layer.h"
#include "platform/rand15.h"

namespace {

using fuzz::Guarded;
using fuzz::require;

constexpr int32_t kMaxSamplesLimit = 16384;
constexpr int32_t kMaxResponse = 4096;
constexpr int32_t kMaxSiglockBuffer = 4096;
constexpr int32_t kMaxPoints = 16384;
constexpr int kMaxOps = 256;

// What a host knows of the engine it drives.
struct Host {
    bool engine = false;     // startupSA returned an engine
    int32_t maxSamples = 0;  // as passed to startupSA
    int32_t hostPoints = 0;  // numPoints in force: 137 after start-up, then each accepted update
    int32_t lastSeq = 0;     // the sequence number todoSeqMo reported last
    uint8_t paired = 0;      // the last tune request covered two steps
    bool starved = false;    // engine vector storage is being refused
    int driveBudget = 512;   // requests the host loop may still serve in this input
};

int32_t foldMaxSamples(int32_t v) {
    if (v >= 1 && v <= kMaxSamplesLimit) return v;
    return 1 + static_cast<int32_t>(static_cast<uint32_t>(v) % kMaxSamplesLimit);
}

// The samples per block the plan asks for (the count of request 3), or 1
// without an engine.
int32_t plannedSamples() {
    const corvane::PlanSummary p = corvane::planSummary();
    return p.valid && p.windowLength > 0 ? p.windowLength : 1;
}

// A block of n complex samples in one of a few forms: silence, a tone, raw
// values from the input, values sprinkled with NaN and infinities, huge
// values, or noise.
std::vector<double> block(fuzz::Input &in, int32_t n) {
    const uint8_t form = in.byte();
    std::vector<double> v(2 * static_cast<size_t>(n > 0 ? n : 1), 0.0);
    const double amp = in.f64();
    uint32_t lcg = 12345u + form;
    for (size_t i = 0; i < v.size(); i += 2) {
        const double t = static_cast<double>(i / 2);
        switch (form % 6) {
            case 0:
                break;
            case 1:
                v[i] = amp * std::cos(0.37 * t);
                v[i + 1] = amp * std::sin(0.37 * t);
                break;
            case 2:
                v[i] = in.done() ? 0.25 : in.f64();
                v[i + 1] = in.done() ? -0.25 : in.f64();
                break;
            case 3:
                v[i] = (i % 7 == 0) ? fuzz::kNaN : (i % 11 == 0 ? fuzz::kInf : 0.5);
                v[i + 1] = (i % 13 == 0) ? -fuzz::kInf : 0.5;
                break;
            case 4:
                v[i] = (i & 2) ? 1e300 : -1e300;
                v[i + 1] = DBL_MAX;
                break;
            default:
                lcg = lcg * 1103515245u + 12345u;
                v[i] = ((lcg >> 16) & 0x7FFF) / 32768.0 - 0.5;
                lcg = lcg * 1103515245u + 12345u;
                v[i + 1] = ((lcg >> 16) & 0x7FFF) / 32768.0 - 0.5;
                break;
        }
    }
    return v;
}

AcqInfo acqInfo(fuzz::Input &in) {
    AcqInfo a;
    a.ifBand = in.i32();
    a.reserved1 = in.i32();
    a.ifMirror = in.i32();
    a.spectrumInverted = in.i32();
    a.hasSecondBlock = in.i32();
    a.reserved2 = in.i32();
    a.ifOffset1 = in.f64();
    a.ifOffset2 = in.f64();
    return a;
}

// The request in force must be one the engine posts, with sane values.
void checkTodo(Host &h) {
    int32_t seq = -7, count = -7;
    double v1 = 0.0, v2 = 0.0;
    uint8_t flag = 0;
    const int32_t code = todoSeqMo(&seq, &v1, &v2, &count, &flag);
    require(code == 0 || code == 1 || code == 2 || code == 3 || code == 5 || code == 6);
    require(seq >= 0);
    if (!h.engine) require(code == 0 && seq == 0);
    if (code == 2) {
        require(std::isfinite(v1) && flag <= 1);
        if (flag) require(std::isfinite(v2));
        h.paired = flag;
    }
    if (code == 3) {
        require(count >= 1 && count <= h.maxSamples);
        require(std::isfinite(v1) && v1 > 0.0 && flag == 1);
    }
    if (code != 0) h.lastSeq = seq;
}

void readTrace(Host &h, bool null) {
    if (null) {
        require(getNewTraceData(nullptr) == 0);
        return;
    }
    Guarded<float> trace(h.hostPoints > 0 ? static_cast<size_t>(h.hostPoints) : 0);
    const int32_t n = getNewTraceData(trace.data());
    require(trace.guardsIntact());
    require(n >= 0);
    if (!h.engine) require(n == 0);
    require(trace.written() <= static_cast<size_t>(n));
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace.untouched(i)) continue;
        require(std::isfinite(trace[i]) && trace[i] >= -500.0f && trace[i] <= 500.0f);
    }
}

void readSiglock(fuzz::Input &in, const Host &h) {
    const int32_t max = in.i32();
    const int32_t size = max < 0 ? 0 : (max < kMaxSiglockBuffer ? max : kMaxSiglockBuffer);
    Guarded<double> out(static_cast<size_t>(size));
    const int32_t n = getLatestSiglockData(out.data(), max);
    require(out.guardsIntact());
    require(n >= 0);
    if (!h.engine) require(n == 0 && out.written() == 0);
    for (size_t i = 0; i < out.size(); ++i)
        if (!out.untouched(i)) require(std::isfinite(out[i]));
    require(getLatestSiglockData(nullptr, max) == 0);
}

// Deposits with any pointers and any record; blocks hold the planned count.
void deposit(fuzz::Input &in) {
    const uint8_t which = in.byte();
    const int32_t n = plannedSamples();
    const std::vector<double> a = block(in, n), b = block(in, n);
    const std::vector<double> a0 = a, b0 = b;
    const AcqInfo info = acqInfo(in);
    const AcqInfo info0 = info;
    const int32_t r = depositAcquisition((which & 1) ? nullptr : a.data(), (which & 2) ? nullptr : &info,
                                         (which & 4) ? nullptr : b.data());
    require(r == 0 || r == 1);
    require(std::memcmp(a.data(), a0.data(), a.size() * 8) == 0);
    require(std::memcmp(b.data(), b0.data(), b.size() * 8) == 0);
    require(std::memcmp(&info, &info0, sizeof info) == 0);
    if (which & 3) require(r == 0);
}

void plant(fuzz::Input &in, bool aif) {
    const int32_t id = in.i32();
    const int32_t band = aif ? in.i32() : 0;
    const int32_t lastBand = aif ? in.i32() : 0;
    const int32_t count = in.count(kMaxResponse);
    const double spacing = in.f64();
    const bool null = in.byte() & 1;
    const std::vector<double> values = fuzz::doubles(in, count > 0 ? count : 1);
    const std::vector<double> values0 = values;
    if (aif)
        plantAifFRV(id, band, lastBand, null ? nullptr : values.data(), count, spacing);
    else
        plantDifFRV(id, null ? nullptr : values.data(), count, spacing);
    require(std::memcmp(values.data(), values0.data(), values.size() * 8) == 0);
}

void update(fuzz::Input &in, Host &h) {
    const double span = in.f64();
    const double rbw = in.f64();
    const int32_t points = in.count(kMaxPoints);
    const int32_t detector = in.i32();
    const int32_t averageType = in.i32();
    const double rate = in.f64();
    const int32_t acqPerStep = in.i32();
    const int32_t averageCount = in.i32();
    const double usable = in.f64();
    const uint8_t flags = in.byte();
    uint8_t adjusted = 7;
    const int32_t r =
        updateSeqMo(span, rbw, points, detector, averageType, rate, acqPerStep, averageCount, usable, flags & 1,
                    (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1, (flags & 16) ? nullptr : &adjusted);
    require(r == 0 || r == 1);
    if (!(flags & 16)) require(adjusted <= 1);
    if (!h.engine) require(r == 1);
    if (r == 0) h.hostPoints = points;
}

void click(fuzz::Input &in, Host &h) {
    const uint8_t how = in.byte();
    int32_t n;
    switch (how % 5) {
        case 0:
            n = -1;
            break;
        case 1:
            n = h.lastSeq;
            break;
        case 2:
            n = h.lastSeq + 1;
            break;
        case 3:
            n = h.lastSeq - 1;
            break;
        default:
            n = in.i32();
            break;
    }
    uint8_t adjusted = 7;
    const int32_t r = clickSeqMo(n, (how & 8) ? nullptr : &adjusted);
    require(r >= 0 && r <= 3);
    if (!(how & 8)) require(adjusted <= 1);
    if (!h.engine) require(r == 1);
}

// A stretch of the host loop as an application must drive it: run to the
// next request, carry it out, acknowledge it.
void drive(fuzz::Input &in, Host &h) {
    const int requests = 1 + in.byte() % 64;
    const uint8_t form = in.byte();
    // The budget bounds the processing one input can ask for (a few hundred
    // blocks), so that an input stays well inside the timeout.
    for (int i = 0, clicks = 0; i < requests && clicks < 4 * requests && h.driveBudget > 0; ++clicks) {
        const int32_t r = clickSeqMo(-1, nullptr);
        require(r >= 0 && r <= 3);
        if (r == 0) continue;  // the sweep ended: the next click starts one
        checkTodo(h);
        int32_t seq = 0, count = 0;
        double v1 = 0.0, v2 = 0.0;
        uint8_t flag = 0;
        const int32_t code = todoSeqMo(&seq, &v1, &v2, &count, &flag);
        if (code == 0) return;  // no engine
        ++i;
        --h.driveBudget;
        if (code == 3) {
            fuzz::Input quiet(&form, 1);
            const std::vector<double> a = block(quiet, count), b = block(quiet, count);
            AcqInfo info{};
            info.ifBand = 1;
            info.hasSecondBlock = h.paired;
            const int32_t taken = depositAcquisition(a.data(), &info, h.paired ? b.data() : nullptr);
            require(taken == 1 || h.starved);
        } else if (code == 6) {
            readTrace(h, false);
        }
        // Without storage for the block the acknowledgement is refused.
        const int32_t ack = clickSeqMo(seq, nullptr);
        require(ack == 0 || ack == 3 || (h.starved && ack == 1));
    }
}

void curveFit(fuzz::Input &in) {
    const int32_t count = in.count(256);
    const int32_t order = in.count(16);
    const std::vector<double> x = fuzz::doubles(in, count > 0 ? count : 1);
    const std::vector<double> y = fuzz::doubles(in, count > 0 ? count : 1);
    performCurveFit(count, x.data(), y.data(), order);
    Guarded<double> c(order >= 0 ? static_cast<size_t>(order) + 1 : 0);
    // Only the current fit's order is known here: read the centre alone
    // unless this call set the fit.
    coefficientsOfCurveFit(nullptr, count > 0 && order >= 0 ? c.data() : nullptr);
    require(c.guardsIntact());
    (void)responseOfCurveFit(in.f64());
}

void simSignal(fuzz::Input &in) {
    const int32_t count = in.count(4096);
    const double frequency = in.f64(), rate = in.f64(), amplitude = in.f64(), offset = in.f64();
    const uint8_t flags = in.byte();
    const int32_t burst = in.i32();
    const size_t layout = count > 0 ? static_cast<size_t>(count) * ((flags & 1) ? 2 : 1) : 0;
    Guarded<double> a(layout), b(layout);
    genSimSignal(a.data(), frequency, rate, flags & 1, count, amplitude, (flags >> 1) & 1, offset, b.data(), burst);
    require(a.guardsIntact() && b.guardsIntact());
}

void startup(fuzz::Input &in, Host &h) {
    const int32_t maxSamples = foldMaxSamples(in.i32());
    const int32_t bands = in.i32();
    const Host before = h;
    h = Host();
    h.starved = before.starved;
    h.driveBudget = before.driveBudget;
    h.engine = startupSA(maxSamples, bands) != nullptr;
    h.maxSamples = maxSamples;
    h.hostPoints = 137;
    if (h.engine) {
        int32_t steps = -1;
        require(diagCheckConfig(&steps) == steps && steps >= 1);
    }
}

void runOp(uint8_t op, fuzz::Input &in, Host &h) {
    switch (op % 22) {
        case 0:
            startup(in, h);
            break;
        case 1:
            terminateSA();
            h.engine = false;
            break;
        case 2:
            update(in, h);
            break;
        case 3:
        case 4:
            click(in, h);
            break;
        case 5: {
            const uint8_t nulls = in.byte();
            int32_t seq, count;
            double v1, v2;
            uint8_t flag;
            todoSeqMo((nulls & 1) ? nullptr : &seq, (nulls & 2) ? nullptr : &v1, (nulls & 4) ? nullptr : &v2,
                      (nulls & 8) ? nullptr : &count, (nulls & 16) ? nullptr : &flag);
            break;
        }
        case 6:
            deposit(in);
            break;
        case 7:
            readTrace(h, in.byte() == 0xFF);
            break;
        case 8:
            readSiglock(in, h);
            break;
        case 9:
            plant(in, false);
            break;
        case 10:
            plant(in, true);
            break;
        case 11: {
            const int32_t index = in.i32();
            require(directiveMiscDiagParm(index, in.f64()) == index);
            break;
        }
        case 12:
            require(stopSeqMo() == 0);
            break;
        case 13: {
            int32_t steps = -1;
            const int32_t n = diagCheckConfig((in.byte() & 1) ? nullptr : &steps);
            require(n >= 0 && (!h.engine || n >= 1));
            require(dumpDspVectorAllocInfo() >= 0);
            break;
        }
        case 14:
            curveFit(in);
            break;
        case 15:
            simSignal(in);
            break;
        case 16: {
            // The memory probe, with limits the fuzzer's memory allows.
            const int32_t limit = in.i32() % 4096;
            int32_t kb = -1;
            require(testApproxKbytesAvailable(limit, &kb) >= 0 && kb >= 0);
            break;
        }
        case 17: {
            // The next call runs short of engine vector storage after a few
            // allocations.
            plat::layer_fail_after(in.byte() % 16);
            h.starved = true;
            const uint8_t next = in.byte() % 22;
            runOp(next == 17 ? 19 : next, in, h);
            h.starved = false;
            plat::layer_reset();
            break;
        }
        case 18:
            setDebugLevelSA(in.byte() & 1);
            break;
        default:
            drive(in, h);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    plat::rand15_seed(1);
    fuzz::Input in(data, size);
    Host h;
    for (int op = 0; op < kMaxOps && !in.done(); ++op) {
        runOp(in.byte(), in, h);
        checkTodo(h);
    }
    // Every input starts from a process without an engine.
    terminateSA();
    purgeCurveFitResources();
    setDebugLevelSA(0);
    plat::layer_reset();
    return 0;
}
