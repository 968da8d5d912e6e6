// The body of every test program's main: kept apart from TestEnvironment.cpp, which the benchmarks
// also use and which therefore must not need GoogleTest.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace testenv
{
int runAllTestsInIsolation()
{
    isolateUserFolders();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    removeIsolatedFolders();
    return result;
}
} // namespace testenv
