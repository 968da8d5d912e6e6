# Everything comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(JUCE CONFIG REQUIRED)          # Debian's 7.0.5
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)              # fast digests and Authenticode on Linux
find_package(Threads REQUIRED)

if(PLUGDOCK_BUILD_APP)
    # In-process web view: WebKitGTK in a GtkPlug, embedded through XEmbed.
    pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0 gtk+-x11-3.0)
endif()

if(PLUGDOCK_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
