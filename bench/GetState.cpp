// "getState" runs on the message thread every time the page asks for its picture. Times the
// registered native function (snapshot copy, plug-in scan, cache files, notice choice, the answer
// object) over 3 catalogue products, 3 installed groups of the maker and 300 foreign bundles,
// against the bare scan of the same folders that it contains, measured in the same run.
#include "app/ManagerController.h"
#include "app/ManagerWindow.h"
#include "services/DataDirectory.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"
#include "services/ReleaseIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int foreignBundles = 300;
constexpr int samples = 300;

void writeBundle (const juce::File& folder, const juce::String& name, const juce::String& bundleId)
{
    const auto bundle = folder.getChildFile (name + ".vst3");
    bundle.getChildFile ("Contents/Resources").createDirectory();
    bundle.getChildFile ("Contents/Info.plist")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "  <key>CFBundleName</key>\n  <string>" + name + "</string>\n"
                          "  <key>CFBundleIdentifier</key>\n  <string>" + bundleId + "</string>\n"
                          "  <key>CFBundleShortVersionString</key>\n  <string>1.2.3</string>\n</dict>\n</plist>\n");
    bundle.getChildFile ("Contents/Resources/moduleinfo.json")
        .replaceWithText ("{\n  \"Name\": \"" + name + "\",\n  \"Version\": \"1.2.3\",\n"
                          "  \"Factory Info\": { \"Vendor\": \"Someone\", \"URL\": \"\" },\n"
                          "  \"Classes\": [ { \"CID\": \"0123456789ABCDEF0123456789ABCDEF\", \"Name\": \"x\" } ]\n}\n");
}

void writeFixtures()
{
    const auto plugins = juce::File (std::getenv ("HOME")).getChildFile (".vst3");
    for (int i = 0; i < foreignBundles; ++i)
        writeBundle (plugins, "Foreign " + juce::String (i), "com.other.plugin" + juce::String (i));

    juce::StringArray products;
    for (const auto& known : dock::knownProducts())
    {
        writeBundle (plugins, known.displayName, known.bundleId);
        products.add ("{\"id\": \"" + known.slug + "\", \"name\": \"" + known.displayName
                      + "\", \"latest\": {\"stable\": \"2.0.0\"}}");
        dock::getMascotsDirectory().getChildFile (known.slug + ".svg").replaceWithText ("<svg/>");
        dock::getMascotsDirectory().getChildFile (known.slug + ".mjs").replaceWithText ("export {}");
    }

    dock::getRegistryCacheFile().replaceWithText ("{\"fetchedAt\": \"2026-12-14T12:00:00.000Z\", \"catalog\": {\"products\": ["
                                                  + products.joinIntoString (", ") + "]}}");
}

struct Figures
{
    double median, p99;
};

template <typename Work>
Figures measure (Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < samples; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return { times[times.size() / 2], times[(times.size() * 99) / 100] };
}
} // namespace

int main()
{
    const auto base = juce::File::createTempFile ("plugdock-state-bench");
    base.getChildFile ("home").createDirectory();
    base.getChildFile ("data").createDirectory();
    setenv ("HOME", base.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", base.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    int status = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        writeFixtures();

        ManagerController controller (dock::DownloadHost { "127.0.0.1", 9 });
        controller.releaseIndex.loadRegistryCache();
        const auto options = ManagerWindow::browserOptionsFor (controller, nullptr);
        const auto& getState = options.getNativeFunctions().at ("getState");

        juce::var answer;
        const auto callGetState = [&] { getState ({}, [&answer] (juce::var result) { answer = result; }); };
        const auto folders = dock::getPluginFolders();
        size_t groups = 0;
        const auto scan = [&] { groups = dock::scanInstalledPlugins (folders, dock::knownBundleIds()).size(); };

        callGetState(); // warm the file-system cache
        scan();
        const auto state = measure (callGetState);
        const auto bare = measure (scan);

        const auto* products = answer["products"].getArray();
        std::printf ("getState: %d samples, %d products, %d groups of the maker, %d foreign bundles\n", samples,
                     products != nullptr ? products->size() : 0, (int) groups, foreignBundles);
        std::printf ("                        median      p99\n");
        std::printf ("  getState            %8.3f %8.3f ms\n", state.median, state.p99);
        std::printf ("  scan alone (ref.)   %8.3f %8.3f ms\n", bare.median, bare.p99);
        std::printf ("  ratio getState/scan %8.2f %8.2f   (goal: at most 1.5)\n", state.median / bare.median, state.p99 / bare.p99);
        status = (products != nullptr && products->size() == 3 && groups == 3) ? 0 : 1;
    }

    base.deleteRecursively();
    return status;
}
