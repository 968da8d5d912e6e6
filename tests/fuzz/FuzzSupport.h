// Shared by the fuzz harnesses: input as text or as a file, and properties that must hold.
#pragma once

#include "services/TextFromBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
/** The input as a document's text, decoded as the program decodes bodies and files. */
inline juce::String textOf (const uint8_t* data, size_t size)
{
    return dock::textFromData (data, size);
}

/** A folder of this process for the files the harness writes, removed when the process ends. */
inline juce::File scratchFolder()
{
    struct Folder
    {
        Folder() { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("plugdock-fuzz-" + juce::Uuid().toDashedString());
    };
    static const Folder scratch;
    return scratch.folder;
}

/** Writes the input as the named file of the scratch folder and answers it. */
inline juce::File inputFile (const juce::String& relativePath, const uint8_t* data, size_t size)
{
    const auto file = scratchFolder().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

/** A property that failed is a finding: report it and stop, as the sanitizers do. */
inline void require (bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf (stderr, "==FUZZ== property does not hold: %s\n", property);
    std::abort();
}
} // namespace fuzz
