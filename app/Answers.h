#pragma once

#include "services/Installer.h"
#include "services/PluginLocation.h"
#include "services/ReleaseIndex.h"
#include "services/Uninstall.h"

#include <optional>
#include <vector>

struct ManagerController;

/** Every answer the page reads, built here and nowhere else: the services hand back plain records
    and these turn them into the values the native functions answer with. An object's members
    reach the page as JSON in the order they are set here. */
namespace Answers
{
/** "getState": everything the page shows about the products, the manager's own update, the
    notice banner and the compiled-in values, built afresh on every call from the catalogue
    snapshot, a scan of the plug-in folders, the cached mascot and banner files, the dismissed
    notices and the self-updater's flags. Runs on the message thread. */
juce::var uiState (ManagerController& controller);

/** The same over the given plug-in folders instead of the system's. */
juce::var uiState (ManagerController& controller, const std::vector<dock::PluginFolder>& pluginFolders);

/** "getInstallState": the installer's state record, members in their fixed order. */
juce::var installState (const dock::Installer::State& state);

/** {"ok", "fromCache", "message"} of a catalogue refresh's result. */
juce::var catalogRefresh (const dock::ReleaseIndex::Result& result);

/** {"count", "needsPassword", "paths", "skipped"} of a known product's plan; {"count": 0} for none. */
juce::var uninstallPlan (const std::optional<dock::Uninstall::Plan>& plan);

/** {"ok", "cancelled", "removed", "message", "failed"} of an uninstall's result. */
juce::var uninstallResult (const dock::Uninstall::Result& result);

/** The fixed UI settings {"uiScale": 1.0, "contrast": "high", "theme": "white"}. */
juce::var uiSettings();

/** {"ok": false, "error": message}. */
juce::var errorResult (const juce::String& message);

/** {"ok": true}. */
juce::var plainSuccess();

/** {"ok": true, "version": version}: a download or update that has started. */
juce::var startedResult (const juce::String& version);
} // namespace Answers
