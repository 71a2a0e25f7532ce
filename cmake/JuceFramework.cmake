# SPDX-License-Identifier: AGPL-3.0-or-later
# Brings in JUCE 8, from the first of these sources that applies:
#  1. -DAURELLE_JUCE_DIR=<path>: a JUCE 8.0.x source tree of your choice;
#  2. .deps/juce: Debian's source package, which scripts/setup.sh fetches
#     through apt (the default wherever apt can serve it);
#  3. otherwise, on systems without apt (macOS, Windows), the framework's
#     official 8.0.6 release, fetched by CMake.
# add_subdirectory also builds juceaide, the framework's build helper.

set(AURELLE_JUCE_DIR "" CACHE PATH "JUCE 8.0.x source tree (default: .deps/juce, or the official release)")
set(aurelle_debian_juce "${CMAKE_SOURCE_DIR}/.deps/juce")
find_program(AURELLE_APT_GET apt-get)
mark_as_advanced(AURELLE_APT_GET)

if(AURELLE_JUCE_DIR)
    set(juce_dir "${AURELLE_JUCE_DIR}")
elseif(EXISTS "${aurelle_debian_juce}/CMakeLists.txt")
    set(juce_dir "${aurelle_debian_juce}")
elseif(AURELLE_APT_GET)
    message(FATAL_ERROR "JUCE not found in ${aurelle_debian_juce}: run scripts/setup.sh first")
endif()

if(juce_dir)
    if(NOT EXISTS "${juce_dir}/CMakeLists.txt")
        message(FATAL_ERROR "JUCE not found in ${juce_dir}")
    endif()
    file(STRINGS "${juce_dir}/CMakeLists.txt" juce_project_line REGEX "^project\\(JUCE VERSION")
    string(REGEX MATCH "VERSION ([0-9.]+)" _ "${juce_project_line}")
    set(juce_version "${CMAKE_MATCH_1}")
    if(NOT juce_version MATCHES "^8\\.0\\.")
        message(FATAL_ERROR "JUCE 8.0.x required, found '${juce_version}' in ${juce_dir}")
    endif()
    message(STATUS "Using JUCE ${juce_version} from ${juce_dir}")
    add_subdirectory("${juce_dir}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    message(STATUS "Fetching JUCE 8.0.6")
    include(FetchContent)
    FetchContent_Declare(juce
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG 8.0.6
        GIT_SHALLOW TRUE)
    FetchContent_MakeAvailable(juce)
    set(juce_dir "${juce_SOURCE_DIR}")
endif()

# From here on AURELLE_JUCE_DIR names the tree in use (the tests take the VST3 SDK from it).
set(AURELLE_JUCE_DIR "${juce_dir}")

# Debian's source package removes the framework's own copies of libpng,
# libjpeg, zlib, FLAC and Ogg Vorbis; the official release compiles them in.
if(EXISTS "${juce_dir}/modules/juce_graphics/image_formats/pnglib")
    set(AURELLE_JUCE_BUNDLES_CODECS TRUE)
else()
    set(AURELLE_JUCE_BUNDLES_CODECS FALSE)
    include(${CMAKE_CURRENT_LIST_DIR}/StaticLibraries.cmake)
endif()
