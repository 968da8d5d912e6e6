// "getState" runs on the message thread every time the page asks for its picture. Times the
// registered native function (snapshot copy, plug-in scan, cache files, notice choice, the answer
// object) over 3 catalogue products, 3 installed groups of the maker and 30, 300 and 3,000 foreign
// bundles, beside the bare scan it contains and the floor under any scan: listing the folders and
// reading each bundle's two files. The three run interleaved, and each ratio is the median of
// the per-round ratios, so the figures hold on a loaded machine.
#include "bench/Figures.h"
#include "app/ManagerController.h"
#include "app/ManagerWindow.h"
#include "services/DataDirectory.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"
#include "services/ReleaseIndex.h"

#include "platform/PluginFolders.h"
#include "platform/SmallFile.h"
#include "services/PluginBundle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// These are running totals, and each step only adds the difference. The first step adds 30 foreign
// bundles, the next 270 to reach 300, and the last 2,700 to reach 3,000.
constexpr int bundleCounts[] = { 30, 300, 3000 };
// getState may take at most four times the floor. The table marks a miss with "!" only from 300
// bundles up.
constexpr double goalRatio = 4.0;

// Writes a .vst3 folder holding the two files the floor reads: an Info.plist with name, identifier
// and version, and a moduleinfo.json with one class. Resources is created first so that
// moduleinfo.json has its parent folder.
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

// HOME is pointed into the temporary folder by main before this is called, so every bundle lands
// there.
juce::File userPluginFolder()
{
    return juce::File (std::getenv ("HOME")).getChildFile (".vst3");
}

// For each known product, writes a bundle under its known bundle id, a catalogue entry with a
// latest stable version, and the two mascot files. The registry cache is written last, holding
// that catalogue. main expects three products and three installed groups from this.
void writeCatalogueAndMakersBundles()
{
    juce::StringArray products;
    for (const auto& known : dock::knownProducts())
    {
        writeBundle (userPluginFolder(), known.displayName, known.bundleId);
        products.add ("{\"id\": \"" + known.slug + "\", \"name\": \"" + known.displayName
                      + "\", \"latest\": {\"stable\": \"2.0.0\"}}");
        dock::getMascotsDirectory().getChildFile (known.slug + ".svg").replaceWithText ("<svg/>");
        dock::getMascotsDirectory().getChildFile (known.slug + ".mjs").replaceWithText ("export {}");
    }

    dock::getRegistryCacheFile().replaceWithText ("{\"fetchedAt\": \"2026-12-14T12:00:00.000Z\", \"catalog\": {\"products\": ["
                                                  + products.joinIntoString (", ") + "]}}");
}

// Adds bundles numbered from `from` up to, not including, `to`, with ids outside the known ones.
void writeForeignBundles (int from, int to)
{
    for (int i = from; i < to; ++i)
        writeBundle (userPluginFolder(), "Foreign " + juce::String (i), "com.other.plugin" + juce::String (i));
}

/** The floor under any scan: listing the plug-in folders and reading each bundle's two files. */
size_t listAndRead (const std::vector<dock::PluginFolder>& folders)
{
    size_t bytes = 0;
    for (const auto& folder : folders)
    {
        const auto path = folder.folder.getFullPathName().toStdString();
        // Missing or unreadable files are skipped. Each read is capped at the same
        // maxBundleFileBytes the program uses for bundle files.
        for (const auto& name : platform::bundleFolderNames (path, ".vst3"))
            for (const auto* file : { "/Contents/Info.plist", "/Contents/Resources/moduleinfo.json" })
                if (const auto data = platform::readSmallFile (path + "/" + name + file, (size_t) dock::maxBundleFileBytes))
                    bytes += data->size();
    }
    return bytes;
}


} // namespace

int main()
{
    // Only the fresh name is taken, and the folder comes into being with its subfolders.
    const auto base = juce::File::createTempFile ("plugdock-state-bench");
    base.getChildFile ("home").createDirectory();
    base.getChildFile ("data").createDirectory();
    // Set before anything else runs, so every later lookup that reads these variables lands under
    // base, which is deleted at the end.
    setenv ("HOME", base.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", base.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        // In an inner scope, so the controller and JUCE are torn down before base is removed.
        juce::ScopedJuceInitialiser_GUI juce;
        writeCatalogueAndMakersBundles();

        ManagerController controller (dock::DownloadHost { "127.0.0.1", 9 });
        controller.releaseIndex.loadRegistryCache();
        const auto options = ManagerWindow::browserOptionsFor (controller, nullptr);
        // at throws if getState is not registered.
        const auto& getState = options.getNativeFunctions().at ("getState");
        const auto folders = dock::getPluginFolders();

        juce::var answer;
        // Keeps the last answer, which is checked after each table row.
        const auto callGetState = [&] { getState ({}, [&answer] (juce::var result) { answer = result; }); };
        size_t groups = 0;
        const auto scan = [&] { groups = dock::scanInstalledPlugins (folders, dock::knownBundleIds()).size(); };
        const auto floor = [&] { listAndRead (folders); };

        double load[1] = { 0.0 };
        std::printf ("getState and the bare scan against the floor (listing the plug-in folders, reading each bundle's\n"
                     "two files), interleaved; medians of the per-pair ratios (goal for getState: at most %.1f)\n", goalRatio);
        std::printf ("  bundles   getState ms   scan ms   floor ms   getState/floor   scan/floor   load\n");

        // Counts the foreign bundles already written, so each step only adds the new ones.
        int written = 0;
        for (const int count : bundleCounts)
        {
            writeForeignBundles (written, count);
            written = count;

            callGetState(); // warm the file-system cache
            // 30,000 divided by the count, limited to 15 to 300. For 30 bundles that gives 1,000,
            // limited to 300. For 300 bundles it gives 100. For 3,000 bundles it gives 10, raised
            // to 15.
            const int samples = juce::jlimit (15, 300, 30000 / count);
            std::vector<double> state, bare, under, stateRatios, scanRatios;
            for (int i = 0; i < samples; ++i)
            {
                // The three are timed back to back in each sample, so each ratio compares runs
                // that met the same load.
                state.push_back (bench::millisecondsOf (callGetState));
                bare.push_back (bench::millisecondsOf (scan));
                under.push_back (bench::millisecondsOf (floor));
                stateRatios.push_back (state.back() / under.back());
                scanRatios.push_back (bare.back() / under.back());
            }

            getloadavg (load, 1);
            const auto ratio = bench::median (stateRatios);
            std::printf ("  %7d   %11.3f   %7.3f   %8.3f   %14.2f%s   %10.2f   %4.1f\n", count, bench::median (state), bench::median (bare),
                         bench::median (under), ratio, ratio <= goalRatio || count < 300 ? " " : "!", bench::median (scanRatios), load[0]);

            // A round fails the run if the answer lacks exactly three products or the scan finds
            // other than three groups. The table row is still printed.
            const auto* products = answer["products"].getArray();
            if (products == nullptr || products->size() != 3 || groups != 3)
                status = 1;
        }
    }

    base.deleteRecursively();
    return status;
}
