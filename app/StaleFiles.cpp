#include "app/StaleFiles.h"

namespace StaleFiles
{
namespace
{
juce::Array<juce::File> filesDirectlyIn (const juce::File& folder)
{
    folder.createDirectory();
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}
} // namespace

void purgeUpdateFolder (const juce::File& updateFolder)
{
    for (const auto& file : filesDirectlyIn (updateFolder))
        if (file.hasFileExtension (".pkg;.exe"))
            file.deleteFile();
}

void purgeStagingFolder (const juce::File& stagingFolder)
{
    for (const auto& file : filesDirectlyIn (stagingFolder))
        file.deleteFile();
}
} // namespace StaleFiles
