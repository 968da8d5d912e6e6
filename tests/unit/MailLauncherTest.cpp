// The Linux mail launcher with stand-in openers first in PATH, so no mail program starts.
#include "platform/MailLauncher.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

namespace
{
/** Puts only this folder in PATH for the test's life. */
struct OnlyInPath
{
    explicit OnlyInPath (const juce::File& folder) : saved (std::getenv ("PATH"))
    {
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~OnlyInPath() { setenv ("PATH", saved.toRawUTF8(), 1); }
    juce::String saved;
};

/** An opener script that records its arguments, one a line, and ends with the given status. */
void writeOpener (const juce::File& file, const juce::File& record, int status)
{
    ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                       + "'; done\nexit " + juce::String (status) + "\n", false, false, "\n"));
    ASSERT_TRUE (file.setExecutePermission (true));
}

const std::string address = "mailto:support@vanto-audio.com?subject=VANTO%20Plugdock%201.0.0%20(Linux;$(touch x))";
} // namespace

TEST (MailLauncher, TheAddressGoesToTheDesktopsOpenerAsOneArgument)
{
    struct Row
    {
        const char* name;
        bool withEmail;
        int emailStatus;
        bool withOpen;
        bool accepted;
        const char* recordedBy;
    };

    for (const auto& row : { Row { "xdg-email takes it", true, 0, true, true, "email" },
                             Row { "xdg-email refuses it", true, 3, true, false, "email" },
                             Row { "only xdg-open", false, 0, true, true, "open" },
                             Row { "no opener at all", false, 0, false, false, "" } })
    {
        SCOPED_TRACE (row.name);
        testenv::TempFolder temp;
        const auto bin = temp / "bin";
        bin.createDirectory();
        if (row.withEmail)
            writeOpener (bin.getChildFile ("xdg-email"), temp / "email", row.emailStatus);
        if (row.withOpen)
            writeOpener (bin.getChildFile ("xdg-open"), temp / "open", 0);

        bool accepted = false;
        {
            OnlyInPath path (bin);
            accepted = platform::openMailAddress (address);
        }

        EXPECT_EQ (accepted, row.accepted);
        for (const auto* opener : { "email", "open" })
            EXPECT_EQ ((temp / opener).loadFileAsString(), juce::String (opener) == row.recordedBy ? juce::String (address) + "\n" : "");
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
    }
}

TEST (MailLauncher, AnOpenerThatStaysOpenIsNotWaitedForAndIsReapedWhenItEnds)
{
    testenv::TempFolder temp;
    const auto bin = temp / "bin";
    const auto release = temp / "release";
    const auto pidFile = temp / "pid";
    ASSERT_EQ (std::system (("mkfifo '" + release.getFullPathName() + "'").toRawUTF8()), 0);
    // Stays until the test writes to the fifo, as a mail program in xdg-email's foreground does.
    testenv::writeScript (bin.getChildFile ("xdg-email"),
                          testenv::pidLine (pidFile) + "read line < '" + release.getFullPathName() + "'\nexit 0\n");

    testenv::FirstInPath path (bin);
    auto call = std::async (std::launch::async, [] { return platform::openMailAddress (address); });
    const auto returned = call.wait_for (std::chrono::seconds (60)) == std::future_status::ready;

    ASSERT_TRUE (testenv::waitForFile (pidFile, 30000));
    const auto pid = testenv::pidWritten (pidFile);
    const auto stillRunning = testenv::processExists (pid);
    std::ofstream (release.getFullPathName().toStdString()) << "go\n";

    ASSERT_TRUE (returned) << "the call waited for the mail program";
    EXPECT_TRUE (call.get());
    EXPECT_TRUE (stillRunning);
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000)) << "the mail program was left a zombie";
}
