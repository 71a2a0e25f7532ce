# SPDX-License-Identifier: AGPL-3.0-or-later
# aurelle_embed_resources(TARGET NAMESPACE FILE...): compiles the files into
# TARGET as constant arrays temp_binary_data_0 .. N-1 of NAMESPACE, declared
# with their exact lengths in the header <NAMESPACE>.h. The files' names, one
# per line in index order, go to a list that TARGET's property
# AURELLE_EMBEDDED_FILE_LIST names, for the tests.
#
# Why not the framework's juce_add_binary_data: it keeps its arrays local to
# their source file and offers them only under names made from the file names;
# here the arrays themselves carry the names and lengths that the editor and
# the tests use, and the pictures are spread over sources of about 1 MB each,
# so that no one compile takes long.

add_executable(EmbedResources "${CMAKE_SOURCE_DIR}/tools/embed/EmbedResources.cpp")

function(aurelle_embed_resources target namespace)
    set(files ${ARGN})
    set(out_dir "${CMAKE_BINARY_DIR}/embedded")
    set(header "${out_dir}/${namespace}.h")
    set(table "${out_dir}/${namespace}_table.cpp")
    file(MAKE_DIRECTORY "${out_dir}")

    set(names "")
    foreach(file IN LISTS files)
        get_filename_component(name "${file}" NAME)
        string(APPEND names "${name}\n")
    endforeach()
    file(WRITE "${out_dir}/${namespace}_files.txt" "${names}")
    set_property(TARGET ${target} PROPERTY AURELLE_EMBEDDED_FILE_LIST "${out_dir}/${namespace}_files.txt")

    add_custom_command(OUTPUT "${header}" "${table}"
        COMMAND EmbedResources header "${header}" "${table}" ${namespace} ${files}
        DEPENDS EmbedResources ${files}
        COMMENT "Declaring embedded resources"
        VERBATIM)
    set(sources "${table}")

    # About one megabyte of pictures per generated file keeps each compile short.
    list(LENGTH files count)
    set(first 0)
    set(chunk_bytes 0)
    set(chunk_files "")
    set(index 0)
    foreach(file IN LISTS files)
        file(SIZE "${file}" size)
        list(APPEND chunk_files "${file}")
        math(EXPR chunk_bytes "${chunk_bytes} + ${size}")
        math(EXPR index "${index} + 1")
        if(chunk_bytes GREATER 1000000 OR index EQUAL count)
            set(source "${out_dir}/${namespace}_${first}.cpp")
            add_custom_command(OUTPUT "${source}"
                COMMAND EmbedResources source "${source}" ${namespace} ${first} ${chunk_files}
                DEPENDS EmbedResources ${chunk_files}
                COMMENT "Embedding resources from ${first}"
                VERBATIM)
            list(APPEND sources "${source}")
            set(first ${index})
            set(chunk_bytes 0)
            set(chunk_files "")
        endif()
    endforeach()

    target_sources(${target} PRIVATE ${sources} "${header}")
    target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
