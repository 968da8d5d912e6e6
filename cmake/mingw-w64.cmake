# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix-threads compilers: the
# win32 ones lack std::thread and std::mutex). Programs built with it run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's: its modules are sources compiled for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# Debian keeps JUCE's package under the build machine's multiarch folder, which a cross build
# does not search.
if(NOT JUCE_DIR)
    file(GLOB _juce_dirs /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if(_juce_dirs)
        list(GET _juce_dirs 0 JUCE_DIR)
        set(JUCE_DIR ${JUCE_DIR} CACHE PATH "JUCE's CMake package")
    endif()
endif()
