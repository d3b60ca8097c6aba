/*
 * Produces the complex baseband samples of one tune at a time, either synthesised or taken from a
 * recording. ToneScene sums rotating phasors and adds noise, drawing phases and noise from one
 * generator, so its output depends on the captures made before. RecordingScene loads its file on
 * construction; each capture then mixes blocks down to the tune, resamples them and leaves the
 * read position where the next capture carries on.
 */
#include "tools/sweep/scene.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "dsp/verira.h"

namespace sweep {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Steps x by an odd constant and returns a one-to-one scramble of it, so the four words drawn for
// a Gaussian's state differ. The state therefore cannot be all zero, which the generator could not
// leave.
uint64_t splitmix(uint64_t &x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie in 1 .. 63, since a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Gaussian::Gaussian(uint64_t seed) {
    for (uint64_t &w : s_) w = splitmix(seed);
}

double Gaussian::uniform() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes below; the order of these updates is part of the sequence.
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
    // and rounding cannot reach 1.
    return static_cast<double>(result >> 11) * 0x1.0p-53;
}

double Gaussian::next() {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // A zero draw is repeated because its logarithm is minus infinity.
    double u1 = uniform();
    while (u1 <= 0.0) u1 = uniform();
    const double u2 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(kTwoPi * u2);
    hasSpare_ = true;
    return r * std::cos(kTwoPi * u2);
}

ToneScene::ToneScene(std::vector<Tone> tones, double noiseDensityDbfsPerHz, uint64_t seed)
    : tones_(std::move(tones)), noiseDensity_(noiseDensityDbfsPerHz), rng_(seed) {}

void ToneScene::capture(double tuneHz, double sampleRateHz, int32_t count, double *iq) {
    for (int32_t i = 0; i < 2 * count; ++i) iq[i] = 0.0;
    for (const Tone &t : tones_) {
        const double f = t.frequencyHz - tuneHz;
        // Drawn before the band test, so a tone outside the band uses up a draw too and the random
        // sequence does not shift with the tuning.
        const double phase0 = kTwoPi * rng_.uniform();
        // Beyond the receiver's Nyquist band the anti-alias filter removes it.
        if (std::fabs(f) >= 0.5 * sampleRateHz) continue;
        const double a = std::pow(10.0, t.levelDbfs / 20.0);
        const double w = kTwoPi * f / sampleRateHz;
        for (int32_t n = 0; n < count; ++n) {
            const double ph = phase0 + w * n;
            iq[2 * n] += a * std::cos(ph);
            iq[2 * n + 1] += a * std::sin(ph);
        }
    }
    // For example, -100 dBFS per Hz at 2.5 MHz gives a total power of 2.5e-4, so 1.25e-4 for each
    // component and a sigma of about 0.0112.
    if (noiseDensity_ > -400.0) {
        // Total noise power N0 * fs, split evenly over I and Q.
        const double sigma = std::sqrt(std::pow(10.0, noiseDensity_ / 10.0) * sampleRateHz * 0.5);
        for (int32_t i = 0; i < 2 * count; ++i) iq[i] += sigma * rng_.next();
    }
}

// Owns the library's resampler objects. The initial ratio of 0 matches no real rate ratio, so the
// first capture sets up the coefficients.
struct RecordingScene::Resampler {
    dsph_rsmp_coef coef;
    dsph_rsmp_state state;
    dsp_vec out, work;
    double ratio = 0.0;
    Resampler() {
        dsph_rsmp_coef_init(&coef);
        dsph_rsmp_state_init(&state);
        dsp_init(&out);
        dsp_init(&work);
    }
    ~Resampler() {
        dsp_destroy(&out);
        dsp_destroy(&work);
        dsph_rsmp_state_destroy(&state);
        dsph_rsmp_coef_destroy(&coef);
    }
};

RecordingScene::RecordingScene(const std::string &path, double recordingCentreHz)
    : centre_(recordingCentreHz), rs_(std::make_unique<Resampler>()) {
    FILE *f = dspf_fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open recording '" + path + "'");
    dsp_vec v;
    dsp_init(&v);
    const int32_t r = dspf_fread(&v, f);
    dspf_fclose(f);
    // A failed check is noted here and thrown only after dsp_destroy has released v.
    std::string problem;
    if (r < 0)
        problem = "is not a valid vector file";
    else if (r == 0 || v.points < 1)
        problem = "holds no samples";
    else if (!v.complex)
        problem = "is not complex (a recording holds complex baseband samples)";
    else if (!(v.delta > 0.0) || !std::isfinite(v.delta))
        problem = "has no valid sample spacing (delta must be 1 / sample rate)";
    if (problem.empty()) {
        iq_.assign(v.data, v.data + 2 * static_cast<size_t>(v.points));
        rate_ = 1.0 / v.delta;
    }
    dsp_destroy(&v);
    if (!problem.empty()) throw std::runtime_error("recording '" + path + "' " + problem);
    if (dsph_rsmp_coef_alloc(&rs_->coef, 0) != 0) throw std::runtime_error("cannot build the resampler");
}

// Defined here because unique_ptr needs the complete Resampler type to delete it.
RecordingScene::~RecordingScene() = default;

void RecordingScene::capture(double tuneHz, double sampleRateHz, int32_t count, double *iq) {
    // Input samples per output sample: a 10 MHz recording captured at 2.5 MHz gives 4.
    const double ratio = rate_ / sampleRateHz;
    if (ratio != rs_->ratio) {
        dsph_rsmp_coef_setup(&rs_->coef, ratio, 0, 0);
        dsph_rsmp_state_alloc(&rs_->coef, &rs_->state, 1);
        rs_->ratio = ratio;
    }
    // Every capture starts a fresh stream: the resampler drops its own
    // start-up transient before it hands out samples.
    dsph_rsmp_state_reset(&rs_->coef, &rs_->state);

    const int64_t total = samples();
    const double w = -kTwoPi * (tuneHz - centre_) / rate_;
    constexpr int32_t kBlock = 4096;
    std::vector<double> block(2 * kBlock);
    int32_t have = 0;
    // Enough input for the outputs and the transient, with a margin; the
    // bound keeps a degenerate ratio from looping for ever.
    const int64_t maxBlocks = 4 + static_cast<int64_t>((count + 200.0) * std::max(ratio, 1.0) / kBlock) * 2;
    // For 4096 samples at ratio 4 the bound is 12 blocks, where 4 would cover the outputs alone.
    for (int64_t b = 0; b < maxBlocks && have < count; ++b) {
        for (int32_t n = 0; n < kBlock; ++n) {
            const int64_t m = (readPos_ + n) % total;
            const double re = iq_[2 * m], im = iq_[2 * m + 1];
            const double ph = w * static_cast<double>(readPos_ + n);
            const double c = std::cos(ph), s = std::sin(ph);
            block[2 * n] = re * c - im * s;
            block[2 * n + 1] = re * s + im * c;
        }
        // Moves on by whole blocks, so resampled output beyond count is dropped and not given to
        // the next capture.
        readPos_ = (readPos_ + kBlock) % total;
        dsp_vec in;
        dsp_init(&in);
        // Only borrows the block's memory, so in must not be passed to dsp_destroy.
        in.data = block.data();
        in.points = kBlock;
        in.complex = 1;
        in.delta = 1.0 / rate_;
        rs_->out.points = static_cast<int32_t>(kBlock / ratio) + 2;
        if (dsph_rsmp(&in, &rs_->out, &rs_->work, &rs_->coef, &rs_->state) != 0) break;
        for (int32_t i = 0; i < rs_->out.points && have < count; ++i, ++have) {
            iq[2 * have] = rs_->out.data[2 * i];
            iq[2 * have + 1] = rs_->out.data[2 * i + 1];
        }
    }
    // Reached with have below count when the resampler fails or the block bound runs out; the rest
    // is silence.
    for (int32_t i = have; i < count; ++i) iq[2 * i] = iq[2 * i + 1] = 0.0;
}

}  // namespace sweep
