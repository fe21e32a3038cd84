#!/usr/bin/env bash
# Automation in Ardour: the shimmer (the echoes' level) steps from 0 to 1 at one sample. Against
# a render with the shimmer held at 0, nothing may differ before the step (no echo), the echoes
# must be there after it, and the change must arrive at the step, to the sample, in both formats
# (VST3 points are met at their offsets inside Ardour's blocks). The shimmer glides up from the
# step on, its first sample a step up already; the echo lines stay as they are, so the echoes of
# the noise before the step, which the lines held all along, are heard from the change on.
#   automation_test.sh LV2|VST3 PLUGIN
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ardour.sh"
ardour_setup "$1" "$2"

step=72000           # 1.5 s into the two seconds of noise, on a beat at 120 bpm (the list counts in beats)

ardour_session create scatter=0.05 decay=0.5 > /dev/null
ardour_session automate "step=$step" > /dev/null
export_session "$work/automated.wav"
ardour_session fixed > /dev/null
export_session "$work/fixed.wav"

# The first sample at which the two renders differ, and how loud the difference is after it.
read -r first level offset <<< "$(python3 - "$work/automated.wav" "$work/fixed.wav" "$step" <<'PYTHON'
import struct, sys, math

def samples (path):
    data = open (path, "rb").read ()
    at, fmt, frames = 12, None, None
    while at < len (data):
        kind, size = data[at:at + 4], struct.unpack ("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            fmt = struct.unpack ("<HHIIHH", data[at + 8:at + 24])
        elif kind == b"data":
            body = data[at + 8:at + 8 + size]
            channels, bits = fmt[1], fmt[5]
            assert fmt[0] in (3, 0xfffe) and bits == 32, "not a float render"
            values = struct.unpack ("<%df" % (len (body) // 4), body)
            return [values[i::channels] for i in range (channels)]
        at += 8 + size + (size & 1)
    raise SystemExit ("no audio in " + path)

a, b = samples (sys.argv[1]), samples (sys.argv[2])
first, peak = None, 0.0
for ca, cb in zip (a, b):
    for i, (x, y) in enumerate (zip (ca, cb)):
        if abs (x - y) > 1e-6:
            first = i if first is None else min (first, i)
            peak = max (peak, abs (x - y))

# Where the renders part before the step, whether one is the other moved in time (seen once: a
# difference from sample 0 on, far louder than the echoes), which would point at the export.
offset = 0
if first is not None and first < int (sys.argv[3]):
    left_a, left_b = a[0][:48000], b[0][:48000]
    def mismatch (lag):
        pairs = zip (left_a[max (lag, 0):max (lag, 0) + 2000], left_b[max (-lag, 0):max (-lag, 0) + 2000])
        return sum ((x - y) ** 2 for x, y in pairs)
    offset = min (range (-2048, 2049, 1), key = mismatch)
print (first if first is not None else -1, 20 * math.log10 (peak) if peak > 0 else -999, offset)
PYTHON
)"

echo "the shimmer steps at sample $step; the renders differ from sample $first on, peak $level dBFS"
[ "$offset" -eq 0 ] || echo "before the step, the automated render is the fixed one moved by $offset samples"
[ "$first" -ge 0 ] || { echo "no echoes after the step"; exit 1; }
change=$first
echo "so the plug-in took the change at sample $change"
awk -v level="$level" 'BEGIN { exit ! (level > -40) }' || { echo "the echoes after the step are too quiet"; exit 1; }

[ "$change" -eq "$step" ] || { echo "$format: the change arrived at $change, not at the step $step"; exit 1; }
