#!/usr/bin/python3
"""Designs the FIR filters of the shine's oversampled shaping (High quality) and prints them as
the C++ header source/engine/dsp/OversamplingFilters.h. Needs python3-scipy; the header is
kept in the tree, so the build never runs this.

The signal climbs from the host's rate to 16 times it in four steps of two and comes back the
same way. Each step is a linear-phase half-band filter, except the last step down, where the
shaped signal's harmonics just above half the host's rate (the 5th of a 4.5 kHz tone at
44.1 kHz) must go: a steeper low-pass that passes 0.38 of the host rate and stops everything
from half of it. Frequencies below are relative to the rate the filter runs at."""

import numpy as np
from scipy.signal import remez, freqz

def half_band(length, pass_edge):
    """A half-band filter of length 4K-1: every other tap zero but the centre, which is 1/2.
    Designed as a one-band low-pass of half the length (Vaidyanathan and Nguyen's trick)."""
    assert length % 4 == 3
    g = remez((length + 1) // 2, [0, 2 * pass_edge, 0.5, 0.5], [1, 0], weight=[1, 1], fs=1.0)
    h = np.zeros(length)
    h[0::2] = g / 2
    h[length // 2] = 0.5
    return h

def low_pass(length, pass_edge, stop_edge):
    return remez(length, [0, pass_edge, stop_edge, 0.5], [1, 0], weight=[1, 10], fs=1.0)

def stopband_db(h, stop_edge):
    w, response = freqz(h, worN=1 << 16, fs=1.0)
    return 20 * np.log10(np.abs(response[w >= stop_edge]).max())

# (name, taps, stop edge) for each step; the pass edges follow from what the step must keep.
steps = [
    ("firstStepUp", half_band(39, 0.19), 0.31),     # host rate to 2x: images of up to 0.38 fs stopped
    ("secondStep", half_band(23, 0.15), 0.35),      # 2x <-> 4x
    ("thirdStep", half_band(11, 0.075), 0.425),     # 4x <-> 8x
    ("fourthStep", half_band(7, 0.0375), 0.4625),   # 8x <-> 16x
    ("lastStepDown", low_pass(61, 0.19, 0.25), 0.25),  # 2x to the host rate
]

print("#pragma once\n")
print("// Made by tools/filters/design_oversampling.py; do not edit by hand.\n")
print("#include <array>\n")
print("namespace lumenfold::oversampling\n{")
for name, h, stop in steps:
    print(f"// {len(h)} taps, stopband {stopband_db(h, stop):.1f} dB from {stop} of the rate it runs at")
    values = ",\n    ".join(", ".join(f"{v:.9e}f" for v in h[i:i + 4]) for i in range(0, len(h), 4))
    print(f"inline constexpr std::array<float, {len(h)}> {name} {{\n    {values}\n}};\n")
print("} // namespace lumenfold::oversampling")
