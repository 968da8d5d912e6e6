#pragma once

#include "app/ManagerWindow.h"
#include "platform/InstanceLock.h"

#include <memory>

/** The application object: one instance per user only, the log, the main window. */
class VantoPlugDockApp : public juce::JUCEApplication
{
public:
    VantoPlugDockApp() = default;
    ~VantoPlugDockApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    bool initialiseApp() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    platform::InstanceLock instanceLock;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<ManagerWindow> mainWindow;
};
