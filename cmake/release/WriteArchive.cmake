# Run by the build (cmake/LinuxRelease.cmake): stages the release's files in
# STAGE, as they unpack into ~/.vst3 (the bundle, and beside it a folder named
# after the product for the rest), lists their checksums in SHA256SUMS and
# packs them into ARCHIVE. The bundle is the folder holding MODULE, in
# Contents/<arch>/. Release builds have stripped both binaries already.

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
file(MAKE_DIRECTORY "${archive_dir}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${ARCHIVE}" --format=gnutar -- "${bundle_name}" "${product}"
                WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
