#!/usr/bin/env bash
# Audacity (LV2 only in Debian) as a musician runs it, on a virtual display, driven through its
# scripting pipe (mod-script-pipe): lumenfold must be listed as a valid effect, its parameters
# named in Audacity's own settings, and applying it to a WAV with the defaults and with a factory
# preset, then exporting as 32-bit float, must give exactly what lumenfold-render gives for the
# same input and settings (Audacity runs effects in blocks of 8192 samples, and adds no tail).
#   audacity_test.sh LV2_BUNDLE_FOLDER RENDERER
set -euo pipefail

bundle_folder="$(realpath "$1")"
renderer="$2"
work="$(mktemp -d)"
audacity_pid=""
cleanup() {
    # Audacity and its virtual display run in a session of their own, ended as one.
    [ -z "$audacity_pid" ] || kill -- "-$audacity_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A home of its own: the scripting module enabled, no welcome dialog, projects kept in the
# scratch folder (so no recovery dialog from an earlier run), and lumenfold on the LV2 path.
export HOME="$work/home"
mkdir -p "$HOME/.config/audacity" "$work/projects"
module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -e "$module" ] || { echo "missing $module: install the Debian package audacity"; exit 1; }
cat > "$HOME/.config/audacity/audacity.cfg" << CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/projects
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -u -r "$module" +%Y-%m-%dT%H:%M:%S)
CFG

# The pipes' names are Audacity's own, one pair per user.
to_pipe="/tmp/audacity_script_pipe.to.$(id -u)"
from_pipe="/tmp/audacity_script_pipe.from.$(id -u)"
registry="$HOME/.config/audacity/pluginregistry.cfg"
export LV2_PATH="$bundle_folder"

start_audacity() {
    rm -f "$to_pipe" "$from_pipe"
    rm -rf "$work/projects" && mkdir -p "$work/projects"
    setsid xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" audacity >> "$work/audacity.log" 2>&1 &
    audacity_pid=$!
}

stop_audacity() {
    kill -- "-$audacity_pid" 2> /dev/null || true
    wait "$audacity_pid" 2> /dev/null || true
    audacity_pid=""
}

# Its first start in a new home registers the plug-ins it finds, and takes no scripted commands;
# the second start, with the registry written, does.
start_audacity
for _ in $(seq 1 120); do
    grep -q "plugins/lumenfold" "$registry" 2> /dev/null && break
    sleep 0.5
done
stop_audacity
grep -q "plugins/lumenfold" "$registry" 2> /dev/null \
    || { echo "Audacity did not register lumenfold"; tail -20 "$work/audacity.log"; exit 1; }
start_audacity

for _ in $(seq 1 120); do
    [ -p "$to_pipe" ] && [ -p "$from_pipe" ] && break
    sleep 0.5
done
[ -p "$to_pipe" ] || { echo "Audacity did not open its scripting pipe"; tail -20 "$work/audacity.log"; exit 1; }

# A command sent before the project window is up is taken from the pipe but never answered, and
# the pipe answers nothing after it: the window's project is recorded in the settings once it is.
for _ in $(seq 1 120); do
    grep -q "aup3unsaved" "$HOME/.config/audacity/audacity.cfg" 2> /dev/null && break
    sleep 0.5
done
sleep 3

# The input: three seconds of stereo noise, swelling and falling, with silence behind it.
sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/input.wav" synth 2 pinknoise fade q 0.3 2 0.8 vol 0.5 pad 0 1

renderer_output() {   # NAME [renderer options]
    local name="$1"
    shift
    "$renderer" "$work/input.wav" -o "$work/$name" --format float32 --block 8192 --tail 0 --quiet "$@"
}
renderer_output render-defaults.wav
renderer_output render-dark-hall.wav --preset "Dark Hall"

timeout 240 python3 - "$to_pipe" "$from_pipe" "$work" "$HOME/.config/audacity" << 'PYTHON'
import os, select, struct, sys, re, pathlib, time

to_name, from_name, work, config = sys.argv[1:5]

