#pragma once

#include "app/ManagerController.h"

#include <memory>

/** The program's only top-level window: the services (controller) and the web view showing the
    page. Construction clears stale files, loads the cached catalogue, shows the window and starts
    loading the page; destruction removes the web view first, then stops the services. */
class ManagerWindow : public juce::DocumentWindow
{
public:
    ManagerWindow();
    ~ManagerWindow() override;

    void closeButtonPressed() override;

    /** The web view's options: native integration, the resource provider, the user-data folder
        "WebView2" in the data folder, and the native functions working on this window. */
    juce8::WebBrowserComponent::Options createBrowserOptions();

    /** The same options for any controller and window; the native functions reach the services
        through the controller, and "setEditorSize" resizes the window while it exists. */
    static juce8::WebBrowserComponent::Options browserOptionsFor (ManagerController& services,
                                                                 juce::Component::SafePointer<juce::DocumentWindow> window);

    /** Start-up work on the services before the web view exists: clears what earlier runs left
        (the temporaries of writes they broke off, the update and staging folders), then loads the
        cached catalogue (a missing or broken cache leaves the snapshot empty). */
    static void prepareServices (ManagerController& controller);

    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 640;
    static constexpr juce::uint32 initialBackgroundArgb = 0xFF000000;
    static constexpr juce::uint32 backgroundArgb = 0xFFE3E5E8;

    ManagerController controller;

private:
    std::unique_ptr<juce8::WebBrowserComponent> webView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagerWindow)
};
