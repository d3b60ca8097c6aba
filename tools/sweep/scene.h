// The simulated receiver: what the antenna sees and how the receiver turns it
// into complex baseband samples for one tune.  Two scenes: tones over a noise
// floor synthesised per capture from a fixed seed, or a wideband complex
// recording mixed to each tune and resampled to the requested rate.
#ifndef CORVANE_SWEEP_SCENE_H
#define CORVANE_SWEEP_SCENE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sweep {

class Scene {
  public:
    virtual ~Scene() = default;
    // Fills iq with count complex samples (re, im interleaved) taken at
    // sampleRateHz with the receiver tuned to tuneHz (absolute frequency).
    // Levels are relative to a full-scale complex sample (0 dBFS: |x| = 1).
    virtual void capture(double tuneHz, double sampleRateHz, int32_t count, double *iq) = 0;
};

struct Tone {
    double frequencyHz;  // absolute
    double levelDbfs;    // 20 log10 of the complex amplitude
};

// Deterministic source of normal deviates (xoshiro256** with Box-Muller), so
// the same seed gives the same samples on every machine.
class Gaussian {
  public:
    explicit Gaussian(uint64_t seed);
    double next();
    double uniform();  // [0, 1)

  private:
    uint64_t s_[4];
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

// Tones with random start phases per capture plus white complex noise of the
// given density (dBFS per Hz: the trace shows density + 10 log10(noise
// bandwidth of the analysis)).  No noise when the density is below -400.
class ToneScene : public Scene {
  public:
    ToneScene(std::vector<Tone> tones, double noiseDensityDbfsPerHz, uint64_t seed);
    void capture(double tuneHz, double sampleRateHz, int32_t count, double *iq) override;

  private:
    std::vector<Tone> tones_;
    double noiseDensity_;
    Gaussian rng_;
};

// A complex recording taken at recordingRateHz with its centre at
// recordingCentreHz.  Each capture mixes the recording to the tune, resamples
// it with the library's multi-stage resampler and moves on through the
// recording, wrapping at its end.
class RecordingScene : public Scene {
  public:
    // Throws std::runtime_error with a readable message when the file cannot
    // be read or holds no usable complex vector.
    RecordingScene(const std::string &path, double recordingCentreHz);
    ~RecordingScene() override;
    void capture(double tuneHz, double sampleRateHz, int32_t count, double *iq) override;
    double rateHz() const { return rate_; }
    int64_t samples() const { return static_cast<int64_t>(iq_.size() / 2); }

  private:
    std::vector<double> iq_;
    double rate_ = 0.0;
    double centre_ = 0.0;
    int64_t readPos_ = 0;
    struct Resampler;
    std::unique_ptr<Resampler> rs_;
};

}  // namespace sweep

#endif
