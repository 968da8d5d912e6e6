# ccache keeps JUCE's module builds between runs on the same machine; a fresh machine starts cold.
# Relative paths and no working-folder hash let several checkouts and build trees share entries.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
