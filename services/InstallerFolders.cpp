#include "services/InstallerFolders.h"

#include "platform/DownloadsFolder.h"
#include "services/DataDirectory.h"
#include "services/TextFromBytes.h"

namespace dock
{
namespace
{
    /** The child of the profile folder that stands in when the system names no Downloads folder. */
    const char* const profileDownloadsName = "Downloads";

    juce::File folderFromPlatformPath (const std::optional<std::string>& path)
    {
        const auto text = path.has_value() ? textFromUtf8 (*path) : std::nullopt;
        // juce::File insists on absolute paths; anything else, or a name that is not UTF-8,
        // counts as no folder.
        return text.has_value() && juce::File::isAbsolutePath (*text) ? juce::File (*text) : juce::File();
    }
} // namespace

juce::File getDownloadsCacheDirectory()
{
    return getDataSubDirectory (dataNames::downloads);
}

juce::File userDownloadsDirectoryFor (const juce::File& knownFolder, const juce::File& profileFolder)
{
    if (knownFolder != juce::File() && knownFolder.isDirectory())
        return knownFolder;

    // Without a profile folder there is nowhere sensible to deliver: the empty path makes the
    // installer refuse the job ("No folder to save the download to") instead of writing at the root.
    if (profileFolder == juce::File())
        return {};

    return profileFolder.getChildFile (profileDownloadsName);
}

juce::File getUserDownloadsDirectory()
{
    return userDownloadsDirectoryFor (folderFromPlatformPath (platform::knownDownloadsFolder()),
                                      folderFromPlatformPath (platform::userProfileFolder()));
}
} // namespace dock
