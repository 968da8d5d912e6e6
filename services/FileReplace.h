// The one way the services copy a file over a same-named one.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** Copies a file onto a name with the system's fast copy (platform::copyFile), replacing a file of
    that name only once the copy is complete: the bytes go to a new temporary name in the
    destination's folder, which then takes the destination's name in one step
    (platform::replaceFile). When anything fails, the temporary file is removed and the folder is
    as it was: a same-named file keeps its content. A file copied onto itself is left as it is and
    counts as copied (on Windows a name in another letter case is the same file). Answers whether
    the destination now holds the copy. */
bool copyFileReplacing (const juce::File& source, const juce::File& destination);

/** Copies an existing file into the folder under its own name (copyFileReplacing), creating the
    folder with its missing parents first. Answers the copy, or the empty path when the file is not
    an existing file, no folder is given (the empty path would put the copy at the root of the
    drive), or the copy fails. */
juce::File copyIntoFolder (const juce::File& file, const juce::File& folder);
} // namespace dock
