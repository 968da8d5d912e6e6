// The page's native functions through the window's own registration: looked up by name, called
// with the page's argument shapes, answered as the JSON text the page receives.
#include "app/Answers.h"
#include "app/HelpLinks.h"
#include "app/NativeFunctions.h"
#include "services/AppInfo.h"
#include "services/Installer.h"
#include "services/KnownProducts.h"
#include "services/UpdateDelivery.h"
#include "tests/support/BridgeHarness.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::BridgeHarness;
using testenv::LocalDownloadHost;

namespace
{
// The catalogue path that the services request; tests serve it and count requests made to it.
const juce::String catalogPath = "/registry/v1/catalog.json";

// Hex digest of the file, placed in the catalogue's `sha256` field so the downloaded update can be
// checked against it.
juce::String sha256Of (const juce::File& file)
{
    return juce::SHA256 (file).toHexString();
}

// Each test gets a fresh harness over the window's registered functions, plus a local host when it
// calls `useLocalHost`.
class NativeBridge : public testing::Test
{
protected:
    void SetUp() override
    {
        // Removes the cache, the dismissed-notice record and the user plug-in folder, so no state
        // carries over from an earlier test.
        dock::getRegistryCacheFile().deleteFile();
        dock::getDismissedNoticesFile().deleteFile();
        BridgeHarness::userPluginFolder().deleteRecursively();
        // Most calls reach no host: the services are aimed at a port where nothing listens.
        bridge = std::make_unique<BridgeHarness> (dock::DownloadHost { "127.0.0.1", LocalDownloadHost::unusedPort() });
    }

    /** Aims fresh services at a running local host. */
    void useLocalHost()
    {
        host = std::make_unique<LocalDownloadHost>();
        ASSERT_TRUE (host->isRunning()) << host->getStartError();
        // The old harness is destroyed before the new one is built, so two never exist at once.
        bridge.reset();
        bridge = std::make_unique<BridgeHarness> (host->downloadHost());
    }

    // Ends the harness while any local host is still alive.
    void TearDown() override { bridge.reset(); }

    /** Nothing was started, cancelled, recorded, opened or scanned-and-removed. */
    void expectNothingHappened()
    {
        EXPECT_FALSE (bridge->controller->installer.isThreadRunning());
        EXPECT_EQ (bridge->controller->installer.getState().stage, dock::Installer::Stage::idle);
        // False means no cancellation was ever requested on the installer thread.
        EXPECT_FALSE (bridge->controller->installer.threadShouldExit());
        EXPECT_EQ (bridge->controller->uninstallPool->getNumJobs(), 0);
        EXPECT_TRUE (bridge->controller->dismissedNotices.ids.isEmpty());
        // Dismissing a notice writes this file, so its absence shows nothing was recorded.
        EXPECT_FALSE (dock::getDismissedNoticesFile().exists());
        EXPECT_TRUE (bridge->openedUrls.isEmpty());
        EXPECT_TRUE (bridge->openedMails.isEmpty());
    }

    // Stays null unless `useLocalHost` runs; it is declared before `bridge`, so the harness is
    // destroyed first.
    std::unique_ptr<LocalDownloadHost> host;
    std::unique_ptr<BridgeHarness> bridge;
};
} // namespace

TEST_F (NativeBridge, RegistersExactlyTheSeventeenFunctions)
{
    juce::StringArray expected { "getState", "openUrl", "contactSupport", "refreshCatalog", "dismissNotice",
                                 "startInstall", "startAppUpdate", "applyAppUpdate", "skipAppUpdate", "startDownload",
                                 "cancelInstall", "getInstallState", "uninstallPlan", "uninstallProduct",
                                 "getPluginVersion", "getUiSettings", "setEditorSize" };
    // `sort (false)` sorts case-sensitively, matching the order the harness returns.
    expected.sort (false);
    EXPECT_EQ (bridge->registeredNames(), expected);
}

