# SPDX-License-Identifier: AGPL-3.0-or-later
# Run by the build (cmake/LinuxRelease.cmake): stages the release's files in
# STAGE, as they unpack into ~/.vst3 (the bundle, and beside it a folder named
# after the product for the rest), lists their checksums in SHA256SUMS and
# packs them into ARCHIVE, with the archive's own checksum in ARCHIVE.sha256.
# The bundle is the folder holding MODULE, in Contents/<arch>/. Release builds
# have stripped both binaries already. EPOCH is every file's time stamp.

get_filename_component(BUNDLE "${MODULE}/../../.." ABSOLUTE)
get_filename_component(bundle_name "${BUNDLE}" NAME)
get_filename_component(product "${BUNDLE}" NAME_WE)
set(side "${STAGE}/${product}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${side}")
file(COPY "${BUNDLE}" DESTINATION "${STAGE}")
file(COPY ${TEXTS} "${RENDERER}" DESTINATION "${side}")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
    file(SHA256 "${STAGE}/${f}" sum)
    string(APPEND sums "${sum}  ${f}\n")
endforeach()
file(WRITE "${side}/SHA256SUMS" "${sums}")

get_filename_component(archive_dir "${ARCHIVE}" DIRECTORY)
get_filename_component(archive_name "${ARCHIVE}" NAME)
file(MAKE_DIRECTORY "${archive_dir}")
# The same files give the same bytes: names sorted, every time stamp the
# commit's (EPOCH), owner and group 0 by number, modes from what the files are
# rather than the builder's umask, and gzip without a name or time.
execute_process(
    COMMAND tar --create --format=gnu --sort=name "--mtime=@${EPOCH}" --owner=0 --group=0 --numeric-owner
                --mode=go-w,a+rX -- "${bundle_name}" "${product}"
    COMMAND gzip -9 --no-name
    WORKING_DIRECTORY "${STAGE}"
    OUTPUT_FILE "${ARCHIVE}"
    COMMAND_ERROR_IS_FATAL ANY)

# The download's checksum, published beside it: sha256sum -c checks it there.
file(SHA256 "${ARCHIVE}" sum)
file(WRITE "${ARCHIVE}.sha256" "${sum}  ${archive_name}\n")
