#pragma once

#include "services/JuceCore.h"

namespace testenv
{
/** Makes a plug-in bundle folder as an installer leaves it: a binary and an Info.plist naming the
    identifier and the version, and the bundle name when one is given. Answers the bundle. */
juce::File makePluginBundle (const juce::File& bundle, const juce::String& bundleId, const juce::String& version,
                             const juce::String& name = {});
} // namespace testenv
