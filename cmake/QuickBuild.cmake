# Test builds compile for speed: -O1 (what the sanitizers are meant to run at) and line tables only.
# That halves the compile time of the sanitizer build, JUCE's modules and the Windows build;
# sanitizer reports and stack traces keep their function names and lines.
option(PLUGDOCK_QUICK_BUILD "Test builds: light optimisation and line tables only, for about half the compile time" OFF)

if(PLUGDOCK_QUICK_BUILD)
    foreach(lang C CXX)
        set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
        set(CMAKE_${lang}_FLAGS_RELEASE "-O1 -DNDEBUG")
    endforeach()
endif()
