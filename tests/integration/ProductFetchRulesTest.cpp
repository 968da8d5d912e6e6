// "startInstall" and "startDownload" through the window's registration, end to end: a catalogue
// and release indexes from the local HTTPS host, a signed installer downloaded, checked and
// delivered into the user's Downloads folder.
#include "app/ProductFetchRules.h"
#include "services/Installer.h"
#include "tests/support/BridgeHarness.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::BridgeHarness;
using testenv::LocalDownloadHost;

namespace
{
// Drives the bridge calls "startInstall", "startDownload" and "cancelInstall" end to end against a
// loopback HTTPS host. Each test starts with no registry cache and empty download folders, builds
// catalogue and release-index JSON by string concatenation, serves it and refreshes through the
// bridge. It then makes one call, compares the exact answer text, and waits for the installer
// thread to end before reading its final state. Between them the tests cover the choice of release
// and artifact, the refusals, the manager's minimum version, one job at a time, and addresses off
// the download host.
const juce::String catalogPath = "/registry/v1/catalog.json";
const juce::String installerPath = "/files/Bromvex2Setup.exe";

// The id is pasted in unencoded, so this helper is only used with ids that need no
// percent-encoding.
juce::String indexPath (const juce::String& id) { return "/registry/v1/products/" + id + ".json"; }

// The signed installer file the harness provides. It is served at installerPath, and its size and
// SHA-256 go into every artifact, so a download passes the size and digest checks.
juce::File signedInstaller() { return BridgeHarness::signedInstaller(); }

class ProductFetchRulesBridge : public testing::Test
{
protected:
    // The folders are cleared before the bridge is built, so no catalogue or delivered file from
    // an earlier test is visible to it.
    void SetUp() override
    {
        ASSERT_TRUE (host.isRunning()) << host.getStartError();
        dock::getRegistryCacheFile().deleteFile();
        dock::getUserDownloadsDirectory().deleteRecursively();
        dock::getDownloadsCacheDirectory().deleteRecursively();
        bridge = std::make_unique<BridgeHarness> (host.downloadHost());
        host.serveFile (installerPath, signedInstaller());
    }

    // The bridge, and any installer job it owns, ends here while the host is still serving.
    void TearDown() override { bridge.reset(); }

    /** A Windows installer artifact of the signed fixture (kind and platform as given). */
    juce::String artifact (const juce::String& kind = "installer", const juce::String& platform = "windows") const
    {
        // For example, artifact ("installer", "mac") yields an artifact the Windows code must
        // reject, and artifact ("Installer") shows that kind is matched case-sensitively.
        return R"({"kind": ")" + kind + R"(", "platform": ")" + platform + R"(", "filename": "Bromvex2Setup.exe", "url": ")"
               + host.url (installerPath) + R"(", "sha256": ")" + juce::SHA256 (signedInstaller()).toHexString()
               + R"(", "size": )" + juce::String (signedInstaller().getSize()) + "}";
    }

    static juce::String release (const juce::String& version, const juce::String& channel, bool yanked,
                                 const juce::StringArray& artifacts)
    {
        // yanked is written as a bare JSON boolean. The artifacts are joined into the array as
        // given.
        return R"({"version": ")" + version + R"(", "channel": ")" + channel + R"(", "yanked": )" + (yanked ? "true" : "false")
               + R"(, "artifacts": [)" + artifacts.joinIntoString (", ") + "]}";
    }

    /** Serves the catalogue (with an optional manager offer) and the release indexes, then refreshes. */
    void loadCatalog (const std::vector<std::pair<juce::String, juce::StringArray>>& products, const juce::String& managerOffer = {})
    {
        // Every catalogue entry claims a latest stable of "9.9.9", which no served release has. An
        // answer naming another version therefore shows the version comes from the release index.
        juce::StringArray entries;
        for (const auto& [id, releases] : products)
        {
            entries.add (R"({"id": ")" + id + R"(", "latest": {"stable": "9.9.9"}})");
            host.serveText (indexPath (id), R"({"releases": [)" + releases.joinIntoString (", ") + "]}", "application/json");
        }
        // Without an offer the "manager" member is left out entirely, not sent empty.
        const auto manager = managerOffer.isEmpty() ? juce::String() : R"(, "manager": {"windows": )" + managerOffer + "}";
        host.serveText (catalogPath, R"({"products": [)" + entries.joinIntoString (", ") + "]" + manager + "}", "application/json");
        // The refresh must end in a live update. A cached or offline result would mean the routes
        // above were not used.
        ASSERT_EQ (bridge->refresh(), R"({"ok": true, "fromCache": false, "message": "Catalog updated"})");
    }

    bool waitForJobEnd()
    {
        // Pumps messages while polling the installer thread, for up to 120 s. It returns false if
        // the job is still running then.
        return testenv::pumpMessagesUntil ([this] { return ! bridge->controller->installer.isThreadRunning(); }, 120000);
    }

    // host is declared before bridge, so it is built first and destroyed last.
    LocalDownloadHost host;
    std::unique_ptr<BridgeHarness> bridge;
};
} // namespace

