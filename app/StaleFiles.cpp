/*
 * Deletes leftovers of earlier runs by name pattern, looking only at files lying directly in each
 * folder. The staging folder is emptied whole. The data folders and Downloads lose only the
 * temporaries of interrupted replacements.
 */
#include "app/StaleFiles.h"

#include "services/DataDirectory.h"
#include "services/FileReplace.h"

namespace StaleFiles
{
namespace
{
juce::Array<juce::File> filesDirectlyIn (const juce::File& folder)
{
    // Creates the folder first, so a missing one is simply empty.
    folder.createDirectory();
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}

/** Deletes JUCE's temporaries in one of the data folder's own folders: hidden ones (juce::File's
    replaceWithText makes those), or all of them (juce::FileLogger's trim makes visible ones). */
void removeJuceTemporaries (const juce::File& folder, bool visibleOnesToo)
{
    // The wildcard only narrows the list; isJuceTemporaryName makes the decision.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*_temp*"))
    {
        const auto name = file.getFileName();
        if ((visibleOnesToo || name.startsWithChar ('.')) && isJuceTemporaryName (name))
            file.deleteFile();
    }
}
} // namespace

void purgeStagingFolder (const juce::File& stagingFolder)
{
    for (const auto& file : filesDirectlyIn (stagingFolder))
        file.deleteFile();
}

void removeBrokenOffWrites (const juce::File& dataFolder, const juce::File& downloadsFolder)
{
    namespace names = dock::dataNames;

    if (dataFolder != juce::File())
    {
        const auto logs = dataFolder.getChildFile (names::logs);
        for (const auto& folder : { dataFolder, logs, dataFolder.getChildFile (names::mascots),
                                    dataFolder.getChildFile (names::banners), dataFolder.getChildFile (names::update) })
        {
            dock::removeReplacementTemporaries (folder);
            // Visible temporaries are deleted too only in logs.
            removeJuceTemporaries (folder, folder == logs);
        }
    }

    if (downloadsFolder != juce::File())
        dock::removeReplacementTemporaries (downloadsFolder);
}

bool isJuceTemporaryName (const juce::String& fileName)
{
    const auto tag = fileName.lastIndexOf ("_temp");
    // Trace: in "registry-cache_temp1a2b.json" the tag is at 14, the stem is "registry-cache", the
    // digits are "1a2b" and the extension is "json", so it matches. "a_temp.txt" has no digits and
    // "x_temp1.tar.gz" has an extension with a dot, so neither matches. Only lowercase hex digits
    // count.
    const auto stem = fileName.substring (fileName.startsWithChar ('.') ? 1 : 0, tag);
    if (tag < 0 || stem.isEmpty())
        return false;

    const auto rest = fileName.substring (tag + 5);
    const auto digits = rest.upToFirstOccurrenceOf (".", false, false);
    const auto extension = rest.fromFirstOccurrenceOf (".", false, false);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef") && ! extension.containsChar ('.');
}
} // namespace StaleFiles
