// Brute-force references for the bucket detectors, written apart from the
// kernels: Hermite-basis Catmull-Rom, the parabola vertex from its fitted
// coefficients, bucket membership by scanning every bin, overlaps of every
// bin cell, and rose/fell decided over pairs of bins.
#ifndef TESTS_ENGINE_PIPELINE_BUCKET_REFERENCE_H
#define TESTS_ENGINE_PIPELINE_BUCKET_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace bref {

struct Layout {
    double start = 0.0;  // bin position of bucket 0's centre
    double r = 1.0;      // bins per bucket
    double lo = 0.0;     // owned bin range
    double hi = 0.0;
    bool firstOdd = false;
};

inline double centre(const Layout &l, int i) { return l.start + i * l.r; }

// Catmull-Rom through Hermite basis functions, tangents by central
// differences, samples beyond the ends repeating the end samples.
inline double catmull(const std::vector<double> &y, double x) {
    const int n = static_cast<int>(y.size());
    auto at = [&](int k) { return y[std::clamp(k, 0, n - 1)]; };
    const int j = std::clamp(static_cast<int>(std::floor(x)), 0, n - 1);
    const double t = x - j;
    const double m0 = (at(j + 1) - at(j - 1)) / 2.0, m1 = (at(j + 2) - at(j)) / 2.0;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * at(j) + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * at(j + 1) + (t3 - t2) * m1;
}

// Vertex of y = A t^2 + B t + C fitted through (-1, a), (0, b), (1, c).
struct Vertex {
    double t, value;
};
inline Vertex vertex(double a, double b, double c) {
    const double A = (a + c) / 2.0 - b, B = (c - a) / 2.0;
    if (A == 0.0) return {0.0, b};
    return {-B / (2.0 * A), b - B * B / (4.0 * A)};
}

inline bool inBucket(const Layout &l, int i, int k) {
    const double x = centre(l, i);
    return x - l.r / 2.0 <= k && k <= x + l.r / 2.0;
}

// Bins of bucket i inside the owned range, in order.
inline std::vector<int> members(const std::vector<double> &y, const Layout &l, int i) {
    std::vector<int> m;
    for (int k = 0; k < static_cast<int>(y.size()); ++k)
        if (inBucket(l, i, k) && l.lo <= k && k <= l.hi) m.push_back(k);
    return m;
}

// Largest (sign -1: smallest) member, its vertex when both neighbours
// belong to the bucket (owned or not) and neither beats it.  found = false
// for a bucket without members.
struct Extreme {
    bool found;
    double value;
};
inline Extreme rangeExtreme(const std::vector<double> &y, const Layout &l, int i, double sign) {
    const std::vector<int> m = members(y, l, i);
    if (m.empty()) return {false, 0.0};
    int u = m[0];
    for (int k : m)
        if (sign * y[k] > sign * y[u]) u = k;
    const int n = static_cast<int>(y.size());
    if (u >= 1 && u + 1 < n && inBucket(l, i, u - 1) && inBucket(l, i, u + 1) && sign * y[u - 1] <= sign * y[u] &&
        sign * y[u + 1] <= sign * y[u])
        return {true, sign * vertex(sign * y[u - 1], sign * y[u], sign * y[u + 1]).value};
    return {true, y[u]};
}

inline std::vector<double> rangeExtremeBuckets(const std::vector<double> &y, const Layout &l, int count, double sign) {
    std::vector<double> out(count);
    for (int i = 0; i < count; ++i) {
        const Extreme e = rangeExtreme(y, l, i, sign);
        out[i] = e.found ? e.value : y[y.size() / 2];
    }
    return out;
}

inline std::vector<double> interpolated(const std::vector<double> &y, const Layout &l, int count) {
    std::vector<double> out(count);
    for (int i = 0; i < count; ++i) out[i] = catmull(y, centre(l, i));
    return out;
}