TEST_F (NativeBridge, ArgumentShapesAreReadByCountThenConverted)
{
    // One call: function name, arguments as the page would pass them, and the exact JSON text
    // expected back.
    struct Row
    {
        const char* name;
        juce::Array<juce::var> args;
        const char* answer;
    };

    // Missing or wrongly typed arguments give a fixed answer. `openUrl` also answers false for a
    // plain-http scheme, an upper-case scheme, a leading blank and a number.
    const std::vector<Row> rows {
        { "startInstall", {}, "null" },
        { "startDownload", {}, "null" },
        { "cancelInstall", {}, "null" },
        { "uninstallPlan", {}, "null" },
        { "uninstallProduct", {}, "null" },
        { "openUrl", {}, "false" },
        { "openUrl", BridgeHarness::args ("http://www.vanto-audio.com/"), "false" },
        { "openUrl", BridgeHarness::args ("HTTPS://www.vanto-audio.com/"), "false" },
        { "openUrl", BridgeHarness::args (" https://www.vanto-audio.com/"), "false" },
        { "openUrl", BridgeHarness::args (443), "false" },
        { "dismissNotice", {}, "true" },
        { "dismissNotice", BridgeHarness::args (""), "true" },
        { "setEditorSize", {}, "true" },
        { "setEditorSize", BridgeHarness::args (800), "true" },
        { "uninstallPlan", BridgeHarness::args ("no-such-product"), R"({"count": 0})" },
        { "uninstallPlan", BridgeHarness::args (7, "extra"), R"({"count": 0})" },
        { "startDownload", BridgeHarness::args (42), R"({"ok": false, "error": "This product is not in the catalogue"})" },
        { "getPluginVersion", BridgeHarness::args ("extra"), R"("1.0.0")" },
        { "getUiSettings", {}, R"({"uiScale": 1.0, "contrast": "high", "theme": "white"})" },
        { "skipAppUpdate", {}, R"({"ok": true})" },
        { "applyAppUpdate", {}, R"({"ok": false, "error": "No update ready"})" },
        { "startAppUpdate", {}, R"({"ok": false, "error": "No update available"})" },
    };

    for (const auto& row : rows)
    {
        // Names the failing row by function and arguments, since every row shares one assertion.
        SCOPED_TRACE (juce::String (row.name) + " " + juce::JSON::toString (row.args, true));
        EXPECT_EQ (bridge->call (row.name, row.args), row.answer);
    }

    // None of these calls may start a job, record a notice, open anything or request a quit.
    expectNothingHappened();
    EXPECT_EQ (bridge->quitRequests, 0);
    EXPECT_FALSE (bridge->controller->selfUpdater.isBusy());
}

TEST_F (NativeBridge, OpenUrlOpensOnlyHttpsAddressesAndIgnoresTheLaunchOutcome)
{
    // The extra argument is ignored, and the address is passed on unchanged, query included.
    EXPECT_EQ (bridge->call ("openUrl", BridgeHarness::args ("https://www.vanto-audio.com/shop?x=1", 12)), "true");
    EXPECT_EQ (bridge->openedUrls, juce::StringArray (juce::String ("https://www.vanto-audio.com/shop?x=1")));
}

TEST_F (NativeBridge, ContactSupportWritesToTheSupportAddressAndReportsTheSystemsVerdict)
{
    // Blanks in the operating-system name become `%20`, as in the subject's fixed words.
    const auto expected = "mailto:" + dock::help::supportMail() + "?subject=VANTO%20Plugdock%201.0.0%20("
                          + juce::SystemStats::getOperatingSystemName().replace (" ", "%20") + ")";

    EXPECT_EQ (bridge->call ("contactSupport", BridgeHarness::args ("ignored")), "true");
    // A refused mail still records the attempt, so both calls leave the same address in
    // `openedMails`.
    bridge->mailAccepted = false;
    EXPECT_EQ (bridge->call ("contactSupport"), "false");
    EXPECT_EQ (bridge->openedMails, juce::StringArray (expected, expected));
    EXPECT_TRUE (expected.startsWith ("mailto:support@vanto-audio.com?subject="));
}

TEST_F (NativeBridge, ContactSupportReturnsAtOnceAndAnswersWhenTheSystemHasTold)
{
    // The harness keeps each mail-program callback instead of answering it, so the test decides
    // when and how it answers.
    bridge->holdMailVerdicts = true;

    for (const bool taken : { true, false })
    {
        SCOPED_TRACE (taken ? "taken" : "refused");
        bridge->heldMailVerdicts.clear();
        const auto pending = bridge->begin ("contactSupport");

        ASSERT_EQ (bridge->heldMailVerdicts.size(), 1u);
        EXPECT_EQ (pending->answers, 0) << "answered before the system had told";
        // Another function still answers while the mail verdict is held.
        EXPECT_EQ (bridge->call ("getPluginVersion"), R"("1.0.0")") << "the next call waits for the mail program";

        // Calling the held callback delivers the verdict, which the pending call then answers as
        // `true` or `false`.
        bridge->heldMailVerdicts.front() (taken);
        ASSERT_TRUE (bridge->waitFor (*pending));
        EXPECT_EQ (pending->answers, 1);
        EXPECT_EQ (BridgeHarness::json (pending->result), taken ? "true" : "false");
    }
}

