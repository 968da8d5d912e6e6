#pragma once

#include "services/JuceCore.h"

#include <vector>

namespace dock
{
/** One of the maker's products under its three names. */
struct KnownProduct
{
    juce::String slug;        // the catalogue's product id
    juce::String bundleId;    // the bundle identifier its installed bundles carry
    juce::String displayName; // the name the user sees and the setups register
};

/** The built-in table of the maker's products, in its fixed order. */
const std::vector<KnownProduct>& knownProducts();

/** The bundle identifier of every row, in table order. */
juce::StringArray knownBundleIds();

/** The first row whose slug equals this one exactly, or null. */
const KnownProduct* findKnownProduct (const juce::String& slug);
} // namespace dock
