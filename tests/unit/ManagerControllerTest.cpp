/*
 * Tests the controller that owns the manager's services, working against the real data directory,
 * so each test writes its fixture files there and deletes them afterwards. Constructing the
 * controller alone loads the dismissed-notice list and leaves the installer and self-updater idle.
 * ManagerWindow::prepareServices is the later step that clears leftover update and download files
 * and loads the cached catalogue. A cache file over the size limit is handled as if there were
 * none.
 */
#include "app/ManagerController.h"
#include "app/ManagerWindow.h"
#include "services/Installer.h"
#include "services/RegistryCache.h"
#include "services/ReleaseIndex.h"
#include "services/UpdateDelivery.h"
#include "services/DataDirectory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (ManagerController, BuildsItsServicesAndLoadsDismissedNotices)
{
    const auto file = dock::getDataDirectory().getChildFile (dock::dataNames::dismissedNotices);
    // An empty id and a repeated id are planted so the load can be seen to drop the empty entry
    // and keep each id once, in first-seen order.
    ASSERT_TRUE (file.replaceWithText (R"({"dismissed": ["spring-sale", "", "spring-sale", "v2-launch"]})"));

    {
        ManagerController controller;
        EXPECT_TRUE (controller.releaseIndex.getSnapshot().products.empty());
        EXPECT_EQ (controller.dismissedNotices.file, file);
        EXPECT_EQ (controller.dismissedNotices.ids, juce::StringArray ({ "spring-sale", "v2-launch" }));
        EXPECT_FALSE (controller.installer.isThreadRunning());
        EXPECT_EQ (controller.installer.getThreadName(), "vanto-installer");
        EXPECT_EQ (controller.installer.getState().stage, dock::Installer::Stage::idle);
        EXPECT_FALSE (controller.selfUpdater.isTimerRunning());
        EXPECT_FALSE (controller.selfUpdater.isBusy());
        EXPECT_FALSE (controller.selfUpdater.isReady());
        ASSERT_NE (controller.uninstallPool, nullptr);
        // The uninstall pool already exists after construction and has exactly one thread.
        EXPECT_EQ (controller.uninstallPool->getNumThreads(), 1);
    }

    // Other tests use the same data directory, so the fixture is removed to keep these dismissals
    // from reaching them.
    EXPECT_TRUE (file.deleteFile());
}

TEST (ManagerController, TearDownWithIdleServicesIsImmediate)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        ManagerController controller;
    }
    // The five-second bound is loose: tearing down idle services must not sit in any long wait or
    // join.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
}

TEST (ManagerController, StartUpClearsStaleFilesAndLoadsTheCachedCatalogue)
{
    const auto cache = dock::getRegistryCacheFile();
    ASSERT_TRUE (cache.replaceWithText (
        R"({"fetchedAt": "2026-09-21T16:54:04.000+02:00", "catalog": {"products": [{"id": "zirplon"}, {"id": "murmel"}]}})"));
    const auto update = dock::getUpdateDirectory();
    const auto staging = dock::getDownloadsCacheDirectory();
    // Each folder gets one file that should go and one that should stay. In the update folder only
    // the executable with an upper-case .EXE goes. In staging only the top-level .part file goes,
    // and a file inside a subfolder survives.
    for (const auto& file : { update.getChildFile ("Setup.EXE"), update.getChildFile ("notes.txt"),
                              staging.getChildFile ("a.exe.part"), staging.getChildFile ("sub/keep") })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    {
        ManagerController controller;
        ManagerWindow::prepareServices (controller);

        const auto snapshot = controller.releaseIndex.getSnapshot();
        ASSERT_EQ (snapshot.products.size(), 2u);
        EXPECT_EQ (snapshot.products[0].id, "zirplon");
        EXPECT_EQ (snapshot.products[1].id, "murmel");
        // fetchedAt comes back as the exact text from the cache, offset included, not
        // re-formatted.
        EXPECT_EQ (snapshot.fetchedAt, "2026-09-21T16:54:04.000+02:00");
    }

    EXPECT_FALSE (update.getChildFile ("Setup.EXE").exists());
    EXPECT_TRUE (update.getChildFile ("notes.txt").existsAsFile());
    EXPECT_FALSE (staging.getChildFile ("a.exe.part").exists());
    EXPECT_TRUE (staging.getChildFile ("sub/keep").existsAsFile());

    update.getChildFile ("notes.txt").deleteFile();
    staging.getChildFile ("sub").deleteRecursively();
    cache.deleteFile();
}

TEST (ManagerController, StartUpWithoutACacheLeavesTheCatalogueEmpty)
{
    // Deleting first makes the result independent of any cache a previous run left behind.
    dock::getRegistryCacheFile().deleteFile();
    ManagerController controller;
    ManagerWindow::prepareServices (controller);
    EXPECT_TRUE (controller.releaseIndex.getSnapshot().products.empty());
}

TEST (ManagerController, StartUpTreatsACacheLargerThanTheClientWritesAsNone)
{
    // A planted or damaged cache: valid JSON, but larger than any the catalogue client writes.
    const auto cache = dock::getRegistryCacheFile();
    const juce::String valid (R"({"fetchedAt": "2026-09-21T16:54:04.000+02:00", "catalog": {"products": [{"id": "zirplon"}]}})");
    // Padding with maxRegistryCacheBytes spaces pushes the file past the limit while it stays
    // valid JSON, so only the size check can explain the empty catalogue. The second block loads
    // the unpadded text to show the content itself is accepted.
    ASSERT_TRUE (cache.replaceWithText (valid + juce::String::repeatedString (" ", dock::maxRegistryCacheBytes)));

    {
        ManagerController controller;
        ManagerWindow::prepareServices (controller);
        EXPECT_TRUE (controller.releaseIndex.getSnapshot().products.empty());
    }

    ASSERT_TRUE (cache.replaceWithText (valid));
    {
        ManagerController controller;
        ManagerWindow::prepareServices (controller);
        EXPECT_EQ (controller.releaseIndex.getSnapshot().products.size(), 1u);
    }
    cache.deleteFile();
}
