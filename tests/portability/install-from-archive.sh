#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the release archive as its INSTALL.txt says, into an empty home
# folder, and uses it from there: the VST3 and LV2 bundles through the host
# tests (all of them but the renderer's, which run the build's renderer), the
# archive's renderer on a short clip, by name from ~/.local/bin, finding the
# bundle where it went, and the app's desktop entry. No LD_LIBRARY_PATH: only
# the system's own libraries can serve them. Then the archive unpacked into
# another folder: its renderer uses the bundle beside it. (That the binaries
# name no folder of the machine that built them, the linkage tests check.)
#
# usage: install-from-archive.sh ARCHIVE HOST_TESTS SCRATCH_HOME
set -euo pipefail

archive=$1 host_tests=$2 home=$3

rm -rf "$home"
mkdir -p "$home"
chmod 700 "$home"
mkdir -m 700 "$home/.local"
tar -xzf "$archive" -C "$home"
export HOME="$home"
unset LD_LIBRARY_PATH

# The folders a home already has keep their own modes.
[ "$(stat -c %a "$HOME/.local")" = 700 ] || { echo "FAIL: unpacking changed ~/.local to $(stat -c %a "$HOME/.local")"; exit 1; }

bundle="$HOME/.vst3/Aurelle Reverb.vst3"
side="$HOME/.vst3/Aurelle Reverb"
lv2="$HOME/.lv2/Aurelle Reverb.lv2"
share="$HOME/.local/share"
for f in "$bundle/Contents/x86_64-linux/Aurelle Reverb.so" "$side/aurelle-render" "$side/aurelle-render.1" "$side/INSTALL.txt" \
         "$side/LICENSE" "$side/THIRD-PARTY-NOTICES.txt" "$side/SHA256SUMS" "$lv2/Aurelle Reverb.so" "$lv2/manifest.ttl" \
         "$HOME/.local/bin/aurelle-reverb" "$HOME/.local/bin/aurelle-render" "$share/applications/aurelle-reverb.desktop" \
         "$share/icons/hicolor/256x256/apps/aurelle-reverb.png" "$share/man/man1/aurelle-render.1" \
         "$share/man/man1/aurelle-reverb.1"; do
    [ -s "$f" ] || { echo "FAIL: the archive has no ${f#"$HOME/"}"; exit 1; }
done

# Every other file in the archive is listed, and matches.
listed=$(wc -l < "$side/SHA256SUMS")
unpacked=$(find "$HOME" -type f ! -name SHA256SUMS | wc -l)
[ "$listed" -eq "$unpacked" ] || { echo "FAIL: SHA256SUMS lists $listed files of $unpacked"; exit 1; }
(cd "$HOME" && sha256sum --quiet -c ".vst3/Aurelle Reverb/SHA256SUMS")
desktop-file-validate "$share/applications/aurelle-reverb.desktop"

AURELLE_TEST_BUNDLE="$bundle" AURELLE_TEST_LV2_BUNDLE="$lv2" "$host_tests" --gtest_filter='-RenderTests.*' --gtest_brief=1

sox -n -r 48000 -c 2 -b 16 "$home/dry.wav" synth 0.2 pluck A3 gain -3
PATH="$HOME/.local/bin:$PATH" aurelle-render "$home/dry.wav" "$home/wet.wav" --wet 0.5
dry=$(soxi -s "$home/dry.wav") wet=$(soxi -s "$home/wet.wav")
[ "$wet" -gt "$dry" ] || { echo "FAIL: the rendered clip has no reverb tail ($wet samples for $dry)"; exit 1; }
echo "Installed from $(basename "$archive"): the bundle loads and the renderer rings out ($dry -> $wet samples)"

elsewhere="$home/unpacked anywhere"
mkdir -p "$elsewhere" "$home/empty-home"
tar -xzf "$archive" -C "$elsewhere"
renderer="$elsewhere/.local/bin/aurelle-render"
found=$(HOME="$home/empty-home" "$renderer" --version | sed -n 2p)
[[ $found == *"($elsewhere/.vst3/Aurelle Reverb.vst3)" ]] || { echo "FAIL: unpacked elsewhere, the renderer uses: $found"; exit 1; }
HOME="$home/empty-home" "$renderer" "$home/dry.wav" "$home/wet-elsewhere.wav" --wet 0.5 > /dev/null
echo "Unpacked elsewhere: the renderer uses the bundle beside it ($found)"
