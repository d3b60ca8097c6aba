// Centre of the circle through four points, per index of complex arrays.
#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/verira.h"
#include "dsp/vfp/complex_index.h"

namespace {

using dsp::vfp::cx;

struct Pt {
    double x, y;
};
Pt at(const double *p, int32_t i) { return {cx(p, i)[0], cx(p, i)[1]}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

struct Chord {
    Pt from, to;
};

// The two chords whose directions are closest to perpendicular (the first
// always starts at a); ties go to the earlier pairing.
void pair_chords(Pt a, Pt b, Pt c, Pt d, Chord &k1, Chord &k2) {
    const double d1 = std::fabs(dot(b - a, d - c));
    const double d2 = std::fabs(dot(c - a, d - b));
    const double d3 = std::fabs(dot(d - a, c - b));
    if (d1 < d2 && d1 < d3) {
        k1 = {a, b};
        k2 = {c, d};
    } else if (d2 <= d1 && d2 < d3) {
        k1 = {a, c};
        k2 = {b, d};
    } else {
        k1 = {a, d};
        k2 = {c, b};
    }
}

// Angle between the chords in degrees, folded into [0, 90]; NaN for a
// chord of zero length.
double chord_angle(Pt u, Pt v) {
    const double cosine = dot(u, v) / (std::sqrt(dot(u, u)) * std::sqrt(dot(v, v)));
    const double deg = std::acos(cosine) * dsp::kDegPerRad;
    return deg > 90.0 ? 180.0 - deg : deg;
}

}  // namespace

extern "C" {

DSP_API void vfpd_CircleFit(const double *p0, const double *p1, const double *p2, const double *p3, double *out,
                            int32_t start, int32_t end) {
    if (start >= end || start < 0 || !p0 || !p1 || !p2 || !p3 || !out) return;
    for (int32_t i = start; i < end; ++i) {
        const Pt a = at(p0, i), b = at(p1, i), c = at(p2, i), d = at(p3, i);
        Chord k1, k2;
        pair_chords(a, b, c, d, k1, k2);
        const Pt u = k1.to - k1.from, v = k2.to - k2.from;
        Pt centre = d;
        if (chord_angle(u, v) >= 10.0) {
            // Each perpendicular bisector is the line u . X = u . midpoint;
            // solving the pair directly needs no slopes, so chords parallel
            // to an axis are handled like any other.
            const Pt m1 = {(k1.from.x + k1.to.x) / 2, (k1.from.y + k1.to.y) / 2};
            const Pt m2 = {(k2.from.x + k2.to.x) / 2, (k2.from.y + k2.to.y) / 2};
            const double c1 = dot(u, m1), c2 = dot(v, m2);
            const double det = u.x * v.y - u.y * v.x;
            centre = {(c1 * v.y - c2 * u.y) / det, (u.x * c2 - v.x * c1) / det};
        }
        cx(out, i)[0] = centre.x;
        cx(out, i)[1] = centre.y;
    }
}

}  // extern "C"
