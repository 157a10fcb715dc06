# The include half of the layer check (cmake/LayerChecks.cmake). Included, it defines
# layer_check_includes(); run as a script (cmake -DMANIFEST=<file> -P), it checks the manifest that
# check_layers() wrote, as the build does whenever a checked file changes.
#
# For each target the check reads its files and, through their quoted includes, the project's headers that
# they compile with them: a header found beside the including file, in the target's folder, under tests/
# (the shared test support) or, when it is of the target's own layer, under src/. Each include belongs to
# the layer whose headers match it most closely; one of a layer that the target's own may not use is an
# offence.
# Headers of other layers are not read here: their own targets' checks read them.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# layer_includes_of(FILE OUT): the includes of FILE, each as it is written between its delimiters with the
# opening one ("<QWidget" or "\"paintdoc/vld.h"); read once per run.
function(layer_includes_of file out)
    get_property(known GLOBAL PROPERTY LAYER_INCLUDES_READ_${file} SET)
    if(NOT known)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        set(includes)
        foreach(line ${lines})
            if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+)[>\"]")
                list(APPEND includes "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        set_property(GLOBAL PROPERTY LAYER_INCLUDES_READ_${file} TRUE)
        set_property(GLOBAL PROPERTY LAYER_INCLUDES_${file} "${includes}")
    endif()
    get_property(includes GLOBAL PROPERTY LAYER_INCLUDES_${file})
    set(${out} "${includes}" PARENT_SCOPE)
endfunction()

# layer_of_include(INCLUDE OUT): the layer whose headers match INCLUDE (as layer_includes_of gives it) most
# closely, with the longest match ("paintdoc/filter_param_types.h" before "paintdoc/"); empty for none.
function(layer_of_include include out)
    set(layer)
    set(longest 0)
    foreach(candidate ${LAYER_CHECK_LAYERS})
        set(headers "${LAYER_CHECK_HEADERS_${candidate}}")
        if(headers AND include MATCHES "^(${headers})")
            string(LENGTH "${CMAKE_MATCH_0}" length)
            if(length GREATER longest)
                set(layer ${candidate})
                set(longest ${length})
            endif()
        endif()
    endforeach()
    set(${out} ${layer} PARENT_SCOPE)
endfunction()

# layer_check_target_includes(TARGET OFFENCES_OUT READ_OUT): the offences of TARGET's files and the files
# read.
function(layer_check_target_includes target offences_out read_out)
    set(layer ${LAYER_CHECK_LAYER_${target}})
    set(allowed ${LAYER_CHECK_ALLOWED_${layer}} ${layer})
    set(own_headers "${LAYER_CHECK_HEADERS_${layer}}")
    set(pending ${LAYER_CHECK_FILES_${target}})
    set(read)
    set(offences)
    while(pending)
        list(POP_FRONT pending file)
        if(file IN_LIST read)
            continue()
        endif()
        list(APPEND read ${file})
        layer_includes_of(${file} includes)
        get_filename_component(beside ${file} DIRECTORY)
        foreach(include ${includes})
            layer_of_include("${include}" other)
            if(other AND NOT other IN_LIST allowed)
                string(SUBSTRING "${include}" 0 1 opening)
                set(closing "\"")
                if(opening STREQUAL "<")
                    set(closing ">")
                endif()
                file(RELATIVE_PATH shown ${LAYER_CHECK_SOURCE_DIR} ${file})
                string(CONCAT offence "${shown}: #include ${include}${closing} is of layer ${other}, "
                                      "which ${target} (layer ${layer}) may not use")
                list(APPEND offences "${offence}")
            endif()
            if(NOT include MATCHES "^\"(.*)$")
                continue()
            endif()
            set(name ${CMAKE_MATCH_1})
            set(places ${beside} ${LAYER_CHECK_FOLDER_${target}} ${LAYER_CHECK_SOURCE_DIR}/tests)
            if(own_headers AND include MATCHES "^(${own_headers})")
                list(APPEND places ${LAYER_CHECK_SOURCE_DIR}/src)
            endif()
            foreach(place ${places})
                if(EXISTS ${place}/${name} AND NOT IS_DIRECTORY ${place}/${name})
                    cmake_path(SET found NORMALIZE ${place}/${name})
                    list(APPEND pending ${found})
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${offences_out} "${offences}" PARENT_SCOPE)
    set(${read_out} "${read}" PARENT_SCOPE)
endfunction()

# layer_check_includes(MANIFEST READ_OUT): stops with every offence of every target of MANIFEST; READ_OUT
# gets the files read.
function(layer_check_includes manifest read_out)
    include(${manifest})
    set(offences)
    set(all_read)
    foreach(target ${LAYER_CHECK_TARGETS})
        layer_check_target_includes(${target} found read)
        list(APPEND offences ${found})
        list(APPEND all_read ${read})
    endforeach()
    if(offences)
        list(REMOVE_DUPLICATES offences)
        list(JOIN offences "\n  " text)
        message(FATAL_ERROR "These files include headers of a layer that their target may not use "
                            "(cmake/Layers.cmake):\n  ${text}")
    endif()
    list(REMOVE_DUPLICATES all_read)
    set(${read_out} ${all_read} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    layer_check_includes(${MANIFEST} read)
endif()