TEST (HelpLinks, MailSubjectNamesTheSystemWithBlanksEscaped)
{
    // Only blanks are escaped; the parentheses stay as written.
    EXPECT_EQ (dock::help::supportMailAddress ("Windows 11"),
               "mailto:" + dock::help::supportMail() + "?subject=VANTO%20Plugdock%201.0.0%20(Windows%2011)");
    EXPECT_EQ (dock::help::supportMailAddress ("Linux"),
               "mailto:" + dock::help::supportMail() + "?subject=VANTO%20Plugdock%201.0.0%20(Linux)");
    EXPECT_EQ (dock::help::downloadsUrl(), "https://www.vanto-audio.com/downloads#installers");
}

TEST_F (NativeBridge, DismissNoticeRecordsTheIdAsText)
{
    // Only the first argument is used.
    EXPECT_EQ (bridge->call ("dismissNotice", BridgeHarness::args ("spring-sale", "extra")), "true");
    // A number is stored as its text, here `"2027"`.
    EXPECT_EQ (bridge->call ("dismissNotice", BridgeHarness::args (2027)), "true");
    EXPECT_EQ (bridge->controller->dismissedNotices.ids, juce::StringArray ({ "spring-sale", "2027" }));
    EXPECT_TRUE (dock::getDismissedNoticesFile().loadFileAsString().contains ("2027"));
}

TEST_F (NativeBridge, GetInstallStateIsTheInstallersStateObject)
{
    // The answer must equal the `Answers::installState` serialisation of the installer's current
    // state.
    EXPECT_EQ (bridge->call ("getInstallState"),
               BridgeHarness::json (Answers::installState (bridge->controller->installer.getState())));
    EXPECT_TRUE (bridge->call ("getInstallState").startsWith (R"({"stage": "idle")"));
}

TEST_F (NativeBridge, CancelWithoutAJobAnswersOkAndChangesNothing)
{
    // With no job, cancelling still answers ok, and the argument is ignored.
    EXPECT_EQ (bridge->call ("cancelInstall", BridgeHarness::args (5)), R"({"ok": true})");
    EXPECT_EQ (bridge->controller->installer.getState().stage, dock::Installer::Stage::idle);
}

TEST_F (NativeBridge, SetEditorSizeAfterTheWindowIsGoneDoesNothing)
{
    // The harness's window pointer is null, as a closed window's would be: the posted resize runs
    // (messages run in order, so before the marker) and finds nothing to resize.
    EXPECT_EQ (bridge->call ("setEditorSize", BridgeHarness::args (100, 5000)), "true");
    bool marker = false;
    // Posted after the resize message, so it runs only after the resize has been handled.
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&marker] { return marker; }, 60000));
}

TEST_F (NativeBridge, UninstallPlanOfAKnownProductWithoutCopiesHasAllFourKeys)
{
    // A known product with no copies still answers all four keys, unlike the count-only answer for
    // an unknown one.
    EXPECT_EQ (bridge->call ("uninstallPlan", BridgeHarness::args ("bromvex-2")),
               R"({"count": 0, "needsPassword": false, "paths": [], "skipped": []})");
}

TEST_F (NativeBridge, UninstallOfAnUnknownSlugIsAnsweredInsideTheCall)
{
    // The capitalised slug does not match the known lowercase one, so the answer comes inside the
    // call and no pool job is queued.
    const auto pending = bridge->begin ("uninstallProduct", BridgeHarness::args ("Bromvex-2"));
    EXPECT_EQ (pending->answers, 1);
    EXPECT_EQ (BridgeHarness::json (pending->result),
               R"({"ok": false, "cancelled": false, "removed": 0, "message": "This product is not known to the app", "failed": []})");
    EXPECT_EQ (bridge->controller->uninstallPool->getNumJobs(), 0);
}

TEST_F (NativeBridge, UninstallRemovesAUserCopyAndAnswersWithItsResult)
{
    const auto folder = BridgeHarness::userPluginFolder();
    const auto bundle = BridgeHarness::makeBundle (folder, "Bromvex 2.vst3", dock::findKnownProduct ("bromvex-2")->bundleId, "2.0.0");
    // A second bundle with a different id, which must survive the uninstall.
    BridgeHarness::makeBundle (folder, "Other.vst3", dock::bundleIdPrefix() + "other", "1.0.0");

    EXPECT_EQ (bridge->call ("uninstallPlan", BridgeHarness::args ("bromvex-2")),
               R"({"count": 1, "needsPassword": false, "paths": [)" + juce::JSON::toString (bundle.getFullPathName())
                   + R"(], "skipped": []})");

    const auto pending = bridge->begin ("uninstallProduct", BridgeHarness::args ("bromvex-2"));
    EXPECT_EQ (pending->answers, 0); // answered by the job's result, not inside the call
    ASSERT_TRUE (bridge->waitFor (*pending));
    EXPECT_EQ (BridgeHarness::json (pending->result),
               R"x({"ok": true, "cancelled": false, "removed": 1, "message": "Bromvex 2 removed (1 copy)", "failed": []})x");
    EXPECT_FALSE (bundle.exists());
    EXPECT_TRUE (folder.getChildFile ("Other.vst3").isDirectory());
}

