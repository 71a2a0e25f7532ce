#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what building and testing the plug-in needs: Debian packages (only
# the missing ones), the JUCE source and the static image and zip libraries
# built from source. Safe to run again: a second run changes nothing and takes
# about a second.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev
    # JUCE on Linux: X11, fonts, OpenGL headers; zlib for the framework's build helper
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libfreetype-dev libfontconfig1-dev libgl-dev zlib1g-dev libasound2-dev
    # the stand-alone app's JACK (its headers; the library is opened at run time)
    libjack-jackd2-dev
    # audio files for the command-line renderer, which links their static libraries
    libflac-dev libvorbis-dev libogg-dev
    # tests and benchmarks; numpy and PIL for the pictures' check (artwork/check.py)
    libgtest-dev libbenchmark-dev xvfb xauth python3-numpy python3-pil
    # pointer events as a user makes them, for the hosted window tests
    libxtst-dev
    # sanitizer builds and the fuzzer (clang with its runtimes); the demo clip and pictures;
    # MP3 files for the renderer's tests, made by sox as users make them
    clang libclang-rt-14-dev sox libsox-fmt-mp3 gnuplot-nox
    # the Debian package's checks (cmake/release/debian/)
    lintian desktop-file-utils
    # LV2 hosting for the tests (lilv), the LV2 schemas and their validator; a
    # JACK server with its command-line clients, and xwininfo, for the app's test
    liblilv-dev lilv-utils lv2-dev jackd2 x11-utils
    # metric-compatible stand-in for Arial, which the web link asks for
    fonts-liberation2 fontconfig
)

"$root/scripts/install-packages.sh" "${packages[@]}"
"$root/scripts/fetch-juce.sh" "$root/.deps/juce"
"$root/scripts/fetch-static-libs.sh" "$root/.deps/static-libs"
