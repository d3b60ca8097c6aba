#!/usr/bin/python3
"""Writes the seed corpus of one engine fuzz target (fuzz_bins_to_buckets,
fuzz_protocol or fuzz_extras) into a directory, in the input encoding of
fuzz/fuzz_input.h: a byte is a byte; an int is a tag byte below 128 picking
an entry of INTS, or 0xFF and four little-endian bytes; a double likewise
with DOUBLES and eight bytes."""
import math
import os
import struct
import sys

INT_MAX, INT_MIN = 2**31 - 1, -2**31
INTS = [0, 1, -1, 2, 3, 4, 5, 7, 10, 11, 31, 51, 91, 128, 137, 255, 256, 1000, 1024, 4096, 65535,
        65536, 1 << 20, (1 << 20) + 1, 1000000, 1000001, INT_MAX, INT_MIN, INT_MAX - 1, -2, 1 << 30,
        (1 << 30) - 1]
DBL_MIN, DBL_MAX = 2.2250738585072014e-308, 1.7976931348623157e308
DOUBLES = [0.0, -0.0, 1.0, -1.0, 0.5, math.nan, math.inf, -math.inf, 1e300, -1e300, DBL_MIN, 5e-324,
           DBL_MAX, 1e-300, 5e6, 50e3, 2.5e6, 1e6, 5e7, 40.8, 99.9, 100.0, 1000.0, 5000.0, -500.0, 500.0,
           1e100, -1e100, 3.5, 0.38, 1e-10, 1e9]


def B(*values):
    return bytes(values)


def I(v):
    if v in INTS:
        return B(INTS.index(v))
    return b"\xff" + struct.pack("<i", v)


def D(v):
    for k, t in enumerate(DOUBLES):
        if (math.isnan(v) and math.isnan(t)) or (v == t and math.copysign(1, v) == math.copysign(1, t)):
            return B(k)
    return b"\xff" + struct.pack("<d", v)


# ---- processBinsToBuckets --------------------------------------------------

def bins_seed(n_bins, n_buckets, bin_spacing, bucket_spacing, detector, average_type, bins, nulls=0):
    return (I(n_bins) + I(n_buckets) + D(bin_spacing) + D(bucket_spacing) + I(detector) + I(average_type)
            + B(nulls) + b"".join(D(v) for v in bins))


def tone(n, peak, floor=-90.0):
    return [max(floor, -3.0 * (i - peak) ** 2) for i in range(n)]


def bins_seeds():
    seeds = {}
    spacing = 19531.25  # bins of the start-up plan
    for ratio in (0.5, 1.88, 4.0, 60.0):
        for det in range(5):
            seeds["r%g_det%d" % (ratio, det)] = bins_seed(
                61, 40, spacing, spacing * ratio, det, det % 3, tone(61, 30.4))
    for avg in range(3):
        seeds["average_type%d" % avg] = bins_seed(51, 24, spacing, 2 * spacing, 3, avg, [-10.0, -20.0] * 26)
    seeds["noise_fill"] = bins_seed(5, 100, 1.0, 1.0, 0, 0, [-40.0] * 5)
    seeds["specials"] = bins_seed(9, 9, 1.0, 4.0, 4, 1,
                                  [math.nan, math.inf, -math.inf, 1e300, -1e300, 5e-324, 0.0, -500.0, 500.0])
    seeds["huge_ratio"] = bins_seed(3, 3, 5e-324, DBL_MAX, 0, 0, [1.0, 2.0, 3.0])
    seeds["null_bins"] = bins_seed(8, 8, 1.0, 1.0, 1, 0, [0.0] * 8, nulls=1)
    seeds["negative_counts"] = bins_seed(-1, INT_MIN, 1.0, 1.0, 1, 0, [0.0])
    return seeds


# ---- the engine protocol ---------------------------------------------------

OP = dict(startup=0, terminate=1, update=2, click=3, todo=5, deposit=6, trace=7, siglock=8, dif=9, aif=10,
          diag=11, stop=12, check=13, fit=14, sim=15, probe=16, starve=17, debug=18, drive=19)


def startup(max_samples, bands):
    return B(OP["startup"]) + I(max_samples) + I(bands)


def update(span=5e6, rbw=50e3, points=137, detector=0, average_type=1, rate=2.5e6, acq_per_step=1,
           average_count=1, usable=40.8, ifcomp=0, odd=0, paired=0, siglock=0, null_adjusted=0):
    flags = ifcomp | odd << 1 | paired << 2 | siglock << 3 | null_adjusted << 4
    return (B(OP["update"]) + D(span) + D(rbw) + I(points) + I(detector) + I(average_type) + D(rate)
            + I(acq_per_step) + I(average_count) + D(usable) + B(flags))


def drive(requests, form=1):
    return B(OP["drive"], (requests - 1) % 64, form)


def click(how, raw=None):
    return B(OP["click"], how) + (I(raw) if raw is not None else b"")


def trace():
    return B(OP["trace"], 0)


def siglock(max_values):
    return B(OP["siglock"]) + I(max_values)


def dif(id_, values, spacing, null=0):
    return B(OP["dif"]) + I(id_) + I(len(values)) + D(spacing) + B(null) + b"".join(D(v) for v in values)


def aif(id_, band, last, values, spacing, null=0):
    return (B(OP["aif"]) + I(id_) + I(band) + I(last) + I(len(values)) + D(spacing) + B(null)
            + b"".join(D(v) for v in values))


def deposit(which, form_a=5, form_b=5, info=(1, 0, 0, 0, 0, 0, 0.0, 0.0)):
    ints, offsets = info[:6], info[6:]
    return (B(OP["deposit"], which, form_a) + D(0.5) + B(form_b) + D(0.5)
            + b"".join(I(v) for v in ints) + b"".join(D(v) for v in offsets))


