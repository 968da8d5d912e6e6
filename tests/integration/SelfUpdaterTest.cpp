// The self-updater driving the real installer worker against the local HTTPS download host, with
// update files signed by the test run's own "VANTO GmbH" certificate.
#include "services/SelfUpdater.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::LocalDownloadHost;
using testenv::TempFolder;

namespace
{
const juce::String updateName = "PlugDockSetup-1.1.0.exe";
const juce::String updatePath = "/manager/PlugDockSetup-1.1.0.exe";
const juce::String productPath = "/files/Bromvex-2.1.0.exe";

/** The update files of this test process, made once: one signed as "VANTO GmbH", one unsigned. */
struct UpdateFiles
{
    juce::File signedFile, unsignedFile;
};

const UpdateFiles& updateFiles()
{
    static const UpdateFiles files { testenv::signedInstaller (50000), testenv::unsignedInstaller (50000) };
    return files;
}

juce::String digestOf (const juce::File& file)
{
    return juce::SHA256 (file).toHexString();
}

juce::File userDownloads()
{
    return testenv::fakeHome().getChildFile ("Downloads");
}

class SelfUpdaterJob : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before any job starts, and the host's own start
        // error is printed with it.
        ASSERT_TRUE (host.isRunning()) << host.getStartError();
        ASSERT_TRUE (updateFiles().signedFile.existsAsFile());
        // Both routes serve the signed installer by default; single tests re-route a path to the
        // unsigned file or add a delay to it.
        host.serveFile (updatePath, updateFiles().signedFile);
        host.serveFile (productPath, updateFiles().signedFile);

        // Clearing the update directory, the download cache and Downloads means that a file staged
        // or copied by an earlier test cannot be picked up here as staged or ready.
        dock::getUpdateDirectory().deleteRecursively();
        dock::getDownloadsCacheDirectory().deleteRecursively();
        userDownloads().deleteRecursively();

        // Each revealer records the files passed to it. Tests can then check which component would
        // show a file: the installer's list stays empty for updates, and the updater's list gets
        // the copy on apply.
        installer->setRevealer ([this] (const juce::File& f) { installerShown.add (f); });
        updater.setRevealer ([this] (const juce::File& f) { shown.add (f); });
        // Counting quit requests lets tests check that a successful apply asks exactly once and
        // that a refused or failed apply never asks.
        updater.setQuitRequest ([this] { ++quitRequests; });
    }

    // Builds a complete offer for the update route. Digest and size come from the given file, so
    // an offer for the unsigned file matches the bytes served and only its signature can fail.
    dock::AppUpdateInfo offer (const juce::File& file = updateFiles().signedFile) const
    {
        dock::AppUpdateInfo info;
        info.version = "1.1.0";
        info.url = host.url (updatePath);
        info.sha256 = digestOf (file);
        info.filename = updateName;
        info.size = file.getSize();
        return info;
    }

    // A download-to-folder request for an ordinary product into the user's Downloads. It is used
    // to occupy the shared installer, or to leave its state describing a product other than the
    // updater's.
    dock::Installer::Request productRequest() const
    {
        dock::Installer::Request request;
        request.product = "bromvex-2";
        request.version = "2.1.0";
        request.url = host.url (productPath);
        request.fileNameSource = "Bromvex-2.1.0.exe";
        request.kind = dock::Installer::Kind::downloadToFolder;
        request.folder = userDownloads();
        return request;
    }

    /** Waits for the installer's job to end without running the message loop, so the
        self-updater's timer does not look at it meanwhile. */
    dock::Installer::State waitForJobEnd()
    {
        // The deadline is 30 seconds; if the thread is still running after it, the current state
        // is returned anyway.
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (installer->isThreadRunning() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);
        return installer->getState();
    }

    // Runs the message loop so the updater's timer can poll the installer, until the updater stops
    // being busy; returns false if 30 seconds pass first.
    bool pumpUntilIdle() { return testenv::pumpMessagesUntil ([this] { return ! updater.isBusy(); }, 30000); }

    // Declaration order matters: the host exists before the installer takes its download host, and
    // the installer exists before the updater that holds a reference to it. Destruction runs in
    // reverse, so the updater goes first.
    LocalDownloadHost host;
    std::unique_ptr<dock::Installer> installer = std::make_unique<dock::Installer> (host.downloadHost());
    dock::SelfUpdater updater { *installer };
    juce::Array<juce::File> shown, installerShown;
    int quitRequests = 0;
};
} // namespace

