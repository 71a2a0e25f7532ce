#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the build's dependencies, builds the VST3 plug-in in Release and
# installs it in ~/.vst3, where Linux hosts look for VST3 plug-ins, and the
# renderer's manual page in ~/.local/share/man/man1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build"
cmake --build "$build" --target AurelleReverb_VST3

bundle=$(cat "$build/bundle-path.txt")
installed="$HOME/.vst3/$(basename "$bundle")"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed: $installed"

# A demo: a short dry clip made here (a plucked note, then a snare-like noise
# burst), rendered through the installed plug-in by the command-line renderer.
cmake --build "$build" --target aurelle-render
demo="$build/demo"
mkdir -p "$demo"
sox -q -n -r 48000 -c 1 "$demo/pluck.wav" synth 1.0 pluck A3 fade 0 1.0 0.8
sox -q -n -r 48000 -c 1 "$demo/snare.wav" synth 0.18 whitenoise fade 0 0.18 0.17 gain -8 pad 1.1
# Peaking at -6 dBFS, so that the reverb's dry gain (1.5 at the default dry level) and its wet signal stay within full scale.
sox -q -m "$demo/pluck.wav" "$demo/snare.wav" -b 24 "$demo/aurelle-demo-dry.wav" remix 1 1 gain -n -6
"$build/bin/aurelle-render" "$demo/aurelle-demo-dry.wav" "$demo/aurelle-demo-wet.wav" \
    --room-size 0.7 --wet 0.4 --plugin "$installed" > /dev/null
echo "Demo: $demo/aurelle-demo-wet.wav (the reverb on $demo/aurelle-demo-dry.wav)"

# man finds pages here for programs in ~/.local/bin, where the README suggests linking the renderer.
manual="$HOME/.local/share/man/man1"
mkdir -p "$manual"
cp "$root/tools/render/aurelle-render.1" "$manual/"
echo "Manual page: $manual/aurelle-render.1 (man aurelle-render)"
