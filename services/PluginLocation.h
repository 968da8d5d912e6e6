// The records of the installed-plug-in scan: plain values, copied freely.
#pragma once

#include "services/JuceCore.h"

#include <vector>

namespace dock
{
/** The format of a plug-in folder's bundles; the values are the platform layer's format codes
    (platform/PluginFolders.h). */
enum class PluginFormat
{
    vst3 = 0,     // bundle folders "*.vst3"
    audioUnit = 1 // bundle folders "*.component"
};

/** Whom a plug-in folder serves; the values are the platform layer's scope codes. */
enum class PluginScope
{
    system = 0, // a folder shared by all users
    user = 1    // a folder of the current user
};

/** One folder to scan, with the format and scope of every bundle found in it. */
struct PluginFolder
{
    juce::File folder;
    PluginFormat format = PluginFormat::vst3;
    PluginScope scope = PluginScope::system;
};

/** One installed bundle. */
struct PluginLocation
{
    PluginFormat format = PluginFormat::vst3; // taken from the folder it was found in
    PluginScope scope = PluginScope::system;  // taken from the folder it was found in
    juce::File path;                 // the bundle folder
    juce::String bundleId;           // the bundle identifier
    juce::String name;               // the product's name
    juce::String version;            // the version text as the bundle states it
    juce::String classId;            // the class identifier of the bundle's first plug-in class
};

/** The installed copies of one bundle identifier. */
struct PluginGroup
{
    juce::String bundleId;
    juce::String name;                      // the name of its first copy
    std::vector<PluginLocation> locations;  // in scan order
};
} // namespace dock
