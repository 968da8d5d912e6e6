// "openUrl" through the system's own launcher, with a stand-in xdg-open first in PATH: hostile
// addresses reach the opener unchanged as its one argument, and no shell ever reads them.
#include "app/NativeFunctions.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// For each hostile address, a fresh recording xdg-open is placed first in PATH. Its record must
// hold exactly that address as its one argument. The marker files must never appear, as they would
// if a shell interpreted the quotes, $(), backticks, separators, newlines or redirections.
TEST (UrlLauncher, HostileAddressesReachTheOpenerUnchangedAsItsOnlyArgument)
{
    testenv::TempFolder temp;
    const auto marker = temp / "M";
    const auto m = marker.getFullPathName();

    const juce::StringArray addresses {
        "https://www.example/x\";touch " + m + ";true \"",
        "https://www.example/$(touch " + m + ")",
        "https://www.example/`touch " + m + "`",
        "https://www.example/a b;touch " + m + "&touch " + m + "2",
        "https://www.example/x' ; touch " + m + " ; echo '",
        "https://www.example/x\ntouch " + m + "\n",
        "https://www.example/x|touch " + m + ">" + m + "3 <" + m + " \\ \"$HOME\" ${IFS} * ~",
        "https://www.vanto-audio.com/shop?x=1&y=%20z#frag",
    };

    // Each address gets its own bin folder, record and pid file, so one run's output cannot
    // satisfy the next run's wait.
    for (int i = 0; i < addresses.size(); ++i)
    {
        SCOPED_TRACE (addresses[i]);
        const auto bin = temp / ("bin" + juce::String (i));
        const auto record = temp / ("record" + juce::String (i));
        const auto pidFile = temp / ("pid" + juce::String (i));
        testenv::writeScript (bin.getChildFile ("xdg-open"), testenv::recordingBody (record, pidFile));

        {
            testenv::FirstInPath path (bin);
            // openUrlNative answers true once the opener has been started. The opener runs on its
            // own, so the record is waited for afterwards.
            EXPECT_EQ (NativeFunctions::openUrlNative ({ juce::var (addresses[i]) }), juce::var (true));
        }

        ASSERT_TRUE (testenv::waitForFile (record, 30000)) << "the opener was not started";
        EXPECT_EQ (testenv::bytesOf (record), testenv::expectedRecord ({ addresses[i] }));
        // The pid the script wrote must be reaped within 30 seconds, so the launcher has to
        // collect its child rather than leave it a zombie.
        EXPECT_TRUE (testenv::waitUntilReaped (testenv::pidWritten (pidFile), 30000)) << "the opener was left a zombie";
    }

    for (const auto* suffix : { "", "2", "3" })
        EXPECT_FALSE ((temp / (juce::String ("M") + suffix)).exists()) << "a command inside an address ran";
}

TEST (UrlLauncher, OnlyHttpsAddressesReachTheOpener)
{
    testenv::TempFolder temp;
    const auto bin = temp / "bin";
    testenv::writeScript (bin.getChildFile ("xdg-open"), testenv::recordingBody (temp / "record", temp / "pid"));

    {
        testenv::FirstInPath path (bin);
        for (const auto* address : { "http://www.example/", "HTTPS://www.example/", " https://www.example/",
                                     "javascript:alert(1)", "file:///etc/passwd", "" })
            EXPECT_EQ (NativeFunctions::openUrlNative ({ juce::var (address) }), juce::var (false)) << address;
        EXPECT_EQ (NativeFunctions::openUrlNative ({}), juce::var (false));

        // A marker call that is opened: everything before it was refused without starting anything.
        EXPECT_EQ (NativeFunctions::openUrlNative ({ juce::var ("https://www.example/last") }), juce::var (true));
    }

    ASSERT_TRUE (testenv::waitForFile (temp / "record", 30000));
    EXPECT_EQ (testenv::bytesOf (temp / "record"), testenv::expectedRecord ({ "https://www.example/last" }));
}
