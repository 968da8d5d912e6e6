#pragma once

#include "app/JuceGui.h"

/** What earlier runs may have left behind in the installer's staging folder, cleared when the main
    window opens (the update folder is dock::SelfUpdater::purgeUpdateFolder's). Only files lying
    directly in the folder are considered (hidden ones too); sub-folders stay untouched, and a file
    that cannot be deleted stays without a message. */
namespace StaleFiles
{
/** Deletes every file of the installer's staging folder, finished copies and ".part" files alike. */
void purgeStagingFolder (const juce::File& stagingFolder);
} // namespace StaleFiles
