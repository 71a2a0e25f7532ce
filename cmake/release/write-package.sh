#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by the build (cmake/LinuxRelease.cmake): stages the Debian package's files
# in STAGE and builds PACKAGE from them, with its checksum in PACKAGE.sha256.
#   /usr/lib/vst3/<bundle>        the plug-in (the folder holding MODULE)
#   /usr/bin/aurelle-render       the renderer, /usr/share/man/man1 its manual
#   /usr/share/doc/<package>/     copyright and changelog
#   /usr/share/lintian/overrides/ the warnings that stay, with their reasons
# Depends is computed from the binaries by dpkg-shlibdeps. The same files give
# the same bytes: every time stamp is EPOCH, owner and group are 0, modes are
# set here, and xz runs single-threaded (its output depends on the threads).
#
# usage: write-package.sh EPOCH MODULE RENDERER MANUAL CONTROL COPYRIGHT CHANGELOG OVERRIDES STAGE PACKAGE
set -euo pipefail

epoch=$1 module=$2 renderer=$3 manual=$4 control=$5 copyright=$6 changelog=$7 overrides=$8 stage=$9 package=${10}
name=$(sed -n 's/^Package: //p' "$control")
bundle=$(cd "$(dirname "$module")/../.." && pwd)

rm -rf "$stage"
root="$stage/root"
doc="$root/usr/share/doc/$name"
mkdir -p "$root/DEBIAN" "$root/usr/lib/vst3" "$root/usr/bin" "$root/usr/share/man/man1" "$doc" \
         "$root/usr/share/lintian/overrides"
cp -R "$bundle" "$root/usr/lib/vst3/"
cp "$renderer" "$root/usr/bin/aurelle-render"
gzip -9n < "$manual" > "$root/usr/share/man/man1/aurelle-render.1.gz"
cp "$copyright" "$doc/copyright"
gzip -9n < "$changelog" > "$doc/changelog.gz"
cp "$overrides" "$root/usr/share/lintian/overrides/$name"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/aurelle-render"

# dpkg-shlibdeps reads the package's name from a control file of its own.
mkdir -p "$stage/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O "root/usr/bin/aurelle-render" "root/usr/lib/vst3/$(basename "$bundle")/Contents/x86_64-linux/$(basename "$module")" \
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
