#include "app/ManagerWindow.h"

#include "services/AppInfo.h"

ManagerWindow::ManagerWindow()
    : juce::DocumentWindow (dock::appName,
                            juce::Colour (0xFF000000),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    centreWithSize (contentWidth, contentHeight);
    setBackgroundColour (juce::Colour (backgroundArgb));
    setVisible (true);
}

ManagerWindow::~ManagerWindow() = default;

void ManagerWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
