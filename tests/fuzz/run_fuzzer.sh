#!/usr/bin/env bash
# Runs a fuzzer for a bounded time from its committed seeds, which it only reads: new inputs go
# to a scratch folder. A crash, a sanitizer report or a failed check fails the test; the input
# that caused it is kept in the working folder (crash-*, timeout-*, oom-*) and also printed last,
# in base64, so that a failure seen only in a log can be replayed:
#   base64 -d > input && FUZZER input
# Usage: run_fuzzer.sh FUZZER SEED_CORPUS DICTIONARY   (LUMENFOLD_FUZZ_SECONDS, default 30)
set -euo pipefail

fuzzer="$1"; seeds="$2"; dictionary="$3"
seconds="${LUMENFOLD_FUZZ_SECONDS:-30}"
scratch="$(mktemp -d)"; trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus" "$scratch/found"

# Leak checks are left to the test suite: the framework keeps singletons for the process.
# libFuzzer puts the C++ library ahead of the shared sanitizer runtime among the program's
# libraries; it defines no allocator, so the order does no harm.
status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0:abort_on_error=1:verify_asan_link_order=0" \
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=1048576 \
              -dict="$dictionary" -print_final_stats=1 -artifact_prefix="$scratch/found/" \
              "$scratch/corpus" "$seeds" || status=$?

for input in "$scratch"/found/*; do
    [ -e "$input" ] || continue
    cp "$input" .
    echo "fuzzer input that failed, $(basename "$input"), base64:"
    base64 -w 0 "$input"; echo
done

exit "$status"
