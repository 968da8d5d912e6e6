#include "services/FileReplace.h"

#include "platform/FileCopy.h"

namespace dock
{
bool copyFileReplacing (const juce::File& source, const juce::File& destination)
{
    // JUCE's own copy on Linux moves the bytes 8 KiB at a time, which costs more than a download's
    // digest.
    if (destination == source)
        return true;
    return source.existsAsFile() && destination.deleteFile()
           && platform::copyFile (source.getFullPathName().toStdString(), destination.getFullPathName().toStdString());
}
} // namespace dock
