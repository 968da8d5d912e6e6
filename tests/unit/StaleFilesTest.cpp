/*
 * Unit tests for the clean-up routines that run over the program's folders: removing installers
 * from the update folder, emptying the download staging folder, and deleting what interrupted file
 * writes left behind. Each test builds a small tree with touch inside a fresh temporary folder,
 * runs one routine once, then checks by listing or by existence which names survived. Together
 * they fix which name patterns count as leftovers, which subfolders are left alone, and that
 * missing or empty folder arguments are handled without error.
 */
#include "app/StaleFiles.h"
#include "services/UpdateDelivery.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
// Creates the parent folders first because replaceWithText does not, then writes one byte so the
// file really exists; a failing ASSERT_TRUE here returns from this helper only, not from the
// calling test.
void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("x"));
}

// Lists direct children only (the false means no recursion), files and folders alike, and sorts
// case-sensitively so a comparison with a fixed StringArray does not depend on the file system's
// listing order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}
} // namespace

// Installers directly in the update folder go whatever the case of their extension ("Setup.EXE")
// and even when hidden, while a text file, the subfolder and the installer inside that subfolder
// all stay.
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

// Every plain file in the staging folder goes, finished or partial alike, but a subfolder and the
// partial file inside it are kept.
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

// A staging folder that does not exist is created by the purge rather than treated as an error.
TEST (StaleFiles, MissingStagingFolderIsCreated)
{
    TempFolder temp;
    StaleFiles::purgeStagingFolder (temp / "downloads");
    EXPECT_TRUE ((temp / "downloads").isDirectory());
}

// Pins down the leftover patterns: a dot, the target's name, a tag with exactly sixteen lowercase
// hex digits and ".tmp", in the data folder and its subfolders; and in the data folder only, names
// with "_temp" and hex digits placed before the extension.
TEST (StaleFiles, BrokenOffWritesLeaveNothingBehindAndNothingElseGoes)
{
    TempFolder temp;
    const auto data = temp / "VANTO/Plug Dock";
    const auto downloads = temp / "Downloads";
    const char* const removed[] = {
        ".registry-cache.json.vanto-0123456789abcdef.tmp", // this program's replacement
        ".dismissed-notices.json.vanto-fedcba9876543210.tmp",
        "logs/.manager.log.vanto-00000000000000ff.tmp",
        "mascots/.zirplon.svg.vanto-0123456789abcdef.tmp",
        "banners/.spring-sale.svg.vanto-0123456789abcdef.tmp",
        "update/.Plug-Dock-setup.exe.vanto-0123456789abcdef.tmp",
        ".registry-cache_temp1a2b3c4d.json",               // JUCE's replacement, in earlier builds
        ".dismissed-notices_temp9.json",
        "mascots/.zirplon_tempabc.mjs",
        "logs/manager_temp5e6f.log",                       // JUCE's log trim
    };
    // Near misses that must survive: a tag with four digits, "_temp" followed by no digits or by
    // non-hex letters, a tag with no target name before it, ordinary dot files, a visible "_temp"
    // file, and a pattern match inside one subfolder that is left alone.
    const char* const kept[] = {
        "registry-cache.json", "dismissed-notices.json", "logs/manager.log", "mascots/zirplon.svg",
        "mascots/x_tempab.svg",                            // a product's own file whose name looks like one
        "mascots/.zirplon.svg.vanto-0123.tmp",             // not this program's pattern
        ".notes", "notes.tmp", ".x.tmp", ".vanto-0123456789abcdef.tmp", ".registry-cache_temp.json",
        ".registry-cache_tempxyz.json", "WebView2/.cache.vanto-0123456789abcdef.tmp",
    };
    const char* const removedFromDownloads[] = { ".Bromvex-setup.exe.vanto-0123456789abcdef.tmp" };
    // In the downloads folder only the program's own tag pattern counts, with lowercase hex and at
    // the top level; the "_temp" forms removed from the data folder are kept here, as are a
    // shorter tag and a match inside a subfolder.
    const char* const keptInDownloads[] = {
        "Bromvex-setup.exe", ".Bromvex-setup.exe.1a2b3c.tmp", ".report_temp1a.txt", "manager_temp5e6f.log",
        ".Bromvex-setup.exe.vanto-FEDCBA9876543210.tmp", "sub/.Bromvex-setup.exe.vanto-0123456789abcdef.tmp",
    };
    for (const auto* name : removed)
        touch (data.getChildFile (name));
    for (const auto* name : kept)
        touch (data.getChildFile (name));
    for (const auto* name : removedFromDownloads)
        touch (downloads.getChildFile (name));
    for (const auto* name : keptInDownloads)
        touch (downloads.getChildFile (name));

    // One call clears both folders, each by its own set of patterns.
    StaleFiles::removeBrokenOffWrites (data, downloads);

    for (const auto* name : removed)
        EXPECT_FALSE (data.getChildFile (name).exists()) << name;
    for (const auto* name : kept)
        EXPECT_TRUE (data.getChildFile (name).existsAsFile()) << name;
    for (const auto* name : removedFromDownloads)
        EXPECT_FALSE (downloads.getChildFile (name).exists()) << name;
    for (const auto* name : keptInDownloads)
        EXPECT_TRUE (downloads.getChildFile (name).existsAsFile()) << name;
}

// An empty juce::File for either folder is accepted, and folders that do not exist are neither
// created nor reported, unlike purgeStagingFolder.
TEST (StaleFiles, NoDownloadsFolderAndMissingFoldersAreNothingToClear)
{
    TempFolder temp;
    StaleFiles::removeBrokenOffWrites (temp / "missing", juce::File());
    StaleFiles::removeBrokenOffWrites (juce::File(), temp / "missing too");
    EXPECT_FALSE ((temp / "missing").exists());
    EXPECT_FALSE ((temp / "missing too").exists());
}
