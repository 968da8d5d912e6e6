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

const juce::File& signedFixtures()
{
    static TempFolder folder;
    static const bool made = [] {
        const auto script = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/support/make-signed-fixtures.sh");
        juce::String output;
        const int code = runCommand ({ "bash", script.getFullPathName(), folder.folder.getFullPathName() }, &output);
        if (code != 0)
            ADD_FAILURE() << "make-signed-fixtures.sh failed (" << code << "): " << output;
        return code == 0;
    }();

    if (! made)
        ADD_FAILURE() << "no signed fixtures";
    return folder.folder;
}

juce::File signedFixturesCa()
{
    return signedFixtures().getChildFile ("ca/ca.crt");
}
} // namespace testenv
