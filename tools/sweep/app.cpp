/*
 * Carries one run from command-line text to output files. Option values land in a Settings object
 * or in local strings, and the strings that need more than a simple conversion (tones, IF
 * responses, detector names) are turned into values once the whole line has been parsed. The
 * finished Settings and a Scene go to runSweeps, and the SweepResult that comes back feeds the
 * adjustment report, the file writers and the printed summary. Faults found while reading the
 * command line end in status 2, and faults met afterwards end in status 1.
 */
#include "tools/sweep/app.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/sweep/host_loop.h"
#include "tools/sweep/scene.h"
#include "tools/sweep/trace_writers.h"

namespace sweep {

namespace {

// One map both limits what --detector accepts and supplies the number handed to the engine, so a
// name added here is at once valid on the command line. The number must be one the engine knows.
const std::map<std::string, int> kDetectors = {
    {"peak", 0}, {"sample", 1}, {"negpeak", 2}, {"average", 3}, {"normal", 4}};
const std::map<std::string, int> kAverageTypes = {{"log", 0}, {"power", 1}, {"voltage", 2}};

// Frequencies may carry a unit: 5MHz, 50kHz, 2.5e6.
CLI::AsNumberWithUnit hertz() {
    // The keys are lower case because the match ignores case: "50kHz" and "50KHZ" both become 50 *
    // 1e3 = 50000. A value without a unit is taken as Hz.
    return CLI::AsNumberWithUnit(std::map<std::string, double>{{"hz", 1.0}, {"khz", 1e3}, {"mhz", 1e6}, {"ghz", 1e9}},
                                 CLI::AsNumberWithUnit::CASE_INSENSITIVE, "FREQ");
}

// "FREQ:LEVEL", e.g. "1.001GHz:-20".
Tone parseTone(const std::string &text) {
    // Splits at the last colon, so "1.001GHz:-20" gives "1.001GHz" and "-20".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw CLI::ValidationError("--tone", "expected FREQ:LEVEL, got '" + text + "'");
    std::string f = text.substr(0, colon);
    double level = 0.0;
    // The finite test is needed as well as the cast, because "inf" and "nan" convert successfully.
    if (!CLI::detail::lexical_cast(text.substr(colon + 1), level) || !std::isfinite(level))
        throw CLI::ValidationError("--tone", "level of '" + text + "' is not a number");
    hertz()(f);  // converts the unit in place, throws on garbage
    double freq = 0.0;
    if (!CLI::detail::lexical_cast(f, freq) || !std::isfinite(freq))
        throw CLI::ValidationError("--tone", "frequency of '" + text + "' is not a number");
    return {freq, level};
}

// "--dif 3" (a flat 3 dB) or "--dif response.csv" (rows offset_hz,gain_db,
// evenly spaced, an odd number of them centred on 0 Hz).
IfResponse readResponse(const std::string &what, double sampleRateHz) {
    // A text that converts to a number as a whole is a gain, whatever files exist: a file named
    // "3" has to be given as "./3".
    double flat = 0.0;
    if (CLI::detail::lexical_cast(what, flat)) {
        if (!std::isfinite(flat)) throw std::runtime_error("IF response '" + what + "' is not a finite gain");
        // Five points a quarter of the sample rate apart cover every bin.
        return {std::vector<double>(5, flat), 0.25 * sampleRateHz};
    }
    std::ifstream f(what);
    if (!f) throw std::runtime_error("cannot open IF response '" + what + "'");
    std::vector<double> offsets, gains;
    std::string line;
    while (std::getline(f, line)) {
        double o = 0.0, g = 0.0;
        char comma = 0;
        std::istringstream row(line);
        if (!(row >> o >> comma >> g) || comma != ',') {
            // Unreadable lines are skipped only until the first good row. After that a bad row is
            // an error, and so is a blank line, since dropping one silently would shift the later
            // gains.
            if (offsets.empty() && gains.empty()) continue;  // a header line
            throw std::runtime_error("IF response '" + what + "': bad row '" + line + "'");
        }
        offsets.push_back(o);
        gains.push_back(g);
    }
    const size_t n = offsets.size();
    // An even count has no middle row to stand for 0 Hz.
    if (n < 3 || n % 2 == 0)
        throw std::runtime_error("IF response '" + what + "' needs an odd number (at least 3) of rows");
    const double spacing = offsets[1] - offsets[0];
    for (size_t i = 0; i < n; ++i) {
        // Rebuilds the offset each row must have from its index. With rows at -100, 0 and 100 the
        // spacing is 100 and the middle index 1, so the wanted values are -100, 0 and 100. The
        // tolerance is a millionth of the spacing, which leaves room for rounded decimals.
        const double want = (static_cast<double>(i) - (n - 1) / 2.0) * spacing;
        // Written as a negated comparison so that a spacing of zero, a negative one (rows in
        // falling order) and NaN are all rejected.
        if (!(spacing > 0.0) || std::fabs(offsets[i] - want) > 1e-6 * spacing)
            throw std::runtime_error("IF response '" + what + "' is not evenly spaced and centred on 0 Hz");
    }
    return {gains, spacing};
}

// Prints just the settings whose planned value differs from the requested one. Detector and
// average type appear as their engine numbers, not as the names used on the command line.
void reportAdjustments(const Settings &s, const SweepResult &r, std::ostream &err) {
    if (!r.plan.adjusted) return;
    const PlanInfo &p = r.plan;
    err << "corvane-sweep: the engine adjusted the settings:";
    if (p.rbwHz != s.rbwHz) err << " RBW " << formatHz(s.rbwHz) << " -> " << formatHz(p.rbwHz) << ';';
    if (p.points != s.points) err << " points " << s.points << " -> " << p.points << ';';
    if (p.averageCount != s.averageCount) err << " average count " << s.averageCount << " -> " << p.averageCount << ';';
    if (p.acqPerStep != s.acqPerStep) err << " acquisitions per step " << s.acqPerStep << " -> " << p.acqPerStep << ';';
    if (p.detector != s.detector) err << " detector " << s.detector << " -> " << p.detector << ';';
    if (p.averageType != s.averageType) err << " average type " << s.averageType << " -> " << p.averageType << ';';
    err << " (see the plan in the JSON output)\n";
}

// An empty path means the output was not asked for and counts as success. If the file can't be
// opened, the writer is not called and the failed stream leads to the error message.
bool writeFile(const std::string &path, const std::function<void(std::ostream &)> &write, std::ostream &err) {
    if (path.empty()) return true;
    std::ofstream f(path, std::ios::binary);
    if (f) write(f);
    if (!f) {
        err << "corvane-sweep: cannot write '" << path << "'\n";
        return false;
    }
    return true;
}

}  // namespace

// Works in two stages, each with its own try block: reading the command line, where nothing has
// been run or written yet, then the sweeps and the outputs. Results go to out, while errors,
// adjustments and progress go to err.
int runApp(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal) {
    CLI::App app{
        "corvane-sweep: a desk simulator of the spectrum analyzer. It drives the engine exactly as the "
        "measurement application does, with a simulated receiver (tones over noise, or a replayed recording), "
        "and writes the trace as an SVG plot, CSV and JSON.",
        "corvane-sweep"};
    // The options write straight into these fields, and the values they hold before parsing are
    // the defaults shown in the help.
    Settings s;
    std::vector<std::string> toneTexts;
    double noise = -130.0;
    uint64_t seed = 1;
    std::string recording;
    // NaN marks "not given", so the fallback to the sweep centre is made after parsing and works
    // wherever --centre stands on the line.
    double recordingCentre = NAN;
    int32_t sweeps = 1;
    std::string csvPath, jsonPath, svgPath = "trace.svg";
    std::string detector = "peak", averageType = "power";
    bool quiet = false;

    // The centre is not passed to the engine, which works in offsets; runSweeps adds it to each
    // tune before capturing and to the trace frequencies.
    app.add_option("--centre,--center", s.centreHz, "Centre frequency (labels the axis; tones are absolute)")
        ->transform(hertz())
        ->capture_default_str();
    app.add_option("--span", s.spanHz, "Frequency span")->transform(hertz())->capture_default_str();
    app.add_option("--rbw", s.rbwHz, "Resolution bandwidth")->transform(hertz())->capture_default_str();
    app.add_option("--points", s.points, "Trace points")->check(CLI::Range(1, 1 << 20))->capture_default_str();
    app.add_option("--detector", detector, "Detector: peak, sample, negpeak, average, normal")
        ->check(CLI::IsMember(kDetectors))
        ->capture_default_str();
    app.add_option("--average-type", averageType, "Averaging scale: log, power, voltage")
        ->check(CLI::IsMember(kAverageTypes))
        ->capture_default_str();
    app.add_option("--average-count", s.averageCount, "Acquisitions averaged per step")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--acq-per-step", s.acqPerStep, "Acquisitions per step (peak detectors hold over them)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    // The transform runs before the check, so "10MHz" reaches PositiveNumber as a plain number;
    // the unit text itself would fail there.
    app.add_option("--sample-rate", s.sampleRateHz, "Complex sample rate of the receiver")
        ->transform(hertz())
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--usable-percent", s.usablePercent, "Usable part of the sample rate per step, percent")
        ->check(CLI::Range(0.1, 99.9))
        ->capture_default_str();
    app.add_option("--max-samples", s.maxSamples, "Largest acquisition the receiver can take, samples")
        ->check(CLI::Range(16, 1 << 24))
        ->capture_default_str();
    app.add_flag("--paired", s.pairedSteps, "Two frequency steps per tune (two blocks per deposit)");
    app.add_flag("--odd-steps", s.oddStepCount, "Make the number of frequency steps odd");
    app.add_flag("--siglock", s.siglock, "Signal lock (find and correct locked tones)");
    // Either this option or the next one switches signal lock on by itself, without --siglock.
    app.add_flag("--siglock-opt1", s.siglockOption1, "Signal lock, corrected lock levels placed in the buckets");
    app.add_flag("--siglock-opt2", s.siglockOption2, "Signal lock, lock skirts carried across step edges");
    app.add_flag("--if-comp", s.ifCompensation, "IF compensation of every spectrum");
    // Kept as text because a flat response needs the final sample rate, which is known only after
    // parsing.
    std::string difText;
    std::vector<std::string> aifTexts;
    app.add_option("--dif", difText, "Digital IF response to plant: a flat gain in dB, or a CSV file")
        ->type_name("DB|FILE");
    app.add_option("--aif", aifTexts, "Analog IF response of a band: BAND=DB or BAND=FILE; repeatable")
        ->type_name("BAND=DB|FILE");
    app.add_option("--if-band", s.ifBand, "IF band the receiver reports with each block")
        ->check(CLI::Range(0, 1023))
        ->capture_default_str();
    app.add_option("--tone", toneTexts, "A tone FREQ:LEVEL (absolute frequency, dBFS); repeatable")
        ->type_name("FREQ:DBFS");
    app.add_option("--noise", noise, "Noise density, dBFS/Hz (below -400: none)")->capture_default_str();
    app.add_option("--seed", seed, "Seed of the simulated receiver")->capture_default_str();
    app.add_option("--recording", recording, "Replay a complex recording (vector file, delta = 1 / rate)");
    app.add_option("--recording-centre,--recording-center", recordingCentre,
                   "Centre frequency of the recording (default: the sweep centre)")
        ->transform(hertz());
    app.add_option("--sweeps", sweeps, "Sweeps to run (the last one is written)")
        ->check(CLI::Range(1, 100000000))
        ->capture_default_str();
    app.add_option("--svg", svgPath, "SVG plot to write (empty: none)")->capture_default_str();
    app.add_option("--csv", csvPath, "CSV trace to write");
    app.add_option("--json", jsonPath, "JSON settings, plan and trace to write");
    app.add_flag("-q,--quiet", quiet, "No progress line");
    app.footer(
        "With no options: the start-up settings (5 MHz span, 50 kHz RBW, 137 points, peak detector) on "
        "two tones, written to trace.svg.");

    std::vector<Tone> tones;
    std::vector<std::pair<int32_t, std::string>> aifSpecs;
    try {
        app.parse(argc, argv);
        // Done inside the try block so that a malformed tone is reported as bad usage, like the
        // errors CLI11 finds itself.
        for (const auto &t : toneTexts) tones.push_back(parseTone(t));
        for (const auto &t : aifTexts) {
            const auto eq = t.find('=');
            int32_t band = -1;
            // Splits at the first '=', so a file name may contain further ones: "3=2.5" gives band
            // 3 and the text "2.5". An empty right-hand side, as in "3=", is refused here.
            if (eq == std::string::npos || !CLI::detail::lexical_cast(t.substr(0, eq), band) || band < 0 ||
                band > 1023 || eq + 1 == t.size())
                throw CLI::ValidationError("--aif",
                                           "expected BAND=DB or BAND=FILE with a band 0 .. 1023, got '" + t + "'");
            aifSpecs.emplace_back(band, t.substr(eq + 1));
        }
    } catch (const CLI::CallForHelp &) {
        // A help request is itself a kind of ParseError, so this handler must come before the
        // general one, or --help would end with status 2.
        out << app.help();
        return 0;
    } catch (const CLI::ParseError &e) {
        err << "corvane-sweep: " << e.what() << "\n"
            << "Run with --help for the options.\n";
        return 2;
    }
    // The lookups can't throw, although they stand outside both try blocks: IsMember has already
    // checked the names against the same maps, and the defaults are keys.
    s.detector = kDetectors.at(detector);
    s.averageType = kAverageTypes.at(averageType);
    // The built-in tones follow the centre, at -1 MHz and +1.3 MHz, which lies inside the default
    // 5 MHz span. A span of 1 MHz reaches only 0.5 MHz either side and shows neither.
    if (toneTexts.empty() && recording.empty()) tones = {{s.centreHz - 1.0e6, -20.0}, {s.centreHz + 1.3e6, -45.0}};

    try {
        std::unique_ptr<Scene> scene;
        if (!difText.empty()) s.dif = readResponse(difText, s.sampleRateHz);
        // Specs are kept in command-line order, and a band named twice is planted twice in that
        // order.
        for (const auto &[band, what] : aifSpecs) s.aif.emplace_back(band, readResponse(what, s.sampleRateHz));
        // A recording takes precedence: tones, noise and seed are then not used.
        if (!recording.empty())
            scene =
                std::make_unique<RecordingScene>(recording, std::isnan(recordingCentre) ? s.centreHz : recordingCentre);
        else
            scene = std::make_unique<ToneScene>(tones, noise, seed);

        // The progress line rewrites itself with a carriage return, which suits only a terminal,
        // and a single sweep has nothing to count.
        const bool showProgress = terminal && !quiet && sweeps > 1;
        auto progress = [&](int32_t done) {
            if (showProgress) err << "\rsweep " << done << '/' << sweeps << std::flush;
        };
        const SweepResult r = runSweeps(s, *scene, sweeps, progress);
        if (showProgress) err << '\n';
        reportAdjustments(s, r, err);

        bool ok = writeFile(
            svgPath, [&](std::ostream &o) { writeSvg(o, s, r); }, err);
        // The call stands before "&& ok" so that it runs even after an earlier failure; reversed,
        // one unwritable file would suppress the remaining outputs.
        ok = writeFile(
                 csvPath, [&](std::ostream &o) { writeCsv(o, r); }, err) &&
             ok;
        ok = writeFile(
                 jsonPath, [&](std::ostream &o) { writeJson(o, s, r); }, err) &&
             ok;
        if (!ok) return 1;
        // --quiet drops this whole summary too, not just the progress line.
        if (!quiet) {
            out << r.plan.steps << " steps, " << r.plan.binsPerStep << " bins per step, window " << r.plan.windowLength
                << " samples, FFT " << r.plan.fftSize << "; " << r.sweeps << " sweep" << (r.sweeps == 1 ? "" : "s");
            if (!svgPath.empty()) out << "; plot in " << svgPath;
            out << '\n';
            for (const Peak &p : strongestPeaks(r, 5))
                out << "  peak " << formatHz(p.frequencyHz) << "  " << p.levelDb << " dB\n";
            // The level is read from the trace point nearest the lock; a lock that falls outside
            // the trace keeps the placeholder of -500 dB.
            for (const Lock &l : r.locks)
                out << "  lock " << formatHz(l.frequencyHz) << " (bin " << l.positionBins << ")  trace " << l.levelDb
                    << " dB\n";
        }
        return 0;
    } catch (const std::exception &e) {
        // Reached by unreadable responses and by engine failures thrown from runSweeps, which has
        // stopped the engine while unwinding.
        err << "corvane-sweep: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace sweep
