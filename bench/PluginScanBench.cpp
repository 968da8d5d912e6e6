// The installed-plug-in scan runs on the message thread each time the page asks for its state.
// Times one scan of a folder with many bundles (three of them the maker's) against the bare cost
// of listing the same folder and loading each bundle's two files, measured in the same run.
#include "bench/Figures.h"
#include "services/AppInfo.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int bundleCount = 300;
constexpr int rounds = 20;

void writeBundle (const juce::File& folder, int index)
{
    // Only indexes 0, 100 and 200 pass this test, so exactly three of the 300 bundles carry one of
    // the maker's ids.
    const bool makers = index % 100 == 0;
    // (index / 100) % 3 gives 0, 1 and 2 for those three bundles, so each of the first three known
    // ids is written once; every other bundle gets an id unique to its index.
    const auto bundleId = makers ? dock::knownBundleIds()[(index / 100) % 3] : "com.other.plugin" + juce::String (index);
    auto bundle = folder.getChildFile ("Plugin " + juce::String (index) + ".vst3");
    bundle.getChildFile ("Contents/Resources").createDirectory();

    // The seven filler keys come before CFBundleIdentifier, so a reader looking for the id has to
    // step past them first.
    juce::String plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto key : { "CFBundleDevelopmentRegion", "CFBundleExecutable", "CFBundleName", "CFBundlePackageType",
                      "CFBundleSignature", "CFBundleVersion", "NSHumanReadableCopyright" })
        plist << "  <key>" << key << "</key>\n  <string>value</string>\n";
    plist << "  <key>CFBundleIdentifier</key>\n  <string>" << bundleId << "</string>\n"
          << "  <key>CFBundleShortVersionString</key>\n  <string>1.2.3</string>\n</dict>\n</plist>\n";
    bundle.getChildFile ("Contents/Info.plist").replaceWithText (plist);

    // This is the second of each bundle's two files, and the reference pass loads it as well, so
    // both timings read the same bytes.
    bundle.getChildFile ("Contents/Resources/moduleinfo.json")
        .replaceWithText ("{\n  \"Name\": \"Plugin\",\n  \"Version\": \"1.2.3\",\n"
                          "  \"Factory Info\": { \"Vendor\": \"Someone\", \"URL\": \"\", \"E-Mail\": \"\" },\n"
                          "  \"Classes\": [ { \"CID\": \"0123456789ABCDEF0123456789ABCDEF\", \"Category\": \"Audio Module Class\","
                          " \"Name\": \"Plugin\", \"Sub Categories\": [ \"Fx\" ], \"Version\": \"1.2.3\" } ]\n}\n");
}


} // namespace

int main()
{

    auto root = juce::File::createTempFile ("plugdock-scan-bench");
    auto folder = root.getChildFile ("VST3");
    folder.createDirectory();
    for (int i = 0; i < bundleCount; ++i)
        writeBundle (folder, i);

    const std::vector<dock::PluginFolder> folders { { folder, dock::PluginFormat::vst3, dock::PluginScope::system } };
    size_t groups = 0;
    // groups is captured by reference, so the count from the last scan is still there for the exit
    // check.
    const auto scan = [&] { groups = dock::scanInstalledPlugins (folders, dock::knownBundleIds()).size(); };

    juce::int64 bytes = 0;
    const auto listAndLoad = [&] {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vst3", juce::File::findDirectories))
        {
            bytes += entry.getFile().getChildFile ("Contents/Info.plist").loadFileAsString().length();
            bytes += entry.getFile().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString().length();
        }
    };

    // One untimed pass of each warms the file-system cache, so the first timed round doesn't pay
    // for cold reads.
    scan(); // warm the file-system cache
    listAndLoad();

    // Interleaved, so that both meet the same load; the ratio is the median of the per-round ones.
    std::vector<double> scans, references, ratios;
    for (int i = 0; i < rounds; ++i)
    {
        scans.push_back (bench::millisecondsOf (scan));
        references.push_back (bench::millisecondsOf (listAndLoad));
        // Each round's ratio is kept, for example 12 ms scan over 4 ms reference gives 3.0; the
        // median of these can differ from the ratio of the two medians.
        ratios.push_back (scans.back() / references.back());
    }

    double load[1] = { 0.0 };
    // If getloadavg fails, load[0] keeps its 0.0.
    getloadavg (load, 1);
    std::printf ("plug-in scan: %d bundles, %d groups of the maker's; %d rounds, load average %.1f\n", bundleCount,
                 (int) groups, rounds, load[0]);
    // The per-bundle figure is the median in milliseconds times 1000 over 300 bundles, so 6 ms
    // gives 20 us.
    std::printf ("  scan                  %8.2f ms (%.1f us per bundle)\n", bench::median (scans), bench::median (scans) * 1000.0 / bundleCount);
    std::printf ("  list and load (ref.)  %8.2f ms\n", bench::median (references));
    std::printf ("  ratio scan/reference  %8.2f (median of the per-round ratios)\n", bench::median (ratios));

    root.deleteRecursively();
    // The run fails unless the scan reported three groups, one for each maker's bundle written
    // above.
    return groups == 3 ? 0 : 1;
}
