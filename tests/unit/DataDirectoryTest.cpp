/*
 * Checks where the application's data folder resolves and that it exists after the call.
 * getDataDirectory follows XDG_DATA_HOME, while dataDirectoryFor takes an optional local base path
 * and a roaming fallback folder and appends the vendor and product folders. The cases cover an
 * unusable environment value, an existing folder, an empty or absent local base, a base that is a
 * file, sub-folders, and eight threads creating the same folder at once.
 */
#include "services/DataDirectory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

using testenv::TempFolder;

TEST (DataDirectory, LiesInTheLocalDataFolderAndIsCreated)
{
    // The expected path is built from the same variable the code under test reads, so the test
    // holds for whatever value the environment supplies.
    const auto expected = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                              .getChildFile ("VANTO/Plug Dock");
    const auto folder = dock::getDataDirectory();
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());
}

#ifndef _WIN32 // environment bytes that are not UTF-8: a Linux matter
TEST (DataDirectory, XdgDataHomeInBytesThatAreNotUtf8CountsAsUnset)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto expected = testenv::fakeHome().getChildFile (".local/share/VANTO/Plug Dock");

    // Each string holds a byte that is not valid UTF-8, so the answer must equal the path under
    // the fake home, as if the variable were unset.
    for (auto bytes : { "/tmp/\xc0irssecoco", "/tmp/\x80", "/tmp/\xe0" "a", "/tmp/\xf0" "a", "/tmp/caf\xe9" })
    {
        setenv ("XDG_DATA_HOME", bytes, 1);
        EXPECT_EQ (dock::getDataDirectory(), expected) << bytes;
    }
    // The saved value is restored first, so the final check shows the fallback came from the bad
    // bytes.
    setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
    EXPECT_NE (dock::getDataDirectory(), expected);
}
#endif

TEST (DataDirectory, ExistingFolderComesBackUnchanged)
{
    TempFolder temp;
    auto existing = temp / "local/VANTO/Plug Dock";
    existing.getChildFile ("keep.txt").create();
    existing.getChildFile ("keep.txt").replaceWithText ("x");

    const auto folder = dock::dataDirectoryFor ((temp / "local").getFullPathName(), temp / "roaming");
    EXPECT_EQ (folder, existing);
    EXPECT_EQ (folder.getChildFile ("keep.txt").loadFileAsString(), "x");
    // With a usable local base, the roaming folder is not even created.
    EXPECT_FALSE ((temp / "roaming").exists());
}

TEST (DataDirectory, EmptyOrMissingLocalAnswerFallsBackToRoaming)
{
    TempFolder temp;
    for (auto local : { std::optional<juce::String> (juce::String()), std::optional<juce::String>() })
    {
        const auto folder = dock::dataDirectoryFor (local, temp / "roaming");
        EXPECT_EQ (folder, temp / "roaming/VANTO/Plug Dock");
        EXPECT_TRUE (folder.isDirectory());
    }
}

TEST (DataDirectory, FolderThatCannotBeCreatedStillYieldsItsPath)
{
    TempFolder temp;
    (temp / "blocked").replaceWithText ("a file where the base folder should be");

    // The base is a regular file, so creation fails, but the path is still returned.
    const auto folder = dock::dataDirectoryFor ((temp / "blocked").getFullPathName(), {});
    EXPECT_EQ (folder, temp / "blocked/VANTO/Plug Dock");
    EXPECT_FALSE (folder.exists());
}

TEST (DataDirectory, SubFoldersAreCreatedOnDemand)
{
    const auto logs = dock::getDataSubDirectory (dock::dataNames::logs);
    EXPECT_EQ (logs, dock::getDataDirectory().getChildFile ("logs"));
    EXPECT_TRUE (logs.isDirectory());
}

TEST (DataDirectory, ConcurrentCallersGetOneFolder)
{
    TempFolder temp;
    juce::File results[8];
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&, i] { results[i] = dock::dataDirectoryFor ((temp / "base").getFullPathName(), {}); });
    for (auto& t : threads)
        t.join();

    for (auto& r : results)
        EXPECT_EQ (r, results[0]);
    EXPECT_TRUE (results[0].isDirectory());
    EXPECT_EQ ((temp / "base/VANTO").getNumberOfChildFiles (juce::File::findDirectories), 1);
}
