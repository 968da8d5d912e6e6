// The installer's folders: the staging folder in the data folder and the user's Downloads folder.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** The staging folder: the data folder's child "downloads", created on every call. */
juce::File getDownloadsCacheDirectory();

/** The user's Downloads folder (known folder, else the profile's "Downloads"); creates nothing.
    The empty path when the system names neither. */
juce::File getUserDownloadsDirectory();

/** The rule behind getUserDownloadsDirectory with both platform answers given. */
juce::File userDownloadsDirectoryFor (const juce::File& knownFolder, const juce::File& profileFolder);
} // namespace dock
