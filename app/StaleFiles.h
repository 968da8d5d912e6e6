#pragma once

#include "app/JuceGui.h"

/** What earlier runs may have left behind, cleared when the main window opens (the update folder's
    installers are dock::SelfUpdater::purgeUpdateFolder's). Only files lying directly in a folder
    are considered (hidden ones too); sub-folders stay untouched, and a file that cannot be deleted
    stays without a message. */
namespace StaleFiles
{
/** Deletes every file of the installer's staging folder, finished copies and ".part" files alike. */
void purgeStagingFolder (const juce::File& stagingFolder);

/** Deletes what writes broken off by a kill or a power cut left behind: the temporaries of the
    program's file replacement (dock::isReplacementTemporaryName) in the data folder, in its "logs",
    "mascots", "banners" and "update" folders and in the user's Downloads folder (there, files of
    that name pattern alone); and, in the data folder's own folders, the temporaries of JUCE's
    replacement that earlier builds wrote through (isJuceTemporaryName): hidden ones, and in "logs"
    the log trim's. No Downloads folder (the empty path) is no folder to clear. */
void removeBrokenOffWrites (const juce::File& dataFolder, const juce::File& downloadsFolder);

/** Whether the name is one juce::TemporaryFile gives a temporary file for a target: the target's
    name without its extension (after a "." when hidden), "_temp", hexadecimal digits, then the
    target's extension if it has one ("registry-cache_temp1a2b.json"). */
bool isJuceTemporaryName (const juce::String& fileName);
} // namespace StaleFiles
