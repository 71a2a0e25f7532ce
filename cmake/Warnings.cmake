# The project's own sources build without warnings at -Wall -Wextra, on top of
# the framework's recommended warnings that the plug-in's code passes on.
# -DAURELLE_WARNINGS_AS_ERRORS=ON (scripts/test.sh, so CI) makes a warning in
# them fail the build. The framework's sources, compiled into the same targets,
# keep their own settings.
option(AURELLE_WARNINGS_AS_ERRORS "Fail the build on a warning in this project's own sources" OFF)

# aurelle_own_warnings(TARGET...): those flags on each existing target's own sources.
function(aurelle_own_warnings)
    set(flags -Wall -Wextra)
    if(AURELLE_WARNINGS_AS_ERRORS)
        list(APPEND flags -Werror)
    endif()

    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()

        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)

        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
            if(path MATCHES "^${PROJECT_SOURCE_DIR}/(processor|editor|tests|tools|bench)/")
                set_property(SOURCE "${path}" DIRECTORY "${directory}" APPEND PROPERTY COMPILE_OPTIONS ${flags})
            endif()
        endforeach()
    endforeach()
endfunction()
