# Sourced by the Ardour tests: Ardour (whichever ardourN-lua the archive has) headless, with its
# home, configuration and plug-in cache in a scratch folder, and lumenfold's LV2 or VST3 plug-in
# (the folder PLUGIN: lumenfold.lv2, or lumenfold.vst3) where Ardour looks.
#   ardour_setup LV2|VST3 PLUGIN

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

ardour_lua="$(compgen -c ardour | grep -E '^ardour[0-9]+-lua$' | sort -V | tail -n 1 || true)"
[ -n "$ardour_lua" ] || { echo "missing ardour*-lua: install the Debian package ardour (apt-get install ardour)"; exit 1; }
ardour_version="${ardour_lua#ardour}"
ardour_version="${ardour_version%-lua}"
ardour_export="ardour$ardour_version-export"
ardour_lib="/usr/lib/ardour$ardour_version"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
session="$work/session"
name="lumenfold-round-trip"

ardour_setup() {
    format="$1"
    plugin="$(realpath "$2")"
    export HOME="$work/home"
    mkdir -p "$HOME"
    case "$format" in
        LV2)  export LV2_PATH="$(dirname "$plugin")" ;;
        VST3) export VST3_PATH="$(dirname "$plugin")"
              # Ardour only inserts VST3 plug-ins its scanner has indexed.
              LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -q -f "$plugin" ;;
        *)    echo "unknown format $format"; exit 1 ;;
    esac
}

# Runs session.lua in one of its modes; prints what it printed and fails the test if it failed
# or took longer than the limit (Ardour 7.3 has been seen to freeze for good).
ardour_session() {
    local mode="$1" output
    shift
    output="$(timeout 120 "$ardour_lua" "$here/session.lua" "$mode" "$session" "$format" "$@" 2>&1)" \
        || { echo "$output" >&2; echo "Ardour failed in \"$mode\", or froze (more than 120 s)" >&2; exit 1; }
    echo "$output"
}

# The plug-in's values as Ardour printed them, without Ardour's own ports.
lumenfold_values() {
    grep '^value ' | sed 's/^value //' | grep -v -e '^Free Wheeling ' -e '^Enabled ' -e '^Bypass ' || true
}

# One run of Ardour's exporter. Ardour 7.3's exporter now and then hangs as it starts, or dies
# of its own heap corruption (seen with and without lumenfold in the session, about one export
# in twenty): it gets a time limit (an export takes a few seconds) and three more tries.
export_once() {
    for attempt in 1 2 3 4; do
        rm -f "$1"   # so that a run which writes nothing is never taken for a render
        if timeout 45 "$ardour_export" -b float -o "$1" "$session" "$name" > "$work/export.log" 2>&1 && [ -s "$1" ]; then
            return 0
        fi
        echo "export attempt $attempt failed or hung"
    done
    cat "$work/export.log"
    return 1
}

# The peak of the difference between two renders, in dB (-inf when they are equal).
peak_difference() {
    sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }'
}

# Whether two renders hold the same samples, to the bit.
same_render() {
    [ "$(soxi -s "$1" 2> /dev/null)" = "$(soxi -s "$2" 2> /dev/null)" ] && [ "$(peak_difference "$1" "$2")" = "-inf" ]
}

# The session's render, taken once Ardour has rendered it the same way twice running. Before the
# session's start Ardour's exporter runs the plug-in on about two seconds of silence, and now and
# then (one export in a hundred here, more often on a busy machine) on one block more, after which
# every block boundary falls elsewhere in the audio. lumenfold's echo sweep counts every sample since the plug-in was
# made, and the shine's pattern starts again with every block, so such a render differs from the
# usual one by the echoes' sweep; comparing it with another would test Ardour's timing. A
# plug-in that rendered one session differently each time would never give two equal renders.
export_session() {
    local previous="$work/previous-render.wav"
    export_once "$previous"
    for attempt in 1 2 3; do
        export_once "$1"
        same_render "$previous" "$1" && return 0
        echo "Ardour rendered the session differently twice running"
        mv "$1" "$previous"
    done
    echo "no two renders of the session in a row were the same"
    return 1
}
