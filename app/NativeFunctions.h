#pragma once

#include "app/JuceGui.h"
#include "services/ReleaseIndex.h"
#include "services/Uninstall.h"

struct ManagerController;

/** Bodies of the native functions the page calls; the table of names is
    ManagerWindow::createBrowserOptions. Each reads its arguments (their number first, then each by
    the var conversions, never by type), calls one service through the controller and turns the
    outcome into the answer. Everything runs on the message thread. */
namespace NativeFunctions
{
using Arguments = juce::Array<juce::var>;
using Completion = juce8::WebBrowserComponent::NativeFunctionCompletion;

/** Sizes the page may ask the window's content area to take, per side. */
constexpr int minEditorSize = 320;
constexpr int maxEditorSize = 2400;

/** Answer of "uninstallProduct" for a slug outside the known products. */
inline const char* const unknownProductText = "This product is not known to the app";

/** "openUrl": opens args[0] when it begins with "https://"; answers whether it did. */
juce::var openUrlNative (const Arguments& args);

/** "contactSupport": opens a mail to support and returns at once; the completion gets whether the
    system took it once the system has told (a mail program that stays open counts as taken only
    after a bound, which the message thread does not wait for). */
void contactSupportNative (Completion done);

/** "refreshCatalog": queues a refresh; the completion gets its outcome later. */
void handleRefreshCatalog (ManagerController& controller, Completion done);

/** Queues one catalogue refresh whose result reaches the callback on the message thread. */
void requestCatalogRefresh (ManagerController& controller, dock::ReleaseIndex::Callback onCatalogRefreshed);

/** {"ok", "fromCache", "message"} of a refresh's result. */
juce::var completeCatalogRefresh (const dock::ReleaseIndex::Result& result);

/** "dismissNotice": records args[0] when given; answers true. */
juce::var handleDismissNotice (ManagerController& controller, const Arguments& args);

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

/** "cancelInstall": cancels whatever job runs (the product named in args[0] is not looked at);
    nothing without an argument. */
juce::var cancelInstallNative (ManagerController& controller, const Arguments& args);

/** Tells a running installer job to stop and wakes the worker. */
void cancelRunningInstall (ManagerController& controller);

/** "getInstallState": the installer's state object. */
juce::var handleGetInstallState (ManagerController& controller);

/** "uninstallPlan": the plan for the slug args[0]; nothing without it. */
juce::var uninstallPlanNative (const Arguments& args);

/** {"count", "needsPassword", "paths", "skipped"} for a known product; {"count": 0} otherwise. */
juce::var buildUninstallPlan (const juce::String& slug);

/** "uninstallProduct": starts the uninstall of the slug args[0]; the completion gets its result
    later (at once for an unknown slug, and nothing at once without an argument). */
void uninstallProductNative (ManagerController& controller, const Arguments& args, Completion done);

/** Queues the uninstall of a known product; for an unknown slug calls the callback at once. */
void startUninstall (ManagerController& controller, const juce::String& slug, dock::Uninstall::Callback onUninstallFinished);

/** {"ok", "cancelled", "removed", "message", "failed"} of an uninstall's result. */
juce::var completeUninstall (const dock::Uninstall::Result& result);

/** "getPluginVersion": the manager's version. */
juce::var getPluginVersionNative();

/** "getUiSettings": the fixed UI settings {"uiScale": 1.0, "contrast": "high", "theme": "white"}. */
juce::var getUiSettingsNative();

/** "setEditorSize": with two arguments posts the resize of the window's content area (each side
    clamped to minEditorSize..maxEditorSize); answers true. */
juce::var setEditorSizeNative (juce::Component::SafePointer<juce::DocumentWindow> window, const Arguments& args);

/** Gives the window's content area this size, keeping the window's position; nothing when the
    window is gone. */
void applyEditorSize (juce::Component::SafePointer<juce::DocumentWindow> window, int width, int height);
} // namespace NativeFunctions
