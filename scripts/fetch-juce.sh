#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fetches JUCE 8 from Debian 13's source package and unpacks it with Debian's
# patches applied (they strip the framework's own copies of libpng, libjpeg and
# zlib, which scripts/fetch-static-libs.sh builds instead), then ours.
set -euo pipefail

dest=${1:?usage: fetch-juce.sh DEST_DIR}
want_version=8.0.6
scripts_dir=$(cd "$(dirname "$0")" && pwd)
patches_dir=$scripts_dir/patches

# The marker names the version and the patches applied, so a changed patch
# brings a fresh tree.
marker="$dest/.fetched-$want_version-$(cat "$patches_dir"/*.patch | sha256sum | cut -c1-16)"

if [ -f "$marker" ]; then
    exit 0
fi

source "$scripts_dir/debian-source.sh"
debian_source_open trixie
debian_source_unpack juce "$want_version" "$dest"
for p in "$patches_dir"/*.patch; do
    echo "fetch-juce: applying $(basename "$p")"
    patch -d "$dest" -p1 --binary --forward --quiet < "$p"
done
touch "$marker"
echo "fetch-juce: JUCE unpacked in $dest"
