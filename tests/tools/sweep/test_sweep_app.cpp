// corvane-sweep end to end, in-process: options in, files out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/verira.h"
#include "tools/sweep/app.h"

namespace {

// Runs the sweep program inside the test process and judges it by what a user would see: the exit
// status, the two text streams and the files it writes. run passes a list of options and returns a
// RunResult; readCsv and slurp then load the files, and argmax finds the peak of a trace. The
// SweepApp fixture supplies the file names. Some tests put a signal at a known frequency and level
// and look for it in the trace, others compare two runs, and the rest provoke errors, expecting
// status 2 for bad usage and 1 for a failure at run time.
struct RunResult {
    int status;
    std::string out, err;
};

// Takes args by value so that the program name can go in front as argv[0]. argv points into the
// strings of args, so args must not change once the pointers are collected.
RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "corvane-sweep");
    std::vector<const char *> argv;
    for (const auto &a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = sweep::runApp(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// search in the caller.
std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Point {
    double f, level;
};

// Uses EXPECT because the ASSERT macros need a function returning void. A line that does not parse
// fails the test but still adds a point, so the size stays the number of lines after the header.
std::vector<Point> readCsv(const std::string &path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "frequency_hz,level_db");
    std::vector<Point> pts;
    while (std::getline(f, line)) {
        Point p{};
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &p.f, &p.level), 2) << line;
        pts.push_back(p);
    }
    return pts;
}

// Searches from up to but not including to, and keeps the first of equal maxima. An empty range
// returns from, which is then no valid index, so callers check the size first where a short trace
// is possible.
size_t argmax(const std::vector<Point> &pts, size_t from = 0, size_t to = SIZE_MAX) {
    size_t best = from;
    for (size_t i = from; i < pts.size() && i < to; ++i)
        if (pts[i].level > pts[best].level) best = i;
    return best;
}

// Files are left behind in the temporary directory, and each test uses names of its own so that
// tests do not overwrite each other's files.
class SweepApp : public ::testing::Test {
  protected:
    std::string dir = ::testing::TempDir();
    std::string path(const std::string &name) const { return dir + "/sweep_" + name; }
};

