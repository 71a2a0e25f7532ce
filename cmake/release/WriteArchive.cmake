# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by the build (cmake/LinuxRelease.cmake): stages the release's files in
# STAGE as they unpack into a home folder, where each format's hosts and the
# desktop look for it, lists their checksums in SHA256SUMS and packs them into
# ARCHIVE, with the archive's own checksum in ARCHIVE.sha256:
#   .vst3/<product>.vst3                    the VST3 bundle (the folder holding MODULE)
#   .vst3/<product>/                        the renderer, its manual page, TEXTS, SHA256SUMS
#   .lv2/<product>.lv2                      the LV2 bundle (the folder LV2_BUNDLE)
#   .local/bin/aurelle-reverb               the stand-alone app (APP), and a link to the renderer
#   .local/share/applications, icons, man   the app's desktop entry, icon and manual (APP_MANUAL),
#                                           and a link to the renderer's manual
# Release builds have stripped the binaries already. EPOCH is every file's time stamp.

get_filename_component(BUNDLE "${MODULE}/../../.." ABSOLUTE)
get_filename_component(bundle_name "${BUNDLE}" NAME)
get_filename_component(lv2_name "${LV2_BUNDLE}" NAME)
get_filename_component(product "${BUNDLE}" NAME_WE)
set(side ".vst3/${product}")
set(share ".local/share")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/${side}" "${STAGE}/.lv2" "${STAGE}/.local/bin" "${STAGE}/${share}/applications"
                    "${STAGE}/${share}/icons/hicolor/256x256/apps" "${STAGE}/${share}/man/man1")
file(COPY "${BUNDLE}" DESTINATION "${STAGE}/.vst3")
file(COPY ${TEXTS} "${RENDERER}" DESTINATION "${STAGE}/${side}")
file(COPY "${LV2_BUNDLE}" DESTINATION "${STAGE}/.lv2")
file(COPY_FILE "${APP}" "${STAGE}/.local/bin/aurelle-reverb")
file(COPY_FILE "${DESKTOP}" "${STAGE}/${share}/applications/aurelle-reverb.desktop")
file(COPY_FILE "${ICON}" "${STAGE}/${share}/icons/hicolor/256x256/apps/aurelle-reverb.png")
file(COPY_FILE "${APP_MANUAL}" "${STAGE}/${share}/man/man1/aurelle-reverb.1")
# The renderer and its manual page where a shell and man look, linked so that
# the renderer still finds the bundle beside its own folder.
file(CREATE_LINK "../../${side}/aurelle-render" "${STAGE}/.local/bin/aurelle-render" SYMBOLIC)
file(CREATE_LINK "../../../../${side}/aurelle-render.1" "${STAGE}/${share}/man/man1/aurelle-render.1" SYMBOLIC)

# Every file but the links, with its checksum, relative to the home folder.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
    if(NOT IS_SYMLINK "${STAGE}/${f}")
        file(SHA256 "${STAGE}/${f}" sum)
        string(APPEND sums "${sum}  ${f}\n")
    endif()
endforeach()
file(WRITE "${STAGE}/${side}/SHA256SUMS" "${sums}")

get_filename_component(archive_dir "${ARCHIVE}" DIRECTORY)
get_filename_component(archive_name "${ARCHIVE}" NAME)
file(MAKE_DIRECTORY "${archive_dir}")
# Only the product's own folders and files: the folders they go in (.local,
# .local/bin, ...) are no entries, so unpacking leaves the ones a home has as
# they are, and makes the missing ones as for any new folder.
# The same files give the same bytes: names sorted, every time stamp the
# commit's (EPOCH), owner and group 0 by number, modes from what the files are
# rather than the builder's umask, and gzip without a name or time.
execute_process(
    COMMAND tar --create --format=gnu --sort=name "--mtime=@${EPOCH}" --owner=0 --group=0 --numeric-owner
                --mode=go-w,a+rX -- ".vst3/${bundle_name}" "${side}" ".lv2/${lv2_name}"
                ".local/bin/aurelle-reverb" ".local/bin/aurelle-render" "${share}/applications/aurelle-reverb.desktop"
                "${share}/icons/hicolor/256x256/apps/aurelle-reverb.png" "${share}/man/man1/aurelle-render.1"
                "${share}/man/man1/aurelle-reverb.1"
    COMMAND gzip -9 --no-name
    WORKING_DIRECTORY "${STAGE}"
    OUTPUT_FILE "${ARCHIVE}"
    COMMAND_ERROR_IS_FATAL ANY)

# The download's checksum, published beside it: sha256sum -c checks it there.
file(SHA256 "${ARCHIVE}" sum)
file(WRITE "${ARCHIVE}.sha256" "${sum}  ${archive_name}\n")
