#include "app/ManagerWindow.h"

#include "app/NativeFunctions.h"
#include "app/ResourceProvider.h"
#include "app/StaleFiles.h"
#include "services/AppInfo.h"
#include "services/DataDirectory.h"
#include "services/Installer.h"
#include "services/SelfUpdater.h"

ManagerWindow::ManagerWindow()
    : juce::DocumentWindow (dock::appName,
                            juce::Colour (initialBackgroundArgb),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    prepareServices (controller);

    webView = std::make_unique<juce::WebBrowserComponent> (createBrowserOptions());

    setUsingNativeTitleBar (true);
    setContentNonOwned (webView.get(), false);
    setResizable (false, false);
    centreWithSize (contentWidth, contentHeight);
    setBackgroundColour (juce::Colour (backgroundArgb));
    setVisible (true);

    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
}

ManagerWindow::~ManagerWindow()
{
    // The page, its pending calls and the resource provider go while every service still exists.
    clearContentComponent();
    webView.reset();
}

void ManagerWindow::prepareServices (ManagerController& services)
{
    dock::SelfUpdater::purgeUpdateFolder();
    StaleFiles::purgeStagingFolder (dock::getDownloadsCacheDirectory());
    services.releaseIndex.loadRegistryCache();
}

void ManagerWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::WebBrowserComponent::Options ManagerWindow::createBrowserOptions()
{
    using Options = juce::WebBrowserComponent::Options;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    using Args = juce::Array<juce::var>;

    const auto userDataFolder = dock::getDataDirectory().getChildFile (dock::dataNames::webView);

    return Options{}
        .withNativeIntegrationEnabled (true)
        .withResourceProvider ([this] (const juce::String& path)
                               {
                                   juce::ignoreUnused (this);
                                   return serveUiResource (path);
                               })
        .withBackend (Options::Backend::webview2)
        .withWinWebView2Options (Options::WinWebView2{}.withUserDataFolder (userDataFolder))
        .withNativeFunction ("getPluginVersion", [] (const Args&, Completion done) { done (NativeFunctions::getPluginVersionNative()); })
        .withNativeFunction ("getUiSettings", [] (const Args&, Completion done) { done (NativeFunctions::getUiSettingsNative()); });
}
