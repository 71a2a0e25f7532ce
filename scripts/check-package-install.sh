#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks both downloads on a clean Debian system: a minimal debootstrap chroot
# per suite, made once into .cache/chroots/ and copied afresh for each run. The
# Debian package installs, renders as root and as a normal user, shows its
# manual page, upgrades, removes, and, installed again, purges back to the
# system's file list as it was; then the archive beside it, unpacked by a
# normal user into an empty ~/.vst3, renders. A manual check, as root:
#   sudo scripts/check-package-install.sh dist/aurelle-reverb_<version>_amd64.deb [bookworm] [trixie]
# Prints PASS/FAIL per step and suite, naming the line that failed; exits 1
# on any failure, 2 on a bad command line.
set -euo pipefail
shopt -s inherit_errexit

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

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
installed_size=$(dpkg-deb -f "$deb" Installed-Size)
# scripts/package.sh writes the archive of the same version beside the package.
archive="$(dirname "$deb")/AurelleReverb-$version-linux-x86_64.tar.gz"
[ -f "$archive" ] || { echo "check-package-install: no archive beside the package: $archive" >&2; exit 2; }

"$root/scripts/install-packages.sh" debootstrap sox

# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"
mirror=$(debian_source_mirror)

# What the package installs: each path must be there after the install and
# gone after the removal, each program executable.
bundle="/usr/lib/vst3/Aurelle Reverb.vst3"
module="$bundle/Contents/x86_64-linux/Aurelle Reverb.so"
renderer=/usr/bin/aurelle-render
manpage=/usr/share/man/man1/aurelle-render.1.gz
installed_paths=("$module" "$renderer" "$manpage" "/usr/share/doc/$package/copyright")
installed_programs=("$renderer")

# What the archive unpacks into ~/.vst3, relative to it.
archive_bundle="Aurelle Reverb.vst3"
archive_paths=("$archive_bundle/Contents/x86_64-linux/Aurelle Reverb.so" "Aurelle Reverb/aurelle-render"
               "Aurelle Reverb/aurelle-render.1" "Aurelle Reverb/SHA256SUMS")
archive_renderer="Aurelle Reverb/aurelle-render"
archive_manual="Aurelle Reverb/aurelle-render.1"

# The normal user inside the chroot.
user=tester
user_home=/home/$user
user_out=/tmp/check/$user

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

# As the normal user, with only that user's own group, from their home folder.
as_user() {
    local ids
    ids=$(in_chroot id -u "$user"):$(in_chroot id -g "$user")
    chroot --userspec="$ids" --groups="${ids#*:}" "$target" /usr/bin/env -i PATH=/usr/bin:/bin \
        HOME="$user_home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 sh -c 'cd && exec "$@"' sh "$@"
}

# The chroot's paths, less those that change by merely running apt and dpkg.
file_list() {
    (cd "$target" && find . -mindepth 1 -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
        -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print) \
        | sed 's|^\.||' | sort
}

# Every package dpkg knows, with its state ("ii", "rc", ...).
package_list() { in_chroot dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | sort; }

package_status() { in_chroot dpkg-query -W -f '${db:Status-Status}' "$package" 2> /dev/null || true; }

fail() { echo "FAILED: $*"; exit 1; }

