#!/usr/bin/env bash
# Fetches JUCE 8 from Debian 13's source package and unpacks it with Debian's
# patches applied (system libpng, zlib and jpeg). Uses a private apt
# configuration, so the machine's own apt setup is left untouched. The mirror is
# the one this machine already uses for Debian.
set -euo pipefail

dest=${1:?usage: fetch-juce.sh DEST_DIR}
want_version=8.0.6
patches_dir=$(cd "$(dirname "$0")" && pwd)/patches

# The marker names the version and the patches applied, so a changed patch
# brings a fresh tree.
marker="$dest/.fetched-$want_version-$(cat "$patches_dir"/*.patch | sha256sum | cut -c1-16)"

if [ -f "$marker" ]; then
    exit 0
fi

mirror_uri() {
    local uri
    uri=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 2>/dev/null \
          | grep -v -- '-security' | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -h -E '^\s*(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
                  /etc/apt/sources.list.d/*.list 2>/dev/null \
              | grep -i debian | grep -v -- '-security' \
              | sed -E 's/^\s*URIs:\s*//; s/^\s*deb\s+(\[[^]]*\]\s+)?//' | awk '{print $1}' | head -n 1)
    fi
    [ -n "$uri" ] || { echo "fetch-juce: no Debian source entry found in the apt configuration" >&2; exit 1; }
    echo "${uri%/}/"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s trixie main\n' "$(mirror_uri)" \
    > "$work/sources.list"

apt_opts=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/none"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "APT::Get::List-Cleanup=0"
    -o "APT::Sandbox::User=root"
)

echo "fetch-juce: downloading the Debian source package juce $want_version"
apt-get "${apt_opts[@]}" update -qq
version=$(apt-cache "${apt_opts[@]}" showsrc juce | sed -n 's/^Version: //p' | grep "^$want_version" | head -n 1)
[ -n "$version" ] || { echo "fetch-juce: the Debian archive offers no juce $want_version" >&2; exit 1; }
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "juce=$version")

dsc=$(ls "$work/src"/juce_*.dsc | head -n 1)
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
dpkg-source --no-check -x "$dsc" "$dest"
for p in "$patches_dir"/*.patch; do
    echo "fetch-juce: applying $(basename "$p")"
    patch -d "$dest" -p1 --binary --forward --quiet < "$p"
done
touch "$marker"
echo "fetch-juce: JUCE unpacked in $dest"
