# SPDX-License-Identifier: AGPL-3.0-or-later
# The project's own sources build without warnings at -Wall -Wextra, on top of
# the framework's recommended warnings that the plug-in's code passes on.
# -DAURELLE_WARNINGS_AS_ERRORS=ON (scripts/test.sh, so CI) makes a warning in
# them fail the build. The framework's sources, compiled into the same targets,
# keep their own settings.
#
# Every target gets these flags on its own sources, without being named: the
# list of targets is read once the whole project has been described.
option(AURELLE_WARNINGS_AS_ERRORS "Fail the build on a warning in this project's own sources" OFF)

include(${CMAKE_CURRENT_LIST_DIR}/ProjectDirectories.cmake)

function(_aurelle_own_warnings)
    set(flags -Wall -Wextra)
    if(AURELLE_WARNINGS_AS_ERRORS)
        list(APPEND flags -Werror)
    endif()

    aurelle_directories_below("${PROJECT_SOURCE_DIR}" directories)
    set(targets "")
    foreach(directory IN LISTS directories)
        get_property(here DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${here})
    endforeach()
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()

        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)

        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
            foreach(own IN ITEMS processor editor tests tools bench)
                string(FIND "${path}" "${PROJECT_SOURCE_DIR}/${own}/" at)
                if(at EQUAL 0)
                    set_property(SOURCE "${path}" DIRECTORY "${directory}" APPEND PROPERTY COMPILE_OPTIONS ${flags})
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _aurelle_own_warnings)
