// The per-user single-instance lock on Linux: one holder per lock file, a released lock can be
// taken again, a lock file that cannot be used is told apart from one another copy holds, and a
// program started while it is held (a browser that lives on) never keeps it.
#include "platform/InstanceLock.h"
#include "platform/UrlLauncher.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/ScratchVolume.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace
{
using Outcome = platform::InstanceLock::Outcome;

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

Outcome outcomeOf (platform::InstanceLock& lock, const juce::File& file)
{
    return lock.tryAcquire (pathOf (file)).outcome;
}
} // namespace

TEST (InstanceLock, OneHolderPerLockFile)
{
    testenv::TempFolder temp;
    const auto mine = temp / "juceAppLock_VANTO Plugdock";
    const auto otherUsers = (temp / "other").getChildFile ("juceAppLock_VANTO Plugdock");
    (temp / "other").createDirectory();

    ASSERT_TRUE (platform::InstanceLock::replacesFrameworkGuard());
    {
        platform::InstanceLock first;
        ASSERT_EQ (outcomeOf (first, mine), Outcome::taken);
        EXPECT_EQ (outcomeOf (first, mine), Outcome::taken) << "the holder keeps it";

        platform::InstanceLock second;
        const auto attempt = second.tryAcquire (pathOf (mine));
        EXPECT_EQ (attempt.outcome, Outcome::heldElsewhere) << "a second copy of the same user";
        EXPECT_EQ (attempt.problem, "");
        EXPECT_NE (std::system (("flock -n '" + pathOf (mine) + "' true").c_str()), 0) << "another process sees it held";

        platform::InstanceLock elsewhere;
        EXPECT_EQ (outcomeOf (elsewhere, otherUsers), Outcome::taken) << "another user's lock is another file";
    }

    platform::InstanceLock again;
    EXPECT_EQ (outcomeOf (again, mine), Outcome::taken) << "released with its holder";
}

TEST (InstanceLock, ALockFileThatCannotBeUsedIsToldApartFromAHeldOne)
{
    testenv::TempFolder temp;
    const auto target = temp / "target";
    ASSERT_TRUE (target.replaceWithText ("x"));

    struct Row
    {
        const char* name;
        std::function<juce::File()> makeLockFile;
        const char* problem;
    };

    const Row rows[] = {
        { "its folder is missing", [&] { return (temp / "missing-folder").getChildFile ("lock"); }, "No such file or directory" },
        { "a folder in its place", [&] { (temp / "folder-lock").createDirectory(); return temp / "folder-lock"; }, "Is a directory" },
        { "a dangling link in its place", [&] {
              (temp / "nowhere").createSymbolicLink (temp / "dangling-lock", true);
              return temp / "dangling-lock"; }, "Too many levels of symbolic links" },
        { "a link to a file in its place", [&] {
              target.createSymbolicLink (temp / "linked-lock", true);
              return temp / "linked-lock"; }, "Too many levels of symbolic links" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        platform::InstanceLock lock;
        const auto attempt = lock.tryAcquire (pathOf (row.makeLockFile()));
        EXPECT_EQ (attempt.outcome, Outcome::unusable);
        EXPECT_EQ (attempt.problem, row.problem);
    }

    EXPECT_EQ (target.loadFileAsString(), "x") << "a link was followed";
}

TEST (InstanceLock, ALockFileOnAReadOnlyDiskCannotBeUsed)
{
    testenv::TempFolder temp;
    const auto folder = temp / "data";
    testenv::ScratchVolume volume (folder, 64);
    if (! volume.isAvailable())
    {
        GTEST_SKIP() << volume.getProblem();
    }
    ASSERT_TRUE (volume.isMounted()) << volume.getProblem();
    ASSERT_TRUE (volume.makeReadOnly()) << volume.getProblem();

    platform::InstanceLock lock;
    const auto attempt = lock.tryAcquire (pathOf (folder.getChildFile ("juceAppLock_VANTO Plugdock")));
    EXPECT_EQ (attempt.outcome, Outcome::unusable);
    EXPECT_EQ (attempt.problem, "Read-only file system");
}

TEST (InstanceLock, ProgramsStartedWhileItIsHeldDoNotKeepIt)
{
    testenv::TempFolder temp;
    const auto lock = pathOf (temp / "lock");
    const auto release = temp / "release";
    const auto pidFile = temp / "pid";
    ASSERT_EQ (std::system (("mkfifo '" + release.getFullPathName() + "'").toRawUTF8()), 0);
    testenv::writeScript (temp.folder.getChildFile ("bin/xdg-open"),
                          testenv::pidLine (pidFile) + "read line < '" + release.getFullPathName() + "'\n");

    {
        platform::InstanceLock held;
        ASSERT_EQ (held.tryAcquire (lock).outcome, Outcome::taken);
        testenv::FirstInPath path (temp / "bin");
        ASSERT_TRUE (platform::openWebAddress ("https://www.example/"));
        ASSERT_TRUE (testenv::waitForFile (pidFile, 30000));
    }

    // The opener still runs; the program has ended its hold.
    const auto pid = testenv::pidWritten (pidFile);
    EXPECT_TRUE (testenv::processExists (pid));
    platform::InstanceLock next;
    EXPECT_EQ (next.tryAcquire (lock).outcome, Outcome::taken) << "the started program kept the lock";

    std::ofstream (release.getFullPathName().toStdString()) << "go\n";
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000));
}
