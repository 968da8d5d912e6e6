#pragma once

#include "app/JuceGui.h"

struct ManagerController;

/** Bodies of the native functions the page calls, each named for its function with "Native"
    after it; the table of names is ManagerWindow::browserOptionsFor. Each reads its arguments
    (their number first, then each by the var conversions, never by type), calls one service
    through the controller and hands the outcome to Answers, which builds what the page reads.
    Everything runs on the message thread. */
namespace NativeFunctions
{
using Arguments = juce::Array<juce::var>;
using Completion = juce8::WebBrowserComponent::NativeFunctionCompletion;

/** Sizes the page may ask the window's content area to take, per side. */
constexpr int minEditorSize = 320;
constexpr int maxEditorSize = 2400;

/** Answer of "uninstallProduct" for a slug outside the known products. */
inline const char* const unknownProductText = "This product is not known to the app";

/** "getState": the UI state (Answers::uiState). */
juce::var getStateNative (ManagerController& controller);

/** "openUrl": opens args[0] when it begins with "https://"; answers whether it did. */
juce::var openUrlNative (const Arguments& args);

/** "contactSupport": opens a mail to support and returns at once; the completion gets whether the
    system took it once the system has told (a mail program that stays open counts as taken only
    after a bound, which the message thread does not wait for). */
void contactSupportNative (Completion done);

/** "refreshCatalog": queues a refresh; the completion gets its outcome later. */
void refreshCatalogNative (ManagerController& controller, Completion done);

/** "dismissNotice": records args[0] when given; answers true. */
juce::var dismissNoticeNative (ManagerController& controller, const Arguments& args);

/** "startInstall" and "startDownload": the product fetch rules for the product id args[0]; nothing
    without it. */
juce::var startInstallNative (ManagerController& controller, const Arguments& args);
juce::var startDownloadNative (ManagerController& controller, const Arguments& args);

/** "startAppUpdate": starts the download of the catalogue's update offer. */
juce::var startAppUpdateNative (ManagerController& controller);

/** "applyAppUpdate": hands the verified update over and asks the application to quit. */
juce::var applyAppUpdateNative (ManagerController& controller);

/** "skipAppUpdate": forgets a ready update; a running download goes on. */
juce::var skipAppUpdateNative (ManagerController& controller);

/** "cancelInstall": tells whatever job runs to stop and wakes the worker (the product named in
    args[0] is not looked at); nothing without an argument. */
juce::var cancelInstallNative (ManagerController& controller, const Arguments& args);

/** "getInstallState": the installer's state (Answers::installState). */
juce::var getInstallStateNative (ManagerController& controller);

/** "uninstallPlan": the plan for the slug args[0] (a count of 0 for an unknown one); nothing
    without it. */
juce::var uninstallPlanNative (const Arguments& args);

/** "uninstallProduct": starts the uninstall of the slug args[0]; the completion gets its result
    later (at once for an unknown slug, and nothing at once without an argument). */
void uninstallProductNative (ManagerController& controller, const Arguments& args, Completion done);

/** "getPluginVersion": the manager's version. */
juce::var getPluginVersionNative();

/** "getUiSettings": the fixed UI settings (Answers::uiSettings). */
juce::var getUiSettingsNative();

/** "setEditorSize": with two arguments posts the resize of the window's content area (each side
    clamped to minEditorSize..maxEditorSize), keeping the window's position and doing nothing once
    the window is gone; answers true. */
juce::var setEditorSizeNative (juce::Component::SafePointer<juce::DocumentWindow> window, const Arguments& args);
} // namespace NativeFunctions
