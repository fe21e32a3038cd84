#!/usr/bin/env bash
# Cross-builds lumenfold for 64-bit Windows on Debian 12 with mingw-w64: the VST3 bundle,
# lumenfold-render.exe and the installer. Installs what it needs; prints the artefacts' paths.
#   LUMENFOLD_WINDOWS_BUILD_DIR   build folder (default: build-windows/)
#   LUMENFOLD_MINGW_CACHE         where the mingw builds of libpng and libjpeg are kept
#                                 (default: ~/.cache/lumenfold/mingw-deps)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(cmake make patch ccache dpkg-dev juce-modules-source
          g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 libz-mingw-w64-dev nsis
          wine wine64 imagemagick python3-markdown)
"$root/scripts/install-packages.sh" "${packages[@]}"

deps="${LUMENFOLD_MINGW_CACHE:-$HOME/.cache/lumenfold/mingw-deps}"
"$root/scripts/windows/mingw-deps.sh" "$deps"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

build="${LUMENFOLD_WINDOWS_BUILD_DIR:-$root/build-windows}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DLUMENFOLD_MINGW_PREFIX="$deps"
cmake --build "$build" --parallel "$(nproc)"

echo "VST3 bundle: $build/lumenfold_artefacts/Release/VST3/lumenfold.vst3"
echo "renderer:    $build/tools/lumenfold-render.exe"
echo "installer:   $build/lumenfold-1.0.0-win64-setup.exe"
