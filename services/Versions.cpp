#include "services/Versions.h"

#include <limits>

namespace dock
{
namespace
{
    // Only "." separates parts, and empty parts count: "1..2" has three, "1." two, "" none.
    juce::StringArray splitIntoParts (const juce::String& version)
    {
        juce::StringArray parts;
        if (version.isEmpty())
            return parts;

        int start = 0;
        for (;;)
        {
            const int dot = version.indexOfChar (start, '.');
            if (dot < 0)
            {
                parts.add (version.substring (start));
                return parts;
            }
            parts.add (version.substring (start, dot));
            start = dot + 1;
        }
    }

    // Only ASCII digits: the C library's digit test in the "C" locale, which the program never changes.
    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
} // namespace

void splitVersionPart (const juce::String& part, int& number, juce::String& suffix)
{
    constexpr long long largest = std::numeric_limits<int>::max();
    long long value = 0;
    int digits = 0;

    for (auto p = part.getCharPointer(); ! p.isEmpty() && isDigit (*p); ++p, ++digits)
        value = std::min (largest, value * 10 + (*p - '0'));

    number = (int) value;
    suffix = part.substring (digits);
}

int compareVersions (const juce::String& first, const juce::String& second)
{
    const auto a = splitIntoParts (first);
    const auto b = splitIntoParts (second);
    const int count = std::max (a.size(), b.size());

    for (int i = 0; i < count; ++i)
    {
        int numberA = 0, numberB = 0;
        juce::String suffixA, suffixB;
        splitVersionPart (a[i], numberA, suffixA); // a missing part reads as the empty text
        splitVersionPart (b[i], numberB, suffixB);

        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;

        if (suffixA != suffixB)
        {
            if (suffixA.isEmpty())
                return 1;
            if (suffixB.isEmpty())
                return -1;
            return suffixA.compare (suffixB) < 0 ? -1 : 1;
        }
    }
    return 0;
}
} // namespace dock