TEST_F (SelfUpdaterJob, DownloadBecomesReadyAndApplyHandsItToTheUser)
{
    // An older, different file under the same name checks that apply overwrites it rather than
    // failing or keeping it.
    userDownloads().getChildFile (updateName).create();
    userDownloads().getChildFile (updateName).replaceWithText ("an older file of the same name");

    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (updater.isBusy());
    EXPECT_FALSE (updater.isReady());
    EXPECT_TRUE (updater.isTimerRunning());
    EXPECT_EQ (updater.getOffered().version, "1.1.0");

    // The updater builds the installer request itself, with a fixed product id and the offer's
    // version.
    const auto request = installer->getState();
    EXPECT_EQ (request.product, "vanto-manager");
    EXPECT_EQ (request.version, "1.1.0");

    updater.skip(); // a skip while downloading leaves the download alone
    EXPECT_TRUE (updater.isBusy());
    EXPECT_TRUE (updater.isTimerRunning());

    ASSERT_TRUE (pumpUntilIdle()) << installer->getState().message;
    const auto state = installer->getState();
    EXPECT_EQ (state.stage, dock::Installer::Stage::done);
    EXPECT_EQ (state.message, "Update ready");
    EXPECT_TRUE (updater.isReady());
    EXPECT_FALSE (updater.isTimerRunning());
    // The staged file sits in the update directory under the offered file name.
    const auto readyFile = dock::getUpdateDirectory().getChildFile (updateName);
    EXPECT_EQ (updater.getReadyFile(), readyFile);
    EXPECT_TRUE (installerShown.isEmpty()); // the update is not shown while it waits

    ASSERT_TRUE (updater.apply (error)) << error;
    const auto copy = userDownloads().getChildFile (updateName);
    EXPECT_EQ (digestOf (copy), digestOf (updateFiles().signedFile)); // the older file was replaced
    EXPECT_EQ (shown, juce::Array<juce::File> { copy });
    EXPECT_EQ (quitRequests, 1);
    EXPECT_FALSE (updater.isReady());
    // Apply copies rather than moves, so the staged file remains.
    EXPECT_TRUE (readyFile.existsAsFile()); // stays until the next start-up's purge

    // A second apply is refused, and no second quit is requested.
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
    EXPECT_EQ (quitRequests, 1);

    dock::SelfUpdater::purgeUpdateFolder();
    EXPECT_FALSE (readyFile.exists());
}

TEST_F (SelfUpdaterJob, StartingAgainForgetsTheReadyFileAndSkipDropsIt)
{
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    ASSERT_TRUE (pumpUntilIdle());
    ASSERT_TRUE (updater.isReady());

    // Starting again clears the ready file at once; it comes back only when the new job reports
    // done.
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error; // the staged file is reused
    EXPECT_TRUE (updater.isBusy());
    EXPECT_FALSE (updater.isReady());
    EXPECT_EQ (updater.getReadyFile(), juce::File());
    ASSERT_TRUE (pumpUntilIdle());
    EXPECT_TRUE (updater.isReady());

    // Skipping once the update is ready drops it, so apply has nothing to hand over.
    updater.skip();
    EXPECT_FALSE (updater.isReady());
    EXPECT_EQ (updater.getReadyFile(), juce::File());
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
    EXPECT_EQ (quitRequests, 0);
}

TEST_F (SelfUpdaterJob, RefusalsLeaveTheStateAsItWas)
{
    juce::String error;

    // Nothing watched, nothing ready.
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");

    // Incomplete offers never reach the installer.
    for (auto change : { +[] (dock::AppUpdateInfo& o) { o.version = {}; }, +[] (dock::AppUpdateInfo& o) { o.url = {}; },
                         +[] (dock::AppUpdateInfo& o) { o.sha256 = {}; } })
    {
        auto incomplete = offer();
        change (incomplete);
        error = {};
        EXPECT_FALSE (updater.startDownload (incomplete, error));
        // Each missing field gives the same message.
        EXPECT_EQ (error, "No update available");
    }
    // The installer is still idle, so none of the incomplete offers started a job.
    EXPECT_EQ (installer->getState().stage, dock::Installer::Stage::idle);

    // The installer's own refusal comes back unchanged.
    auto foreign = offer();
    // The installer rejects an address outside its allowed host. The updater passes that text back
    // unchanged and starts no timer.
    foreign.url = "https://elsewhere.example/PlugDockSetup.exe";
    EXPECT_FALSE (updater.startDownload (foreign, error));
    EXPECT_EQ (error, "This download address is not from VANTO");
    EXPECT_FALSE (updater.isBusy());
    EXPECT_FALSE (updater.isTimerRunning());
}

TEST_F (SelfUpdaterJob, BusyWhileTheDownloadRuns)
{
    // A 1.5 second delay keeps the job running while the second start and the early apply are
    // tried.
    host.update (updatePath, [] (LocalDownloadHost::Route& r) { r.delayMs = 1500; });

    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;

    auto other = offer();
    other.version = "1.2.0";
    // The second start is refused, and the first offer stays the one on record.
    EXPECT_FALSE (updater.startDownload (other, error));
    EXPECT_EQ (error, "The update is already running");
    EXPECT_EQ (updater.getOffered().version, "1.1.0");

    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "The download is still running");
    EXPECT_TRUE (updater.isBusy());

    ASSERT_TRUE (pumpUntilIdle());
    EXPECT_TRUE (updater.isReady());
}

