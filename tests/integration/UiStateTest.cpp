// "getState" through the window's registration, over a catalogue fetched from the local HTTPS
// host, real plug-in bundles in the test's home and real cache files.
#include "app/HelpLinks.h"
#include "app/Answers.h"
#include "services/AppInfo.h"
#include "services/KnownProducts.h"
#include "services/ReleaseIndex.h"
#include "tests/support/BridgeHarness.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::BridgeHarness;
using testenv::LocalDownloadHost;

namespace
{
// Path the services fetch the catalogue from; loadCatalog serves its JSON at this path on the
// local host.
const juce::String catalogPath = "/registry/v1/catalog.json";

// Dereferences the lookup unchecked, so only slugs held by the known-product list may be passed;
// the tests pass lower-case slugs even where the catalogue uses another case.
juce::String bundleIdOf (const juce::String& slug) { return dock::findKnownProduct (slug)->bundleId; }

// Writes a minimal SVG and sets its modification time, which the state turns into a whole-second
// query, so 1790000000123 ms shows as ?v=1790000000. An ASSERT here leaves only this helper, not
// the calling test.
void touch (const juce::File& file, juce::int64 milliseconds)
{
    ASSERT_TRUE (file.replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (milliseconds)));
}

// Names come back in the object's own order and a non-object gives an empty list, so comparing
// with a StringArray checks order as well as names.
juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            names.add (property.name.toString());
    return names;
}

// Each test starts with no catalogue cache, no dismissed notices, no mascot or banner files and an
// empty user plug-in folder, because these files outlive a single test.
class GetState : public testing::Test
{
protected:
    void SetUp() override
    {
        dock::getRegistryCacheFile().deleteFile();
        dock::getDismissedNoticesFile().deleteFile();
        dock::getMascotsDirectory().deleteRecursively();
        dock::getBannersDirectory().deleteRecursively();
        BridgeHarness::userPluginFolder().deleteRecursively();
        // The first harness points at a loopback port that was free when asked and has no test
        // host behind it, so a test that never calls useLocalHost reads state with no catalogue.
        bridge = std::make_unique<BridgeHarness> (dock::DownloadHost { "127.0.0.1", LocalDownloadHost::unusedPort() });
    }

    void TearDown() override { bridge.reset(); }

    /** Aims fresh services at a running local host. */
    void useLocalHost()
    {
        // Only a host that reports running is used; otherwise the assertion carries the host's
        // start error.
        host = std::make_unique<LocalDownloadHost>();
        ASSERT_TRUE (host->isRunning()) << host->getStartError();
        // The old harness goes first: its destructor resets the process-wide launchers to the
        // system ones, and running it after the new constructor would wipe out the new harness's
        // recorders.
        bridge.reset();
        bridge = std::make_unique<BridgeHarness> (host->downloadHost());
    }

    // The first call starts the local host and later calls reuse it, only replacing the route; the
    // refresh must report a fresh fetch, not a cached one.
    void loadCatalog (const juce::String& json)
    {
        if (host == nullptr)
        {
            // Passes a failed host start on as a fatal failure, so the serve below never runs on a
            // null host.
            ASSERT_NO_FATAL_FAILURE (useLocalHost());
        }
        host->serveText (catalogPath, json, "application/json");
        ASSERT_EQ (bridge->refresh(), R"({"ok": true, "fromCache": false, "message": "Catalog updated"})");
    }

    // Parses the exact text the page would receive, so assertions see the same types the page
    // sees.
    juce::var state() { return juce::JSON::parse (bridge->call ("getState")); }

    std::unique_ptr<LocalDownloadHost> host;
    std::unique_ptr<BridgeHarness> bridge;
};
} // namespace

TEST_F (GetState, EmptySnapshotAndNothingInstalled)
{
    // With nothing fetched and nothing installed, every field is still present with its empty
    // value: no products, update state unknown, notice null, catalogReady false and an empty
    // fetchedAt.
    EXPECT_EQ (bridge->call ("getState"),
               R"({"products": [], "appUpdate": {"state": "unknown", "version": "", "released": "", "size": 0.0, )"
               R"("busy": false, "ready": false, "changelog": []}, "notice": null, "catalogReady": false, "fetchedAt": "", )"
               R"("appVersion": "1.0.0", "buildStamp": )" + juce::JSON::toString (dock::buildStamp())
                   + R"(, "downloadsUrl": "https://www.vanto-audio.com/downloads#installers", "supportMail": )"
                   + juce::JSON::toString (dock::help::supportMail()) + "}");
}

