#!/usr/bin/env bash
# Loads the built LV2 bundle in Debian's LV2 hosts: lv2ls must find it, and jalv must
# instantiate and run it on a private JACK server with a dummy audio driver and list its factory
# presets (the third argument: the table they are made from).
set -euo pipefail

bundle_parent="$1"   # the folder that holds lumenfold.lv2
uri="$2"
preset_table="$3"
export LV2_PATH="$bundle_parent"

lv2ls | grep -qxF "$uri" || { echo "lv2ls does not list $uri"; exit 1; }

export JACK_DEFAULT_SERVER="lumenfold-test-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
jack_pid=$!
trap 'kill "$jack_pid" 2> /dev/null || true; wait "$jack_pid" 2> /dev/null || true' EXIT

for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
done

fifo="$(mktemp -u)"
mkfifo "$fifo"
exec 3<> "$fifo"
rm -f "$fifo"

log="$(mktemp)"
timeout 60 jalv -x -n lumenfold-under-test "$uri" <&3 > "$log" 2>&1 &
jalv_pid=$!

ports=""
for _ in $(seq 100); do
    ports="$(jack_lsp 2> /dev/null | grep '^lumenfold-under-test:' || true)"
    [ "$(printf '%s\n' "$ports" | grep -c audio_out)" -ge 2 ] && break
    sleep 0.1
done

printf 'controls\n' >&3
for _ in $(seq 50); do
    grep -q "_decay = " "$log" && break
    sleep 0.1
done
printf 'presets\n' >&3
expected_presets=$(($(wc -l < "$preset_table") - 1))
for _ in $(seq 50); do
    [ "$(grep -c "^.*$uri/presets/" "$log")" -ge "$expected_presets" ] && break
    sleep 0.1
done
kill -INT "$jalv_pid" 2> /dev/null || true
wait "$jalv_pid" || true
exec 3>&-

status=0
echo "$ports" | grep -q ':audio_in_1$' || { echo "no first audio input"; status=1; }
echo "$ports" | grep -q ':audio_in_2$' || { echo "no second audio input"; status=1; }
echo "$ports" | grep -q ':audio_out_1$' || { echo "no first audio output"; status=1; }
echo "$ports" | grep -q ':audio_out_2$' || { echo "no second audio output"; status=1; }
grep -q "Sample rate:  48000" "$log" || { echo "jalv did not run the plug-in"; status=1; }
for parameter in amount tone glitter glitterTone time delayAmount delayTone reverbAmount reverbTone decay; do
    grep -q "_${parameter} = " "$log" || { echo "jalv does not show parameter $parameter"; status=1; }
done

while IFS=$'\t' read -r name _; do
    grep -qF "($name)" "$log" || { echo "jalv does not list the preset $name"; status=1; }
done < <(tail -n +2 "$preset_table")

if [ "$status" -ne 0 ]; then
    echo "--- jalv output"; cat "$log"
    echo "--- JACK ports"; echo "$ports"
fi
rm -f "$log"
exit "$status"
