#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks that the downloads can be rebuilt bit for bit: clones the checkout's
# commit into a fresh folder elsewhere (another path, as another machine would
# have), sets it up and packs it there with scripts/package.sh, packs this
# checkout the same way, and compares the two builds' archives, packages and
# binaries byte for byte. Takes as long as two builds (the clone fetches and
# builds its own framework and libraries); not part of CI for that reason.
#   scripts/check-reproducible.sh [SCRATCH_DIR]
# Needs a clean checkout: uncommitted changes would not be in the clone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] \
    || { echo "check-reproducible: commit or stash your changes first" >&2; exit 2; }

scratch=${1:-$(mktemp -d /tmp/aurelle-rebuild.XXXXXX)}
other="$scratch/elsewhere/AurelleReverb"
rm -rf "$other"
git clone --quiet --no-hardlinks "$root" "$other"
git -C "$other" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"

echo "check-reproducible: packing $(git -C "$root" rev-parse --short HEAD) in $other"
"$other/scripts/package.sh" > "$scratch/elsewhere.log" 2>&1 \
    || { tail -n 30 "$scratch/elsewhere.log"; exit 1; }
echo "check-reproducible: packing it in $root"
"$root/scripts/package.sh" > "$scratch/here.log" 2>&1 \
    || { tail -n 30 "$scratch/here.log"; exit 1; }

mapfile -t files < <(cd "$root" && { find build/dist build/AurelleReverb_artefacts/Release/VST3 build/AurelleReverb_artefacts/Release/LV2 \
                                           build/AurelleReverb_artefacts/Release/Standalone -type f; echo build/bin/aurelle-render; } \
                      | LC_ALL=C sort)
differ=0
for file in "${files[@]}"; do
    if cmp --quiet "$root/$file" "$other/$file"; then
        echo "same       $(sha256sum "$root/$file" | cut -c1-16)  $file"
    else
        echo "DIFFERENT                    $file"
        differ=1
    fi
done

if [ "$differ" -ne 0 ]; then
    echo "check-reproducible: the builds differ; both stay for comparing (cmp -l, diffoscope): $other"
    exit 1
fi
echo "check-reproducible: both builds give the same bytes"
rm -rf "$scratch/elsewhere"
