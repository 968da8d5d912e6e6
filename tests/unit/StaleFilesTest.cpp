#include "app/StaleFiles.h"
#include "services/UpdateDelivery.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("x"));
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (StaleFiles, UpdateFolderLosesOnlyItsInstallers)
{
    TempFolder temp;
    const auto update = temp / "update";
    for (const char* name : { "Setup.EXE", "old.pkg", "notes.txt", ".hidden.exe", "sub/x.exe" })
        touch (update.getChildFile (name));

    dock::purgeUpdateFiles (update);

    EXPECT_EQ (namesIn (update), juce::StringArray ({ "notes.txt", "sub" }));
    EXPECT_TRUE (update.getChildFile ("sub/x.exe").existsAsFile());
}

TEST (StaleFiles, StagingFolderLosesEveryFileButKeepsSubFolders)
{
    TempFolder temp;
    const auto staging = temp / "downloads";
    for (const char* name : { "a.exe", "a.exe.part", "sub/keep.part" })
        touch (staging.getChildFile (name));

    StaleFiles::purgeStagingFolder (staging);

    EXPECT_EQ (namesIn (staging), juce::StringArray ({ "sub" }));
    EXPECT_TRUE (staging.getChildFile ("sub/keep.part").existsAsFile());
}

TEST (StaleFiles, MissingStagingFolderIsCreated)
{
    TempFolder temp;
    StaleFiles::purgeStagingFolder (temp / "downloads");
    EXPECT_TRUE ((temp / "downloads").isDirectory());
}
