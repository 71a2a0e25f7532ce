#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the benchmarks in Release in their own tree (build-bench), runs them
# on a virtual X display (the editor needs one) and prints the summary table
# that BENCHMARKS.md holds. Extra arguments go to the benchmark program, e.g.
# --benchmark_filter=stereo.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

"$root/scripts/configure.sh" "$build" -DAURELLE_BENCHMARKS=ON -DBUILD_TESTING=OFF
cmake --build "$build" --target AurelleBenchmarks

xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    "$build/bench/AurelleBenchmarks" "$@"
