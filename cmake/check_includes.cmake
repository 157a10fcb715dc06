# The include half of the layer check (cmake/LayerChecks.cmake). Included, it defines
# layer_check_includes(); run as a script (cmake -DMANIFEST=<file> -P), it checks the manifest that
# check_layers() wrote, as the build does whenever a checked file changes.
#
# For each target the check reads its files and, through their quoted includes, the project's headers that
# they compile with them: a header found beside the including file, in the target's folder, under tests/
# (the shared test support) or, when it is of the target's own layer, under src/. Each include belongs to
# the layer whose headers match it most closely, and a header found under src/ also to the layer of the
# place where it lies, however the include names it ("../workspace/x.h"); one of a layer that the
# target's own may not use is an offence.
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

# layer_include_found(TARGET FILE INCLUDE OUT): the project's header that a quoted INCLUDE of FILE (a file
# of TARGET) compiles: found beside FILE, in the target's folder, under tests/ (the shared test support) or,
# when it is of the target's own layer, under src/; empty for an include in angle brackets or one not found
# there.
function(layer_include_found target file include out)
    set(${out} "" PARENT_SCOPE)
    if(NOT include MATCHES "^\"(.*)$")
        return()
    endif()
    set(name ${CMAKE_MATCH_1})
    get_filename_component(beside ${file} DIRECTORY)
    set(places ${beside} ${LAYER_CHECK_FOLDER_${target}} ${LAYER_CHECK_SOURCE_DIR}/tests)
    set(own_headers "${LAYER_CHECK_HEADERS_${LAYER_CHECK_LAYER_${target}}}")
    if(own_headers AND include MATCHES "^(${own_headers})")
        list(APPEND places ${LAYER_CHECK_SOURCE_DIR}/src)
    endif()
    foreach(place ${places})
        if(EXISTS ${place}/${name} AND NOT IS_DIRECTORY ${place}/${name})
            cmake_path(SET found NORMALIZE ${place}/${name})
            set(${out} ${found} PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# layer_check_target_includes(TARGET OFFENCES_OUT READ_OUT): the offences of TARGET's files and the files
# read.
function(layer_check_target_includes target offences_out read_out)
    set(layer ${LAYER_CHECK_LAYER_${target}})
    set(allowed ${LAYER_CHECK_ALLOWED_${layer}} ${layer})
    set(LAYER_CHECK_SOURCE_DIR_SRC ${LAYER_CHECK_SOURCE_DIR}/src/)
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
        foreach(include ${includes})
            layer_include_found(${target} ${file} "${include}" found)
            # An include is of the layer that its name says and, when it is found under src/, of the layer of
            # the place where it lies: "../workspace/x.h" is as much the workspace's as "workspace/x.h".
            layer_of_include("${include}" other)
            set(named "")
            if(found AND (NOT other OR other IN_LIST allowed))
                cmake_path(IS_PREFIX LAYER_CHECK_SOURCE_DIR_SRC "${found}" NORMALIZE under_src)
                if(under_src)
                    file(RELATIVE_PATH named ${LAYER_CHECK_SOURCE_DIR}/src ${found})
                    layer_of_include("\"${named}" other)
                endif()
            endif()
            if(other AND NOT other IN_LIST allowed)
                string(SUBSTRING "${include}" 0 1 opening)
                set(closing "\"")
                if(opening STREQUAL "<")
                    set(closing ">")
                endif()
                set(place "")
                if(named)
                    set(place " (src/${named})")
                endif()
                file(RELATIVE_PATH shown ${LAYER_CHECK_SOURCE_DIR} ${file})
                string(CONCAT offence "${shown}: #include ${include}${closing}${place} is of layer ${other}, "
                                      "which ${target} (layer ${layer}) may not use")
                list(APPEND offences "${offence}")
            endif()
            if(found)
                list(APPEND pending ${found})
            endif()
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
