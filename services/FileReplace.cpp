#include "services/FileReplace.h"

#include "platform/FileCopy.h"

#include <functional>
#include <random>

namespace dock
{
namespace
{
    const juce::String temporaryTag (".vanto-");
    const juce::String temporarySuffix (".tmp");
    constexpr int temporaryDigits = 16;
    const juce::String hexDigits ("0123456789abcdef");

    juce::String randomHexDigits()
    {
        std::random_device source;
        juce::String digits;
        for (int i = 0; i < temporaryDigits; ++i)
            digits << hexDigits[(int) (source() % 16)];
        return digits;
    }

    /** A name beside the destination that nothing else uses: hidden on Linux, never a name the
        user chose, and recognisable at the next start (isReplacementTemporaryName). */
    juce::File temporarySiblingOf (const juce::File& destination)
    {
        return destination.getSiblingFile ("." + destination.getFileName() + temporaryTag + randomHexDigits() + temporarySuffix);
    }

    std::string pathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    // A folder in the file's place stays: Wine would move the file over it.
    bool canTakeTheName (const juce::File& destination)
    {
        return destination.getFullPathName().isNotEmpty() && ! destination.isDirectory();
    }

    /** Has writeTemporary make the new content under a temporary name (complete and on the disk,
        or nothing), then gives it the destination's name. */
    bool replaceThroughTemporary (const juce::File& destination, const std::function<bool (const std::string&)>& writeTemporary)
    {
        if (! canTakeTheName (destination))
            return false;

        const auto temporary = temporarySiblingOf (destination);
        if (! writeTemporary (pathOf (temporary))) // leaves nothing behind
            return false;

        // The temporary name is left after a failure, and after a success too when the destination
        // already was the same file (a staged download delivered again over its earlier delivery):
        // the rename then keeps both names.
        const bool replaced = platform::replaceFile (pathOf (temporary), pathOf (destination));
        temporary.deleteFile();
        return replaced;
    }
} // namespace

bool replaceFileWithData (const juce::File& file, const void* data, size_t size)
{
    return replaceThroughTemporary (file, [&] (const std::string& temporary) {
        return platform::writeNewFile (temporary, data, size);
    });
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    return replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool copyFileReplacing (const juce::File& source, const juce::File& destination)
{
    // JUCE's own copy on Linux moves the bytes 8 KiB at a time, which costs more than a download's
    // digest, and deletes the destination before it starts. A second name for the same bytes costs
    // nothing beyond their flush, which a fresh download has mostly behind it.
    if (destination == source)
        return true;
    if (! source.existsAsFile())
        return false;

    return replaceThroughTemporary (destination, [&] (const std::string& temporary) {
        return platform::linkOrCopyFile (pathOf (source), temporary);
    });
}

bool moveFileReplacing (const juce::File& source, const juce::File& destination)
{
    return canTakeTheName (destination) && source.existsAsFile()
           && platform::renameFile (pathOf (source), pathOf (destination));
}

juce::File copyIntoFolder (const juce::File& file, const juce::File& folder)
{
    if (! file.existsAsFile() || folder == juce::File())
        return {};

    folder.createDirectory();
    const auto copy = folder.getChildFile (file.getFileName());
    return folder.isDirectory() && copyFileReplacing (file, copy) ? copy : juce::File();
}

bool isReplacementTemporaryName (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporarySuffix))
        return false;

    const auto withoutSuffix = fileName.dropLastCharacters (temporarySuffix.length());
    const auto digits = withoutSuffix.getLastCharacters (temporaryDigits);
    const auto rest = withoutSuffix.dropLastCharacters (temporaryDigits);

    // At least one character of the file's own name between the leading dot and the tag.
    return digits.length() == temporaryDigits && digits.containsOnly (hexDigits)
           && rest.endsWith (temporaryTag) && rest.length() > temporaryTag.length() + 1;
}

void removeReplacementTemporaries (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*" + temporarySuffix))
        if (isReplacementTemporaryName (file.getFileName()))
            file.deleteFile();
}
} // namespace dock
