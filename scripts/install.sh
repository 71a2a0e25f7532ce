#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the build's dependencies, builds the three formats in Release and
# installs each where a user's own programs go: the VST3 plug-in in ~/.vst3 and
# the LV2 plug-in in ~/.lv2, where Linux hosts look for them; the stand-alone
# app in ~/.local/bin, with its desktop entry and icon under ~/.local/share,
# where desktop menus look; and the renderer's manual page in
# ~/.local/share/man/man1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/configure.sh" "$build"
cmake --build "$build" --target AurelleReverb_VST3 AurelleReverb_LV2 AurelleReverb_Standalone

# bundle-path.txt names the built VST3 bundle, LV2 bundle and app, one a line.
mapfile -t built < "$build/bundle-path.txt"
installed="$HOME/.vst3/$(basename "${built[0]}")"
for pair in "${built[0]}|$installed" "${built[1]}|$HOME/.lv2/$(basename "${built[1]}")"; do
    from=${pair%%|*} to=${pair#*|}
    mkdir -p "$(dirname "$to")"
    rm -rf "$to"
    cp -R "$from" "$to"
    echo "Installed: $to"
done

# The app, and its desktop entry naming it by its full path: menus then start
# it whether or not ~/.local/bin is on the session's PATH.
share="$HOME/.local/share"
app="$HOME/.local/bin/aurelle-reverb"
icons="$share/icons/hicolor/256x256/apps"
mkdir -p "$HOME/.local/bin" "$share/applications" "$icons"
install -m 755 "${built[2]}" "$app"
install -m 644 "$root/resources/aurelle-reverb.png" "$icons/"
case $app in
    *[\"\`\$\\%]*) exec_line=aurelle-reverb ;;  # a path an entry cannot hold as it is: found through PATH
    *) exec_line="\"$app\"" ;;
esac
while IFS= read -r line; do
    [[ $line == Exec=* ]] && line="Exec=$exec_line"
    printf '%s\n' "$line"
done < "$root/cmake/release/aurelle-reverb.desktop" > "$share/applications/aurelle-reverb.desktop"
echo "Installed: $app, with its desktop entry in $share/applications and its icon in $icons"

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

# man finds pages here for programs in ~/.local/bin, where the app is and the README suggests linking the renderer.
manual="$HOME/.local/share/man/man1"
mkdir -p "$manual"
cp "$root/tools/render/aurelle-render.1" "$root/cmake/release/aurelle-reverb.1" "$manual/"
echo "Manual pages: $manual/aurelle-render.1 and aurelle-reverb.1 (man aurelle-render, man aurelle-reverb)"
