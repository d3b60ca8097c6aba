// A host for the engine's tests: runs sweeps through the exports as a
// measurement application does, with an ideal receiver that sees one complex
// tone (nothing outside its Nyquist band), and records what it saw.
#ifndef VERIRA_TESTS_ENGINE_HOST_H
#define VERIRA_TESTS_ENGINE_HOST_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/corvane.h"

namespace vt {

struct Request {
    int32_t code, seq;
    double v1, v2;
    int32_t count;
    uint8_t flag;
};

inline Request todo() {
    Request r{};
    r.v1 = r.v2 = -1.0;
    r.count = -1;
    r.flag = 9;
    r.code = todoSeqMo(&r.seq, &r.v1, &r.v2, &r.count, &r.flag);
    return r;
}

// Adds a tone of amplitude a at f Hz from the tuned frequency, sampled at
// rate, to a block of n complex samples; nothing when it lies outside
// +-rate/2 (the receiver's anti-alias filter).
inline void addTone(std::vector<double> &block, int32_t n, double rate, double f, double a) {
    if (!(std::fabs(f) < 0.5 * rate)) return;
    const double w = 2.0 * 3.14159265358979323846 * f / rate;
    for (int32_t i = 0; i < n; ++i) {
        block[2 * i] += a * std::cos(w * i);
        block[2 * i + 1] += a * std::sin(w * i);
    }
}

// A block of n complex samples holding only that tone.
inline void tone(std::vector<double> &block, int32_t n, double rate, double f, double a) {
    block.assign(2 * static_cast<size_t>(n), 0.0);
    addTone(block, n, rate, f, a);
}

struct HostTone {
    double hz;  // relative to the span centre
    double amplitude;
};

struct Host {
    double toneHz = 0.0;  // relative to the span centre
    double amplitude = 0.0;
    std::vector<HostTone> moreTones;     // further tones of the scene
    std::function<void()> onTraceReady;  // called after each trace read
    AcqInfo info{};                      // sent with every deposit (hasSecondBlock follows the tune)
    std::vector<Request> requests;
    std::vector<double> tunes;
    std::vector<int32_t> chunks;  // new points per request 6
    std::vector<float> trace = std::vector<float>(2048, -1234.0f);
    int32_t blocksDeposited = 0;
    int32_t depositsRefused = 0;
    uint8_t adjusted = 0;

    // One sweep; false when the engine refused an acknowledgement or the
    // sweep did not complete within maxRequests passes.
    bool sweep(int64_t maxRequests = 100000) {
        double t1 = 0.0, t2 = 0.0;
        bool pair = false;
        std::vector<double> a, b;
        for (int64_t k = 0; k < maxRequests; ++k) {
            if (clickSeqMo(-1, &adjusted) != 2) continue;
            const Request q = todo();
            requests.push_back(q);
            if (q.code == 2) {
                t1 = q.v1;
                t2 = q.v2;
                pair = q.flag != 0;
                tunes.push_back(t1);
                if (pair) tunes.push_back(t2);
            } else if (q.code == 3) {
                tone(a, q.count, q.v1, toneHz - t1, amplitude);
                if (pair) tone(b, q.count, q.v1, toneHz - t2, amplitude);
                for (const HostTone &t : moreTones) {
                    addTone(a, q.count, q.v1, t.hz - t1, t.amplitude);
                    if (pair) addTone(b, q.count, q.v1, t.hz - t2, t.amplitude);
                }
                AcqInfo i = info;
                i.hasSecondBlock = pair;
                if (!depositAcquisition(a.data(), &i, pair ? b.data() : nullptr)) ++depositsRefused;
                blocksDeposited += pair ? 2 : 1;
            } else if (q.code == 6) {
                chunks.push_back(getNewTraceData(trace.data()));
                if (onTraceReady) onTraceReady();
            }
            const int32_t ack = clickSeqMo(q.seq, &adjusted);
            if (ack == 1) return false;
            if (ack == 3) return true;
        }
        return false;
    }
};

}  // namespace vt

#endif
