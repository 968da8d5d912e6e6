/*
 * Builds the signed test data by running external scripts, and exposes runCommand for the other
 * helpers. signedFixtures runs make-signed-fixtures.sh at most once per process, into a folder
 * chosen by fixturesFolder; signedFixturesCa points into that folder. signedInstaller and
 * unsignedInstaller share installerFile. On Windows it only locates prebuilt files; elsewhere it
 * builds each payload size once per process with make-test-pe.py and then sign-with-vanto.sh.
 * Failures are reported to the running gtest test, but a path is still returned.
 */
#include "tests/support/SignedFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace testenv
{
// Returns -1 if the command cannot start or has not finished within 60 s (it is then killed).
// Standard output and standard error are captured together.
int runCommand (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    // All output is read before waiting, and reading ends when the child closes its output.
    const auto text = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        return -1;
    }
    // output is filled only when the command finished in time.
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
        // A relative or empty value is ignored, and the process falls back to its own folder.
        if (runFolder.isNotEmpty() && juce::File::isAbsolutePath (runFolder))
            return juce::File (runFolder).getChildFile ("signed-fixtures");

        // A function-local static, so the folder is made once and lasts for the whole process.
        static TempFolder ownFolder;
        return ownFolder.folder;
    }
} // namespace

const juce::File& signedFixtures()
{
    // Both statics are set up only once, on the first call; the initializer that runs the script
    // is never run again.
    static const juce::File folder = fixturesFolder();
    static const bool made = [] {
        const auto script = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/support/make-signed-fixtures.sh");
        juce::String output;
        const int code = runCommand ({ "bash", script.getFullPathName(), folder.getFullPathName() }, &output);
        // The failure is charged to whichever test first asks for the fixtures.
        if (code != 0)
            ADD_FAILURE() << "make-signed-fixtures.sh failed (" << code << "): " << output;
        return code == 0;
    }();

    // Every later call in the same process reports again, so each test that relies on the fixtures
    // fails too.
    if (! made)
        ADD_FAILURE() << "no signed fixtures";
    return folder;
}

namespace
{
    juce::File installerFile (int payloadBytes, bool signedAsVanto)
    {
        // Payload size 4096 and signed gives "signed-4096.exe".
        const auto name = juce::String (signedAsVanto ? "signed-" : "unsigned-") + juce::String (payloadBytes) + ".exe";

       #if JUCE_WINDOWS
        const auto folder = juce::SystemStats::getEnvironmentVariable ("PLUGDOCK_TEST_INSTALLERS", {});
        const auto file = juce::File (folder).getChildFile (name);
        // A missing file is reported, but the path is still returned.
        if (folder.isEmpty() || ! file.existsAsFile())
            ADD_FAILURE() << "no " << name << " in PLUGDOCK_TEST_INSTALLERS (\"" << folder
                          << "\"): tests/windows/make-test-installers.sh makes it before the Wine run";
        return file;
       #else
        static TempFolder folder;
        // Records each payload size's outcome, so a size is built once per process. A failed build
        // is stored as false and not retried.
        static std::map<int, bool> made;
        const auto unsignedFile = folder / ("unsigned-" + juce::String (payloadBytes) + ".exe");
        const auto signedFile = folder / ("signed-" + juce::String (payloadBytes) + ".exe");

        if (made.count (payloadBytes) == 0)
        {
            const auto support = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/support");
            juce::String output;
            const auto madeUnsigned = runCommand ({ "python3", support.getChildFile ("make-test-pe.py").getFullPathName(), "pe32plus",
                                                    unsignedFile.getFullPathName(), juce::String (payloadBytes) }, &output) == 0;
            EXPECT_TRUE (madeUnsigned) << output;
            // Signing starts from the unsigned file, so it runs only when that file was made.
            const auto madeSigned = madeUnsigned
                                    && runCommand ({ "bash", support.getChildFile ("sign-with-vanto.sh").getFullPathName(),
                                                     unsignedFile.getFullPathName(), signedFile.getFullPathName() }, &output) == 0;
            EXPECT_TRUE (madeSigned) << output;
            made[payloadBytes] = madeSigned;
        }
        // The path is returned even when building failed.
        return signedAsVanto ? signedFile : unsignedFile;
       #endif
    }
} // namespace

juce::File signedInstaller (int payloadBytes)
{
    return installerFile (payloadBytes, true);
}

juce::File unsignedInstaller (int payloadBytes)
{
    return installerFile (payloadBytes, false);
}

juce::File signedFixturesCa()
{
    // The CA certificate made by make-signed-fixtures.sh, at ca/ca.crt inside the fixtures folder.
    return signedFixtures().getChildFile ("ca/ca.crt");
}
} // namespace testenv
