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
presets_target="$vst3_target/presets/quillmar/lumenfold"
output="${LUMENFOLD_OUTPUT_DIR:-$root/out}"
mkdir -p "$output"
"$root/scripts/install-for-user.sh" "$build"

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
echo
echo "To remove it again: ./scripts/uninstall.sh"

# Hosts find a system-wide copy too, and take one of the two.
for system in /usr/lib/vst3/lumenfold.vst3 /usr/local/lib/vst3/lumenfold.vst3 /usr/lib/lv2/lumenfold.lv2 /usr/local/lib/lv2/lumenfold.lv2; do
    if [ -e "$system" ]; then
        echo "Note: lumenfold is also installed for every user ($system); hosts list it twice and"
        echo "      take the copy they find first. Keep one: ./scripts/uninstall.sh, or sudo apt purge lumenfold."
        break
    fi
done
