#include "services/UpdateDelivery.h"

#include "services/DataDirectory.h"
#include "services/FileReplace.h"
#include "services/Installer.h"
#include "services/Versions.h"

namespace dock
{
int getUpdateStatus (const juce::String& runningVersion, const AppUpdateInfo& offer)
{
    if (offer.version.isEmpty() || offer.url.isEmpty() || offer.sha256.isEmpty())
        return updateStatus::unknown;

    if (offer.minSupported.isNotEmpty() && compareVersions (runningVersion, offer.minSupported) < 0)
        return updateStatus::required;

    if (compareVersions (runningVersion, offer.version) < 0)
        return updateStatus::available;

    return updateStatus::upToDate;
}

juce::File getUpdateDirectory()
{
    return getDataSubDirectory (dataNames::update);
}

void revealInFileManager (const juce::File& file)
{
    file.revealToUser();
}

bool deliverToDownloads (const juce::File& file)
{
    return deliverToDownloads (file, revealInFileManager);
}

bool deliverToDownloads (const juce::File& file, const FileRevealer& reveal)
{
    return deliverToFolder (file, getUserDownloadsDirectory(), reveal);
}

bool deliverToFolder (const juce::File& file, const juce::File& folder, const FileRevealer& reveal)
{
    // Without a file there is no name: the destination would be the folder itself, which the copy
    // would try to delete first.
    if (! file.existsAsFile() || folder == juce::File())
        return false;

    const auto destination = folder.getChildFile (file.getFileName());
    destination.getParentDirectory().createDirectory();

    if (! copyFileReplacing (file, destination))
        return false;

    if (reveal)
        reveal (destination);
    return true;
}

void purgeUpdateFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().hasFileExtension (".pkg;.exe"))
            entry.getFile().deleteFile();
}
} // namespace dock