// Interpolation, then every interior local extreme whose vertex lies in
// [lo, hi] moves the bucket nearest the vertex towards its value.
inline std::vector<double> extremaMapped(const std::vector<double> &y, const Layout &l, int count, double sign) {
    std::vector<double> out = interpolated(y, l, count);
    for (int k = 1; k + 1 < static_cast<int>(y.size()); ++k) {
        const double a = sign * y[k - 1], b = sign * y[k], c = sign * y[k + 1];
        if (b < a || b < c) continue;
        const Vertex v = vertex(a, b, c);
        const double pos = k + v.t;
        if (pos < l.lo || pos > l.hi) continue;
        const int i = static_cast<int>(std::floor((pos - l.start) / l.r + 0.5));
        if (i >= 0 && i < count && sign * out[i] < v.value) out[i] = sign * v.value;
    }
    return out;
}

// type 1: power, 2: voltage, else dB values.
inline std::vector<double> averaged(const std::vector<double> &y, const Layout &l, int count, int type) {
    auto lin = [type](double d) { return type == 1 ? std::pow(10.0, d / 10) : type == 2 ? std::pow(10.0, d / 20) : d; };
    std::vector<double> out(count);
    for (int i = 0; i < count; ++i) {
        const double x = centre(l, i);
        const double low = std::max(l.lo, x - l.r / 2), high = std::min(l.hi, x + l.r / 2);
        double s = 0.0, w = 0.0;
        for (int k = 0; k < static_cast<int>(y.size()); ++k) {
            const double ov = std::max(0.0, std::min(high, k + 0.5) - std::max(low, k - 0.5));
            s += lin(y[k]) * ov;
            w += ov;
        }
        const double v = w > 0 ? s / w : s;
        out[i] = type == 1   ? 10 * std::log10(std::max(v, 1e-100))
                 : type == 2 ? 20 * std::log10(std::max(v, 1e-100))
                             : v;
    }
    return out;
}

// Normal detector; spread empty for none.
inline std::vector<double> normal(const std::vector<double> &y, const std::vector<double> &spread, const Layout &l,
                                  int count) {
    auto s = [&](int k) { return spread.empty() ? 0.0 : spread[k]; };
    std::vector<double> out(count);
    bool handed = false;
    double hand = 0.0;
    for (int i = 0; i < count; ++i) {
        const bool odd = l.firstOdd != (i % 2 == 1);
        const std::vector<int> m = members(y, l, i);
        bool rose = false, fell = false;
        double low = 0.0;
        for (size_t q = 0; q < m.size(); ++q) {
            if (s(m[q]) > 0.38) rose = fell = true;
            for (size_t p = 0; p < q; ++p) {
                if (y[m[q]] > y[m[p]] - s(m[p]) + 0.38) rose = true;
                if (y[m[q]] < y[m[p]] - 0.38) fell = true;
            }
            low = q == 0 ? y[m[q]] - s(m[q]) : std::min(low, y[m[q]] - s(m[q]));
        }
        const Extreme e = rangeExtreme(y, l, i, 1.0);
        double shown = e.found ? e.value : y[y.size() / 2];
        if (handed) shown = e.found ? std::max(shown, hand) : hand;
        handed = false;
        if (odd && rose && fell) {
            out[i] = low;
            handed = true;
            hand = shown;
        } else {
            out[i] = shown;
        }
    }
    return out;
}

inline std::vector<double> interpolatingNormal(const std::vector<double> &y, const std::vector<double> &spread,
                                               const Layout &l, int count) {
    std::vector<double> g(y.size());
    for (size_t k = 0; k < y.size(); ++k) g[k] = y[k] - spread[k];
    std::vector<double> out(count);
    bool handed = false;
    double hand = 0.0;
    for (int i = 0; i < count; ++i) {
        const bool odd = l.firstOdd != (i % 2 == 1);
        const double fv = catmull(y, centre(l, i)), gv = catmull(g, centre(l, i));
        const bool wasHanded = handed;
        handed = false;
        if (odd && fv - gv > 0.38) {
            out[i] = gv;
            handed = true;
            hand = fv;
        } else {
            out[i] = wasHanded ? std::max(fv, hand) : fv;
        }
    }
    return out;
}

}  // namespace bref

#endif
