#!/usr/bin/env bash
# lumenfold in Debian's Ardour (7 or whichever the archive has), headless: a session records a few seconds of noise, inserts the
# plug-in (LV2 or VST3), sets values and saves; ardour7-export renders it; the session is
# reopened, shows the same values and renders the same audio.
# The newest ardourN-lua on the PATH decides the version (ardourN-export and the VST3 scanner
# come from the same package).
#   round_trip_test.sh LV2|VST3 PLUGIN   (the folder holding lumenfold.lv2, or lumenfold.vst3)
set -euo pipefail

format="$1"
plugin="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

ardour_lua="$(compgen -c ardour | grep -E '^ardour[0-9]+-lua$' | sort -V | tail -n 1 || true)"
[ -n "$ardour_lua" ] || { echo "missing ardour*-lua: install the Debian package ardour (apt-get install ardour)"; exit 1; }
version="${ardour_lua#ardour}"
version="${version%-lua}"
ardour_export="ardour$version-export"
ardour_lib="/usr/lib/ardour$version"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour's configuration and plug-in cache stay in the scratch folder.
export HOME="$work/home"
mkdir -p "$HOME"
case "$format" in
    LV2)  export LV2_PATH="$plugin" ;;
    VST3) export VST3_PATH="$(dirname "$plugin")"
          # Ardour only inserts VST3 plug-ins its scanner has indexed.
          LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -q -f "$plugin" ;;
esac

session="$work/session"
name="lumenfold-round-trip"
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

lumenfold_values() {
    grep '^value ' | sed 's/^value //' | grep -v -e '^Free Wheeling ' -e '^Enabled ' -e '^Bypass ' || true
}

# Ardour 7.3's export now and then hangs as it starts: it gets a time limit and two more tries.
export_session() {
    for attempt in 1 2 3; do
        if timeout 120 "$ardour_export" -b float -o "$1" "$session" "$name" > "$work/export.log" 2>&1 && [ -s "$1" ]; then
            return 0
        fi
        echo "export attempt $attempt failed or hung"
    done
    cat "$work/export.log"
    return 1
}

status=0
check_values() {
    if [ "$1" != "$expected" ]; then
        echo "$2: Ardour shows"; echo "$1"; echo "instead of"; echo "$expected"
        status=1
    fi
}

created="$(timeout 180 "$ardour_lua" "$here/session.lua" create "$session" "$format" "${settings[@]}" 2>&1)" \
    || { echo "$created"; exit 1; }
check_values "$(lumenfold_values <<< "$created")" "after inserting and setting"
export_session "$work/first.wav"

reopened="$(timeout 180 "$ardour_lua" "$here/session.lua" reopen "$session" "$format" 2>&1)" \
    || { echo "$reopened"; exit 1; }
check_values "$(lumenfold_values <<< "$reopened")" "after reopening"
export_session "$work/second.wav"

# The noise lasts about two seconds; the echoes and the reverb ring on after it.
tail_level="$(sox "$work/first.wav" -n trim 2.1 stats 2>&1 | awk '/RMS lev dB/ { print $4 }')"
echo "level after the noise: $tail_level dB"
awk -v level="$tail_level" 'BEGIN { exit ! (level > -80) }' || { echo "no echoes or reverb after the noise"; status=1; }

difference="$(sox -m -v 1 "$work/first.wav" -v -1 "$work/second.wav" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }')"
[ "$(soxi -s "$work/first.wav" 2> /dev/null)" = "$(soxi -s "$work/second.wav" 2> /dev/null)" ] || { echo "the renders differ in length"; status=1; }
[ "$difference" = "-inf" ] || { echo "the render after reopening differs by $difference dB"; status=1; }

exit "$status"
