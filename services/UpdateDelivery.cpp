/*
 * Decides what the catalogue's self-update offer means for the running version and hands a
 * finished update file to the user. getUpdateStatus checks completeness first, then the minimum
 * supported version, then the offered version, each through compareVersions. deliverToFolder
 * copies with copyIntoFolder and reveals only a successful copy, and purgeUpdateFiles clears
 * installer files from one folder.
 */
#include "services/UpdateDelivery.h"

#include "services/DataDirectory.h"
#include "services/FileReplace.h"
#include "services/InstallerFolders.h"
#include "services/Versions.h"

namespace dock
{
bool isCompleteOffer (const AppUpdateInfo& offer)
{
    return offer.version.isNotEmpty() && offer.url.isNotEmpty() && offer.sha256.isNotEmpty();
}

UpdateStatus getUpdateStatus (const juce::String& runningVersion, const AppUpdateInfo& offer)
{
    if (! isCompleteOffer (offer))
        return UpdateStatus::unknown;

    // The minimum is checked first: running 1.2 with minimum 1.5 and offer 2.0 gives required, not
    // available. An empty minimum is skipped.
    if (offer.minSupported.isNotEmpty() && compareVersions (runningVersion, offer.minSupported) < 0)
        return UpdateStatus::required;

    if (compareVersions (runningVersion, offer.version) < 0)
        return UpdateStatus::available;

    return UpdateStatus::upToDate;
}

juce::File getUpdateDirectory()
{
    return getDataSubDirectory (dataNames::update);
}

bool deliverToDownloads (const juce::File& file, const FileRevealer& reveal)
{
    return deliverToFolder (file, getUserDownloadsDirectory(), reveal);
}

bool deliverToFolder (const juce::File& file, const juce::File& folder, const FileRevealer& reveal)
{
    const auto copy = copyIntoFolder (file, folder);
    // An empty File means the copy failed, and reveal is not called.
    if (copy == juce::File())
        return false;

    if (reveal)
        reveal (copy);
    return true;
}

void purgeUpdateFiles (const juce::File& folder)
{
    // The listing is not recursive and holds files only. The extension list separated by ";"
    // matches either ending.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().hasFileExtension (".pkg;.exe"))
            entry.getFile().deleteFile();
}
} // namespace dock
