#!/usr/bin/env bash
# Builds the image libraries the framework's Windows graphics code links (libpng, libjpeg) as
# static mingw-w64 libraries from Debian's own source packages, once, into a cache folder.
# Debian ships no Windows builds of them and its framework package always uses the system's.
#   usage: mingw-deps.sh PREFIX
set -euo pipefail

prefix="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Built again whenever this script changes.
stamp="$prefix/.complete"
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ] && exit 0
rm -rf "$prefix"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! "$root/scripts/windows/fetch-sources.sh" libpng1.6 libjpeg-turbo > fetch.log 2>&1; then
    cat fetch.log >&2
    exit 1
fi
for dsc in *.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done

cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
       -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

# zlib comes from Debian's mingw package (libz-mingw-w64-dev).
cmake -S libpng1.6-*/ -B png "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
      -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF >/dev/null
cmake --build png --parallel "$(nproc)" >/dev/null
cmake --install png >/dev/null

cmake -S libjpeg-turbo-*/ -B jpeg "${cross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
      -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build jpeg --parallel "$(nproc)" >/dev/null
cmake --install jpeg >/dev/null
# The framework's reader reaches into the decompressor's internals, as Debian's headers allow.
cp libjpeg-turbo-*/jpegint.h "$prefix/include/"

# The framework's JPEG reader uses `boolean` inside its own namespace; the generated
# configuration skips declaring it when Windows' headers (rpcndr.h) came first.
sed -i '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

echo "$recipe" > "$stamp"
