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
    grep -Eq "^(> )?decay = " "$log" && break
    sleep 0.1
done
printf 'presets\n' >&3
expected_presets=$(($(wc -l < "$preset_table") - 1))
for _ in $(seq 50); do
    [ "$(grep -c "^.*$uri/presets/" "$log")" -ge "$expected_presets" ] && break
    sleep 0.1
done
# A preset: its port values reach jalv's controls.
preset_row="$(sed -n 2p "$preset_table")"
preset_name="$(cut -f1 <<< "$preset_row")"
preset_uri="$uri/presets/$(tr 'A-Z ' 'a-z-' <<< "$preset_name")"
printf 'preset %s\ncontrols\n' "$preset_uri" >&3
sleep 1
kill -INT "$jalv_pid" 2> /dev/null || true
wait "$jalv_pid" || true
exec 3>&-

status=0
echo "$ports" | grep -q ':audio_in_1$' || { echo "no first audio input"; status=1; }
echo "$ports" | grep -q ':audio_in_2$' || { echo "no second audio input"; status=1; }
echo "$ports" | grep -q ':audio_out_1$' || { echo "no first audio output"; status=1; }
echo "$ports" | grep -q ':audio_out_2$' || { echo "no second audio output"; status=1; }
grep -q "Sample rate:  48000" "$log" || { echo "jalv did not run the plug-in"; status=1; }
# The parameters are control ports, shown with their defaults.
for parameter in amount=0.500000 tone=0.250000 glitter=0.000000 glitterTone=0.000000 time=0.000000 \
                 delayAmount=0.000000 delayTone=0.000000 reverbAmount=0.000000 reverbTone=0.000000 decay=0.250000; do
    grep -Eq "^(> )?${parameter%%=*} = ${parameter#*=}$" "$log" \
        || { echo "jalv does not show parameter ${parameter%%=*} at ${parameter#*=}"; status=1; }
done

while IFS=$'\t' read -r name _; do
    grep -qF "($name)" "$log" || { echo "jalv does not list the preset $name"; status=1; }
done < <(tail -n +2 "$preset_table")

# The last listing of the controls is the preset's.
read -r -a ids <<< "$(head -1 "$preset_table" | cut -f3- | tr '\t' ' ')"
read -r -a values <<< "$(cut -f3- <<< "$preset_row" | tr '\t' ' ')"
for i in "${!ids[@]}"; do
    expected="$(printf '%.6f' "${values[$i]}")"
    shown="$(grep -E "^(> )?${ids[$i]} = " "$log" | tail -1 | sed 's/^> //')"   # after jalv's prompt, or not
    [ "$shown" = "${ids[$i]} = $expected" ] \
        || { echo "after the preset $preset_name jalv shows '$shown', not ${ids[$i]} = $expected"; status=1; }
done

if [ "$status" -ne 0 ]; then
    echo "--- jalv output"; cat "$log"
    echo "--- JACK ports"; echo "$ports"
fi
rm -f "$log"
exit "$status"
