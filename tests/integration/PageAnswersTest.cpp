// The program's answers to "getState" and "getInstallState" as samples for the page tests: written
// into the build tree, loaded by tests/page and tests/webui, so the page is tested against the shape
// the program really sends and a renamed member fails there.
#include "app/Answers.h"
#include "services/DataDirectory.h"
#include "services/Installer.h"
#include "services/KnownProducts.h"
#include "tests/support/BridgeHarness.h"
#include "tests/support/LocalDownloadHost.h"

#include <gtest/gtest.h>

using testenv::BridgeHarness;

namespace
{
const juce::File answersFolder { PLUGDOCK_PAGE_ANSWERS_DIR };

// A catalogue as the cache file keeps it: an installed product with an update, a beta not owned,
// the manager's update offer and one notice.
const char* const cachedCatalogue = R"({
  "fetchedAt": "2026-09-21T16:54:04.123+02:00",
  "catalog": {
    "products": [
      {"id": "bromvex-2", "name": "Bromvex 2", "tagline": "Tape warmth", "mascotMotion": "walk",
       "landingUrl": "https://www.vanto-audio.com/bromvex", "shopUrl": "https://shop.vanto-audio.com/b2",
       "latest": {"stable": "2.1.0", "beta": ""}},
      {"id": "zirplon", "name": "Zirplon", "tagline": "Grain cloud", "mascotMotion": "fly",
       "landingUrl": "", "shopUrl": "", "latest": {"stable": "", "beta": "3.1.0-beta"}}],
    "manager": {"windows": {"version": "1.2.0", "minSupported": "1.0.0", "released": "2026-09-01",
                "filename": "PlugDockSetup.exe", "url": "https://downloads.vanto-audio.com/PlugDockSetup.exe",
                "sha256": "", "size": 1234567, "changelog": ["Faster start"]}},
    "notices": [{"id": "autumn", "image": "https://cdn.vanto-audio.com/autumn.svg", "url": "https://www.vanto-audio.com/autumn"}]
  }
})";

void writeAnswer (const juce::String& name, const juce::String& json)
{
    ASSERT_TRUE (answersFolder.createDirectory());
    ASSERT_TRUE (answersFolder.getChildFile (name).replaceWithText (json)) << name;
}

juce::String bundleIdOf (const juce::String& slug) { return dock::findKnownProduct (slug)->bundleId; }

void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

dock::Installer::State sampleState (dock::Installer::Stage stage)
{
    dock::Installer::State state;
    state.stage = stage;
    state.product = "bromvex-2";
    state.version = "1.2.0";
    state.file = "setup.exe";
    state.received = 0;
    state.total = -1;
    state.attempt = 1;
    return state;
}

/** The installer's own text for a stage that has one: the page shows its copy of these. */
juce::String stageText (dock::Installer::Stage stage)
{
    namespace texts = dock::installerTexts;
    using dock::Installer;
    switch (stage)
    {
        case Installer::Stage::verifying: return texts::checkingDownload;
        case Installer::Stage::checking:  return texts::checkingSignature;
        case Installer::Stage::cancelled: return texts::cancelledText;
        default:                   return {};
    }
}
} // namespace

TEST (PageAnswers, GetStateOfACachedCatalogueWithInstalledCopies)
{
    writeFile (dock::getRegistryCacheFile(), cachedCatalogue);
    const auto svg = juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    writeFile (dock::getMascotsDirectory().getChildFile ("bromvex-2.svg"), svg);
    writeFile (dock::getMascotsDirectory().getChildFile ("bromvex-2.mjs"), "export function poseSvg() { return ''; }");
    writeFile (dock::getBannersDirectory().getChildFile ("autumn.svg"), svg);
    const auto user = BridgeHarness::userPluginFolder();
    BridgeHarness::makeBundle (user, "Bromvex 2.vst3", bundleIdOf ("bromvex-2"), "2.0.0");
    BridgeHarness::makeBundle (user, "Bromvex Lite.vst3", bundleIdOf ("bromvex-lite"), "1.0.0");

    {
        BridgeHarness bridge (dock::DownloadHost { "127.0.0.1", testenv::LocalDownloadHost::unusedPort() });
        ASSERT_TRUE (bridge.controller->releaseIndex.loadRegistryCache()); // as the window does at start-up
        const auto answer = bridge.call ("getState");
        const auto state = juce::JSON::parse (answer);

        // The sample holds every kind of entry the page meets: catalogue, installed, orphan, notice.
        const auto* products = state["products"].getArray();
        ASSERT_NE (products, nullptr);
        ASSERT_EQ (products->size(), 3) << answer;
        EXPECT_TRUE (static_cast<bool> ((*products)[0]["update"]));
        EXPECT_EQ ((*products)[1]["latestChannel"].toString(), "beta");
        EXPECT_TRUE (static_cast<bool> ((*products)[2]["orphan"]));
        EXPECT_TRUE (state["notice"].isObject());
        writeAnswer ("ui-state.json", answer);
    }

    user.deleteRecursively();
    dock::getRegistryCacheFile().deleteFile();
    dock::getMascotsDirectory().deleteRecursively();
    dock::getBannersDirectory().deleteRecursively();
}

TEST (PageAnswers, InstallStateOfEveryStage)
{
    using dock::Installer;
    for (const auto stage : { Installer::Stage::idle, Installer::Stage::downloading, Installer::Stage::verifying, Installer::Stage::checking,
                             Installer::Stage::installing, Installer::Stage::done, Installer::Stage::failed, Installer::Stage::cancelled })
    {
        auto state = sampleState (stage);
        state.message = stageText (stage);
        const auto answer = BridgeHarness::json (Answers::installState (state));
        EXPECT_EQ (juce::JSON::parse (answer)["stage"].toString(), dock::stageName (stage));
        writeAnswer ("install-state-" + dock::stageName (stage) + ".json", answer);
    }
}

TEST (PageAnswers, InstallStateOfTheManagersOwnUpdate)
{
    auto state = sampleState (dock::Installer::Stage::downloading);
    state.product = dock::installerNames::managerProduct;
    writeAnswer ("install-state-manager.json", BridgeHarness::json (Answers::installState (state)));
}
