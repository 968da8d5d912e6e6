#pragma once

#include "services/JuceCore.h"

namespace testenv
{
/** The signed-program fixtures, made on first use by tests/support/make-signed-fixtures.sh (its
    header lists the files): once per run under run-isolated.sh, else once per test process.
    Fails the calling test when they cannot be made. */
const juce::File& signedFixtures();

/** The root certificate that the fixtures' trusted signatures chain to. */
juce::File signedFixturesCa();

/** Runs a command line to its end (at most a minute); answers its exit code, -1 when it did not run. */
int runCommand (const juce::StringArray& arguments, juce::String* output = nullptr);
} // namespace testenv
