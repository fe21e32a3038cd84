#!/usr/bin/env bash
# The whole of lumenfold-render on the demo phrase (start-up, plug-in loading, rendering,
# writing the file), timed over several runs on one core; prints each run's real-time factor
# and their median. Usage: render_speed.sh RENDER_TOOL [RUNS] [extra lumenfold-render options]
set -euo pipefail

tool="$1"; runs="${2:-9}"; shift $(( $# >= 2 ? 2 : 1 ))
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT

factors=()
for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    taskset -c 0 "$tool" -q -o "$work/demo.wav" "$@"
    end=$(date +%s.%N)
    # The WAV's length in seconds: data bytes / (rate x channels x bytes per sample).
    seconds=$(python3 -c "import wave; w = wave.open('$work/demo.wav'); print(w.getnframes() / w.getframerate())")
    factors+=("$(python3 -c "print(round($seconds / ($end - $start), 1))")")
done

printf 'audio %.2f s; real-time factors: %s\n' "$seconds" "${factors[*]}"
printf 'median: %sx real time\n' "$(printf '%s\n' "${factors[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
