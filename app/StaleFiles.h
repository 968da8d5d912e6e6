#pragma once

#include "app/JuceGui.h"

/** What earlier runs may have left behind, cleared when the main window opens. Only files lying
    directly in a folder are considered (hidden ones too); sub-folders stay untouched, and a file
    that cannot be deleted stays without a message. */
namespace StaleFiles
{
/** Deletes the update folder's installers: files ending in ".pkg" or ".exe", in any letter case. */
void purgeUpdateFolder (const juce::File& updateFolder);

/** Deletes every file of the installer's staging folder, finished copies and ".part" files alike. */
void purgeStagingFolder (const juce::File& stagingFolder);
} // namespace StaleFiles
