/*
 * Tests for the update flow: how an offer's version, minimum and fields map to a status against a
 * running version of 1.0.0, where the update folder lives and which files a purge removes, how a
 * verified installer is copied into a Downloads folder, and which requests the self-updater
 * refuses before any download starts. The offer helper builds a complete offer, and individual
 * cases then strip one field from it. The delivery tests pass a lambda that records each file
 * handed to the reveal callback, so a test can tell whether a copy was shown and which one.
 */
#include "services/DataDirectory.h"
#include "services/SelfUpdater.h"
#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
 #include "tests/support/ScratchVolume.h"
#endif

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
// Builds an offer with every field filled, so a case that clears one field tests only that field.
// The digest is "ab" repeated 32 times, which gives 64 hex characters.
dock::AppUpdateInfo offer (const juce::String& version, const juce::String& minSupported = {})
{
    dock::AppUpdateInfo info;
    info.version = version;
    info.minSupported = minSupported;
    info.url = "https://downloads.example/update.exe";
    info.sha256 = juce::String::repeatedString ("ab", 32);
    info.filename = "PlugDockSetup.exe";
    return info;
}
} // namespace

TEST (UpdateStatus, Table)
{
    struct Row
    {
        dock::AppUpdateInfo offer;
        dock::UpdateStatus status;
        const char* why;
    };

    // These offers have one field cleared after construction, because the helper fills all of
    // them. The last one also has a minimum above 1.0.0, to show that a missing digest gives
    // unknown even when an update would otherwise be required.
    auto noDigest = offer ("2.0");
    noDigest.sha256 = {};
    auto noAddress = offer ("2.0");
    noAddress.url = {};
    auto noDigestRequired = offer ("9.0", "5.0");
    noDigestRequired.sha256 = {};

    using S = dock::UpdateStatus;
    // Each row is checked against the running version 1.0.0. For example, "1.0" must compare equal
    // to "1.0.0". A minimum of "1.0.1" makes the status required even though the offered "1.0.0"
    // is not newer.
    const Row rows[] = {
        { offer ("1.0.1"), S::available, "a newer version" },
        { offer ("1.0"), S::upToDate, "1.0 equals 1.0.0" },
        { offer ("1.0.0"), S::upToDate, "the same version" },
        { offer ("0.9"), S::upToDate, "an older offer" },
        { offer ("1.2", "1.1"), S::required, "below the minimum supported version" },
        { offer ("1.2", "1.0"), S::available, "at the minimum supported version" },
        { offer ("1.0.0", "1.0.1"), S::required, "required even when the offer is not newer" },
        { offer ("1.0.1", ""), S::available, "an empty minimum is never compared" },
        { noDigest, S::unknown, "no digest" },
        { noAddress, S::unknown, "no address" },
        { offer (""), S::unknown, "no version" },
        { noDigestRequired, S::unknown, "no digest, whatever its versions" },
        { dock::AppUpdateInfo(), S::unknown, "no offer" },
    };

    // row.why is streamed into the failure message, so a failing row names itself.
    for (const auto& row : rows)
        EXPECT_EQ (dock::getUpdateStatus ("1.0.0", row.offer), row.status) << row.why;
}

TEST (UpdateFolder, LiesInTheDataFolderAndIsCreated)
{
    const auto folder = dock::getUpdateDirectory();
    EXPECT_EQ (folder, dock::getDataDirectory().getChildFile ("update"));
    // Deleting the folder and then asking for it again checks that getUpdateDirectory recreates it
    // on a later call, not only on the first.
    folder.deleteRecursively();
    EXPECT_TRUE (dock::getUpdateDirectory().isDirectory());
}

