#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds everything and runs every test through CTest. Tests that open windows
# run on a virtual X display started here. Exits non-zero on any failure.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build" -DAURELLE_WARNINGS_AS_ERRORS=ON
cmake --build "$build"

xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure --timeout 600
