// The Linux mail launcher with stand-in openers first in PATH, so no mail program starts. Nobody's
// thread waits for an opener: the verdict comes when the opener ends or its bound passes.
#include "app/Launchers.h"
#include "platform/MailLauncher.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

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

/** The verdicts a launcher reports, from whichever thread it reports them on. */
class Verdicts
{
public:
    platform::MailLauncher::Verdict callback()
    {
        return [this] (bool taken)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
            last = taken;
            changed.notify_all();
        };
    }

    /** The first verdict, waiting for it at most 30 s; nothing when none came. */
    std::optional<bool> wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait_for (lock, std::chrono::seconds (30), [this] { return count > 0; });
        return last;
    }

    int reported()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    std::optional<bool> last;
};

/** An opener script that records its arguments, one a line, and ends with the given status. */
void writeOpener (const juce::File& file, const juce::File& record, int status)
{
    ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                       + "'; done\nexit " + juce::String (status) + "\n", false, false, "\n"));
    ASSERT_TRUE (file.setExecutePermission (true));
}

/** An xdg-email that writes its pid and stays until the test writes a status to the fifo "release",
    as a mail program in xdg-email's foreground does; it then ends with that status. */
struct OpenerThatStays
{
    OpenerThatStays()
    {
        EXPECT_EQ (std::system (("mkfifo '" + release.getFullPathName() + "'").toRawUTF8()), 0);
        testenv::writeScript (bin.getChildFile ("xdg-email"),
                              testenv::pidLine (pidFile) + "read status < '" + release.getFullPathName() + "'\nexit $status\n");
    }

    /** The opener's process id, once it has started (0 when it did not within 30 s). */
    int pid() const { return testenv::waitForFile (pidFile, 30000) ? testenv::pidWritten (pidFile) : 0; }

    void end (int status) const { std::ofstream (release.getFullPathName().toStdString()) << status << "\n"; }

    testenv::TempFolder temp;
    juce::File bin = temp / "bin", release = temp / "release", pidFile = temp / "pid";
};

const std::string address = "mailto:support@vanto-audio.com?subject=VANTO%20Plugdock%201.0.0%20(Linux;$(touch x))";

// Long enough that only the opener's own end gives the verdict.
constexpr int neverPasses = 600000;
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

        Verdicts verdicts;
        {
            platform::MailLauncher launcher (neverPasses);
            OnlyInPath path (bin);
            launcher.open (address, verdicts.callback());
            EXPECT_EQ (verdicts.wait(), row.accepted);
        }

        EXPECT_EQ (verdicts.reported(), 1);
        for (const auto* opener : { "email", "open" })
            EXPECT_EQ ((temp / opener).loadFileAsString(), juce::String (opener) == row.recordedBy ? juce::String (address) + "\n" : "");
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
    }
}

TEST (MailLauncher, OpenReturnsBeforeTheOpenerEndsAndTheVerdictFollowsItsEnd)
{
    for (const int status : { 0, 3 })
    {
        SCOPED_TRACE ("ends with " + juce::String (status));
        OpenerThatStays opener;
        testenv::FirstInPath path (opener.bin);
        Verdicts verdicts;
        platform::MailLauncher launcher (neverPasses);

        launcher.open (address, verdicts.callback());
        const auto pid = opener.pid();
        ASSERT_GT (pid, 0);
        EXPECT_EQ (verdicts.reported(), 0) << "a verdict before the opener ended";

        opener.end (status);
        EXPECT_EQ (verdicts.wait(), status == 0);
        EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000)) << "the opener was left a zombie";
    }
}

TEST (MailLauncher, AnOpenerStillRunningAfterTheBoundHasTakenTheAddressAndIsReapedWhenItEnds)
{
    OpenerThatStays opener;
    testenv::FirstInPath path (opener.bin);
    Verdicts verdicts;
    platform::MailLauncher launcher (0);

    launcher.open (address, verdicts.callback());
    EXPECT_EQ (verdicts.wait(), true);
    const auto pid = opener.pid();
    ASSERT_GT (pid, 0);
    EXPECT_TRUE (testenv::processExists (pid)) << "the opener did not stay";

    opener.end (0);
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000)) << "the opener was left a zombie";
    EXPECT_EQ (verdicts.reported(), 1);
}

TEST (MailLauncher, ALauncherThatGoesReportsNothingMoreAndWaitsForNoOpener)
{
    OpenerThatStays opener;
    testenv::FirstInPath path (opener.bin);
    Verdicts verdicts;

    {
        platform::MailLauncher launcher (neverPasses);
        launcher.open (address, verdicts.callback());
        ASSERT_GT (opener.pid(), 0);
    }

    const auto pid = opener.pid();
    EXPECT_TRUE (testenv::processExists (pid));
    EXPECT_EQ (verdicts.reported(), 0);

    opener.end (3);
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000)) << "the opener was left a zombie";
    EXPECT_EQ (verdicts.reported(), 0);
}

TEST (MailLauncher, TheProgramsLauncherBringsTheVerdictToTheMessageThread)
{
    OpenerThatStays opener;
    testenv::FirstInPath path (opener.bin);
    std::optional<bool> verdict;
    bool onMessageThread = false;

    Launchers::system().openMail (address, [&] (bool taken)
    {
        verdict = taken;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    EXPECT_FALSE (verdict.has_value()) << "answered inside the call";

    // The opener stays: it counts as taken once the bound has passed.
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return verdict.has_value(); }, 30000));
    EXPECT_EQ (verdict, true);
    EXPECT_TRUE (onMessageThread);

    const auto pid = opener.pid();
    EXPECT_TRUE (testenv::processExists (pid));
    opener.end (0);
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000)) << "the opener was left a zombie";
}
