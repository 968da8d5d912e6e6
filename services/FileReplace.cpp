#include "services/FileReplace.h"

#include "platform/FileCopy.h"

namespace dock
{
namespace
{
    /** A name beside the destination that nothing else uses: hidden on Linux, and never a name the
        user chose. */
    juce::File temporarySiblingOf (const juce::File& destination)
    {
        const auto tag = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        return destination.getSiblingFile ("." + destination.getFileName() + "." + tag + ".tmp");
    }

    std::string pathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }
} // namespace

bool copyFileReplacing (const juce::File& source, const juce::File& destination)
{
    // JUCE's own copy on Linux moves the bytes 8 KiB at a time, which costs more than a download's
    // digest, and deletes the destination before it starts.
    if (destination == source)
        return true;
    if (! source.existsAsFile())
        return false;

    const auto temporary = temporarySiblingOf (destination);
    if (! platform::copyFile (pathOf (source), pathOf (temporary))) // leaves nothing behind
        return false;

    if (platform::replaceFile (pathOf (temporary), pathOf (destination)))
        return true;

    temporary.deleteFile();
    return false;
}

juce::File copyIntoFolder (const juce::File& file, const juce::File& folder)
{
    if (! file.existsAsFile() || folder == juce::File())
        return {};

    folder.createDirectory();
    const auto copy = folder.getChildFile (file.getFileName());
    return folder.isDirectory() && copyFileReplacing (file, copy) ? copy : juce::File();
}
} // namespace dock
