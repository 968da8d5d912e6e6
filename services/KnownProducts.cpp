/*
 * Holds the built-in product table and two lookups over it: every bundle identifier in table
 * order, and the row for a catalogue slug.
 */
#include "services/KnownProducts.h"

#include "services/AppInfo.h"

namespace dock
{
const std::vector<KnownProduct>& knownProducts()
{
    // Built once, on first use, so the pointers findKnownProduct answers stay valid for the rest
    // of the program.
    static const std::vector<KnownProduct> table {
        { "bromvex-2", bundleIdPrefix() + "bromvex2", "Bromvex 2" },
        { "bromvex-lite", bundleIdPrefix() + "bromvexlite", "Bromvex Lite" },
        { "zirplon", bundleIdPrefix() + "zirplon", "Zirplon" },
    };
    return table;
}

juce::StringArray knownBundleIds()
{
    juce::StringArray ids;
    for (const auto& product : knownProducts())
        ids.add (product.bundleId);
    return ids;
}

const KnownProduct* findKnownProduct (const juce::String& slug)
{
    for (const auto& product : knownProducts())
        if (product.slug == slug)
            return &product;
    return nullptr;
}
} // namespace dock
