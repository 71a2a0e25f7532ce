#!/usr/bin/env bash
# Installs the build's dependencies, builds the VST3 plug-in in Release and
# installs it in ~/.vst3, where Linux hosts look for VST3 plug-ins.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target AurelleReverb_VST3

bundle="$build/AurelleReverb_artefacts/Release/VST3/Aurelle Reverb.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Aurelle Reverb.vst3"
cp -R "$bundle" "$dest/"
echo "Installed: $dest/Aurelle Reverb.vst3"
