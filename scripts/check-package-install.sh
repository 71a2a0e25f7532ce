#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks both downloads on a clean Debian system: a minimal debootstrap chroot
# per suite, made once into .cache/chroots/ and copied afresh for each run. The
# Debian package installs; its renderer renders as root and as a normal user;
# its manual pages open; lilv finds its LV2 plug-in; its app finds its
# libraries, runs without a display or JACK and quits on Ctrl-C, and its
# desktop entry is valid with its icon where the theme looks; it upgrades,
# removes, and, installed again, purges back to the system's file list as it
# was. Then the archive beside it, unpacked by a normal user into a new home
# folder as its INSTALL.txt says, gets the same checks from where it puts
# each part, by name from a login shell's PATH. A manual check, as root:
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
# gone after the removal, each program executable, each binary's libraries
# found.
lv2_uri=https://www.corvaneaudio.com/plugins/aurelle-reverb
lv2_files=("Aurelle Reverb.so" manifest.ttl dsp.ttl ui.ttl)
bundle="/usr/lib/vst3/Aurelle Reverb.vst3"
module="$bundle/Contents/x86_64-linux/Aurelle Reverb.so"
lv2_bundle="/usr/lib/lv2/Aurelle Reverb.lv2"
renderer=/usr/bin/aurelle-render
manpage=/usr/share/man/man1/aurelle-render.1.gz
app=/usr/bin/aurelle-reverb
app_manpage=/usr/share/man/man1/aurelle-reverb.1.gz
desktop_entry=/usr/share/applications/aurelle-reverb.desktop
installed_paths=("$module" "$bundle/Contents/Resources/moduleinfo.json" "${lv2_files[@]/#/$lv2_bundle/}"
                 "$renderer" "$manpage" "$app" "$app_manpage" "$desktop_entry"
                 /usr/share/icons/hicolor/256x256/apps/aurelle-reverb.png "/usr/share/doc/$package/copyright")
installed_programs=("$renderer" "$app")
installed_binaries=("$module" "$lv2_bundle/Aurelle Reverb.so" "$renderer" "$app")

# What the archive unpacks into the home folder, relative to it (INSTALL.txt
# lists it): the files, and the links with the file each must reach.
archive_bundle=".vst3/Aurelle Reverb.vst3"
archive_side=".vst3/Aurelle Reverb"
archive_lv2=".lv2/Aurelle Reverb.lv2"
archive_renderer="$archive_side/aurelle-render"
archive_manual="$archive_side/aurelle-render.1"
archive_app=.local/bin/aurelle-reverb
archive_app_manual=.local/share/man/man1/aurelle-reverb.1
archive_desktop_entry=.local/share/applications/aurelle-reverb.desktop
archive_paths=("$archive_bundle/Contents/x86_64-linux/Aurelle Reverb.so" "$archive_bundle/Contents/Resources/moduleinfo.json"
               "$archive_side/"{aurelle-render,aurelle-render.1,INSTALL.txt,LICENSE,THIRD-PARTY-NOTICES.txt,SHA256SUMS}
               "${lv2_files[@]/#/$archive_lv2/}" "$archive_app" "$archive_app_manual" "$archive_desktop_entry"
               .local/share/icons/hicolor/256x256/apps/aurelle-reverb.png)
declare -A archive_links=([.local/bin/aurelle-render]="$archive_renderer"
                          [.local/share/man/man1/aurelle-render.1]="$archive_manual")
archive_programs=("$archive_renderer" "$archive_app")
archive_binaries=("$archive_bundle/Contents/x86_64-linux/Aurelle Reverb.so" "$archive_lv2/Aurelle Reverb.so"
                  "$archive_renderer" "$archive_app")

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

# As the normal user in a login shell: PATH as /etc/profile and the user's
# ~/.profile (Debian's, from /etc/skel) make it, which adds ~/.local/bin if it
# is there, as at the user's next login. A shell's builtins work too.
as_login() { as_user bash -lc '"$@"' bash "$@"; }

