#include "app/NativeFunctions.h"

#include "services/AppInfo.h"

namespace NativeFunctions
{
juce::var getPluginVersionNative()
{
    return juce::String (dock::appVersion);
}

juce::var getUiSettingsNative()
{
    auto settings = std::make_unique<juce::DynamicObject>();
    settings->setProperty ("uiScale", 1.0);
    settings->setProperty ("contrast", "high");
    settings->setProperty ("theme", "white");
    return juce::var (settings.release());
}
} // namespace NativeFunctions