TEST (UpdateFolder, PurgeDeletesInstallersOnlyAtTheTopLevel)
{
    TempFolder temp;
    // The names cover an upper-case extension (.EXE), a hidden file, a name ending in .exe.txt,
    // and installers one level down. The purge must leave the last three kinds alone.
    for (const auto* name : { "setup.EXE", "notes.pkg", "old.exe", ".hidden.exe", "readme.txt", "setup.exe.txt", "sub/inner.exe", "sub/inner.pkg" })
    {
        (temp / name).create();
        (temp / name).replaceWithText (name);
    }
    (temp / "folder.exe").createDirectory();

    // The directory named folder.exe must survive, so only files are candidates for purging.
    dock::purgeUpdateFiles (temp.folder);

    for (const auto* gone : { "setup.EXE", "notes.pkg", "old.exe", ".hidden.exe" })
        EXPECT_FALSE ((temp / gone).exists()) << gone;
    for (const auto* kept : { "readme.txt", "setup.exe.txt", "sub/inner.exe", "sub/inner.pkg" })
        EXPECT_TRUE ((temp / kept).existsAsFile()) << kept;
    EXPECT_TRUE ((temp / "folder.exe").isDirectory());

    // A folder that does not exist must be accepted quietly.
    dock::purgeUpdateFiles (temp / "missing"); // nothing there: nothing happens
}

TEST (UpdateFolder, PurgeOfTheUpdateFolderItself)
{
    // Runs against the real update folder, to show the purge also works on the folder
    // getUpdateDirectory returns. The folder is deleted at the end, so later tests find it freshly
    // created.
    const auto folder = dock::getUpdateDirectory();
    folder.getChildFile ("setup.EXE").replaceWithText ("x");
    folder.getChildFile ("notes.pkg").replaceWithText ("x");
    folder.getChildFile ("readme.txt").replaceWithText ("x");
    folder.getChildFile ("sub/file.exe").create();

    dock::purgeUpdateFiles (dock::getUpdateDirectory());

    EXPECT_FALSE (folder.getChildFile ("setup.EXE").exists());
    EXPECT_FALSE (folder.getChildFile ("notes.pkg").exists());
    EXPECT_TRUE (folder.getChildFile ("readme.txt").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sub/file.exe").existsAsFile());
    folder.deleteRecursively();
}

TEST (UpdateDelivery, CopiesIntoDownloadsReplacingASameNamedFile)
{
    TempFolder temp;
    const auto source = temp / "PlugDockSetup-1.1.0.exe";
    source.replaceWithText ("new installer");
    // deliverToDownloads is expected to find its Downloads folder under fakeHome. The older file
    // of the same name there must end up with the new contents.
    const auto downloads = testenv::fakeHome().getChildFile ("Downloads");
    downloads.getChildFile (source.getFileName()).create();
    downloads.getChildFile (source.getFileName()).replaceWithText ("an older file of the same name");

    juce::Array<juce::File> shown;
    ASSERT_TRUE (dock::deliverToDownloads (source, [&] (const juce::File& f) { shown.add (f); }));

    const auto copy = downloads.getChildFile (source.getFileName());
    EXPECT_EQ (copy.loadFileAsString(), "new installer");
    // The reveal callback must be called exactly once, with the copy in Downloads rather than with
    // the source.
    EXPECT_EQ (shown, juce::Array<juce::File> { copy });
    EXPECT_TRUE (source.existsAsFile()); // the verified file stays where it was
    copy.deleteFile();
}

TEST (UpdateDelivery, MissingFileIsNotDelivered)
{
    TempFolder temp;
    const auto downloads = testenv::fakeHome().getChildFile ("Downloads");
    downloads.createDirectory();
    bool shown = false;
    auto reveal = [&] (const juce::File&) { shown = true; };

    // A missing file, an empty File and a directory are each refused, and the reveal callback is
    // never called.
    EXPECT_FALSE (dock::deliverToDownloads (temp / "missing.exe", reveal));
    EXPECT_FALSE (dock::deliverToDownloads (juce::File(), reveal));
    EXPECT_FALSE (dock::deliverToDownloads (temp.folder, reveal));
    EXPECT_FALSE (shown);
    // A refusal must not remove the Downloads folder that already exists.
    EXPECT_TRUE (downloads.isDirectory());
}

TEST (UpdateDelivery, NoDownloadsFolderMeansNoCopy)
{
    TempFolder temp;
    const auto source = temp / "PlugDockSetup.exe";
    source.replaceWithText ("installer");
    bool shown = false;
    // An empty destination is refused, and the check below makes sure no copy landed at the
    // filesystem root instead.
    EXPECT_FALSE (dock::deliverToFolder (source, juce::File(), [&] (const juce::File&) { shown = true; }));
    EXPECT_FALSE (shown);
    EXPECT_FALSE (juce::File ("/PlugDockSetup.exe").exists());

    // The parent folders of this destination do not exist yet, so delivery has to create them
    // before copying.
    ASSERT_TRUE (dock::deliverToFolder (source, temp / "new/Downloads", [&] (const juce::File&) { shown = true; }));
    EXPECT_TRUE ((temp / "new/Downloads/PlugDockSetup.exe").existsAsFile()); // missing folders are made
    EXPECT_TRUE (shown);
}

#ifndef _WIN32
// Compiled only off Windows, because it needs a small scratch volume mounted over Downloads. It
// runs once with that volume full and once with it read-only.
TEST (UpdateDelivery, FailedCopyLeavesTheSameNamedFileAsItWas)
{
    TempFolder temp;
    const auto source = temp / "PlugDockSetup.exe";
    juce::MemoryBlock bytes (256 * 1024, true); // four times the room of the folder below
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    const juce::String ownText = "the user's own file of that name";

    for (const bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly ? "read-only Downloads" : "full Downloads");
        const auto downloads = temp / "Downloads";
        // The volume is mounted over the Downloads folder for one pass of the loop. If it cannot
        // be mounted on this machine, the whole test is skipped rather than failed.
        testenv::ScratchVolume volume (downloads, 64);
        if (! volume.isAvailable())
        {
            GTEST_SKIP() << volume.getProblem();
        }
        ASSERT_TRUE (volume.isMounted()) << volume.getProblem();
        const auto own = downloads.getChildFile (source.getFileName());
        ASSERT_TRUE (own.replaceWithText (ownText));
        if (readOnly)
        {
            ASSERT_TRUE (volume.makeReadOnly()) << volume.getProblem();
        }

        bool shown = false;
        EXPECT_FALSE (dock::deliverToFolder (source, downloads, [&] (const juce::File&) { shown = true; }));
        EXPECT_FALSE (shown);
        EXPECT_EQ (own.loadFileAsString(), ownText);
        // Exactly one entry means the user's file is still there and no partial copy was left
        // beside it.
        EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
    }
}
#endif

