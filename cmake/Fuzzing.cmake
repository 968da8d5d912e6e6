# Fuzz campaigns (scripts/fuzz.sh): a clang build in which everything, JUCE included, carries
# AddressSanitizer, UBSan and libFuzzer's coverage, so that a fault inside JUCE is caught where
# it happens. Off in every other build; the ordinary test build replays the stored corpora instead.
option(PLUGDOCK_FUZZ "Build the fuzz harnesses with libFuzzer (clang); instruments every target" OFF)

if(PLUGDOCK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "PLUGDOCK_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
