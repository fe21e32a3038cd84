#!/usr/bin/env bash
# A factory preset loaded through Ardour's preset list, as a musician picks it: the load must
# finish (Ardour 7.3 used to freeze for good with the VST3 plug-in), Ardour must show the
# preset's values, and (VST3) the plug-in must hold them, as Ardour saves it with the session.
#   preset_test.sh LV2|VST3 PLUGIN PRESET_TABLE "PRESET NAME" [VST3_PRESET_FOLDER]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ardour.sh"
ardour_setup "$1" "$2"
table="$3"
preset="$4"

# VST3 hosts find a user's presets in ~/.vst3/presets/VENDOR/PLUGIN; the LV2 ones are in the bundle.
if [ "$format" = VST3 ]; then
    mkdir -p "$HOME/.vst3/presets/quillmar/lumenfold"
    cp "$5"/*.vstpreset "$HOME/.vst3/presets/quillmar/lumenfold/"
fi

# The preset's row of the table, as Ardour prints values.
labels=("impression" "impression tone" "shine" "shine tone" "scatter" "shimmer" "shimmer tone" "shadow" "shadow tone" "decay")
row="$(awk -F '\t' -v name="$preset" '$1 == name' "$table")"
[ -n "$row" ] || { echo "no preset $preset in $table"; exit 1; }
expected=""
waits=()
for i in "${!labels[@]}"; do
    value="$(cut -f $((i + 3)) <<< "$row")"
    expected+="$(printf '%s %.4f' "${labels[$i]}" "$value")"$'\n'
    waits+=("${labels[$i]}=$value")
done
expected="${expected%$'\n'}"

ardour_session create > /dev/null
start="$(date +%s.%N)"
loaded="$(ardour_session preset "preset=$preset" "${waits[@]}")"
echo "loading \"$preset\" took $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s, Ardour included"

shown="$(lumenfold_values <<< "$loaded")"
if [ "$shown" != "$expected" ]; then
    echo "after loading \"$preset\", Ardour shows"; echo "$shown"; echo "instead of"; echo "$expected"
    exit 1
fi

# What the plug-in holds, as Ardour saved it with the session: the preset's values.
if [ "$format" = VST3 ]; then
    python3 - "$session"/*.ardour "$table" "$preset" <<'PYTHON'
import base64, re, sys
session, table, preset = open (sys.argv[1]).read (), sys.argv[2], sys.argv[3]
chunk = base64.b64decode (re.search (r"<chunk>([^<]*)</chunk>", session).group (1))
columns = [line.rstrip ("\n").split ("\t") for line in open (table)]
ids = ["amount", "tone", "glitter", "glitterTone", "time", "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay"]
row = next (r for r in columns if r[0] == preset)
wrong = []
for id, wanted in zip (ids, row[2:]):
    found = re.search (rb'id="' + id.encode () + rb'" value="([^"]*)"', chunk)
    if found is None or abs (float (found.group (1)) - float (wanted)) > 1e-6:
        wrong.append ("%s: %s instead of %s" % (id, found.group (1).decode () if found else "missing", wanted))
if wrong:
    raise SystemExit ("the plug-in's state after loading the preset is not the preset's: " + "; ".join (wrong))
print ("the plug-in holds the preset's ten values")
PYTHON
fi