TEST_F (NativeBridge, TwoRefreshesInQuickSuccessionAreEachAnsweredByTheirOwnResult)
{
    ASSERT_NO_FATAL_FAILURE (useLocalHost());
    auto& host = *this->host;
    host.serveText (catalogPath, R"({"products": [{"id": "bromvex-2", "name": "Bromvex 2"}]})", "application/json");
    // The 1500 ms delay keeps the first refresh in flight while the second is started.
    host.update (catalogPath, [] (auto& r) { r.delayMs = 1500; });

    const auto first = bridge->begin ("refreshCatalog");
    const auto second = bridge->begin ("refreshCatalog");

    // The first refresh has its catalogue on the way; the second will find the host failing.
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return host.requestCount (catalogPath) >= 1; }, 60000));
    // Once the first request is seen, later requests get a 500 with no body and no delay, so the
    // second refresh falls back to the cache.
    host.update (catalogPath, [] (auto& r) { r.status = 500; r.body = {}; r.delayMs = 0; });

    ASSERT_TRUE (bridge->waitFor (*first));
    EXPECT_EQ (BridgeHarness::json (first->result), R"({"ok": true, "fromCache": false, "message": "Catalog updated"})");
    const auto state = juce::JSON::parse (bridge->call ("getState"));
    ASSERT_TRUE (static_cast<bool> (state["catalogReady"]));
    EXPECT_EQ (state["products"][0]["id"].toString(), "bromvex-2");

    ASSERT_TRUE (bridge->waitFor (*second));
    EXPECT_EQ (BridgeHarness::json (second->result),
               R"({"ok": true, "fromCache": true, "message": "Offline - showing last known state"})");
    EXPECT_EQ (first->answers, 1);
    EXPECT_EQ (second->answers, 1);
    // Each refresh made exactly one request.
    EXPECT_EQ (host.requestCount (catalogPath), 2);
}

TEST_F (NativeBridge, SkippingDuringTheUpdateDownloadLetsItFinishReadyThenApplyAnswersBeforeQuitting)
{
    ASSERT_NO_FATAL_FAILURE (useLocalHost());
    auto& host = *this->host;
    const auto installer = BridgeHarness::signedInstaller();
    host.serveFile ("/files/PlugdockSetup.exe", installer);
    // The delay keeps the update download running while skip and apply are called.
    host.update ("/files/PlugdockSetup.exe", [] (auto& r) { r.delayMs = 1500; });
    host.serveText (catalogPath,
                    R"({"products": [{"id": "bromvex-2"}], "manager": {"windows": {"version": "1.2.0", "minSupported": "1.0.0",
                        "filename": "PlugdockSetup.exe", "url": ")" + host.url ("/files/PlugdockSetup.exe") + R"(",
                        "sha256": ")" + sha256Of (installer) + R"(", "size": )" + juce::String (installer.getSize()) + "}}}",
                    "application/json");
    // The catalogue must load first so `startAppUpdate` finds version 1.2.0 with its URL, digest
    // and size.
    ASSERT_EQ (bridge->refresh(), R"({"ok": true, "fromCache": false, "message": "Catalog updated"})");

    EXPECT_EQ (bridge->call ("startAppUpdate"), R"({"ok": true, "version": "1.2.0"})");
    EXPECT_EQ (bridge->call ("startAppUpdate"), R"({"ok": false, "error": "The update is already running"})");
    // Skipping answers ok but does not stop the running download: the updater stays busy and the
    // installer thread keeps running.
    EXPECT_EQ (bridge->call ("skipAppUpdate"), R"({"ok": true})");
    EXPECT_TRUE (bridge->controller->selfUpdater.isBusy());
    EXPECT_TRUE (bridge->controller->installer.isThreadRunning());
    EXPECT_EQ (bridge->call ("applyAppUpdate"), R"({"ok": false, "error": "The download is still running"})");

    auto& updater = bridge->controller->selfUpdater;
    // Waits up to 120000 ms for the verified download; on timeout the install state is printed.
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return updater.isReady(); }, 120000))
        << bridge->call ("getInstallState");
    EXPECT_FALSE (updater.isBusy());

    EXPECT_EQ (bridge->call ("applyAppUpdate"), R"({"ok": true})");
    // Applying answers before the quit, and exactly one quit is requested.
    EXPECT_EQ (bridge->quitRequests, 1);
}
