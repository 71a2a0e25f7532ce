#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks that the Debian package installs, upgrades, removes and purges cleanly
# on a clean Debian system: a minimal debootstrap chroot per suite, made once
# into .cache/chroots/ and copied afresh for each run. A manual check, as root:
#   sudo scripts/check-package-install.sh dist/aurelle-reverb_<version>_amd64.deb [bookworm] [trixie]
# Prints PASS/FAIL per step and suite; exits 1 on any failure, 2 on a bad command line.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# sort and comm agree on byte order whatever the caller's locale.
export LC_ALL=C

usage() { echo "usage: $0 PACKAGE.deb [SUITE...]   (suites: bookworm trixie; default bookworm)" >&2; exit 2; }
[ $# -ge 1 ] || usage
[ "$(id -u)" -eq 0 ] || { echo "check-package-install: must be run as root (debootstrap and chroot need it)" >&2; exit 2; }
deb=$(realpath "$1"); shift
[ -f "$deb" ] || { echo "check-package-install: no such package: $deb" >&2; exit 2; }
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm)
for suite in "${suites[@]}"; do
    case $suite in bookworm|trixie) ;; *) echo "check-package-install: unknown suite '$suite'" >&2; usage ;; esac
done

"$root/scripts/install-packages.sh" debootstrap sox

# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"
mirror=$(debian_source_mirror)

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
installed_size=$(dpkg-deb -f "$deb" Installed-Size)
bundle="/usr/lib/vst3/Aurelle Reverb.vst3"
module="$bundle/Contents/x86_64-linux/Aurelle Reverb.so"
renderer=/usr/bin/aurelle-render
manpage=/usr/share/man/man1/aurelle-render.1.gz
copyright="/usr/share/doc/$package/copyright"

cache="$root/.cache/chroots"
mkdir -p "$cache"
work=
target=

# Unmounts what a run mounted, then deletes its copy; never deletes through a mount.
cleanup() {
    [ -n "$work" ] && [ -d "$work" ] || return 0
    if mountpoint -q "$target/proc"; then umount "$target/proc" || umount -l "$target/proc"; fi
    if grep -q " $work/" /proc/mounts; then
        echo "check-package-install: $work still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
    work=
}
trap cleanup EXIT

