// Version comparison as an order: reflexive, antisymmetric and transitive over three versions
// split from the input at newlines.
#include "services/Versions.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringArray parts;
    // Fewer than three lines are padded with empty texts, so empty versions are compared as well.
    // Any lines after the third are ignored.
    parts.addTokens (fuzz::textOf (data, size), "\n", {});
    while (parts.size() < 3)
        parts.add ({});
    const juce::String v[3] = { parts[0], parts[1], parts[2] };

    for (const auto& a : v)
    {
        fuzz::require (dock::compareVersions (a, a) == 0, "a version equals itself");
        for (const auto& b : v)
        {
            // Each of the nine ordered pairs is compared in both directions, which checks the
            // range and the antisymmetry together.
            const auto ab = dock::compareVersions (a, b);
            fuzz::require (ab >= -1 && ab <= 1, "the answer is -1, 0 or 1");
            fuzz::require (ab == -dock::compareVersions (b, a), "the order is antisymmetric");
            // This covers all 27 triples. Whenever a ≤ b and b ≤ c, a ≤ c must follow, including
            // triples that repeat the same version.
            for (const auto& c : v)
                if (ab <= 0 && dock::compareVersions (b, c) <= 0)
                    fuzz::require (dock::compareVersions (a, c) <= 0, "the order is transitive");
        }
    }
    return 0;
}
