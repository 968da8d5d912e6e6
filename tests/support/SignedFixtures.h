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

/** A Windows program with a payload of this many bytes, as an installer job downloads it: the copy
    signed as "VANTO GmbH" by the run's test authority, or the unsigned original. Made once per size
    and test process by make-test-pe.py and sign-with-vanto.sh; a test program under Wine, which
    cannot start those, takes them from the folder PLUGDOCK_TEST_INSTALLERS names, made before the
    run by tests/windows/make-test-installers.sh (which lists the sizes). Fails the calling test when
    they cannot be had. */
juce::File signedInstaller (int payloadBytes);
juce::File unsignedInstaller (int payloadBytes);

/** Runs a command line to its end (at most a minute); answers its exit code, -1 when it did not run. */
int runCommand (const juce::StringArray& arguments, juce::String* output = nullptr);
} // namespace testenv