// The start-up plan: 137 points over 5 MHz around 1 GHz, 36764.7 Hz apart.
TEST_F(SweepApp, ToneAppearsAtItsFrequencyAndLevel) {
    const double spacing = 5e6 / 136;
    for (int k : {20, 68, 101}) {  // bucket centres on different steps
        // Bucket 0 is at 997.5 MHz, so k = 20 gives about 998235294.118 Hz and k = 68 exactly 1
        // GHz.
        const double f = 1e9 - 2.5e6 + k * spacing;
        const std::string csv = path("tone.csv"), json = path("tone.json");
        // Noise at -500 dB is far below the tone, which leaves the tone alone to decide the peak
        // and its level.
        const RunResult r = run(
            {"--tone", std::to_string(f) + ":-30", "--noise", "-500", "--svg", "", "--csv", csv, "--json", json, "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto pts = readCsv(csv);
        ASSERT_EQ(pts.size(), 137u);
        const size_t i = argmax(pts);
        EXPECT_EQ(i, static_cast<size_t>(k)) << "tone at bucket " << k;
        EXPECT_NEAR(pts[i].f, f, 1e-3);
        // The peak bin reads the tone's power; scalloping of the largest bin
        // costs at most about 0.45 dB.
        EXPECT_LE(pts[i].level, -30.0 + 0.2);
        EXPECT_GE(pts[i].level, -30.0 - 0.5);
        const std::string j = slurp(json);
        // The plan behind the trace: 6 steps of 51 bins make 306 bins, a little over two for each
        // of the 137 points.
        EXPECT_NE(j.find("\"steps\": 6"), std::string::npos);
        EXPECT_NE(j.find("\"window_length\": 91"), std::string::npos);
        EXPECT_NE(j.find("\"fft_size\": 128"), std::string::npos);
        EXPECT_NE(j.find("\"bins_per_step\": 51"), std::string::npos);
        EXPECT_NE(j.find("\"adjusted\": false"), std::string::npos);
    }
}

TEST_F(SweepApp, TwoTonesResolvedAtTheRbw) {
    // 10 kHz RBW over 1 MHz: tones 60 kHz apart show a dip of many dB between.
    const std::string csv = path("two.csv");
    const RunResult r = run({"--span", "1MHz", "--rbw", "10kHz", "--points", "401", "--tone", "1000000000:-20",
                             "--tone", "1000060000:-20", "--noise", "-150", "--svg", "", "--csv", csv, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto pts = readCsv(csv);
    ASSERT_EQ(pts.size(), 401u);
    // Points are 1 MHz / 400 = 2500 Hz apart from 999.5 MHz, which puts the tones at points 200
    // and 224. Splitting at 212, midway, gives each search one tone.
    const size_t a = argmax(pts, 0, 212), b = argmax(pts, 212);
    // One point spacing of tolerance, plus 1 Hz for rounding.
    EXPECT_NEAR(pts[a].f, 1e9, 2500.0 + 1.0);
    EXPECT_NEAR(pts[b].f, 1e9 + 60e3, 2500.0 + 1.0);
    // Starts above the expected levels, so the minimum comes from the trace; the lowest point
    // between the peaks must lie 20 dB below the tones.
    double dip = 0.0;
    for (size_t i = a; i <= b; ++i) dip = std::min(dip, pts[i].level);
    EXPECT_LT(dip, -20.0 - 20.0) << "the tones are not resolved";
}

TEST_F(SweepApp, SameSeedSameCsvByteForByte) {
    const std::string a = path("seed_a.csv"), b = path("seed_b.csv"), c = path("seed_c.csv");
    ASSERT_EQ(run({"--seed", "7", "--svg", "", "--csv", a, "-q"}).status, 0);
    ASSERT_EQ(run({"--seed", "7", "--svg", "", "--csv", b, "-q"}).status, 0);
    ASSERT_EQ(run({"--seed", "8", "--svg", "", "--csv", c, "-q"}).status, 0);
    EXPECT_EQ(slurp(a), slurp(b));
    // Guards the comparison above as well: two missing files would both read as empty and count as
    // equal, but then this check fails.
    EXPECT_NE(slurp(a), slurp(c));
}

// A 10 MHz complex recording of one tone, swept like the synthetic scene.
TEST_F(SweepApp, ReplayedRecordingMatchesTheSyntheticTone) {
    // 937.5 kHz is 25.5 point spacings above the centre point 68, so the tone falls midway between
    // points 93 and 94. The expected peak is therefore taken from the synthetic trace instead of
    // being fixed here.
    const double rate = 10e6, toneOffset = 937.5e3, level = -25.0;
    // 65536 samples at 0.09375 cycles each hold exactly 6144 cycles, so the end of the recording
    // would run on into its start without a phase jump.
    const int n = 1 << 16;
    dsp_vec v;
    dsp_init(&v);
    v.points = n;
    v.complex = 1;
    // points and complex must be set before this call, because they decide the storage: two
    // doubles per complex sample, 131072 in all.
    ASSERT_EQ(dsp_alloc(&v), 0);
    v.delta = 1.0 / rate;
    // Level 0 dB is amplitude 1, so -25 dB gives about 0.0562.
    const double a = std::pow(10.0, level / 20.0);
    for (int i = 0; i < n; ++i) {
        const double ph = 2.0 * M_PI * toneOffset * i / rate;
        v.data[2 * i] = a * std::cos(ph);
        v.data[2 * i + 1] = a * std::sin(ph);
    }
    const std::string rec = path("rec.bin");
    FILE *f = dspf_fopen(rec.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(dspf_fwrite(&v, f), 0);
    // Closing writes out what is still buffered; the sweep below opens the same file by name.
    dspf_fclose(f);
    dsp_destroy(&v);

    const std::string replay = path("replay.csv"), synth = path("synth.csv");
    ASSERT_EQ(run({"--recording", rec, "--svg", "", "--csv", replay, "-q"}).status, 0);
    ASSERT_EQ(
        run({"--tone", std::to_string(1e9 + toneOffset) + ":-25", "--noise", "-500", "--svg", "", "--csv", synth, "-q"})
            .status,
        0);
    const auto pr = readCsv(replay), ps = readCsv(synth);
    ASSERT_EQ(pr.size(), ps.size());
    const size_t i = argmax(ps);
    EXPECT_EQ(argmax(pr), i);
    EXPECT_NEAR(pr[i].level, ps[i].level, 0.3);
    // Around the tone the two traces agree; far from it the replay shows the
    // resampler's stop band, the synthetic scene nothing.
    for (size_t k = i - 2; k <= i + 2; ++k) EXPECT_NEAR(pr[k].level, ps[k].level, 1.0) << k;
}

// mentions is the text that standard error must contain, here the name of the option at fault.
struct BadCase {
    std::vector<std::string> args;
    const char *mentions;
};

TEST_F(SweepApp, BadOptionsAndValuesAreUsageErrors) {
    // Covers text that is no number or known name, numbers out of range, values lacking a part,
    // and an unknown option.
    const BadCase cases[] = {
        {{"--points", "zero"}, "--points"},
        {{"--points", "0"}, "--points"},
        {{"--detector", "loudest"}, "--detector"},
        {{"--average-type", "mean"}, "--average-type"},
        {{"--span", "5parsecs"}, "--span"},
        {{"--tone", "1GHz"}, "--tone"},
        {{"--tone", "1GHz:loud"}, "--tone"},
        {{"--sample-rate", "-1"}, "--sample-rate"},
        {{"--sweeps", "0"}, "--sweeps"},
        {{"--no-such-option"}, "--no-such-option"},
        {{"--aif", "3"}, "--aif"},
        {{"--aif", "x=3"}, "--aif"},
        {{"--if-band", "-1"}, "--if-band"},
    };
    for (const auto &c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // Help that was asked for is no error: status 0, with the text on standard output.
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--rbw"), std::string::npos);
}

TEST_F(SweepApp, MissingOrMalformedRecordingIsARunTimeError) {
    const std::string garbage = path("garbage.bin");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(garbage) << "this is not a vector file\n";
    const std::string real = path("real.txt");
    std::ofstream(real) << "#DSP points = 2\n#DSP delta = 1e-7\n1\n2\n";
    // Each case fails at a later stage: opening the file, reading it as a vector, and accepting a
    // valid vector that holds real samples.
    const struct {
        std::string file;
        const char *says;
    } cases[] = {
        {path("does-not-exist.bin"), "cannot open"}, {garbage, "not a valid vector file"}, {real, "not complex"}};
    for (const auto &c : cases) {
        const RunResult r = run({"--recording", c.file, "--svg", "", "-q"});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    }
}

TEST_F(SweepApp, SignalLockListsTheLocksInTheJson) {
    const std::string json = path("locks.json");
    // Runs without -q, since the lock line is looked for on standard output.
    const RunResult r = run({"--siglock", "--tone", "1000300000:-20", "--noise", "-160", "--svg", "", "--json", json});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("lock 1.0003 GHz"), std::string::npos) << r.out;
    const std::string j = slurp(json);
    // Matches only the leading digits: with ten digits before the point, it accepts estimates less
    // than 1 kHz below the tone at 1000300000 Hz.
    const auto at = j.find("\"frequency_hz\": 1000299");
    EXPECT_NE(at, std::string::npos) << j.substr(0, 600);
    EXPECT_NE(j.find("\"siglock\": true"), std::string::npos);
}

TEST_F(SweepApp, PlantedIfResponsesAreRemoved) {
    const std::string plain = path("if_plain.csv"), comp = path("if_comp.csv"), resp = path("aif.csv");
    std::ofstream(resp) << "offset_hz,gain_db\n-1250000,2\n0,2\n1250000,2\n";
    ASSERT_EQ(run({"--svg", "", "--csv", plain, "-q"}).status, 0);
    const RunResult r = run({"--if-comp", "--dif", "3", "--aif", "1=" + resp, "--svg", "", "--csv", comp, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Adjusted settings would make the two traces differ for reasons other than the compensation.
    EXPECT_EQ(r.err.find("adjusted"), std::string::npos) << r.err;
    const auto a = readCsv(plain), b = readCsv(comp);
    ASSERT_EQ(a.size(), b.size());
    // The digital response of 3 dB and the analog one of 2 dB are both flat, so every point must
    // drop by the same 3 + 2 = 5 dB.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i].level, a[i].level - 5.0, 1e-3) << i;
    // A response file that is not centred on 0 Hz is a run-time error.
    std::ofstream(resp) << "0,1\n1000,1\n2000,1\n";
    // The offsets 0, 1000 and 2000 Hz have their middle at 1000 Hz.
    const RunResult bad = run({"--if-comp", "--aif", "1=" + resp, "--svg", "", "-q"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("centred"), std::string::npos) << bad.err;
}

TEST_F(SweepApp, AdjustedSettingsAreReportedOnStandardError) {
    // 1 Hz RBW needs far more samples than the receiver can take.
    const RunResult r = run({"--rbw", "1Hz", "--svg", "", "-q"});
    // An adjustment is a notice and not a failure, so the status stays 0, and -q does not silence
    // it.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("adjusted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("RBW"), std::string::npos) << r.err;
}

TEST_F(SweepApp, SvgHasAxesTitleAndMarkers) {
    const std::string svg = path("plot.svg");
    ASSERT_EQ(run({"--svg", svg, "-q"}).status, 0);
    const std::string s = slurp(svg);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(s.rfind("<?xml", 0), 0u);
    EXPECT_NE(s.find(">Frequency</text>"), std::string::npos);
    EXPECT_NE(s.find(">Level (dBFS)</text>"), std::string::npos);
    EXPECT_NE(s.find("span 5 MHz"), std::string::npos);
    EXPECT_NE(s.find(">M1 "), std::string::npos);
    EXPECT_NE(s.find("</svg>"), std::string::npos);
}

}  // namespace
