#include "services/DataDirectory.h"

#include "platform/AppDataFolder.h"
#include "services/TextFromBytes.h"

namespace dock
{
namespace
{
    juce::File fileFromPlatformPath (const juce::String& path)
    {
        // juce::File insists on absolute paths; anything else counts as no folder.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    std::optional<juce::String> platformLocalAppData()
    {
        // A folder whose name is not UTF-8 counts as none: no text could name it.
        if (auto folder = platform::localAppDataFolder())
            return textFromUtf8 (*folder);
        return std::nullopt;
    }
} // namespace

juce::File dataDirectoryFor (const std::optional<juce::String>& localAppData, const juce::File& roamingAppData)
{
    juce::File base;

    if (localAppData.has_value() && localAppData->isNotEmpty())
        base = fileFromPlatformPath (*localAppData);
    else
        base = roamingAppData;

    auto folder = base.getChildFile (dataNames::makerFolder).getChildFile (dataNames::productFolder);
    folder.createDirectory();
    return folder;
}

juce::File getDataDirectory()
{
    // juce's roaming folder is asked for only when needed: juce reads $HOME itself, unchecked.
    const auto local = platformLocalAppData();
    const bool needsRoaming = ! local.has_value() || local->isEmpty();
    return dataDirectoryFor (local, needsRoaming ? juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                                 : juce::File());
}

juce::File getDataSubDirectory (const juce::String& name)
{
    auto folder = getDataDirectory().getChildFile (name);
    folder.createDirectory();
    return folder;
}

juce::File getRegistryCacheFile()
{
    return getDataDirectory().getChildFile (dataNames::registryCache);
}

juce::File getMascotsDirectory()
{
    return getDataSubDirectory (dataNames::mascots);
}

juce::File getBannersDirectory()
{
    return getDataSubDirectory (dataNames::banners);
}
} // namespace dock
