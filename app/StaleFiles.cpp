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

void purgeStagingFolder (const juce::File& stagingFolder)
{
    for (const auto& file : filesDirectlyIn (stagingFolder))
        file.deleteFile();
}
} // namespace StaleFiles
