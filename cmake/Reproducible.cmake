# SPDX-License-Identifier: AGPL-3.0-or-later
# The same commit builds into the same bytes, wherever it is checked out and
# whenever it is built, so a download can be checked against a rebuild
# (scripts/check-reproducible.sh):
#  - paths: the checkout's and the build tree's own paths become "." and
#    "build" in debug information, in __FILE__ and in any other recorded path;
#  - time: the framework records __DATE__ and __TIME__ in one file of its own
#    (juce_core_CompilationTime.cpp); they become the time of the commit being
#    built (SOURCE_DATE_EPOCH when set, as packaging tools set it), as do the
#    time stamps in the archive and the package (AURELLE_SOURCE_DATE_EPOCH).
# The time is read when the build is configured, as every script here does
# first. Only a git checkout has a commit time; outside one, the time of
# configuring stands in.

include(${CMAKE_CURRENT_LIST_DIR}/ProjectDirectories.cmake)

add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
string(FIND "${CMAKE_BINARY_DIR}/" "${CMAKE_SOURCE_DIR}/" build_inside_source)
if(NOT build_inside_source EQUAL 0)
    add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(AURELLE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE AURELLE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(AURELLE_SOURCE_DATE_EPOCH STREQUAL "")
        string(TIMESTAMP AURELLE_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${AURELLE_SOURCE_DATE_EPOCH}")
endif()

# string(TIMESTAMP) reads SOURCE_DATE_EPOCH. __DATE__ pads the day with a space.
string(TIMESTAMP AURELLE_BUILD_MONTH "%b" UTC)
string(TIMESTAMP AURELLE_BUILD_DAY "%d" UTC)
string(TIMESTAMP AURELLE_BUILD_YEAR "%Y" UTC)
string(TIMESTAMP AURELLE_BUILD_TIME "%H:%M:%S" UTC)
string(REGEX REPLACE "^0" " " AURELLE_BUILD_DAY "${AURELLE_BUILD_DAY}")

# Source file settings belong to the folder of each target compiling the file,
# so they are set in every folder once the whole project has been described.
function(_aurelle_stamp_commit_time)
    aurelle_directories_below("${PROJECT_SOURCE_DIR}" directories)
    set_source_files_properties("${AURELLE_JUCE_DIR}/modules/juce_core/juce_core_CompilationTime.cpp"
        DIRECTORY ${directories}
        PROPERTIES
            COMPILE_DEFINITIONS "__DATE__=\"${AURELLE_BUILD_MONTH} ${AURELLE_BUILD_DAY} ${AURELLE_BUILD_YEAR}\";__TIME__=\"${AURELLE_BUILD_TIME}\""
            COMPILE_OPTIONS -Wno-builtin-macro-redefined)
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _aurelle_stamp_commit_time)
