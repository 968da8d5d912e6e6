# The WebView2 SDK (NuGet package Microsoft.Web.WebView2, pinned by scripts/webview2-sdk/) for the
# Windows program: its headers, and WebView2Loader.dll, which ships beside PlugDock.exe.
# Installed by scripts/install-deps.sh; a build tree made without it installs it here.
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/install-webview2-sdk.sh
                OUTPUT_VARIABLE _webview2_package OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _webview2_result)
if(NOT _webview2_result EQUAL 0)
    message(FATAL_ERROR "the WebView2 SDK could not be installed (scripts/install-webview2-sdk.sh)")
endif()

set(WEBVIEW2_LOADER_DLL ${_webview2_package}/build/native/x64/WebView2Loader.dll)

# mingw spells two of the SDK's needs differently: the header EventToken.h is eventtoken.h here,
# and an interface's uuid must be declared with __CRT_UUID_DECL for __uuidof and IID_PPV_ARGS.
# Both come from a small folder made from the SDK's own header.
set(_webview2_shim ${CMAKE_BINARY_DIR}/webview2-mingw)
file(WRITE ${_webview2_shim}/EventToken.h "#include <eventtoken.h>\n")
file(STRINGS ${_webview2_package}/build/native/include/WebView2.h _interface_lines
     REGEX "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)|^    [A-Za-z0-9_]+ : public ")
set(_uuids "// Made by cmake/WebView2Sdk.cmake from WebView2.h.\n#pragma once\n#include <WebView2.h>\n")
set(_pending_uuid "")
foreach(_line IN LISTS _interface_lines)
    if(_line MATCHES "MIDL_INTERFACE\\(\"([0-9a-fA-F-]+)\"\\)")
        set(_uuid ${CMAKE_MATCH_1})
        set(_pending_uuid "")
        foreach(_field 0,8 9,4 14,4 19,2 21,2 24,2 26,2 28,2 30,2 32,2 34,2)
            string(REPLACE "," ";" _field ${_field})
            list(GET _field 0 _at)
            list(GET _field 1 _length)
            string(SUBSTRING ${_uuid} ${_at} ${_length} _part)
            list(APPEND _pending_uuid 0x${_part})
        endforeach()
        list(JOIN _pending_uuid ", " _pending_uuid)
    elseif(_line MATCHES "^    ([A-Za-z0-9_]+) : public " AND NOT _pending_uuid STREQUAL "")
        string(APPEND _uuids "__CRT_UUID_DECL(${CMAKE_MATCH_1}, ${_pending_uuid})\n")
        set(_pending_uuid "")
    endif()
endforeach()
file(WRITE ${_webview2_shim}/WebView2Uuids.h.new "${_uuids}")
file(COPY_FILE ${_webview2_shim}/WebView2Uuids.h.new ${_webview2_shim}/WebView2Uuids.h ONLY_IF_DIFFERENT)

add_library(plugdock_webview2_sdk INTERFACE)
target_include_directories(plugdock_webview2_sdk SYSTEM INTERFACE
    ${_webview2_shim} ${_webview2_package}/build/native/include)