TEST (SelfUpdater, RefusalsBeforeAnyDownload)
{
    // The updater starts with no offer. apply has nothing to run, incomplete offers are refused
    // before the installer is touched, and a complete offer goes to the installer, whose refusal
    // of the example host comes back as the error.
    dock::Installer installer;
    dock::SelfUpdater updater (installer);
    int quits = 0;
    updater.setQuitRequest ([&] { ++quits; });
    juce::String error;

    updater.poll(); // idle: nothing to look at
    EXPECT_FALSE (updater.isBusy());
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");

    // Each lambda clears one required field. The unary plus turns these capture-less lambdas into
    // plain function pointers, so all three have one type and fit in one initializer list.
    for (auto change : { +[] (dock::AppUpdateInfo& o) { o.version = {}; }, +[] (dock::AppUpdateInfo& o) { o.url = {}; },
                         +[] (dock::AppUpdateInfo& o) { o.sha256 = {}; } })
    {
        auto incomplete = offer ("1.1.0");
        change (incomplete);
        error = {};
        EXPECT_FALSE (updater.startDownload (incomplete, error));
        EXPECT_EQ (error, "No update available");
    }
    // The installer is still idle, which shows these refusals happened before it was asked
    // anything.
    EXPECT_EQ (installer.getState().stage, dock::Installer::Stage::idle);

    // The installer's own refusal comes back unchanged and nothing is watched.
    EXPECT_FALSE (updater.startDownload (offer ("1.1.0"), error));
    EXPECT_EQ (error, "This download address is not from VANTO");
    // After the installer refuses, no timer is left polling for progress and the offer is not
    // kept.
    EXPECT_FALSE (updater.isBusy());
    EXPECT_FALSE (updater.isTimerRunning());
    EXPECT_EQ (updater.getOffered().version, "");

    // Calling skip with nothing ready must neither mark an update as ready nor ask the app to
    // quit.
    updater.skip();
    EXPECT_FALSE (updater.isReady());
    EXPECT_EQ (quits, 0);
}
