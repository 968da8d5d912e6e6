/*
 * Finds the maker's installed plug-in bundles and groups them by bundle identifier.
 * getPluginFolders turns the platform layer's folder list into PluginFolder records.
 * scanPluginFolders lists each folder's bundle folders by format suffix, reads each with
 * readPluginBundle and keeps the wanted ones; scanInstalledPlugins folds that flat list into
 * PluginGroup records. The remaining functions judge one group: whether a format is installed
 * twice, whether copies of one format disagree on version, and which version to report.
 */
#include "services/PluginScan.h"

#include "platform/PluginFolders.h"
#include "services/AppInfo.h"
#include "services/TextFromBytes.h"
#include "services/Versions.h"

namespace dock
{
namespace
{
    const char* bundleSuffix (PluginFormat format)
    {
        return format == PluginFormat::vst3 ? ".vst3" : ".component";
    }

    bool isWanted (const juce::String& bundleId, const juce::StringArray& wantedIds)
    {
        // An empty list means any bundle whose identifier starts with the maker's prefix; a
        // non-empty list replaces that rule entirely.
        if (wantedIds.isEmpty())
            return bundleId.startsWith (bundleIdPrefix());
        return wantedIds.contains (bundleId); // exact and case-sensitive
    }

    // The highestInstalledVersion walk over the copies that pass the filter.
    template <typename Filter>
    juce::String highestVersionOf (const PluginGroup& group, Filter&& filter)
    {
        juce::String highest;
        for (const auto& copy : group.locations)
            if (filter (copy) && (highest.isEmpty() || compareVersions (copy.version, highest) == 1))
                highest = copy.version;
        return highest;
    }
} // namespace

std::vector<PluginFolder> getPluginFolders()
{
    std::vector<PluginFolder> folders;
    for (const auto& entry : platform::pluginFolders())
    {
        // The platform answers absolute paths only; one that is not UTF-8 names no folder.
        const auto path = textFromUtf8 (entry.path);
        // Paths that are not UTF-8 or not absolute are left out rather than guessed at.
        if (path.has_value() && juce::File::isAbsolutePath (*path))
            folders.push_back ({ juce::File (*path), static_cast<PluginFormat> (entry.format), static_cast<PluginScope> (entry.scope) });
    }
    return folders;
}

std::vector<PluginLocation> scanPluginFolders (const std::vector<PluginFolder>& folders,
                                               const juce::StringArray& wantedIds)
{
    std::vector<PluginLocation> found;

    for (const auto& folder : folders)
    {
        // A folder that is missing or is not a directory is passed over without error.
        if (! folder.folder.isDirectory())
            continue;

        // Listed by the platform layer: juce's own listing takes names that are not UTF-8 into
        // text unchecked.
        for (const auto& name : platform::bundleFolderNames (folder.folder.getFullPathName().toStdString(), bundleSuffix (folder.format)))
        {
            const auto text = textFromUtf8 (name);
            // A bundle name that is not UTF-8 is skipped, since it cannot be turned into text.
            if (! text.has_value())
                continue;

            PluginLocation location;
            location.format = folder.format;
            location.scope = folder.scope;

            // readPluginBundle writes location only when the bundle yields an identifier, and
            // unwanted identifiers are dropped after reading.
            if (readPluginBundle (folder.folder.getChildFile (*text), folder.format, folder.scope, location)
                && isWanted (location.bundleId, wantedIds))
                found.push_back (location);
        }
    }
    return found;
}

std::vector<PluginGroup> scanInstalledPlugins (const std::vector<PluginFolder>& folders,
                                               const juce::StringArray& wantedIds)
{
    std::vector<PluginGroup> groups;

    for (auto& location : scanPluginFolders (folders, wantedIds))
    {
        // A linear search, so groups come out in order of first appearance and take their name
        // from their first copy.
        auto group = std::find_if (groups.begin(), groups.end(),
                                   [&] (const PluginGroup& g) { return g.bundleId == location.bundleId; });

        if (group != groups.end())
            group->locations.push_back (location);
        else
            groups.push_back ({ location.bundleId, location.name, { location } });
    }
    return groups;
}

bool hasDuplicateFormat (const PluginGroup& group)
{
    const auto& copies = group.locations;
    // E.g. a system VST3 copy and a user VST3 copy give true; one VST3 copy and one Audio Unit
    // copy give false.
    for (size_t i = 0; i < copies.size(); ++i)
        for (size_t j = i + 1; j < copies.size(); ++j)
            if (copies[i].format == copies[j].format)
                return true;
    return false;
}

bool hasVersionConflict (const PluginGroup& group)
{
    const auto& copies = group.locations;
    for (size_t i = 0; i < copies.size(); ++i)
        for (size_t j = i + 1; j < copies.size(); ++j)
            if (copies[i].format == copies[j].format && copies[i].version != copies[j].version)
                return true;
    return false;
}

juce::String highestInstalledVersion (const PluginGroup& group)
{
    // Empty when the group has no copies or no copy states a version.
    return highestVersionOf (group, [] (const PluginLocation&) { return true; });
}

juce::String installedVersionForUpdate (const PluginGroup& group)
{
    juce::String answer;
    // Takes the highest version within each format, then the lowest of those: VST3 copies 1.2 and
    // 1.4 and an Audio Unit copy 1.3 give 1.4 and 1.3, and the answer is 1.3. A format with no
    // copies gives empty text and is ignored.
    for (const auto format : { PluginFormat::vst3, PluginFormat::audioUnit })
    {
        const auto highest = highestVersionOf (group, [format] (const PluginLocation& copy) { return copy.format == format; });
        if (highest.isNotEmpty() && (answer.isEmpty() || compareVersions (highest, answer) == -1))
            answer = highest;
    }
    return answer;
}
} // namespace dock
