#include "tests/support/SignedFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace testenv
{
int runCommand (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    const auto text = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        return -1;
    }
    if (output != nullptr)
        *output = text;
    return (int) process.getExitCode();
}

namespace
{
    // Under run-isolated.sh the fixtures are made once per run, in its per-run folder, and shared
    // by the test processes; otherwise each process makes its own.
    juce::File fixturesFolder()
    {
        const auto runFolder = juce::SystemStats::getEnvironmentVariable ("PLUGDOCK_TEST_TLS_DIR", {});
        if (runFolder.isNotEmpty() && juce::File::isAbsolutePath (runFolder))
            return juce::File (runFolder).getChildFile ("signed-fixtures");

        static TempFolder ownFolder;
        return ownFolder.folder;
    }
} // namespace

const juce::File& signedFixtures()
{
    static const juce::File folder = fixturesFolder();
    static const bool made = [] {
        const auto script = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/support/make-signed-fixtures.sh");
        juce::String output;
        const int code = runCommand ({ "bash", script.getFullPathName(), folder.getFullPathName() }, &output);
        if (code != 0)
            ADD_FAILURE() << "make-signed-fixtures.sh failed (" << code << "): " << output;
        return code == 0;
    }();

    if (! made)
        ADD_FAILURE() << "no signed fixtures";
    return folder;
}

juce::File signedFixturesCa()
{
    return signedFixtures().getChildFile ("ca/ca.crt");
}
} // namespace testenv
