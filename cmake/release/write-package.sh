#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by the build (cmake/LinuxRelease.cmake): stages the Debian package's files
# in STAGE and builds PACKAGE from them, with its checksum in PACKAGE.sha256.
#   /usr/lib/vst3/<bundle>        the VST3 plug-in (the folder holding MODULE)
#   /usr/lib/lv2/<bundle>         the LV2 plug-in (the folder LV2_BUNDLE)
#   /usr/bin/aurelle-reverb       the stand-alone app, with its manual, its desktop entry
#                                 in /usr/share/applications and its icon in /usr/share/icons
#   /usr/bin/aurelle-render       the renderer, /usr/share/man/man1 its manual
#   /usr/share/doc/<package>/     copyright and changelog
#   /usr/share/lintian/overrides/ the warnings that stay, with their reasons
# Depends is computed from the binaries by dpkg-shlibdeps. The same files give
# the same bytes: every time stamp is EPOCH, owner and group are 0, modes are
# set here, and xz runs single-threaded (its output depends on the threads).
#
# usage: write-package.sh EPOCH MODULE LV2_BUNDLE APP DESKTOP APP_MANUAL ICON RENDERER MANUAL CONTROL COPYRIGHT
#                         CHANGELOG OVERRIDES STAGE PACKAGE
set -euo pipefail

epoch=$1 module=$2 lv2=$3 app=$4 desktop=$5 app_manual=$6 icon=$7 renderer=$8 manual=$9 control=${10} copyright=${11}
changelog=${12} overrides=${13} stage=${14} package=${15}
name=$(sed -n 's/^Package: //p' "$control")
bundle=$(cd "$(dirname "$module")/../.." && pwd)
lv2_module=$(find "$lv2" -maxdepth 1 -name '*.so' -printf '%f\n')

rm -rf "$stage"
root="$stage/root"
doc="$root/usr/share/doc/$name"
icons="$root/usr/share/icons/hicolor/256x256/apps"
mkdir -p "$root/DEBIAN" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/bin" "$root/usr/share/man/man1" "$doc" \
         "$root/usr/share/lintian/overrides" "$root/usr/share/applications" "$icons"
cp -R "$bundle" "$root/usr/lib/vst3/"
cp -R "$lv2" "$root/usr/lib/lv2/"
cp "$app" "$root/usr/bin/aurelle-reverb"
cp "$desktop" "$root/usr/share/applications/aurelle-reverb.desktop"
cp "$icon" "$icons/aurelle-reverb.png"
cp "$renderer" "$root/usr/bin/aurelle-render"
gzip -9n < "$manual" > "$root/usr/share/man/man1/aurelle-render.1.gz"
gzip -9n < "$app_manual" > "$root/usr/share/man/man1/aurelle-reverb.1.gz"
cp "$copyright" "$doc/copyright"
gzip -9n < "$changelog" > "$doc/changelog.gz"
cp "$overrides" "$root/usr/share/lintian/overrides/$name"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/aurelle-render" "$root/usr/bin/aurelle-reverb"

# dpkg-shlibdeps reads the package's name from a control file of its own.
mkdir -p "$stage/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O "root/usr/bin/aurelle-render" "root/usr/bin/aurelle-reverb" \
              "root/usr/lib/vst3/$(basename "$bundle")/Contents/x86_64-linux/$(basename "$module")" \
              "root/usr/lib/lv2/$(basename "$lv2")/$lv2_module" \
          | sed -n 's/^shlibs:Depends=//p')

# Installed-Size as dpkg counts it: each file's size rounded up to a KiB, and a KiB for each other entry.
size=$(find "$root" -path "$root/DEBIAN" -prune -o \( -type f -printf '%s\n' -o -printf '1024\n' \) \
       | awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')

sed -e "s/\${shlibs:Depends}/$depends/" -e "s/\${Installed-Size}/$size/" "$control" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch --no-dereference --date="@$epoch" {} +

mkdir -p "$(dirname "$package")"
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group --threads-max=1 -Zxz --build "$root" "$package" > /dev/null
(cd "$(dirname "$package")" && sha256sum "$(basename "$package")" > "$(basename "$package").sha256")
