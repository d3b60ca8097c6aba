#!/usr/bin/python3
"""Writes the seed corpus of the vector-file fuzzer: one small valid file of
every binary header variant in both byte orders, text files of every form the
reader accepts, and files holding several vectors."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
os.makedirs(out, exist_ok=True)

VARIANTS = {  # name: (magic, has type word, value size)
    "typed8": (0xEB0330BE, True, 8),
    "typed4": (0xEB0330BE, True, 4),
    "double": (0xEB0110BE, False, 8),
    "float": (0xEB0220BE, False, 4),
}


def binary(magic, typed, size, order, values, cplx, delta=0.5):
    fmt = "d" if size == 8 else "f"
    points = len(values) // (2 if cplx else 1)
    b = struct.pack(order + "I", magic)
    if typed:
        b += struct.pack(order + "I", 0x400 | size)
    b += struct.pack(order + "ii", points, cplx)
    b += struct.pack(order + fmt, delta)
    b += struct.pack(order + fmt * len(values), *values)
    return b


def text(values, cplx, delta="0.5"):
    n = len(values) // (2 if cplx else 1)
    head = ("#DSP ASCII data from libdsp package\n#DSP points = %d\n#DSP complex = %d\n"
            "#DSP type = 8\n#DSP delta = %s\n" % (n, cplx, delta))
    step = 2 if cplx else 1
    rows = [" ".join(repr(v) for v in values[i:i + step]) for i in range(0, len(values), step)]
    return (head + "\n".join(rows) + ("\n" if rows else "")).encode()


seeds = {}
for name, (magic, typed, size) in VARIANTS.items():
    for order, tag in (("<", "le"), (">", "be")):
        seeds["bin_%s_%s_real" % (name, tag)] = binary(magic, typed, size, order, [1.0, 2.0, -3.5], 0)
        seeds["bin_%s_%s_cplx" % (name, tag)] = binary(magic, typed, size, order, [1.0, 2.0, -3.5, 0.25], 1)
seeds["bin_empty"] = binary(0xEB0330BE, True, 8, "<", [], 0)
seeds["text_real"] = text([1.0, 2.0, 0.1], 0)
seeds["text_cplx"] = text([1.0, 2.0, -3.5, 0.0], 1, "1e-3")
seeds["text_headerless"] = b"1 2.5\n-3e2\t4\ninf -nan\n"
seeds["text_hex"] = b"0x1F -0x1F 0xffffffff\n"
seeds["text_instrument_specials"] = b"#DSP delta = 1.#INF\n1.#INF\n-1.#IND\n1.#QNAN\n1.#SNAN00\n1.# note\n1e999 1e-999\n"
seeds["text_keys_anywhere"] = b"1\n#DSP delta = 0.25\n# comment\n2\n#DSP complex = 1\n3\n"
seeds["text_crlf"] = b"#DSP points = 2\r\n#DSP delta = 2\r\n1\r\n2\r\n"
seeds["text_no_final_newline"] = b"5\n6\n#DSP points = 2"
seeds["multi"] = (text([1.0, 2.0], 0) + binary(0xEB0330BE, True, 8, ">", [7.0, 8.0], 1)
                  + text([], 0) + binary(0xEB0220BE, False, 4, "<", [9.0], 0))
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
