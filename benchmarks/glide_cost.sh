#!/usr/bin/env bash
# What the engine costs with its knobs still and with all ten of them moving at once, in each
# quality, through the built VST3: callgrind's instruction count inside the plug-in's
# processBlock, per stereo frame at 48 kHz, over four seconds of noise in 512-sample blocks.
# Moving, every knob goes in a straight line from 0.2 to 0.8 over the four seconds, a new value
# at every block, so that every setting glides all the time; still, every knob stands at 0.5.
# Usage: glide_cost.sh RENDER_TOOL [BUNDLE]
set -euo pipefail

tool="$1"; plugin=(${2:+--plugin "$2"})
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
ids=(amount tone glitter glitterTone time delayAmount delayTone reverbAmount reverbTone decay)

perFrame() # QUALITY [--set ... | --move ...]: instructions per frame inside processBlock
{
    local quality="$1"; shift
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        --toggle-collect='OrvanelAudioProcessor::processBlock*' \
        "$tool" "${plugin[@]}" -q --tail 0 --quality "$quality" -o "$work/render.wav" "$work/noise.wav" "$@" 2>/dev/null
    local total
    total=$(callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub (",", "", $1); print $1 }')
    echo "$total / (4 * 48000)" | bc -l
}

sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/noise.wav" synth 4 whitenoise vol 0.5

still=(); moving=()
for id in "${ids[@]}"; do
    still+=(--set "$id=0.5")
    moving+=(--move "$id=0.2:0.8")
done

for quality in standard high; do
    printf '%-9s still:  %.1f instructions per frame\n' "$quality" "$(perFrame "$quality" "${still[@]}")"
    printf '%-9s moving: %.1f instructions per frame (all ten knobs)\n' "$quality" "$(perFrame "$quality" "${moving[@]}")"
done
