// UTF-16 surrogates and the characters that text may hold: one rule for every reader that meets them.
#pragma once

#include "services/JuceCore.h"

namespace dock::utf16
{
constexpr bool isHighSurrogate (juce::int64 unit) { return unit >= 0xd800 && unit < 0xdc00; }
constexpr bool isLowSurrogate (juce::int64 unit) { return unit >= 0xdc00 && unit < 0xe000; }
constexpr bool isSurrogate (juce::int64 unit) { return unit >= 0xd800 && unit < 0xe000; }

/** The character a high and a low surrogate stand for together. */
constexpr juce::juce_wchar joinSurrogates (juce::int64 high, juce::int64 low)
{
    return (juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
}

/** Whether the code is a Unicode character at all: at most U+10FFFF and no surrogate. */
constexpr bool isCharacterCode (juce::int64 code) { return code >= 0 && code <= 0x10ffff && ! isSurrogate (code); }
} // namespace dock::utf16
