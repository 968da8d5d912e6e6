#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** Orders two dotted version texts part by part: -1 when the first ranks below the second, 0 when
    they rank equal, 1 when it ranks above. A part's leading decimal number decides first; on equal
    numbers a part without a suffix ranks above one with a suffix, and two suffixes compare as text.
    So 1.0 equals 1.0.0, 2.0 is above 2.0-beta and 1.10 is above 1.9. */
int compareVersions (const juce::String& first, const juce::String& second);

/** Splits one version part into its leading number (0 without one, capped at 2147483647) and the
    rest of the part, unchanged. */
void splitVersionPart (const juce::String& part, int& number, juce::String& suffix);
} // namespace dock
