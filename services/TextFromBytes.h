// Bytes from outside (the system, files, bodies) made into text. juce::String's own conversions
// must not see bytes that are not well-formed UTF-8: they size their copy from a different
// reading of the bytes than the one they copy with.
#pragma once

#include "services/JuceCore.h"

#include <optional>
#include <string_view>

namespace dock
{
/** The bytes as text when they are well-formed UTF-8 without NUL (a path, a variable, a name);
    nothing otherwise. */
std::optional<juce::String> textFromUtf8 (std::string_view bytes);

/** A document's bytes as text. A UTF-16 byte-order mark selects UTF-16 (surrogate pairs joined,
    a lone surrogate becomes U+FFFD); a UTF-8 one is skipped. Otherwise UTF-8, or Windows-1252
    when the bytes are not well-formed UTF-8. The text ends at the first NUL character. */
juce::String textFromData (const void* data, size_t size);

/** textFromData of the file's bytes; empty when it cannot be read. */
juce::String loadTextFile (const juce::File& file);
} // namespace dock
