#include "app/VantoPlugDockApp.h"

#include "app/AppLog.h"
#include "services/AppInfo.h"
#include "services/DataDirectory.h"

VantoPlugDockApp::~VantoPlugDockApp()
{
    mainWindow.reset();
    logger.reset();
}

const juce::String VantoPlugDockApp::getApplicationName() { return dock::appName; }
const juce::String VantoPlugDockApp::getApplicationVersion() { return dock::appVersion; }
bool VantoPlugDockApp::moreThanOneInstanceAllowed() { return false; }

void VantoPlugDockApp::initialise (const juce::String&)
{
    logger = AppLog::open (dock::getDataDirectory());
    juce::Logger::setCurrentLogger (logger.get());
    mainWindow = std::make_unique<ManagerWindow>();
}

void VantoPlugDockApp::shutdown()
{
    // The window goes first so that lines written while its services stop still reach the log.
    mainWindow.reset();
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}