TEST_F (ProductFetchRulesBridge, InstallAndDownloadStartTheSameJobIntoTheDownloadsFolder)
{
    loadCatalog ({ { "bromvex-2", { release ("2.0.0", "stable", true, { artifact() }),
                                    release ("2.0.1", "stable", false, { artifact() }) } } });
    const auto delivered = dock::getUserDownloadsDirectory().getChildFile ("Bromvex2Setup.exe");

    // Both calls run the same checks, because both start the same download-and-deliver job.
    for (const auto* name : { "startInstall", "startDownload" })
    {
        SCOPED_TRACE (name);
        // The file and the reveal list are reset each pass, so the second pass proves its own
        // delivery and is not satisfied by the first.
        delivered.deleteFile();
        bridge->revealed.clear();

        // The release's own version, not the catalogue's "latest".
        EXPECT_EQ (bridge->call (name, BridgeHarness::args ("bromvex-2", "extra")), R"({"ok": true, "version": "2.0.1"})");
        // The 2.0.0 release is yanked, so 2.0.1 is the one chosen.
        ASSERT_TRUE (waitForJobEnd());

        const auto end = bridge->controller->installer.getState();
        EXPECT_EQ (end.stage, dock::Installer::Stage::done) << end.error;
        EXPECT_EQ (end.product, "bromvex-2");
        EXPECT_EQ (end.version, "2.0.1");
        EXPECT_EQ (end.delivered, delivered.getFullPathName());
        EXPECT_TRUE (delivered.existsAsFile());
        // The reveal is recorded on the message thread, so messages are pumped until it appears.
        EXPECT_TRUE (testenv::pumpMessagesUntil ([this] { return ! bridge->revealed.isEmpty(); }, 60000));
        EXPECT_EQ (bridge->revealed, juce::StringArray (delivered.getFullPathName()));
    }
}

TEST_F (ProductFetchRulesBridge, ReleaseAndArtifactChoiceAndTheirRefusals)
{
    loadCatalog ({ { "beta-only", { release ("1.0.0", "stable", true, { artifact() }), release ("1.1.0-beta", "beta", false, { artifact() }) } },
                   { "no-windows-stable", { release ("3.0.0", "stable", false, { artifact ("installer", "mac") }),
                                            release ("3.1.0-beta", "beta", false, { artifact() }) } },
                   { "odd-case", { release ("1.0.0", "Stable", false, { artifact() }), release ("1.0.1", "stable", false, { artifact ("Installer") }) } },
                   { "no-releases", {} } });

    // id is a juce::var so a non-string id such as 42 can be sent.
    struct Row
    {
        juce::var id;
        const char* answer;
    };

    // no-windows-stable is refused even though its beta has a Windows installer. odd-case fails
    // because "Stable" does not count as a stable channel, and "Installer" does not count as the
    // installer kind. "BETA-ONLY" shows that ids are compared by case.
    for (const auto& row : { Row { "no-windows-stable", R"({"ok": false, "error": "There is no installer for this system"})" },
                             Row { "odd-case", R"({"ok": false, "error": "There is no installer for this system"})" },
                             Row { "no-releases", R"({"ok": false, "error": "There is no released version yet"})" },
                             Row { "BETA-ONLY", R"({"ok": false, "error": "This product is not in the catalogue"})" },
                             Row { 42, R"({"ok": false, "error": "This product is not in the catalogue"})" } })
    {
        SCOPED_TRACE (row.id.toString());
        EXPECT_EQ (bridge->call ("startDownload", BridgeHarness::args (row.id)), row.answer);
        // A refused request must not have started the installer thread.
        EXPECT_FALSE (bridge->controller->installer.isThreadRunning());
    }

    // Its only stable release is yanked, so the beta release is installed.
    EXPECT_EQ (bridge->call ("startInstall", BridgeHarness::args ("beta-only")), R"({"ok": true, "version": "1.1.0-beta"})");
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (bridge->controller->installer.getState().stage, dock::Installer::Stage::done);
}