TEST_F (GetState, CatalogueEntriesMascotsInstallStateAndOrphans)
{
    const auto user = BridgeHarness::userPluginFolder();
    // Six bundles: one copy each of two known slugs, two copies of a third known slug at different
    // versions, one identifier under the app's prefix with no known slug, and one foreign
    // identifier; the last two appear nowhere among the products.
    const auto bromvex = BridgeHarness::makeBundle (user, "Bromvex 2.vst3", bundleIdOf ("bromvex-2"), "2.0.0");
    BridgeHarness::makeBundle (user, "Bromvex Lite.vst3", bundleIdOf ("bromvex-lite"), "1.0.0");
    BridgeHarness::makeBundle (user, "Zirplon.vst3", bundleIdOf ("zirplon"), "3.0.0");
    BridgeHarness::makeBundle (user, "Zirplon old.vst3", bundleIdOf ("zirplon"), "2.9.0");
    BridgeHarness::makeBundle (user, "Mystery.vst3", dock::bundleIdPrefix() + "mystery", "1.0.0");
    BridgeHarness::makeBundle (user, "Foreign.vst3", "com.example.foreign", "1.0.0");

    // Three entries: one with a stable version and a higher beta, one with only a beta, and one
    // whose id differs from a known slug only in case.
    loadCatalog (R"({"products": [
        {"id": "bromvex-2", "name": "Bromvex 2", "tagline": "Tape warmth", "mascotMotion": "hop",
         "landingUrl": "https://www.vanto-audio.com/bromvex", "shopUrl": {"en": "https://shop.vanto-audio.com/b2"},
         "latest": {"stable": "2.1.0", "beta": "2.2.0-beta"}},
        {"id": "bromvex-lite", "name": "Bromvex Lite", "mascotMotion": "walk", "latest": {"stable": "", "beta": "2.1.0-beta"}},
        {"id": "Zirplon", "name": "Zirplon in capitals", "mascotMotion": "walk", "latest": {}}],
      "manager": {"windows": {"version": "1.2.0", "minSupported": "1.0.0", "released": "2026-09-01", "filename": "S.exe",
                  "url": "https://downloads.vanto-audio.com/S.exe", "sha256": "", "size": 123456789012,
                  "changelog": ["Faster start", "Fixes"]}}})");

    const auto mascots = dock::getMascotsDirectory();
    // The first mascot's query is its time in whole seconds, the 123 ms dropped.
    touch (mascots.getChildFile ("bromvex-2.svg"), 1790000000123);
    touch (mascots.getChildFile ("bromvex-lite.svg"), 1790000100000);
    // The second mascot has a picture and a module; both queries carry the later of the two times,
    // 1790000200999 ms read as 1790000200.
    touch (mascots.getChildFile ("bromvex-lite.mjs"), 1790000200999);

    const auto s = state();
    // The members and their order are fixed.
    EXPECT_EQ (memberNames (s), juce::StringArray ({ "products", "appUpdate", "notice", "catalogReady", "fetchedAt",
                                                      "appVersion", "buildStamp", "downloadsUrl", "supportMail" }));
    EXPECT_TRUE (static_cast<bool> (s["catalogReady"]));
    // fetchedAt is passed on exactly as the release index's snapshot holds it.
    EXPECT_EQ (s["fetchedAt"].toString(), bridge->controller->releaseIndex.getSnapshot().fetchedAt);
    EXPECT_TRUE (s["fetchedAt"].toString().isNotEmpty());

    const auto* products = s["products"].getArray();
    ASSERT_NE (products, nullptr);
    // Three catalogue entries plus one orphan built from installed copies of a known slug that the
    // catalogue lacks.
    ASSERT_EQ (products->size(), 4);

    // With a stable version present, stable is offered even though the beta is higher; 2.0.0
    // installed against 2.1.0 is an update, shopUrl takes the English address and locations lists
    // the single VST3 copy.
    EXPECT_EQ (BridgeHarness::json ((*products)[0]),
               R"({"id": "bromvex-2", "name": "Bromvex 2", "tagline": "Tape warmth", "mascot": "/mascots/bromvex-2.svg?v=1790000000", )"
               R"("mascotModule": "", "mascotMotion": "hop", "landingUrl": "https://www.vanto-audio.com/bromvex", )"
               R"("shopUrl": "https://shop.vanto-audio.com/b2", "latest": "2.1.0", "latestChannel": "stable", "installed": true, )"
               R"("installedVersion": "2.0.0", "duplicate": false, "conflict": false, "update": true, "locations": [{"format": "VST3", )"
               R"("scope": "User", "version": "2.0.0", "path": )" + juce::JSON::toString (bromvex.getFullPathName()) + "}]}");

    // Only a beta exists, so latest is 2.1.0-beta on the beta channel, and the installed 1.0.0 is
    // behind it.
    EXPECT_EQ (BridgeHarness::json ((*products)[1]).upToFirstOccurrenceOf (R"("installedVersion")", false, false),
               R"({"id": "bromvex-lite", "name": "Bromvex Lite", "tagline": "", "mascot": "/mascots/bromvex-lite.svg?v=1790000200", )"
               R"("mascotModule": "/mascots/bromvex-lite.mjs?v=1790000200", "mascotMotion": "walk", "landingUrl": "", "shopUrl": "", )"
               R"("latest": "2.1.0-beta", "latestChannel": "beta", "installed": true, )");
    EXPECT_TRUE (static_cast<bool> ((*products)[1]["update"]));

    // A catalogue id that differs from a known slug only in case is no known product.
    EXPECT_EQ (BridgeHarness::json ((*products)[2]),
               R"({"id": "Zirplon", "name": "Zirplon in capitals", "tagline": "", "mascot": "", "mascotModule": "", )"
               R"("mascotMotion": "walk", "landingUrl": "", "shopUrl": "", "latest": "", "latestChannel": "stable", )"
               R"("installed": false, "installedVersion": null, "duplicate": false, "conflict": false, "update": false, "locations": []})");

    // ... so its installed copies show as an orphan under the known slug; two copies of one
    // format with different versions are a duplicate and a conflict.
    EXPECT_EQ (BridgeHarness::json ((*products)[3]),
               R"({"id": "zirplon", "name": "Zirplon", "tagline": "", "installed": true, "installedVersion": "3.0.0", )"
               R"("duplicate": true, "conflict": true, "update": false, "orphan": true})");

    // An incomplete offer: state unknown, its fields still carried; the size is a real number
    // (JUCE writes a large one in exponent form).
    EXPECT_EQ (BridgeHarness::json (s["appUpdate"]),
               R"({"state": "unknown", "version": "1.2.0", "released": "2026-09-01", "size": 1.23456789012e11, "busy": false, )"
               R"("ready": false, "changelog": ["Faster start", "Fixes"]})");
}

