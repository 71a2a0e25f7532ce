#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Draws docs/impulse-response.png: the reverb's answer to a single click at its
# default settings with the dry signal off, as a waveform (gnuplot) over a
# spectrogram (sox). Needs a built renderer and bundle (scripts/install.sh).
# usage: scripts/impulse-picture.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -n -r 48000 -c 1 -b 24 "$work/click.wav" synth 1s square 1 remix 1 1
"$build/bin/aurelle-render" "$work/click.wav" "$work/response.wav" --dry 0 > /dev/null

# The left channel: samples as text for gnuplot, and the spectrogram as a picture.
sox "$work/response.wav" -t dat "$work/response.dat" remix 1
seconds=$(soxi -D "$work/response.wav")
sox "$work/response.wav" -n remix 1 rate 24k spectrogram -x 900 -y 257 -z 90 -r -o "$work/spectrogram.png"

gnuplot <<GNUPLOT
set terminal pngcairo size 1000,640 font "Liberation Sans,11"
set output "$root/docs/impulse-response.png"
set multiplot layout 2,1 title "Aurelle Reverb: impulse response at default settings, wet only (48 kHz, left channel)"
set xrange [0:$seconds]
set ylabel "amplitude"
set grid
plot "$work/response.dat" using 1:2 with lines lc rgb "#2b5f8a" notitle
unset grid
set xlabel "seconds"
set ylabel "kHz"
set yrange [0:12]
set xrange [0:$seconds]
plot "$work/spectrogram.png" binary filetype=png dx=$seconds/900.0 dy=12.0/257 with rgbimage notitle
unset multiplot
GNUPLOT
echo "Wrote $root/docs/impulse-response.png"