TEST_F (ProductFetchRulesBridge, TooOldManagerIsRefusedBeforeTheProductLookupButAnIncompleteOfferPasses)
{
    // An offer naming a minimum version above this app's own. It carries every member the check
    // looks at.
    const juce::String complete = R"({"version": "3.0.0", "minSupported": "2.0.0", "url": "https://downloads.vanto-audio.com/S.exe", "sha256": "ab"})";
    loadCatalog ({ { "bromvex-2", { release ("2.0.1", "stable", false, { artifact() }) } } }, complete);

    // A product that is not in the catalogue gets the same refusal, which shows the manager check
    // runs before the product lookup.
    for (const auto* id : { "bromvex-2", "not-in-the-catalogue" })
        EXPECT_EQ (bridge->call ("startInstall", BridgeHarness::args (id)), R"({"ok": false, "error": "This app is too old. Please update it first."})");
    EXPECT_FALSE (bridge->controller->installer.isThreadRunning());

    // Without "sha256" the offer is not applied, and installs go ahead.
    const juce::String withoutDigest = R"({"version": "3.0.0", "minSupported": "2.0.0", "url": "https://downloads.vanto-audio.com/S.exe"})";
    loadCatalog ({ { "bromvex-2", { release ("2.0.1", "stable", false, { artifact() }) } } }, withoutDigest);
    EXPECT_EQ (bridge->call ("startInstall", BridgeHarness::args ("bromvex-2")), R"({"ok": true, "version": "2.0.1"})");
    ASSERT_TRUE (waitForJobEnd());
}

TEST_F (ProductFetchRulesBridge, ASecondRequestWhileAJobRunsGetsTheInstallersTextAndCancelStopsItWhateverTheId)
{
    loadCatalog ({ { "bromvex-2", { release ("2.0.1", "stable", false, { artifact() }) } },
                   { "zirplon", { release ("1.0.0", "stable", false, { artifact() }) } } });
    // The 20 s delay keeps the first download running while the next calls are made.
    host.update (installerPath, [] (auto& r) { r.delayMs = 20000; });

    EXPECT_EQ (bridge->call ("startDownload", BridgeHarness::args ("bromvex-2")), R"({"ok": true, "version": "2.0.1"})");
    // A second request while a job runs is answered with the installer's own busy text.
    EXPECT_EQ (bridge->call ("startInstall", BridgeHarness::args ("zirplon")), R"({"ok": false, "error": "Another installation is already running"})");
    // With no arguments the answer is null and the job keeps running.
    EXPECT_EQ (bridge->call ("cancelInstall", {}), "null");
    EXPECT_TRUE (bridge->controller->installer.isThreadRunning());

    // The id names a product other than the running one, yet the running job is cancelled.
    EXPECT_EQ (bridge->call ("cancelInstall", BridgeHarness::args ("zirplon")), R"({"ok": true})");
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (bridge->controller->installer.getState().stage, dock::Installer::Stage::cancelled);
    EXPECT_EQ (bridge->controller->installer.getState().product, "bromvex-2");
}

TEST_F (ProductFetchRulesBridge, AnAddressOffTheDownloadHostIsRefusedWithTheInstallersText)
{
    // This release has no channel and no kind, and its URL points to another host. The refusal
    // comes from the address check.
    loadCatalog ({ { "bromvex-2", { R"({"version": "2.0.1", "artifacts": [{"platform": "windows", "filename": "a.exe",
                                       "url": "https://elsewhere.example/a.exe"}]})" } } });
    EXPECT_EQ (bridge->call ("startInstall", BridgeHarness::args ("bromvex-2")), R"({"ok": false, "error": "This download address is not from VANTO"})");
}