# A step's ERR trap: names the line of the step's own code that failed and,
# when that line called helpers, the line in each where the failure passed.
# Reports once, from the step's own subshell, not again from a pipeline's or a
# command substitution's.
report_failure() {
    local rc=$1 line=$2 k through=
    [ "$BASH_SUBSHELL" -eq "$step_subshell" ] || return 0
    for ((k = 1; k < ${#FUNCNAME[@]}; k++)); do
        [ "$k" -eq 1 ] || line=${BASH_LINENO[k-1]}
        if [[ ${FUNCNAME[k]} == step_* ]]; then
            echo "FAILED (exit $rc) in ${FUNCNAME[k]}, line $line: $(sed -n "${line}s/^ *//p" "${BASH_SOURCE[k]}")"
            [ -z "$through" ] || echo "  through$through"
            return 0
        fi
        through=" ${FUNCNAME[k]} (line $line)${through:+ >}$through"
    done
}

# Runs one step in a subshell with errexit in force: the first command that
# fails ends the step, and the ERR trap names it (on fd 3, which no command's
# redirection takes). Bash ignores errexit in anything run inside if, while, !,
# && or ||, subshells included, so a step is never called there: it sets
# step_ok instead, and its first lines make sure. The step's output goes to
# the suite's log, and to the terminal as well when it fails.
results=()
failed=0
step() {
    local name=$1 started=$SECONDS rc
    shift
    echo "=== $name" >> "$log"
    set +e
    (
        ignored=$(set -e; false; echo ignored)
        [ -z "$ignored" ] || fail "step $name runs where bash ignores errexit"
        exec 3>&1
        step_subshell=$BASH_SUBSHELL
        set -eE
        trap 'report_failure $? $LINENO >&3' ERR
        "$@"
    ) > "$work/step.log" 2>&1
    rc=$?
    set -e
    cat "$work/step.log" >> "$log"
    if [ $rc -eq 0 ]; then
        step_ok=yes
        results+=("$(printf '  %-9s PASS %4d s' "$name" $((SECONDS - started)))")
    else
        step_ok=no
        failed=1
        results+=("$(printf '  %-9s FAIL %4d s' "$name" $((SECONDS - started)))")
        echo "--- $suite: $name failed; the end of its output:"
        tail -n 30 "$work/step.log" | sed 's/^/    /'
    fi
}

make_base() {
    local base="$cache/$suite"
    [ -d "$base" ] && return 0
    rm -rf --one-file-system "$base.partial"
    debootstrap --variant=minbase "$suite" "$base.partial" "$mirror"
    mv "$base.partial" "$base"
}

# A fresh copy of the suite's chroot, up to date from the same mirror, with
# man-db to read manual pages and a normal user; the renderer finds its bundle
# through /proc/self/exe, so /proc is mounted.
step_chroot() {
    make_base
    cp -a "$cache/$suite" "$target"
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    mount -t proc proc "$target/proc"
    grep -F "${mirror%/}" "$target/etc/apt/sources.list" || fail "the chroot's apt sources do not name $mirror"
    # dpkg's output straight to the log, without the terminal the chroot lacks.
    echo 'Dpkg::Use-Pty "0";' > "$target/etc/apt/apt.conf.d/90check-package-install"
    # A source that cannot be read fails the update, instead of leaving an old index.
    in_chroot apt-get update --error-on=any
    in_chroot apt-get -y upgrade
    in_chroot apt-get install -y --no-install-recommends man-db
    in_chroot useradd --create-home --shell /bin/bash "$user"
    mkdir -p "$target/tmp/check"
    cp "$deb" "$target/tmp/check/pkg.deb"
    cp "$archive" "$target/tmp/check/archive.tar.gz"
    cp "$work/in.wav" "$target/tmp/check/in.wav"
    # Readable by apt's unprivileged download user and by the normal user.
    chmod -R a+rX "$target/tmp/check"
    in_chroot install -d -o "$user" -g "$user" "$user_out"
    file_list > "$work/before.txt"
    package_list > "$work/packages-before.txt"
}

# RUNNER (in_chroot or as_user) runs PROGRAM, a renderer, on the test input:
# a WAV file that outlasts the input by the reverb's tail.
render() {
    local runner=$1 program=$2 out=$3
    "$runner" "$program" /tmp/check/in.wav "$out"
    [ "$(head -c 4 "$target$out")" = RIFF ] || fail "$out is not a WAV file"
    local frames_in frames_out
    frames_in=$(soxi -s "$work/in.wav")
    frames_out=$(soxi -s "$target$out")
    [ "$frames_out" -gt "$frames_in" ] || fail "$out has no reverb tail ($frames_out frames for $frames_in)"
    echo "$out: $frames_in frames in, $frames_out out"
}

step_install() {
    in_chroot apt-get install -y /tmp/check/pkg.deb | tee "$work/apt-install.txt"
    [ "$(package_status)" = installed ] || fail "dpkg: $package is $(package_status), not installed"
    package_list | comm -13 "$work/packages-before.txt" - > "$work/pulled.txt"
}

step_files() {
    local f
    for f in "${installed_paths[@]}"; do
        [ -f "$target$f" ] || fail "missing $f"
    done
    for f in "${installed_programs[@]}"; do
        [ -x "$target$f" ] || fail "$f is not executable"
    done
}

# Without options, the renderer uses the system bundle, as root and as a normal
# user, and its help names each place it looks in once.
step_renderer() {
    local runner twice
    for runner in in_chroot as_user; do
        "$runner" aurelle-render --version > "$work/version.txt"
        cat "$work/version.txt"
        grep -qF "$bundle" "$work/version.txt" || fail "--version ($runner) does not name $bundle"
    done
    in_chroot aurelle-render --help > "$work/help.txt"
    cat "$work/help.txt"
    twice=$(grep -o '/.*\.vst3' "$work/help.txt" | sort | uniq -d)
    [ -z "$twice" ] || fail "--help names a place twice: $twice"
    render in_chroot aurelle-render /tmp/check/out.wav
    render as_user aurelle-render "$user_out/out.wav"
}

# man ARGS, as the normal user, formats a manual page without a word on
# standard error.
read_manual() {
    as_user man "$@" > "$work/man.txt" 2> "$work/man-errors.txt" \
        || { cat "$work/man-errors.txt"; fail "man $* failed"; }
    [ ! -s "$work/man-errors.txt" ] || { cat "$work/man-errors.txt"; fail "man $* wrote the above to standard error"; }
    grep -q '^NAME' "$work/man.txt" || fail "man $* shows no NAME section"
    head -n 8 "$work/man.txt"
}

# man finds the installed page, and shows it.
step_manual() {
    [ "$(as_user man -w aurelle-render)" = "$manpage" ] || fail "man -w finds $(as_user man -w aurelle-render), not $manpage"
    read_manual aurelle-render
}

step_upgrade() {
    local next="$version+check1" dir="$work/pkg2"
    dpkg-deb -R "$deb" "$dir"
    sed -i "s/^Version: .*/Version: $next/" "$dir/DEBIAN/control"
    # Packed fast: xz, as the release packs, takes a minute here and checks nothing more.
    dpkg-deb --root-owner-group -Zgzip -z1 -b "$dir" "$target/tmp/check/pkg2.deb"
    chmod a+r "$target/tmp/check/pkg2.deb"
    in_chroot apt-get install -y /tmp/check/pkg2.deb
    [ "$(in_chroot dpkg-query -W -f '${Version}' "$package")" = "$next" ] || fail "the installed version is not $next"
    in_chroot aurelle-render --version
    render in_chroot aurelle-render /tmp/check/out2.wav
}

step_remove() {
    local f
    in_chroot apt-get remove -y "$package"
    for f in "${installed_paths[@]}" "$bundle"; do
        [ ! -e "$target$f" ] || fail "$f is still there after remove"
    done
}

# Installed again, then purged: nothing of the package stays, and once apt has
# purged the dependencies it pulled in, the packages and the file list are as
# they were before the first install.
step_purge() {
    local f
    in_chroot apt-get install -y /tmp/check/pkg.deb
    [ "$(package_status)" = installed ] || fail "dpkg: $package is $(package_status), not installed"
    in_chroot apt-get purge -y "$package"
    case $(package_status) in ''|not-installed) ;; *) fail "dpkg: $package is $(package_status) after purge" ;; esac
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\.\(/.*[^/]\)$|\1|p' > "$work/package-files.txt"
    while IFS= read -r f; do
        if [ -e "$target$f" ] || [ -L "$target$f" ]; then echo "$f"; fi
    done < "$work/package-files.txt" > "$work/leftovers.txt"
    if [ -s "$work/leftovers.txt" ]; then
        cat "$work/leftovers.txt"
        fail "the purge left $(wc -l < "$work/leftovers.txt") of the package's files (listed above)"
    fi

    in_chroot apt-get autoremove --purge -y
    package_list | diff "$work/packages-before.txt" - > "$work/packages.diff" \
        || { cat "$work/packages.diff"; fail "the installed packages differ from before the install (> added, < gone)"; }
    file_list > "$work/after.txt"
    diff "$work/before.txt" "$work/after.txt" > "$work/files.diff" \
        || { grep '^[<>]' "$work/files.diff"; fail "$(grep -c '^[<>]' "$work/files.diff") paths differ from before the install (> added, < gone)"; }
}

# On the system as the purge left it, with only the libraries the package
# depends on (no X11, no fonts), as INSTALL.txt says: the normal user unpacks
# the archive into an empty ~/.vst3, checks it, reads its manual page, and its
# renderer uses the bundle beside it.
step_archive() {
    local f
    in_chroot apt-get satisfy -y --no-install-recommends "$depends"
    as_user mkdir "$user_home/.vst3"
    as_user tar -xzf /tmp/check/archive.tar.gz -C "$user_home/.vst3"
    for f in "${archive_paths[@]}"; do
        [ -f "$target$user_home/.vst3/$f" ] || fail "the archive has no $f"
    done
    as_user sh -c 'cd ~/.vst3 && sha256sum --quiet -c "Aurelle Reverb/SHA256SUMS"'
    read_manual -l "$user_home/.vst3/$archive_manual"
    as_user "$user_home/.vst3/$archive_renderer" --version > "$work/version.txt"
    cat "$work/version.txt"
    grep -qF "$user_home/.vst3/$archive_bundle" "$work/version.txt" || fail "--version does not name $user_home/.vst3/$archive_bundle"
    render as_user "$user_home/.vst3/$archive_renderer" "$user_out/archive-out.wav"
}

check_suite() {
    local started=$SECONDS s
    log="$root/.cache/check-package-install-$suite.log"
    : > "$log"
    work=$(mktemp -d /tmp/check-package-install.XXXXXX)
    target="$work/root"
    results=()
    sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 1 sine 440 gain -12
    echo "check-package-install: $suite (log: $log)"
    [ -d "$cache/$suite" ] || echo "check-package-install: making the $suite chroot first, once: a minute or two"

    # Each step needs the one before it; a failure skips the rest.
    for s in chroot install files renderer manual upgrade remove purge archive; do
        step "$s" "step_$s"
        if [ "$step_ok" = no ]; then
            [ "$s" = archive ] || results+=("  (later steps skipped)")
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
        echo "  apt installed: $(awk -v p="$package" '$NF != p { print $NF }' "$work/pulled.txt" | tr '\n' ' ')"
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
