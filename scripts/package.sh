#!/usr/bin/env bash
# Builds lumenfold (installing what the build needs) and writes the Debian package
# dist/lumenfold_<version>_amd64.deb, then has lintian check it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMENFOLD_BUILD_DIR:-$root/build}"
started=$SECONDS

# Only what the package holds, and the tools that make and check it: nothing of the tests.
"$root/scripts/install-packages.sh" dpkg-dev lintian python3-markdown imagemagick desktop-file-utils
LUMENFOLD_SETUP=plugin \
LUMENFOLD_TARGET="lumenfold_VST3 lumenfold_LV2 lumenfold_Standalone lumenfold_render lumenfold_vst3_presets lumenfold_package_files" \
    "$root/scripts/setup.sh" -DLUMENFOLD_BUILD_TESTS=OFF

rm -rf "$root/dist"
mkdir -p "$root/dist"
(cd "$build" && cpack -G DEB -B "$root/dist/cpack" > "$root/dist/cpack.log") \
    || { cat "$root/dist/cpack.log"; exit 1; }
mv "$root/dist/cpack/"*.deb "$root/dist/"
rm -rf "$root/dist/cpack" "$root/dist/cpack.log"

package="$(ls "$root/dist/"*.deb)"
lintian --fail-on error "$package"
echo "package: $package (made in $((SECONDS - started)) s)"
