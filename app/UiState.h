#pragma once

#include "services/Catalog.h"
#include "services/PluginLocation.h"

#include <vector>

struct ManagerController;

/** The answer of the page's "getState": everything the page shows about the products, the
    manager's own update, the notice banner and the compiled-in values, built afresh on every call
    from the catalogue snapshot, a scan of the plug-in folders, the cached mascot and banner files,
    the dismissed notices and the self-updater's flags. Runs on the message thread. */
namespace UiState
{
/** The whole state object; members and their order are what the page reads. */
juce::var buildUiState (ManagerController& controller);

/** The same over the given plug-in folders instead of the system's. */
juce::var buildUiState (ManagerController& controller, const std::vector<dock::PluginFolder>& pluginFolders);

/** The product's latest stable version, else its latest beta one (which may be empty). */
juce::String latestVersionOf (const dock::CatalogProduct& product);

/** True when the product has a latest beta version and no latest stable one. */
bool isBetaOnly (const dock::CatalogProduct& product);

/** The word of an update status: "required", "available", "upToDate" or "unknown". */
juce::String updateStateWord (int status);
} // namespace UiState
