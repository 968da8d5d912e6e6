// Every test runs with its own home and data folders, so nothing reaches the real user's files.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return testenv::runAllTestsInIsolation();
}
