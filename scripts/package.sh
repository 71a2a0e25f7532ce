#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the plug-ins, the app and the renderer in Release and writes the
# downloads to dist/, each with its checksum beside it (<file>.sha256):
#   AurelleReverb-<version>-linux-x86_64.tar.gz  unpacked into the home folder
#       it installs the three formats (INSTALL.txt inside says how);
#   aurelle-reverb_<version>_amd64.deb           the Debian package.
# Both are reproducible: the same commit packs into the same bytes
# (scripts/check-reproducible.sh checks a whole second build). The binaries'
# symbols stay in build/symbols/, for reading crash reports.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build"
rm -rf "$build/dist"
cmake --build "$build" --target AurelleReverb_Archive AurelleReverb_Package

mkdir -p "$root/dist"
for download in "$build"/dist/*.tar.gz "$build"/dist/*.deb; do
    cp "$download" "$download.sha256" "$root/dist/"
    echo "$root/dist/$(basename "$download")"
done
