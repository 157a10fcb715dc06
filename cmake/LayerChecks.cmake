# Checks that keep a lower layer below the higher ones, in the build rather than by discipline.

# check_not_linked(TARGET FORBIDDEN...): stops the configuration when TARGET links one of the FORBIDDEN
# targets, directly or through the libraries it links (their link interfaces, followed all the way down).
function(check_not_linked target)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        # Names first: a forbidden target may not be defined yet where the check runs.
        if(current IN_LIST ARGN)
            message(FATAL_ERROR "${target} must not link ${current}, which lies above it")
        endif()
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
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
            # Only the libraries named plainly or behind $<LINK_ONLY:...> are followed.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
endfunction()

# check_no_includes(NAME FOLDERS... PREFIXES prefix...): a target NAME, built with everything, that fails
# when a source file under FOLDERS includes a header named with one of the PREFIXES ("shell/"). It runs
# again whenever one of those files changes; a new file makes CMake configure again.
function(check_no_includes name)
    cmake_parse_arguments(PARSE_ARGV 1 CHECK "" "" "PREFIXES")
    set(files)
    foreach(folder ${CHECK_UNPARSED_ARGUMENTS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
        list(APPEND files ${found})
    endforeach()
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.files)
    string(REPLACE ";" "\n" content "${files}")
    file(WRITE ${list_file} "${content}\n")
    string(REPLACE ";" "|" prefixes "${CHECK_PREFIXES}")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file} -DPREFIXES=${prefixes}
                -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMENT "Checking that ${CHECK_UNPARSED_ARGUMENTS} include no header of ${CHECK_PREFIXES}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${stamp})
endfunction()
