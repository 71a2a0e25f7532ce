#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes docs/editor.png and docs/editor-off.png, the plug-in window at its
# default size (283 x 500) drawn at twice its pixel density, and
# docs/editor-largest.png, the window at its largest size (1200 x 2118).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build"
cmake --build "$build" --target EditorScreenshots
xvfb-run --auto-servernum "$build/tools/screenshots/EditorScreenshots" "$root/docs" 2
