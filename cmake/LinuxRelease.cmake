# SPDX-License-Identifier: AGPL-3.0-or-later
# What the Linux release asks of a user's system, and how its module is finished.
#
# The module and the renderer may need only these shared libraries, which every
# desktop distribution has: the C library (libc, libm, ld-linux, and the
# libpthread, libdl and librt that it folded into libc in glibc 2.34 but still
# ships, for programs built before), GCC's runtime (libstdc++, libgcc_s), and
# freetype and fontconfig, which the framework draws text with. Everything else
# is compiled in (cmake/StaticLibraries.cmake).
#
# The symbol versions they may ask of those libraries stop at what Ubuntu 22.04
# LTS, the oldest target, provides: glibc 2.35 and the libstdc++ and libgcc_s of
# GCC 12 (Debian 12 and current Fedora and Arch have these or newer).
#
# libstdc++ stays shared. Linked statically (-static-libstdc++), GCC 12's
# library as Debian 12 builds it brings in its own calls into glibc, among them
# arc4random (GLIBC_2.36, for std::random_device), which Ubuntu 22.04 lacks, and
# makes the stripped module 1.4 MB larger; the shared libstdc++ of GCC 12 is on
# every target, so the module reaches them all.

set(AURELLE_ALLOWED_LIBRARIES
    libc.so.6 libm.so.6 ld-linux-x86-64.so.2 libpthread.so.0 libdl.so.2 librt.so.1
    libstdc++.so.6 libgcc_s.so.1
    libfreetype.so.6 libfontconfig.so.1)
set(AURELLE_GLIBC_FLOOR 2.35)
set(AURELLE_GLIBCXX_FLOOR 3.4.30)
set(AURELLE_CXXABI_FLOOR 1.3.13)
set(AURELLE_LIBGCC_FLOOR 12.0.0)

# The stand-alone app opens ALSA's library itself; JACK's it opens at run time.
set(AURELLE_APP_ALLOWED_LIBRARIES ${AURELLE_ALLOWED_LIBRARIES} libasound.so.2)

# The renderer's manual page, and the stand-alone app's desktop entry, manual
# page and icon, which both downloads carry.
set(AURELLE_RENDERER_MANUAL "${CMAKE_SOURCE_DIR}/tools/render/aurelle-render.1")
set(AURELLE_DESKTOP_ENTRY "${CMAKE_CURRENT_LIST_DIR}/release/aurelle-reverb.desktop")
set(AURELLE_APP_MANUAL "${CMAKE_CURRENT_LIST_DIR}/release/aurelle-reverb.1")
set(AURELLE_APP_ICON "${CMAKE_SOURCE_DIR}/resources/aurelle-reverb.png")

# aurelle_export_entry_points_only(MODULE_TARGET MAP): the module exports the
# entry points its format defines and nothing else: ModuleExports.map for the
# VST3 (which says why), LV2Exports.map for the LV2 plug-in.
function(aurelle_export_entry_points_only target map_name)
    set(map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${map_name}")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

# aurelle_strip_for_release(TARGET...): in a Release build, moves each shipped
# binary's symbols into symbols/<target>.debug in the build tree (for reading
# crash reports; named after the target, as the two plug-ins' modules share a
# file name) and strips the binary itself, which then names that file in its
# debug link. Called where each target is made, as build steps must be.
function(aurelle_strip_for_release)
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
        return()
    endif()

    foreach(target IN LISTS ARGN)
        set(symbols "${CMAKE_BINARY_DIR}/symbols/${target}.debug")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/symbols"
            COMMAND ${CMAKE_OBJCOPY} --only-keep-debug "$<TARGET_FILE:${target}>" "${symbols}"
            COMMAND ${CMAKE_OBJCOPY} --strip-unneeded "--add-gnu-debuglink=${symbols}" "$<TARGET_FILE:${target}>"
            COMMENT "Stripping ${target}; its symbols go to symbols/"
            VERBATIM)
    endforeach()
endfunction()

