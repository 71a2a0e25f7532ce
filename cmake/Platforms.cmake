# SPDX-License-Identifier: AGPL-3.0-or-later
# Build settings for macOS and Windows, read before project() so that they
# reach the compiler checks. These platforms are not built here.
#  - macOS: one universal bundle for Intel and Apple silicon, for macOS 10.13
#    and later (the Apple silicon half starts at macOS 11, its first release).
#  - Windows: the C and C++ runtime linked statically, so the module needs no
#    Visual C++ redistributable installed beside the host.

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Darwin")
    set(CMAKE_OSX_DEPLOYMENT_TARGET "10.13" CACHE STRING "Oldest macOS the bundle runs on")
    set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures in the bundle")
elseif(CMAKE_HOST_SYSTEM_NAME STREQUAL "Windows")
    set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>" CACHE STRING "C and C++ runtime")
endif()
