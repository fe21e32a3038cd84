#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds
# the project.
#   LUMENFOLD_SETUP       "plugin": only what building the plug-in, its standalone app and the
#                         renderer needs, and what the renderer needs to draw the editor;
#                         "all" (the default): also everything the tests use
#   LUMENFOLD_BUILD_DIR   build folder (default: build/)
#   LUMENFOLD_TARGET      what to build, one or more targets (default: everything)
# Further arguments go to CMake's configure step.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    # build: the framework brings its own libraries' development packages along
    cmake make g++ pkg-config ccache patch juce-modules-source
    # the renderer draws the editor on a private virtual display
    xvfb
)

if [ "${LUMENFOLD_SETUP:-all}" != "plugin" ]; then
    packages+=(
        # tests: GoogleTest, LV2 headers and real LV2 hosts with a JACK server, a virtual
        # display's helpers (and its window lister) and a screen grabber, sanitizers, the benchmark library
        googletest libgtest-dev lv2-dev lilv-utils jalv jackd2 xauth x11-utils imagemagick clang libclang-rt-14-dev libbenchmark-dev
        # the Windows build's tests: Wine, a mouse driver for the virtual display, a PE reader
        wine wine64 xdotool binutils-mingw-w64-x86-64
        # Ardour and Audacity as hosts, sox and Python to measure their renders; the package's
        # tools and checkers
        ardour audacity sox python3 lintian dpkg-dev python3-markdown desktop-file-utils
    )
fi

"$root/scripts/install-packages.sh" "${packages[@]}"

# Paths inside the checkout are hashed relative to it, so every clone shares the compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

build_dir="${LUMENFOLD_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"

if [ -n "${LUMENFOLD_TARGET:-}" ]; then
    # shellcheck disable=SC2086 # several targets may be named, separated by spaces
    cmake --build "$build_dir" --parallel "$(nproc)" --target $LUMENFOLD_TARGET
else
    cmake --build "$build_dir" --parallel "$(nproc)"
fi
