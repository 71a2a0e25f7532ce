# SPDX-License-Identifier: AGPL-3.0-or-later
# Sanitizer builds: -DAURELLE_SANITIZERS=address,undefined (or thread) compiles
# and links every target of this project with those checks. The checks stay
# recoverable so that the suppression files in tests/sanitizers/ apply to the
# framework's own code; scripts/sanitize.sh sets halt_on_error, so any other
# report stops the program and fails its test.
#
# -DAURELLE_FUZZING=ON (clang only) adds libFuzzer's coverage to the plug-in's
# code library and builds the state fuzzer in tests/fuzz.

set(AURELLE_SANITIZERS "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(AURELLE_FUZZING "Build the libFuzzer targets (clang)" OFF)

if(AURELLE_SANITIZERS)
    message(STATUS "Building with -fsanitize=${AURELLE_SANITIZERS}")
    add_compile_options(-fsanitize=${AURELLE_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${AURELLE_SANITIZERS})

    # The plug-in is linked with --no-undefined, but its sanitizer runtime comes
    # from the host executable that loads it: allow those references, once the
    # plug-in target exists (at the end of the top-level CMakeLists.txt).
    function(_aurelle_plugin_takes_runtime_from_host)
        if(TARGET AurelleReverb_VST3)
            target_link_options(AurelleReverb_VST3 PRIVATE -Wl,-z,undefs)
        endif()
    endfunction()
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _aurelle_plugin_takes_runtime_from_host)
endif()

if(AURELLE_FUZZING AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "AURELLE_FUZZING needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
