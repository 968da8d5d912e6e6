// Letters and digits of every script, independent of the C library's locale.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** Whether the code point is a letter (Unicode categories Lu, Ll, Lt, Lm, Lo) or a decimal digit
    (Nd). */
bool isUnicodeLetterOrDigit (juce::juce_wchar c);
} // namespace dock
