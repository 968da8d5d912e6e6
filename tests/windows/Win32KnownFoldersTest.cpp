/*
 * Checks that the known-folder lookups find the local application data folder, the Downloads
 * folder and the user's profile folder. Each must be an absolute drive path, and Downloads must
 * lie inside the profile.
 */
#include "platform/AppDataFolder.h"
#include "platform/DownloadsFolder.h"

#include <gtest/gtest.h>

TEST (Win32KnownFolders, LocalApplicationDataFolder)
{
    const auto folder = platform::localAppDataFolder();
    EXPECT_TRUE (folder.has_value()) << "the known folder is found";
    // An absolute drive path here means at least four characters with a colon second, as in
    // "C:\X".
    EXPECT_TRUE (folder && folder->size() > 3 && (*folder)[1] == ':') << "it is an absolute drive path: " + folder.value_or ("");
    EXPECT_TRUE (folder && folder->find ("AppData\\Local") != std::string::npos) << "it is the local, not the roaming folder";
}

TEST (Win32KnownFolders, UsersDownloadsAndProfileFolders)
{
    const auto downloads = platform::knownDownloadsFolder();
    EXPECT_TRUE (downloads.has_value()) << "the known Downloads folder is found";
    EXPECT_TRUE (downloads && downloads->size() > 3 && (*downloads)[1] == ':') << "it is an absolute drive path: " + downloads.value_or ("");
    EXPECT_TRUE (downloads && downloads->find ("Downloads") != std::string::npos) << "it names the Downloads folder";

    const auto profile = platform::userProfileFolder();
    EXPECT_TRUE (profile.has_value()) << "the profile folder is found";
    EXPECT_TRUE (profile && profile->size() > 3 && (*profile)[1] == ':') << "it is an absolute drive path: " + profile.value_or ("");
    EXPECT_TRUE (profile && downloads && downloads->compare (0, profile->size(), *profile) == 0)
        << "the Downloads folder lies in the profile folder";
}
