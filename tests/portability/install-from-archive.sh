#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs the release archive as its INSTALL.txt says, into an empty home
# folder, and uses it from there: the bundle through the host tests' VST3
# hosting (all of them but the renderer's, which run the build's renderer), and
# the archive's renderer on a short clip, finding the bundle where it went. No
# LD_LIBRARY_PATH: only the system's own libraries can serve them. Then the
# archive unpacked into another folder, with no ~/.vst3: its renderer uses the
# bundle beside it. (That the binaries name no folder of the machine that
# built them, the linkage tests check.)
#
# usage: install-from-archive.sh ARCHIVE HOST_TESTS SCRATCH_HOME
set -euo pipefail

archive=$1 host_tests=$2 home=$3

rm -rf "$home"
mkdir -p "$home/.vst3"
tar -xzf "$archive" -C "$home/.vst3"
export HOME="$home"
unset LD_LIBRARY_PATH

bundle="$HOME/.vst3/Aurelle Reverb.vst3"
side="$HOME/.vst3/Aurelle Reverb"
for f in "$bundle/Contents/x86_64-linux/Aurelle Reverb.so" "$side/aurelle-render" "$side/aurelle-render.1" "$side/INSTALL.txt" \
         "$side/LICENSE" "$side/THIRD-PARTY-NOTICES.txt" "$side/SHA256SUMS"; do
    [ -s "$f" ] || { echo "FAIL: the archive has no ${f#"$HOME/.vst3/"}"; exit 1; }
done

# Every other file in the archive is listed, and matches.
listed=$(wc -l < "$side/SHA256SUMS")
unpacked=$(find "$HOME/.vst3" -type f ! -name SHA256SUMS | wc -l)
[ "$listed" -eq "$unpacked" ] || { echo "FAIL: SHA256SUMS lists $listed files of $unpacked"; exit 1; }
(cd "$HOME/.vst3" && sha256sum --quiet -c "Aurelle Reverb/SHA256SUMS")

AURELLE_TEST_BUNDLE="$bundle" "$host_tests" --gtest_filter='-RenderTests.*' --gtest_brief=1

sox -n -r 48000 -c 2 -b 16 "$home/dry.wav" synth 0.2 pluck A3 gain -3
"$side/aurelle-render" "$home/dry.wav" "$home/wet.wav" --wet 0.5
dry=$(soxi -s "$home/dry.wav") wet=$(soxi -s "$home/wet.wav")
[ "$wet" -gt "$dry" ] || { echo "FAIL: the rendered clip has no reverb tail ($wet samples for $dry)"; exit 1; }
echo "Installed from $(basename "$archive"): the bundle loads and the renderer rings out ($dry -> $wet samples)"

elsewhere="$home/unpacked anywhere"
mkdir -p "$elsewhere" "$home/empty-home"
tar -xzf "$archive" -C "$elsewhere"
renderer="$elsewhere/Aurelle Reverb/aurelle-render"
found=$(HOME="$home/empty-home" "$renderer" --version | sed -n 2p)
[[ $found == *"($elsewhere/Aurelle Reverb.vst3)" ]] || { echo "FAIL: unpacked elsewhere, the renderer uses: $found"; exit 1; }
HOME="$home/empty-home" "$renderer" "$home/dry.wav" "$home/wet-elsewhere.wav" --wet 0.5 > /dev/null
echo "Unpacked elsewhere: the renderer uses the bundle beside it ($found)"
