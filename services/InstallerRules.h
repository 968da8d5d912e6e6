// The address and file-name rules that the installer applies to outside input.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** True when the address is "https://" on the compiled-in download host (any letter case of the
    host, any port, path or query). */
bool isTrustedDownloadUrl (const juce::String& address);

/** The same rule for a given host name. */
bool isTrustedDownloadUrl (const juce::String& address, const juce::String& hostName);

/** A plain file name made from outside text: the last path part, letters, digits, blank, hyphen,
    full stop and underscore only, never a full stop first (no hidden file), at most 120
    characters; empty when no usable name remains. */
juce::String sanitiseFileName (const juce::String& text);
} // namespace dock