# aurelle_add_release_archive(VST3_TARGET LV2_TARGET APP_TARGET RENDERER_TARGET):
# the download, dist/AurelleReverb-<version>-linux-x86_64.tar.gz in the build
# tree, remade whenever a binary changes, with its checksum beside it. Unpacked
# into a home folder it gives the VST3 bundle in ~/.vst3, beside it a folder
# "Aurelle Reverb" with the renderer, its manual page, INSTALL.txt, LICENSE,
# the third-party notices and SHA256SUMS, the LV2 bundle in ~/.lv2, and the
# stand-alone app in ~/.local/bin with its desktop entry and icon
# (release/WriteArchive.cmake). Sets AURELLE_RELEASE_ARCHIVE to its path, and
# AURELLE_RELEASE_ARCHIVE_COMMAND to the command that packs it, with @STAGE@ and
# @OUT@ standing for where it stages and writes.
# Made from release builds of the default set-up only (not sanitizer builds),
# with all three formats.
function(aurelle_add_release_archive module lv2 app renderer)
    if(AURELLE_SANITIZERS OR AURELLE_JUCE_BUNDLES_CODECS OR NOT TARGET ${lv2})
        return()
    endif()

    set(name "AurelleReverb-${PROJECT_VERSION}-linux-x86_64")
    set(archive "${CMAKE_BINARY_DIR}/dist/${name}.tar.gz")
    set(texts "${CMAKE_BINARY_DIR}/release")

    set(AURELLE_ARCHIVE_NAME "${name}")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release/INSTALL.txt.in" "${texts}/INSTALL.txt" @ONLY)
    _aurelle_write_notices("${texts}/THIRD-PARTY-NOTICES.txt")
    set(licence "${CMAKE_SOURCE_DIR}/LICENSE")

    set(command ${CMAKE_COMMAND}
        "-DMODULE=$<TARGET_FILE:${module}>"
        "-DLV2_BUNDLE=$<TARGET_FILE_DIR:${lv2}>"
        "-DAPP=$<TARGET_FILE:${app}>"
        "-DDESKTOP=${AURELLE_DESKTOP_ENTRY}"
        "-DAPP_MANUAL=${AURELLE_APP_MANUAL}"
        "-DICON=${AURELLE_APP_ICON}"
        "-DRENDERER=$<TARGET_FILE:${renderer}>"
        "-DTEXTS=${texts}/INSTALL.txt$<SEMICOLON>${licence}$<SEMICOLON>${texts}/THIRD-PARTY-NOTICES.txt$<SEMICOLON>${AURELLE_RENDERER_MANUAL}"
        "-DEPOCH=${AURELLE_SOURCE_DATE_EPOCH}"
        "-DSTAGE=@STAGE@"
        "-DARCHIVE=@OUT@"
        -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release/WriteArchive.cmake")
    _aurelle_place(build_command "${CMAKE_BINARY_DIR}/release/stage" "${archive}" ${command})

    add_custom_command(OUTPUT "${archive}"
        COMMAND ${build_command}
        BYPRODUCTS "${archive}.sha256"
        DEPENDS ${module} ${lv2} ${app} ${renderer} "${texts}/INSTALL.txt" "${licence}" "${texts}/THIRD-PARTY-NOTICES.txt"
            "${AURELLE_RENDERER_MANUAL}" "${AURELLE_DESKTOP_ENTRY}" "${AURELLE_APP_MANUAL}" "${AURELLE_APP_ICON}"
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release/WriteArchive.cmake"
        COMMENT "Packing ${name}.tar.gz"
        VERBATIM)
    add_custom_target(AurelleReverb_Archive ALL DEPENDS "${archive}")
    set(AURELLE_RELEASE_ARCHIVE "${archive}" PARENT_SCOPE)
    set(AURELLE_RELEASE_ARCHIVE_COMMAND ${command} PARENT_SCOPE)
endfunction()

# aurelle_add_debian_package(VST3_TARGET LV2_TARGET APP_TARGET RENDERER_TARGET):
# the Debian package, dist/<package>_<version>_amd64.deb in the build tree,
# with its checksum beside it (cmake/release/write-package.sh says what goes
# where). Sets AURELLE_DEBIAN_PACKAGE to its path and
# AURELLE_DEBIAN_PACKAGE_COMMAND as for the archive. Release builds of the
# default set-up only, with all three formats.
function(aurelle_add_debian_package module lv2 app renderer)
    if(AURELLE_SANITIZERS OR AURELLE_JUCE_BUNDLES_CODECS OR NOT TARGET ${lv2})
        return()
    endif()

    set(AURELLE_PACKAGE_NAME aurelle-reverb)
    set(debian "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release/debian")
    set(texts "${CMAKE_BINARY_DIR}/release/debian")
    set(package "${CMAKE_BINARY_DIR}/dist/${AURELLE_PACKAGE_NAME}_${PROJECT_VERSION}_amd64.deb")
    set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release/write-package.sh")

    configure_file("${debian}/control.in" "${texts}/control" @ONLY)
    _aurelle_write_debian_copyright("${texts}/copyright")

    set(command "${script}" "${AURELLE_SOURCE_DATE_EPOCH}" "$<TARGET_FILE:${module}>" "$<TARGET_FILE_DIR:${lv2}>"
        "$<TARGET_FILE:${app}>" "${AURELLE_DESKTOP_ENTRY}" "${AURELLE_APP_MANUAL}" "${AURELLE_APP_ICON}" "$<TARGET_FILE:${renderer}>"
        "${AURELLE_RENDERER_MANUAL}" "${texts}/control" "${texts}/copyright" "${debian}/changelog" "${debian}/lintian-overrides"
        @STAGE@ @OUT@)
    _aurelle_place(build_command "${CMAKE_BINARY_DIR}/release/package" "${package}" ${command})

    add_custom_command(OUTPUT "${package}"
        COMMAND ${build_command}
        BYPRODUCTS "${package}.sha256"
        DEPENDS ${module} ${lv2} ${app} ${renderer} "${script}" "${AURELLE_RENDERER_MANUAL}" "${AURELLE_DESKTOP_ENTRY}"
                "${AURELLE_APP_MANUAL}" "${AURELLE_APP_ICON}" "${texts}/control" "${texts}/copyright" "${debian}/changelog" "${debian}/lintian-overrides"
        COMMENT "Packing ${AURELLE_PACKAGE_NAME}_${PROJECT_VERSION}_amd64.deb"
        VERBATIM)
    add_custom_target(AurelleReverb_Package ALL DEPENDS "${package}")
    set(AURELLE_DEBIAN_PACKAGE "${package}" PARENT_SCOPE)
    set(AURELLE_DEBIAN_PACKAGE_COMMAND ${command} PARENT_SCOPE)
endfunction()

# _aurelle_place(RESULT STAGE OUT COMMAND...): COMMAND with @STAGE@ and @OUT@ filled in.
function(_aurelle_place result stage out)
    set(command ${ARGN})
    list(TRANSFORM command REPLACE "@STAGE@" "${stage}")
    list(TRANSFORM command REPLACE "@OUT@" "${out}")
    set(${result} ${command} PARENT_SCOPE)
endfunction()

# What the binaries carry besides the project's own code, with their licences:
# the framework and the code it compiles in, the static libraries, and the
# renderer's audio codecs (linked from Debian's static archives, and libvorbis
# built from Debian's source; Debian installs their licences beside them). Entries: title, short name, licence file.
function(_aurelle_third_party result)
    set(juce "${AURELLE_JUCE_DIR}/modules")
    set(licences "${AURELLE_STATIC_LIBS_DIR}/licenses")
    set(${result}
        "JUCE 8, the framework (all binaries)" JUCE "${AURELLE_JUCE_DIR}/LICENSE.md"
        "Steinberg VST3 SDK, in JUCE (VST3 plug-in and renderer)" VST3-SDK "${juce}/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt"
        "LV2 headers, in JUCE (LV2 plug-in)" LV2 "${juce}/juce_audio_processors/format_types/LV2_SDK/lv2/COPYING"
        "HarfBuzz, in JUCE (all binaries)" HarfBuzz "${juce}/juce_graphics/fonts/harfbuzz/COPYING"
        "SheenBidi, in JUCE (all binaries)" Apache-2.0 "${juce}/juce_graphics/unicode/sheenbidi/LICENSE"
        "zlib (all binaries)" zlib "${licences}/zlib.txt"
        "libpng (all binaries)" libpng "${licences}/libpng.txt"
        "libjpeg-turbo (all binaries). This software is based in part on the work of the Independent JPEG Group."
            libjpeg-turbo "${licences}/libjpeg-turbo.txt"
        "FLAC (renderer)" FLAC "/usr/share/doc/libflac-dev/copyright"
        "Ogg (renderer)" Ogg "/usr/share/doc/libogg-dev/copyright"
        "Vorbis (renderer)" Vorbis "/usr/share/doc/libvorbis-dev/copyright"
        PARENT_SCOPE)
endfunction()

function(_aurelle_write_notices file)
    _aurelle_third_party(notices)
    set(text "Aurelle Reverb ${PROJECT_VERSION} contains the following third-party software.\n")
    string(REPEAT "=" 72 rule)
    list(LENGTH notices count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR j "${i} + 2")
        list(GET notices ${i} title)
        list(GET notices ${j} licence)
        file(READ "${licence}" licence_text)
        string(APPEND text "\n\n${rule}\n${title}\n${rule}\n\n${licence_text}")
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${licence}")
    endforeach()
    file(WRITE "${file}" "${text}")
endfunction()

# The package's copyright file, in Debian's machine-readable format: the
# project's own code under AGPL-3+, and the two binaries under that and the
# terms of everything they compile in, each licence's text in full unless
# Debian keeps it in /usr/share/common-licenses.
function(_aurelle_write_debian_copyright file)
    _aurelle_third_party(notices)
    set(names "")
    set(licences "")
    list(LENGTH notices count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR k "${i} + 1")
        math(EXPR j "${i} + 2")
        list(GET notices ${i} title)
        list(GET notices ${k} name)
        list(GET notices ${j} licence)
        list(APPEND names "${name}")
        if(EXISTS "/usr/share/common-licenses/${name}")
            # Debian keeps this text on every system: name it, as Debian's policy asks.
            set(paragraph "License: ${name}\n ${title}\n .\n On Debian systems, the full text of this licence is in\n /usr/share/common-licenses/${name}.\n")
        else()
            _aurelle_copyright_paragraph("${name}" "${title}" "${licence}" paragraph)
        endif()
        string(APPEND licences "\n${paragraph}")
    endforeach()
    list(JOIN names " and " third_party)
    _aurelle_copyright_paragraph("AGPL-3+" "" "${CMAKE_SOURCE_DIR}/LICENSE" own)

    file(WRITE "${file}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Aurelle Reverb
Upstream-Contact: CorvaneAudio <support@corvaneaudio.com>
Source: https://www.corvaneaudio.com

Files: *
Copyright: 2026 CorvaneAudio
License: AGPL-3+

Files: usr/lib/vst3/* usr/lib/lv2/* usr/bin/aurelle-reverb usr/bin/aurelle-render
Copyright: 2026 CorvaneAudio, and the authors of the software below
License: AGPL-3+ and ${third_party}
Comment: The plug-ins, the stand-alone app and the renderer compile in the
 framework they are built on and the libraries below, each under its own
 terms; FLAC, Ogg and Vorbis are in the renderer only.

${own}${licences}")
endfunction()

# A stand-alone License paragraph: the name, then the text indented by one
# space, with " ." for an empty line.
function(_aurelle_copyright_paragraph name title licence result)
    file(READ "${licence}" text)
    if(title)
        set(text "${title}\n\n${text}")
    endif()
    string(REGEX REPLACE "[ \t\r]+\n" "\n" text "${text}")
    string(STRIP "${text}" text)
    string(REPLACE "\n" "\n " text "${text}")
    # Twice: in a run of empty lines, neighbours share a line end, so one pass marks every other one.
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    set(${result} "License: ${name}\n ${text}\n" PARENT_SCOPE)
endfunction()
