#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what the build needs (scripts/setup.sh) and configures a Release
# build tree with Ninja, the one the other scripts then build in.
#   scripts/configure.sh BUILD_DIR [CMAKE_ARGUMENTS...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: configure.sh BUILD_DIR [CMAKE_ARGUMENTS...]}
shift

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
