#include "services/DataDirectory.h"

#include "platform/AppDataFolder.h"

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
        if (auto folder = platform::localAppDataFolder())
            return juce::String::fromUTF8 (folder->c_str());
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
    return dataDirectoryFor (platformLocalAppData(),
                             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

juce::File getDataSubDirectory (const juce::String& name)
{
    auto folder = getDataDirectory().getChildFile (name);
    folder.createDirectory();
    return folder;
}
} // namespace dock
