#!/usr/bin/env bash
# The main command: sets up and builds the plug-in, installs it into the user's plug-in folders
# and reports where everything went.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" -DLUMENFOLD_BUILD_TESTS=ON

artefacts="$root/build/lumenfold_artefacts/Release"
vst3_target="$HOME/.vst3"
lv2_target="$HOME/.lv2"
mkdir -p "$vst3_target" "$lv2_target"

rm -rf "$vst3_target/lumenfold.vst3" "$lv2_target/lumenfold.lv2"
cp -R "$artefacts/VST3/lumenfold.vst3" "$vst3_target/"
cp -R "$artefacts/LV2/lumenfold.lv2" "$lv2_target/"

echo
echo "lumenfold is installed:"
echo "  VST3        $vst3_target/lumenfold.vst3"
echo "  LV2         $lv2_target/lumenfold.lv2"
echo "  Standalone  $artefacts/Standalone/lumenfold"
