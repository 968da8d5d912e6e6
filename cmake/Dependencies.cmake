# Everything comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(JUCE CONFIG REQUIRED)          # Debian's 7.0.5
find_package(Threads REQUIRED)

if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    find_package(OpenSSL REQUIRED)          # fast digests and Authenticode on Linux
    pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)  # the platform layer's HTTP transfer
    pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)   # the file manager's D-Bus call on Linux
endif()

if(PLUGDOCK_BUILD_APP)
    if(WIN32)
        # The web view on Windows: WebView2, its SDK from NuGet (scripts/install-webview2-sdk.sh).
        include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)
    else()
        # In-process web view: WebKitGTK in a GtkPlug, embedded through XEmbed; Xlib to watch the
        # top-level window on GDK's connection.
        pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0 gtk+-x11-3.0 x11)
    endif()
endif()

if(PLUGDOCK_BUILD_TESTS)
    if(WIN32)
        # Debian ships GoogleTest's sources: built here for the cross compiler (GTest::gtest, GTest::gmock).
        set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    else()
        find_package(GTest REQUIRED)
    endif()
endif()
