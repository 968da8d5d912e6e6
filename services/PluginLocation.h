// The records of the installed-plug-in scan: plain values, copied freely.
#pragma once

#include "services/JuceCore.h"

#include <vector>

namespace dock
{
/** Plug-in format codes, stored as int in the records. */
namespace pluginFormat
{
    constexpr int vst3 = 0;      // bundle folders "*.vst3"
    constexpr int audioUnit = 1; // bundle folders "*.component"
} // namespace pluginFormat

/** Plug-in folder scope codes, stored as int in the records. */
namespace pluginScope
{
    constexpr int system = 0; // a folder shared by all users
    constexpr int user = 1;   // a folder of the current user
} // namespace pluginScope

/** One folder to scan, with the format and scope of every bundle found in it. */
struct PluginFolder
{
    juce::File folder;
    int format = pluginFormat::vst3;
    int scope = pluginScope::system;
};

/** One installed bundle. */
struct PluginLocation
{
    int format = pluginFormat::vst3; // taken from the folder it was found in
    int scope = pluginScope::system; // taken from the folder it was found in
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
