/*
 * Turns a finished sweep into CSV, JSON or SVG text and picks the peaks that the plot marks. CSV
 * and JSON send their floating-point values through num, which keeps enough digits to read the
 * same double back, while the plot uses rounded text and scaled units. writeSvg takes its level
 * scale from the trace and its frequency scale from the settings, and places grid, trace and
 * markers through the same two mapping functions. Nothing is kept between calls, and a result's
 * frequency and level vectors must be equally long.
 */
#include "tools/sweep/trace_writers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sweep {

namespace {

// Indexed by Settings::detector, so the order is fixed by those numbers. A new name also needs the
// count raised in each nameOf call, here and for the averages below.
const char *kDetectorNames[] = {"peak", "sample", "negpeak", "average", "normal"};
const char *kAverageNames[] = {"log", "power", "voltage"};

// A number outside the table gives "?" instead of reading past its end.
const char *nameOf(const char *const *names, int32_t n, int32_t i) { return i >= 0 && i < n ? names[i] : "?"; }

// Significant digits of the shortest decimal that reads back to v (1 .. 17).
int shortestDigits(double v) {
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // 32 are enough.
    char sci[32];
    const std::to_chars_result res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (res.ec != std::errc()) return 1;
    int digits = 0;
    // Stops at the exponent so that its digits are not counted: 0.25 becomes 2.5e-01 and counts 2,
    // zero becomes 0e+00 and counts 1.
    for (const char *c = sci; c < res.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
    return digits;
}

// Shortest text that reads back to the same double (JSON and CSV numbers):
// the %g form of the first precision from 6 up that reads back.  No
// precision below the shortest decimal's digit count can read back, so the
// search starts there (most levels need 9 or more digits, and every try
// formats and parses).
std::string num(double v) {
    // JSON has no notation for NaN or infinity; the CSV then shows the same word.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // 17 digits read back any finite double, so the loop ends on a match. A plain 0.1 succeeds at
    // 6 digits, but the float 0.1 widened to double is 0.10000000149011612 and starts at 17.
    for (int prec = std::max(6, shortestDigits(v)); prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Grid steps of 1, 2 or 5 times a power of ten giving about `target` lines.
double niceStep(double range, int target) {
    if (!(range > 0.0)) return 1.0;
    // For a 5 MHz range and 8 lines, raw is 625 kHz and mag 100 kHz; 1, 2 and 5 times mag fall
    // short, so the step is 1 MHz.
    const double raw = range / target;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw) return m * mag;
    // Only reached if rounding in log10 or pow leaves 10 * mag just below raw.
    return 10.0 * mag;
}

// The title goes into the SVG unescaped, so its parts must stay free of characters such as & and
// <.
std::string settingsTitle(const Settings &s) {
    return "Centre " + formatHz(s.centreHz) + ", span " + formatHz(s.spanHz) + ", RBW " + formatHz(s.rbwHz) + ", " +
           std::to_string(s.points) + " points, " + nameOf(kDetectorNames, 5, s.detector) + " detector, " +
           nameOf(kAverageNames, 3, s.averageType) + " average x" + std::to_string(s.averageCount);
}

}  // namespace

std::string formatHz(double hz) {
    const double a = std::fabs(hz);
    const char *unit = "Hz";
    double v = hz;
    // The unit is chosen before rounding to six digits, so 999999.9 Hz prints as "1000 kHz". Using
    // the magnitude lets negative values scale the same way.
    if (a >= 1e9) {
        v = hz / 1e9;
        unit = "GHz";
    } else if (a >= 1e6) {
        v = hz / 1e6;
        unit = "MHz";
    } else if (a >= 1e3) {
        v = hz / 1e3;
        unit = "kHz";
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g %s", v, unit);
    return buf;
}

// Tests each point against the median-based floor, then for a local maximum, and only then walks
// outwards to measure its prominence. Levels must not be NaN, as nth_element and sort need a
// consistent order.
std::vector<Peak> strongestPeaks(const SweepResult &r, size_t most, double prominenceDb) {
    const auto &y = r.levelDb;
    const int32_t n = static_cast<int32_t>(y.size());
    std::vector<Peak> peaks;
    if (n == 0) return peaks;
    // Signals stand clear of the noise: at least 10 dB above the median.
    std::vector<float> sorted(y);
    // Works on a copy because it reorders the values. With an even count this picks the upper of
    // the two middle ones: index 2 of 4.
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const double floor = sorted[n / 2] + 10.0;
    for (int32_t i = 0; i < n; ++i) {
        if (y[i] < floor) continue;
        // Strict on the left but not on the right, so a flat top counts once, at its left edge: 1,
        // 5, 5, 2 yields index 1 only. A flat step on a rising slope passes too, but its
        // prominence comes out as 0.
        const bool left = i == 0 || y[i] > y[i - 1];
        const bool right = i == n - 1 || y[i] >= y[i + 1];
        if (!left || !right) continue;
        // Prominence: the higher of the two lowest points passed on the way
        // out to higher ground (or to the trace end) on either side.
        double minL = y[i], minR = y[i];
        for (int32_t j = i - 1; j >= 0 && y[j] <= y[i]; --j) minL = std::min<double>(minL, y[j]);
        for (int32_t k = i + 1; k < n && y[k] <= y[i]; ++k) minR = std::min<double>(minR, y[k]);
        // In -80, -30, -60, -20, -90 the peak at -30 has minL -80 and minR -60, as the walk stops
        // at -20. The reference is -60 and the prominence 30 dB.
        const double ref = std::max(minL, minR);
        if (y[i] - ref >= prominenceDb) peaks.push_back({i, r.frequencyHz[i], y[i]});
    }
    // Must come before the cut, or the first peaks by frequency would be kept instead of the
    // strongest. Peaks of equal level come in no fixed order.
    std::sort(peaks.begin(), peaks.end(), [](const Peak &a, const Peak &b) { return a.levelDb > b.levelDb; });
    if (peaks.size() > most) peaks.resize(most);
    return peaks;
}

void writeCsv(std::ostream &out, const SweepResult &r) {
    out << "frequency_hz,level_db\n";
    for (size_t i = 0; i < r.levelDb.size(); ++i) out << num(r.frequencyHz[i]) << ',' << num(r.levelDb[i]) << '\n';
}

void writeJson(std::ostream &out, const Settings &s, const SweepResult &r) {
    // Integers go straight to the stream, so it must be in plain decimal format without digit
    // grouping for the JSON to stay valid.
    out << "{\n  \"settings\": {"
        << "\"centre_hz\": " << num(s.centreHz) << ", \"span_hz\": " << num(s.spanHz)
        << ", \"rbw_hz\": " << num(s.rbwHz) << ", \"points\": " << s.points << ", \"detector\": \""
        << nameOf(kDetectorNames, 5, s.detector) << "\", \"average_type\": \""
        << nameOf(kAverageNames, 3, s.averageType) << "\", \"average_count\": " << s.averageCount
        << ", \"acq_per_step\": " << s.acqPerStep << ", \"sample_rate_hz\": " << num(s.sampleRateHz)
        << ", \"paired_steps\": " << (s.pairedSteps ? "true" : "false")
        << ", \"odd_step_count\": " << (s.oddStepCount ? "true" : "false")
        << ", \"siglock\": " << (s.siglock ? "true" : "false")
        << ", \"siglock_option1\": " << (s.siglockOption1 ? "true" : "false")
        << ", \"siglock_option2\": " << (s.siglockOption2 ? "true" : "false")
        << ", \"if_compensation\": " << (s.ifCompensation ? "true" : "false") << ", \"max_samples\": " << s.maxSamples
        << "},\n  \"plan\": {"
        << "\"steps\": " << r.plan.steps << ", \"bins_per_step\": " << r.plan.binsPerStep
        << ", \"window_length\": " << r.plan.windowLength << ", \"fft_size\": " << r.plan.fftSize
        << ", \"sample_rate_hz\": " << num(r.plan.sampleRateHz) << ", \"tunes_per_sweep\": " << r.plan.tunesPerSweep
        << ", \"adjusted\": " << (r.plan.adjusted ? "true" : "false") << "},\n  \"sweeps\": " << r.sweeps
        << ",\n  \"locks\": [";
    // The separator precedes each entry but the first, so an empty list gives [] with no stray
    // comma.
    for (size_t i = 0; i < r.locks.size(); ++i)
        out << (i ? ", " : "") << "{\"position_bins\": " << num(r.locks[i].positionBins)
            << ", \"frequency_hz\": " << num(r.locks[i].frequencyHz) << ", \"level_db\": " << num(r.locks[i].levelDb)
            << "}";
    out << "],\n  \"trace\": {\n    \"frequency_hz\": [";
    for (size_t i = 0; i < r.frequencyHz.size(); ++i) out << (i ? ", " : "") << num(r.frequencyHz[i]);
    out << "],\n    \"level_db\": [";
    for (size_t i = 0; i < r.levelDb.size(); ++i) out << (i ? ", " : "") << num(r.levelDb[i]);
    out << "]\n  }\n}\n";
}

void writeSvg(std::ostream &out, const Settings &s, const SweepResult &r) {
    constexpr double W = 960, H = 540, left = 80, right = 56, top = 60, bottom = 70;
    // The plot area is 824 by 410 units: 960 - 80 - 56 and 540 - 60 - 70.
    const double pw = W - left - right, ph = H - top - bottom;
    const auto &y = r.levelDb;
    // An empty trace keeps both limits at 0 and still gets axes and a frame.
    double lo = 0.0, hi = 0.0;
    if (!y.empty()) {
        lo = *std::min_element(y.begin(), y.end());
        hi = *std::max_element(y.begin(), y.end());
    }
    // Level axis: whole 10 dB divisions around the data.
    double yStep = niceStep(std::max(hi - lo, 10.0), 8);
    // The step follows the range: levels from -103 to -21 span 82 dB, which gives a step of 20 and
    // an axis from -120 to -20.
    double yMin = std::floor(lo / yStep) * yStep, yMax = std::ceil(hi / yStep) * yStep;
    // A flat trace lying exactly on a grid level would give an axis of zero height, and py would
    // divide by zero.
    if (yMax - yMin < yStep) yMax = yMin + yStep;
    const double f0 = s.centreHz - 0.5 * s.spanHz, f1 = s.centreHz + 0.5 * s.spanHz;
    // A zero span puts every frequency in the middle rather than dividing 0 by 0.
    auto px = [&](double f) { return left + (s.spanHz > 0 ? (f - f0) / (f1 - f0) : 0.5) * pw; };
    // SVG y grows downwards, so yMax maps to the top edge at 60 and yMin to the bottom edge at
    // 470.
    auto py = [&](double v) { return top + (yMax - v) / (yMax - yMin) * ph; };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
        << ' ' << H << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << W / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">" << settingsTitle(s)
        << "</text>\n"
        << "<text x=\"" << W / 2 << "\" y=\"46\" text-anchor=\"middle\" fill=\"#555\">" << r.plan.steps << " steps, "
        << r.plan.binsPerStep << " bins per step, window " << r.plan.windowLength << " samples, FFT " << r.plan.fftSize
        << (r.plan.adjusted ? ", settings adjusted" : "") << "</text>\n";

    out << "<g stroke=\"#ddd\" stroke-width=\"1\">\n";
    // The small allowance keeps the last line when repeated addition overshoots yMax by a rounding
    // error.
    for (double v = yMin; v <= yMax + 1e-9; v += yStep)
        out << "<line x1=\"" << left << "\" y1=\"" << fixed(py(v), 1) << "\" x2=\"" << left + pw << "\" y2=\""
            << fixed(py(v), 1) << "\"/>\n";
    const double xStep = niceStep(s.spanHz, 8);
    // First grid multiple inside the span: for 1 GHz centre and 5 MHz span the axis starts at
    // 997.5 MHz and the lines run from 998 to 1002 MHz.
    const double firstX = std::ceil(f0 / xStep) * xStep;
    for (double f = firstX; f <= f1 + 1e-6 * xStep; f += xStep)
        out << "<line x1=\"" << fixed(px(f), 1) << "\" y1=\"" << top << "\" x2=\"" << fixed(px(f), 1) << "\" y2=\""
            << top + ph << "\"/>\n";
    out << "</g>\n<g fill=\"#333\">\n";
    // Repeats the grid loop's bounds so that each line gets its label. No decimals are needed, as
    // a range of at least 10 dB makes the step a whole number, 2 or more.
    for (double v = yMin; v <= yMax + 1e-9; v += yStep)
        out << "<text x=\"" << left - 8 << "\" y=\"" << fixed(py(v) + 4, 1) << "\" text-anchor=\"end\">" << fixed(v, 0)
            << "</text>\n";
    for (double f = firstX; f <= f1 + 1e-6 * xStep; f += xStep)
        out << "<text x=\"" << fixed(px(f), 1) << "\" y=\"" << top + ph + 18 << "\" text-anchor=\"middle\">"
            << formatHz(f) << "</text>\n";
    out << "<text x=\"" << left + pw / 2 << "\" y=\"" << H - 18 << "\" text-anchor=\"middle\">Frequency</text>\n"
        << "<text transform=\"translate(22 " << top + ph / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
        << "Level (dBFS)</text>\n</g>\n"
        << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << pw << "\" height=\"" << ph
        << "\" fill=\"none\" stroke=\"#333\"/>\n";

    out << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" points=\"";
    for (size_t i = 0; i < y.size(); ++i)
        out << (i ? " " : "") << fixed(px(r.frequencyHz[i]), 2) << ',' << fixed(py(y[i]), 2);
    out << "\"/>\n";

    // Peaks arrive strongest first, so M1 is the highest marker whatever its frequency.
    int mark = 1;
    for (const Peak &p : strongestPeaks(r, 5)) {
        const double x = px(p.frequencyHz), yy = py(p.levelDb);
        // The triangle points down with its tip 4 units above the trace. Its label sits higher
        // still, but no higher than 12 units below the plot's top edge, so a peak near the top
        // keeps its text inside the frame.
        out << "<g><path d=\"M" << fixed(x, 1) << ' ' << fixed(yy - 4, 1) << " l-5 -9 h10 z\" fill=\"#d22\"/>"
            << "<text x=\"" << fixed(x, 1) << "\" y=\"" << fixed(std::max(yy - 16, top + 12.0), 1)
            << "\" text-anchor=\"middle\" fill=\"#d22\">M" << mark++ << ' ' << formatHz(p.frequencyHz) << ' '
            << fixed(p.levelDb, 1) << " dB</text></g>\n";
    }
    out << "</svg>\n";
}

}  // namespace sweep
