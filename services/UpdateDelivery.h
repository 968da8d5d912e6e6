// The manager's own update file: the status of the catalogue's offer, the update folder, and handing
// the verified update file to the user. dock::SelfUpdater drives the download.
#pragma once

#include "services/Catalog.h"
#include "services/FileRevealer.h"

namespace dock
{
/** The manager's update status. */
enum class UpdateStatus
{
    unknown,   // the offer lacks its version, its address or its digest
    upToDate,
    available,
    required   // the running version is below the offer's minimum supported one
};

/** Texts of the self-update, shown to the user as they are. */
namespace updateTexts
{
    inline const char* const alreadyRunning = "The update is already running";
    inline const char* const noUpdate = "No update available";
    inline const char* const stillRunning = "The download is still running";
    inline const char* const noneReady = "No update ready";
    inline const char* const couldNotStart = "Could not start the installer";
} // namespace updateTexts

/** True when the offer names its version, its address and its digest: without any of them there
    is nothing to compare or to fetch. */
bool isCompleteOffer (const AppUpdateInfo& offer);

/** The update status of an offer for the running version. */
UpdateStatus getUpdateStatus (const juce::String& runningVersion, const AppUpdateInfo& offer);

/** The data folder's child "update", created whenever it is asked for (failure ignored). */
juce::File getUpdateDirectory();

/** Copies the file into the user's Downloads folder, replacing a file of the same name only once
    the copy is complete, and shows the copy there at once; the file itself stays. False when the
    copy fails, with a same-named file in Downloads as it was. */
bool deliverToDownloads (const juce::File& file, const FileRevealer& reveal);

/** The same delivery into a given folder (copyIntoFolder). False, touching nothing, when the file
    is not an existing file or no folder is given (the empty path would put the copy at the root of
    the drive). */
bool deliverToFolder (const juce::File& file, const juce::File& folder, const FileRevealer& reveal);

/** Deletes every ".pkg" or ".exe" file (any letter case) lying directly in the folder; other files
    and everything in sub-folders stay; failed deletions are ignored. */
void purgeUpdateFiles (const juce::File& folder);
} // namespace dock
