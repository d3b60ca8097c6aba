// Resampling throughput and quality of the multi-stage resampler beside
// libsamplerate's fastest band-limited converter (SRC_SINC_FASTEST), in the
// same run.
//
// Throughput: 2^20 real or complex samples at ratios (input rate / output
// rate) 4, 2, 1.5, 0.75 and 48000/44100, converted in one call and streamed
// in blocks of 4096; items are input samples.  After the runs a table pairs
// each case of ours with libsamplerate's and gives the throughput ratio.
//
// Quality (printed first, same tone signals for both): cosine tones placed
// on analysis bins of the output, a Kaiser-windowed FFT of a steady-state
// output segment, and per ratio
//   ripple    max - min gain (dB) of tones up to 0.4 of the output rate (0.4
//             of the input rate when converting up),
//   spur      worst power besides the tone, dBc, over those tones (images,
//             interpolation error): within that band, and up to the
//             output's Nyquist frequency,
//   stopband  worst attenuation (dB) of tones above 0.6 of the output rate,
//             whose aliases land in that band (only where such tones fit
//             below the input's Nyquist frequency).
// libsamplerate works in 32-bit floats, ours in doubles.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dsp/verira.h"

namespace {

constexpr int kSamples = 1 << 20;
constexpr int kBlock = 4096;
const double kRatios[] = {4.0, 2.0, 1.5, 0.75, 48000.0 / 44100.0};
const char *const kRatioNames[] = {"4", "2", "1.5", "0.75", "48k/44.1k"};
constexpr int kRatioCount = 5;

std::vector<double> test_signal(int n, bool complex) {
    // A deterministic mix of tones and a little wide-band content.
    std::vector<double> x(static_cast<size_t>(n) * (complex ? 2 : 1));
    unsigned r = 12345u;
    for (int i = 0; i < n; ++i) {
        r = r * 1103515245u + 12345u;
        const double nz = (static_cast<double>((r >> 8) & 0xffff) / 65536.0 - 0.5) * 0.1;
        const double a = 0.4 * std::sin(0.013 * i) + 0.3 * std::sin(0.21 * i) + nz;
        if (complex) {
            x[2 * i] = a;
            x[2 * i + 1] = 0.4 * std::cos(0.013 * i) - 0.2 * std::sin(0.37 * i) + nz;
        } else {
            x[i] = a;
        }
    }
    return x;
}

// ---- Ours ---------------------------------------------------------------

struct Ours {
    dsph_rsmp_coef coef;
    dsph_rsmp_state state;
    dsp_vec out, work;
    explicit Ours(double ratio) {
        dsph_rsmp_coef_init(&coef);
        dsph_rsmp_coef_alloc(&coef, 0);
        dsph_rsmp_coef_setup(&coef, ratio, 0, 0);
        dsph_rsmp_state_init(&state);
        dsp_init(&out);
        dsp_init(&work);
    }
    ~Ours() {
        dsph_rsmp_state_destroy(&state);
        dsph_rsmp_coef_destroy(&coef);
        dsp_destroy(&out);
        dsp_destroy(&work);
    }
    // Converts n samples at x (a borrowed record over the caller's array);
    // returns the outputs produced.
    int run(const double *x, int n, bool complex, double ratio) {
        dsp_vec in;
        dsp_init(&in);
        in.data = const_cast<double *>(x);
        in.points = n;
        in.complex = complex ? 1 : 0;
        out.points = static_cast<int32_t>(n / ratio) + 2;
        if (dsph_rsmp(&in, &out, &work, &coef, &state) < 0) return -1;
        return out.points;
    }
};

void BM_ours(benchmark::State &st) {
    const double ratio = kRatios[st.range(0)];
    const bool complex = st.range(1) != 0;
    const int block = static_cast<int>(st.range(2));
    const auto x = test_signal(kSamples, complex);
    Ours o(ratio);
    const int w = complex ? 2 : 1;
    int64_t produced = 0;
    for (auto _ : st) {
        dsph_rsmp_state_reset(&o.coef, &o.state);
        produced = 0;
        if (block == 0) {
            produced = o.run(x.data(), kSamples, complex, ratio);
        } else {
            for (int at = 0; at < kSamples; at += block) produced += o.run(x.data() + at * w, block, complex, ratio);
        }
        benchmark::DoNotOptimize(o.out.data);
    }
    if (produced <= 0) st.SkipWithError("conversion failed");
    st.SetItemsProcessed(st.iterations() * kSamples);
    st.counters["outputs"] = static_cast<double>(produced);
}

// The kernel interpolator alone (kind 4 table, mode 1) on blocks of 4096 at
// the fractional stage's step for ratio 0.75, and the one-call form that
// builds its table on every call.
void BM_kernel(benchmark::State &st) {
    const bool complex = st.range(0) != 0;
    const bool one_call = st.range(1) != 0;
    const auto x = test_signal(kBlock, complex);
    dsp_vec in, out, tab, hist;
    dsp_init(&in);
    dsp_init(&out);
    dsp_init(&tab);
    dsp_init(&hist);
    in.data = const_cast<double *>(x.data());
    in.points = kBlock;
    in.complex = complex ? 1 : 0;
    tab.points = 13314;
    dspc_rsmp(&tab, 4);
    for (auto _ : st) {
        out.points = 2 * kBlock;
        const int32_t rc =
            one_call ? dspd_rsmp2(&in, &out, 1, 4, 0.375, &hist) : dspd_rsmp(&in, &out, 1, &tab, 0.375, &hist);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data);
    }
    st.SetItemsProcessed(st.iterations() * kBlock);
    dsp_destroy(&out);
    dsp_destroy(&tab);
    dsp_destroy(&hist);
}