# Both ends opened for reading and writing: such an open never waits, whichever pipe Audacity
# opens first (each waiting for the other would be a deadlock).
to_pipe = os.open (to_name, os.O_RDWR)
from_pipe = os.open (from_name, os.O_RDWR)

def command (text, seconds = 60):
    os.write (to_pipe, (text + "\n").encode ())
    reply = b""
    deadline = time.time () + seconds
    while not re.search (rb"BatchCommand finished[^\n]*\n\n", reply):
        if not select.select ([from_pipe], [], [], max (0.0, deadline - time.time ()))[0]:
            raise SystemExit ("Audacity did not answer within %d s: %s" % (seconds, text))
        reply += os.read (from_pipe, 65536)
    reply = reply.decode (errors = "replace")
    if "BatchCommand finished: OK" not in reply:
        raise SystemExit ("Audacity refused '%s': %s" % (text, reply))
    return reply

def samples (path):
    data = open (path, "rb").read ()
    at, fmt = 12, None
    while at < len (data):
        kind, size = data[at:at + 4], struct.unpack ("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            fmt = struct.unpack ("<HHIIHH", data[at + 8:at + 24])
        elif kind == b"data":
            assert fmt[0] in (3, 0xfffe) and fmt[5] == 32, "%s is not a float file" % path
            return struct.unpack ("<%df" % (size // 4), data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    raise SystemExit ("no samples in " + path)

command ("Help: Command=Help", 120)   # answered once Audacity is ready
listed = command ("GetInfo: Type=Commands Format=JSON")
assert '"id":"Lumenfold", "name":"lumenfold"' in listed, "lumenfold is not among Audacity's effects"

registry = (pathlib.Path (config) / "pluginregistry.cfg").read_text ()
entry = registry[registry.index ("Path=https://quillmar.example/plugins/lumenfold"):].split ("[", 1)[0]
assert "Valid=1" in entry and "Enabled=1" in entry, "Audacity does not take lumenfold as a valid effect:\n" + entry
print ("listed as a valid, enabled effect")

command ('SetPreference: Name="/FileFormats/ExportFormat_SF1_Type/WAV_10000" Value=6')   # 32-bit float WAV

def apply (effect, output):
    command ("SelectAll:")
    command ("RemoveTracks:")
    command ("Import2: Filename=%s/input.wav" % work)
    command ("SelectAll:")
    command (effect)
    command ("Export2: Filename=%s/%s NumChannels=2" % (work, output))

failed = False
for effect, audacity, render in (("Lumenfold:", "audacity-defaults.wav", "render-defaults.wav"),
                                 ('Lumenfold: Use_Preset="Factory Preset:Dark Hall"', "audacity-dark-hall.wav", "render-dark-hall.wav")):
    apply (effect, audacity)
    a, b, dry = samples (work + "/" + audacity), samples (work + "/" + render), samples (work + "/input.wav")
    differing = sum (1 for x, y in zip (a, b) if x != y)
    changed = sum (1 for x, y in zip (a, dry) if x != y)
    print ("%-48s %d samples, %d differ from lumenfold-render, %d from the input" % (effect, len (a), differing, changed))
    if len (a) != len (b) or differing != 0 or changed == 0:
        failed = True

# Audacity's own record of the effect's parameters, by their names.
settings = (pathlib.Path (config) / "pluginsettings.cfg").read_text ()
names = ["impression", "impression_tone", "shine", "shine_tone", "scatter", "shimmer", "shimmer_tone", "shadow", "shadow_tone", "decay"]
defaults = re.search (r"Parameters=(.*impression=.*)", settings)
if defaults is None:
    raise SystemExit ("Audacity keeps no parameters for lumenfold")
named = dict (re.findall (r'(\w+)="([^"]*)"', defaults.group (1)))
missing = [n for n in names if n not in named]
print ("parameters as Audacity names them:", " ".join ("%s=%s" % (n, named.get (n, "?")) for n in names))
if missing:
    raise SystemExit ("parameters Audacity does not name: " + ", ".join (missing))
sys.exit (1 if failed else 0)
PYTHON
