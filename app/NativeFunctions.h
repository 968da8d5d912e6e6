#pragma once

#include "app/JuceGui.h"

/** Bodies of the native functions the page calls; the table of names is
    ManagerWindow::createBrowserOptions. */
namespace NativeFunctions
{
/** "getPluginVersion": the manager's version. */
juce::var getPluginVersionNative();

/** "getUiSettings": the fixed UI settings {"uiScale": 1.0, "contrast": "high", "theme": "white"}. */
juce::var getUiSettingsNative();
} // namespace NativeFunctions