// ---- libsamplerate --------------------------------------------------------

struct Lsr {
    SRC_STATE *src = nullptr;
    std::vector<float> out;
    Lsr(int channels, size_t out_frames) : out(out_frames * channels) {
        int err = 0;
        src = src_new(SRC_SINC_FASTEST, channels, &err);
    }
    ~Lsr() {
        if (src) src_delete(src);
    }
    // Feeds n frames (all of them, as often as the converter asks), writing
    // on after the previous outputs (from the start again when the buffer
    // runs short); returns the frames produced.
    long run(const float *x, long n, int channels, double ratio, bool last) {
        long made = 0;
        SRC_DATA d{};
        d.src_ratio = 1.0 / ratio;  // output rate / input rate
        d.end_of_input = last ? 1 : 0;
        const long room = static_cast<long>(out.size() / channels);
        while (true) {
            if (room - pos < 64) pos = 0;
            d.data_in = x;
            d.input_frames = n;
            d.data_out = out.data() + pos * channels;
            d.output_frames = room - pos;
            if (src_process(src, &d) != 0) return -1;
            made += d.output_frames_gen;
            pos += d.output_frames_gen;
            x += d.input_frames_used * channels;
            n -= d.input_frames_used;
            if (n <= 0 && (!last || d.output_frames_gen == 0)) break;
            if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
        }
        return made;
    }
    long pos = 0;
};

void BM_lsr(benchmark::State &st) {
    const double ratio = kRatios[st.range(0)];
    const bool complex = st.range(1) != 0;
    const int block = static_cast<int>(st.range(2));
    const int ch = complex ? 2 : 1;
    const auto xd = test_signal(kSamples, complex);
    const std::vector<float> x(xd.begin(), xd.end());
    const long chunk = block == 0 ? kSamples : block;
    Lsr l(ch, static_cast<size_t>(chunk / ratio) + 64);
    long produced = 0;
    for (auto _ : st) {
        src_reset(l.src);
        l.pos = 0;
        produced = 0;
        for (long at = 0; at < kSamples; at += chunk)
            produced += l.run(x.data() + at * ch, chunk, ch, ratio, block == 0);
        benchmark::DoNotOptimize(l.out.data());
    }
    if (!l.src || produced <= 0) st.SkipWithError("conversion failed");
    st.SetItemsProcessed(st.iterations() * kSamples);
    st.counters["outputs"] = static_cast<double>(produced);
}

// ---- Quality --------------------------------------------------------------

constexpr int kSegment = 8192;  // analysis length (output samples)
constexpr int kSkip = 4096;     // output samples skipped (start-up)
constexpr int kToneInput = 65536;
constexpr int kGuard = 14;  // bins either side of a tone (Kaiser main lobe)