# The chroot's paths, less those that change by merely running apt and dpkg.
file_list() {
    (cd "$target" && find . -mindepth 1 -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
        -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print) \
        | sed 's|^\.||' | sort
}

# Every package dpkg knows, with its state ("ii", "rc", ...).
package_list() { in_chroot dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | sort; }

package_status() { in_chroot dpkg-query -W -f '${db:Status-Status}' "$package" 2> /dev/null || true; }

# Names the line of the running step's own code that led to a failure and,
# when that line called helpers, the line in each where the failure passed:
# FRAME frames above this function is the innermost of them, which was at
# LINE. Says nothing outside a step.
where_failed() {
    local prefix=$1 frame=$2 line=$3 k through=
    for ((k = frame + 1; k < ${#FUNCNAME[@]}; k++)); do
        [ "$k" -eq $((frame + 1)) ] || line=${BASH_LINENO[k-1]}
        if [[ ${FUNCNAME[k]} == step_* ]]; then
            echo "$prefix ${FUNCNAME[k]}, line $line: $(sed -n "${line}s/^ *//p" "${BASH_SOURCE[k]}")"
            [ -z "$through" ] || echo "  through$through"
            return 0
        fi
        through=" ${FUNCNAME[k]} (line $line)${through:+ >}$through"
    done
}

# A check that failed: what was wrong, and where.
fail() {
    echo "FAILED: $*"
    where_failed "  in" 1 "${BASH_LINENO[0]}"
    exit 1
}

# A step's ERR trap: a command failed. Reports once, from the step's own
# subshell, not again from a pipeline's or a command substitution's.
report_failure() {
    local rc=$1 line=$2
    [ "$BASH_SUBSHELL" -eq "$step_subshell" ] || return 0
    where_failed "FAILED (exit $rc) in" 1 "$line"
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
        results+=("$(printf '  %-11s PASS %4d s' "$name" $((SECONDS - started)))")
    else
        step_ok=no
        failed=1
        results+=("$(printf '  %-11s FAIL %4d s' "$name" $((SECONDS - started)))")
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

# A fresh copy of the suite's chroot, up to date from the same mirror, with a
# normal user and the tools the checks use: man-db to read manual pages,
# lilv-utils to find LV2 plug-ins as hosts do, desktop-file-utils to check the
# desktop entry, and the hicolor icon theme's index. The renderer finds its
# bundle through /proc/self/exe, so /proc is mounted.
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
    in_chroot apt-get install -y --no-install-recommends man-db lilv-utils desktop-file-utils hicolor-icon-theme
    # As on a desktop system, the folder of desktop entries is there with the
    # cache that desktop-file-utils' trigger rewrites whenever a package adds
    # or removes an entry, so that the purge finds the same paths as before.
    in_chroot mkdir -p /usr/share/applications
    in_chroot update-desktop-database /usr/share/applications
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

# ldd (run by RUNNER) finds every library each FILE links, on the system as it is.
resolves_libraries() {
    local runner=$1 f
    shift
    for f in "$@"; do
        "$runner" ldd "$f" > "$work/ldd.txt"
        ! grep 'not found' "$work/ldd.txt" || fail "$f links libraries that are not there (above)"
    done
    echo "every library found for: $*"
}

step_files() {
    local f
    for f in "${installed_paths[@]}"; do
        [ -f "$target$f" ] || fail "missing $f"
    done
    for f in "${installed_programs[@]}"; do
        [ -x "$target$f" ] || fail "$f is not executable"
    done
    resolves_libraries in_chroot "${installed_binaries[@]}"
}

# The renderer PROGRAM, run by RUNNER without options, names BUNDLE as the
# plug-in it uses in its --version.
uses_bundle() {
    local runner=$1 program=$2 bundle=$3
    "$runner" "$program" --version > "$work/version.txt"
    cat "$work/version.txt"
    grep -qF "$bundle" "$work/version.txt" || fail "$program --version ($runner) does not name $bundle"
}

# Without options, the renderer uses the system bundle, as root and as a normal
# user, and its help names each place it looks in once.
step_renderer() {
    local runner twice
    for runner in in_chroot as_user; do
        uses_bundle "$runner" aurelle-render "$bundle"
    done
    in_chroot aurelle-render --help > "$work/help.txt"
    cat "$work/help.txt"
    twice=$(grep -o '/.*\.vst3' "$work/help.txt" | sort | uniq -d)
    [ -z "$twice" ] || fail "--help names a place twice: $twice"
    render in_chroot aurelle-render /tmp/check/out.wav
    render as_user aurelle-render "$user_out/out.wav"
}

# man ARGS, run by RUNNER (as_user or as_login), formats a manual page
# without a word on standard error.
read_manual() {
    local runner=$1
    shift
    "$runner" man "$@" > "$work/man.txt" 2> "$work/man-errors.txt" \
        || { cat "$work/man-errors.txt"; fail "man $* failed"; }
    [ ! -s "$work/man-errors.txt" ] || { cat "$work/man-errors.txt"; fail "man $* wrote the above to standard error"; }
    grep -q '^NAME' "$work/man.txt" || fail "man $* shows no NAME section"
    head -n 8 "$work/man.txt"
}

# man, run by RUNNER, finds the page NAME at PATH (man -w names the file a
# link leads to), and shows it.
find_manual() {
    local runner=$1 name=$2 path=$3 found
    found=$("$runner" man -w "$name")
    [ "$found" = "$path" ] || fail "man -w $name finds $found, not $path"
    read_manual "$runner" "$name"
}

# man finds the installed pages, and shows them.
step_manual() {
    find_manual as_user aurelle-render "$manpage"
    find_manual as_user aurelle-reverb "$app_manpage"
}

# lilv, as the normal user with its default search path (~/.lv2, /usr/lib/lv2
# and the rest, no LV2_PATH) as hosts use it, lists the plug-in's URI and reads
# its name, and its window's description, from the bundle in DIR.
check_lv2() {
    local dir=$1 expected found
    as_user lv2ls > "$work/lv2ls.txt"
    cat "$work/lv2ls.txt"
    grep -qxF "$lv2_uri" "$work/lv2ls.txt" || fail "lv2ls does not list $lv2_uri"
    as_user lv2info "$lv2_uri" > "$work/lv2info.txt"
    cat "$work/lv2info.txt"
    grep -Eq '^[[:space:]]*Name:[[:space:]]+Aurelle Reverb$' "$work/lv2info.txt" || fail "lv2info reads no name Aurelle Reverb"
    grep -q 'Class: *http://lv2plug.in/ns/extensions/ui#X11UI$' "$work/lv2info.txt" || fail "lv2info finds no X11 window (UI)"
    expected="file://${dir// /%20}/"
    found=$(sed -n 's/^[[:space:]]*Bundle:[[:space:]]*//p' "$work/lv2info.txt" | sort -u)
    [ "$found" = "$expected" ] || fail "lilv reads the plug-in from $found, not $expected"
}

step_lv2() {
    check_lv2 "$lv2_bundle"
}

# The app, by name from a login shell as the desktop entry starts it, without
# a display or a JACK server and with no sound card in the chroot: it opens no
# window and no audio device, runs until Ctrl-C (SIGINT, sent after 5 s; KILL
# 10 s later if it is still there), then quits with status 0 and saves its
# settings. Leaves them in place.
run_app() {
    local settings="$target$user_home/.config/Aurelle Reverb.settings" started=${EPOCHREALTIME/./} status=0 ms
    [ ! -e "$settings" ] || fail "$settings is there before the app ran"
    as_login timeout --preserve-status --kill-after=10 --signal=INT 5 aurelle-reverb > "$work/app.txt" 2>&1 || status=$?
    ms=$(((${EPOCHREALTIME/./} - started) / 1000))
    echo "aurelle-reverb, sent SIGINT after 5 s: status $status after $ms ms; its output:"
    cat "$work/app.txt"
    [ "$ms" -ge 5000 ] || fail "the app ended on its own before the signal, with status $status"
    [ "$status" -eq 0 ] || fail "the app ended with status $status, not 0 on SIGINT"
    grep -q '^<PROPERTIES>' "$settings" || fail "the app saved no settings in ~/.config/Aurelle Reverb.settings"
    cat "$settings"
}

# The hicolor theme, which every icon theme falls back on, finds the icon NAME
# as NAME.png in ICONS/hicolor/<folder> only for a folder its index.theme lists,
# and only at the size that folder is for.
check_icon() {
    local icons=$1 name=$2 index="$target/usr/share/icons/hicolor/index.theme" found=0 f dir size
    [[ $name =~ ^[a-z0-9._-]+$ && $name != *.png ]] || fail "Icon=$name is not the name of an icon"
    while IFS= read -r f; do
        dir=${f%/*}
        grep -Eq "^Directories=(.*,)?$dir(,|\$)" "$index" || fail "hicolor's index.theme lists no $dir, for $icons/hicolor/$f"
        size=$(sed -n "/^\[${dir//\//\\/}\]/,/^\[/s/^Size=//p" "$index")
        [ "$(head -c 4 "$target$icons/hicolor/$f" | tail -c 3)" = PNG ] || fail "$icons/hicolor/$f is no PNG picture"
        # A PNG's width and height: big-endian, from its 17th byte.
        [ "$(od -An -tu4 --endian=big -j16 -N8 "$target$icons/hicolor/$f" | xargs)" = "$size $size" ] \
            || fail "$icons/hicolor/$f is not $size by $size pixels, as hicolor's $dir"
        echo "icon $name: $icons/hicolor/$f, $size by $size pixels"
        found=$((found + 1))
    done < <(cd "$target$icons/hicolor" && find . -name "$name.png" | sed 's|^\./||')
    [ "$found" -gt 0 ] || fail "no $name.png in $icons/hicolor"
}

# The desktop entry ENTRY passes desktop-file-validate without a word; it
# starts PROGRAM by the name in Exec, from a login shell's PATH as the desktop
# session has it; its icon is in the hicolor theme under ICONS.
check_desktop_entry() {
    local entry=$1 program=$2 icons=$3 exec found
    as_user desktop-file-validate "$entry" > "$work/validate.txt" 2>&1 \
        || { cat "$work/validate.txt"; fail "desktop-file-validate rejects $entry"; }
    [ ! -s "$work/validate.txt" ] || { cat "$work/validate.txt"; fail "desktop-file-validate warns about $entry (above)"; }
    echo "desktop-file-validate: $entry passes"
    exec=$(sed -n 's/^Exec=//p' "$target$entry")
    found=$(as_login command -v "${exec%% *}")
    [ "$found" = "$program" ] || fail "Exec=$exec runs $found, not $program"
    check_icon "$icons" "$(sed -n 's/^Icon=//p' "$target$entry")"
}

# The app as installed: its libraries (in the files step), how it runs, its
# desktop entry. Its settings are the user's, which no purge removes: they go
# here, so that the purge finds the user's home as it was.
step_app() {
    local config="$target$user_home/.config"
    run_app
    rm "$config/Aurelle Reverb.settings"
    rmdir "$config"
    check_desktop_entry "$desktop_entry" "$app" /usr/share/icons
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
    for f in "${installed_paths[@]}" "$bundle" "$lv2_bundle"; do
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
    echo "the purge left none of the package's $(wc -l < "$work/package-files.txt") files"

    in_chroot apt-get autoremove --purge -y
    package_list | diff "$work/packages-before.txt" - > "$work/packages.diff" \
        || { cat "$work/packages.diff"; fail "the installed packages differ from before the install (> added, < gone)"; }
    file_list > "$work/after.txt"
    diff "$work/before.txt" "$work/after.txt" > "$work/files.diff" \
        || { grep '^[<>]' "$work/files.diff"; fail "$(grep -c '^[<>]' "$work/files.diff") paths differ from before the install (> added, < gone)"; }
}

# On the system as the purge left it, with only the libraries the package
# depends on (no X11; of the fonts only DejaVu, which fontconfig's
# configuration brings): the normal user, whose home holds only what
# /etc/skel gave it, unpacks the archive into it as INSTALL.txt says. Every
# file is there, and in SHA256SUMS, which checks; the links reach their files;
# the renderer, from its folder and by name from a login shell's PATH, uses
# the bundle in ~/.vst3 and renders; man shows its page, from the file and by
# name.
step_archive() {
    local f link home="$target$user_home"
    in_chroot apt-get satisfy -y --no-install-recommends "$depends"
    diff <(cd "$target/etc/skel" && find . -mindepth 1 | sort) <(cd "$home" && find . -mindepth 1 | sort) \
        || fail "$user_home holds more than /etc/skel gave it (> above)"
    as_user sh -c 'tar -xzf /tmp/check/archive.tar.gz -C ~'
    for f in "${archive_paths[@]}"; do
        [ -f "$home/$f" ] || fail "the archive has no $user_home/$f"
    done
    for link in "${!archive_links[@]}"; do
        [ -L "$home/$link" ] || fail "$user_home/$link is no link"
        [ "$(realpath "$home/$link")" = "$(realpath "$home/${archive_links[$link]}")" ] \
            || fail "$user_home/$link leads to $(realpath "$home/$link"), not to $user_home/${archive_links[$link]}"
    done
    for f in "${archive_programs[@]}"; do
        [ -x "$home/$f" ] || fail "$user_home/$f is not executable"
    done
    # SHA256SUMS lists every file the archive holds, links aside.
    tar -tzf "$archive" | while IFS= read -r f; do
        if [ -f "$home/$f" ] && [ ! -L "$home/$f" ] && [ "$f" != "$archive_side/SHA256SUMS" ]; then echo "$f"; fi
    done | sort > "$work/archive-files.txt"
    sed 's/^[0-9a-f]\{64\}  //' "$home/$archive_side/SHA256SUMS" | sort > "$work/summed.txt"
    diff "$work/archive-files.txt" "$work/summed.txt" \
        || fail "SHA256SUMS does not list the archive's files (< unlisted, > not in the archive)"
    as_user sh -c 'cd ~ && sha256sum -c ".vst3/Aurelle Reverb/SHA256SUMS"'
    resolves_libraries as_user "${archive_binaries[@]/#/$user_home/}"

    read_manual as_user -l "$user_home/$archive_manual"
    uses_bundle as_user "$user_home/$archive_renderer" "$user_home/$archive_bundle"
    render as_user "$user_home/$archive_renderer" "$user_out/archive-out.wav"

    [ "$(as_login command -v aurelle-render)" = "$user_home/.local/bin/aurelle-render" ] \
        || fail "a login shell finds aurelle-render at $(as_login command -v aurelle-render), not in ~/.local/bin"
    uses_bundle as_login aurelle-render "$user_home/$archive_bundle"
    render as_login aurelle-render "$user_out/archive-by-name.wav"
    find_manual as_login aurelle-render "$user_home/$archive_manual"
}

step_archive_lv2() {
    check_lv2 "$user_home/$archive_lv2"
}

step_archive_app() {
    find_manual as_login aurelle-reverb "$user_home/$archive_app_manual"
    run_app
    check_desktop_entry "$user_home/$archive_desktop_entry" "$user_home/$archive_app" "$user_home/.local/share/icons"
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
    local steps=(chroot install files renderer manual lv2 app upgrade remove purge archive archive-lv2 archive-app)
    for s in "${steps[@]}"; do
        step "$s" "step_${s//-/_}"
        if [ "$step_ok" = no ]; then
            [ "$s" = "${steps[-1]}" ] || results+=("  (later steps skipped)")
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
