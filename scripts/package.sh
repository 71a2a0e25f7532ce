#!/usr/bin/env bash
# Builds the plug-in and the renderer in Release and writes the download,
# dist/AurelleReverb-<version>-linux-x86_64.tar.gz: unpacked into ~/.vst3 it
# installs the plug-in (INSTALL.txt inside says how). The binaries' symbols stay
# in build/symbols/, for reading crash reports.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build"
rm -rf "$build/dist"
cmake --build "$build" --target AurelleReverb_Archive

mkdir -p "$root/dist"
for archive in "$build"/dist/*.tar.gz; do
    cp "$archive" "$root/dist/"
    echo "Archive: $root/dist/$(basename "$archive")"
done
