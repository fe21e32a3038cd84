#!/usr/bin/env bash
# The suite's desktop and host tests, run with a home that holds everything a musician using
# lumenfold leaves behind: the editor at 150 % (and at 50 % where XDG_CONFIG_HOME points), user
# presets (one damaged) for VST3 and LV2, and Audacity's and Ardour's own configuration. Every
# test runs with a home of its own (tests/support/private-home.sh), so all of them pass as they
# do with an empty home, and the settled home is left byte for byte as it was.
#   settled_home_test.sh BUILD_FOLDER TEST_REGEX
set -euo pipefail

build="$1"
tests="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home"
elsewhere="$home/.config-elsewhere"

settings="$home/.config/quillmar/lumenfold"
presets="$home/.vst3/presets/quillmar/lumenfold"
mkdir -p "$settings" "$elsewhere/quillmar/lumenfold" "$presets" "$home/.lv2/my-lumenfold-presets.lv2" \
         "$home/.config/audacity" "$home/.audacity-data" "$home/.config/ardour7"

printf 'size=150\n' > "$settings/editor.settings"
printf 'size=50\n' > "$elsewhere/quillmar/lumenfold/editor.settings"

# Presets as the main command and the editor leave them: the factory presets installed, one of
# the musician's own, and one damaged.
cp "$build/presets/vst3/"*.vstpreset "$presets/"
cp "$build/presets/vst3/Dark Hall.vstpreset" "$presets/Late Night.vstpreset"
head -c 100 "$build/presets/vst3/Cathedral.vstpreset" > "$presets/Half Saved.vstpreset"
cat > "$home/.lv2/my-lumenfold-presets.lv2/manifest.ttl" << 'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
<my-preset.ttl> a pset:Preset ; lv2:appliesTo <https://quillmar.example/plugins/lumenfold> ; rdfs:seeAlso <my-preset.ttl
TTL

# The hosts' own configuration, set up otherwise than the tests expect.
cat > "$home/.config/audacity/audacity.cfg" << 'CFG'
[Locale]
Language=de
[AudioIO]
Host=JACK Audio Connection Kit
RecordChannels=8
[SamplingRate]
DefaultProjectSampleRate=22050
[Prefs]
EnableSimpleEffectRecovery=0
CFG
cp "$home/.config/audacity/audacity.cfg" "$home/.audacity-data/audacity.cfg"
cat > "$home/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="default-session-parent-dir" value="/nonexistent"/>
    <Option name="plugin-path-lxvst" value="/nonexistent"/>
    <Option name="auto-play" value="1"/>
  </Config>
</Ardour>
XML

snapshot() {
    (cd "$home" && find . -printf '%y %m %s %T@ %p\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
snapshot > "$work/before"

# What the test command leaves out, this run leaves out too.
left_out=()
if [ "${LUMENFOLD_SKIP_WINDOWS:-0}" = "1" ]; then left_out=(--exclude-regex '^WindowsBuild\.'); fi

status=0
HOME="$home" XDG_CONFIG_HOME="$elsewhere" \
    ctest --test-dir "$build" --tests-regex "$tests" "${left_out[@]}" --output-on-failure --no-tests=error \
    > "$work/run.log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test' "$work/run.log" || true

if [ "$status" -ne 0 ]; then
    cat "$work/run.log"
    echo "with a settled home, tests fail that pass with an empty one"
fi

snapshot > "$work/after"
if ! diff "$work/before" "$work/after"; then
    echo "the settled home was changed (above: before <, after >)"
    status=1
fi

exit "$status"
