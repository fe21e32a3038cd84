#!/usr/bin/env bash
# lumenfold in Debian's Ardour, headless: a session records a few seconds of noise, inserts the
# plug-in (LV2 or VST3), sets values and saves; Ardour's exporter renders it; the session is
# reopened, shows the same values and renders the same audio.
#   round_trip_test.sh LV2|VST3 PLUGIN   (the plug-in's folder: lumenfold.lv2, or lumenfold.vst3)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ardour.sh"
ardour_setup "$1" "$2"

settings=(shine=0.3 scatter=0.1 shimmer=0.8 shadow=0.5 decay=0.6)
expected="impression 0.5000
impression tone 0.2500
shine 0.3000
shine tone 0.0000
scatter 0.1000
shimmer 0.8000
shimmer tone 0.0000
shadow 0.5000
shadow tone 0.0000
decay 0.6000"

status=0
check_values() {
    if [ "$1" != "$expected" ]; then
        echo "$2: Ardour shows"; echo "$1"; echo "instead of"; echo "$expected"
        status=1
    fi
}

created="$(ardour_session create "${settings[@]}")"
check_values "$(lumenfold_values <<< "$created")" "after inserting and setting"
export_session "$work/first.wav"

reopened="$(ardour_session reopen)"
check_values "$(lumenfold_values <<< "$reopened")" "after reopening"
export_session "$work/second.wav"

# The noise lasts about two seconds; the echoes and the reverb ring on after it.
tail_level="$(sox "$work/first.wav" -n trim 2.1 stats 2>&1 | awk '/RMS lev dB/ { print $4 }')"
echo "level after the noise: $tail_level dB"
awk -v level="$tail_level" 'BEGIN { exit ! (level > -80) }' || { echo "no echoes or reverb after the noise"; status=1; }

if ! same_render "$work/first.wav" "$work/second.wav"; then
    echo "the render after reopening differs (in length, or by a peak of $(peak_difference "$work/first.wav" "$work/second.wav") dB)"
    status=1
fi

exit "$status"
