cmake_minimum_required(VERSION 3.25)
# Run after a test executable is built (cmake -P): writes TESTS_FILE, which registers one CTest test per
# GoogleTest suite of EXECUTABLE, named "<executable>:<suite>" and running the suite's tests in one
# process, with the test properties PROPERTIES. The suites named in SINGLE_THREADED start no thread of ours:
# they are labelled "unit" whatever PROPERTIES say. One process per suite instead of one per test: starting a
# test program (its libraries, a GL context, an X server) costs more than most of its tests.
execute_process(
    COMMAND "${EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${output}${errors}")
endif()

get_filename_component(program "${EXECUTABLE}" NAME)
# A suite whose tests all skipped themselves shows as skipped; one that also failed shows as failed.
set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

# Suite lines end in "." (typed suites add a comment); test lines are indented.
string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(script "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+)\\.( +#.*)?$")
        continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(name "${program}:${suite}")
    string(APPEND script
        "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
        " SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==]")
    # CTest adds labels set again to the ones a test has: the label is replaced where it is first given.
    set(after_labels FALSE)
    foreach(property IN LISTS PROPERTIES)
        if(after_labels AND property STREQUAL "threads" AND suite IN_LIST SINGLE_THREADED)
            set(property unit)
        endif()
        string(COMPARE EQUAL "${property}" LABELS after_labels)
        string(APPEND script " [==[${property}]==]")
    endforeach()
    string(APPEND script ")\n")
    if(suite MATCHES "^DISABLED_")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
endforeach()
file(WRITE "${TESTS_FILE}" "${script}")
