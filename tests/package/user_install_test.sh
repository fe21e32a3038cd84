#!/usr/bin/env bash
# The per-user install of the main command and its removal: scripts/uninstall.sh takes away
# exactly what scripts/install-for-user.sh added (the plug-ins, the LV2 bundle, the factory
# presets it copied, the folders it made), and keeps what the user saved meanwhile and every
# other plug-in. Runs in a private home.
#   user_install_test.sh BUILD_DIR
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
presets="$HOME/.vst3/presets/quillmar/lumenfold"
status=0
fail() { echo "$1"; status=1; }
listing() { (cd "$HOME" && find . -printf '%y %s %p\n' | sort); }

# Another plug-in of the user's, and nothing of lumenfold yet.
mkdir -p "$HOME/.lv2/other.lv2"
echo "@prefix lv2: <http://lv2plug.in/ns/lv2core#> ." > "$HOME/.lv2/other.lv2/manifest.ttl"
before="$(listing)"

# Installed and removed again with nothing saved in between: the home is as it was.
"$root/scripts/install-for-user.sh" "$build" > /dev/null
for file in "$HOME/.vst3/lumenfold.vst3" "$HOME/.lv2/lumenfold.lv2/manifest.ttl" "$presets/Dark Hall.vstpreset"; do
    [ -e "$file" ] || fail "not installed: $file"
done
"$root/scripts/install-for-user.sh" "$build" > /dev/null   # again, over the first
"$root/scripts/uninstall.sh" > /dev/null
[ "$(listing)" = "$before" ] || { fail "the home is not as it was before the install:"; diff <(echo "$before") <(listing) || true; }

# Installed, a preset of the user's saved and a factory one saved over: both stay.
"$root/scripts/install-for-user.sh" "$build" > /dev/null
echo "mine" > "$presets/Mine.vstpreset"
echo "changed" > "$presets/Dark Hall.vstpreset"
said="$("$root/scripts/uninstall.sh")"
grep -q "kept $presets/Dark Hall.vstpreset" <<< "$said" || fail "the changed factory preset is not said to be kept: $said"
left="$(cd "$presets" && ls)"
[ "$left" = "$(printf 'Dark Hall.vstpreset\nMine.vstpreset')" ] || fail "the presets left are not the user's: $left"
[ ! -e "$HOME/.vst3/lumenfold.vst3" ] && [ ! -e "$HOME/.lv2/lumenfold.lv2" ] || fail "a bundle is left"
[ -e "$HOME/.lv2/other.lv2/manifest.ttl" ] || fail "another plug-in was removed"

# Nothing installed: it says so.
"$root/scripts/uninstall.sh" | grep -q "nothing to remove" || fail "uninstalling twice says nothing of it"

exit "$status"
