# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the fetch scripts: downloads Debian source packages through a
# private apt configuration, so the machine's own apt setup is left untouched.
# The mirror is the one this machine already uses for Debian.
#
#   debian_source_open SUITE       reads SUITE's source index into a scratch directory
#   debian_source_unpack PACKAGE UPSTREAM_VERSION DEST
#                                  unpacks the newest PACKAGE of that upstream version,
#                                  Debian's patches applied, into DEST

debian_source_mirror() {
    local uri
    uri=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 2>/dev/null \
          | grep -v -- '-security' | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -h -E '^\s*(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
                  /etc/apt/sources.list.d/*.list 2>/dev/null \
              | grep -i debian | grep -v -- '-security' \
              | sed -E 's/^\s*URIs:\s*//; s/^\s*deb\s+(\[[^]]*\]\s+)?//' | awk '{print $1}' | head -n 1)
    fi
    [ -n "$uri" ] || { echo "debian-source: no Debian source entry found in the apt configuration" >&2; return 1; }
    echo "${uri%/}/"
}

debian_source_open() {
    local suite=$1
    debian_source_work=$(mktemp -d)
    trap 'rm -rf "$debian_source_work"' EXIT
    mkdir -p "$debian_source_work/lists/partial" "$debian_source_work/cache/archives/partial"

    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        "$(debian_source_mirror)" "$suite" > "$debian_source_work/sources.list"

    debian_source_apt_opts=(
        -o "Dir::Etc::SourceList=$debian_source_work/sources.list"
        -o "Dir::Etc::SourceParts=$debian_source_work/none"
        -o "Dir::State::Lists=$debian_source_work/lists"
        -o "Dir::Cache=$debian_source_work/cache"
        -o "APT::Get::List-Cleanup=0"
        -o "APT::Sandbox::User=root"
    )
    apt-get "${debian_source_apt_opts[@]}" update -qq
}

debian_source_unpack() {
    local package=$1 upstream=$2 dest=$3 version download dsc
    echo "debian-source: downloading the Debian source package $package $upstream"
    # Versions may carry an epoch ("1:1.2.13.dfsg-1"); the upstream version follows it.
    version=$(apt-cache "${debian_source_apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' \
              | grep -E "^([0-9]+:)?${upstream//./\\.}([^0-9]|$)" | sort -V | tail -n 1)
    [ -n "$version" ] || { echo "debian-source: the Debian archive offers no $package $upstream" >&2; return 1; }

    download="$debian_source_work/src-$package"
    mkdir -p "$download"
    (cd "$download" && apt-get "${debian_source_apt_opts[@]}" source --download-only "$package=$version" > /dev/null)
    dsc=$(ls "$download"/*.dsc | head -n 1)
    rm -rf "$dest"
    mkdir -p "$(dirname "$dest")"
    dpkg-source --no-check -x "$dsc" "$dest" > /dev/null
}
