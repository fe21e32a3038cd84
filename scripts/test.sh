#!/usr/bin/env bash
# The test command: cross-builds the Windows version, builds everything and runs every test
# (the Windows build's under Wine among them), then runs the suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer (with the state fuzzers, 30 s each; see
# LUMENFOLD_FUZZ_SECONDS), and the concurrency tests under ThreadSanitizer.
# LUMENFOLD_SKIP_SANITIZERS=1 stops after the first pass; LUMENFOLD_SKIP_WINDOWS=1 leaves the
# Windows build and its tests out. Whatever is left out is listed at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

left_out=(
    "the sanitizer passes leave out what runs in hosts that are not instrumented (Ardour, jalv, Wine, the installed Debian package) and the real-time counters (the sanitizers replace the allocator they count)"
)
report() {
    echo
    echo "== Left out of this run"
    printf -- '- %s\n' "${left_out[@]}"
}
trap report EXIT

# Every test runs with a home of its own (tests/support/private-home.sh), and the build's Wine has
# one too: the user's folders, what the main command installed among them, are never read or
# written. Checked at the end.
user_folders() {
    local folder
    for folder in "$HOME/.vst3" "$HOME/.lv2" "${XDG_CONFIG_HOME:-$HOME/.config}"; do
        if [ -e "$folder" ]; then find "$folder" -printf '%y %m %s %T@ %p\n'; fi
    done | sort
}
user_folders_before="$(user_folders)"
check_user_folders() {
    if [ "$(user_folders)" != "$user_folders_before" ]; then
        echo "== The test command changed the user's folders (before <, after >):"
        diff <(echo "$user_folders_before") <(user_folders) || true
        exit 1
    fi
}

windows_tests=()
if [ "${LUMENFOLD_SKIP_WINDOWS:-0}" != "1" ]; then
    echo "== Windows build (cross-compiled with mingw-w64)"
    LUMENFOLD_WINDOWS_BUILD_DIR="$root/build-windows" "$root/scripts/build-windows.sh"
else
    windows_tests=(--exclude-regex '^WindowsBuild\.')
    left_out+=("the Windows build and its tests under Wine (LUMENFOLD_SKIP_WINDOWS=1)")
fi

echo "== Release build and tests"
"$root/scripts/setup.sh" -DLUMENFOLD_BUILD_TESTS=ON -DLUMENFOLD_WINDOWS_BUILD_DIR="$root/build-windows"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" "${windows_tests[@]}"

if [ "${LUMENFOLD_SKIP_SANITIZERS:-0}" = "1" ]; then
    left_out+=("the AddressSanitizer, UndefinedBehaviorSanitizer and ThreadSanitizer passes, with the fuzzers (LUMENFOLD_SKIP_SANITIZERS=1)")
    check_user_folders
    exit 0
fi

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
# Built with clang, whose libFuzzer the same build's fuzzers use.
LUMENFOLD_BUILD_DIR="$root/build-asan" "$root/scripts/setup.sh" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENFOLD_SANITIZE=address \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# jalv is not instrumented, so it cannot load an instrumented plug-in: the release pass ran it,
# and this build has no LV2 bundle.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs"

echo "== ThreadSanitizer"
# The concurrency tests, and the VST3 layer through the built module (hosts call it from
# several threads).
LUMENFOLD_BUILD_DIR="$root/build-tsan" LUMENFOLD_TARGET="lumenfold_concurrency_tests lumenfold_lv2_host_tests lumenfold_vst3_host_tests" \
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENFOLD_SANITIZE=thread -DLUMENFOLD_BUILD_TOOLS=OFF
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure --parallel "$jobs" --tests-regex '^(Concurrency|Vst3[A-Za-z]*)\.'

check_user_folders
