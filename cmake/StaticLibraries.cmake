# SPDX-License-Identifier: AGPL-3.0-or-later
# libpng, libjpeg and zlib for a framework tree that lacks its own copies
# (Debian's): the static, position-independent builds that
# scripts/fetch-static-libs.sh makes in .deps/static-libs. Their symbols are
# hidden (compiled so, and --exclude-libs at the link), so a module never binds
# to, or clashes with, the copies that a host or the system's freetype loads.

set(AURELLE_STATIC_LIBS_DIR "${CMAKE_SOURCE_DIR}/.deps/static-libs" CACHE PATH
    "Static libpng, libjpeg and zlib built by scripts/fetch-static-libs.sh")

function(_aurelle_static_library name archive)
    set(path "${AURELLE_STATIC_LIBS_DIR}/lib/${archive}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${path} not found: run scripts/setup.sh first")
    endif()
    add_library(aurelle::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(aurelle::${name} PROPERTIES
        IMPORTED_LOCATION "${path}"
        INTERFACE_INCLUDE_DIRECTORIES "${AURELLE_STATIC_LIBS_DIR}/include"
        INTERFACE_LINK_OPTIONS "LINKER:--exclude-libs,${archive}"
        INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

_aurelle_static_library(zlib libz.a)
_aurelle_static_library(png libpng16.a aurelle::zlib m)
_aurelle_static_library(jpeg libjpeg.a)

# The modules that decode images and inflate data link the static builds. The
# framework's Debian build names the system's libraries instead, in two places:
# juce_core links "z", and a pkg-config target carries libpng and libjpeg into
# every plug-in; both are taken out.
get_target_property(juce_core_libraries juce_core INTERFACE_LINK_LIBRARIES)
list(REMOVE_ITEM juce_core_libraries z)
set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${juce_core_libraries}")
target_link_libraries(juce_core INTERFACE aurelle::zlib)
target_link_libraries(juce_graphics INTERFACE aurelle::png aurelle::jpeg)

if(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS)
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ""
        INTERFACE_COMPILE_OPTIONS ""
        INTERFACE_LINK_OPTIONS ""
        INTERFACE_LINK_LIBRARIES "")
endif()
