# Test builds compile for speed: -O1 (what the sanitizers are meant to run at) and line tables only.
# That halves the compile time of the sanitizer build and JUCE's modules; sanitizer reports and
# stack traces keep their function names and lines. Release can't be made quick: JUCE's
# recommended flags add -O3 to it, so a quick build is a RelWithDebInfo one.
option(PLUGDOCK_QUICK_BUILD "Test builds: light optimisation and line tables only, for about half the compile time" OFF)

if(PLUGDOCK_QUICK_BUILD)
    foreach(lang C CXX)
        set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    endforeach()
endif()

# The test cases themselves (GoogleTest's macros, fixtures) compile slowest and run least: in a
# quick build they are not optimised at all; the code they test still is.
function(plugdock_test_code target)
    if(PLUGDOCK_QUICK_BUILD)
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()
