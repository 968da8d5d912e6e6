# JUCE's modules are INTERFACE libraries whose sources compile into every target that links them.
# They are compiled once, here, into one static library whose definitions and include paths
# become usage requirements; services, app, tests and benchmarks all link this one library.
add_library(plugdock_juce STATIC)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/JuceGraphicsWindows.cmake)
    target_link_libraries(plugdock_juce
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_cryptography
            juce::juce_graphics
            juce::juce_gui_basics
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags)
    # JUCE's Windows code goes through WinINet for downloads and links its system libraries by
    # name; the program is linked statically so that it runs without mingw's DLLs beside it.
    target_link_libraries(plugdock_juce PUBLIC
        z ws2_32 wininet version shlwapi ole32 oleaut32 uuid imm32 winmm rpcrt4
        shell32 user32 gdi32 advapi32 iphlpapi netapi32 comdlg32 wsock32
        comctl32 dxgi windowscodecs)
    target_link_options(plugdock_juce PUBLIC -static)
    # juce_core's single unit has more sections than the default object format holds.
    target_compile_options(plugdock_juce PRIVATE -Wa,-mbig-obj)
    # mingw has no DirectWrite path in JUCE: fonts go through GDI.
    target_compile_definitions(plugdock_juce PUBLIC
        _WIN32_WINNT=0x0A00 UNICODE _UNICODE JUCE_USE_DIRECTWRITE=0)
else()
    target_link_libraries(plugdock_juce
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_cryptography
            juce::juce_graphics
            juce::juce_gui_basics
            juce::juce_gui_extra
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PUBLIC
            juce::juce_recommended_config_flags
            juce::juce_recommended_lto_flags)
    target_compile_definitions(plugdock_juce PUBLIC JUCE_USE_CURL=1)
endif()

target_compile_definitions(plugdock_juce
    PUBLIC
        JUCE_WEB_BROWSER=0                  # juce/web_browser stands in for 7.0.5's forked one
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        DONT_SET_USING_JUCE_NAMESPACE=1
    INTERFACE
        $<TARGET_PROPERTY:plugdock_juce,COMPILE_DEFINITIONS>)

target_include_directories(plugdock_juce
    INTERFACE $<TARGET_PROPERTY:plugdock_juce,INCLUDE_DIRECTORIES>)

# Our own code is compiled with warnings on; JUCE's headers are system headers to it.
set_target_properties(plugdock_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
