# SPDX-License-Identifier: AGPL-3.0-or-later
# aurelle_directories_below(DIRECTORY RESULT): DIRECTORY and every folder added
# below it with add_subdirectory, for settings applied once the whole project
# has been described (cmake_language(DEFER)).
include_guard(GLOBAL)

function(aurelle_directories_below directory result)
    set(directories "${directory}")
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        aurelle_directories_below("${subdirectory}" below)
        list(APPEND directories ${below})
    endforeach()
    set(${result} ${directories} PARENT_SCOPE)
endfunction()
