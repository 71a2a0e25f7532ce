#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Packs a download again from the build's files, with the build's own command,
# later and under another umask, and fails unless it comes out byte for byte
# the same as the one the build made.
#
# usage: packs-identically.sh DOWNLOAD SCRATCH COMMAND...
# In COMMAND, @STAGE@ stands for a staging folder and @OUT@ for the path to write.
set -euo pipefail

download=$1 scratch=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch"

command=()
for argument in "$@"; do
    argument=${argument//@STAGE@/$scratch/stage}
    command+=("${argument//@OUT@/$scratch/again}")
done
(umask 077 && "${command[@]}")
cmp "$download" "$scratch/again" || { echo "FAIL: packed again from the same files, $(basename "$download") differs"; exit 1; }
echo "packed again: the same $(stat -c %s "$download") bytes"
