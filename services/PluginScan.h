// The scan of the plug-in folders for the maker's installed bundles, and the rules the UI state
// asks of a group of copies. No state, no cache: every call reads the file system afresh.
#pragma once

#include "services/PluginBundle.h"
#include "services/PluginLocation.h"

namespace dock
{
/** The plug-in folders of this computer, in scan order (folders for all users first). */
std::vector<PluginFolder> getPluginFolders();

/** The bundles directly inside the given folders whose identifier is wanted, in scan order.
    With an empty `wantedIds` a bundle is wanted when its identifier begins with the maker's
    bundle-identifier prefix; otherwise when it equals one of `wantedIds` exactly. */
std::vector<PluginLocation> scanPluginFolders (const std::vector<PluginFolder>& folders,
                                               const juce::StringArray& wantedIds);

/** scanPluginFolders, grouped by bundle identifier in the order of each group's first copy. */
std::vector<PluginGroup> scanInstalledPlugins (const std::vector<PluginFolder>& folders,
                                               const juce::StringArray& wantedIds);

/** True when two copies of the group have the same format. */
bool hasDuplicateFormat (const PluginGroup& group);

/** True when two copies of the group have the same format and version texts that differ
    (compared as texts, so 1.0 and 1.0.0 conflict). */
bool hasVersionConflict (const PluginGroup& group);

/** The highest version among the group's copies; on a tie the earlier copy's text. */
juce::String highestInstalledVersion (const PluginGroup& group);

/** The lowest of the per-format highest versions (VST3 first, then AU); formats whose copies
    carry no version are passed over, and a tie keeps the VST3 version. */
juce::String installedVersionForUpdate (const PluginGroup& group);
} // namespace dock