TEST_F (GetState, UpdateComparesTheLowestPerFormatVersionWithTheLatest)
{
    // Passes its own folder list straight to Answers::uiState, so only these two folders are
    // scanned.
    testenv::TempFolder temp;
    const std::vector<dock::PluginFolder> folders { { temp / "VST3", dock::PluginFormat::vst3, dock::PluginScope::system },
                                                    { temp / "Components", dock::PluginFormat::audioUnit, dock::PluginScope::user } };
    BridgeHarness::makeBundle (temp / "VST3", "Bromvex 2.vst3", bundleIdOf ("bromvex-2"), "1.3.0");
    BridgeHarness::makeBundle (temp / "Components", "Bromvex 2.component", bundleIdOf ("bromvex-2"), "1.1.0");

    struct Row
    {
        const char* latest;
        bool update;
        const char* installedVersion;
    };

    // When latest 1.3.0 is above the AU copy's 1.1.0, that is an update and the lowest version is
    // shown; when latest is 1.1.0 or empty there is no update and the highest, 1.3.0, is shown.
    for (const auto& row : { Row { "1.3.0", true, "1.1.0" }, Row { "1.1.0", false, "1.3.0" }, Row { "", false, "1.3.0" } })
    {
        SCOPED_TRACE (row.latest);
        // Each row reloads the catalogue over the same host, changing only the entry's stable
        // version.
        loadCatalog (R"({"products": [{"id": "bromvex-2", "latest": {"stable": ")" + juce::String (row.latest) + R"("}}]})");
        const auto entry = Answers::uiState (*bridge->controller, folders)["products"][0];
        EXPECT_EQ (static_cast<bool> (entry["update"]), row.update);
        EXPECT_EQ (entry["installedVersion"].toString(), row.installedVersion);
        // Locations follow the order of the folder list, VST3 first; the path is cut off because
        // it varies with the temp folder.
        EXPECT_EQ (BridgeHarness::json (entry["locations"][1]).upToFirstOccurrenceOf (R"(, "path")", false, false),
                   R"({"format": "AU", "scope": "User", "version": "1.1.0")");
        EXPECT_EQ (BridgeHarness::json (entry["locations"][0]).upToFirstOccurrenceOf (R"(, "path")", false, false),
                   R"({"format": "VST3", "scope": "System", "version": "1.3.0")");
    }
}

