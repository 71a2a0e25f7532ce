#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds zlib, libpng and libjpeg-turbo from Debian 12's source packages as
# static, position-independent libraries with hidden symbols, installed in
# DEST (include/, lib/, and each library's licence in licenses/). The plug-in's
# module and the renderer link them in, so they never need, nor clash with, a
# host's own copies. Debian's own static libpng and libjpeg cannot go into a
# shared object: they are not position-independent.
# libvorbis, which the renderer links, is built here too, from the same Debian
# release with the patches in scripts/patches/libvorbis/ applied after Debian's
# (a damaged Ogg Vorbis file crashed Debian's build of it).
set -euo pipefail

dest=$(realpath -m "${1:?usage: fetch-static-libs.sh DEST_DIR}")
zlib_version=1.2.13
png_version=1.6.39
jpeg_version=2.1.5
vorbis_version=1.3.7
patches_dir=$(cd "$(dirname "$0")" && pwd)/patches/libvorbis

# The marker names the versions, this script and the patches, so a changed build brings fresh libraries.
marker="$dest/.built-$zlib_version-$png_version-$jpeg_version-$vorbis_version-$(cat "$0" "$patches_dir"/*.patch | sha256sum | cut -c1-16)"

if [ -f "$marker" ]; then
    exit 0
fi

source "$(cd "$(dirname "$0")" && pwd)/debian-source.sh"
debian_source_open bookworm
src="$debian_source_work/unpacked"
debian_source_unpack zlib "$zlib_version" "$src/zlib"
debian_source_unpack libpng1.6 "$png_version" "$src/libpng"
debian_source_unpack libjpeg-turbo "$jpeg_version" "$src/libjpeg-turbo"
debian_source_unpack libvorbis "$vorbis_version" "$src/libvorbis"
for p in "$patches_dir"/*.patch; do
    echo "fetch-static-libs: applying libvorbis/$(basename "$p")"
    patch -d "$src/libvorbis" -p1 --forward --quiet < "$p"
done

rm -rf "$dest"
mkdir -p "$dest/licenses"
export CFLAGS="-O2 -fPIC -fvisibility=hidden"

echo "fetch-static-libs: building zlib $zlib_version"
# Debian's zlib source lacks the Windows resource file that zlib's CMake build
# names, so it is built with zlib's own configure script, as Debian builds it.
(cd "$src/zlib" && ./configure --static --prefix="$dest" > /dev/null \
    && nice make -j"$(nproc)" libz.a > /dev/null && make install > /dev/null)

cmake_static() {
    local name=$1; shift
    echo "fetch-static-libs: building $name"
    nice cmake -S "$src/$name" -B "$src/$name-build" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_INSTALL_PREFIX="$dest" -DCMAKE_INSTALL_LIBDIR="$dest/lib" "$@" > /dev/null
    nice cmake --build "$src/$name-build" > /dev/null
    cmake --install "$src/$name-build" > /dev/null
}

cmake_static libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$dest/lib/libz.a" -DZLIB_INCLUDE_DIR="$dest/include"
cmake_static libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# Against the system's libogg (libogg-dev), whose static archive the renderer links.
cmake_static libvorbis -DBUILD_SHARED_LIBS=OFF -DINSTALL_CMAKE_PACKAGE_MODULE=OFF

# The licence texts that a binary carrying these libraries passes on.
cp "$src/zlib/LICENSE" "$dest/licenses/zlib.txt"
cp "$src/libpng/LICENSE" "$dest/licenses/libpng.txt"
cat "$src/libjpeg-turbo/LICENSE.md" "$src/libjpeg-turbo/README.ijg" > "$dest/licenses/libjpeg-turbo.txt"
cp "$src/libvorbis/COPYING" "$dest/licenses/libvorbis.txt"

touch "$marker"
echo "fetch-static-libs: static libraries in $dest"
