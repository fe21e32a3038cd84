#!/usr/bin/env bash
# What lumenfold costs while nothing changes, as the whole process that holds it sees it: CPU
# time and wake-ups a second (its threads' context switches), each over SECONDS once settled:
#   - the renderer with the editor open and still (Xvfb);
#   - the standalone app open and still (Xvfb);
#   - 64 instances prepared, idle and without an editor, in one host process;
#   - Ardour with 16 tracks, transport stopped, with lumenfold (VST3 and LV2) and without.
# A measurement, not a test. Usage: idle_wakeups.sh [BUILD_DIR=build] [SECONDS=10]
#   The build needs -DLUMENFOLD_BUILD_BENCHMARKS=ON for the 64 instances.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")" seconds="${2:-10}"
work="$(mktemp -d)"; trap 'pkill -f "$work/marker" 2>/dev/null || true; rm -rf "$work"' EXIT

# CPU time and context switches of a running process over the interval: "CPU% wake-ups".
sample() # PID
{
    local pid="$1" before after cpu0 cpu1
    switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
    cpu() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
    before=$(switches); cpu0=$(cpu)
    sleep "$seconds"
    after=$(switches); cpu1=$(cpu)
    echo "$(echo "100 * ($cpu1 - $cpu0) / $(getconf CLK_TCK) / $seconds" | bc -l) $(echo "($after - $before) / $seconds" | bc -l)"
}

# Starts a program on a private display with a private home, lets it settle and samples it.
onDisplay() # NAME PROGRAM [ARGUMENTS...]
{
    local name="$1"; shift
    mkdir -p "$work/home"
    HOME="$work/home" xvfb-run --auto-servernum "$@" > "$work/$name.log" 2>&1 &
    local pid=""
    for _ in $(seq 50); do
        pid="$(pgrep -f -x "$*" | head -n 1 || true)"
        [ -n "$pid" ] && break
        sleep 0.2
    done
    [ -n "$pid" ] || { echo "$name did not start"; return; }
    sleep 6
    read -r cpu wakeups <<< "$(sample "$pid")"
    kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    printf '%-44s %5.2f %% of a core, %6.0f wake-ups a second\n' "$name" "$cpu" "$wakeups"
}

onDisplay "the renderer, editor open and still" "$build/tools/lumenfold-render" --edit
onDisplay "the standalone app, open and still" "$build/lumenfold_artefacts/Release/Standalone/lumenfold"

if [ -x "$build/benchmarks/lumenfold_idle_instances" ]; then
    "$build/benchmarks/lumenfold_idle_instances" "" 64 "$seconds" | head -n 1
else
    echo "64 idle instances: configure the build with -DLUMENFOLD_BUILD_BENCHMARKS=ON"
fi

"$root/benchmarks/ardour_idle.sh" VST3 "$build/lumenfold_artefacts/Release/VST3/lumenfold.vst3" 16 "$seconds"
"$root/benchmarks/ardour_idle.sh" LV2 "$build/lumenfold_artefacts/Release/LV2/lumenfold.lv2" 16 "$seconds"