TEST_F (GetState, NoticeNeedsItsBannerFileAndOnlyAnHttpsAddressIsPassedOn)
{
    ASSERT_NO_FATAL_FAILURE (useLocalHost());
    const auto image = host->url ("/img/banner.svg"); // not served: no banner gets stored by the refresh
    // Priorities 3, 2 and 1: the shown notice is the highest-priority one not yet dismissed.
    loadCatalog (R"({"products": [{"id": "bromvex-2"}], "notices": [
        {"id": "sale", "image": ")" + image + R"(", "url": "https://www.vanto-audio.com/sale", "priority": 3},
        {"id": "plain", "image": ")" + image + R"(", "url": "http://www.vanto-audio.com/plain", "priority": 2},
        {"id": "shout", "image": ")" + image + R"(", "url": "HTTPS://WWW.VANTO-AUDIO.COM/", "priority": 1}]})");

    // The refresh stored no banner, so no notice is shown yet.
    EXPECT_TRUE (state()["notice"].isVoid());

    const auto banners = dock::getBannersDirectory();
    // All three banners get one time, so every query reads 1790000300.
    for (const auto* id : { "sale", "plain", "shout" })
        touch (banners.getChildFile (juce::String (id) + ".svg"), 1790000300456);

    // An https address is passed on unchanged.
    EXPECT_EQ (BridgeHarness::json (state()["notice"]),
               R"({"id": "sale", "image": "/banners/sale.svg?v=1790000300", "url": "https://www.vanto-audio.com/sale"})");
    EXPECT_EQ (bridge->call ("dismissNotice", BridgeHarness::args ("sale")), "true");
    // A plain http address is blanked, but the notice is still shown.
    EXPECT_EQ (BridgeHarness::json (state()["notice"]), R"({"id": "plain", "image": "/banners/plain.svg?v=1790000300", "url": ""})");
    EXPECT_EQ (bridge->call ("dismissNotice", BridgeHarness::args ("plain")), "true");
    // An upper-case HTTPS address is blanked too, so the scheme check is case-sensitive.
    EXPECT_EQ (BridgeHarness::json (state()["notice"]), R"({"id": "shout", "image": "/banners/shout.svg?v=1790000300", "url": ""})");
}

TEST_F (GetState, ACatalogueIdNamingAPathFindsNoMascotOutsideTheFolder)
{
    // An id that climbs out of the mascots folder.
    loadCatalog (R"({"products": [{"id": "../x"}]})");
    const auto outside = dock::getMascotsDirectory().getSiblingFile ("x.svg");
    // The file is placed exactly where that id would point, so an empty mascot shows the lookup
    // stays inside the folder.
    touch (outside, 1790000000000);
    EXPECT_EQ (state()["products"][0]["mascot"].toString(), "");
    // Later tests of the same process (all of them, on Windows) see the same data folder.
    EXPECT_TRUE (outside.deleteFile());
}