TEST_F (SelfUpdaterJob, ProductDownloadRunningRefusesTheUpdate)
{
    // The product job holds the installer, so the updater's start fails with the installer's
    // message.
    host.update (productPath, [] (LocalDownloadHost::Route& r) { r.delayMs = 1500; });
    juce::String error;
    ASSERT_TRUE (installer->start (productRequest(), error)) << error;

    EXPECT_FALSE (updater.startDownload (offer(), error));
    EXPECT_EQ (error, "Another installation is already running");
    EXPECT_FALSE (updater.isBusy());
    EXPECT_FALSE (updater.isTimerRunning());
    // Waiting lets the product job end before the fixture is torn down.
    waitForJobEnd();
}

TEST_F (SelfUpdaterJob, AnotherProductsStateChangesNothing)
{
    host.update (updatePath, [] (LocalDownloadHost::Route& r) { r.delayMs = 3000; });
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    // The cancel is waited for without pumping messages, so the updater's timer never sees the
    // cancelled update job before the product job replaces it.
    installer->cancel();
    ASSERT_EQ (waitForJobEnd().stage, dock::Installer::Stage::cancelled);

    ASSERT_TRUE (installer->start (productRequest(), error)) << error;
    // The installer now reports a different product. The updater ignores that state, stays busy
    // and keeps its timer, even after the product job is done.
    updater.poll();
    EXPECT_TRUE (updater.isBusy());
    EXPECT_TRUE (updater.isTimerRunning());
    EXPECT_EQ (waitForJobEnd().stage, dock::Installer::Stage::done);
    updater.poll();
    EXPECT_TRUE (updater.isBusy());
    EXPECT_FALSE (updater.isReady());
}

TEST_F (SelfUpdaterJob, FailedOrCancelledJobEndsTheWatch)
{
    // A file that does not carry the company's signature fails its check.
    host.serveFile (updatePath, updateFiles().unsignedFile);
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer (updateFiles().unsignedFile), error)) << error;
    ASSERT_TRUE (pumpUntilIdle());
    EXPECT_EQ (installer->getState().stage, dock::Installer::Stage::failed);
    EXPECT_FALSE (updater.isReady());
    EXPECT_FALSE (updater.isTimerRunning());

    host.serveFile (updatePath, updateFiles().signedFile);
    // A 3 second delay makes the cancel land while the download is still running.
    host.update (updatePath, [] (LocalDownloadHost::Route& r) { r.delayMs = 3000; });
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    installer->cancel();
    ASSERT_TRUE (pumpUntilIdle());
    EXPECT_EQ (installer->getState().stage, dock::Installer::Stage::cancelled);
    EXPECT_FALSE (updater.isReady());

    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
}

TEST_F (SelfUpdaterJob, DoneJobWhoseFileVanishedIsNotReady)
{
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    // No messages run here, so the updater has not yet seen the done state when the delivered file
    // is deleted.
    const auto state = waitForJobEnd();
    ASSERT_EQ (state.stage, dock::Installer::Stage::done);
    ASSERT_TRUE (juce::File (state.delivered).deleteFile());

    // A single poll sees done but a missing file: the updater ends its watch without becoming
    // ready.
    updater.poll();
    EXPECT_FALSE (updater.isBusy());
    EXPECT_FALSE (updater.isReady());
    EXPECT_FALSE (updater.isTimerRunning());
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
}

TEST_F (SelfUpdaterJob, FileGoneBeforeApplyIsNotReady)
{
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    ASSERT_TRUE (pumpUntilIdle());
    ASSERT_TRUE (updater.isReady());
    // The file disappears after the updater became ready; apply checks it again, refuses and
    // clears the ready state.
    ASSERT_TRUE (updater.getReadyFile().deleteFile());

    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
    EXPECT_FALSE (updater.isReady());
    EXPECT_EQ (quitRequests, 0);
}

TEST_F (SelfUpdaterJob, CopyFailureThenNoUpdateReady)
{
    juce::String error;
    ASSERT_TRUE (updater.startDownload (offer(), error)) << error;
    ASSERT_TRUE (pumpUntilIdle());
    ASSERT_TRUE (updater.isReady());

    // A file where the Downloads folder should be: the copy cannot be made.
    ASSERT_TRUE (userDownloads().replaceWithText ("not a folder"));
    EXPECT_FALSE (updater.apply (error));
    // A failed copy also drops the ready state, and nothing is shown and no quit is requested.
    EXPECT_EQ (error, "Could not start the installer");
    EXPECT_FALSE (updater.apply (error));
    EXPECT_EQ (error, "No update ready");
    EXPECT_EQ (quitRequests, 0);
    EXPECT_TRUE (shown.isEmpty());
    // Removes the plain file again.
    userDownloads().deleteFile();
}

TEST_F (SelfUpdaterJob, WithoutARunningApplicationApplyStillSucceeds)
{
    // This updater has no quit request set, and no application instance exists; apply must still
    // report success.
    dock::SelfUpdater plain (*installer);
    plain.setRevealer ([] (const juce::File&) {});
    juce::String error;
    ASSERT_TRUE (plain.startDownload (offer(), error)) << error;
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return ! plain.isBusy(); }, 30000));
    ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    EXPECT_TRUE (plain.apply (error)) << error;
}
