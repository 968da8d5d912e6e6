# Read by CTest: one entry per case of the Windows test program, from the list made after its
# build (GoogleTest's --gtest_list_tests layout: "Suite." lines, then indented case names).
if(NOT EXISTS "${WINDOWS_TEST_LIST}")
    return()
endif()
file(STRINGS "${WINDOWS_TEST_LIST}" _lines)
set(_suite "")
foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "  #.*" "" _line "${_line}")     # parameterised cases name their value
    string(STRIP "${_line}" _name)
    if(_name STREQUAL "")
        continue()
    endif()
    if(_line MATCHES "^ ")
        set(_test "${_suite}${_name}")
        if(_test MATCHES "(^|\\.)DISABLED_")
            continue()   # helpers that other tests run on purpose, never run by themselves
        endif()
        add_test("windows.${_test}" ${WINDOWS_CASE_COMMAND} "${_test}")
        set_tests_properties("windows.${_test}" PROPERTIES
            LABELS windows
            FIXTURES_REQUIRED windows_service_report
            SKIP_RETURN_CODE 77
            TIMEOUT 30)
    else()
        set(_suite "${_name}")
    endif()
endforeach()
