# The Windows build of the program, the services and their tests (cmake/mingw-w64.cmake, a build
# tree of its own inside this one, built with it), run under wine64 as CTest entries beside the
# Linux ones:
#   windows.SignedPrograms        a signed and an unsigned program for the Win32 code-signature tests
#   windows.ServiceTests          one Wine run of the whole test program, writing GoogleTest XML
#   windows.<Suite>.<Case>        one entry per test case, reading its result from that report
#   windows.program.<case>        PlugDock.exe on a private X server
option(PLUGDOCK_WINDOWS_TESTS "Build the program for Windows and run its tests under wine64" ON)
if(NOT PLUGDOCK_WINDOWS_TESTS)
    return()
endif()

find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
set(WINE_PROGRAM /usr/lib/wine/wine64)
if(NOT MINGW_CXX OR NOT EXISTS ${WINE_PROGRAM})
    # On a developer's machine the Linux tests still run; in CI a missing toolchain would drop every
    # windows.* entry while the run stayed green.
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "mingw-w64 or wine64 missing (CI=true): the Windows build and its tests cannot be left out;"
                            " scripts/install-deps.sh installs them")
    endif()
    message(WARNING "mingw-w64 or wine64 missing: the Windows build and its tests are left out")
    return()
endif()

include(ExternalProject)

set(WINDOWS_BINARY_DIR ${CMAKE_BINARY_DIR}/windows)
set(WINE_PREFIX ${WINDOWS_BINARY_DIR}/wineprefix)
set(WINE_RUN bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh ${WINE_PREFIX})
set(WINDOWS_TESTS_EXE ${WINDOWS_BINARY_DIR}/tests/windows/plugdock_service_tests.exe)
set(WINDOWS_TEST_LIST ${WINDOWS_BINARY_DIR}/service-tests.txt)
set(WINDOWS_TEST_REPORT ${WINDOWS_BINARY_DIR}/service-tests.xml)

# A quick test build (cmake/QuickBuild.cmake) builds the Windows side quickly too.
if(PLUGDOCK_QUICK_BUILD)
    set(WINDOWS_BUILD_TYPE RelWithDebInfo)
else()
    set(WINDOWS_BUILD_TYPE Release)
