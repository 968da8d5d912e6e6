#pragma once

#include "services/JuceCore.h"

#include <optional>

namespace dock
{
/** The per-user data folder "VANTO/Plug Dock" inside the local application data folder (falling
    back to the roaming one). Created with its parents on every call; the path comes back even
    when it could not be created. */
juce::File getDataDirectory();

/** The rule behind getDataDirectory with both platform answers given: the local folder (nothing
    when the platform names none) and the roaming fall-back (empty when that failed too). */
juce::File dataDirectoryFor (const std::optional<juce::String>& localAppData, const juce::File& roamingAppData);

/** Names inside the data folder, each owned by the component that forms it. */
namespace dataNames
{
    inline const char* const makerFolder = "VANTO";
    inline const char* const productFolder = "Plug Dock";
    inline const char* const logs = "logs";
    inline const char* const registryCache = "registry-cache.json";
    inline const char* const mascots = "mascots";
    inline const char* const banners = "banners";
    inline const char* const dismissedNotices = "dismissed-notices.json";
    inline const char* const downloads = "downloads";
    inline const char* const update = "update";
    inline const char* const webView = "WebView2";
} // namespace dataNames

/** The data folder's child folder of that name, created when missing (outcome not read). */
juce::File getDataSubDirectory (const juce::String& name);

/** The data folder's "registry-cache.json" (the data folder is created when missing). */
juce::File getRegistryCacheFile();

/** The "mascots" and "banners" folders beside the cache file, created on every call (a failure is
    not reported). */
juce::File getMascotsDirectory();
juce::File getBannersDirectory();
} // namespace dock
