#!/usr/bin/env bash
# What silence costs through the built VST3 once the tail has died, against sound: callgrind's
# instruction count inside the plug-in's processBlock, per stereo frame at 48 kHz, every
# parameter at 0.5 but the decay. For each decay: two seconds of noise, then silence; the cost
# of the silence after rest is the difference between two renders whose silences differ by
# 20 s, both long past the rest. Usage: idle_cost.sh RENDER_TOOL [BUNDLE]
set -euo pipefail

tool="$1"; plugin=(${2:+--plugin "$2"})
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT

instructions() # INPUT.wav [--set ...]: instructions inside processBlock
{
    local input="$1"; shift
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        --toggle-collect='OrvanelAudioProcessor::processBlock*' \
        "$tool" "${plugin[@]}" -q --tail 0 -o "$work/render.wav" "$input" "$@" 2>/dev/null
    callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub (",", "", $1); print $1 }'
}

settings=()
for id in amount tone glitter glitterTone time delayAmount delayTone reverbAmount reverbTone; do
    settings+=(--set "$id=0.5")
done

noise="$work/noise.wav"
sox -n -r 48000 -b 32 -e floating-point -c 2 "$noise" synth 2 whitenoise vol 0.5
active=$(instructions "$noise" "${settings[@]}" --set decay=0.5)
printf 'sound: %.1f instructions per frame (2 s of noise)\n' "$(echo "$active / (2 * 48000)" | bc -l)"

for decay in 0 0.25 1; do
    # Well past the rest at each decay (1.4 s, 2 s and about 50 s at most).
    case "$decay" in 1) wait=70 ;; *) wait=10 ;; esac
    sox "$noise" "$work/short.wav" pad 0 "$wait"
    sox "$noise" "$work/long.wav" pad 0 $((wait + 20))
    short=$(instructions "$work/short.wav" "${settings[@]}" --set decay="$decay")
    long=$(instructions "$work/long.wav" "${settings[@]}" --set decay="$decay")
    idle=$(echo "($long - $short) / (20 * 48000)" | bc -l)
    printf 'decay %s: silence after rest %.2f instructions per frame, %.2f %% of sound\n' \
        "$decay" "$idle" "$(echo "100 * $idle * 2 * 48000 / $active" | bc -l)"
done