void fft(std::vector<std::complex<double>> &a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200 && term > 1e-20 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Power spectrum (bins 0 .. M/2) of a Kaiser-windowed segment.
std::vector<double> spectrum(const std::vector<double> &y) {
    static std::vector<double> win;
    if (win.empty()) {
        const double beta = 18.0;
        win.resize(kSegment);
        for (int i = 0; i < kSegment; ++i) {
            const double r = 2.0 * i / (kSegment - 1) - 1.0;
            win[i] = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(beta);
        }
    }
    std::vector<std::complex<double>> a(kSegment);
    for (int i = 0; i < kSegment; ++i) a[i] = y[kSkip + i] * win[i];
    fft(a);
    std::vector<double> p(kSegment / 2 + 1);
    for (int k = 0; k <= kSegment / 2; ++k) p[k] = std::norm(a[k]) * (k == 0 || k == kSegment / 2 ? 1.0 : 2.0);
    return p;
}

double band_power(const std::vector<double> &p, int lo, int hi, int skip_lo = -1, int skip_hi = -2) {
    double s = 0.0;
    for (int k = std::max(lo, 0); k <= hi && k < static_cast<int>(p.size()); ++k)
        if (k < skip_lo || k > skip_hi) s += p[k];
    return s;
}

// A converter for the quality runs: real tone in, doubles out.
using Convert = std::vector<double> (*)(const std::vector<double> &x, double ratio);

std::vector<double> convert_ours(const std::vector<double> &x, double ratio) {
    Ours o(ratio);
    dsph_rsmp_state_reset(&o.coef, &o.state);
    const int n = o.run(x.data(), static_cast<int>(x.size()), false, ratio);
    return n > 0 ? std::vector<double>(o.out.data, o.out.data + n) : std::vector<double>();
}

std::vector<double> convert_lsr(const std::vector<double> &x, double ratio) {
    const std::vector<float> xf(x.begin(), x.end());
    Lsr l(1, static_cast<size_t>(x.size() / ratio) + 64);
    const long n = l.run(xf.data(), static_cast<long>(xf.size()), 1, ratio, true);
    return n > 0 ? std::vector<double>(l.out.begin(), l.out.begin() + n) : std::vector<double>();
}

struct Quality {
    double ripple = 0.0;       // up to the band edge
    double ripple_in = 0.0;    // up to 7/8 of it
    double spur = -400.0;      // within the band
    double spur_all = -400.0;  // up to the output's Nyquist frequency
    double stopband = -1.0;    // < 0: not measured
};

Quality measure(Convert conv, double ratio) {
    // The reference: an ideal unit cosine at a bin centre, same analysis.
    std::vector<double> ideal(kSkip + kSegment);
    for (size_t i = 0; i < ideal.size(); ++i) ideal[i] = std::cos(2.0 * M_PI * 1000.0 * i / kSegment);
    const double ref = band_power(spectrum(ideal), 1000 - kGuard, 1000 + kGuard);

    const double edge = 0.4 * std::min(1.0, ratio);  // band edge, cycles per output sample
    const int edge_bin = static_cast<int>(edge * kSegment);
    Quality q;
    double gmin = 1e9, gmax = -1e9;
    std::vector<double> x(kToneInput);
    auto tone = [&](double fo) {  // fo: cycles per output sample
        const double f = fo / ratio;
        for (int i = 0; i < kToneInput; ++i) x[i] = std::cos(2.0 * M_PI * f * i);
        const auto y = conv(x, ratio);
        if (static_cast<int>(y.size()) < kSkip + kSegment) return std::vector<double>();
        return spectrum(y);
    };
    for (int i = 1; i <= 32; ++i) {
        const int bin = std::max(2 * kGuard, static_cast<int>(edge_bin * i / 32.0));
        const auto p = tone(static_cast<double>(bin) / kSegment);
        if (p.empty()) return Quality{1e9, 1e9, 1e9, 1e9, -1};
        const double g = 10.0 * std::log10(band_power(p, bin - kGuard, bin + kGuard) / ref);
        gmin = std::min(gmin, g);
        gmax = std::max(gmax, g);
        if (i == 28) q.ripple_in = gmax - gmin;
        const double s = band_power(p, 0, edge_bin, bin - kGuard, bin + kGuard);
        q.spur = std::max(q.spur, 10.0 * std::log10(std::max(s, 1e-300) / ref));
        const double s_all = band_power(p, 0, kSegment / 2, bin - kGuard, bin + kGuard);
        q.spur_all = std::max(q.spur_all, 10.0 * std::log10(std::max(s_all, 1e-300) / ref));
    }
    q.ripple = gmax - gmin;
    // Tones from 0.6 of the output rate up to just below the input's Nyquist.
    const double top = 0.49 * ratio;
    if (top > 0.6) {
        double worst = -400.0;
        for (int i = 0; i <= 48; ++i) {
            const double fo = 0.6 + (top - 0.6) * i / 48.0;
            const auto p = tone(std::round(fo * kSegment) / kSegment);
            if (p.empty()) return Quality{1e9, 1e9, 1e9, 1e9, -1};
            worst = std::max(worst, 10.0 * std::log10(std::max(band_power(p, 0, edge_bin), 1e-300) / ref));
        }
        q.stopband = -worst;
    }
    return q;
}

void print_quality() {
    std::printf(
        "Quality (same tones for both): passband ripple dB p-p up to 0.35 and 0.4 of the output\n"
        "rate (of the input rate when converting up), worst spur dBc within that band and up to\n"
        "the output's Nyquist frequency, stopband dB\n");
    std::printf("%-10s | %8s %6s %7s %7s %8s | %8s %6s %7s %7s %8s\n", "ratio", "ours .35", ".4", "spur", "to Nyq",
                "stopband", "lsr .35", ".4", "spur", "to Nyq", "stopband");
    for (int r = 0; r < kRatioCount; ++r) {
        const Quality a = measure(convert_ours, kRatios[r]);
        const Quality b = measure(convert_lsr, kRatios[r]);
        char sa[16] = "-", sb[16] = "-";
        if (a.stopband >= 0) std::snprintf(sa, sizeof sa, "%.1f", a.stopband);
        if (b.stopband >= 0) std::snprintf(sb, sizeof sb, "%.1f", b.stopband);
        std::printf("%-10s | %8.3f %6.3f %7.1f %7.1f %8s | %8.3f %6.3f %7.1f %7.1f %8s\n", kRatioNames[r], a.ripple_in,
                    a.ripple, a.spur, a.spur_all, sa, b.ripple_in, b.ripple, b.spur, b.spur_all, sb);
    }
    std::printf("\n");
}

// ---- Pairing the runs -------------------------------------------------------

class PairReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> rate;  // "BM_ours/..." or "BM_lsr/..." -> items per second
    std::set<std::string> medians;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the case (the machine may be
        // shared); otherwise the single run.
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration) continue;
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            const std::string name = r.run_name.str();
            if (median || !medians.count(name)) rate[name] = it->second.value;
            if (median) medians.insert(name);
        }
    }
    void table() const {
        std::printf("\nThroughput (million input samples per second)\n");
        std::printf("%-10s %-8s %-8s | %10s %10s | %6s\n", "ratio", "data", "mode", "ours", "lsr", "ours/lsr");
        for (int r = 0; r < kRatioCount; ++r)
            for (int c = 0; c < 2; ++c)
                for (int b : {0, kBlock}) {
                    const std::string args =
                        "/" + std::to_string(r) + "/" + std::to_string(c) + "/" + std::to_string(b);
                    auto o = rate.find("BM_ours" + args), l = rate.find("BM_lsr" + args);
                    if (o == rate.end() || l == rate.end()) continue;
                    std::printf("%-10s %-8s %-8s | %10.2f %10.2f | %6.2f\n", kRatioNames[r], c ? "complex" : "real",
                                b ? "4096" : "one", o->second / 1e6, l->second / 1e6, o->second / l->second);
                }
    }
};

}  // namespace

BENCHMARK(BM_ours)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, kBlock}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kernel)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_lsr)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, kBlock}})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // --no_quality skips the quality table (for profiling the runs alone).
    bool quality = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no_quality")
            quality = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (quality) print_quality();
    PairReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    rep.table();
    benchmark::Shutdown();
    return 0;
}
