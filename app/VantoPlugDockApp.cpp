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
// Where JUCE's own single-instance guard is machine-wide, the program keeps its own per-user one
// and lets JUCE's go.
bool VantoPlugDockApp::moreThanOneInstanceAllowed() { return platform::InstanceLock::replacesFrameworkGuard(); }

bool VantoPlugDockApp::initialiseApp()
{
    // The lock file lies in the user's own data folder, named like JUCE's lock. A second copy of
    // the same user ends here quietly: no window, no log line, exit code 0.
    const auto lockFile = dock::getDataDirectory().getChildFile ("juceAppLock_" + getApplicationName());

    if (! instanceLock.tryAcquire (lockFile.getFullPathName().toStdString()))
        return false;

    // juce::JUCEApplication's own step (private) adds only the macOS menu to this one.
    return juce::JUCEApplicationBase::initialiseApp();
}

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
