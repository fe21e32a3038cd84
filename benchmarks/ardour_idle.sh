#!/usr/bin/env bash
# What idle lumenfold instances cost a real host: Ardour (headless, its dummy backend playing
# silence, transport stopped, no plug-in window) with COUNT tracks, each with lumenfold and each
# without, and the difference. Usage: ardour_idle.sh LV2|VST3 PLUGIN [COUNT=16] [SECONDS=10]
#   PLUGIN: the lumenfold.lv2 or lumenfold.vst3 bundle
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../tests/ardour/ardour.sh"
ardour_setup "$1" "$2"
count="${3:-16}" seconds="${4:-10}"

measure() # with|without: "CPU% wake-ups"
{
    rm -rf "$session"
    timeout 120 "$ardour_lua" "$here/../../benchmarks/ardour_idle.lua" "$session" "$format" "$count" "$1" "$seconds" 2>&1 \
        | awk '/^result / { print $2, $3 }'
}

read -r cpuWithout wakeWithout <<< "$(measure without)"
read -r cpuWith wakeWith <<< "$(measure with)"
printf 'Ardour, %s tracks, transport stopped: %s %% of a core and %s wake-ups a second without lumenfold, %s %% and %s with it (%s): %+.2f %% of a core\n' \
    "$count" "$cpuWithout" "$wakeWithout" "$cpuWith" "$wakeWith" "$format" "$(echo "$cpuWith - $cpuWithout" | bc -l)"
