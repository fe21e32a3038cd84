#!/usr/bin/env bash
# The Debian package on this machine: made with cpack from the build, checked by lintian,
# installed (waiting for the package manager, which another program holds at first, as a
# desktop's automatic updates do), the installed plug-in loaded from the system's folders (VST3 by
# lumenfold-render, LV2 by lilv), then purged, leaving the system's folders as they were.
#   install_test.sh BUILD_DIR
# Needs root (or sudo without a password): it installs into /usr.
set -euo pipefail

build="$1"
uri="https://quillmar.example/plugins/lumenfold"
work="$(mktemp -d)"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! sudo -n true 2> /dev/null; then
        echo "installing a package needs root or password-less sudo: run the tests as root"
        exit 1
    fi
    sudo="sudo -n"
fi

if dpkg-query -W -f='${Status}' lumenfold 2> /dev/null | grep -q "install ok installed"; then
    echo "lumenfold is already installed here; remove it (dpkg --purge lumenfold) to run this test"
    exit 1
fi

# apt waits for the package manager's lock when another program holds it; dpkg fails at once.
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y "$@"; }
purge() { apt_get purge lumenfold > /dev/null 2>&1 || true; rm -rf "$work"; }
trap purge EXIT

# Everything that could hold a trace of the package, listed before and after.
watched=(/usr/bin /usr/lib/vst3 /usr/lib/lv2 /usr/share/vst3 /usr/share/doc /usr/share/man/man1
         /usr/share/applications /usr/share/icons/hicolor)
snapshot() { { find "${watched[@]}" 2> /dev/null || true; } | sort; }   # some may not exist
snapshot > "$work/before"

(cd "$build" && cpack -G DEB -B "$work/cpack" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
package="$(ls "$work/cpack/"lumenfold_*_amd64.deb)"
# No errors and no warnings, as the maintainer's guide says (the notice that it runs as root aside).
lintian --fail-on error,warning "$package" > "$work/lintian.log" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "${lintian_status:-0}" -eq 0 ] || { echo "lintian reports errors or warnings"; exit 1; }

# Another program holds the package manager until the install is seen waiting for it.
coproc holder { $sudo python3 -c 'import fcntl, sys
lock = open ("/var/lib/dpkg/lock-frontend", "w")
fcntl.lockf (lock, fcntl.LOCK_EX)
print ("held", flush=True)
sys.stdin.readline()'; }
read -r _ <&"${holder[0]}"
apt_get install "$package" > "$work/install.log" 2>&1 &
installer=$!
until grep -q "Waiting for cache lock" "$work/install.log" || ! kill -0 "$installer" 2> /dev/null; do sleep 0.1; done
grep -q "Waiting for cache lock" "$work/install.log" \
    || { cat "$work/install.log"; echo "the install did not wait for the package manager's lock"; exit 1; }
echo >&"${holder[1]}"
wait "$installer" || { cat "$work/install.log"; exit 1; }

status=0
fail() { echo "$1"; status=1; }

# A user with nothing in their own plug-in folders, and no LV2_PATH: only the system's folders.
export HOME="$work/home"
mkdir -p "$HOME"
unset LV2_PATH VST3_PATH

for file in /usr/lib/vst3/lumenfold.vst3/Contents/x86_64-linux/lumenfold.so /usr/lib/lv2/lumenfold.lv2/manifest.ttl \
            /usr/bin/lumenfold /usr/bin/lumenfold-render /usr/share/man/man1/lumenfold-render.1.gz \
            /usr/share/doc/lumenfold/copyright "/usr/share/vst3/presets/quillmar/lumenfold/Dark Hall.vstpreset" \
            /usr/share/doc/lumenfold/user-manual.html /usr/share/applications/lumenfold.desktop \
            /usr/share/icons/hicolor/256x256/apps/lumenfold.png; do
    [ -e "$file" ] || fail "not installed: $file"
done

# The manual's page with every picture it shows; the menu entry valid, its icon a 256-pixel PNG.
manual=/usr/share/doc/lumenfold/user-manual.html
grep -q "<h2[^>]*>The knobs</h2>" "$manual" || fail "the manual's page lacks its sections"
pictures="$(grep -o 'src="[^"]*"' "$manual" | sed 's/^src="//; s/"$//' | sort -u)"
[ "$(wc -l <<< "$pictures")" -ge 15 ] || fail "the manual shows too few pictures: $pictures"
while read -r picture; do
    [ -f "/usr/share/doc/lumenfold/$picture" ] || fail "the manual's picture is not installed: $picture"
done <<< "$pictures"
desktop-file-validate /usr/share/applications/lumenfold.desktop || fail "the menu entry is not valid"
grep -q "^Exec=lumenfold$" /usr/share/applications/lumenfold.desktop || fail "the menu entry does not start the app"
file /usr/share/icons/hicolor/256x256/apps/lumenfold.png | grep -q "PNG image data, 256 x 256" || fail "the icon is not a 256-pixel PNG"

listed="$(/usr/bin/lumenfold-render --list 2>&1)" || fail "the installed renderer cannot load the installed plug-in: $listed"
grep -q "^impression " <<< "$listed" || fail "no parameters listed: $listed"

presets="$(/usr/bin/lumenfold-render --list-presets 2>&1)"
[ "$(grep -c $'\t/usr/share/vst3/presets/quillmar/lumenfold/' <<< "$presets")" -eq 12 ] \
    || fail "the installed presets are not all found: $presets"
/usr/bin/lumenfold-render --preset "dark hall" -q --format float32 -o "$work/hall.wav" || fail "cannot render with an installed preset"
[ -s "$work/hall.wav" ] || fail "no render"

lv2="$(lv2info "$uri" 2>&1)" || fail "lilv does not find the installed LV2 bundle: $lv2"
grep -q "Bundle: *file:///usr/lib/lv2/lumenfold.lv2/" <<< "$lv2" || fail "the LV2 plug-in is not the installed one: $lv2"
grep -q "Dark Hall" <<< "$lv2" || fail "the LV2 presets are not listed: $lv2"

apt_get purge lumenfold > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; exit 1; }
dpkg-query -W -f='${Status}' lumenfold 2> /dev/null | grep -q "install ok installed" && fail "still installed after purging"
snapshot > "$work/after"
if ! diff "$work/before" "$work/after" > "$work/left"; then
    fail "the system's folders changed:"
    cat "$work/left"
fi

exit "$status"