def sweep(requests=120):
    return drive(64) * (requests // 64) + drive(requests % 64 or 64)


def protocol_seeds():
    flat = [0.0] * 21
    slope = [0.1 * k for k in range(41)]
    return {
        "startup_sweep": startup(4096, 3) + sweep(130) + trace() + siglock(100),
        "siglock_ifcomp": (startup(4096, 3) + update(siglock=1, ifcomp=1) + dif(1, flat, 5000.0)
                           + aif(2, 1, 1, slope, 5000.0) + sweep(140) + siglock(2048)),
        "paired": startup(8192, 0) + update(paired=1) + sweep(120) + trace(),
        "normal_dwell": startup(4096, 0) + update(detector=4, average_type=2, acq_per_step=6, average_count=4)
        + sweep(192),
        "average_log": startup(4096, 0) + update(detector=3, average_type=0, points=401, rbw=10e3) + sweep(192),
        "one_step": startup(4096, 0) + update(span=1e6, points=11, detector=1) + sweep(20) + trace(),
        "odd_steps": startup(2048, 0) + update(odd=1, span=7e6, detector=2) + sweep(160),
        "hostile": (click(1) + click(4, 5) + deposit(0) + deposit(1) + deposit(2)
                    + update(math.nan, -1.0, INT_MIN, 99, -7, math.inf, -5, INT_MAX, math.nan, 1, 1, 1, 1)
                    + startup(91, -1) + click(0) + click(1) + click(2) + deposit(4) + click(1)
                    + B(OP["stop"]) + update(points=0) + B(OP["stop"]) + drive(30) + trace()
                    + B(OP["terminate"], OP["terminate"]) + click(0) + trace() + siglock(4)),
        "no_engine": (click(0) + B(OP["todo"], 0) + deposit(0) + trace() + siglock(10) + dif(1, flat, 1.0)
                      + B(OP["diag"]) + I(3) + D(1.0) + B(OP["check"], 0, OP["stop"])),
        "diag_parms": (startup(4096, 0) + b"".join(B(OP["diag"]) + I(k) + D(v)
                                                   for k, v in ((13, 4.0), (2, 2.0), (7, -1.0), (0, 1.0)))
                       + update() + sweep(100)),
        "starved": (B(OP["starve"], 3, OP["startup"]) + I(4096) + I(2) + B(OP["starve"], 5, OP["drive"], 63, 1)
                    + sweep(80) + B(OP["starve"], 1, OP["update"]) + update()[1:] + B(OP["stop"]) + sweep(60)),
        "extras": (B(OP["fit"]) + I(10) + I(3) + b"".join(D(float(k)) for k in range(20))
                   + B(OP["sim"]) + I(64) + D(1000.0) + D(2.5e6) + D(1.0) + D(5000.0) + B(1) + I(0)
                   + B(OP["probe"]) + I(1024) + startup(512, 0) + B(OP["terminate"])),
    }


# ---- curve fit and simulated signal ----------------------------------------

EX = dict(fit=0, read=1, purge=2, sim=3, terminate=5)


def fit_scaled(count, order, ys, nulls=0):
    body = b"".join(B(k % 100, y & 0xFF) for k, y in zip(range(count), ys))
    return B(EX["fit"]) + I(count) + I(order) + B(1 | nulls << 1) + body


def fit_raw(xs, ys, order):
    return (B(EX["fit"]) + I(len(xs)) + I(order) + B(0)
            + b"".join(D(x) + D(y) for x, y in zip(xs, ys)))


def read(x=1.0, nulls=0):
    return B(EX["read"], nulls) + D(x)


def sim(count, freq, rate, flags, amplitude=1.0, offset=0.0, burst=0):
    return B(EX["sim"]) + I(count) + D(freq) + D(rate) + B(flags) + D(amplitude) + D(offset) + I(burst)


def extras_seeds():
    return {
        "fit_line": fit_scaled(10, 1, [128 + 3 * k for k in range(10)]) + read(4.5),
        "fit_cubic": fit_scaled(40, 3, [(k * k) % 256 for k in range(40)]) + read(20.0) + B(EX["purge"]) + read(),
        "fit_degenerate": fit_raw([2.0] * 5, [1.0, 2.0, 3.0, 4.0, 5.0], 2) + read()
        + fit_raw([1e300, -1e300, math.nan], [1.0, math.inf, 0.0], 1) + read(math.nan),
        "fit_short": fit_raw([1.0, 2.0], [3.0, 4.0], 5) + read() + fit_raw([1.0], [1.0], 0) + read(nulls=3),
        "sim_complex": sim(256, 1000.0, 2.5e6, 1) + sim(256, 1000.0, 2.5e6, 3, offset=5000.0),
        "sim_real_shift": sim(100, 50e3, 1e6, 0, 0.5, 1000.0) + sim(100, 1e6, 1e6, 0, 2.0),
        "sim_burst": sim(1024, 5000.0, 1e6, 1, 1.0, 0.0, 100) + sim(64, 1.0, 1e-300, 1, 1.0, 0.0, 1),
        "sim_edges": (sim(-1, 1.0, 1.0, 1) + sim((1 << 30), 1.0, 1.0, 1) + sim(0, 1.0, 1.0, 0)
                      + sim(16, math.nan, 0.0, 9, math.inf, math.nan, -1) + B(EX["terminate"]) + sim(8, 1, 8, 1)),
    }


def main():
    target, out = sys.argv[1], sys.argv[2]
    seeds = {"fuzz_bins_to_buckets": bins_seeds, "fuzz_protocol": protocol_seeds, "fuzz_extras": extras_seeds}[target]()
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
