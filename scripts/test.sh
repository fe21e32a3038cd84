#!/usr/bin/env bash
# The test command: sets up and builds everything, then runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" -DLUMENFOLD_BUILD_TESTS=ON

ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
