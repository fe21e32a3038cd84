#!/usr/bin/env bash
# Measures the engine's throughput against the reference model and the cost of a parameter
# reaction (Google Benchmark; a measurement, not a test).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" -DLUMENFOLD_BUILD_BENCHMARKS=ON
"$root/build/benchmarks/lumenfold_engine_benchmark" "$@"
