#!/usr/bin/env bash
# The main command: sets up and builds the plug-in, installs it into the user's plug-in folders,
# renders the demo phrase through the installed VST3 and draws its editor, and reports where
# everything went. LUMENFOLD_OUTPUT_DIR chooses the folder for the WAV and PNG (default: out/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only what this needs: the plug-in's formats (the LV2 bundle with its presets), the standalone
# app, the renderer and the VST3 presets it writes. The test command builds the rest.
LUMENFOLD_SETUP=plugin \
LUMENFOLD_TARGET="lumenfold_VST3 lumenfold_LV2 lumenfold_Standalone lumenfold_render lumenfold_vst3_presets" \
    "$root/scripts/setup.sh" -DLUMENFOLD_BUILD_TESTS=OFF

build="${LUMENFOLD_BUILD_DIR:-$root/build}"
artefacts="$build/lumenfold_artefacts/Release"
vst3_target="$HOME/.vst3"
lv2_target="$HOME/.lv2"
output="${LUMENFOLD_OUTPUT_DIR:-$root/out}"
mkdir -p "$vst3_target" "$lv2_target" "$output"

presets_target="$vst3_target/presets/quillmar/lumenfold"
mkdir -p "$presets_target"

rm -rf "$vst3_target/lumenfold.vst3" "$lv2_target/lumenfold.lv2"
cp -R "$artefacts/VST3/lumenfold.vst3" "$vst3_target/"
cp -R "$artefacts/LV2/lumenfold.lv2" "$lv2_target/"
cp "$build/presets/vst3/"*.vstpreset "$presets_target/"

echo
"$build/tools/lumenfold-render" --plugin "$vst3_target/lumenfold.vst3" \
    -o "$output/lumenfold-demo.wav" --screenshot "$output/lumenfold-editor.png" \
    --set shimmer=0.45 --set scatter=0.3 --set shine=0.2 --set "shadow=0.35" --set decay=0.5

echo
echo "lumenfold is installed:"
echo "  VST3        $vst3_target/lumenfold.vst3"
echo "  LV2         $lv2_target/lumenfold.lv2 (with its factory presets)"
echo "  presets     $presets_target"
echo "  Standalone  $artefacts/Standalone/lumenfold"
echo "  Renderer    $build/tools/lumenfold-render (--help)"
echo "and it made:"
echo "  demo        $output/lumenfold-demo.wav"
echo "  editor      $output/lumenfold-editor.png"
