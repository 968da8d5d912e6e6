// The one way the services copy a file over a same-named one.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** juce::File::copyFileTo's contract with the system's fast copy (platform::copyFile): a file
    copied onto itself is left as it is and counts as copied (on Windows a name in another letter
    case is the same file); otherwise a same-named file at the destination is deleted first, so it
    is gone even when the copy then fails. Answers whether the destination now holds the copy. */
bool copyFileReplacing (const juce::File& source, const juce::File& destination);
} // namespace dock
