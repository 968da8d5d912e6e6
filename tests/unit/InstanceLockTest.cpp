// The per-user single-instance lock on Linux: one holder per lock file, a released lock can be
// taken again, and a program started while it is held (a browser that lives on) never keeps it.
#include "platform/InstanceLock.h"
#include "platform/UrlLauncher.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace
{
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}
} // namespace

TEST (InstanceLock, OneHolderPerLockFile)
{
    testenv::TempFolder temp;
    const auto mine = pathOf (temp / "juceAppLock_VANTO Plugdock");
    const auto otherUsers = pathOf ((temp / "other").getChildFile ("juceAppLock_VANTO Plugdock"));
    (temp / "other").createDirectory();

    ASSERT_TRUE (platform::InstanceLock::replacesFrameworkGuard());
    {
        platform::InstanceLock first;
        ASSERT_TRUE (first.tryAcquire (mine));
        EXPECT_TRUE (first.tryAcquire (mine)) << "the holder keeps it";

        platform::InstanceLock second;
        EXPECT_FALSE (second.tryAcquire (mine)) << "a second copy of the same user";
        EXPECT_NE (std::system (("flock -n '" + mine + "' true").c_str()), 0) << "another process sees it held";

        platform::InstanceLock elsewhere;
        EXPECT_TRUE (elsewhere.tryAcquire (otherUsers)) << "another user's lock is another file";
    }

    platform::InstanceLock again;
    EXPECT_TRUE (again.tryAcquire (mine)) << "released with its holder";

    platform::InstanceLock nowhere;
    EXPECT_FALSE (nowhere.tryAcquire (pathOf ((temp / "missing-folder").getChildFile ("lock"))));
    EXPECT_FALSE (nowhere.tryAcquire (pathOf (temp.folder))) << "a folder is no lock file";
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
        ASSERT_TRUE (held.tryAcquire (lock));
        testenv::FirstInPath path (temp / "bin");
        ASSERT_TRUE (platform::openWebAddress ("https://www.example/"));
        ASSERT_TRUE (testenv::waitForFile (pidFile, 30000));
    }

    // The opener still runs; the program has ended its hold.
    const auto pid = testenv::pidWritten (pidFile);
    EXPECT_TRUE (testenv::processExists (pid));
    platform::InstanceLock next;
    EXPECT_TRUE (next.tryAcquire (lock)) << "the started program kept the lock";

    std::ofstream (release.getFullPathName().toStdString()) << "go\n";
    EXPECT_TRUE (testenv::waitUntilReaped (pid, 30000));
}
