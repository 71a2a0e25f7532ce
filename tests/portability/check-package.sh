#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks the Debian package as a user's system and Debian's tools meet it: its
# files, their modes and owners; its fields, and dependencies only on the
# libraries the release allows; lintian (errors and warnings fail, except the
# overrides it carries); its desktop entry is valid; unpacked into a scratch
# folder with no ~/.vst3, its renderer finds its own bundle through
# ../lib/vst3 and renders, and lilv reads its LV2 bundle. (Its binaries
# are the build's; that they name no folder of the machine that built them,
# the linkage tests check.)
#
# usage: check-package.sh PACKAGE VERSION SCRATCH
set -euo pipefail

package=$1 version=$2 scratch=$3
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/home"

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = aurelle-reverb ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), the project's is $version"
[ "$(field Architecture)" = amd64 ] || fail "architecture $(field Architecture)"

# Depends: exactly the allowed shared libraries' packages (ALSA's for the app), glibc at most the floor.
depends=$(field Depends)
names=$(tr ',' '\n' <<< "$depends" | sed -E 's/^ *//; s/ .*//' | sort | tr '\n' ' ')
[ "$names" = "libasound2 libc6 libfontconfig1 libfreetype6 libgcc-s1 libstdc++6 " ] || fail "Depends: $depends"
glibc=$(sed -nE 's/.*libc6 \(>= ([0-9.]+)\).*/\1/p' <<< "$depends")
dpkg --compare-versions "$glibc" le 2.35 || fail "asks for glibc $glibc: $depends"

# Files, modes and owners, in the order dpkg-deb lists them.
listing=$(dpkg-deb --contents "$package" | awk '{ $3 = $4 = $5 = ""; print }' | sed -E 's/ +/ /g')
doc=usr/share/doc/aurelle-reverb
module="usr/lib/vst3/Aurelle Reverb.vst3/Contents/x86_64-linux/Aurelle Reverb.so"
lv2="usr/lib/lv2/Aurelle Reverb.lv2"
icons=usr/share/icons/hicolor/256x256
expected="drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/aurelle-render
-rwxr-xr-x root/root ./usr/bin/aurelle-reverb
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/lv2/
drwxr-xr-x root/root ./$lv2/
-rw-r--r-- root/root ./$lv2/Aurelle Reverb.so
-rw-r--r-- root/root ./$lv2/dsp.ttl
-rw-r--r-- root/root ./$lv2/manifest.ttl
-rw-r--r-- root/root ./$lv2/ui.ttl
drwxr-xr-x root/root ./usr/lib/vst3/
drwxr-xr-x root/root ./usr/lib/vst3/Aurelle Reverb.vst3/
drwxr-xr-x root/root ./usr/lib/vst3/Aurelle Reverb.vst3/Contents/
drwxr-xr-x root/root ./usr/lib/vst3/Aurelle Reverb.vst3/Contents/Resources/
-rw-r--r-- root/root ./usr/lib/vst3/Aurelle Reverb.vst3/Contents/Resources/moduleinfo.json
drwxr-xr-x root/root ./usr/lib/vst3/Aurelle Reverb.vst3/Contents/x86_64-linux/
-rw-r--r-- root/root ./$module
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/aurelle-reverb.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./$doc/
-rw-r--r-- root/root ./$doc/changelog.gz
-rw-r--r-- root/root ./$doc/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./$icons/
drwxr-xr-x root/root ./$icons/apps/
-rw-r--r-- root/root ./$icons/apps/aurelle-reverb.png
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/aurelle-reverb
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/aurelle-render.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/aurelle-reverb.1.gz"
diff <(echo "$expected") <(echo "$listing") > "$scratch/listing.diff" \
    || { cat "$scratch/listing.diff"; fail "the package's files differ from the list above (< expected, > found)"; }

lintian --fail-on error,warning "$package" || fail "lintian"

# Unpacked anywhere, the renderer finds the bundle beside it in ../lib/vst3,
# and lilv finds the LV2 plug-in in lib/lv2.
dpkg-deb --extract "$package" "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/aurelle-reverb.desktop" || fail "the desktop entry"
LV2_PATH="$scratch/root/usr/lib/lv2" lv2info https://www.corvaneaudio.com/plugins/aurelle-reverb > "$scratch/lv2info.txt" \
    || { cat "$scratch/lv2info.txt"; fail "lilv does not find the LV2 plug-in in /usr/lib/lv2"; }
grep -q 'Name: *Aurelle Reverb' "$scratch/lv2info.txt" || { cat "$scratch/lv2info.txt"; fail "lilv reads no name"; }
sox -n -r 44100 -c 2 -b 16 "$scratch/dry.wav" synth 0.2 pluck A3 gain -3
HOME="$scratch/home" "$scratch/root/usr/bin/aurelle-render" "$scratch/dry.wav" "$scratch/wet.wav" 2> "$scratch/render.log" \
    || { cat "$scratch/render.log"; fail "the unpacked renderer did not render"; }
[ "$(soxi -s "$scratch/wet.wav")" -gt "$(soxi -s "$scratch/dry.wav")" ] || fail "the rendered clip has no reverb tail"
echo "package checked: $(basename "$package"), Depends: $depends"
