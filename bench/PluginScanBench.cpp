// The installed-plug-in scan runs on the message thread each time the page asks for its state.
// Times one scan of a folder with many bundles (three of them the maker's) against the bare cost
// of listing the same folder and loading each bundle's two files, measured in the same run.
#include "services/AppInfo.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"

#include <cstdio>

namespace
{
constexpr int bundleCount = 300;
constexpr int rounds = 20;

void writeBundle (const juce::File& folder, int index)
{
    const bool makers = index % 100 == 0;
    const auto bundleId = makers ? dock::knownBundleIds()[(index / 100) % 3] : "com.other.plugin" + juce::String (index);
    auto bundle = folder.getChildFile ("Plugin " + juce::String (index) + ".vst3");
    bundle.getChildFile ("Contents/Resources").createDirectory();

    juce::String plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto key : { "CFBundleDevelopmentRegion", "CFBundleExecutable", "CFBundleName", "CFBundlePackageType",
                      "CFBundleSignature", "CFBundleVersion", "NSHumanReadableCopyright" })
        plist << "  <key>" << key << "</key>\n  <string>value</string>\n";
    plist << "  <key>CFBundleIdentifier</key>\n  <string>" << bundleId << "</string>\n"
          << "  <key>CFBundleShortVersionString</key>\n  <string>1.2.3</string>\n</dict>\n</plist>\n";
    bundle.getChildFile ("Contents/Info.plist").replaceWithText (plist);

    bundle.getChildFile ("Contents/Resources/moduleinfo.json")
        .replaceWithText ("{\n  \"Name\": \"Plugin\",\n  \"Version\": \"1.2.3\",\n"
                          "  \"Factory Info\": { \"Vendor\": \"Someone\", \"URL\": \"\", \"E-Mail\": \"\" },\n"
                          "  \"Classes\": [ { \"CID\": \"0123456789ABCDEF0123456789ABCDEF\", \"Category\": \"Audio Module Class\","
                          " \"Name\": \"Plugin\", \"Sub Categories\": [ \"Fx\" ], \"Version\": \"1.2.3\" } ]\n}\n");
}

template <typename Work>
double millisecondsPerRound (Work&& work)
{
    work(); // warm the file-system cache
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < rounds; ++i)
        work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / rounds;
}
} // namespace

int main()
{

    auto root = juce::File::createTempFile ("plugdock-scan-bench");
    auto folder = root.getChildFile ("VST3");
    folder.createDirectory();
    for (int i = 0; i < bundleCount; ++i)
        writeBundle (folder, i);

    const std::vector<dock::PluginFolder> folders { { folder, dock::pluginFormat::vst3, dock::pluginScope::system } };
    size_t groups = 0;
    const double scan = millisecondsPerRound ([&] { groups = dock::scanInstalledPlugins (folders, dock::knownBundleIds()).size(); });

    juce::int64 bytes = 0;
    const double reference = millisecondsPerRound ([&] {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vst3", juce::File::findDirectories))
        {
            bytes += entry.getFile().getChildFile ("Contents/Info.plist").loadFileAsString().length();
            bytes += entry.getFile().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString().length();
        }
    });

    std::printf ("plug-in scan: %d bundles, %d groups of the maker's\n", bundleCount, (int) groups);
    std::printf ("  scan                  %8.2f ms (%.1f us per bundle)\n", scan, scan * 1000.0 / bundleCount);
    std::printf ("  list and load (ref.)  %8.2f ms\n", reference);
    std::printf ("  ratio scan/reference  %8.2f\n", scan / reference);

    root.deleteRecursively();
    return groups == 3 ? 0 : 1;
}