in_chroot() {
    chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# The chroot's paths, less those that change by merely running apt and dpkg.
file_list() {
    (cd "$target" && find . -mindepth 1 -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
        -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print) \
        | sed 's|^\.||' | LC_ALL=C sort
}

# Paths of every installed package, with /bin, /lib and the like read through
# the /usr merge, as find sees them.
owned_list() {
    cat "$target"/var/lib/dpkg/info/*.list \
        | sed -E 's#^/(bin|sbin|lib|lib32|lib64|libx32)(/|$)#/usr/\1\2#' | LC_ALL=C sort -u
}

fail() { echo "FAILED: $*"; exit 1; }

# Runs one check in a subshell with errexit in force; its output goes to the
# suite's log, and to the terminal as well when it fails.
results=()
failed=0
step() {
    local name=$1; shift
    local rc
    echo "=== $name" >> "$log"
    set +e
    ( set -e; "$@" ) > "$work/step.log" 2>&1
    rc=$?
    set -e
    cat "$work/step.log" >> "$log"
    if [ $rc -eq 0 ]; then
        results+=("$(printf '  %-9s PASS' "$name")")
    else
        results+=("$(printf '  %-9s FAIL' "$name")")
        failed=1
        echo "--- $suite: $name failed; the end of its output:"
        tail -n 30 "$work/step.log" | sed 's/^/    /'
    fi
    return $rc
}

make_base() {
    local base="$cache/$suite"
    [ -d "$base" ] && return 0
    rm -rf --one-file-system "$base.partial"
    debootstrap --variant=minbase "$suite" "$base.partial" "$mirror"
    mv "$base.partial" "$base"
}

# A fresh copy of the suite's chroot, up to date from the same mirror; the
# renderer finds its bundle through /proc/self/exe, so /proc is mounted.
step_chroot() {
    make_base
    cp -a "$cache/$suite" "$target"
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    mount -t proc proc "$target/proc"
    grep -F "${mirror%/}" "$target/etc/apt/sources.list" || fail "the chroot's apt sources do not name $mirror"
    in_chroot apt-get update
    in_chroot apt-get -y upgrade
    mkdir -p "$target/tmp/check"
    cp "$deb" "$target/tmp/check/pkg.deb"
    cp "$work/in.wav" "$target/tmp/check/in.wav"
    # Readable by apt's unprivileged download user.
    chmod -R a+rX "$target/tmp/check"
    file_list > "$work/before.txt"
    in_chroot dpkg-query -W -f '${Package}\n' | LC_ALL=C sort > "$work/packages-before.txt"
}

render() {
    local out=$1
    in_chroot aurelle-render /tmp/check/in.wav "$out" || fail "aurelle-render in.wav $out"
    [ -s "$target$out" ] || fail "$out is missing or empty"
    [ "$(head -c 4 "$target$out")" = RIFF ] || fail "$out is not a WAV file"
    ls -l "$target$out"
}

installed_version() { in_chroot dpkg-query -W -f '${Version}' "$package"; }

step_install() {
    in_chroot apt-get install -y /tmp/check/pkg.deb | tee "$work/apt-install.txt"
    in_chroot dpkg -s "$package" | grep -qx 'Status: install ok installed' || fail "dpkg -s: $package is not installed"
    in_chroot dpkg-query -W -f '${Package}\n' | LC_ALL=C sort | comm -13 "$work/packages-before.txt" - > "$work/pulled.txt"
}

step_files() {
    local f
    for f in "$module" "$renderer" "$manpage" "$copyright"; do
        [ -f "$target$f" ] || fail "missing $f"
    done
    [ -x "$target$renderer" ] || fail "$renderer is not executable"
}

# Without options, the renderer uses the system bundle, and its help names
# each place it looks in once.
step_renderer() {
    in_chroot aurelle-render --version | tee "$work/version.txt" || fail "aurelle-render --version"
    grep -qF "$bundle" "$work/version.txt" || fail "--version does not name $bundle"
    in_chroot aurelle-render --help | tee "$work/help.txt" || fail "aurelle-render --help"
    local twice
    twice=$(grep -o '/.*\.vst3' "$work/help.txt" | sort | uniq -d)
    [ -z "$twice" ] || fail "--help names a place twice: $twice"
    render /tmp/check/out.wav
}

step_upgrade() {
    local next="$version+check1" dir="$work/pkg2"
    dpkg-deb -R "$deb" "$dir"
    sed -i "s/^Version: .*/Version: $next/" "$dir/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$dir" "$target/tmp/check/pkg2.deb"
    chmod a+r "$target/tmp/check/pkg2.deb"
    in_chroot apt-get install -y /tmp/check/pkg2.deb
    [ "$(installed_version)" = "$next" ] || fail "installed version is $(installed_version), not $next"
    in_chroot aurelle-render --version
    render /tmp/check/out2.wav
}

step_remove() {
    local f
    in_chroot apt-get remove -y "$package"
    for f in "$bundle" "$renderer" "$manpage"; do
        [ ! -e "$target$f" ] || fail "$f is still there after remove"
    done
}

# After the purge nothing of the package stays, and whatever is new since
# before the install belongs to the dependencies; once apt has purged those
# too, the file list is as it was.
step_purge() {
    in_chroot dpkg --purge "$package"
    if in_chroot dpkg -s "$package" > "$work/status.txt" 2>&1; then
        grep -q '^Status: .* not-installed' "$work/status.txt" || fail "dpkg -s: $package is still known: $(grep ^Status "$work/status.txt")"
    fi
    dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\.||' | while IFS= read -r f; do
        if [ -e "$target$f" ] || [ -L "$target$f" ]; then fail "$f is still there after purge"; fi
    done
    file_list | comm -13 "$work/before.txt" - | LC_ALL=C comm -23 - <(owned_list) > "$work/unowned.txt"
    if [ -s "$work/unowned.txt" ]; then
        echo "new since before the install and owned by no package (may be the dependencies' generated files):"
        cat "$work/unowned.txt"
    fi
}

step_clean() {
    in_chroot apt-get autoremove --purge -y
    file_list > "$work/after.txt"
    if ! diff "$work/before.txt" "$work/after.txt" > "$work/diff.txt"; then
        echo "the file list differs from before the install (> added, < gone):"
        grep '^[<>]' "$work/diff.txt"
        fail "$(grep -c '^[<>]' "$work/diff.txt") paths differ"
    fi
}

check_suite() {
    local started=$SECONDS s
    log="$root/.cache/check-package-install-$suite.log"
    : > "$log"
    work=$(mktemp -d /tmp/check-package-install.XXXXXX)
    target="$work/root"
    results=()
    sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 1 sine 440 gain -3
    echo "check-package-install: $suite (log: $log)"
    [ -d "$cache/$suite" ] || echo "check-package-install: making the $suite chroot first, once: a minute or two"

    # Each step needs the one before it; a failure skips the rest.
    for s in chroot install files renderer upgrade remove purge clean; do
        if ! step "$s" "step_$s"; then
            [ "$s" = clean ] || results+=("  (later steps skipped)")
            break
        fi
    done

    echo
    echo "== $suite: $package $version"
    echo "  Installed-Size: $installed_size KiB"
    if [ -f "$work/apt-install.txt" ]; then
        sed -n 's/^After this operation, /  apt, with the dependencies: /p' "$work/apt-install.txt"
    fi
    echo "  Depends: $depends"
    if [ -f "$work/pulled.txt" ]; then
        echo "  apt installed: $(grep -vx "$package" "$work/pulled.txt" | tr '\n' ' ')"
    fi
    printf '%s\n' "${results[@]}"
    echo "  time: $((SECONDS - started)) s"
    echo
    cleanup
}

for suite in "${suites[@]}"; do
    check_suite
done

if [ $failed -ne 0 ]; then
    echo "check-package-install: FAIL"
    exit 1
fi
echo "check-package-install: PASS"
