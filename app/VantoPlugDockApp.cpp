#include "app/VantoPlugDockApp.h"

#include "app/AppLog.h"
#include "app/StartupProblem.h"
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
    using Outcome = platform::InstanceLock::Outcome;

    // The lock file lies in the user's own data folder, named like JUCE's lock. A second copy of
    // the same user ends here quietly: no window, no log line, exit code 0.
    const auto dataFolder = dock::getDataDirectory();
    const auto lockFile = dataFolder.getChildFile ("juceAppLock_" + getApplicationName());
    const auto lock = instanceLock.tryAcquire (lockFile.getFullPathName().toStdString());

    if (lock.outcome == Outcome::heldElsewhere)
        return false;

    juce::StringArray problems;

    if (lock.outcome == Outcome::unusable)
        problems.add (StartupProblem::dataFolderUnusableText (dataFolder, lockFile.getFileName(), lock.problem));

    const auto canShowWindows = StartupProblem::canShowWindows();

    if (! canShowWindows)
        problems.add (StartupProblem::noDisplayText (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})));

    if (! problems.isEmpty())
        return endWithProblems (problems, canShowWindows);

    // juce::JUCEApplication's own step (private) adds only the macOS menu to this one.
    return juce::JUCEApplicationBase::initialiseApp();
}

bool VantoPlugDockApp::endWithProblems (const juce::StringArray& problems, bool canShowWindows)
{
    setApplicationReturnValue (1);

    for (const auto& problem : problems)
        StartupProblem::writeToStandardError (problem);

    if (! canShowWindows)
        return false;

    // The message loop runs for the box alone: initialise is never called, so no log and no window.
    StartupProblem::showMessageBox (problems.joinIntoString ("\n"), [] { quit(); });
    return true;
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
