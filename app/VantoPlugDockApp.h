#pragma once

#include "app/ManagerWindow.h"
#include "platform/InstanceLock.h"

#include <memory>

/** The application object: one instance per user only, the log, the main window. A data folder
    that cannot hold the single-instance lock, or a missing display, ends the start with a message
    and a non-zero exit code. */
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
    /** Tells each problem on standard error and, where windows can be shown, in a message box whose
        closing ends the program; the exit code is 1. Answers whether the message loop must run
        for the box. */
    bool endWithProblems (const juce::StringArray& problems, bool canShowWindows);

    platform::InstanceLock instanceLock;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<ManagerWindow> mainWindow;
};
