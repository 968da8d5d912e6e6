/*
 * Builds an installed-looking plug-in bundle on disk: a dummy Linux binary plus an Info.plist with
 * the identifier, the version and, if given, the name.
 */
#include "tests/support/PluginBundleFixture.h"

namespace testenv
{
juce::File makePluginBundle (const juce::File& bundle, const juce::String& bundleId, const juce::String& version,
                             const juce::String& name)
{
    // createDirectory also makes the missing parent folders, Contents among them.
    bundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    bundle.getChildFile ("Contents/x86_64-linux/plugin.so").replaceWithText ("binary");

    // With no name, the CFBundleName key is left out altogether rather than written empty.
    const auto nameEntry = name.isEmpty() ? juce::String() : "<key>CFBundleName</key><string>" + name + "</string>";
    bundle.getChildFile ("Contents/Info.plist")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + nameEntry
                          + "<key>CFBundleIdentifier</key><string>" + bundleId + "</string>"
                          "<key>CFBundleShortVersionString</key><string>" + version + "</string>"
                          "</dict></plist>\n");
    return bundle;
}
} // namespace testenv