endif()
ExternalProject_Add(plugdock_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${WINDOWS_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=${WINDOWS_BUILD_TYPE}
        -DPLUGDOCK_QUICK_BUILD=${PLUGDOCK_QUICK_BUILD}
        -DPLUGDOCK_BUILD_TESTS=ON
        -DPLUGDOCK_DOWNLOAD_HOST=${PLUGDOCK_DOWNLOAD_HOST}
        -DPLUGDOCK_DOWNLOAD_PORT=${PLUGDOCK_DOWNLOAD_PORT}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)

# The test names come from the program itself (parameterised cases included): listed once after
# each build, which also makes the Wine prefix before any test needs it.
ExternalProject_Add_Step(plugdock_windows list_tests
    COMMAND ${WINE_RUN} ${WINDOWS_TESTS_EXE} --gtest_list_tests > ${WINDOWS_TEST_LIST}
    DEPENDEES build
    ALWAYS ON)

set(_signing ${WINDOWS_BINARY_DIR}/code-signing)
add_test(NAME windows.SignedPrograms
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/make-smoke-programs.sh ${_signing})
set_tests_properties(windows.SignedPrograms PROPERTIES LABELS windows FIXTURES_SETUP windows_signed_programs TIMEOUT 120)

# The installers the installer jobs download, signed by the run's own test authority.
set(_test_installers ${WINDOWS_BINARY_DIR}/test-installers)
add_test(NAME windows.TestInstallers
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/make-test-installers.sh ${_test_installers})
set_tests_properties(windows.TestInstallers PROPERTIES LABELS windows FIXTURES_SETUP windows_test_installers TIMEOUT 120)
string(REPLACE "/" "\\" _test_installers_windows "Z:${_test_installers}")

string(REPLACE "/" "\\" _signing_windows "Z:${_signing}")
add_test(NAME windows.ServiceTests
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_gtest_report.py
            ${WINDOWS_TEST_REPORT} ${WINE_PREFIX} ${WINE_RUN} ${WINDOWS_TESTS_EXE})
set_tests_properties(windows.ServiceTests PROPERTIES
    LABELS windows
    FIXTURES_SETUP windows_service_report
    PROCESSORS 2   # the test program under Wine, and the local host it starts beside it
    FIXTURES_REQUIRED "windows_signed_programs;windows_test_installers"
    TIMEOUT 900
    ENVIRONMENT "PLUGDOCK_SMOKE_SIGNED=${_signing_windows}\\signed.exe;PLUGDOCK_SMOKE_UNSIGNED=${_signing_windows}\\unsigned.exe;PLUGDOCK_TEST_INSTALLERS=${_test_installers_windows}")

set(WINDOWS_CASE_COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/gtest_case_result.py ${WINDOWS_TEST_REPORT})
set(_include ${CMAKE_CURRENT_BINARY_DIR}/windows_service_tests_include.cmake)
file(WRITE ${_include}
    "set(WINDOWS_TEST_LIST [==[${WINDOWS_TEST_LIST}]==])\n"
    "set(WINDOWS_CASE_COMMAND [==[${WINDOWS_CASE_COMMAND}]==])\n"
    "include([==[${CMAKE_CURRENT_SOURCE_DIR}/windows/AddServiceTestCases.cmake]==])\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})

# The resources PlugDock.exe carries (icon, version information, manifest), read from its file.
find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME windows.ProgramResources
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_program_resources.py
            ${WINDOWS_BINARY_DIR}/app/PlugDock.exe ${MINGW_OBJDUMP} ${WINDOWS_BINARY_DIR}/windows-resources/PlugDock.ico)
set_tests_properties(windows.ProgramResources PROPERTIES LABELS windows TIMEOUT 60)

# The program itself, PlugDock.exe, under wine64 on a private X server (windows/test_program.py):
# one entry per case, one at a time (one Wine prefix, one data folder, one single-instance lock).
if(TARGET xclose)
    set(WINDOWS_PROGRAM_EXE ${WINDOWS_BINARY_DIR}/app/PlugDock.exe)
    set(WINDOWS_X11_PREFIX ${WINDOWS_BINARY_DIR}/wineprefix-x11)
    foreach(_case IN ITEMS
            "WithoutARuntimeTheWindowIsEmptyKeepsOneInstanceAndCloses:test_without_a_runtime_the_window_is_empty_keeps_one_instance_and_closes"
            "StaleUpdateAndDownloadFilesAreClearedAtStart:test_stale_update_and_download_files_are_cleared_at_start"
            "WithoutTheLoaderDllTheWindowIsEmptyAndCloses:test_without_the_loader_dll_the_window_is_empty_and_closes")
        string(REPLACE ":" ";" _case "${_case}")
        list(GET _case 0 _name)
        list(GET _case 1 _method)
        add_test(NAME windows.program.${_name}
            COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_program.py
                    ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh ${WINDOWS_X11_PREFIX} ${WINDOWS_PROGRAM_EXE}
                    $<TARGET_FILE:xclose> WindowsProgram.${_method})
        set_tests_properties(windows.program.${_name} PROPERTIES
            LABELS windows
            RESOURCE_LOCK plugdock_windows_program
            TIMEOUT 600
            ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/e2e;PYTHONDONTWRITEBYTECODE=1")
    endforeach()

    # The program against a stand-in WebView2 runtime (windows/WebView2StandIn.c, WebView2Loader.dll
    # of the Windows tree): one entry runs it in each of the stand-in's scenarios and keeps the call
    # logs, and one entry per check reads them (windows/test_webview2_standin.py).
    set(_standin_output ${CMAKE_BINARY_DIR}/test-output/webview2-standin)
    set(_standin_test python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_webview2_standin.py)
    add_test(NAME windows.program.WebView2StandInRuns
        COMMAND ${_standin_test} record ${_standin_output}
                ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh ${WINDOWS_X11_PREFIX} ${WINDOWS_PROGRAM_EXE}
                ${WINDOWS_BINARY_DIR}/tests/windows/webview2-standin/WebView2Loader.dll $<TARGET_FILE:xclose>)
    set_tests_properties(windows.program.WebView2StandInRuns PROPERTIES
        LABELS windows
        RESOURCE_LOCK plugdock_windows_program
        FIXTURES_SETUP windows_webview2_runs
        TIMEOUT 600
        ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/e2e;PYTHONDONTWRITEBYTECODE=1")
    foreach(_case IN ITEMS
            "RunsCloseCleanly:test_every_run_closes_with_exit_code_0_and_no_unexpected_call"
            "SetUpComesBeforeNavigating:test_set_up_comes_before_navigating_to_the_providers_root"
            "ResourceRequestsAreAnswered:test_resource_requests_are_answered_with_the_providers_bytes_type_and_status"
            "NativeCallsAreAnsweredForTheProgramsPageOnly:test_native_calls_are_answered_through_execute_script_and_only_for_the_programs_page"
            "MinimiseAndRestoreReachIsVisible:test_minimise_and_restore_reach_is_visible"
            "MovingTheWindowNotifiesWebView2:test_moving_the_window_notifies_webview2"
            "TeardownRemovesHandlersAndCloses:test_teardown_removes_both_handlers_then_closes_the_controller"
            "NoObjectOrHandlerLeaks:test_every_object_and_handler_is_released_to_its_last_reference"
            "FailedSetUpIsLoggedAndNoPageLoaded:test_failed_set_up_is_logged_and_the_page_not_loaded"
            "FailedNavigationIsLogged:test_failed_navigation_is_logged"
            "LateControllerIsClosed:test_a_controller_that_comes_after_the_window_closed_is_closed")
        string(REPLACE ":" ";" _case "${_case}")
        list(GET _case 0 _name)
        list(GET _case 1 _method)
        add_test(NAME windows.program.WebView2.${_name}
            COMMAND ${_standin_test} check ${_standin_output} ${WINDOWS_BINARY_DIR}/webui
                    ${CMAKE_SOURCE_DIR}/resources WebView2StandIn.${_method})
        set_tests_properties(windows.program.WebView2.${_name} PROPERTIES
            LABELS windows FIXTURES_REQUIRED windows_webview2_runs TIMEOUT 60)
    endforeach()
endif()
