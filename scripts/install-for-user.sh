#!/usr/bin/env bash
# Installs the built plug-in for the user alone: the VST3 module into ~/.vst3, the LV2 bundle
# with its presets into ~/.lv2 and the factory presets into the VST3 hosts' preset folder. What
# it adds (and every folder it makes) is noted, so that scripts/uninstall.sh removes exactly
# that, and none of the user's own presets.
#   install-for-user.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${LUMENFOLD_BUILD_DIR:-$root/build}}"
artefacts="$build/lumenfold_artefacts/Release"
presets_target="$HOME/.vst3/presets/quillmar/lumenfold"
record_folder="${XDG_DATA_HOME:-$HOME/.local/share}/lumenfold"
record="$record_folder/installed-for-user"

made=()
for folder in "$HOME/.vst3" "$HOME/.vst3/presets" "$HOME/.vst3/presets/quillmar" "$presets_target" "$HOME/.lv2" \
              "$(dirname "$(dirname "$record_folder")")" "$(dirname "$record_folder")" "$record_folder"; do
    [ -d "$folder" ] || made+=("$folder")
done
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$presets_target" "$record_folder"
# Of an earlier record only the folders count: what is installed now is listed anew.
{ grep '^folder ' "$record" 2> /dev/null || true; printf 'folder %s\n' "${made[@]}"; } | grep -v '^folder $' > "$record.new" || true
mv "$record.new" "$record"

rm -rf "$HOME/.vst3/lumenfold.vst3" "$HOME/.lv2/lumenfold.lv2"
cp -R "$artefacts/VST3/lumenfold.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/lumenfold.lv2" "$HOME/.lv2/"
echo "bundle $HOME/.vst3/lumenfold.vst3" >> "$record"
echo "bundle $HOME/.lv2/lumenfold.lv2" >> "$record"

for preset in "$build/presets/vst3/"*.vstpreset; do
    installed="$presets_target/$(basename "$preset")"
    cp "$preset" "$installed"
    echo "preset $(sha256sum "$installed" | cut -d' ' -f1) $installed" >> "$record"
done

