# The layers kept in the build rather than by discipline: the table of cmake/Layers.cmake names the layer of
# every target, and check_layers() stops the configuration when a target belongs to no layer, links a
# library of a layer that its own may not use (followed through the link interfaces all the way down), or
# compiles a file that includes a header of such a layer. The includes are checked again in every build
# whose checked files changed (target layer_include_check).
include(${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# project_layer(NAME [USES layer...] [HEADERS regex...] [SYSTEM_HEADERS regex...] [LINKS regex]
#               [TARGETS target...]): one row of the table. A layer may use only layers of earlier rows, so
# the layers stand in one order. HEADERS match the start of an include's name in quotes or angle brackets,
# SYSTEM_HEADERS in angle brackets only; LINKS matches the whole name of an imported target.
function(project_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LINKS" "USES;HEADERS;SYSTEM_HEADERS;TARGETS")
    get_property(layers GLOBAL PROPERTY PROJECT_LAYERS)
    set(allowed)
    foreach(used ${arg_USES})
        if(NOT used IN_LIST layers)
            message(FATAL_ERROR "Layer ${name} uses ${used}, which is no layer below it")
        endif()
        get_property(below GLOBAL PROPERTY PROJECT_LAYER_ALLOWED_${used})
        list(APPEND allowed ${used} ${below})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL APPEND PROPERTY PROJECT_LAYERS ${name})
    set_property(GLOBAL PROPERTY PROJECT_LAYER_ALLOWED_${name} ${allowed})
    set(patterns)
    foreach(header ${arg_HEADERS})
        list(APPEND patterns "[<\"]${header}")
    endforeach()
    foreach(header ${arg_SYSTEM_HEADERS})
        list(APPEND patterns "<${header}")
    endforeach()
    list(JOIN patterns "|" patterns)
    set_property(GLOBAL PROPERTY PROJECT_LAYER_HEADERS_${name} "${patterns}")
    set_property(GLOBAL PROPERTY PROJECT_LAYER_LINKS_${name} "${arg_LINKS}")
    foreach(target ${arg_TARGETS})
        get_property(layer GLOBAL PROPERTY PROJECT_LAYER_OF_${target})
        if(layer)
            message(FATAL_ERROR "${target} is named in two layers, ${layer} and ${name}")
        endif()
        set_property(GLOBAL PROPERTY PROJECT_LAYER_OF_${target} ${name})
    endforeach()
endfunction()

# layer_of_link(NAME OUT): the layer of a library that a target links: a project target's row, or the
# outside layer whose LINKS match an imported target; empty for anything else (a system library, a flag).
function(layer_of_link name out)
    set(layer)
    if(TARGET ${name})
        get_target_property(imported ${name} IMPORTED)
        if(imported)
            get_property(layers GLOBAL PROPERTY PROJECT_LAYERS)
            foreach(candidate ${layers})
                get_property(links GLOBAL PROPERTY PROJECT_LAYER_LINKS_${candidate})
                if(links AND name MATCHES "^(${links})$")
                    set(layer ${candidate})
                endif()
            endforeach()
        else()
            get_property(layer GLOBAL PROPERTY PROJECT_LAYER_OF_${name})
        endif()
    endif()
    set(${out} ${layer} PARENT_SCOPE)
endfunction()

# layer_link_unwrapped(TARGET CURRENT LINK OUT): the library that LINK (an entry of CURRENT's links, met
# while checking TARGET) names once the generator expressions around it are taken off. A library behind
# $<LINK_ONLY:...>, $<BUILD_INTERFACE:...>, $<TARGET_NAME_IF_EXISTS:...>, $<TARGET_OBJECTS:...> (its objects
# are linked as the library would be) or a condition ($<$<CONFIG:...>:...> and the like) is followed as if
# the condition held, since some build may meet it; a library behind
# $<INSTALL_INTERFACE:...> is never linked in the build. Any other generator expression stops the
# configuration: a link the check cannot see through would let a layer's offence pass unseen.
function(layer_link_unwrapped target current link out)
    while(link MATCHES "^\\$<")
        # The expression's head is what stands before the first colon at its own depth.
        string(LENGTH "${link}" length)
        set(depth 0)
        set(colon -1)
        set(index 2)
        while(index LESS length AND colon LESS 0)
            string(SUBSTRING "${link}" ${index} 2 pair)
            string(SUBSTRING "${pair}" 0 1 char)
            if(pair STREQUAL "$<")
                math(EXPR depth "${depth} + 1")
                math(EXPR index "${index} + 1")
            elseif(char STREQUAL ">")
                math(EXPR depth "${depth} - 1")
            elseif(char STREQUAL ":" AND depth EQUAL 0)
                set(colon ${index})
            endif()
            math(EXPR index "${index} + 1")
        endwhile()
        set(head "")
        if(colon GREATER 0 AND link MATCHES ">$")
            math(EXPR head_length "${colon} - 2")
            string(SUBSTRING "${link}" 2 ${head_length} head)
        endif()
        if(head STREQUAL "INSTALL_INTERFACE")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        if(NOT head MATCHES "^(LINK_ONLY|BUILD_INTERFACE|TARGET_NAME_IF_EXISTS|TARGET_OBJECTS|\\$<.*>)$")
            message(FATAL_ERROR "${target}: ${current} links \"${link}\", a generator expression that the "
                                "layer check cannot follow: name the library plainly, or behind "
                                "$<LINK_ONLY:...>, $<BUILD_INTERFACE:...>, $<TARGET_OBJECTS:...> or a condition")
        endif()
        math(EXPR body_start "${colon} + 1")
        math(EXPR body_length "${length} - ${body_start} - 1")
        string(SUBSTRING "${link}" ${body_start} ${body_length} link)
    endwhile()
    set(${out} "${link}" PARENT_SCOPE)
endfunction()

# check_layer_links(TARGET): stops the configuration when TARGET links, directly or through the libraries
# it links (their link interfaces, followed all the way down), a library of a layer that its own may not
# use. The message shows the chain of links that reaches it.
function(check_layer_links target)
    get_property(layer GLOBAL PROPERTY PROJECT_LAYER_OF_${target})
    get_property(allowed GLOBAL PROPERTY PROJECT_LAYER_ALLOWED_${layer})
    set(pending ${target})
    set(seen ${target})
    set(chain_${target} ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL INTERFACE_LIBRARY)
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            layer_link_unwrapped(${target} ${current} "${link}" link)
            if(link STREQUAL "" OR link IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${link})
            set(chain_${link} ${chain_${current}} ${link})
            layer_of_link(${link} used)
            if(used AND NOT used STREQUAL layer AND NOT used IN_LIST allowed)
                list(JOIN chain_${link} " -> " chain)
                list(JOIN allowed ", " may)
                message(FATAL_ERROR "${target} (layer ${layer}) must not link ${link} (layer ${used}): "
                                    "${chain}. Layer ${layer} may use: ${may}.")
            endif()
            if(TARGET ${link})
                get_target_property(imported ${link} IMPORTED)
                if(NOT imported)
                    list(APPEND pending ${link})
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()

# layer_target_files(TARGET OUT): the files of TARGET whose includes are checked: its sources, the sources
# it gives its users and its public headers (those that no file of its own includes too).
function(layer_target_files target out)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    set(sources)
    if(NOT type STREQUAL INTERFACE_LIBRARY)
        get_target_property(own ${target} SOURCES)
        list(APPEND sources ${own})
    endif()
    foreach(property INTERFACE_SOURCES PROJECT_PUBLIC_HEADERS)
        get_target_property(more ${target} ${property})
        if(more)
            list(APPEND sources ${more})
        endif()
    endforeach()
    set(files)
    foreach(source ${sources})
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
        # Generated files (moc's, configured headers) are not the project's to check.
        if(EXISTS ${source} AND source MATCHES "^${PROJECT_SOURCE_DIR}/")
            list(APPEND files ${source})
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# check_layers(): checks every target of the project against the table; called at the end of the top-level
# CMakeLists.txt, when every target is defined.
function(check_layers)
    # Every library and program, interface libraries included (targets_below is in UnityBuilds.cmake).
    targets_below(${PROJECT_SOURCE_DIR} "^(EXECUTABLE|.*_LIBRARY)$" targets)
    set(manifest "set(LAYER_CHECK_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])\n")
    get_property(layers GLOBAL PROPERTY PROJECT_LAYERS)
    foreach(layer ${layers})
        get_property(allowed GLOBAL PROPERTY PROJECT_LAYER_ALLOWED_${layer})
        get_property(headers GLOBAL PROPERTY PROJECT_LAYER_HEADERS_${layer})
        string(APPEND manifest "set(LAYER_CHECK_ALLOWED_${layer} [==[${allowed}]==])\n"
                               "set(LAYER_CHECK_HEADERS_${layer} [==[${headers}]==])\n")
    endforeach()
    string(APPEND manifest "set(LAYER_CHECK_LAYERS [==[${layers}]==])\n")
    foreach(target ${targets})
        get_property(layer GLOBAL PROPERTY PROJECT_LAYER_OF_${target})
        if(NOT layer)
            message(FATAL_ERROR "${target} belongs to no layer: name it in cmake/Layers.cmake")
        endif()
        check_layer_links(${target})
        layer_target_files(${target} files)
        get_target_property(folder ${target} SOURCE_DIR)
        string(APPEND manifest "set(LAYER_CHECK_LAYER_${target} ${layer})\n"
                               "set(LAYER_CHECK_FOLDER_${target} [==[${folder}]==])\n"
                               "set(LAYER_CHECK_FILES_${target} [==[${files}]==])\n")
    endforeach()
    string(APPEND manifest "set(LAYER_CHECK_TARGETS [==[${targets}]==])\n")
    # Written only when it changes, so that a new configuration alone does not run the build's check again.
    set(manifest_file ${PROJECT_BINARY_DIR}/layer_include_check.cmake)
    file(CONFIGURE OUTPUT ${manifest_file} CONTENT "${manifest}" @ONLY)

    # Now, so that a wrong include stops the configuration; the files read are those the build watches.
    layer_check_includes(${manifest_file} checked)
    set(stamp ${PROJECT_BINARY_DIR}/layer_include_check.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file}
                -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${checked} ${manifest_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMENT "Checking that every file includes only headers of the layers its target may use"
        VERBATIM)
    add_custom_target(layer_include_check ALL DEPENDS ${stamp})
endfunction()
