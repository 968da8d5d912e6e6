/*
 * The manager's fixed-size window. It first removes stale files and loads the cached registry,
 * then hosts a WebView2 page served by the resource provider. It also maps each native function
 * name the page can call to a NativeFunctions handler over the window's controller. The window
 * owns both the controller and the web view, and the web view's lambdas reach the controller
 * through a raw pointer.
 */
#include "app/ManagerWindow.h"

#include "app/NativeFunctions.h"
#include "app/ResourceProvider.h"
#include "app/StaleFiles.h"
#include "services/AppInfo.h"
#include "services/DataDirectory.h"
#include "services/InstallerFolders.h"
#include "services/ReleaseIndex.h"
#include "services/SelfUpdater.h"

ManagerWindow::ManagerWindow()
    : juce::DocumentWindow (dock::appName,
                            juce::Colour (initialBackgroundArgb),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    // Services are prepared before the web view exists, so the page's first getState already sees
    // the loaded registry cache.
    prepareServices (controller);

    webView = std::make_unique<juce8::WebBrowserComponent> (createBrowserOptions());

    setUsingNativeTitleBar (true);
    // Not owned by the window: webView keeps ownership, and the destructor releases it explicitly.
    setContentNonOwned (webView.get(), false);
    setResizable (false, false);
    centreWithSize (contentWidth, contentHeight);
    setBackgroundColour (juce::Colour (backgroundArgb));
    setVisible (true);

    // Navigation comes last, after the window is shown, so the page starts only once the
    // controller and every native function are in place.
    webView->goToURL (juce8::WebBrowserComponent::getResourceProviderRoot());
}

ManagerWindow::~ManagerWindow()
{
    // The page, its pending calls and the resource provider go while every service still exists.
    clearContentComponent();
    webView.reset();
}

void ManagerWindow::prepareServices (ManagerController& services)
{
    // Broken-off writes in the data and downloads folders go first, then the update and staging
    // folders are emptied; the registry cache is read only after that.
    StaleFiles::removeBrokenOffWrites (dock::getDataDirectory(), dock::getUserDownloadsDirectory());
    dock::SelfUpdater::purgeUpdateFolder();
    StaleFiles::purgeStagingFolder (dock::getDownloadsCacheDirectory());
    services.releaseIndex.loadRegistryCache();
}

// Closing goes through the application's quit request instead of deleting the window here.
void ManagerWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce8::WebBrowserComponent::Options ManagerWindow::createBrowserOptions()
{
    return browserOptionsFor (controller, this);
}

// The lambdas capture the controller by raw pointer, so it must outlive the web view. The window
// is held as a SafePointer, so setEditorSize gets null once the window is gone. contactSupport,
// refreshCatalog and uninstallProduct are handed the completion itself and answer later; every
// other function answers before returning.
juce8::WebBrowserComponent::Options ManagerWindow::browserOptionsFor (ManagerController& services,
                                                                     juce::Component::SafePointer<juce::DocumentWindow> window)
{
    using Options = juce8::WebBrowserComponent::Options;
    using Completion = juce8::WebBrowserComponent::NativeFunctionCompletion;
    using Args = juce::Array<juce::var>;
    namespace native = NativeFunctions;

    // The WebView2 user data lives in the data folder's webView subfolder.
    const auto userDataFolder = dock::getDataDirectory().getChildFile (dock::dataNames::webView);
    auto* c = &services;

    return Options{}
        .withNativeIntegrationEnabled (true)
        .withResourceProvider ([] (const juce::String& path) { return serveUiResource (path); })
        .withBackend (Options::Backend::webview2)
        .withWinWebView2Options (Options::WinWebView2{}.withUserDataFolder (userDataFolder))
        .withNativeFunction ("getState",         [c] (const Args&, Completion done) { done (native::getStateNative (*c)); })
        .withNativeFunction ("openUrl",          [] (const Args& a, Completion done) { done (native::openUrlNative (a)); })
        .withNativeFunction ("contactSupport",   [] (const Args&, Completion done) { native::contactSupportNative (std::move (done)); })
        .withNativeFunction ("refreshCatalog",   [c] (const Args&, Completion done) { native::refreshCatalogNative (*c, std::move (done)); })
        .withNativeFunction ("dismissNotice",    [c] (const Args& a, Completion done) { done (native::dismissNoticeNative (*c, a)); })
        .withNativeFunction ("startInstall",     [c] (const Args& a, Completion done) { done (native::startInstallNative (*c, a)); })
        .withNativeFunction ("startAppUpdate",   [c] (const Args&, Completion done) { done (native::startAppUpdateNative (*c)); })
        .withNativeFunction ("applyAppUpdate",   [c] (const Args&, Completion done) { done (native::applyAppUpdateNative (*c)); })
        .withNativeFunction ("skipAppUpdate",    [c] (const Args&, Completion done) { done (native::skipAppUpdateNative (*c)); })
        .withNativeFunction ("startDownload",    [c] (const Args& a, Completion done) { done (native::startDownloadNative (*c, a)); })
        .withNativeFunction ("cancelInstall",    [c] (const Args& a, Completion done) { done (native::cancelInstallNative (*c, a)); })
        .withNativeFunction ("getInstallState",  [c] (const Args&, Completion done) { done (native::getInstallStateNative (*c)); })
        .withNativeFunction ("uninstallPlan",    [] (const Args& a, Completion done) { done (native::uninstallPlanNative (a)); })
        .withNativeFunction ("uninstallProduct", [c] (const Args& a, Completion done) { native::uninstallProductNative (*c, a, std::move (done)); })
        .withNativeFunction ("getPluginVersion", [] (const Args&, Completion done) { done (native::getPluginVersionNative()); })
        .withNativeFunction ("getUiSettings",    [] (const Args&, Completion done) { done (native::getUiSettingsNative()); })
        .withNativeFunction ("setEditorSize",    [window] (const Args& a, Completion done) { done (native::setEditorSizeNative (window, a)); });
}
