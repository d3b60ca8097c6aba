// The engine window table: 13 windows (index = windowIndex), each with its
// bandwidths at 3.01, 6.02 and 60 dB (bins), coherent gain, noise bandwidth
// and normalised frequency-domain shape (257 points, "TabWinFdSha").  An
// entry is computed on first use (three 16384-point transforms), and the
// table outlives single engine objects: only release() empties it.
//
//   index  window             source
//   0..5   Uniform, Bartlett, Hann, Hamming, Blackman, Blackman_Harris4
//                             dsp kinds 0, 1, 2, 3, 4, 6
//   6      Gaussian           engine family 9 (shape of the WindowSpec)
//   7, 8   Gausstop, Flattop  dsp kinds 7, 9
//   9..11  Kaiser70/90/110    dsp kinds 14, 16, 18
//   12     Kaiser             engine family 10 (shape of the WindowSpec)
#ifndef CORVANE_PIPELINE_WINDOW_TABLE_H
#define CORVANE_PIPELINE_WINDOW_TABLE_H

#include <cstdint>

namespace corvane {

class DspVector;

constexpr int32_t kWindowEntries = 13;
constexpr int32_t kShapePoints = 257;

struct WindowSource {
    int32_t dspKind;  // -1: engine family
    int32_t family;   // engine family, 15 for dsp kinds
};

// Source of a table index; indices outside 0 ... 12 are family 15 (none).
WindowSource windowSource(int32_t index);

struct WindowEntry {
    double bw3 = 1.0;
    double bw6 = 1.0;
    double bw60 = 1.0;
    double coherentGain = 1.0;
    double enbw = 1.0;
    bool computed = false;
    DspVector *shape = nullptr;  // owned
};

class WindowTable {
  public:
    static constexpr int32_t kAll = 13;

    static WindowTable &instance();

    // Computes entry index (kAll: every entry); computed entries are skipped
    // and indices outside 0 ... 13 ignored.  dsp's scratch memory is held
    // for the duration.  An entry whose 3.01 dB measurement gives no
    // bandwidth keeps the uncomputed figures (1.0) and is tried again later.
    void compute(int32_t index);
    // The entry (null outside 0 ... 12).
    const WindowEntry *entry(int32_t index) const;
    // Destroys every shape vector; the figures go back to 1.0, uncomputed.
    void release();

  private:
    WindowTable() = default;
    void computeOne(int32_t index);
    WindowEntry entries_[kWindowEntries];
};

}  // namespace corvane

#endif
